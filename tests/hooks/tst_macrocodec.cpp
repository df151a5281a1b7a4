/*
 * Pins down the byte format of recorded macro steps and the key tables behind it. A step record is
 * four bytes: a tag in the top nibble, a 20-bit delay in milliseconds, and a last byte naming a
 * key usage, button bits or a wheel direction. encodeKeyStep, encodeMouseStep and encodeWheelStep
 * write such records and decodeMacroStep reads them back. vkToHidUsage and hidUsageToVk map
 * virtual keys to usages and back, vkDisplayName names keys, and makeMacroBuffer and
 * splitMacroBuffer put a length-prefixed UTF-8 name in front of the records.
 */
#include "MacroKeyTables.h"
#include "MacroStepRecord.h"
#include "MouseMessages.h"

#include <QSet>
#include <QtTest/QtTest>

namespace {

// Turns a hex string such as "00012c04" into the byte vector the codec functions take.
QVector<uchar> bytes(const char *hex)
{
    const QByteArray raw = QByteArray::fromHex(hex);
    return QVector<uchar>(raw.cbegin(), raw.cend());
}

// Formats bytes as lower-case hex pairs separated by spaces, as in {0x00, 0x01, 0x2c, 0x04} → "00
// 01 2c 04", the form the expected columns use; empty input gives an empty string.
QString hex(const QVector<uchar> &data)
{
    QByteArray raw;
    for (uchar b : data)
        raw.append(char(b));
    return QString::fromLatin1(raw.toHex(' '));
}

// The virtual keys that have a usage, as the keyboard knows them (Print Screen aside).
QList<int> tableKeys()
{
    // The keys listed one by one, then ranges: 17 singles plus 9 + 10 + 26 + 12 + 12 + 6 + 7 + 4
    // from the loops make 103, the count usageTable asserts.
    QList<int> keys { 8, 9, 13, 19, 20, 27, 42, 45, 46, 91, 92, 93, 109, 110, 111, 144, 145 };
    for (int vk = 32; vk <= 40; ++vk)
        keys << vk;
    for (int vk = 48; vk <= 57; ++vk)
        keys << vk;
    for (int vk = 65; vk <= 90; ++vk)
        keys << vk;
    for (int vk = 96; vk <= 107; ++vk)
        keys << vk;
    for (int vk = 112; vk <= 123; ++vk)
        keys << vk;
    // 160 to 165 are left and right Shift, Ctrl and Alt, which the hook reports separately.
    for (int vk = 160; vk <= 165; ++vk)
        keys << vk;
    for (int vk = 186; vk <= 192; ++vk)
        keys << vk;
    for (int vk = 219; vk <= 222; ++vk)
        keys << vk;
    return keys;
}

} // namespace

class TestMacroCodec : public QObject
{
    Q_OBJECT

private slots:
    void encodeSteps_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("press");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("delay");
        QTest::addColumn<QString>("expected");

