/*
 * Tests the shared language table from languageTableInstance: lookups by numeric id and by "@id"
 * text references, switching between English (1) and Chinese (0), filling %s placeholders, and
 * refusing malformed table files. The table is a single shared object, so every test sets the
 * language it needs before looking anything up. The exception is the first lookup, which must load
 * the language that initTestCase saved to data.ini. Ids missing from a table, and every id of an
 * unknown language, give "not Code". malformedTables overwrites the English table in the
 * installation copy and copies the installation back at its end, so the tests after it see the
 * shipped tables.
 */
#include "TestSupport.h"

#include "base/CommonHelpers.h"
#include "base/QXM_Process.h"

#include <QRegularExpression>
#include <QSettings>
#include <QThread>

#include <atomic>

class TestLanguage : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestSupport::TestInstall> install;

    // Reads ids 0 to 340 under the current language, so comparing two snapshots compares the whole
    // table in that range.
    static QMap<int, QString> snapshot()
    {
        QMap<int, QString> m;
        for (int id = 0; id <= 340; ++id)
            m.insert(id, languageTableInstance()->codeById(id));
        return m;
    }

    // The open result is not checked; with no log the text is empty and the contains checks fail.
    QString logText() const
    {
        QFile f(appDirPath() + QStringLiteral("/Log.txt"));
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }

    void writeTable(const QString &name, const QByteArray &content)
    {
        // Overwrites LingualDir/<name>.xml inside the installation copy, not the shipped tables.
        QFile f(appDirPath() + QStringLiteral("/LingualDir/") + name + QStringLiteral(".xml"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall({QStringLiteral("LingualDir")}));
        QVERIFY(install->isValid());
        // The saved index is taken as its low byte: 257 is English.
        QSettings ini(appDirPath() + QStringLiteral("/data.ini"), QSettings::IniFormat);
        // Saved before any lookup, since the table reads the saved index when it is first used;
        // firstLookupUsesSavedLanguage, the first test, relies on it.
        ini.setValue(QStringLiteral("system/Languageindex"), 257);
        ini.sync();
    }

    void firstLookupUsesSavedLanguage()
    {
        // "affirm" is the English text of id 1, so the first lookup loaded English from the saved
        // 257.
        QCOMPARE(languageTableInstance()->codeById(1), QStringLiteral("affirm"));
        QCOMPARE(languageTableInstance(), languageTableInstance());
    }

    void lookups_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("text");
        // In a loaded table a missing id gives "not Code" and id 0 gives an empty text. A language
        // with no table (2 or 255) gives "not Code" for every id, 0 included. Double blanks inside
        // a text are kept.
        QTest::newRow("en 250") << 1 << 250 << QStringLiteral("disabled");
        QTest::newRow("en 134 missing") << 1 << 134 << QStringLiteral("not Code");
        QTest::newRow("en 135 missing") << 1 << 135 << QStringLiteral("not Code");
        QTest::newRow("en 0 is the comment") << 1 << 0 << QString();
        QTest::newRow("en 21") << 1 << 21 << QStringLiteral("left click");
        QTest::newRow("en 338 missing") << 1 << 338 << QStringLiteral("not Code");
        QTest::newRow("en blanks kept") << 1 << 57 << QStringLiteral("import  File");
        QTest::newRow("zh 21 missing") << 0 << 21 << QStringLiteral("not Code");
        QTest::newRow("zh 22 missing") << 0 << 22 << QStringLiteral("not Code");
        QTest::newRow("zh 0 is the comment") << 0 << 0 << QString();
        QTest::newRow("zh 10") << 0 << 10 << QStringLiteral("默认");
        QTest::newRow("zh 291") << 0 << 291 << QStringLiteral("当前灯效暂不支持PC演示!");
        QTest::newRow("no language") << 2 << 1 << QStringLiteral("not Code");
        QTest::newRow("no language 0") << 255 << 0 << QStringLiteral("not Code");
    }

    void lookups()
    {
        QFETCH(int, language);
        QFETCH(int, id);
        QFETCH(QString, text);
        // The language is passed as a byte; all rows fit in one.
        languageTableInstance()->setLanguage(uchar(language));
        QCOMPARE(languageTableInstance()->codeById(id), text);
    }

    void switchingBothWaysMatchesAFreshLoad()
    {
        QXM_Process *t = languageTableInstance();
        t->setLanguage(1);
        const auto english = snapshot();
        t->setLanguage(0);
        const auto chinese = snapshot();
        // The two tables must differ, so coming back to each must rebuild it exactly, with no
        // entries left over from the other.
        QVERIFY(english != chinese);
        t->setLanguage(1);
        QCOMPARE(snapshot(), english);
        t->setLanguage(0);
        QCOMPARE(snapshot(), chinese);
        QCOMPARE(t->codeById(21), QStringLiteral("not Code")); // nothing of English survives
    }

    void textReferences()
    {
        QXM_Process *t = languageTableInstance();
        t->setLanguage(1);
        short id = 0;
        // "@250" resolves to id 250 and writes 250 to id. Text without a leading @ comes back
        // unchanged and leaves id alone (7 stays). Empty text and "@x" both give an empty result
        // and set id to 0. "@2@50" resolves as 250, and a null id pointer is accepted.
        QCOMPARE(t->codeByRef(QStringLiteral("@250"), &id), QStringLiteral("disabled"));
        QCOMPARE(id, short(250));
        id = 7;
        QCOMPARE(t->codeByRef(QStringLiteral("Ctrl + C"), &id), QStringLiteral("Ctrl + C"));
        QCOMPARE(id, short(7));
        QCOMPARE(t->codeByRef(QString(), &id), QString());
        QCOMPARE(id, short(0));
        id = 5;
        QCOMPARE(t->codeByRef(QStringLiteral("@x"), &id), QString()); // not a number: id 0
        QCOMPARE(id, short(0));
        QCOMPARE(t->codeByRef(QStringLiteral("@2@50"), &id), QStringLiteral("disabled"));
        QCOMPARE(t->codeByRef(QStringLiteral("@134"), nullptr), QStringLiteral("not Code"));
    }

    void placeholders_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expected");
        // %s slots are filled in order; slots beyond the arguments stay as written, an argument
        // containing %s is not expanded again, and other conversions such as %d and %n are left
        // untouched.
        QTest::newRow("two") << QStringLiteral("Key 1：%s，Key 2：%s") << QStringList{"A", "B"}
                             << QStringLiteral("Key 1：A，Key 2：B");
        QTest::newRow("missing arg") << QStringLiteral("Key 1：%s，Key 2：%s") << QStringList{"A"}
                                     << QStringLiteral("Key 1：A，Key 2：%s");
        QTest::newRow("arg holds a placeholder") << QStringLiteral("%s and %s") << QStringList{"%s", "x"}
                                                 << QStringLiteral("%s and x");
        QTest::newRow("printf conversions stay") << QStringLiteral("%d %n %s") << QStringList{"v"}
                                                << QStringLiteral("%d %n v");
    }

    void placeholders()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, args);
        QFETCH(QString, expected);
        QCOMPARE(QXM_Process::fillPlaceholders(text, args), expected);
    }

    void malformedTables()
    {
        // With a wrong root the whole file is refused and id 1 comes back missing.
        writeTable(QStringLiteral("Lingual_English"),
                   "<?xml version=\"1.0\"?>\n<wrong><组件 ID=\"1\" Code=\"x\"/></wrong>\n");
        languageTableInstance()->setLanguage(1);
        QCOMPARE(languageTableInstance()->codeById(1), QStringLiteral("not Code"));

        // Children without a numeric ID land on id 0; the later of two equal ids wins.
        writeTable(QStringLiteral("Lingual_English"),
                   "<?xml version=\"1.0\"?>\n<语言模块><组件 ID=\"1\" Code=\"one\"/><组件 Code=\"zero\"/>"
                   "<组件 ID=\"1\" Code=\"uno\"/><other ID=\"2\" Code=\"two\"/></语言模块>\n");
        // The child named other still counts: any child element with an ID is taken, not only 组件.
        languageTableInstance()->setLanguage(1);
        QCOMPARE(languageTableInstance()->codeById(1), QStringLiteral("uno"));
        QCOMPARE(languageTableInstance()->codeById(0), QStringLiteral("zero"));
        QCOMPARE(languageTableInstance()->codeById(2), QStringLiteral("two"));

        // A truncated file is no table at all; the log names the file and where the parser
        // stopped, as it names a wrong root.
        writeTable(QStringLiteral("Lingual_English"),
                   "<?xml version=\"1.0\"?>\n<语言模块><组件 ID=\"1\" Code=\"one\"/><组件 ID=\"2\"");
        languageTableInstance()->setLanguage(1);
        QCOMPARE(languageTableInstance()->codeById(1), QStringLiteral("not Code"));
        const QString log = logText();
        // The log line gives the file's path inside LingualDir, the line where the parser stopped
        // and some column.
        QVERIFY2(log.contains(QRegularExpression(
                     QStringLiteral("LingualDir/Lingual_English\\.xml: refused, not well-formed XML at line 2, column \\d+: "))),
                 qPrintable(log));
        QVERIFY(log.contains(QStringLiteral("Lingual_English.xml: refused, its root element is \"wrong\", not \"语言模块\"")));

        // Copying the installation again puts the shipped table back, and the next switch reloads
        // it, so id 1 reads "affirm" once more.
        QVERIFY(TestSupport::copyInstallation(appDirPath(), {QStringLiteral("LingualDir")}));
        languageTableInstance()->setLanguage(1);
        QCOMPARE(languageTableInstance()->codeById(1), QStringLiteral("affirm"));
    }

    void lookupsFromAThreadDuringSwitches()
    {
        // A report thread resolves text references while the GUI thread switches languages.
        std::atomic<bool> stop{false};
        std::atomic<int> lookups{0};
        // The reader loops until stop is set, and lookups proves it actually ran. The test passes
        // if nothing crashes and the reader ends within 10 s.
        std::unique_ptr<QThread> reader(QThread::create([&] {
            short id = 0;
            while (!stop.load()) {
                languageTableInstance()->codeByRef(QStringLiteral("@250"), &id);
                ++lookups;
            }
        }));
        reader->start();
        // 200 switches alternate between Chinese and English while the reader runs.
        for (int i = 0; i < 200; ++i)
            languageTableInstance()->setLanguage(uchar(i % 2));
        // stop is set before the wait, otherwise the reader would never leave its loop.
        stop = true;
        QVERIFY(reader->wait(10000));
        QVERIFY(lookups.load() > 0);
    }
};

VORTAN_TEST_MAIN(TestLanguage)
#include "tst_language.moc"
