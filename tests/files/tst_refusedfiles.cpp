#include "TestSupport.h"

#include "By_KeyBord_Key_Info_toXml.h"
#include "ConfigItemList.h"
#include "ProductCatalogue.h"
#include "QBackLineMange.h"
#include "QConfigBuildManage_Pro.h"
#include "QDpiConfigMange.h"
#include "QJsonConfing.h"
#include "base/CommonHelpers.h"

#include <QDir>
#include <QFile>

#include <functional>

// Every reader of a data file refuses a missing, truncated or far too large file with a log line
// that names the file and says why, and reads nothing from it.
class TestRefusedFiles : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TestInstall> install;

    struct Reader
    {
        QString file;                          // relative to the installation folder
        QByteArray truncated;                  // a damaged copy of a well-formed file
        QString parserWhy;                     // how the parser's complaint starts
        std::function<bool(const QString &)> readsNothing;
    };

    QMap<QString, Reader> readers() const
    {
        QMap<QString, Reader> r;
        const QString xml = QStringLiteral("not well-formed XML at line 2, column ");
        r.insert("catalogue", {"YProduct.xml", "<?xml version=\"1.0\"?>\n<YProduct><SubProduct ProductDir=\"A\"", xml,
                               [](const QString &) { return loadProductCatalogue().isEmpty(); }});
        r.insert("key layout", {"Products/PRD1/PRD1_KeyBoed.xml", "<?xml version=\"1.0\"?>\n<KeyBoardRoot><KeyArrs>", xml,
                                [](const QString &path) {
                                    QMap<uchar, KeyEffectRecord> effects{{1, KeyEffectRecord()}};
                                    auto map = By_KeyBord_Key_Info_toXml().readKeyboardLayout(
                                        path, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &effects, nullptr, nullptr);
                                    return map.isEmpty() && effects.isEmpty();
                                }});
        r.insert("key lists", {"Products/PRD1/PRD1_KeyBoed.xml", "<?xml version=\"1.0\"?>\n<KeyBoardRoot><KeyArrs>", xml,
                               [](const QString &path) { return By_KeyBord_Key_Info_toXml().readKeyArrs(path).isEmpty(); }});
        r.insert("palette", {"Products/PRD1/ConfigItemList.xml", "<?xml version=\"1.0\"?>\n<ItemConfig><Tab Text=\"a\">", xml,
                             [this](const QString &path) {
                                 return loadConfigItems(path, nullptr, install->filePath("Products/PRD1")).isEmpty();
                             }});
        r.insert("key configuration", {"Products/PRD1/UserConfig/Base.xml", "<?xml version=\"1.0\"?>\n<KeyBoardRoot><Keylevel_ID ID=", xml,
                                       [](const QString &path) {
                                           return QConfigBuildManage_Pro().readKeyAssignments(path, QStringLiteral("PRD1")).isEmpty();
                                       }});
        r.insert("leader lines", {"Products/PRM1/UserConfig/Lines.xml", "<?xml version=\"1.0\"?>\n<Backinfos><Lines>", xml,
                                  [](const QString &path) {
                                      return QBackLineMange().readLineLayout(path, nullptr, nullptr, nullptr).isEmpty();
                                  }});
        r.insert("DPI description", {"Products/PRM1/DpiEditConfig.xml", "<?xml version=\"1.0\"?>\n<DpiEditModel><MouseDPis Values=\"1", xml,
                                     [](const QString &path) { return !QDpiConfigMange().parseDpiConfig(path); }});
        r.insert("macro", {"Products/PRD1/moidefConfig/m1.bin", "{\"m1\": {\"RunWay\": 1,", QStringLiteral("not well-formed JSON at offset "),
                           [this](const QString &) {
                               int way = -1;
                               return QJsonConfing::readMacroFile(install->filePath("Products/PRD1/moidefConfig"), "m1", &way, nullptr).isEmpty()
                                   && way == -1;
                           }});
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
        for (const QString &reader : readers().keys())
            for (const char *damage : {"missing", "truncated", "too large"})
                QTest::newRow(qPrintable(reader + QStringLiteral(", ") + QLatin1String(damage))) << reader << QString(damage);
    }

    void refused()
    {
        QFETCH(QString, reader);
        QFETCH(QString, damage);
        const Reader r = readers().value(reader);
        const QString path = install->filePath(r.file);
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile::remove(path);
        QFile::remove(install->filePath("Log.txt"));
        QString why;
        if (damage == QLatin1String("truncated")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(r.truncated);
            why = r.parserWhy;
        } else if (damage == QLatin1String("too large")) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.resize(MaxDataFileBytes + 1)); // sparse
            why = QStringLiteral("too large: ");
        } else {
            why = QStringLiteral("missing");
        }

        QVERIFY(r.readsNothing(path));
        const QString text = log();
        QVERIFY2(text.contains(path + QStringLiteral(": refused, ") + why), qPrintable(text));
        QFile::remove(path);
    }
};

VORTAN_TEST_MAIN(TestRefusedFiles)
#include "tst_refusedfiles.moc"