        // Worked record: tag 0 for a key press, the delay 300 = 0x12c spread across the low nibble
        // and the next two bytes, then A's usage 0x04.
        QTest::newRow("A pressed after 300 ms") << "key" << true << 65 << 300 << "00 01 2c 04";
        // A release sets tag 8, and 120 = 0x78.
        QTest::newRow("A released after 120 ms") << "key" << false << 65 << 120 << "80 00 78 04";
        // Shift, right Alt and the right Windows key use tag 1 for a press and 9 for a release
        // instead of 0 and 8, with usages in the 0xe0 range.
        QTest::newRow("left Shift pressed") << "key" << true << 160 << 0 << "10 00 00 e1";
        QTest::newRow("right Windows key released") << "key" << false << 92 << 0x12345 << "91 23 45 e7";
        QTest::newRow("right Alt released") << "key" << false << 165 << 7 << "90 00 07 e6";
        // Both Enter keys are virtual key 13, and it is written with the keypad's usage 0x58.
        QTest::newRow("Enter as the keypad's Enter") << "key" << true << 13 << 1 << "00 00 01 58";
        // Virtual key 44 is written as 0x46, the usage that loads back as 42 (see
        // keysThroughAFile).
        QTest::newRow("Print Screen kept as Print Screen") << "key" << true << 44 << 0 << "00 00 00 46";
        // Virtual key 16 has no usage: the record still has four bytes, with usage 0.
        QTest::newRow("key outside the table") << "key" << true << 16 << 0 << "00 00 00 00";
        // The 20-bit delay field holds 0xFFFFF exactly; 0x123456 and 0x7FFFFFFF are clamped to it,
        // and -5 to 0.
        QTest::newRow("largest delay") << "key" << true << 65 << 0xFFFFF << "0f ff ff 04";
        QTest::newRow("longer delay clamped") << "key" << false << 65 << 0x123456 << "8f ff ff 04";
        QTest::newRow("negative delay clamped") << "key" << true << 65 << -5 << "00 00 00 04";
        // Mouse records use tag 2 for a press and a for a release. The last byte is one button bit
        // chosen by index: 0 left 0x01, 1 middle 0x04, 2 right 0x02, 3 XBUTTON2 0x10, 4 XBUTTON1
        // 0x08.
        QTest::newRow("left button pressed") << "mouse" << true << 0 << 10 << "20 00 0a 01";
        QTest::newRow("middle button pressed after 50 ms") << "mouse" << true << 1 << 50 << "20 00 32 04";
        QTest::newRow("right button released") << "mouse" << false << 2 << 0 << "a0 00 00 02";
        QTest::newRow("XBUTTON2 pressed") << "mouse" << true << 3 << 0 << "20 00 00 10";
        QTest::newRow("XBUTTON1 released after 5 ms") << "mouse" << false << 4 << 5 << "a0 00 05 08";
        QTest::newRow("mouse delay clamped") << "mouse" << false << 4 << 0x7FFFFFFF << "af ff ff 08";
        // Index 5 or -1 names no button and yields an empty record rather than a zeroed one.
        QTest::newRow("unknown button: no record") << "mouse" << true << 5 << 0 << "";
        QTest::newRow("no button: no record") << "mouse" << false << -1 << 0 << "";
        // Wheel records carry tag 5 and the delay, then 0x0a for up and 0xff for down.
        QTest::newRow("wheel up") << "wheel" << true << 0 << 3 << "50 00 03 0a";
        QTest::newRow("wheel down") << "wheel" << false << 0 << 3 << "50 00 03 ff";
    }

    void encodeSteps()
    {
        QFETCH(QString, kind);
        QFETCH(bool, press);
        QFETCH(int, code);
        QFETCH(int, delay);
        QFETCH(QString, expected);
        QVector<uchar> record;
        if (kind == QLatin1String("key"))
            record = encodeKeyStep(press, code, delay);
        else if (kind == QLatin1String("mouse"))
            record = encodeMouseStep(press, code, delay);
        else
            record = encodeWheelStep(press, delay);
        QCOMPARE(hex(record), expected);
    }

    void stepHeader_data()
    {
        QTest::addColumn<int>("delay");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("expected");
        // encodeStepHeader writes only the three header bytes: the tag as one hex digit in the top
        // nibble, with the 20-bit delay below it.
        QTest::newRow("tag 0") << 300 << "0" << "00 01 2c";
        QTest::newRow("tag a") << 5 << "a" << "a0 00 05";
        QTest::newRow("tag f, largest delay") << 0xFFFFF << "f" << "ff ff ff";
        // The tag is read case-insensitively; a tag that is not exactly one hex digit gives no
        // bytes at all.
        QTest::newRow("upper-case tag") << 1 << "A" << "a0 00 01";
        // 0x100000 is one past the 20-bit limit, so it is clamped to fffff.
        QTest::newRow("delay over 20 bits") << 0x100000 << "9" << "9f ff ff";
        QTest::newRow("no tag") << 1 << "" << "";
        QTest::newRow("two-digit tag") << 1 << "10" << "";
        QTest::newRow("not a digit") << 1 << "g" << "";
    }

    void stepHeader()
    {
        QFETCH(int, delay);
        QFETCH(QString, tag);
        QFETCH(QString, expected);
        QCOMPARE(hex(encodeStepHeader(delay, tag)), expected);
    }

    void decodeSteps_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("press");
        QTest::addColumn<uint>("code");      // virtual key or mouse message
        QTest::addColumn<uint>("sideChain");
        QTest::addColumn<uint>("delay");

        // kind says which fields matter: a key step fills keyCode, a mouse step fills message and
        // sideChain, and a skipped record fills only its kind.
        const int key = MacroStepRecord::KeyStep;
        const int mouse = MacroStepRecord::MouseStep;
        const int none = MacroStepRecord::Skipped;
        QTest::newRow("A pressed") << "00012c04" << key << true << 65u << 0u << 300u;
        QTest::newRow("A released") << "80007804" << key << false << 65u << 0u << 120u;
        QTest::newRow("left Shift pressed") << "100000e1" << key << true << 160u << 0u << 0u;
        QTest::newRow("right Windows key released") << "912345e7" << key << false << 92u << 0u << 0x12345u;
        // Usage 0x58 loads as 13, while the main Enter usage 0x28 is still a key step but with key
        // code 0.
        QTest::newRow("keypad Enter loads as Enter") << "00000158" << key << true << 13u << 0u << 1u;
        QTest::newRow("main Enter has no key") << "00000028" << key << true << 0u << 0u << 0u;
        // 0x46 loads as Print (42), not as the Print Screen (44) it was written from.
        QTest::newRow("Print Screen loads as Print") << "00000046" << key << true << 42u << 0u << 0u;
        QTest::newRow("largest delay") << "8fffff04" << key << false << 65u << 0u << 0xFFFFFu;
        // The button byte turns back into a message: 0x04 middle, 0x08 XBUTTON1 with its side
        // word, 0x10 XBUTTON2; the side word is 0 for buttons that are not side buttons.
        QTest::newRow("middle button pressed") << "20003204" << mouse << true << WM_MBUTTONDOWN << 0u << 50u;
        QTest::newRow("XBUTTON1 released") << "a0000508" << mouse << false << WM_XBUTTONUP
                                           << XBUTTON1_MOUSEDATA << 5u;
        QTest::newRow("middle button released") << "a0000504" << mouse << false << WM_MBUTTONUP << 0u << 5u;
        QTest::newRow("left button pressed") << "20000101" << mouse << true << WM_LBUTTONDOWN << 0u << 1u;
        QTest::newRow("left button released") << "a0000101" << mouse << false << WM_LBUTTONUP << 0u << 1u;
        QTest::newRow("right button pressed") << "20000102" << mouse << true << WM_RBUTTONDOWN << 0u << 1u;
        QTest::newRow("XBUTTON2 pressed") << "20000110" << mouse << true << WM_XBUTTONDOWN
                                          << XBUTTON2_MOUSEDATA << 1u;
        // A mouse record must name exactly one button, so 0x03 and 0x00 are skipped.
        QTest::newRow("two button bits") << "20000103" << none << false << 0u << 0u << 0u;
        QTest::newRow("no button bit") << "a0000100" << none << false << 0u << 0u << 0u;
        // Wheel records (tag 5) do not load as steps, and neither do tags 3, 4, c and f or a
        // three-byte record.
        QTest::newRow("wheel notch") << "5000030a" << none << false << 0u << 0u << 0u;
        QTest::newRow("tag 3") << "30000304" << none << false << 0u << 0u << 0u;
        QTest::newRow("tag 4") << "40000304" << none << false << 0u << 0u << 0u;
        QTest::newRow("tag c") << "c0000304" << none << false << 0u << 0u << 0u;
        QTest::newRow("tag f") << "f0000304" << none << false << 0u << 0u << 0u;
        QTest::newRow("short record") << "000001" << none << false << 0u << 0u << 0u;
    }

    void decodeSteps()
    {
        QFETCH(QString, record);
        QFETCH(int, kind);
        QFETCH(bool, press);
        QFETCH(uint, code);
        QFETCH(uint, sideChain);
        QFETCH(uint, delay);
        const MacroStepRecord step = decodeMacroStep(bytes(record.toLatin1().constData()));
        QCOMPARE(int(step.kind), kind);
        // Fields of a skipped record carry no meaning, so nothing more is compared.
        if (kind == MacroStepRecord::Skipped)
            return;
        QCOMPARE(step.press, press);
        QCOMPARE(step.delay, delay);
        if (kind == MacroStepRecord::KeyStep) {
            QCOMPARE(step.keyCode, code);
        } else {
            QCOMPARE(step.message, code);
            QCOMPARE(step.sideChain, sideChain);
        }
    }

    // A mouse record loaded and saved again keeps its button code, whatever button it names.
    void mouseRecordsRoundTrip()
    {
        // Every single button bit, pressed and released, with a delay of 0x102 = 258 ms.
        for (const uchar code : { 0x01, 0x02, 0x04, 0x08, 0x10 }) {
            for (const bool press : { true, false }) {
                const QVector<uchar> stored { uchar(press ? 0x20 : 0xA0), 0x01, 0x02, code };
                const MacroStepRecord step = decodeMacroStep(stored);
                QCOMPARE(int(step.kind), int(MacroStepRecord::MouseStep));
                // Seeded opposite to the expected value, so the check proves that mouseButtonIndex
                // wrote it.
                bool pressed = !press;
                const int index = mouseButtonIndex(step.message, step.sideChain, &pressed);
                QVERIFY2(index >= 0, qPrintable(hex(stored)));
                QCOMPARE(pressed, press);
                // Encoding again from the index must give back the same four bytes, for example a0
                // 01 02 08 for a released XBUTTON1.
                QCOMPARE(hex(encodeMouseStep(pressed, index, int(step.delay))), hex(stored));
            }
        }
    }

    void mouseMessagesToButtons_data()
    {
        QTest::addColumn<uint>("message");
        QTest::addColumn<uint>("sideChain");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("press");
        // The index order is left, middle, right, XBUTTON2, XBUTTON1, the same as
        // encodeMouseStep's code argument.
        QTest::newRow("left down") << WM_LBUTTONDOWN << 0u << 0 << true;
        QTest::newRow("left up") << WM_LBUTTONUP << 0u << 0 << false;
        QTest::newRow("middle down") << WM_MBUTTONDOWN << 0u << 1 << true;
        QTest::newRow("right up") << WM_RBUTTONUP << 0u << 2 << false;
        QTest::newRow("XBUTTON2 down") << WM_XBUTTONDOWN << XBUTTON2_MOUSEDATA << 3 << true;
        QTest::newRow("XBUTTON1 up") << WM_XBUTTONUP << XBUTTON1_MOUSEDATA << 4 << false;
        // An X-button message without a side word, a double click and the wheel name no button:
        // the index is -1, and press is not checked.
        QTest::newRow("side button without word") << WM_XBUTTONDOWN << 0u << -1 << false;
        QTest::newRow("double click") << WM_LBUTTONDBLCLK << 0u << -1 << false;
        QTest::newRow("wheel") << WM_MOUSEWHEEL << 120u << -1 << false;
    }

    void mouseMessagesToButtons()
    {
        QFETCH(uint, message);
        QFETCH(uint, sideChain);
        QFETCH(int, index);
        QFETCH(bool, press);
        bool pressed = false;
        QCOMPARE(mouseButtonIndex(message, sideChain, &pressed), index);
        if (index >= 0)
            QCOMPARE(pressed, press);
    }

    void usageTable()
    {
        const QList<int> keys = tableKeys();
        QCOMPARE(keys.size(), 103);
        QSet<int> usages;
        for (int vk : keys) {
            // Every table key has a non-zero usage that maps back to that key.
            const int usage = vkToHidUsage(vk);
            QVERIFY2(usage != 0, qPrintable(QString::number(vk)));
            usages.insert(usage);
            QCOMPARE(int(hidUsageToVk(usage)), vk);
        }
        // 103 distinct usages, so no two table keys share one.
        QCOMPARE(usages.size(), 103);
        // Print Screen shares Print's usage one way only; every other key is outside the table.
        for (int vk = 0; vk < 256; ++vk) {
            // Key 44 is left out here because it maps to Print's usage; that pair is checked
            // below.
            if (!keys.contains(vk) && vk != 44)
                QVERIFY2(vkToHidUsage(vk) == 0, qPrintable(QString::number(vk)));
        }
        // Every usage outside the 103 maps to no key; 0x46 is among the 103 as Print's, so it maps
        // back only to 42.
        for (int usage = 0; usage < 256; ++usage) {
            if (!usages.contains(usage))
                QVERIFY2(hidUsageToVk(usage) == 0, qPrintable(QString::number(usage)));
        }
        QCOMPARE(int(vkToHidUsage(44)), 0x46);
        QCOMPARE(int(hidUsageToVk(0x46)), 42);
        // Keys above 255 and negative inputs give 0 in both directions.
        QCOMPARE(int(vkToHidUsage(1000)), 0);
        QCOMPARE(int(vkToHidUsage(-1)), 0);
        QCOMPARE(int(hidUsageToVk(-1)), 0);
    }

    // The standard usages, a few from each group.
    void usageValues_data()
    {
        QTest::addColumn<int>("vk");
        QTest::addColumn<int>("usage");
        // Pairs checked by value, since usageTable only checks round trips; for example A (65) is
        // 0x04, Z (90) is 0x1D and left Ctrl (162) is 0xE0.
        const QList<QPair<int, int>> pairs {
            { 8, 0x2A }, { 9, 0x2B }, { 19, 0x48 }, { 20, 0x39 }, { 27, 0x29 }, { 32, 0x2C }, { 33, 0x4B },
            { 34, 0x4E }, { 35, 0x4D }, { 36, 0x4A }, { 37, 0x50 }, { 38, 0x52 }, { 39, 0x4F }, { 40, 0x51 },
            { 45, 0x49 }, { 46, 0x4C }, { 48, 0x27 }, { 49, 0x1E }, { 57, 0x26 }, { 65, 0x04 }, { 90, 0x1D },
            { 91, 0xE3 }, { 93, 0x65 }, { 96, 0x62 }, { 97, 0x59 }, { 105, 0x61 }, { 106, 0x55 }, { 107, 0x57 },
            { 109, 0x56 }, { 110, 0x63 }, { 111, 0x54 }, { 112, 0x3A }, { 123, 0x45 }, { 144, 0x53 },
            { 145, 0x47 }, { 161, 0xE5 }, { 162, 0xE0 }, { 163, 0xE4 }, { 164, 0xE2 }, { 186, 0x33 },
            { 187, 0x2E }, { 188, 0x36 }, { 189, 0x2D }, { 190, 0x37 }, { 191, 0x38 }, { 192, 0x35 },
            { 219, 0x2F }, { 220, 0x31 }, { 221, 0x30 }, { 222, 0x34 },
        };
        for (const auto &pair : pairs)
            QTest::newRow(qPrintable(QStringLiteral("vk %1").arg(pair.first))) << pair.first << pair.second;
    }

    void usageValues()
    {
        QFETCH(int, vk);
        QFETCH(int, usage);
        QCOMPARE(int(vkToHidUsage(vk)), usage);
    }

    void keyNames_data()
    {
        QTest::addColumn<int>("vk");
        QTest::addColumn<QString>("name");
        // Names are compared exactly as the table spells them.
        QTest::newRow("Enter") << 13 << "Rnter";
        QTest::newRow("Backspace") << 8 << "Back";
        QTest::newRow("Print") << 42 << "Print";
        // Key 44 has no name of its own; once loaded it becomes 42 and shows as Print.
        QTest::newRow("Print Screen") << 44 << "";
        QTest::newRow("digit 0") << 48 << "0";
        QTest::newRow("digit 9") << 57 << "9";
        QTest::newRow("letter A") << 65 << "A";
        QTest::newRow("letter Z") << 90 << "Z";
        QTest::newRow("keypad 0") << 96 << "Num 0";
        QTest::newRow("keypad 9") << 105 << "Num 9";
        QTest::newRow("keypad *") << 106 << "Num *";
        QTest::newRow("keypad /") << 111 << "Num /";
        QTest::newRow("F1") << 112 << "F1";
        QTest::newRow("F12") << 123 << "F12";
        // Keys past F12, the side-less Shift 16 and anything above 255 have no name, while 223 has
        // one although it is outside the usage table.
        QTest::newRow("F13") << 124 << "";
        QTest::newRow("Scroll Lock") << 145 << "Scrolk";
        QTest::newRow("right Ctrl") << 163 << "RCtrl";
        QTest::newRow("quote") << 222 << "' ''";
        QTest::newRow("OEM 8") << 223 << "OEM_8";
        QTest::newRow("side-less Shift") << 16 << "";
        QTest::newRow("far outside") << 300 << "";
    }

    void keyNames()
    {
        QFETCH(int, vk);
        QFETCH(QString, name);
        QCOMPARE(vkDisplayName(vk), name);
    }

    void keyNameCount()
    {
        int named = 0;
        for (int vk = 0; vk < 256; ++vk)
            named += vkDisplayName(vk).isEmpty() ? 0 : 1;
        // All 103 table keys are named and 223 is named outside the table, which makes 104, so no
        // other key in 0 to 255 has a name.
        QCOMPARE(named, 104);
        for (int vk : tableKeys())
            QVERIFY2(!vkDisplayName(vk).isEmpty(), qPrintable(QString::number(vk)));
    }

    // Enter and Print Screen as recorded, saved, loaded and saved again.
    void keysThroughAFile_data()
    {
        QTest::addColumn<int>("recorded");
        QTest::addColumn<int>("loaded");
        QTest::addColumn<QString>("name");
        QTest::newRow("Enter") << 13 << 13 << "Rnter";
        // Print Screen is saved as usage 0x46 and comes back as Print (42); from then on the
        // record saves to the same bytes, so the change happens only on the first load.
        QTest::newRow("Print Screen") << 44 << 42 << "Print";
        QTest::newRow("left Windows key") << 91 << 91 << "Lwin";
    }

    void keysThroughAFile()
    {
        QFETCH(int, recorded);
        QFETCH(int, loaded);
        QFETCH(QString, name);
        // A press with a 40 ms delay, so the saved record is tag 0, delay 0x28 and the key's
        // usage.
        const QVector<uchar> saved = encodeKeyStep(true, recorded, 40);
        const MacroStepRecord step = decodeMacroStep(saved);
        QCOMPARE(int(step.keyCode), loaded);
        QCOMPARE(vkDisplayName(int(step.keyCode)), name);
        // Saving the loaded step again must give back the original bytes.
        QCOMPARE(hex(encodeKeyStep(true, int(step.keyCode), int(step.delay))), hex(saved));
    }

    void utf8()
    {
        QCOMPARE(hex(utf8Bytes(QString())), QString());
        QCOMPARE(hex(utf8Bytes(QStringLiteral("AB"))), QStringLiteral("41 42"));
        // 宏 takes three bytes in UTF-8 (e5 ae 8f) and '1' takes one; an empty string gives no
        // bytes.
        QCOMPARE(hex(utf8Bytes(QString::fromUtf8("宏1"))), QStringLiteral("e5 ae 8f 31"));
    }

    void buffers()
    {
        const QVector<uchar> records = bytes("00012c0480007804");
        // A buffer is a length byte, the name's UTF-8 bytes, then the records unchanged; with no
        // records it holds only the name part.
        QCOMPARE(hex(makeMacroBuffer(QStringLiteral("AB"), {})), QStringLiteral("02 41 42"));
        // An empty name still takes its zero length byte.
        QCOMPARE(hex(makeMacroBuffer(QString(), records)), QStringLiteral("00 00 01 2c 04 80 00 78 04"));

        // 85 three-byte characters: 255 bytes, the longest name there is.
        const QString longest(85, QChar(0x5B8F));
        const MacroBuffer full = makeMacroBuffer(longest, records);
        // 1 length byte + 255 name bytes + two 4-byte records.
        QCOMPARE(full.size(), 1 + 255 + 8);
        QCOMPARE(int(full.at(0)), 0xFF);
        QString name;
        QVector<uchar> steps;
        QVERIFY(splitMacroBuffer(full, &name, &steps));
        QCOMPARE(name, longest);
        QCOMPARE(steps, records);
        // Three bytes more (258 name bytes) do not fit the length byte, so no buffer is made at
        // all.
        QVERIFY(makeMacroBuffer(longest + QLatin1Char('x'), records).isEmpty());
    }

    void splitBuffers_data()
    {
        QTest::addColumn<QString>("buffer");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("records");
        // Columns: the buffer in hex, whether splitting succeeds, the name, and the record bytes
        // after the name.
        QTest::newRow("name and a record") << "024142" "00012c04" << true << "AB" << "00 01 2c 04";
        QTest::newRow("name only") << "024142" << true << "AB" << "";
        QTest::newRow("empty name") << "0000012c04" << true << "" << "00 01 2c 04";
        // Length 3 covers 41 00 42, so the records start after all three bytes, but the name stops
        // at the zero byte.
        QTest::newRow("zero inside the name") << "03410042" "80007804" << true << "A" << "80 00 78 04";
        // Splitting does not check that records come in fours; leftover bytes are passed on as
        // they are.
        QTest::newRow("partial record kept for the reader") << "014100012c" << true << "A" << "00 01 2c";
        // The length byte claims 3 name bytes with only 1 present, so splitting fails, as it does
        // for an empty buffer with no length byte.
        QTest::newRow("shorter than its name") << "0341" << false << "" << "";
        QTest::newRow("empty") << "" << false << "" << "";
    }

    void splitBuffers()
    {
        QFETCH(QString, buffer);
        QFETCH(bool, ok);
        QFETCH(QString, name);
        QFETCH(QString, records);
        QString gotName;
        QVector<uchar> gotRecords;
        QCOMPARE(splitMacroBuffer(bytes(buffer.toLatin1().constData()), &gotName, &gotRecords), ok);
        // On failure the outputs are not compared.
        if (!ok)
            return;
        QCOMPARE(gotName, name);
        QCOMPARE(hex(gotRecords), records);
    }
};

// Runs without a QApplication, because nothing here needs an event loop or windows.
QTEST_APPLESS_MAIN(TestMacroCodec)
#include "tst_macrocodec.moc"
