/*
 * Checks MouseProtocol's request builders, reply checksum, DPI unit conversion, the DPI-level
 * patcher and reader, and the key-map builder against fixed byte images. makeReply builds a
 * configuration reply whose little-endian length at bytes 6-7 bounds the data region from 8 to 7 +
 * length. description gives a layout of setting addresses inside that region; patchDpiLevels
 * writes levels through it and readDpiLevels reads them back. Settings whose bytes fall outside
 * the data are named in a skipped list and not written.
 */
#include "TestSupport.h"

#include <cstring>

#include "device/protocol/MouseProtocol.h"

using namespace MouseProtocol;

namespace {
QByteArray bytes(const uchar *data, int count)
{
    return QByteArray(reinterpret_cast<const char *>(data), count);
}

// A configuration reply as the mouse gives it: length 400, data 8..407.
void makeReply(uchar *report, int length = 400)
{
    // Zeroed first so each test starts from the same reply; byte 1, the checksum, is left at 0 for
    // the caller to set.
    std::memset(report, 0, ReportLength);
    report[0] = 0x08;
    report[2] = CMD_MOUSE_READ_CONFIG;
    report[4] = 1;
    // Low byte first: 400 gives 0x90, 0x01, as in the config read request below.
    report[6] = uchar(length & 0xFF);
    report[7] = uchar(length >> 8);
}

DpiConfigRecord description()
{
    DpiConfigRecord config;
    config.sensorAddress = 8;
    config.reportRateAddress = 9;
    config.liftAddress = 10;
    config.currentDpiAddress = 11;
    // X takes two bytes per level at 12-21 and Y at 22-31, so five levels fit without overlap;
    // colours take three bytes per level from 32.
    config.dpiXAddress = 12;
    config.dpiYAddress = 22;
    config.dpiColorAddress = 32;
    return config;
}
} // namespace

