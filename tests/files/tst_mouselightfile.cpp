/*
 * Writes a mouse lighting description into a temporary folder, reads it with
 * QMouseLightInfoXml::readLightModelConfig, and checks the zones and mode records that come back
 * along with the lines added to the application's Log.txt. Each data-driven slot deletes Log.txt
 * before its read, so the line counts only see that read. initTestCase must run first to build the
 * test installation held in install.
 */
#include "TestSupport.h"

#include "base/CommonHelpers.h"
#include "lighting/QMouseLightInfoXml.h"

#include <QFile>
#include <QTemporaryDir>

// The mouse lighting description read from damaged files.
class TestMouseLightFile : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Created once in initTestCase and kept for every slot of the test case.
    std::unique_ptr<TestSupport::TestInstall> install;

    // Every call writes the same file name, so each row overwrites the previous row's file. The
    // path is returned even if opening fails, so a failed write shows up later as a failed read.
    QString write(const QByteArray &text)
    {
        const QString path = dir.filePath(QStringLiteral("LightModelConfig.xml"));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(text);
        return path;
    }

    // Gives an empty string when no log file exists, so a read that logged nothing counts 0
    // occurrences.
    static QString log()
    {
        QFile f(appDirPath() + QStringLiteral("/Log.txt"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall({QStringLiteral("LingualDir")}));
        QVERIFY(install->isValid());
    }

    // A zone whose rectangle lies far outside any widget is left out with a log line (building or
    // drawing it would add its edges past the range of an int); the other zones of the mode stay.
    void zoneRectangleOutOfRange_data()
    {
        QTest::addColumn<QByteArray>("rect");
        QTest::addColumn<bool>("kept");
        // The "16-bit edges" row reaches 32767 + 32767 = 65534 on the right edge and is still
        // kept. Height 32768 is one past the 16-bit limit and is dropped.
        QTest::newRow("ordinary") << QByteArray("380,205,40,60") << true;
        QTest::newRow("16-bit edges") << QByteArray("32767,-32768,32767,32767") << true;
        QTest::newRow("x at int max") << QByteArray("2147483647,0,10,10") << false;
        QTest::newRow("width at int max") << QByteArray("10,0,2147483647,10") << false;
        QTest::newRow("y at int min") << QByteArray("10,-2147483647,10,10") << false;
        QTest::newRow("height past 16 bits") << QByteArray("10,0,10,32768") << false;
        // Text that does not parse as numbers is expected to be kept, with no range line logged.
        QTest::newRow("not numbers") << QByteArray("a,,1e9,10") << true;
    }

    void zoneRectangleOutOfRange()
    {
        QFETCH(QByteArray, rect);
        QFETCH(bool, kept);
        QFile::remove(appDirPath() + QStringLiteral("/Log.txt"));
        // The first zone carries the row's Rect. The second is a fixed 1,2,3,4 control zone that
        // must survive in every row.
        const QString path = write("<?xml version=\"1.0\"?><LightModel><Moudels><MoudelName data=\"182\"/>"
                                   "<Moudel Rect=\"" + rect + "\" MColos=\"0\" Colose=\"255,0,0\" memAdder=\"0\"/>"
                                   "<Moudel Rect=\"1,2,3,4\" MColos=\"0\" Colose=\"0,0,255\" memAdder=\"3\"/>"
                                   "</Moudels></LightModel>");
        QString image, direction;
        QMap<int, QVector<MouseLedZone>> zones;
        qint16 address = 0;
        uchar value = 0;
        bool open = false, test = false;
        QMouseLightInfoXml().readLightModelConfig(path, image, zones, address, value, open, test, direction);
        // The mode key comes from the MoudelName data attribute, so both zones land under 182.
        QCOMPARE(zones.keys(), QList<int>{182});
        const QVector<MouseLedZone> list = zones.value(182);
        QCOMPARE(list.size(), kept ? 2 : 1);
        // The control zone is last whether or not the first one was kept, so a refusal removes
        // only the zone with the bad Rect.
        QCOMPARE(list.last().rect, QRect(1, 2, 3, 4));
        QCOMPARE(log().count(QStringLiteral("a zone with a Rect out of range, left out")), kept ? 0 : 1);
    }

    // A mode's byte offset past anything a report holds reads as no byte of its own (the page
    // reads and writes the byte after it, and that sum overflowed at the int limit); the mode
    // stays, and the log says so.
    void modeAddressOutOfRange_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("address");
        QTest::newRow("ordinary") << QByteArray("52") << 52;
        // The row expects 40, not 64: the 0x prefix is not taken as hexadecimal.
        QTest::newRow("written with 0x, read as decimal") << QByteArray("0x40") << 40;
        QTest::newRow("16-bit limit") << QByteArray("65535") << 65535;
        // 65535 is the highest address kept; 65536 already reads as -1.
        QTest::newRow("past 16 bits") << QByteArray("65536") << -1;
        QTest::newRow("int limit") << QByteArray("2147483647") << -1;
        // An explicit -1 means the mode has no byte; it gives -1 without a log line.
        QTest::newRow("none") << QByteArray("-1") << -1;
    }

    void modeAddressOutOfRange()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, address);
        QFile::remove(appDirPath() + QStringLiteral("/Log.txt"));
        // MemAddress pairs are separated by '@', and each pair is mode|address. Mode 181 with 60
        // is the control and must read the same in every row.
        const QString path = write("<?xml version=\"1.0\"?><LightModel><LightInfo><LightNames datas=\"180|181\"/>"
                                   "<MemAddress datas=\"180|" + value + "@181|60\"/></LightInfo></LightModel>");
        QString image, direction;
        QMap<int, QVector<MouseLedZone>> zones;
        // These outputs are required by the call but not checked here.
        qint16 current = 0;
        uchar currentValue = 0;
        bool open = false, test = false;
        const QMap<int, MouseLightModeRecord> modes =
            QMouseLightInfoXml().readLightModelConfig(path, image, zones, current, currentValue, open, test, direction);
        QCOMPARE(modes.keys(), (QList<int>{180, 181}));
        QCOMPARE(modes.value(180).memAddress, address);
        QCOMPARE(modes.value(181).memAddress, 60);
        // A refusal is only expected when -1 came from some other text. For example, "65536" gives
        // -1 and one log line, while "-1" gives -1 and none.
        const bool refused = address == -1 && value != "-1";
        QCOMPARE(log().count(QStringLiteral("mode 180 has a MemAddress outside any report, its byte ignored")),
                 refused ? 1 : 0);
    }
};

VORTAN_TEST_MAIN(TestMouseLightFile)
#include "tst_mouselightfile.moc"
