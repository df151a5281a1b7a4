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
    std::unique_ptr<TestSupport::TestInstall> install;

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
        install.reset(new TestSupport::TestInstall({QStringLiteral("YProduct.xml")}));
        QVERIFY(install->isValid());
    }

    void emptyNameBeforeAnyLoadIsNone() { QVERIFY(QDpiConfigMange().loadDpiConfig(QString()).isNull()); }

    void everyElementIsRead()
    {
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
        QCOMPARE(QDpiConfigMange().loadDpiConfig(QString()), r);
    }

    void noLiftAndNoWheel()
    {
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
        writeProduct("M1", R"(<DpiEditModel><MouseRORs Address="9" data="a"/></DpiEditModel>)");
        const auto first = QDpiConfigMange().loadDpiConfig("M1");
        const auto second = QDpiConfigMange().loadDpiConfig("M1");
        QVERIFY(first && second);
        QVERIFY(first != second);
        QCOMPARE(first->reportRates, QVector<QString>{"a"}); // still usable by its holder
        QCOMPARE(QDpiConfigMange::currentDpiConfig(), second);
    }

    void failedLoadsLeaveNoCurrentRecord()
    {
        writeProduct("M1", R"(<DpiEditModel/>)");
        QVERIFY(QDpiConfigMange().loadDpiConfig("M1"));
        writeProduct("Bad", R"(<Backinfos/>)");
        QVERIFY(QDpiConfigMange().loadDpiConfig("Bad").isNull());
        QVERIFY(QDpiConfigMange::currentDpiConfig().isNull());
        QVERIFY(QDpiConfigMange().loadDpiConfig("M1"));
        QVERIFY(QDpiConfigMange().loadDpiConfig("Missing").isNull());
        QVERIFY(QDpiConfigMange::currentDpiConfig().isNull());
        QVERIFY(QDpiConfigMange().loadDpiConfig("../Products/M1").isNull());
        // Parsing a path that is no description keeps the current record.
        const auto r = QDpiConfigMange().loadDpiConfig("M1");
        QVERIFY(QDpiConfigMange().parseDpiConfig(appDirPath() + "/Products/Bad/DpiEditConfig.xml").isNull());
        QCOMPARE(QDpiConfigMange::currentDpiConfig(), r);
    }
};

VORTAN_TEST_MAIN(TestDpiConfig)
#include "tst_dpiconfig.moc"
