/*
 * Checks the keyboard layout reader against small XML files written into a temporary folder. Each
 * case wraps a body in a KeyBoardRoot document with layout() and writes it with write(). It then
 * calls readKeyboardLayout or readKeyArrs and checks the output pointers, the effect map and the
 * returned map of key records grouped by layer ID. Every returned map goes back through
 * freeKeyLayoutMap before the case ends. initTestCase has to run first, because the out-of-range
 * cases read back the Log.txt under appDirPath() that the reader writes to.
 */
#include "TestSupport.h"

#include "By_KeyBord_Key_Info_toXml.h"
#include "base/CommonHelpers.h"

#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>

// The key layout reader.
class TestKeyLayout : public QObject
{
    Q_OBJECT

private:
    // Every file the cases write lives here, and the folder goes away with the test object; names
    // such as b.xml are reused from row to row.
    QTemporaryDir dir;
    std::unique_ptr<TestSupport::TestInstall> install;

    // The path is returned whether or not the open succeeded, so a failed write shows up later as
    // a reader result rather than here.
    QString write(const QString &name, const QByteArray &text)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(text);
        return path;
    }

    // Wraps the body in the XML declaration and the KeyBoardRoot root the reader accepts; the
    // "other root" row shows that a Backinfos root yields nothing.
    static QByteArray layout(const QByteArray &body)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><KeyBoardRoot>" + body + "</KeyBoardRoot>";
    }