class tst_MouseProtocol : public QObject
{
    Q_OBJECT

private slots:
    void requests_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QByteArray>("head");
        QTest::newRow("link query") << 0 << QByteArray::fromHex("0809070001000100");
        QTest::newRow("query 09") << 1 << QByteArray::fromHex("080C090101000100");
        QTest::newRow("config read") << 2 << QByteArray::fromHex("08D6440001009001");
        QTest::newRow("code read") << 3 << QByteArray::fromHex("080D050101000600");
    }
    void requests()
    {
        QFETCH(int, which);
        QFETCH(QByteArray, head);
        uchar report[ReportLength];
        // The 0xCC fill shows that each builder zeroes bytes 8 onward.
        std::memset(report, 0xCC, sizeof report);
        switch (which) {
        case 0: buildLinkQuery(report, 0x08); break;
        case 1: buildQuery09(report, 0x08); break;
        case 2: buildConfigRead(report, 0x08); break;
        default: buildCodeRead(report, 0x08); break;
        }
        QCOMPARE(bytes(report, 8), head);
        QCOMPARE(bytes(report + 8, ReportLength - 8), QByteArray(ReportLength - 8, '\0'));
    }

    void replyChecksum()
    {
        uchar report[ReportLength];
        makeReply(report);
        // Byte 407, the last data byte for length 400, must be part of the sum.
        report[100] = 0x10;
        report[407] = 0x01;
        report[450] = 0x77; // past the data: not summed
        // Byte 1 holds the sum over bytes 2 to 7 + length, so changing one bit of it must fail.
        report[1] = sumOf(report, 2, 407);
        QVERIFY(replyChecksumOk(report));
        report[1] ^= 0x01;
        QVERIFY(!replyChecksumOk(report));

        // Length 0: only bytes 2 to 7 are summed.
        makeReply(report, 0);
        report[8] = 0x55;
        report[1] = sumOf(report, 2, 7);
        QVERIFY(replyChecksumOk(report));

        // A length the report cannot hold fails, whatever byte 1 says.
        makeReply(report, 513);
        // Length 513 would need bytes up to 520, one past the 519 that the passing 512 row ends
        // on, so it fails even with a matching sum.
        report[1] = sumOf(report, 2, 519);
        QVERIFY(!replyChecksumOk(report));
        makeReply(report, 0xFFFF);
        report[1] = sumOf(report, 2, 519);
        QVERIFY(!replyChecksumOk(report));
        makeReply(report, 512);
        report[1] = sumOf(report, 2, 519);
        QVERIFY(replyChecksumOk(report));
    }

    void dpiUnits_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("raw");
        QTest::addColumn<int>("readBack");
        // These rows fit raw = dpi / 50, truncated: 450 gives 9 and 26000 gives 520; reading back,
        // raw 9 gives 400, like raw 8.
        QTest::newRow("450") << 450 << 9 << 400;
        QTest::newRow("400") << 400 << 8 << 400;
        QTest::newRow("26000") << 26000 << 520 << 26000;
        // 65536 + 800 keeps its low 16 bits, 800, which then gives 16; dividing first would give
        // 1342.
        QTest::newRow("low 16 bits only") << 65536 + 800 << 16 << 800;
    }
    void dpiUnits()
    {
        QFETCH(int, dpi);
        QFETCH(int, raw);
        QFETCH(int, readBack);
        QCOMPARE(int(dpiToRaw(dpi)), raw);
        QCOMPARE(rawToDpi(dpiToRaw(dpi)), readBack);
    }

    void dpiLevelsRoundTrip()
    {
        uchar report[ReportLength];
        makeReply(report);
        QVector<DpiLevelRecord> levels;
        // Level i has X = 400 * (i + 1), a Y 50 higher, and colours 10i, 20i and 30i.
        for (int i = 0; i < 5; ++i)
            levels.append({400 * (i + 1), 400 * (i + 1) + 50, 10 * i, 20 * i, 30 * i});
        QStringList skipped;
        patchDpiLevels(report, description(), levels, 2, &skipped);
        QVERIFY(skipped.isEmpty());
        // 0x25 holds the current level 2 in the high nibble and the level count 5 in the low
        // nibble, as the reading below confirms.
        QCOMPARE(report[11], uchar(0x25));
        // X values in raw units, two bytes each with the low byte first: 400 gives 08 00, up to
        // 2000, which gives 28 00.
        QCOMPARE(bytes(report + 12, 10), QByteArray::fromHex("08001000180020002800"));
        QCOMPARE(bytes(report + 22, 4), QByteArray::fromHex("09001100"));
        // Level 4's colour sits at 32 + 3 * 4 = 44: 40, 80 and 120 as 28 50 78.
        QCOMPARE(bytes(report + 32 + 3 * 4, 3), QByteArray::fromHex("285078"));

        const DpiReading reading = readDpiLevels(report, description());
        QCOMPARE(int(reading.currentLevel), 2);
        QCOMPARE(reading.levels.size(), 5);
        QCOMPARE(reading.levels.at(1).X, 800);
        QCOMPARE(reading.levels.at(1).Y, 800); // 850 goes out as 17 and reads back as 800
        QCOMPARE(reading.levels.at(4).B, 120);
    }

    // Positions are used at their full value: a position past 255 is not folded into the header.
    void positionsPast255()
    {
        uchar report[ReportLength];
        makeReply(report);
        DpiConfigRecord config = description();
        config.dpiXAddress = 300;
        config.dpiYAddress = 310;
        config.dpiColorAddress = 320;
        // 1000 gives raw 20 (0x14), written at offset 300 itself; the first eight bytes stay
        // exactly as makeReply wrote them, byte 1 included.
        patchDpiLevels(report, config, {{1000, 1000, 1, 2, 3}}, 1, nullptr);
        QCOMPARE(bytes(report + 300, 2), QByteArray::fromHex("1400"));
        QCOMPARE(bytes(report + 320, 3), QByteArray::fromHex("010203"));
        QCOMPARE(bytes(report, 8), QByteArray::fromHex("0800440001009001"));
    }

    // Every byte of a setting must lie in the data of the configuration read (8 to 7 + length).
    void settingsOutsideTheData()
    {
        uchar report[ReportLength];
        makeReply(report);
        DpiConfigRecord config = description();
        config.dpiXAddress = 406; // X of level 0 at 406-407 fits, level 1 at 408 does not
        config.dpiColorAddress = 403; // colour 0 at 403-405 fits, colour 1 at 406-408 does not
        config.currentDpiAddress = -1;
        QStringList skipped;
        patchDpiLevels(report, config, {{800, 800, 1, 1, 1}, {1600, 1600, 2, 2, 2}}, 1, &skipped);
        // An address of -1 is skipped like one past the data, and each skip is listed by setting
        // name and level.
        QCOMPARE(skipped, QStringList({"CurrntDpi", "Xs[1]", "Colors[1]"}));
        QCOMPARE(bytes(report + 406, 2), QByteArray::fromHex("1000"));
        // Skipped writes leave the bytes after 407 at the 0 that makeReply put there.
        QCOMPARE(bytes(report + 408, 4), QByteArray(4, '\0'));
        // patchByte accepts only offsets 8 to 7 + length: -1, the header byte 7 and 408 are
        // refused, and 407 is the last accepted.
        QVERIFY(!patchByte(report, -1, 5));
        QVERIFY(!patchByte(report, 7, 5));
        QVERIFY(!patchByte(report, 408, 5));
        QVERIFY(patchByte(report, 407, 5));

        // Reading: a setting without a place reads 0; a nibble above 9 reads 0.
        config = description();
        config.liftAddress = -1;
        makeReply(report);
        report[10] = 0x33;
        report[8] = 0x42;
        // With 0xA3 the high nibble A is above 9, so the current level reads 0, while the low
        // nibble 3 gives three levels.
        report[11] = 0xA3;
        DpiReading reading = readDpiLevels(report, config);
        QCOMPARE(int(reading.lift), 0);
        QCOMPARE(int(reading.sensor), 0x42);
        QCOMPARE(int(reading.currentLevel), 0);
        QCOMPARE(reading.levels.size(), 3);
        // 0x1C reverses this: current level 1, and C above 9 gives no levels.
        report[11] = 0x1C;
        reading = readDpiLevels(report, config);
        QCOMPARE(int(reading.currentLevel), 1);
        QCOMPARE(reading.levels.size(), 0);
    }

    void keyValueTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("value");
        // Each text becomes four bytes: an 0x or 0X prefix is dropped and shorter values are
        // padded with leading zeros.
        QTest::newRow("padded") << "0x102" << QByteArray::fromHex("00000102");
        QTest::newRow("upper-case prefix") << "0X00000029" << QByteArray::fromHex("00000029");
        // A pair that is not hex becomes 00 without failing the rest; text past eight digits is
        // cut off, keeping 12345678.
        QTest::newRow("bad pair") << "zz0000ff" << QByteArray::fromHex("000000ff");
        QTest::newRow("too long") << "0x123456789A" << QByteArray::fromHex("12345678");
        // Empty text still gives four zero bytes, never a shorter vector.
        QTest::newRow("empty") << "" << QByteArray::fromHex("00000000");
    }
    void keyValueTexts()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, value);
        const QVector<uchar> got = keyValueBytes(text);
        QCOMPARE(bytes(got.constData(), got.size()), value);
    }

    void keyMapReport()
    {
        uchar report[ReportLength];
        QMap<quint16, QString> keys;
        // Map keys are the report offsets of four-byte codes.
        keys.insert(16, "0x01000000");
        keys.insert(8, "0x102");
        keys.insert(516, "0xA1B2C3D4");
        // 7 lies in the header and 517 would need bytes up to 520, so both are skipped; 516 fits
        // exactly, ending at 519.
        keys.insert(7, "0xFFFFFFFF");
        keys.insert(517, "0xFFFFFFFF");
        QList<quint16> skipped;
        buildKeyMap(report, 0x08, keys, &skipped);
        QCOMPARE(skipped, QList<quint16>({7, 517}));
        // Bytes 2-7 come from the builder alone, and byte 1 is the sum over 2 to 519, the whole
        // rest of the report.
        QCOMPARE(bytes(report, 8).mid(2), QByteArray::fromHex("010001004800"));
        QCOMPARE(bytes(report + 8, 4), QByteArray::fromHex("00000102"));
        QCOMPARE(bytes(report + 16, 4), QByteArray::fromHex("01000000"));
        QCOMPARE(bytes(report + 516, 4), QByteArray::fromHex("A1B2C3D4"));
        QCOMPARE(report[1], sumOf(report, 2, 519));
    }
    // Addresses of a damaged layout that fall inside the button before them are left out: the
    // buttons before keep all four bytes of their codes.
    void keyMapOverlappingAddresses()
    {
        uchar report[ReportLength];
        // Each code takes four bytes: 10 falls inside 8-11 and 15 inside 12-15, so both are
        // skipped and the codes at 8, 12, 16 and 20 stay whole.
        QMap<quint16, QString> keys{{8, "01010100"}, {10, "55555555"}, {12, "01020100"},
                                    {15, "66666666"}, {16, "01030100"}, {20, "01040100"}};
        QList<quint16> skipped;
        buildKeyMap(report, 0x08, keys, &skipped);
        QCOMPARE(skipped, QList<quint16>({10, 15}));
        // misplacedKeyAddresses finds the same addresses without building a report, so a layout
        // can be checked before any write.
        QCOMPARE(misplacedKeyAddresses(keys), skipped);
        keys.remove(10);
        keys.remove(15);
        // With the overlaps removed, nothing is left to report.
        QVERIFY(misplacedKeyAddresses(keys).isEmpty());
        QCOMPARE(bytes(report + 8, 16), QByteArray::fromHex("01010100010201000103010001040100"));
        QCOMPARE(report[1], sumOf(report, 2, 519));
    }
};

VORTAN_TEST_MAIN(tst_MouseProtocol)
#include "tst_mouseprotocol.moc"
