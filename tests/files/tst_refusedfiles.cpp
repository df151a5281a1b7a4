/*
 * For each data-file reader named in readers(), refused() writes the reader's file in one of four
 * damaged forms: missing, truncated, one byte over MaxDataFileBytes, or nested 30,000 levels deep.
 * It then calls the reader through the row's readsNothing check and looks in the installation's
 * Log.txt for "<path>: refused, <reason>". refused_data makes one row for each pair of reader and
 * damage. A second test puts "%1", "%2" and a bare "%" into a folder name and expects the path to
 * appear in the log unchanged.
 */
#include "TestSupport.h"

#include "By_KeyBord_Key_Info_toXml.h"
#include "ConfigItemList.h"
#include "ProductCatalogue.h"
#include "QBackLineMange.h"
#include "QConfigBuildManage_Pro.h"
#include "QDpiConfigMange.h"
#include "QJsonConfing.h"
#include "base/CommonHelpers.h"
#include "base/QXM_Process.h"
#include "lighting/QMouseLightInfoXml.h"

#include <QDir>
#include <QFile>

#include <functional>

// Every reader of a data file refuses a missing, truncated, far too large or too deeply nested
// file with a log line that names the file and says why, and reads nothing from it.
class TestRefusedFiles : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TestInstall> install;

    // Describes how one reader is damaged, how it is run and what its refusal should say.
    struct Reader
    {
        QString file;                          // relative to the installation folder
        QByteArray truncated;                  // a damaged copy of a well-formed file
        QString parserWhy;                     // how the parser's complaint starts
        // Runs the reader on the damaged file and returns true only if nothing came back and the
        // watched outputs are unchanged. Some of these checks ignore the path and read the
        // installation's file or language table instead.
        std::function<bool(const QString &)> readsNothing;
        QString root;                          // the root element; empty for a JSON file
    };

    // A file of about 210 KB whose elements (or arrays) nest 30,000 levels deep under the
    // reader's own root: the DOM parser recurses once per level and ran out of stack on it.
    static QByteArray deeplyNested(const Reader &r)
    {
        // For JSON, the arrays go inside the "m1" value. For XML, each level adds "<a>" (3 bytes)
        // and "</a>" (4 bytes), so 30,000 levels take 90,000 + 120,000 = 210,000 bytes, matching
        // the reserves below.
        const int levels = 30000;
        if (r.root.isEmpty())
            return "{\"m1\": " + QByteArray(levels, '[') + QByteArray(levels, ']') + "}";
        const QByteArray root = r.root.toUtf8();
        QByteArray open, close;
        open.reserve(3 * levels);
        close.reserve(4 * levels);
        for (int i = 0; i < levels; ++i) {
            open += "<a>";
            close += "</a>";
        }
        return "<?xml version=\"1.0\"?>\n<" + root + ">" + open + close + "</" + root + ">";
    }

    QMap<QString, Reader> readers() const
    {
        QMap<QString, Reader> r;
        // Only this prefix is matched, since the column depends on each file's content.
        const QString xml = QStringLiteral("not well-formed XML at line 2, column ");
        r.insert("catalogue", {"YProduct.xml", "<?xml version=\"1.0\"?>\n<YProduct><SubProduct ProductDir=\"A\"", xml,
                               [](const QString &) { return loadProductCatalogue().isEmpty(); }, "YProduct"});
        r.insert("key layout", {"Products/PRD1/PRD1_KeyBoed.xml", "<?xml version=\"1.0\"?>\n<KeyBoardRoot><KeyArrs>", xml,
                                [](const QString &path) {
                                    // The effects map is seeded with one entry and must come back
                                    // empty, so a refused read still clears this output.
                                    QMap<uchar, KeyEffectRecord> effects{{1, KeyEffectRecord()}};
                                    auto map = By_KeyBord_Key_Info_toXml().readKeyboardLayout(
                                        path, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &effects, nullptr, nullptr);
                                    return map.isEmpty() && effects.isEmpty();
                                }, "KeyBoardRoot"});
        r.insert("key lists", {"Products/PRD1/PRD1_KeyBoed.xml", "<?xml version=\"1.0\"?>\n<KeyBoardRoot><KeyArrs>", xml,
                               [](const QString &path) { return By_KeyBord_Key_Info_toXml().readKeyArrs(path).isEmpty(); }, "KeyBoardRoot"});
        r.insert("palette", {"Products/PRD1/ConfigItemList.xml", "<?xml version=\"1.0\"?>\n<ItemConfig><Tab Text=\"a\">", xml,
                             [this](const QString &path) {
                                 return loadConfigItems(path, nullptr, install->filePath("Products/PRD1")).isEmpty();
                             }, "ItemConfig"});
        r.insert("key configuration", {"Products/PRD1/UserConfig/Base.xml", "<?xml version=\"1.0\"?>\n<KeyBoardRoot><Keylevel_ID ID=", xml,
                                       [](const QString &path) {
                                           return QConfigBuildManage_Pro().readKeyAssignments(path, QStringLiteral("PRD1")).isEmpty();
                                       }, "KeyBoardRoot"});
        r.insert("leader lines", {"Products/PRM1/UserConfig/Lines.xml", "<?xml version=\"1.0\"?>\n<Backinfos><Lines>", xml,
                                  [](const QString &path) {
                                      return QBackLineMange().readLineLayout(path, nullptr, nullptr, nullptr).isEmpty();
                                  }, "Backinfos"});
        r.insert("DPI description", {"Products/PRM1/DpiEditConfig.xml", "<?xml version=\"1.0\"?>\n<DpiEditModel><MouseDPis Values=\"1", xml,
                                     [](const QString &path) { return !QDpiConfigMange().parseDpiConfig(path); }, "DpiEditModel"});
        r.insert("text table", {"LingualDir/Lingual_English.xml", "<?xml version=\"1.0\"?>\n<语言模块><组件 ID=\"1\"", xml,
                                [](const QString &) {
                                    // The check takes "not Code" as the answer for ID 1 to mean
                                    // that nothing from the damaged table was loaded.
                                    languageTableInstance()->setLanguage(1);
                                    return languageTableInstance()->codeById(1) == QLatin1String("not Code");
                                }, QStringLiteral("语言模块")});
        r.insert("mouse lighting", {"Products/PRM1/LightModelConfig.xml", "<?xml version=\"1.0\"?>\n<LightModel><image data=\"a", xml,
                                    [](const QString &path) {
                                        // Outputs are preset to recognizable values; the check
                                        // expects image, zones and address to keep them after the
                                        // refusal.
                                        QString image = QStringLiteral("kept");
                                        QMap<int, QVector<MouseLedZone>> zones;
                                        qint16 address = 7;
                                        uchar value = 7;
                                        bool open = true, test = true;
                                        QString directions = QStringLiteral("kept");
                                        return QMouseLightInfoXml()
                                                   .readLightModelConfig(path, image, zones, address, value, open, test, directions)
                                                   .isEmpty()
                                            && image == QLatin1String("kept") && zones.isEmpty() && address == 7;
                                    }, "LightModel"});
        // The empty root marks this row as JSON, so deeplyNested builds nested arrays and the
        // too-deep case expects the JSON parser's reason.
        r.insert("macro", {"Products/PRD1/moidefConfig/m1.bin", "{\"m1\": {\"RunWay\": 1,", QStringLiteral("not well-formed JSON at offset "),
                           [this](const QString &) {
                               // The run-way output must stay at -1, showing the reader wrote
                               // nothing to it.
                               int way = -1;
                               return QJsonConfing::readMacroFile(install->filePath("Products/PRD1/moidefConfig"), "m1", &way, nullptr).isEmpty()
                                   && way == -1;
                           }, QString()});
        return r;
    }

    QString log() const
    {
        QFile f(install->filePath("Log.txt"));
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall({QStringLiteral("LingualDir")}));
        QVERIFY(install->isValid());
    }

    void refused_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("damage");
        // readers() is a QMap, so rows come out sorted by reader name, each named "reader,
        // damage".
        for (const QString &reader : readers().keys())
            for (const char *damage : {"missing", "truncated", "too large", "too deep"})
                QTest::newRow(qPrintable(reader + QStringLiteral(", ") + QLatin1String(damage))) << reader << QString(damage);
    }

    void refused()
    {
        QFETCH(QString, reader);
        QFETCH(QString, damage);
        // The reader table is rebuilt for each row; the lambdas that capture this reach install
        // through it.
        const Reader r = readers().value(reader);
        const QString path = install->filePath(r.file);
        // Makes sure the file's folder exists so the damaged file can be written.
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        // Removing the file first gives the "missing" case and clears what a previous row left
        // behind.
        QFile::remove(path);
        QFile::remove(install->filePath("Log.txt"));
        QString why;
        if (damage == QLatin1String("truncated")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(r.truncated);
            why = r.parserWhy;
        } else if (damage == QLatin1String("too deep")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(deeplyNested(r));
            // XML readers are expected to name the 256-level nesting limit. The JSON reader
            // reports the same parser complaint as for truncation.
            why = r.root.isEmpty() ? r.parserWhy : QStringLiteral("elements nested deeper than 256 levels (line 2)");
        } else if (damage == QLatin1String("too large")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Resizing to one byte past MaxDataFileBytes makes the file too large without writing
            // any content.
            QVERIFY(f.resize(MaxDataFileBytes + 1)); // sparse
            // Only this prefix is matched; the rest of the line is not checked.
            why = QStringLiteral("too large: ");
        } else {
            why = QStringLiteral("missing");
        }

        QVERIFY(r.readsNothing(path));
        const QString text = log();
        QVERIFY2(text.contains(path + QStringLiteral(": refused, ") + why), qPrintable(text));
        // Removed so the next row starts with no file at this path.
        QFile::remove(path);
    }

    // A folder name may hold "%1" or "%2". A log line that put the path in and then filled its
    // own later placeholders filled the ones in the path instead, naming a file that is not there.
    void pathWithPercentSignsIsLoggedAsItIs_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("said");
        QTest::newRow("macro") << "m1.bin" << QByteArray("{\"m1\": {\"RunWay\": 1,")
                               << QStringLiteral(": refused, not well-formed JSON at offset ");
        // A layer ID that is not a number makes the key configuration reader log a line that names
        // the file.
        QTest::newRow("key configuration") << "Base.xml"
                                           << QByteArray("<?xml version=\"1.0\"?>\n<KeyBoardRoot><Keylevel_ID ID=\"x\"/>"
                                                         "</KeyBoardRoot>")
                                           << QStringLiteral(": a layer with ID \"x\" left out, not a layer number from 0 to 255");
    }

    void pathWithPercentSignsIsLoggedAsItIs()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, said);
        // The folder holds %1, %2 and a bare % in "100%".
        const QString folder = install->filePath(QStringLiteral("Products/odd %1 %2 100%/moidefConfig"));
        QVERIFY(QDir().mkpath(folder));
        // Both files go into the same folder. The key configuration reader takes this full path,
        // while the macro reader takes the folder and the name m1.
        const QString path = folder + QLatin1Char('/') + file;
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        QFile::remove(install->filePath("Log.txt"));
        // The file suffix decides which reader this row runs.
        if (file.endsWith(QLatin1String(".bin"))) {
            int way = -1;
            QVERIFY(QJsonConfing::readMacroFile(folder, QStringLiteral("m1"), &way, nullptr).isEmpty());
        } else {
            QVERIFY(QConfigBuildManage_Pro().readKeyAssignments(path, QStringLiteral("PRD1")).isEmpty());
        }
        const QString text = log();
        // The full path must appear followed by the message, so any placeholder filled inside the
        // path breaks the match.
        QVERIFY2(text.contains(path + said), qPrintable(text));
        // The whole odd folder is removed so the next row creates it afresh.
        QDir(install->filePath(QStringLiteral("Products/odd %1 %2 100%"))).removeRecursively();
    }
};

VORTAN_TEST_MAIN(TestRefusedFiles)
#include "tst_refusedfiles.moc"
