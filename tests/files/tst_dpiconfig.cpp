/*
 * Checks the loader of the DPI description: each test writes a DpiEditConfig.xml under
 * appDirPath()/Products/<name>, loads it through QDpiConfigMange and compares the fields of the
 * record it returns. The loader keeps a process-wide current record, read back through
 * currentDpiConfig() or by loading with an empty name. That state carries over from one slot to
 * the next, and Qt Test runs the slots in the order they are declared, so the first slot sees no
 * record and later slots overwrite files and records that earlier ones left. Offsets out of range
 * are checked through Log.txt in the application folder.
 */
#include "TestSupport.h"

#include "base/CommonHelpers.h"
#include "QDpiConfigMange.h"

#include <QDir>
#include <QFile>

// The mouse DPI description and its process-wide current record.
class TestDpiConfig : public QObject
{
    Q_OBJECT

private:
    // Created once in initTestCase with the listed file; every later slot relies on its isValid()
    // check having passed.
    std::unique_ptr<TestSupport::TestInstall> install;

    // Makes the product folder if needed and truncates its description file. The path is returned
    // even when the open fails, so such a failure shows up as a failed load in the caller;
    // offsetsPastAnyReport also needs the path to match the log line.
    QString writeProduct(const QString &product, const QByteArray &text)
    {
        const QString folder = appDirPath() + "/Products/" + product;
        QDir().mkpath(folder);
        QFile f(folder + "/DpiEditConfig.xml");
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(text);
        return f.fileName();
    }

private slots:
    void initTestCase()
    {
        // initTestCase runs once before all other slots, so a failing QVERIFY here stops the whole
        // run.
        install.reset(new TestSupport::TestInstall({QStringLiteral("YProduct.xml")}));
        QVERIFY(install->isValid());
    }

    // Must stay the first test: after any successful load, an empty name returns that load's
    // record instead of null.
    void emptyNameBeforeAnyLoadIsNone() { QVERIFY(QDpiConfigMange().loadDpiConfig(QString()).isNull()); }

    void everyElementIsRead()
    {
        // "400||x" splits on "|" into three entries, and the empty and non-numeric ones become 0.
        // The Unknown element must be skipped without failing the load.
        writeProduct("M1", R"(<?xml version="1.0"?><DpiEditModel>
            <MouseSensor Address="8" data="SENSOR-A"/>
            <MouseRORs Address="9" data="1,125Hz|4,1000Hz"/>
            <MouseLod Address="10" data="1,1mm|2,2mm"/>
            <MouseDPis Values="400||x" MidValues="100|200|400" MaxValue="26000"/>
            <MouseDPisAddress Xs="12" Ys="22" Colors="32" CurrntDpi="11"/>
            <WheelSpeed OPen="1"/>
            <Unknown Address="99"/>
        </DpiEditModel>)");
        const auto r = QDpiConfigMange().loadDpiConfig("M1");
        QVERIFY(r);
        QCOMPARE(r->sensorAddress, 8);
        QCOMPARE(r->sensorData, QString("SENSOR-A"));
        QCOMPARE(r->reportRateAddress, 9);
        // Entries keep their "," for the page to split.
        QCOMPARE(r->reportRates, (QVector<QString>{"1,125Hz", "4,1000Hz"}));
        QCOMPARE(r->liftAddress, 10);
        QCOMPARE(r->liftHeights.size(), 2);
        QCOMPARE(r->dpiValues, (QVector<int>{400, 0, 0}));
        QCOMPARE(r->dpiMidValues, (QVector<int>{100, 200, 400}));
        QCOMPARE(r->dpiMaxValue, 26000);
        QCOMPARE(r->dpiXAddress, 12);
        QCOMPARE(r->dpiYAddress, 22);
        QCOMPARE(r->dpiColorAddress, 32);
        QCOMPARE(r->currentDpiAddress, 11);
        QVERIFY(r->wheelSpeedEnabled);
        // An empty name returns the record of the last load, the same handle as r.
        QCOMPARE(QDpiConfigMange().loadDpiConfig(QString()), r);
    }

    void noLiftAndNoWheel()
    {
        // MouseLod with data "null" gives no lift heights and an address of -1 even though Address
        // is 10; the missing MouseRORs and WheelSpeed give -1 and disabled.
        writeProduct("M2", R"(<DpiEditModel><MouseLod Address="10" data="null"/></DpiEditModel>)");
        const auto r = QDpiConfigMange().loadDpiConfig("M2");
        QVERIFY(r);
        QCOMPARE(r->liftAddress, -1);
        QVERIFY(r->liftHeights.isEmpty());
        QVERIFY(!r->wheelSpeedEnabled);
        QCOMPARE(r->reportRateAddress, -1);
    }

