#include "device/KeyMapUpload.h"

#include "TestSupport.h"

#include <QtTest/QtTest>

using namespace KeyMapUpload;

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The macro "123": press "1", release after 80 ms, press "2" after 100 ms, and so on.
QVector<uchar> macro123()
{
    const QByteArray b = hex("03 31 32 33 00 00 00 1E 80 00 50 1E 00 00 64 1F 80 00 50 1F 00 00 64 20 80 00 50 20");
    return QVector<uchar>(b.begin(), b.end());
}

QVector<uchar> macroOfSize(int size, uchar fill)
{
    return QVector<uchar>(size, fill);
}

// Step records from a short text, blank-separated: "K+1E" a key press of usage 0x1E, "K-1E" its
// release, "S+E1" / "S-E1" a modifier, "M+01" / "M-01" a mouse button, "W" a wheel notch, and
// "p<n>" n presses and releases of keys 1E and 1F in turn. Each record's delay is its index.
QVector<uchar> stepRecords(const QString &script)
{
    QStringList tokens;
    for (const QString &token : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (token.startsWith(QLatin1Char('p'))) {
            for (int i = 0; i < token.mid(1).toInt(); ++i) {
                const QString key = i % 2 ? QStringLiteral("1F") : QStringLiteral("1E");
                tokens << QStringLiteral("K+") + key << QStringLiteral("K-") + key;
            }
        } else {
            tokens << token;
        }
    }
    QVector<uchar> out;
    for (int i = 0; i < tokens.size(); ++i) {
        const QString &t = tokens.at(i);
        int tag = 0x5;
        uchar code = 0x0A;
        if (t != QLatin1String("W")) {
            const bool press = t.at(1) == QLatin1Char('+');
            const int base = t.at(0) == QLatin1Char('K') ? 0x0 : t.at(0) == QLatin1Char('S') ? 0x1 : 0x2;
            tag = press ? base : base + 0x8;
            code = uchar(t.mid(2).toInt(nullptr, 16));
        }
        out << uchar(tag << 4 | (i >> 16 & 0x0F)) << uchar(i >> 8) << uchar(i) << code;
    }
    return out;
}

QVector<uchar> named(const QVector<uchar> &records)
{
    QVector<uchar> buffer{2, 'm', 'x'};
    return buffer + records;
}

} // namespace

