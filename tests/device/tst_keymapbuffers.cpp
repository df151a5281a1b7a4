/*
 * Exercises the keyboard map manager's byte buffers: one area holding a 150-byte configuration
 * image, then a 520-byte DIY image, then a 520-byte base colour image. Effects come either from
 * setKeyEffects or from a product's XML layout. They give offsets into the configuration and base
 * images, which the read and build methods use, and the tests check the results byte by byte.
 * Copies and reports come back as malloc'd buffers that the tests free through take. The last test
 * has many threads race to create a record's map and checks that all of them get the same one.
 */
#include "TestSupport.h"

#include "device/DeviceRecord.h"
#include "device/QKeyBoradMApMange.h"
#include "base/CommonHelpers.h"

#include <QtConcurrent>

#include <cstdlib>
#include <cstring>

namespace {
// Copies length bytes out of a malloc'd buffer and frees it, so each copy or report the manager
// returns is released exactly once; a null buffer, meaning a refused copy, gives an empty array.
QByteArray take(uchar *buffer, int length)
{
    if (!buffer)
        return QByteArray();
    QByteArray copy(reinterpret_cast<const char *>(buffer), length);
    std::free(buffer);
    return copy;
}

// Byte i holds i + seed modulo 256, so a byte's value shows where it came from: with seed 100,
// byte 519 holds 619 - 512 = 107.
uchar *filled(int length, int seed)
{
    uchar *buffer = static_cast<uchar *>(std::malloc(size_t(length)));
    for (int i = 0; i < length; ++i)
        buffer[i] = uchar(i + seed);
    return buffer;
}

// The speed index is the configuration offset of the speed byte, with the brightness byte right
// after it. The colour index is the base-image offset of three colour bytes. -1 stands for none.
KeyEffectRecord effect(int code, int speed, int colour, int model)
{
    KeyEffectRecord record;
    record.NameCode = quint16(code);
    record.luminance_Speedindex = qint16(speed);
    record.Colour_Index = qint16(colour);
    record.ModelCode = quint16(model);
    return record;
}

// Effects as the shipped layouts give them: 81 with speed and colour, 97 (self-defined) and 98
// (off) without; and two with offsets outside the images.
void loadLayout(QKeyBoradMApMange &maps)
{
    // Typ_Index 17 and DiyNum 126 match the defaults in missingLayout. Effect 91 sits at the
    // limits and is read: pair 134/135 and triple 509 to 511. Effect 90 is one byte past them and
    // is not: pair 135/136 and triple 510 to 512.
    maps.setKeyEffects(17, 126,
                       {effect(81, 40, 20, 1), effect(82, 42, 23, 2), effect(97, -1, -1, 16), effect(98, -1, -1, 17),
                        effect(90, 135, 510, 9), effect(91, 134, 509, 10)});
}
} // namespace