    void reloadsNeverFreeAHeldRecord()
    {
        // Overwrites the M1 file left by everyElementIsRead.
        writeProduct("M1", R"(<DpiEditModel><MouseRORs Address="9" data="a"/></DpiEditModel>)");
        const auto first = QDpiConfigMange().loadDpiConfig("M1");
        const auto second = QDpiConfigMange().loadDpiConfig("M1");
        QVERIFY(first && second);
        // Each load builds a new record, so the two handles differ while the first one keeps its
        // own contents.
        QVERIFY(first != second);
        QCOMPARE(first->reportRates, QVector<QString>{"a"}); // still usable by its holder
        QCOMPARE(QDpiConfigMange::currentDpiConfig(), second);
    }

    // An offset past any report reads as "no such setting" with a log line that names it: the
    // mouse commands add level and byte positions to the offsets, which overflowed on such a value.
    // Offsets inside 16 bits stay for the commands to judge against the report they read.
    void offsetsPastAnyReport_data()
    {
        // value is written into all seven offset attributes; read is what each offset must become;
        // logged tells whether a warning is expected.
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("read");
        QTest::addColumn<bool>("logged");
        QTest::newRow("ordinary") << "12" << 12 << false;
        QTest::newRow("none") << "-1" << -1 << false;
        // Text that is not a number reads as 0, with no log line, unlike the out-of-range rows.
        QTest::newRow("not a number") << "x" << 0 << false;
        // 65535 is the largest value kept; 65536 and anything larger, and negatives other than -1,
        // become -1 with a log line.
        QTest::newRow("16-bit top") << "65535" << 65535 << false;
        QTest::newRow("past 16 bits") << "65536" << -1 << true;
        QTest::newRow("int max") << "2147483647" << -1 << true;
        QTest::newRow("negative") << "-2147483647" << -1 << true;
    }

    void offsetsPastAnyReport()
    {
        QFETCH(QString, value);
        QFETCH(int, read);
        QFETCH(bool, logged);
        // Removed first so the count below sees only this row's lines.
        QFile::remove(appDirPath() + "/Log.txt");
        const QByteArray v = value.toUtf8();
        // The same value stands in all seven offset attributes, so an out-of-range value yields
        // exactly seven log lines.
        const QString path = writeProduct("M2", R"(<?xml version="1.0"?><DpiEditModel>
            <MouseSensor Address=")" + v + R"(" data="S"/><MouseRORs Address=")" + v + R"(" data="1"/>
            <MouseLod Address=")" + v + R"(" data="1"/>
            <MouseDPisAddress Xs=")" + v + R"(" Ys=")" + v + R"(" Colors=")" + v + R"(" CurrntDpi=")" + v + R"("/>
        </DpiEditModel>)");
        const auto r = QDpiConfigMange().loadDpiConfig("M2");
        QVERIFY(r);
        const QList<int> offsets{r->sensorAddress, r->reportRateAddress, r->liftAddress, r->dpiXAddress,
                                 r->dpiYAddress, r->dpiColorAddress, r->currentDpiAddress};
        QCOMPARE(offsets, QList<int>({read, read, read, read, read, read, read}));
        QFile log(appDirPath() + "/Log.txt");
        const QString text = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
        // Seven attributes give seven warnings: Address of MouseSensor, MouseRORs and MouseLod,
        // and the four of MouseDPisAddress.
        QCOMPARE(text.count(QStringLiteral("lies outside any report, ignored")), logged ? 7 : 0);
        // One line is checked in full: it names the file path, the attribute Xs and the value as
        // written in the file.
        if (logged)
            QVERIFY2(text.contains(QStringLiteral("DPI description %1: Xs %2 of MouseDPisAddress").arg(path, value)),
                     qPrintable(text));
    }

    void failedLoadsLeaveNoCurrentRecord()
    {
        // A bare DpiEditModel root is still a valid description and loads.
        writeProduct("M1", R"(<DpiEditModel/>)");
        QVERIFY(QDpiConfigMange().loadDpiConfig("M1"));
        writeProduct("Bad", R"(<Backinfos/>)");
        // A root other than DpiEditModel fails, and the failure also clears the current record
        // that the M1 load set.
        QVERIFY(QDpiConfigMange().loadDpiConfig("Bad").isNull());
        QVERIFY(QDpiConfigMange::currentDpiConfig().isNull());
        QVERIFY(QDpiConfigMange().loadDpiConfig("M1"));
        // A product with no description file fails in the same way and also clears the current
        // record.
        QVERIFY(QDpiConfigMange().loadDpiConfig("Missing").isNull());
        QVERIFY(QDpiConfigMange::currentDpiConfig().isNull());
        // A name containing ".." returns null even though the file it leads to exists.
        QVERIFY(QDpiConfigMange().loadDpiConfig("../Products/M1").isNull());
        // Parsing a path that is no description keeps the current record.
        const auto r = QDpiConfigMange().loadDpiConfig("M1");
        // parseDpiConfig on an invalid file returns null but, unlike a failed loadDpiConfig,
        // leaves the current record as it was.
        QVERIFY(QDpiConfigMange().parseDpiConfig(appDirPath() + "/Products/Bad/DpiEditConfig.xml").isNull());
        QCOMPARE(QDpiConfigMange::currentDpiConfig(), r);
    }
};

VORTAN_TEST_MAIN(TestDpiConfig)
#include "tst_dpiconfig.moc"
