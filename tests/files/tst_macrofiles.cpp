/*
 * Tests the macro store QJsonConfing together with the ProductFileNames name check and suffix
 * helpers. initTestCase installs a product file and makes a MainWidget whose ProductName is PRDX.
 * A QJsonConfing built without a folder then resolves to Products/PRDX/moidefConfig under
 * appDirPath(), as the first write test checks. init() wipes that folder before each case, so
 * every case starts with no files. Each macro is a .bin file holding a JSON object keyed by the
 * macro name, with the buffer as hex text in mdfdata alongside size, run-mode and time fields.
 */
#include "TestSupport.h"

#include "base/CommonHelpers.h"
#include "MainWidget.h"
#include "ProductFileNames.h"
#include "QJsonConfing.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QThread>

#include <cstdio>

// The macro store and the shared name check.
class TestMacroFiles : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestSupport::TestInstall> install;
    // Kept for the whole run, since stores built without a folder are expected to resolve to this
    // window's product folder.
    std::unique_ptr<MainWidget> mainWindow;
    QString folder;

    // A macro buffer: length byte, name, then `steps` four-byte step records.
    static QVector<uchar> buffer(const QByteArray &name, int steps)
    {
        QVector<uchar> b;
        b.append(uchar(name.size()));
        for (char c : name)
            b.append(uchar(c));
        for (int i = 0; i < steps; ++i)
            b << 0x00 << 0x1e << uchar(0x80 | i) << 0x50;
        return b;
    }

    QJsonObject readJson(const QString &file)
    {
        QFile f(folder + QLatin1Char('/') + file);
        // A missing file gives an empty object, so later lookups on it read as 0 or empty.
        if (!f.open(QIODevice::ReadOnly))
            return QJsonObject();
        return QJsonDocument::fromJson(f.readAll()).object();
    }

    void writeRaw(const QString &file, const QByteArray &bytes)
    {
        // Parent folders are made first, so that nested names such as "sub/deep.bin" can be
        // written.
        QDir().mkpath(QFileInfo(folder + QLatin1Char('/') + file).absolutePath());
        QFile f(folder + QLatin1Char('/') + file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall({QStringLiteral("YProduct.xml")}));
        QVERIFY(install->isValid());
        mainWindow.reset(new MainWidget);
        mainWindow->ProductName = QStringLiteral("PRDX");
        folder = appDirPath() + QStringLiteral("/Products/PRDX/moidefConfig");
    }

    void init() { QDir(folder).removeRecursively(); }

    void nameCheck_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "123" << true;
        QTest::newRow("dotted") << "a.b" << true;
        QTest::newRow("inner blank") << "my macro" << true;
        QTest::newRow("chinese") << QStringLiteral("宏一") << true;
        // U+4E00 takes 3 bytes in UTF-8, so 85 of them make 255 bytes and one more ASCII letter
        // makes 256. The limit is counted in UTF-8 bytes, not characters.
        QTest::newRow("255 bytes") << QString(85, QChar(0x4e00)) << true;
        QTest::newRow("256 bytes") << QString(85, QChar(0x4e00)) + "a" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blanks") << "   " << false;
        QTest::newRow("leading blank") << " a" << false;
        QTest::newRow("trailing blank") << "a " << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("dotdot") << ".." << false;
        QTest::newRow("slash") << "../x" << false;
        QTest::newRow("backslash") << "a\\b" << false;
        QTest::newRow("colon") << "a:b" << false;
        QTest::newRow("star") << "a*" << false;
        QTest::newRow("question") << "a?" << false;
        QTest::newRow("quote") << "a\"" << false;
        QTest::newRow("angles") << "<a>" << false;
        QTest::newRow("pipe") << "a|b" << false;
        // Embedded NUL, tab and newline are refused like the reserved punctuation above.
        QTest::newRow("nul") << QString("a") + QChar(0) + "b" << false;
        QTest::newRow("tab") << "a\tb" << false;
        QTest::newRow("newline") << "a\nb" << false;
    }

    void nameCheck()
    {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        QCOMPARE(ProductFileNames::isValidName(name), valid);
        // filePathInFolder returns an empty path for exactly the names isValidName refuses, so a
        // caller can test the path alone.
        QCOMPARE(ProductFileNames::filePathInFolder(folder, name, ".bin").isEmpty(), !valid);
    }

    // Macro files are listed by their last suffix ("a.b.bin" is the macro "a.b"); configurations
    // by all that follows the first dot, so "a.b.xml" is not one.
    void suffixRules()
    {
        using namespace ProductFileNames;
        const QDir dir(folder);
        QVERIFY(dir.mkpath("."));
        for (const char *name : {"a.xml", "a.b.xml", "c.xml.xml", "d.XML", "e.bin", "f.g.bin", "h.bin.bak", "i.xml.bin"}) {
            QFile f(dir.filePath(QLatin1String(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // By default the last suffix counts and the match is case-sensitive ("d.XML" is left out).
        // The result is sorted.
        QCOMPARE(listFolderFiles(folder, "xml"), (QStringList{"a.b.xml", "a.xml", "c.xml.xml"}));
        // With CompleteSuffix everything after the first dot must equal "xml", so only "a.xml"
        // qualifies.
        QCOMPARE(listFolderFiles(folder, "xml", CompleteSuffix), QStringList{"a.xml"});
        QCOMPARE(listFolderFiles(folder, "bin"), (QStringList{"e.bin", "f.g.bin", "i.xml.bin"}));
        QCOMPARE(listFolderFiles(folder, "bin", CompleteSuffix), QStringList{"e.bin"});
        QVERIFY(hasSuffix("a.b.xml", "xml"));
        QVERIFY(!hasSuffix("a.b.xml", "xml", CompleteSuffix));
        // "b.xml" is the whole complete suffix of "a.b.xml", so it matches.
        QVERIFY(hasSuffix("a.b.xml", "b.xml", CompleteSuffix));
        // A name with no dot has no suffix at all.
        QVERIFY(!hasSuffix("a", "xml", CompleteSuffix));
    }

    void writeThenReadKeepsBytesAndRunMode()
    {
        QJsonConfing store;
        QCOMPARE(store.macroDirPath(), folder);
        const QVector<uchar> bytes = buffer("123", 6);
        // 28 = 1 length byte + 3 name bytes + 6 steps × 4.
        QCOMPARE(bytes.size(), 28);
        // The folder is missing: writing makes it.
        QVERIFY(store.writeMacroFile("123", QJsonConfing::encodeMdfData(bytes), 2, 7));
        const QJsonObject inner = readJson("123.bin").value("123").toObject();
        QCOMPARE(inner.value("buffsize").toInt(), 28);
        QCOMPARE(inner.value("RunWay").toInt(), 2);
        QCOMPARE(inner.value("RunOne").toInt(), 7);
        // The hex text begins with the length byte 0x03 followed by '1', '2' and '3' as 0x31 0x32
        // 0x33, each byte written with its own "0x" prefix.
        QVERIFY(inner.value("mdfdata").toString().startsWith("0x030x310x320x33"));
        // The Time field is four digits and two-digit parts joined by hyphens, two spaces, then
        // three two-digit parts joined by hyphens.
        QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d  \\d\\d-\\d\\d-\\d\\d$")
                    .match(inner.value("Time").toString())
                    .hasMatch());
        QVERIFY(store.macroFileExists("123"));

        // The run-mode outputs start at -5 so the later 2 and 7 are known to come from the file.
        int runWay = -5, runOne = -5;
        QCOMPARE(store.readMacroFile("123", &runWay, &runOne), bytes);
        QCOMPARE(runWay, 2);
        QCOMPARE(runOne, 7);
        // The folder-taking form a report thread uses, from another thread.
        QVector<uchar> fromThread;
        std::unique_ptr<QThread> t(QThread::create([&] {
            int w = 0, o = 0;
            // The static form takes the folder directly, so it needs no main window.
            fromThread = QJsonConfing::readMacroFile(folder, "123", &w, &o);
            // Without a folder a report thread gets nothing: the main window is the GUI thread's.
            if (!QJsonConfing().macroDirPath().isEmpty())
                fromThread.clear();
        }));
        t->start();
        QVERIFY(t->wait(10000));
        QCOMPARE(fromThread, bytes);

        // An empty mdfdata is still written, with buffsize 0.
        QVERIFY(store.writeMacroFile("empty", QString(), 1, 1));
        QCOMPARE(readJson("empty.bin").value("empty").toObject().value("buffsize").toInt(), 0);
    }

    void failedReadsLeaveRunModeUntouched_data()
    {
        QTest::addColumn<QByteArray>("content");
        // The JSON key must be the file's own macro name; a "456" entry inside 123.bin does not
        // count.
        QTest::newRow("other key") << QByteArray(R"({"456":{"RunWay":1,"RunOne":1,"mdfdata":"0x01"}})");
        QTest::newRow("not json") << QByteArray("{\"123\": ");
        QTest::newRow("array") << QByteArray("[1,2]");
        // Text that is not JSON, an array, or a key whose value is not an object all count as
        // failed reads.
        QTest::newRow("value not object") << QByteArray(R"({"123": 5})");
    }

    void failedReadsLeaveRunModeUntouched()
    {
        QFETCH(QByteArray, content);
        writeRaw("123.bin", content);
        int runWay = -5, runOne = -6;
        QVERIFY(QJsonConfing().readMacroFile("123", &runWay, &runOne).isEmpty());
        // The path-taking readMacroRunMode must also leave both outputs alone when the read fails.
        QJsonConfing::readMacroRunMode(folder + "/123.bin", &runWay, &runOne);
        QCOMPARE(runWay, -5);
        QCOMPARE(runOne, -6);
        // A missing file reads as an empty buffer as well.
        QVERIFY(QJsonConfing().readMacroFile("missing", &runWay, &runOne).isEmpty());
    }

    void mdfdataDecoding()
    {
        // Empty parts are skipped; a part that is not hexadecimal gives 0; only the low byte counts.
        QCOMPARE(QJsonConfing::decodeMdfData("0x010xzz0x1ff0x"), (QVector<uchar>{0x01, 0x00, 0xff}));
        // Each byte is written as "0x" followed by two lowercase hex digits, with no separator
        // between bytes.
        QCOMPARE(QJsonConfing::encodeMdfData({0x00, 0x0a, 0xff}), QString("0x000x0a0xff"));
    }

    void dottedNameKeepsItsRunMode()
    {
        QJsonConfing store;
        QVERIFY(store.writeMacroFile("a.b", QJsonConfing::encodeMdfData(buffer("a.b", 1)), 4, 3));
        // Only ".bin" is appended; the dot inside the name is left as it is.
        QVERIFY(QFile::exists(folder + "/a.b.bin"));
        int runWay = 0, runOne = 0;
        // 8 = 1 length byte + 3 name bytes + 1 step × 4.
        QCOMPARE(store.readMacroFile("a.b", &runWay, &runOne).size(), 8);
        runWay = runOne = 0;
        QJsonConfing::readMacroRunMode(folder + "/a.b.bin", &runWay, &runOne);
        QCOMPARE(runWay, 4);
        QCOMPARE(runOne, 3);
        // With true only the last suffix is stripped; with false the full file names are listed.
        QCOMPARE(store.macroFileNames(true), QStringList{"a.b"});
        QCOMPARE(store.macroFileNames(false), QStringList{"a.b.bin"});
    }

    void listingIsSortedAndFlat()
    {
        writeRaw("b.bin", "{}");
        writeRaw("B.bin", "{}");
        writeRaw("a.bin", "{}");
        writeRaw("C.BIN", "{}");
        writeRaw("notes.txt", "{}");
        writeRaw(".bin", "{}");
        writeRaw("sub/deep.bin", "{}");
        QDir(folder).mkdir("folder.bin");
        // Only plain files ending in lowercase ".bin" with a non-empty name are listed. "C.BIN",
        // ".bin", "notes.txt", the folder named "folder.bin" and the file in the subfolder are all
        // left out. The names are sorted so that "a" comes before "B" and "B" before "b".
        QCOMPARE(QJsonConfing().macroFileNames(true), (QStringList{"a", "B", "b"}));
        // A folder with a .bin name is not taken for a macro, and a name with a slash does not
        // reach into a subfolder.
        QVERIFY(!QJsonConfing().macroFileExists("folder"));
        QVERIFY(!QJsonConfing().macroFileExists("sub/deep"));
    }

    // A file whose name is not UTF-8 (bytes the file system takes, from another program or
    // system) cannot be opened under any name the hub can show: it is not listed at all, rather
    // than listed under a replacement character that then names no file. A macro saved under
    // that look-alike name is a file of its own and leaves the other one as it was.
    void nameNotUtf8IsNotListed()
    {
        QVERIFY(QDir().mkpath(folder));
        // The path is built as raw bytes so that the 0xff byte reaches the file system unchanged.
        const QByteArray raw = QFile::encodeName(folder) + QByteArray("/bad\xff.bin");
        // The JSON inside is keyed by the look-alike name, the one the listing would show if it
        // decoded the file name loosely.
        const QByteArray content("{\"bad\xef\xbf\xbd\": {\"RunOne\": 1, \"RunWay\": 1, \"mdfdata\": \"0x00\"}}\n");
        FILE *f = std::fopen(raw.constData(), "wb");
        QVERIFY(f);
        // Qt cannot see it either, so the folder's removal between tests would leave it behind.
        struct Remove { QByteArray path; ~Remove() { std::remove(path.constData()); } } removeAtEnd{raw};
        QCOMPARE(std::fwrite(content.constData(), 1, size_t(content.size()), f), size_t(content.size()));
        std::fclose(f);
        writeRaw("good.bin", "{}");

        QJsonConfing store;
        // Only "good" is listed; the file whose name is not UTF-8 is not.
        QCOMPARE(store.macroFileNames(true), QStringList{"good"});
        const QString lookAlike = QStringLiteral("bad") + QChar(0xFFFD);
        QVERIFY(!store.macroFileExists(lookAlike));
        QVERIFY(store.writeMacroFile(lookAlike, QJsonConfing::encodeMdfData(buffer(lookAlike.toUtf8(), 1)), 1, 1));
        // The look-alike macro is now a real file of its own and is listed next to "good".
        QCOMPARE(store.macroFileNames(true), (QStringList{lookAlike, "good"}));
        f = std::fopen(raw.constData(), "rb");
        QVERIFY(f);
        // The buffer is 16 bytes larger than the content, so a file that grew would show up as a
        // size mismatch.
        QByteArray kept(content.size() + 16, '\0');
        kept.resize(int(std::fread(kept.data(), 1, size_t(kept.size()), f)));
        std::fclose(f);
        QCOMPARE(kept, content);
    }

    void renameReplacesTheNameHead()
    {
        QJsonConfing store;
        const QVector<uchar> old = buffer("123", 6);
        QVERIFY(store.writeMacroFile("123", QJsonConfing::encodeMdfData(old), 1, 9));
        QVERIFY(store.renameMacroFile("123", "abcde"));
        QVERIFY(!store.macroFileExists("123"));
        int runWay = 0, runOne = 0;
        const QVector<uchar> renamed = store.readMacroFile("abcde", &runWay, &runOne);
        // "abcde" is 2 bytes longer than "123", so the buffer grows from 28 to 30.
        QCOMPARE(renamed.size(), old.size() + 2);
        QCOMPARE(renamed.mid(0, 6), (QVector<uchar>{5, 'a', 'b', 'c', 'd', 'e'}));
        // old.mid(4) skips the old length byte and the three name bytes, so the steps follow
        // unchanged.
        QCOMPARE(renamed.mid(6), old.mid(4));
        QCOMPARE(runWay, 1);
        QCOMPARE(runOne, 9);
        // buffsize is rewritten to match the new length of 30.
        QCOMPARE(readJson("abcde.bin").value("abcde").toObject().value("buffsize").toInt(), 30);
    }

    void renameRefusals()
    {
        QJsonConfing store;
        QVERIFY(store.writeMacroFile("one", QJsonConfing::encodeMdfData(buffer("one", 2)), 1, 1));
        QVERIFY(store.writeMacroFile("two", QJsonConfing::encodeMdfData(buffer("two", 2)), 1, 1));
        // A buffer whose length byte claims more bytes than it holds.
        QVERIFY(store.writeMacroFile("cut", "0x090x41", 1, 1));
        // Renaming onto the same name, onto a name already taken, onto a name that fails the name
        // check, or from a macro that does not exist each returns false.
        QVERIFY(!store.renameMacroFile("one", "one"));
        QVERIFY(!store.renameMacroFile("one", "two"));
        QVERIFY(!store.renameMacroFile("one", "../x"));
        QVERIFY(!store.renameMacroFile("missing", "new"));
        QVERIFY(!store.renameMacroFile("cut", "new"));
        // None of the refused renames changed the listing.
        QCOMPARE(store.macroFileNames(true), (QStringList{"cut", "one", "two"}));
        int w = 0, o = 0;
        // The refused rename onto "two" left that macro's bytes as they were.
        QCOMPARE(store.readMacroFile("two", &w, &o), buffer("two", 2));
    }

    void refusedOrFailedWritesSaySo()
    {
        QJsonConfing store;
        // A name that fails the check is refused, and nothing is written above the macro folder.
        QVERIFY(!store.writeMacroFile("../escape", "0x00", 1, 1));
        QVERIFY(!QFile::exists(appDirPath() + "/Products/PRDX/escape.bin"));
        // The macro folder's place is taken by a file: nothing can be written.
        QDir().mkpath(QFileInfo(folder).absolutePath());
        {
            // A plain file takes the macro folder's path, so the folder cannot be made and the
            // write must fail.
            QFile blocker(folder);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        QVERIFY(!store.writeMacroFile("x", "0x00", 1, 1));
        // The blocking file is removed so that later steps can use the folder path again.
        QFile::remove(folder);
        // An explicit folder wins over the main window's product.
        QJsonConfing other(appDirPath() + "/elsewhere");
        QVERIFY(other.writeMacroFile("x", "0x010x78", 1, 1));
        QVERIFY(QFile::exists(appDirPath() + "/elsewhere/x.bin"));
        // The default store looks only in its own product folder and does not see the file written
        // elsewhere.
        QVERIFY(!store.macroFileExists("x"));
    }
};

VORTAN_TEST_MAIN(TestMacroFiles)
#include "tst_macrofiles.moc"