class TestKeyMapUpload : public QObject
{
    Q_OBJECT

private slots:
    void keyValueBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("short") << "0x2f" << hex("00 00 00 2F");
        QTest::newRow("full") << "0x0000003a" << hex("00 00 00 3A");
        QTest::newRow("upper prefix, all bytes") << "0X01020304" << hex("01 02 03 04");
        QTest::newRow("bad pair gives 0") << "0x00zz0005" << hex("00 00 00 05");
        QTest::newRow("empty") << "" << hex("00 00 00 00");
    }
    void keyValueBytes()
    {
        QFETCH(QString, text);
        const QVector<uchar> v = KeyMapUpload::keyValueBytes(text);
        QTEST(QByteArray(reinterpret_cast<const char *>(v.constData()), v.size()), "bytes");
    }

    void macroStreamOfOneMacro()
    {
        const QByteArray s = buildMacroStream({macro123()});
        QCOMPARE(s.size(), 40);
        QCOMPARE(s.left(12), hex("06 05 00 00 01 00 20 00 04 00 1C 00"));
        QCOMPARE(s.mid(12), hex("03 31 32 33 00 00 00 1E 80 00 50 1E 00 00 64 1F 80 00 50 1F 00 00 64 20 80 00 50 20"));
        // On the cable the stream is the report itself.
        const QVector<QByteArray> reports = cableMacroReports(s, 0x06);
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports[0].left(40), s);
        QCOMPARE(reports[0].mid(40), QByteArray(480, '\0'));
    }

    void macroStreamOffsets()
    {
        // Offsets count from byte 8: the first is 4 × count, each next adds the previous size; a
        // missing macro file gives an empty buffer of size 0.
        const QByteArray s = buildMacroStream({macroOfSize(3, 0xAA), QVector<uchar>(), macroOfSize(5, 0xBB)});
        QCOMPARE(s.left(20), hex("06 05 00 00 01 00 14 00 0C 00 03 00 0F 00 00 00 0F 00 05 00"));
        QCOMPARE(s.mid(20), hex("AA AA AA BB BB BB BB BB"));
        QVERIFY(buildMacroStream({}).isEmpty());
    }

    // A stored macro of more than 150 steps goes to the device as the editor opens it: its first
    // 150 steps, cut back to the last point at which everything pressed was let go again.
    void macroStepLimit_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("from"); // the stored records sent: from .. to, unchanged
        QTest::addColumn<int>("to");
        QTest::newRow("150 steps: whole") << "p75" << 0 << 149;
        QTest::newRow("150 steps and a wheel notch: whole") << "W p75" << 0 << 150;
        QTest::newRow("all let go at the 150th step") << "p75 K+04 K-04" << 0 << 149;
        QTest::newRow("a key down at the 150th step") << "p74 K+04 K+05 K-05 K-04 p5" << 0 << 147;
        QTest::newRow("a button held across the limit") << "p10 M+01 p70 M-01" << 0 << 19;
        QTest::newRow("wheel notches and unknown buttons are no steps")
            << "W M+03 M-03 p74 K+04 K-04 W K+05 K-05" << 0 << 152;
        QTest::newRow("a modifier held from the first step: only the presses never let go")
            << "S+E1 p74 K+04 K-04 S-E1" << 1 << 148;
        QTest::newRow("a press let go nowhere stays and moves nothing back") << "p3 S+E0 p80" << 0 << 148;
    }
    void macroStepLimit()
    {
        QFETCH(QString, stored);
        QFETCH(int, from);
        QFETCH(int, to);
        const QVector<uchar> records = stepRecords(stored);
        QCOMPARE(limitMacroSteps(named(records)), named(records.mid(4 * from, 4 * (to - from + 1))));
    }

    void macroStepLimitLeavesDamagedBuffers()
    {
        const QVector<uchar> shorterThanItsName{5, 'a', 'b'};
        // Too short for its own name: no macro, as a missing file gives none.
        QCOMPARE(limitMacroSteps(shorterThanItsName), QVector<uchar>());
        QCOMPARE(limitMacroSteps(QVector<uchar>()), QVector<uchar>());
        // A trailing partial record is no step the editor shows: the device is not sent it,
        // within the limit or beyond it, and a buffer of only a name keeps its name.
        const QVector<uchar> whole = named(stepRecords("p2"));
        for (const QVector<uchar> &tail : {QVector<uchar>{0x00}, QVector<uchar>{0x00, 0x01}, QVector<uchar>{0x80, 0x00, 0x32}})
            QCOMPARE(limitMacroSteps(whole + tail), whole);
        QCOMPARE(limitMacroSteps(named({}) + QVector<uchar>{0x00, 0x01}), named({}));
        const QVector<uchar> over = named(stepRecords("p80"));
        QCOMPARE(limitMacroSteps(over + QVector<uchar>{0x80, 0x00}), limitMacroSteps(over));
    }

    void streamLimit()
    {
        bool tooLong = false;
        QVERIFY(!buildMacroStream({macroOfSize(65535 - 12, 1)}, &tooLong).isEmpty());
        QVERIFY(!tooLong);
        QVERIFY(buildMacroStream({macroOfSize(65535 - 11, 1)}, &tooLong).isEmpty());
        QVERIFY(tooLong);
    }

    // How the cable cuts a stream: at most 520 bytes in one report; beyond, the 8-byte header is
    // dropped and 512-byte chunks follow, the last one partial but still labelled 512.
    void cableChunks_data()
    {
        QTest::addColumn<int>("streamLength");
        QTest::addColumn<int>("reports");
        QTest::addColumn<bool>("refused");
        QTest::newRow("520 in one") << 520 << 1 << false;
        QTest::newRow("521 in two") << 521 << 2 << false;
        QTest::newRow("exact 512 multiple") << 8 + 1024 << 2 << false;
        QTest::newRow("8 full + partial") << 8 + 8 * 512 + 100 << 9 << false;
        QTest::newRow("9 full refused") << 8 + 9 * 512 << 0 << true;
    }
    void cableChunks()
    {
        QFETCH(int, streamLength);
        QByteArray stream(streamLength, '\0');
        for (int i = 0; i < streamLength; ++i)
            stream[i] = char(i * 7);
        bool refused = false;
        const QVector<QByteArray> r = cableMacroReports(stream, 0x06, &refused);
        QTEST(refused, "refused");
        QTEST(int(r.size()), "reports");
        if (r.size() < 2)
            return;
        const QByteArray data = stream.mid(8);
        for (int i = 0; i < r.size(); ++i) {
            QCOMPARE(r[i].size(), 520);
            QCOMPARE(r[i].left(8), QByteArray("\x06\x05\x00\x00", 4) + char(r.size()) + char(i) + QByteArray("\x00\x02", 2));
            const QByteArray part = data.mid(i * 512, 512);
            QCOMPARE(r[i].mid(8, part.size()), part);
            QCOMPARE(r[i].mid(8 + part.size()), QByteArray(512 - part.size(), '\0'));
        }
    }

    void receiverLimit()
    {
        QVERIFY(fitsReceiver(QByteArray(8 + 3570, '\0')));
        QVERIFY(!fitsReceiver(QByteArray(8 + 3571, '\0')));
    }

    // Layer 0 of the sample configuration: F1 -> Ctrl+C, A -> macro "123"; two keys on one macro
    // share its index; unknown keys and other types keep the default; a position whose entry reaches
    // the closing bytes 00 00 5A A5 at 516, or lies past them, is skipped.
    void layerImage()
    {
        QByteArray image(520, '\0');
        const uchar esc[4] = {0, 0, 0, 0x29};
        QVERIFY(putEntry(image, 8, esc));
        Layer layer;
        KeyAssignment f1;
        f1.type = 8;
        f1.keyName = "KEY_F1";
        f1.value[1] = 0x01;
        f1.value[2] = 0x06;
        layer.insert(f1.keyName, f1);
        KeyAssignment a;
        a.type = 3;
        a.keyName = "KEY_A";
        a.text = "123";
        layer.insert(a.keyName, a);
        KeyAssignment b = a;
        b.keyName = "KEY_B";
        layer.insert(b.keyName, b);
        KeyAssignment other;
        other.type = 2;
        other.keyName = "KEY_C";
        other.value[3] = 0x77;
        layer.insert(other.keyName, other);
        KeyAssignment unknown = f1;
        unknown.keyName = "KEY_NOPE";
        layer.insert(unknown.keyName, unknown);
        KeyAssignment far = f1;
        far.keyName = "KEY_FAR";
        layer.insert(far.keyName, far);
        KeyAssignment closing = f1;
        closing.keyName = "KEY_CLOSING";
        layer.insert(closing.keyName, closing);

        const QHash<QString, int> pos{{"KEY_F1", 12}, {"KEY_A", 16}, {"KEY_B", 20}, {"KEY_C", 24}, {"KEY_FAR", 517},
                                      {"KEY_CLOSING", 513}};
        QStringList macros{"other"};
        QStringList skipped;
        QVERIFY(applyAssignments(
            image, layer, [&](const QString &n) { return pos.value(n, -1); },
            [](const QString &name, int *way, int *count) {
                if (name == "123") {
                    *way = 1;
                    *count = 1;
                }
            },
            macros, &skipped));
        QCOMPARE(macros, QStringList({"other", "123"}));
        skipped.sort();
        QCOMPARE(skipped, QStringList({"KEY_CLOSING", "KEY_FAR"}));
        setCableLayerHeader(reinterpret_cast<uchar *>(image.data()), 0x06, 0);
        QCOMPARE(image.left(28), hex("06 03 00 00 01 00 F8 01 00 00 00 29 00 01 06 00 03 01 01 01 03 01 01 01 00 00 00 00"));
        QCOMPARE(image.mid(512), hex("00 00 00 00 00 00 5A A5"));
    }

    void tooManyMacros()
    {
        QByteArray image(520, '\0');
        Layer layer;
        KeyAssignment a;
        a.type = 3;
        a.keyName = "K";
        a.text = "new";
        layer.insert(a.keyName, a);
        QStringList macros;
        for (int i = 0; i < 256; ++i)
            macros << QString::number(i);
        QVERIFY(!applyAssignments(image, layer, [](const QString &) { return 8; }, [](const QString &, int *, int *) {}, macros));
        QCOMPARE(image, QByteArray(520, '\0'));
    }

    void parseHexImage_data()
    {
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<bool>("empty");
        QTest::newRow("pieces") << QStringList{"06", "0a", "FF", "zz", "0x10"} << hex("06 0A FF 00 10 00") << false;
        QTest::newRow("missing") << QStringList{""} << QByteArray() << true;
        QTest::newRow("none") << QStringList{} << QByteArray() << true;
    }
    void parseHexImage()
    {
        QFETCH(QStringList, pieces);
        const QByteArray image = KeyMapUpload::parseHexImage(pieces);
        QTEST(image.isEmpty(), "empty");
        if (!image.isEmpty()) {
            QCOMPARE(image.size(), 520);
            QTEST(image.left(6), "start");
        }
        QStringList many;
        for (int i = 0; i < 600; ++i)
            many << "1";
        QCOMPARE(KeyMapUpload::parseHexImage(many), QByteArray(520, '\1'));
    }
};

VORTAN_TEST_MAIN(TestKeyMapUpload)
#include "tst_keymapupload.moc"