class tst_KeyMapBuffers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Static, so the install outlives initTestCase and stays for every later test.
        static TestSupport::TestInstall install(QStringList{"LingualDir"});
        QVERIFY(install.isValid());
    }

    // 1190 is the whole area (150 + 520 + 520) and 1040 is the DIY and base images together. The
    // rows give and refuse sizes on either side of these limits.
    void copySizes_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("given");
        QTest::newRow("config 520") << 0 << 520 << true;
        QTest::newRow("config 1190") << 0 << 1190 << true;
        QTest::newRow("config 1191") << 0 << 1191 << false;
        QTest::newRow("config 0") << 0 << 0 << false;
        QTest::newRow("diy 420") << 1 << 420 << false;
        QTest::newRow("diy 421") << 1 << 421 << true;
        QTest::newRow("diy 1040") << 1 << 1040 << true;
        QTest::newRow("diy 1041") << 1 << 1041 << false;
        QTest::newRow("params 150") << 2 << 150 << false;
        QTest::newRow("params 151") << 2 << 151 << true;
    }
    void copySizes()
    {
        QFETCH(int, which);
        QFETCH(int, size);
        QFETCH(bool, given);
        QKeyBoradMApMange maps;
        // 0 selects the configuration copy, 1 the DIY copy and 2 the parameter copy. A refused
        // size yields null, which std::free accepts.
        uchar *copy = which == 0 ? maps.copyConfigBlock(size)
                                 : which == 1 ? maps.copyDiyColorMap(size) : maps.copyConfigParams(size);
        QCOMPARE(copy != nullptr, given);
        std::free(copy);
    }

    // The area is configuration (150), DIY (520), base (520) back to back: a 520-byte copy of the
    // configuration carries DIY bytes after byte 149, which the system page sends as they are.
    void imageArea()
    {
        QKeyBoradMApMange maps;
        // With true the test never frees the filled buffers itself; with false, below, it frees
        // source itself.
        maps.setConfigBlock(filled(520, 1), 520, true);
        // 600 bytes are cut to the 520-byte DIY image, while 300 base bytes are taken as given.
        QCOMPARE(maps.setDiyColorMap(filled(600, 100), 600, true), 520);
        QCOMPARE(maps.setBaseColorMap(filled(520, 50), 300, true), 300);

        const QByteArray config = take(maps.copyConfigBlock(520), 520);
        for (int i = 0; i < 150; ++i)
            QCOMPARE(uchar(config.at(i)), uchar(i + 1));
        // Byte 150 of the configuration copy is DIY byte 0, whose value is 0 + 100.
        for (int i = 150; i < 520; ++i)
            QCOMPARE(uchar(config.at(i)), uchar(i - 150 + 100));

        const QByteArray params = take(maps.copyConfigParams(520), 520);
        QCOMPARE(params.left(150), config.left(150));
        // The parameter copy carries only the 150 configuration bytes and zero-fills the rest
        // instead of reading on into DIY.
        QCOMPARE(params.mid(150), QByteArray(370, '\0'));

        // A DIY copy beyond 520 runs into the base image.
        const QByteArray diy = take(maps.copyDiyColorMap(530), 530);
        // DIY byte 519 is 619 mod 256; byte 520 is base byte 0, which holds its seed of 50.
        QCOMPARE(uchar(diy.at(519)), uchar(519 + 100));
        QCOMPARE(uchar(diy.at(520)), uchar(50));

        // Setting an image zeroes it first; the caller keeps an unreleased source.
        uchar *source = filled(520, 7);
        // The DIY image is cleared and then only 10 bytes are copied, so byte 9 is 9 + 7 = 16 and
        // bytes 10 to 519 lose their old 100-seeded values.
        QCOMPARE(maps.setDiyColorMap(source, 10, false), 10);
        QCOMPARE(source[0], uchar(7));
        std::free(source);
        const QByteArray shortDiy = take(maps.copyDiyColorMap(520), 520);
        QCOMPARE(uchar(shortDiy.at(9)), uchar(16));
        QCOMPARE(shortDiy.mid(10), QByteArray(510, '\0'));
        // A null source is accepted and reported as 0 bytes set.
        QCOMPARE(maps.setDiyColorMap(nullptr, 520, true), 0);
    }

    void effectSettings_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("brightnessByte");
        QTest::addColumn<bool>("known");
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("brightness");
        QTest::addColumn<bool>("multi");
        QTest::addColumn<int>("red");
        // The brightness byte's high nibble gives the brightness; a low nibble of 7 reads as
        // multicolour and 0 does not. For 0xAB, the A gives brightness 0 and the B reads as not
        // multicolour.
        QTest::newRow("0x47") << 81 << 0x47 << true << 3 << 4 << true << 0xA1;
        QTest::newRow("0x40") << 81 << 0x40 << true << 3 << 4 << false << 0xA1;
        QTest::newRow("hex digits read as decimal") << 81 << 0xAB << true << 3 << 0 << false << 0xA1;
        // Effects 97 and 90 are known but have nothing to read, so every output is 0.
        QTest::newRow("no offsets") << 97 << 0x47 << true << 0 << 0 << false << 0;
        QTest::newRow("offsets past the images") << 90 << 0x47 << true << 0 << 0 << false << 0;
        QTest::newRow("offsets at the ends") << 91 << 0x47 << true << 3 << 4 << true << 0xA1;
        QTest::newRow("unknown") << 83 << 0x47 << false << 0 << 0 << false << 0;
    }
    void effectSettings()
    {
        QFETCH(int, code);
        QFETCH(int, brightnessByte);
        QFETCH(bool, known);
        QFETCH(int, speed);
        QFETCH(int, brightness);
        QFETCH(bool, multi);
        QFETCH(int, red);
        QKeyBoradMApMange maps;
        loadLayout(maps);
        // Bytes 40/41 serve effect 81 and bytes 134/135 serve effect 91; base bytes 20 and 509
        // give the red for each.
        uchar config[520] = {};
        config[40] = 3;
        config[41] = uchar(brightnessByte);
        config[134] = 3;
        config[135] = uchar(brightnessByte);
        maps.setConfigBlock(config, 520, false);
        uchar base[520] = {};
        base[20] = 0xA1;
        base[509] = 0xA1;
        maps.setBaseColorMap(base, 520, false);

        // The 0xEE starting values and m = true show that a known effect overwrites every checked
        // output, even when the value it writes is 0.
        uchar s = 0xEE, b = 0xEE, r = 0xEE, g = 0xEE, bl = 0xEE;
        bool m = true;
        // An unknown code returns false, and its outputs are not checked.
        QCOMPARE(maps.readEffectSettings(short(code), &s, &b, &m, &r, &g, &bl), known);
        if (!known)
            return;
        QCOMPARE(int(s), speed);
        QCOMPARE(int(b), brightness);
        QCOMPARE(m, multi);
        QCOMPARE(int(r), red);
    }

    void currentEffect()
    {
        QKeyBoradMApMange maps;
        loadLayout(maps);
        uchar config[520] = {};
        // Typ_Index 17 selects the byte pair 17/18. The model code 2 in byte 18 matches effect 82;
        // 0x55 matches no effect, which gives -1.
        config[18] = 2;
        maps.setConfigBlock(config, 520, false);
        QCOMPARE(maps.currentEffectCode(), short(82));
        config[18] = 0x55;
        maps.setConfigBlock(config, 520, false);
        QCOMPARE(maps.currentEffectCode(), short(-1));
        // A Typ_Index whose byte pair leaves the configuration data names no effect.
        maps.setKeyEffects(135, 126, {effect(81, 40, 20, 0)});
        QCOMPARE(maps.currentEffectCode(), short(-1));
    }

    void lightModelReport()
    {
        QKeyBoradMApMange maps;
        loadLayout(maps);
        uchar config[520] = {};
        // The report rewrites header byte 1 from 0x84 to 0x04 and keeps bytes 2 to 7.
        const uchar header[8] = {0x06, 0x84, 0, 0, 1, 0, 0x80, 0};
        std::memcpy(config, header, 8);
        config[41] = 0x37;
        config[140] = 0x99; // kept bytes after the data
        maps.setConfigBlock(config, 520, false);

        QByteArray report = take(maps.buildLightModelReport(81, 2, 4), 520);
        QCOMPARE(uchar(report.at(1)), uchar(0x04));
        QCOMPARE(report.mid(2, 6), QByteArray::fromHex("000001008000"));
        QCOMPARE(uchar(report.at(17)), uchar(0));
        // Byte 17 (at Typ_Index) is the self-defined flag, 0 for effect 81; byte 18 takes effect
        // 81's model code, 1.
        QCOMPARE(uchar(report.at(18)), uchar(1));
        QCOMPARE(uchar(report.at(40)), uchar(2));
        QCOMPARE(uchar(report.at(41)), uchar(0x47)); // brightness in the high nibble, low nibble kept
        QCOMPARE(uchar(report.at(140)), uchar(0x99));
        // Past byte 150 the report is all zeros.
        QCOMPARE(report.mid(150), QByteArray(370, '\0'));
        // The cache holds what was built.
        QCOMPARE(take(maps.copyConfigBlock(150), 150), report.left(150));

        // -1 leaves speed and brightness; effect 97 raises the self-defined flag.
        report = take(maps.buildLightModelReport(97, -1, -1), 520);
        // Effect 97 writes flag 1 and model 16 into the pair and leaves bytes 40/41 as the
        // previous build left them.
        QCOMPARE(uchar(report.at(17)), uchar(1));
        QCOMPARE(uchar(report.at(18)), uchar(16));
        QCOMPARE(uchar(report.at(40)), uchar(2));
        QCOMPARE(uchar(report.at(41)), uchar(0x47));

        // Only the multicolour flag changes: the flag byte still follows the effect.
        report = take(maps.buildMultiColourReport(81, false), 520);
        // Rebuilding for 81 after 97 also puts the pair back to 0 and 1.
        QCOMPARE(uchar(report.at(41)), uchar(0x40));
        QCOMPARE(uchar(report.at(17)), uchar(0));
        QCOMPARE(uchar(report.at(18)), uchar(1));
        report = take(maps.buildMultiColourReport(81, true), 520);
        QCOMPARE(uchar(report.at(41)), uchar(0x47));

        // Offsets past the configuration data are left alone.
        report = take(maps.buildLightModelReport(90, 4, 4), 520);
        QCOMPARE(uchar(report.at(18)), uchar(9));
        // Bytes 135 to 149 are untouched apart from the kept 0x99 at 140, yet effect 90's model
        // code 9 is still written.
        QCOMPARE(report.mid(135, 15), QByteArray::fromHex("000000000099000000000000000000"));
    }

    void baseColorReport_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("red");
        QTest::addColumn<bool>("built");
        QTest::addColumn<QByteArray>("colourAt20");
        QTest::newRow("colour") << 81 << 0x10 << true << QByteArray::fromHex("102030");
        // All-zero colour keeps the stored colour. Effects 97 and 90 still produce a report, with
        // no colour written. Unknown effect 83 produces no report and leaves the cache as it was.
        QTest::newRow("black keeps the colour") << 81 << 0 << true << QByteArray::fromHex("0A0B0C");
        QTest::newRow("no colour (offset -1)") << 97 << 0x10 << true << QByteArray::fromHex("0A0B0C");
        QTest::newRow("offset past the data") << 90 << 0x10 << true << QByteArray::fromHex("0A0B0C");
        QTest::newRow("unknown effect: offset 0") << 83 << 0x10 << false << QByteArray::fromHex("0A0B0C");
    }
    void baseColorReport()
    {
        QFETCH(int, code);
        QFETCH(int, red);
        QFETCH(bool, built);
        QFETCH(QByteArray, colourAt20);
        QKeyBoradMApMange maps;
        loadLayout(maps);
        // In the report, header byte 1 changes from 0x8A to 0x0A; bytes 514/515 lie outside any
        // colour triple and pass through.
        uchar base[520] = {0x06, 0x8A, 0, 0, 1, 0, 0, 2};
        base[20] = 0x0A;
        base[21] = 0x0B;
        base[22] = 0x0C;
        base[514] = 0x5A;
        base[515] = 0xA5;
        maps.setBaseColorMap(base, 520, false);
        // Green and blue follow red, so the black row asks for 0, 0, 0.
        const int green = red ? 0x20 : 0, blue = red ? 0x30 : 0;
        uchar *report = maps.buildBaseColorReport(short(code), red, green, blue);
        QCOMPARE(report != nullptr, built);
        // A 1040-byte DIY copy runs on into the base image, so mid(520) is the cached base image.
        // This lets the test check the cache even when no report is made.
        const QByteArray cached = take(maps.copyDiyColorMap(1040), 1040).mid(520);
        QCOMPARE(cached.mid(20, 3), colourAt20);
        if (!report)
            return;
        const QByteArray bytes = take(report, 520);
        QCOMPARE(uchar(bytes.at(1)), uchar(0x0A));
        QCOMPARE(bytes.mid(20, 3), colourAt20);
        QCOMPARE(bytes.mid(512, 4), QByteArray::fromHex("00005AA5"));
        QCOMPARE(cached, bytes);
    }

    // Without a layout file: no effects, the defaults, and builders that touch only the header
    // byte and the flag pair.
    void missingLayout()
    {
        QKeyBoradMApMange maps;
        // With the layout file missing, the defaults 17 and 126 stay and the effect list is empty.
        maps.loadKeyEffects(QStringLiteral("NoSuchProduct"));
        QCOMPARE(maps.typIndex(), short(17));
        QCOMPARE(int(maps.diyNum()), 126);
        uchar s, b, r, g, bl;
        bool m;
        QVERIFY(!maps.readEffectSettings(81, &s, &b, &m, &r, &g, &bl));
        QCOMPARE(maps.currentEffectCode(), short(-1));
        QVERIFY(!maps.buildBaseColorReport(81, 1, 2, 3));
        const QByteArray report = take(maps.buildLightModelReport(81, 3, 3), 520);
        QByteArray expected(520, '\0');
        expected[1] = 0x04;
        // Only byte 1 is set: with no effect found, the pair 17/18 and bytes 40/41 stay zero.
        QCOMPARE(report, expected);
    }

    // The layout file of the device's product gives Typ_Index, DiyNum and the effects.
    void loadsTheProductLayout()
    {
        // The layout is read from appDirPath()/Products/<product>/<product>_KeyBoed.xml, the path
        // written here.
        const QString dir = appDirPath() + QStringLiteral("/Products/KB1");
        QVERIFY(QDir().mkpath(dir));
        QFile file(dir + QStringLiteral("/KB1_KeyBoed.xml"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><KeyBoardRoot><KeyEffect>"
                   "<Attribute Typ_Index=\"20\" DiyNum=\"100\"/>"
                   "<Effect NameCode=\"81\" luminance_Speedindex=\"40\" Colour_Index=\"8\" ModelCode=\"3\" EditModel=\"EDIT_A\"/>"
                   "<Effect NameCode=\"98\" luminance_Speedindex=\"-1\" Colour_Index=\"-1\" ModelCode=\"16\" EditModel=\"EDIT_N\"/>"
                   "</KeyEffect></KeyBoardRoot>");
        file.close();
        QKeyBoradMApMange maps;
        maps.loadKeyEffects(QStringLiteral("KB1"));
        QCOMPARE(maps.typIndex(), short(20));
        QCOMPARE(int(maps.diyNum()), 100);
        const QByteArray report = take(maps.buildLightModelReport(81, 2, 3), 520);
        // Typ_Index 20 moves the pair to 20/21, so model code 3 lands in byte 21, and
        // currentEffectCode reads it back as effect 81.
        QCOMPARE(uchar(report.at(21)), uchar(3));
        QCOMPARE(uchar(report.at(40)), uchar(2));
        QCOMPARE(maps.currentEffectCode(), short(81));
        // Effect 98 has no colour offset, but it is known, so a report is still made.
        uchar *base = maps.buildBaseColorReport(98, 1, 2, 3);
        QVERIFY(base);
        std::free(base);
    }

    // The GUI thread and the report thread may both ask for a record's buffers first.
    void recordMakesOneKeyMap()
    {
        // 20 rounds of 8 concurrent first calls; each call must get the pointer that keyMap()
        // returns afterwards, so each record ends with a single map.
        for (int round = 0; round < 20; ++round) {
            DeviceRecord record;
            QVector<QKeyBoradMApMange *> seen(8);
            QVector<QFuture<void>> runs;
            for (int i = 0; i < seen.size(); ++i)
                runs.append(QtConcurrent::run([&record, &seen, i] { seen[i] = record.ensureKeyMap(); }));
            for (auto &run : runs)
                run.waitForFinished();
            for (QKeyBoradMApMange *maps : qAsConst(seen))
                QCOMPARE(maps, record.keyMap());
        }
        DeviceRecord empty; // a record that never got texts or buffers is released cleanly
        QVERIFY(!empty.keyMap());
        // The battery level starts at 255. setModelCodeIfEmpty stores only the first code and
        // refuses "def" once "abc" is set.
        QCOMPARE(int(empty.batteryLevel.load()), 255);
        QVERIFY(empty.setModelCodeIfEmpty("abc"));
        QVERIFY(!empty.setModelCodeIfEmpty("def"));
        QCOMPARE(empty.modelCode(), QStringLiteral("abc"));
    }
};

VORTAN_TEST_MAIN(tst_KeyMapBuffers)
#include "tst_keymapbuffers.moc"