private slots:
    void initTestCase()
    {
        // The reader's log lines go to an installation folder of this test's own.
        install.reset(new TestSupport::TestInstall({QStringLiteral("LingualDir")}));
        // Every later case depends on the installation folder, so a failure here stops the run
        // early.
        QVERIFY(install->isValid());
    }

    void fullReaderFillsEveryOutput()
    {
        // One file holds every element the reader fills an output from, mixed with elements it has
        // no output for (Notes, BoardButtonDispModel, subsize) that must not disturb it.
        const QString path = write("a.xml", layout(R"(
            <Notes other="x"/>
            <BoardButtonDispModel Model="border"/>
            <ProductInfo name="PRD1" Id="1"/>
            <parameterAddrs ios="35" Mac="1" Win="0"/>
            <AudionEffect names="@168|@169|@98"/>
            <KeyEffect>
                <Attribute Typ_Index="17" DiyNum="126"/>
                <Effect NameCode="81" luminance_Speedindex="40" Colour_Index="8" ModelCode="1" EditModel="EDIT_A"/>
                <Effect NameCode="97" luminance_Speedindex="-1" Colour_Index="-1" ModelCode="15" EditModel="EDIT_N"/>
                <Effect NameCode="98" luminance_Speedindex="-1" Colour_Index="-999" ModelCode="16" EditModel="EDIT_N"/>
                <Effect NameCode="337" luminance_Speedindex="1" Colour_Index="1" ModelCode="17" EditModel="EDIT_N"/>
            </KeyEffect>
            <Images names="PRD1_Board.png"/>
            <LaverTexts names="@_10|Fn|Fn2"/>
            <KeyArrs>
                <KeyArrsTilte ID="0"/>
                <subsize w="1"/>
                <SubKey KeyText="Esc" KeyName="KEY_ESC" KeyValue="0x00000029" keypos="8" Effectpos="8" Diypos="8" x="20" y="20" width="50" height="50"/>
                <SubKey KeyText="@4" KeyName="KEY_SEMICOLON" KeyValue="0x00000033" keypos="x" Effectpos="11" Diypos="9" x="90" y="20" width="50" height="50"/>
                <SubKey KeyText="Bad" KeyName="KEY_BAD" KeyValue="0x00000000" keypos="16" Effectpos="14" Diypos="264" x="0" y="0" width="1" height="1"/>
            </KeyArrs>
            <KeyArrs><SubKey KeyName="KEY_LOOSE" Diypos="10"/></KeyArrs>)"));
        QString name, id, images, audio, layers;
        // The outputs start with values the file must overwrite; typ starts at -7 so a missed
        // Typ_Index cannot pass by chance.
        short typ = -7;
        uchar diy = 0, model = 0;
        // The stale entry under key 1 must be gone afterwards, which shows the effect map is
        // cleared before it is filled rather than merged into.
        QMap<uchar, KeyEffectRecord> effects{{1, KeyEffectRecord()}};
        KeyboardModeParams params;
        bool found = false;
        By_KeyBord_Key_Info_toXml reader;
        auto map = reader.readKeyboardLayout(path, &name, &id, &images, &audio, &layers, &typ, &effects,
                                             &diy, &model, &params, &found);
        QCOMPARE(name, QString("PRD1"));
        QCOMPARE(id, QString("1"));
        QCOMPARE(images, QString("PRD1_Board.png"));
        QCOMPARE(audio, QString("@168|@169|@98"));
        QCOMPARE(layers, QString("@_10|Fn|Fn2"));
        QCOMPARE(typ, short(17));
        QCOMPARE(diy, uchar(126));
        QCOMPARE(model, uchar(1));
        // found ends true here, and false in each absent-element row, including the one whose
        // parameterAddrs holds an ios too large for a quint16.
        QVERIFY(found);
        QCOMPARE(params.ios, quint16(35));
        QCOMPARE(params.Mac, uchar(1));
        QCOMPARE(params.Win, uchar(0));
        // The stale entry is gone; code 337 does not fit the byte key and is dropped, not wrapped to 81.
        QCOMPARE(effects.keys(), (QList<uchar>{81, 97, 98}));
        QCOMPARE(effects.value(81).luminance_Speedindex, qint16(40));
        QCOMPARE(effects.value(81).ModelCode, quint16(1));
        QCOMPARE(effects.value(81).EditModel, QString("EDIT_A"));
        // -999 fits a qint16 and is kept as it stands; only values past -32768..32767, such as the
        // -40000 row further down, drop the effect.
        QCOMPARE(effects.value(98).Colour_Index, qint16(-999));
        // The record's own NameCode matches the byte key it is filed under.
        QCOMPARE(effects.value(81).NameCode, quint16(81));

        // The KeyArrs with KeyArrsTilte ID="0" is filed under 0; the second KeyArrs has no title
        // and its key lands under -1.
        QCOMPARE(map.keys(), (QList<int>{-1, 0}));
        const QList<KeyLayoutRecord *> keys = map.value(0);
        // A Diypos of 264 would land on key 0 as a byte: that key is dropped.
        QCOMPARE(keys.size(), 2);
        QCOMPARE(keys.at(0)->KeyName, QString("KEY_ESC"));
        QCOMPARE(keys.at(0)->KeyValue, QString("0x00000029"));
        QCOMPARE(keys.at(0)->Diypos, uchar(8));
        QCOMPARE(keys.at(0)->width, 50);
        QCOMPARE(keys.at(1)->KeyText, QString("@4"));
        QCOMPARE(keys.at(1)->keypos, 0); // not a number
        QCOMPARE(map.value(-1).at(0)->KeyName, QString("KEY_LOOSE"));
        // freeKeyLayoutMap also empties the caller's map, which the next check relies on.
        By_KeyBord_Key_Info_toXml::freeKeyLayoutMap(map);
        QVERIFY(map.isEmpty());
    }

    void absentElementsKeepTheCallersValues_data()
    {
        QTest::addColumn<QByteArray>("text");
        // An empty text means no file is written at all, so the reader is pointed at none.xml,
        // which does not exist.
        QTest::newRow("missing file") << QByteArray();
        QTest::newRow("other root") << QByteArray("<Backinfos><ProductInfo name=\"X\"/></Backinfos>");
        QTest::newRow("no such elements") << layout("<BoardButtonDispModel Model=\"flat\"/>");
        // Each value here is one past what its target holds: ios 70000 would wrap to 4464 as a
        // quint16, Typ_Index 40000 to -25536 as a short, and DiyNum 300 to 44 as a uchar. The
        // reader must refuse each one rather than store the wrapped number.
        QTest::newRow("out of range") << layout(
            "<parameterAddrs ios=\"70000\" Mac=\"1\" Win=\"0\"/>"
            "<KeyEffect><Attribute Typ_Index=\"40000\" DiyNum=\"300\"/></KeyEffect>");
    }

    void absentElementsKeepTheCallersValues()
    {
        QFETCH(QByteArray, text);
        const QString path = text.isEmpty() ? dir.filePath("none.xml") : write("b.xml", text);
        // Every output starts with a sentinel that no row's file may change.
        QString name = "n", layers = "l";
        short typ = 17;
        uchar diy = 126, model = 9;
        QMap<uchar, KeyEffectRecord> effects{{81, KeyEffectRecord()}};
        KeyboardModeParams params;
        params.ios = 8;
        bool found = true;
        auto map = By_KeyBord_Key_Info_toXml().readKeyboardLayout(
            path, &name, nullptr, nullptr, nullptr, &layers, &typ, &effects, &diy, &model, &params, &found);
        QVERIFY(map.isEmpty());
        // The effect map is the exception to the sentinels: it ends empty in every row, even when
        // the file is missing.
        QVERIFY(effects.isEmpty());
        QCOMPARE(name, QString("n"));
        QCOMPARE(layers, QString("l"));
        QCOMPARE(typ, short(17));
        QCOMPARE(diy, uchar(126));
        QCOMPARE(model, uchar(9));
        QCOMPARE(params.ios, quint16(8));
        // found is cleared in every row, so a caller cannot mistake a leftover true for a
        // successful read.
        QVERIFY(!found);
    }

    // An effect whose value does not fit is dropped, and the log names the attribute that does
    // not fit, not another one.
    void effectOutOfRangeNamesItsAttribute_data()
    {
        QTest::addColumn<QByteArray>("attributes");
        QTest::addColumn<QString>("named");
        // NameCode is a quint16 field, yet 300 is refused because the effect map's key is a single
        // byte (0..255).
        QTest::newRow("NameCode") << QByteArray(R"(NameCode="300" luminance_Speedindex="1" Colour_Index="1" ModelCode="1")")
                                  << QStringLiteral("NameCode out of range: 300");
        // 40000 is past the qint16 maximum of 32767.
        QTest::newRow("luminance_Speedindex") << QByteArray(R"(NameCode="81" luminance_Speedindex="40000" Colour_Index="1" ModelCode="1")")
                                              << QStringLiteral("luminance_Speedindex out of range: 40000");
        // -40000 is below the qint16 minimum of -32768.
        QTest::newRow("Colour_Index") << QByteArray(R"(NameCode="81" luminance_Speedindex="1" Colour_Index="-40000" ModelCode="1")")
                                      << QStringLiteral("Colour_Index out of range: -40000");
        // 70000 is past the quint16 maximum of 65535.
        QTest::newRow("ModelCode") << QByteArray(R"(NameCode="81" luminance_Speedindex="1" Colour_Index="1" ModelCode="70000")")
                                   << QStringLiteral("ModelCode out of range: 70000");
        // The keyboard holds the code in one byte: 257 would reach it as 1, another effect's code.
        QTest::newRow("ModelCode past a byte") << QByteArray(R"(NameCode="81" luminance_Speedindex="1" Colour_Index="1" ModelCode="257")")
                                               << QStringLiteral("ModelCode out of range: 257");
    }

    void effectOutOfRangeNamesItsAttribute()
    {
        QFETCH(QByteArray, attributes);
        QFETCH(QString, named);
        // The log is removed first so the count below sees only the lines this row produces.
        QFile::remove(appDirPath() + "/Log.txt");
        // The second Effect has only a NameCode and is kept, which shows that missing attributes
        // do not skip an effect and that one bad effect does not end the list.
        const QString path = write("e.xml", layout("<KeyEffect><Effect " + attributes + "/><Effect NameCode=\"98\"/></KeyEffect>"));
        QMap<uchar, KeyEffectRecord> effects;
        // The ten-argument form shows that the params and found pointers may be left off.
        auto map = By_KeyBord_Key_Info_toXml().readKeyboardLayout(path, nullptr, nullptr, nullptr, nullptr, nullptr,
                                                                  nullptr, &effects, nullptr, nullptr);
        QCOMPARE(effects.keys(), QList<uchar>{98});
        QFile log(appDirPath() + "/Log.txt");
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        QCOMPARE(text.count(QStringLiteral("effect skipped")), 1);
        // The skip line must be the first one in the log: the file path, then ": effect skipped,
        // ", the attribute's message and three spaces. Whatever follows the spaces is not checked.
        QVERIFY2(text.startsWith(path + QStringLiteral(": effect skipped, ") + named + QStringLiteral("   ")), qPrintable(text));
        By_KeyBord_Key_Info_toXml::freeKeyLayoutMap(map);
    }

    // A key whose rectangle lies far outside any picture is left out with a log line: placing it
    // would add and scale its edges past the range of an int. Edges inside 16 bits stay.
    void keyRectangleOutOfRange_data()
    {
        QTest::addColumn<QByteArray>("rect");
        QTest::addColumn<bool>("kept");
        QTest::newRow("ordinary") << QByteArray(R"(x="10" y="20" width="40" height="40")") << true;
        // 32767 and -32768 are the 16-bit bounds; x plus width comes to 65534 and the key is still
        // kept.
        QTest::newRow("16-bit edges") << QByteArray(R"(x="32767" y="-32768" width="32767" height="32767")") << true;
        QTest::newRow("x at int max") << QByteArray(R"(x="2147483647" y="0" width="40" height="40")") << false;
        QTest::newRow("width at int max") << QByteArray(R"(x="10" y="0" width="2147483647" height="40")") << false;
        QTest::newRow("y negative huge") << QByteArray(R"(x="10" y="-2147483647" width="40" height="40")") << false;
        // 32768 is one past the 16-bit maximum, so this key is dropped.
        QTest::newRow("height past 16 bits") << QByteArray(R"(x="10" y="0" width="40" height="32768")") << false;
        // "a", "" and "1e9" are not integers, so they are not taken as huge edges and the key
        // stays.
        QTest::newRow("not numbers") << QByteArray(R"(x="a" y="" width="1e9" height="40")") << true;
    }

    void keyRectangleOutOfRange()
    {
        QFETCH(QByteArray, rect);
        QFETCH(bool, kept);
        QFile::remove(appDirPath() + "/Log.txt");
        // KEY_A carries the rectangle under test; KEY_B is a small key that must survive every
        // row, which shows that one bad key does not end the list.
        const QString path = write("r.xml", layout(R"(<KeyArrs><KeyArrsTilte ID="0"/><SubKey KeyName="KEY_A" Effectpos="8" )"
                                                   + rect + R"(/><SubKey KeyName="KEY_B" Effectpos="11" x="1" y="1" width="2" height="2"/></KeyArrs>)"));
        // Both readers are run on the same file. Each one logs its own skip line, which is why a
        // dropped key is expected twice in the log.
        for (bool full : {true, false}) {
            auto map = full ? By_KeyBord_Key_Info_toXml().readKeyboardLayout(path, nullptr, nullptr, nullptr, nullptr,
                                                                             nullptr, nullptr, nullptr, nullptr, nullptr)
                            : By_KeyBord_Key_Info_toXml().readKeyArrs(path);
            QStringList names;
            for (const KeyLayoutRecord *r : map.value(0))
                names << r->KeyName;
            QCOMPARE(names, kept ? QStringList({"KEY_A", "KEY_B"}) : QStringList({"KEY_B"}));
            // Exact values are checked only for the 16-bit row, to show that edges at the limits
            // are stored unchanged and not clamped.
            if (kept && map.value(0).size() == 2 && rect.startsWith("x=\"32767\"")) {
                const KeyLayoutRecord *a = map.value(0).first();
                QCOMPARE(QList<int>({a->x, a->y, a->width, a->height}), QList<int>({32767, -32768, 32767, 32767}));
            }
            By_KeyBord_Key_Info_toXml::freeKeyLayoutMap(map);
        }
        QFile log(appDirPath() + "/Log.txt");
        // When nothing was logged the file may not exist; the text is then empty and the count
        // comes out 0.
        const QString text = log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
        QCOMPARE(text.count(path + QStringLiteral(": key KEY_A skipped, its rectangle lies out of range")), kept ? 0 : 2);
    }

    void keyListReaderAndRepeatedLayers()
    {
        // readKeyArrs fills no product outputs, so the ProductInfo element here has no effect.
        const QString path = write("c.xml", layout(R"(
            <ProductInfo name="ignored"/>
            <KeyArrs><KeyArrsTilte ID="0"/><SubKey KeyName="A" Diypos="8"/></KeyArrs>
            <KeyArrs><KeyArrsTilte ID="0"/><SubKey KeyName="B" Diypos="8"/><SubKey KeyName="C" Diypos="9"/></KeyArrs>)"));
        // layerCount starts at -1 so that the 0 below is known to have been written by the reader.
        int layerCount = -1;
        auto map = By_KeyBord_Key_Info_toXml().readKeyArrs(path, &layerCount);
        QCOMPARE(map.keys(), QList<int>{0});
        QCOMPARE(map.value(0).size(), 2);
        QCOMPARE(map.value(0).at(0)->KeyName, QString("B"));
        QCOMPARE(layerCount, 0); // no layer captions: the count is not known
        By_KeyBord_Key_Info_toXml::freeKeyLayoutMap(map);

        // One layer per caption, empty ones too, as the keyboard page lists them; the last
        // element counts.
        const QString captioned = write("d.xml", layout(R"(<LaverTexts names="x"/><LaverTexts names="@_10||Fn2"/>
            <KeyArrs><KeyArrsTilte ID="0"/><SubKey KeyName="A" Diypos="8"/></KeyArrs>)"));
        map = By_KeyBord_Key_Info_toXml().readKeyArrs(captioned, &layerCount);
        // "@_10||Fn2" splits on '|' into three captions, counting the empty middle one; the
        // earlier LaverTexts, whose one caption would give 1, is overridden.
        QCOMPARE(layerCount, 3);
        By_KeyBord_Key_Info_toXml::freeKeyLayoutMap(map);
    }

    void legends()
    {
        const QStringList expected{"[\n{", "]\n}", "|\n\\", ":\n;", "''\n'", "<\n,", ">\n.",
                                   "/\n?", "`\n~", "-\n_", "=\n+", "/", "*", QStringLiteral("一"),
                                   "+", ".", QStringLiteral("←"), QStringLiteral("→"),
                                   QStringLiteral("↑"), QStringLiteral("↓")};
        // "@1" to "@20" pick the entries of the table in order; "@1" gives "[\n{", the legend with
        // its two lines.
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(By_KeyBord_Key_Info_toXml::keyCapLegend("@" + QString::number(i + 1)), expected.at(i));
        // The "@5" legend is checked for length as well: two quotes, a newline and a quote make 4
        // characters.
        QCOMPARE(By_KeyBord_Key_Info_toXml::keyCapLegend("@5").size(), 4);
        // Anything outside "@1".."@20" gives the text "NULL", including "@0", "@21", the empty
        // string and a layer caption such as "@_10".
        for (const char *other : {"@0", "@21", "F1", "", "@_10"})
            QCOMPARE(By_KeyBord_Key_Info_toXml::keyCapLegend(other), QString("NULL"));
    }
};

VORTAN_TEST_MAIN(TestKeyLayout)
#include "tst_keylayout.moc"
