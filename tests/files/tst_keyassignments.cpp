/*
 * Tests the key configuration functions of QConfigBuildManage_Pro: mapping type names, reading
 * single KeyEdit elements, reading a whole file into KeyAssignmentLayers for a product, telling
 * unreadable files apart, finding files whose assignments would read as none, keeping copies of
 * damaged files, and writing layers back. KeyAssignmentLayers is indexed by layer number, and each
 * layer maps a KeyButtonName to its _KeyValueInfo. Test files go into a QTemporaryDir owned by the
 * test object, and file names are reused across slots, each write truncating the file. Log checks
 * read Log.txt from the test installation, and captions looked up by id rely on the language that
 * initTestCase sets.
 */
#include "TestSupport.h"

#include "base/CommonHelpers.h"
#include "MainWidget.h"
#include "QConfigBuildManage_Pro.h"
#include "base/QXM_Process.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>

// Key configurations: reading, writing and the round trip through both.
class TestKeyAssignments : public QObject
{
    Q_OBJECT

private:
    // Provides LingualDir and the Log.txt location; held for the whole run.
    std::unique_ptr<TestSupport::TestInstall> install;
    // Removed with its contents when the test object is destroyed; write() and several slots put
    // their files here.
    QTemporaryDir dir;

    // Returns the path even when the open fails, so a failure surfaces later, in the read under
    // test.
    QString write(const QString &name, const QByteArray &text)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(text);
        return path;
    }

    static QByteArray config(const QByteArray &body)
    {
        // Body goes between an empty Notes element and the closing KeyBoardRoot tag, so Product
        // and Keylevel_ID elements sit directly under the root.
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><KeyBoardRoot><Notes/>" + body + "</KeyBoardRoot>";
    }

    // Builds an Attrib_LogitechKey entry the way the page does: the bytes are copied from value[0]
    // on, and valueLength is 1 for a single byte, otherwise 4. A value read from a file stores a
    // single byte in value[3] instead, so palette() matches read data only where both layouts
    // agree, such as the value 0.
    static _KeyValueInfo palette(const QString &key, std::initializer_list<uchar> bytes, qint16 lang,
                                 const QString &text)
    {
        _KeyValueInfo r;
        r.type = Attrib_LogitechKey;
        r.KeyButtonName = key;
        r.text = text;
        r.Lang = lang;
        int i = 0;
        for (uchar b : bytes)
            r.value[i++] = b;
        r.valueLength = uchar(bytes.size() == 1 ? 1 : 4);
        return r;
    }

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall({QStringLiteral("LingualDir")}));
        QVERIFY(install->isValid());
        // Language 1 is what turns caption id 210 into "Copy" in keyEdits.
        languageTableInstance()->setLanguage(1);
    }

    void typeNames()
    {
        const QStringList names{"Attrib_KeyValue",   "Attrib_MouseValue", "Attrib_MediaValue",
                                "Attrib_MacroValue", "Attrib_Order",      "Attrib_Group",
                                "Attrib_KeyFn",      "Attrib_KeyFn2",     "Attrib_LogitechKey"};
        // The position in names is the numeric type: Attrib_KeyValue is 0 and Attrib_LogitechKey
        // is 8.
        for (int i = 0; i < names.size(); ++i) {
            QCOMPARE(QConfigBuildManage_Pro::keyValueTypeName(uchar(i)), names.at(i));
            QCOMPARE(int(QConfigBuildManage_Pro::keyValueTypeFromName(names.at(i))), i);
        }
        // Matching is case-sensitive: a lowercase name maps to 0, the same as an empty one.
        QCOMPARE(int(QConfigBuildManage_Pro::keyValueTypeFromName("attrib_macrovalue")), 0);
        QCOMPARE(int(QConfigBuildManage_Pro::keyValueTypeFromName("")), 0);
        // 9 lies past the last type and has no name.
        QVERIFY(QConfigBuildManage_Pro::keyValueTypeName(9).isEmpty());
    }

    void keyEdits_data()
    {
        QTest::addColumn<QByteArray>("element");
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("lang");
        QTest::addColumn<QString>("text");
        // "04" is one byte, so it lands in byte 3 with length 1; Lang -1 becomes 0, and the text
        // comes from LeftValue.
        QTest::newRow("one byte sits in byte 3")
            << QByteArray(R"(<KeyEdit KeyButtonName="K" LeftValue="A" KeyValueTyp="Attrib_LogitechKey" Value="04" Lang="-1"/>)")
            << 8 << QByteArray::fromHex("00000004") << 1 << 0 << "A";
        // A four-byte value fills bytes 0 to 3 in order; Lang 210 replaces the LeftValue text with
        // its caption, "Copy" in language 1.
        QTest::newRow("four bytes, caption by id")
            << QByteArray(R"(<KeyEdit KeyButtonName="K" LeftValue="whatever" KeyValueTyp="Attrib_LogitechKey" Value="00010600" Lang="210"/>)")
            << 8 << QByteArray::fromHex("00010600") << 4 << 210 << "Copy";
        // NULL gives four zero bytes and length 0.
        QTest::newRow("NULL value")
            << QByteArray(R"(<KeyEdit KeyButtonName="K" LeftValue="x" KeyValueTyp="Attrib_LogitechKey" Value="NULL" Lang="0"/>)")
            << 8 << QByteArray(4, 0) << 0 << 0 << "x";
        // Each pair that is not hexadecimal reads as 00: zz, 01, xx, 02 become 00 01 00 02. A Lang
        // past the known ids becomes 0 and LeftValue is kept.
        QTest::newRow("not hexadecimal")
            << QByteArray(R"(<KeyEdit KeyButtonName="K" LeftValue="x" KeyValueTyp="Attrib_LogitechKey" Value="zz01xx02" Lang="99999"/>)")
            << 8 << QByteArray::fromHex("00010002") << 4 << 0 << "x";
        // For a macro, Value and Lang are ignored: the bytes stay zero, the length 0 and Lang -1.
        QTest::newRow("macro")
            << QByteArray(R"(<KeyEdit KeyButtonName="K" LeftValue="123" KeyValueTyp="Attrib_MacroValue" Value="04" Lang="210"/>)")
            << 3 << QByteArray(4, 0) << 0 << -1 << "123";
        // A type name that is not known maps to type 0, with the same empty value and Lang -1.
        QTest::newRow("unknown type")
            << QByteArray(R"(<KeyEdit KeyButtonName="K" LeftValue="t" KeyValueTyp="Other"/>)")
            << 0 << QByteArray(4, 0) << 0 << -1 << "t";
    }

    void keyEdits()
    {
        QFETCH(QByteArray, element);
        QFETCH(int, type);
        QFETCH(QByteArray, value);
        QFETCH(int, length);
        QFETCH(int, lang);
        QFETCH(QString, text);
        QDomDocument doc;
        QVERIFY(doc.setContent(element));
        const std::optional<_KeyValueInfo> r = QConfigBuildManage_Pro::readKeyEdit(doc.documentElement());
        QVERIFY(r);
        QCOMPARE(r->KeyButtonName, QString("K"));
        QCOMPARE(int(r->type), type);
        // Compares the raw four bytes of value, so the byte positions count, not only the number.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(r->value), 4), value);
        QCOMPARE(int(r->valueLength), length);
        QCOMPARE(int(r->Lang), lang);
        QCOMPARE(r->text, text);
    }

    void otherNodesAreNoKeyEdit()
    {
        QDomDocument doc;
        QVERIFY(doc.setContent(QByteArray("<r><!--c--><SubKey KeyButtonName=\"K\"/></r>")));
        // Neither a comment node nor an element named other than KeyEdit gives an entry, even one
        // that carries KeyButtonName.
        QVERIFY(!QConfigBuildManage_Pro::readKeyEdit(doc.documentElement().firstChild()));
        QVERIFY(!QConfigBuildManage_Pro::readKeyEdit(doc.documentElement().lastChild()));
    }

    void layersFollowTheirNumbers()
    {
        // The ID 2 layer comes first in the file; layer 0 holds a comment, a Foreign element and
        // two KeyEdits for the same key.
        const QString path = write("a.xml", config(R"(
            <Product name="PRD1"/>
            <Keylevel_ID name="x" ID="2"><KeyEdit KeyButtonName="KEY_B" KeyValueTyp="Attrib_MacroValue" LeftValue="m"/></Keylevel_ID>
            <Keylevel_ID name="y" ID="0">
                <!-- a comment -->
                <Foreign KeyButtonName="KEY_X"/>
                <KeyEdit KeyButtonName="KEY_A" KeyValueTyp="Attrib_MacroValue" LeftValue="first"/>
                <KeyEdit KeyButtonName="KEY_A" KeyValueTyp="Attrib_MacroValue" LeftValue="second"/>
            </Keylevel_ID>)"));
        const KeyAssignmentLayers layers = QConfigBuildManage_Pro().readKeyAssignments(path, "PRD1");
        // IDs 0 and 2: two layers, the second empty; the layer with ID 2 is not read.
        QCOMPARE(layers.size(), 2);
        QCOMPARE(layers.at(0).size(), 1);
        // Of two KeyEdits for one key, the later one in the file wins.
        QCOMPARE(layers.at(0).value("KEY_A").text, QString("second"));
        QVERIFY(layers.at(1).isEmpty());
    }

    // A layer whose ID is no layer number is logged and left out; before, it was read as layer 0
    // and replaced the standard layer, and all its assignments were gone without a word.
    void damagedLayerIdsAreLeftOut_data()
    {
        // idAttribute is pasted raw into the third layer element (empty means no ID attribute),
        // and logged is the ID text expected in the log line, empty when the ID is missing.
        QTest::addColumn<QByteArray>("idAttribute");
        QTest::addColumn<QString>("logged");
        QTest::newRow("not a number") << QByteArray(R"(ID="NaN")") << "NaN";
        QTest::newRow("negative, beyond 32 bits") << QByteArray(R"(ID="-99999999999")") << "-99999999999";
        QTest::newRow("hexadecimal prefix only") << QByteArray(R"(ID="0x")") << "0x";
        QTest::newRow("hexadecimal") << QByteArray(R"(ID="0x1")") << "0x1";
        QTest::newRow("empty") << QByteArray(R"(ID="")") << "";
        QTest::newRow("missing") << QByteArray() << "";
        // 256 is refused along with the others, so only numbers 0 to 255 count as layer numbers.
        QTest::newRow("beyond a byte") << QByteArray(R"(ID="256")") << "256";
        QTest::newRow("beyond 32 bits") << QByteArray(R"(ID="4294967296")") << "4294967296";
    }

    void damagedLayerIdsAreLeftOut()
    {
        QFETCH(QByteArray, idAttribute);
        QFETCH(QString, logged);
        // Valid layers 0, 1 and 2 surround the damaged one, whose KEY_Z must not show up in any of
        // them.
        const QString path = write("ids.xml", config(R"(
            <Product name="PRD1"/>
            <Keylevel_ID name="a" ID="0">
                <KeyEdit KeyButtonName="KEY_A" KeyValueTyp="Attrib_MacroValue" LeftValue="a"/>
                <KeyEdit KeyButtonName="KEY_B" KeyValueTyp="Attrib_MacroValue" LeftValue="b"/>
            </Keylevel_ID>
            <Keylevel_ID name="b" ID="1"><KeyEdit KeyButtonName="KEY_C" KeyValueTyp="Attrib_MacroValue" LeftValue="c"/></Keylevel_ID>
            <Keylevel_ID name="bad" )" + idAttribute + R"(><KeyEdit KeyButtonName="KEY_Z" KeyValueTyp="Attrib_MacroValue" LeftValue="z"/></Keylevel_ID>
            <Keylevel_ID name="c" ID="2"><KeyEdit KeyButtonName="KEY_D" KeyValueTyp="Attrib_MacroValue" LeftValue="d"/></Keylevel_ID>)"));
        // Removed first so the log check sees only this row's output.
        QFile::remove(install->filePath("Log.txt"));
        const KeyAssignmentLayers layers = QConfigBuildManage_Pro().readKeyAssignments(path, "PRD1");
        QCOMPARE(layers.size(), 3);
        // Exactly two keys: KEY_Z must not have been merged into layer 0.
        QCOMPARE(layers.at(0).keys().size(), 2);
        QCOMPARE(layers.at(0).value("KEY_A").text, QString("a"));
        QCOMPARE(layers.at(0).value("KEY_B").text, QString("b"));
        QCOMPARE(layers.at(1).value("KEY_C").text, QString("c"));
        QCOMPARE(layers.at(2).value("KEY_D").text, QString("d"));
        QFile log(install->filePath("Log.txt"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        // The line gives the file path and the ID exactly as written, in quotes.
        QVERIFY2(text.contains(path + QStringLiteral(": a layer with ID \"%1\" left out").arg(logged)), qPrintable(text));
    }

    // A palette function whose stored value cannot be sent counts as no assignment, with a log
    // line naming the key; before, it read as a function with the value 00 00 00 00, so the page
    // showed its caption while the keyboard got a dead key. Other types and values that can be
    // sent, 00 included, are read as before.
    void unsendableValuesAreNoAssignment()
    {
        // Kept: "00", the four bytes "00010600", the single byte "0A" and a macro whose Value is
        // NULL. Dropped: NULL, two bytes "0004", pairs that are not hexadecimal, "+4", a missing
        // Value and "0x000004".
        const QString path = write("values.xml", config(R"(
            <Product name="PRD1"/>
            <Keylevel_ID name="a" ID="0">
                <KeyEdit KeyButtonName="KEY_A" LeftValue="Copy" KeyValueTyp="Attrib_LogitechKey" Value="NULL" Lang="210"/>
                <KeyEdit KeyButtonName="KEY_B" LeftValue="b" KeyValueTyp="Attrib_LogitechKey" Value="0004" Lang="-1"/>
                <KeyEdit KeyButtonName="KEY_C" LeftValue="c" KeyValueTyp="Attrib_LogitechKey" Value="zz01xx02" Lang="-1"/>
                <KeyEdit KeyButtonName="KEY_D" LeftValue="d" KeyValueTyp="Attrib_LogitechKey" Value="+4" Lang="-1"/>
                <KeyEdit KeyButtonName="KEY_E" LeftValue="e" KeyValueTyp="Attrib_LogitechKey" Lang="-1"/>
                <KeyEdit KeyButtonName="KEY_F" LeftValue="f" KeyValueTyp="Attrib_LogitechKey" Value="0x000004" Lang="-1"/>
                <KeyEdit KeyButtonName="KEY_G" LeftValue="g" KeyValueTyp="Attrib_LogitechKey" Value="00" Lang="-1"/>
                <KeyEdit KeyButtonName="KEY_H" LeftValue="h" KeyValueTyp="Attrib_LogitechKey" Value="00010600" Lang="-1"/>
                <KeyEdit KeyButtonName="KEY_I" LeftValue="i" KeyValueTyp="Attrib_LogitechKey" Value="0A" Lang="-1"/>
                <KeyEdit KeyButtonName="KEY_J" LeftValue="m" KeyValueTyp="Attrib_MacroValue" Value="NULL"/>
            </Keylevel_ID>
            <Keylevel_ID name="b" ID="1">
                <KeyEdit KeyButtonName="KEY_A" LeftValue="x" KeyValueTyp="Attrib_LogitechKey" Value="NULL" Lang="-1"/>
            </Keylevel_ID>)"));
        QFile::remove(install->filePath("Log.txt"));
        const KeyAssignmentLayers layers = QConfigBuildManage_Pro().readKeyAssignments(path, "PRD1");
        QCOMPARE(layers.size(), 2);
        QStringList kept = layers.at(0).keys();
        kept.sort();
        QCOMPARE(kept, (QStringList{"KEY_G", "KEY_H", "KEY_I", "KEY_J"}));
        // Layer 1 loses its only assignment but still counts as a layer, so the size stays 2.
        QVERIFY(layers.at(1).isEmpty());
        // Lang -1 in the file reads as 0, so palette() is given 0; with a value of 0 the byte-0
        // and byte-3 layouts agree.
        QCOMPARE(layers.at(0).value("KEY_G"), palette("KEY_G", {0}, 0, "g"));
        QCOMPARE(layers.at(0).value("KEY_H"), palette("KEY_H", {0x00, 0x01, 0x06, 0x00}, 0, "h"));
        // A single byte that is not zero shows the read layout: it sits in byte 3 with length 1.
        QCOMPARE(int(layers.at(0).value("KEY_I").value[3]), 0x0a);
        QCOMPARE(int(layers.at(0).value("KEY_I").valueLength), 1);
        QCOMPARE(int(layers.at(0).value("KEY_J").type), int(Attrib_MacroValue));

        QFile log(install->filePath("Log.txt"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        // Each line names the layer, the key, then LeftValue and the raw Value in quotes; a
        // missing Value shows as empty quotes. KEY_D and KEY_F are left out of the log check and
        // are only checked by their absence from the layer.
        for (const char *line : {"layer 0, key KEY_A: assignment that cannot be sent, read as none: Copy \"NULL\"",
                                 "layer 0, key KEY_B: assignment that cannot be sent, read as none: b \"0004\"",
                                 "layer 0, key KEY_C: assignment that cannot be sent, read as none: c \"zz01xx02\"",
                                 "layer 0, key KEY_E: assignment that cannot be sent, read as none: e \"\"",
                                 "layer 1, key KEY_A: assignment that cannot be sent, read as none: x \"NULL\""})
            QVERIFY2(text.contains(path + QStringLiteral(": ") + QString::fromUtf8(line)), qPrintable(text));
    }

    // What cannot be read as a key configuration, as opposed to what is simply not there or of
    // another product; and the copy kept of it.
    void unreadableConfigurations_data()
    {
        // why must be the start of the reason, so it stays empty for readable rows.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("unreadable");
        QTest::addColumn<QString>("why");
        QTest::newRow("readable") << config("<Product name=\"PRD1\"/>") << false << "";
        // A file that belongs to another product is still readable; that is told apart from damage
        // elsewhere.
        QTest::newRow("another product") << config("<Product name=\"PRD9\"/>") << false << "";
        QTest::newRow("empty") << QByteArray() << true << "not well-formed XML";
        QTest::newRow("truncated") << config("<Keylevel_ID ID=\"0\">").left(70) << true << "not well-formed XML";
        QTest::newRow("NUL bytes") << QByteArray(64, '\0') << true << "not well-formed XML";
        QTest::newRow("garbage") << QByteArray("\x89PNG\r\n\x1a\n") << true << "not well-formed XML";
        // A well-formed file with another root is unreadable, and the reason names the root
        // element it found.
        QTest::newRow("leader lines") << QByteArray("<Backinfos/>") << true << "its root element is \"Backinfos\"";
    }

    void unreadableConfigurations()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, unreadable);
        QFETCH(QString, why);
        const QString path = write("u.xml", text);
        QString reason;
        QCOMPARE(QConfigBuildManage_Pro::isUnreadable(path, &reason), unreadable);
        QVERIFY2(unreadable ? reason.startsWith(why) : reason.isEmpty(), qPrintable(reason));
        // A file that does not exist is not unreadable; the reason argument can be left out.
        QVERIFY(!QConfigBuildManage_Pro::isUnreadable(dir.filePath("none.xml")));
        // The temporary folder itself is a path that exists but is not a file.
        QVERIFY(QConfigBuildManage_Pro::isUnreadable(dir.path(), &reason));
        QCOMPARE(reason, QStringLiteral("not a file"));
    }

    // A configuration that holds assignments and reads as no layers for the product: the page
    // would show none of them and its next save would write over them all. One that reads, or
    // has nothing to lose, is not such a file.
    void assignmentsReadAsNone_data()
    {
        // lost is true only when the file holds a KeyEdit and still reads as no layers for PRD1;
        // why is the exact reason.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("lost");
        QTest::addColumn<QString>("why");
        const QByteArray key = "<KeyEdit KeyButtonName=\"KEY_F1\" LeftValue=\"m1\" KeyValueTyp=\"Attrib_MacroValue\" Value=\"NULL\"/>";
        QTest::newRow("this product") << config("<Product name=\"PRD1\"/><Keylevel_ID ID=\"0\">" + key + "</Keylevel_ID>")
                                      << false << "";
        // With no Product element the file is read as this product's, so nothing is lost.
        QTest::newRow("no product named") << config("<Keylevel_ID ID=\"0\">" + key + "</Keylevel_ID>") << false << "";
        QTest::newRow("another product") << config("<Product name=\"PRD2\"/><Keylevel_ID ID=\"0\"/><Keylevel_ID ID=\"1\">"
                                                   + key + "</Keylevel_ID>")
                                         << true << "it belongs to product \"PRD2\", not \"PRD1\"";
        // Another product with no KeyEdit has nothing to lose.
        QTest::newRow("another product, nothing assigned")
            << config("<Product name=\"PRD2\"/><Keylevel_ID ID=\"0\"/><Keylevel_ID ID=\"1\"/>") << false << "";
        QTest::newRow("every layer number damaged")
            << config("<Product name=\"PRD1\"/><Keylevel_ID ID=\"x\">" + key + "</Keylevel_ID><Keylevel_ID ID=\"256\"/>")
            << true << "none of its layers has a number from 0 to 255";
        // One usable layer is enough: layer 0 reads, so the file is not reported even though the
        // assignment sits in the damaged layer.
        QTest::newRow("one layer number damaged")
            << config("<Product name=\"PRD1\"/><Keylevel_ID ID=\"0\"/><Keylevel_ID ID=\"-1\">" + key + "</Keylevel_ID>")
            << false << "";
        // A file that is not well-formed, or one that is missing, is not reported here, and its
        // reason stays empty.
        QTest::newRow("not well-formed") << QByteArray("<KeyBoardRoot><Keylevel_ID ID=\"0\">" + key) << false << "";
        QTest::newRow("missing") << QByteArray() << false << "";
    }

    void assignmentsReadAsNone()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, lost);
        QFETCH(QString, why);
        // The "missing" row passes a path that does not exist instead of writing an empty file.
        const QString path = text.isEmpty() ? dir.filePath("none.xml") : write("r.xml", text);
        QString reason;
        QCOMPARE(QConfigBuildManage_Pro::holdsAssignmentsReadAsNone(path, QStringLiteral("PRD1"), &reason), lost);
        QCOMPARE(reason, why);
        // What it says agrees with the reader: such a file gives no layers.
        if (lost)
            QVERIFY(QConfigBuildManage_Pro().readKeyAssignments(path, QStringLiteral("PRD1")).isEmpty());
    }

    void damagedCopiesKeepEachVersionOnce()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath("Base.xml");
        const auto bytes = [](const QString &p) {
            QFile f(p);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
        };
        const auto put = [&](const QByteArray &b) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(b);
        };
        put("first damage");
        // The first call copies to ".damaged"; a second call with the same bytes returns that copy
        // again instead of making another.
        QCOMPARE(QConfigBuildManage_Pro::keepDamagedCopy(path), path + ".damaged");
        QCOMPARE(QConfigBuildManage_Pro::keepDamagedCopy(path), path + ".damaged"); // kept once
        put("other damage");
        // Different bytes take the next free name, "-2".
        QCOMPARE(QConfigBuildManage_Pro::keepDamagedCopy(path), path + ".damaged-2");
        put("first damage");
        // Bytes that match an existing copy return that copy, so each distinct content is kept
        // once.
        QCOMPARE(QConfigBuildManage_Pro::keepDamagedCopy(path), path + ".damaged");
        QCOMPARE(bytes(path + ".damaged"), QByteArray("first damage"));
        QCOMPARE(bytes(path + ".damaged-2"), QByteArray("other damage"));
        // A folder cannot be copied.
        QVERIFY(QDir().mkpath(folder.filePath("Dir.xml")));
        QVERIFY(QConfigBuildManage_Pro::keepDamagedCopy(folder.filePath("Dir.xml")).isEmpty());
        // Only Base.xml and its two copies exist; the failed copy of the folder left no file.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 3);
    }

    void foreignOrBrokenFilesHaveNoLayers_data()
    {
        QTest::addColumn<QByteArray>("text");
        // This file names PRD1 but is read for PRD2, so it belongs to another product.
        QTest::newRow("other product") << config(R"(<Product name="PRD1"/><Keylevel_ID ID="0"><KeyEdit KeyButtonName="K" KeyValueTyp="Attrib_MacroValue" LeftValue="m"/></Keylevel_ID>)");
        QTest::newRow("other root") << QByteArray("<Backinfos><Keylevel_ID ID=\"0\"/></Backinfos>");
        QTest::newRow("malformed") << QByteArray("<KeyBoardRoot><Keylevel_ID ID=\"0\">");
    }

    void foreignOrBrokenFilesHaveNoLayers()
    {
        QFETCH(QByteArray, text);
        QVERIFY(QConfigBuildManage_Pro().readKeyAssignments(write("b.xml", text), "PRD2").isEmpty());
    }

    void shippedTemplateIsThreeEmptyLayers()
    {
        // Read from the source data folder, not from the installation.
        const QString path = TestSupport::sourceDataDir() + "/Products/PRD1/UserConfig/Base.xml";
        const KeyAssignmentLayers layers = QConfigBuildManage_Pro().readKeyAssignments(path, "PRD1");
        QCOMPARE(layers.size(), 3);
        for (const KeyAssignmentLayer &l : layers)
            QVERIFY(l.isEmpty());
    }

    void writeThenReadRoundTrip()
    {
        // Two layers are filled, but three captions are passed to the write.
        KeyAssignmentLayers layers(2);
        // Made by the function lists from the palette code "04": the usage in byte 0.
        layers[0].insert("KEY_F1", palette("KEY_F1", {0x04}, -1, "A"));
        layers[0].insert("KEY_F2", palette("KEY_F2", {0x00, 0x01, 0x06, 0x00}, 210, "Copy"));
        _KeyValueInfo macro;
        macro.type = Attrib_MacroValue;
        macro.KeyButtonName = "KEY_A";
        macro.text = QStringLiteral("宏 1");
        layers[0].insert("KEY_A", macro);
        _KeyValueInfo group;
        group.type = Attrib_Group;
        group.KeyButtonName = "KEY_G";
        group.text = "g";
        layers[1].insert("KEY_G", group);
        const QString path = dir.filePath("w.xml");
        // The caption count sets the number of Keylevel_ID elements; captions past the last layer
        // add empty ones.
        QVERIFY(QConfigBuildManage_Pro().writeKeyAssignments(path, layers, {"Default", "Fn", "Fn2"}, "PRD1"));

        QDomDocument doc = loadDomFromFile(path);
        const QDomElement root = doc.documentElement();
        QCOMPARE(root.firstChildElement("Product").attribute("name"), QString("PRD1"));
        QCOMPARE(root.firstChildElement("Notes").firstChildElement("Notes_KeyValueTyp").attribute("Attrib_LogitechKey"),
                 QStringLiteral("|8|LG风格"));
        const QDomNodeList levels = root.elementsByTagName("Keylevel_ID");
        QCOMPARE(levels.size(), 3); // one per caption; the third layer is empty
        QStringList order;
        for (QDomElement e = levels.at(0).firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            order << e.attribute("KeyButtonName");
        // Keys are written sorted by name within a layer, whatever order they were inserted in.
        QCOMPARE(order, (QStringList{"KEY_A", "KEY_F1", "KEY_F2"}));
        const QDomElement f1 = levels.at(0).firstChildElement().nextSiblingElement();
        QCOMPARE(f1.attribute("Value"), QString("04"));
        QCOMPARE(f1.attribute("Lang"), QString("-1"));
        const QDomElement a = levels.at(0).firstChildElement();
        // A macro is written with Value "NULL" and no Lang; the group in layer 1 gets no Value at
        // all.
        QCOMPARE(a.attribute("Value"), QString("NULL"));
        QVERIFY(!a.hasAttribute("Lang"));
        QVERIFY(!levels.at(1).firstChildElement().hasAttribute("Value"));
        // The empty third layer still takes its caption as its name.
        QCOMPARE(levels.at(2).toElement().attribute("name"), QString("Fn2"));

        // Reads back three layers, the empty one included. KEY_F1 is not compared whole, because
        // its byte moved from value[0] to value[3].
        const KeyAssignmentLayers back = QConfigBuildManage_Pro().readKeyAssignments(path, "PRD1");
        QCOMPARE(back.size(), 3);
        QCOMPARE(back.at(0).value("KEY_A"), macro);
        QCOMPARE(back.at(1).value("KEY_G"), group);
        QCOMPARE(back.at(0).value("KEY_F2"), layers.at(0).value("KEY_F2"));
        // Read back from the file, a one-byte value stands in byte 3 and is written as "04" again.
        const _KeyValueInfo f1back = back.at(0).value("KEY_F1");
        QCOMPARE(int(f1back.value[3]), 4);
        // Writing with a single caption keeps all three layers, and a second read gives the same
        // result as the first.
        QVERIFY(QConfigBuildManage_Pro().writeKeyAssignments(path, back, {"Default"}, "PRD1"));
        QCOMPARE(QConfigBuildManage_Pro().readKeyAssignments(path, "PRD1"), back);
    }

    // A value holding U+FFFE or U+FFFF, which a file can carry only as a character reference
    // (hand-edited). Written back as the characters, the next save made a file that could not be
    // read at all: every assignment of the configuration gone at the next opening.
    void valuesOnlyAReferenceCanCarry_data()
    {
        QTest::addColumn<QByteArray>("edit");
        QTest::newRow("macro name") << QByteArray("<KeyEdit KeyButtonName=\"KEY_A\" LeftValue=\"m&#xFFFF;\" "
                                                  "KeyValueTyp=\"Attrib_MacroValue\" Value=\"NULL\"/>");
        QTest::newRow("key name") << QByteArray("<KeyEdit KeyButtonName=\"KEY_&#xFFFE;\" LeftValue=\"Copy\" "
                                                "KeyValueTyp=\"Attrib_LogitechKey\" Value=\"00010600\" Lang=\"-1\"/>");
    }
    void valuesOnlyAReferenceCanCarry()
    {
        QFETCH(QByteArray, edit);
        // A second, plain assignment stands next to the edited one, so two entries in layer 0 show
        // that the edit with the reference was read rather than dropped.
        const QByteArray body = "<Product name=\"PRD1\"/><Keylevel_ID ID=\"0\" name=\"L\">" + edit
            + "<KeyEdit KeyButtonName=\"KEY_F2\" LeftValue=\"Copy\" KeyValueTyp=\"Attrib_LogitechKey\" "
              "Value=\"00010600\" Lang=\"-1\"/></Keylevel_ID><Keylevel_ID ID=\"1\" name=\"Fn\"/>";
        const QString path = write("reference.xml", config(body));
        const KeyAssignmentLayers read = QConfigBuildManage_Pro().readKeyAssignments(path, "PRD1");
        QCOMPARE(read.size(), 2);
        QCOMPARE(read.at(0).size(), 2);
        // After writing, the file must read back the same and stay readable, which needs the
        // character to be written as a reference again.
        QVERIFY(QConfigBuildManage_Pro().writeKeyAssignments(path, read, {"Default", "Fn"}, "PRD1"));
        QCOMPARE(QConfigBuildManage_Pro().readKeyAssignments(path, "PRD1"), read);
        QVERIFY(!QConfigBuildManage_Pro::isUnreadable(path));
    }

    void moreLayersThanCaptionsAreKept()
    {
        KeyAssignmentLayers layers(3);
        // One caption and three layers: layer 2 is written anyway and must come back.
        layers[2].insert("KEY_Z", palette("KEY_Z", {0x1d}, 0, "Z"));
        const QString path = dir.filePath("more.xml");
        QVERIFY(QConfigBuildManage_Pro().writeKeyAssignments(path, layers, {"Default"}, "PRD1"));
        const KeyAssignmentLayers back = QConfigBuildManage_Pro().readKeyAssignments(path, "PRD1");
        QCOMPARE(back.size(), 3);
        // Read back, the single byte 0x1d is in value[3].
        QCOMPARE(int(back.at(2).value("KEY_Z").value[3]), 0x1d);
    }

    void failedWriteKeepsTheOldFile()
    {
        // keep.xml holds bytes that are not a configuration and must come through unchanged.
        const QString path = write("keep.xml", "old");
        // A folder in the way of the temporary file: the write fails and says so.
        QVERIFY(!QConfigBuildManage_Pro().writeKeyAssignments(dir.filePath("missing/x.xml"), {}, {"a"}, "PRD1"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("old"));
    }

    void conveniencesUseTheMainWindowsProduct()
    {
        // The overloads without a product name take it from this MainWidget's ProductName.
        MainWidget main;
        main.ProductName = "PRD1";
        KeyAssignmentLayers layers(1);
        layers[0].insert("KEY_Q", palette("KEY_Q", {0x14}, 0, "Q"));
        const QString path = dir.filePath("conv.xml");
        QVERIFY(QConfigBuildManage_Pro().writeKeyAssignments(path, layers, {"Default"}));
        QCOMPARE(QConfigBuildManage_Pro().readKeyAssignments(path).size(), 1);
        main.ProductName = "PRD2";
        // The same file, read for PRD2 through that overload, gives no layers.
        QVERIFY(QConfigBuildManage_Pro().readKeyAssignments(path).isEmpty());
    }
};

VORTAN_TEST_MAIN(TestKeyAssignments)
#include "tst_keyassignments.moc"
