/*
 * Qt Test cases for the settings page and the platform helpers it leans on: the data.ini file in
 * the application folder, the autostart desktop entry, URL opening, running a tool, and the
 * single-instance lock. initTestCase builds an isolated install once and scales the Clock; init
 * runs before every case and removes the ini, the autostart entry and any file blocking its
 * folder, resets the language to index 0 and drops any URL handler, so cases do not see each
 * other's files. Each page is built after its files are arranged, because the page reads the ini
 * and the entry when it is constructed. Combo boxes are driven through pick, which emits activated
 * as a user choice does.
 */
#include "TestSupport.h"

#include "base/CommonHelpers.h"
#include "InerWidget.h"
#include "MainWidget.h"
#include "QGlobalSetWidget.h"
#include "base/QXM_Process.h"
#include "platform/Autostart.h"
#include "platform/Clock.h"
#include "platform/Shell.h"
#include "platform/SingleInstance.h"

#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QSysInfo>

class TestSettings : public QObject
{
    Q_OBJECT

private:
    // Owns the isolated install for the whole run; created in initTestCase and never replaced.
    std::unique_ptr<TestSupport::TestInstall> install;

    QString iniPath() { return appDirPath() + QStringLiteral("/data.ini"); }

    // Opens the file afresh on every call; a missing key gives an invalid QVariant, which
    // failedAutostartWriteKeepsTheBoxAndTheSetting relies on.
    QVariant saved(const QString &key)
    {
        QSettings ini(iniPath(), QSettings::IniFormat);
        return ini.value(key);
    }

    // sync() puts the value on disk before the caller constructs a page, which reads the file at
    // that point.
    void save(const QString &key, const QVariant &value)
    {
        QSettings ini(iniPath(), QSettings::IniFormat);
        ini.setValue(key, value);
        ini.sync();
    }

    // setCurrentIndex alone does not emit activated, the signal for a user's choice; invoking it
    // by name with an int emits activated(int) as a click on the item would.
    static void pick(QComboBox *box, int index)
    {
        box->setCurrentIndex(index);
        QMetaObject::invokeMethod(box, "activated", Q_ARG(int, index));
    }

    // Gives an empty string when the file cannot be opened, so a missing Log.txt makes the
    // contains() checks fail rather than abort the case.
    QString readFile(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(f.readAll());
    }

    // True only if the file opened and every byte of text was written; Truncate replaces any
    // earlier entry completely.
    static bool writeTextFile(const QString &path, const char *text)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == qint64(qstrlen(text));
    }

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall({QStringLiteral("LingualDir")}));
        QVERIFY(install->isValid());
        // A scale of 0.01 shortens the code's Clock-based waits to a hundredth of their length.
        Clock::setScale(0.01);
        // The autostart entry goes under the private XDG_CONFIG_HOME of this test.
        QVERIFY(Autostart::entryPath().startsWith(TestSupport::isolatedRoot()));
    }

    void init()
    {
        // data.ini can be a plain file or, after failedSettingsWriteIsLogged, a folder of that
        // name; both lines are needed to remove either.
        QFile::remove(iniPath());
        QDir(iniPath()).removeRecursively();
        QFile::remove(Autostart::entryPath());
        const QString folder = QFileInfo(Autostart::entryPath()).absolutePath();
        // failedAutostartWriteKeepsTheBoxAndTheSetting puts a file where the autostart folder
        // belongs; it is removed here if that case stopped early.
        if (QFileInfo(folder).isFile())
            QFile::remove(folder);
        languageTableInstance()->setLanguage(0);
        // An empty handler returns URL opening to its default after
        // webButtonsOpenTheConfiguredPages.
        Shell::setOpenUrlHandler({});
    }

    void firstStartDefaults()
    {
        // With no ini and no entry: language index 0, close box index 1 (not to the tray) and
        // start box index 1 (no autostart).
        QGlobalSetWidget page;
        InerWidget *body = page.body();
        QCOMPARE(body->languageBox()->currentText(), QStringLiteral("中文简体"));
        QCOMPARE(body->languageBox()->count(), 2);
        QCOMPARE(body->languageBox()->itemText(1), QStringLiteral("English"));
        QCOMPARE(body->closeBox()->currentIndex(), 1);
        QCOMPARE(body->startBox()->currentIndex(), 1);
        QVERIFY(!page.closeToTray());
        QCOMPARE(body->closeBox()->itemText(1), languageTableInstance()->codeById(98));
        QVERIFY(page.testAttribute(Qt::WA_DeleteOnClose));
    }

    // The start box follows whether the entry file exists, not the saved OpenAutoStart value.
    void savedChoicesAreShown()
    {
        save(QStringLiteral("system/TrayIcon"), true);
        save(QStringLiteral("system/Languageindex"), 1);
        // The saved start choice says on, but no entry exists: the box shows what is there.
        save(QStringLiteral("system/OpenAutoStart"), true);
        QGlobalSetWidget page;
        QVERIFY(page.closeToTray());
        // Close box index 0 stands for closing to the tray, index 1 for not.
        QCOMPARE(page.body()->closeBox()->currentIndex(), 0);
        QCOMPARE(page.body()->languageBox()->currentIndex(), 1);
        QCOMPARE(page.body()->startBox()->currentIndex(), 1);
    }

    // Hand-edited or damaged values: only what the close box writes, or a number, turns closing
    // to the tray on; a language index that names no language shows Chinese, as the window does.
    void storedValuesAsRead_data()
    {
        QTest::addColumn<QByteArray>("tray");
        QTest::addColumn<QByteArray>("language");
        QTest::addColumn<bool>("toTray");
        QTest::addColumn<int>("languageIndex");
        QTest::newRow("as written") << QByteArray("true") << QByteArray("1") << true << 1;
        QTest::newRow("off as written") << QByteArray("false") << QByteArray("0") << false << 0;
        // These rows expect 257 and 256 to show the same languages as 1 and 0, while 999 names no
        // language and falls back to index 0.
        QTest::newRow("numbers") << QByteArray("1") << QByteArray("257") << true << 1;
        QTest::newRow("zero") << QByteArray("0") << QByteArray("256") << false << 0;
        QTest::newRow("not a number") << QByteArray("abc") << QByteArray("abc") << false << 0;
        QTest::newRow("empty") << QByteArray("") << QByteArray("") << false << 0;
        QTest::newRow("out of range") << QByteArray("yes") << QByteArray("999") << false << 0;
    }

    void storedValuesAsRead()
    {
        QFETCH(QByteArray, tray);
        QFETCH(QByteArray, language);
        QFETCH(bool, toTray);
        QFETCH(int, languageIndex);
        QFile file(iniPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The ini is written by hand so the values reach the page raw, as a user's edit would
        // leave them, and not as QSettings would format them.
        file.write("[system]\nTrayIcon=" + tray + "\nLanguageindex=" + language + "\n");
        file.close();
        QGlobalSetWidget page;
        QCOMPARE(page.closeToTray(), toTray);
        QCOMPARE(page.body()->closeBox()->currentIndex(), toTray ? 0 : 1);
        QCOMPARE(page.body()->languageBox()->currentIndex(), languageIndex);
    }

    void closeBoxWritesTheTraySetting()
    {
        QGlobalSetWidget page;
        pick(page.body()->closeBox(), 0);
        QVERIFY(page.closeToTray());
        // The tray choice is stored as the text "true" or "false", not as a number.
        QCOMPARE(saved(QStringLiteral("system/TrayIcon")).toString(), QStringLiteral("true"));
        pick(page.body()->closeBox(), 1);
        QVERIFY(!page.closeToTray());
        QCOMPARE(saved(QStringLiteral("system/TrayIcon")).toString(), QStringLiteral("false"));
    }

    void startBoxWritesAndRemovesTheEntry()
    {
        QGlobalSetWidget page;
        // Index 0 turns autostart on, which writes the desktop entry at once.
        pick(page.body()->startBox(), 0);
        QVERIFY(Autostart::isEnabled());
        const QString entry = readFile(Autostart::entryPath());
        QVERIFY(entry.startsWith(QStringLiteral("[Desktop Entry]\n")));
        QVERIFY(entry.contains(QStringLiteral("\nType=Application\n")));
        QVERIFY(entry.contains(QStringLiteral("\nName=") + QCoreApplication::applicationName() + "\n"));
        // The program path goes in double quotes, so a path holding spaces stays one word.
        QVERIFY(entry.contains(QStringLiteral("\nExec=\"") + QCoreApplication::applicationFilePath()
                               + QStringLiteral("\"\n")));
        QCOMPARE(saved(QStringLiteral("system/OpenAutoStart")).toString(), QStringLiteral("true"));
        {
            // A new page shows the entry.
            QGlobalSetWidget again;
            // The inner block destroys the second page before the first page is used again.
            QCOMPARE(again.body()->startBox()->currentIndex(), 0);
        }
        // Index 1 deletes the entry and saves "false".
        pick(page.body()->startBox(), 1);
        QVERIFY(!Autostart::isEnabled());
        QCOMPARE(saved(QStringLiteral("system/OpenAutoStart")).toString(), QStringLiteral("false"));
    }

    void failedAutostartWriteKeepsTheBoxAndTheSetting()
    {
        // The autostart folder can't be made: a file stands in its place.
        const QString folder = QFileInfo(Autostart::entryPath()).absolutePath();
        // Any real folder is removed first, so the empty file can take its name.
        QDir(folder).removeRecursively();
        {
            QFile blocker(folder);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        QGlobalSetWidget page;
        QCOMPARE(page.body()->startBox()->currentIndex(), 1);
        pick(page.body()->startBox(), 0);
        // The failed write puts the box back to index 1 and saves nothing.
        QCOMPARE(page.body()->startBox()->currentIndex(), 1);
        QVERIFY(!saved(QStringLiteral("system/OpenAutoStart")).isValid());
        // The failure is reported only in Log.txt in the application folder.
        QVERIFY(readFile(appDirPath() + QStringLiteral("/Log.txt")).contains(QStringLiteral("autostart")));
        QFile::remove(folder);
    }

    void failedSettingsWriteIsLogged()
    {
        // A folder named data.ini makes every write of the settings file fail.
        QVERIFY(QDir().mkpath(iniPath())); // a folder where the file should be
        QGlobalSetWidget page;
        pick(page.body()->closeBox(), 0);
        QVERIFY(readFile(appDirPath() + QStringLiteral("/Log.txt"))
                    .contains(QStringLiteral("data.ini: writing system/TrayIcon failed")));
        QDir(iniPath()).removeRecursively();
    }

    void entryOfAnotherInstallationIsRewritten()
    {
        QVERIFY(Autostart::enable(QStringLiteral("/old/place/VORTAN HUB")));
        // execValue wraps the path in quotes; with a space and no special characters nothing else
        // changes.
        QCOMPARE(Autostart::currentExecValue(), QStringLiteral("\"/old/place/VORTAN HUB\""));
        // Constructing the page points the entry at the running program while keeping it enabled.
        QGlobalSetWidget page;
        QCOMPARE(Autostart::currentExecValue(),
                 Autostart::execValue(QCoreApplication::applicationFilePath()));
        QCOMPARE(page.body()->startBox()->currentIndex(), 0);
        // The desktop's own startup tool keeps its choices in the same entry (one that the user
        // switched off there, say): the hub moved elsewhere changes the program and nothing else.
        QVERIFY(writeTextFile(Autostart::entryPath(),
                              "# made by the hub\n[Desktop Entry]\nType=Application\nName=VORTAN HUB\n"
                              "Exec=\"/old/place/VORTAN HUB\"\nX-GNOME-Autostart-enabled=false\nHidden=true\n"
                              "Comment[de]=Tastatur\n\n[Desktop Action Other]\nExec=other\n"));
        {
            // Constructing a page is enough to rewrite the entry; the block destroys it at once.
            QGlobalSetWidget moved;
        }
        // Only the Exec line of the main group changes; the leading comment, the other keys and
        // the second group keep their exact text.
        QCOMPARE(readFile(Autostart::entryPath()),
                 QStringLiteral("# made by the hub\n[Desktop Entry]\nType=Application\nName=VORTAN HUB\nExec=")
                     + Autostart::execValue(QCoreApplication::applicationFilePath())
                     + QStringLiteral("\nX-GNOME-Autostart-enabled=false\nHidden=true\nComment[de]=Tastatur\n\n"
                                      "[Desktop Action Other]\nExec=other\n"));
        // An entry without a program of its own gets one.
        QVERIFY(writeTextFile(Autostart::entryPath(), "[Desktop Entry]\nType=Application\nHidden=true\n"));
        // With no Exec key, refresh inserts one right after the group header, ahead of the keys
        // already there.
        QVERIFY(Autostart::refresh(QCoreApplication::applicationFilePath()));
        QCOMPARE(readFile(Autostart::entryPath()),
                 QStringLiteral("[Desktop Entry]\nExec=") + Autostart::execValue(QCoreApplication::applicationFilePath())
                     + QStringLiteral("\nType=Application\nHidden=true\n"));
        // No entry: nothing is created.
        QVERIFY(Autostart::disable());
        // With no entry, refresh still reports success and creates no file.
        QVERIFY(Autostart::refresh(QCoreApplication::applicationFilePath()));
        QVERIFY(!Autostart::isEnabled());
    }

    void execValueEscaping_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("exec");
        QTest::newRow("space") << QStringLiteral("/home/u/VORTAN/VORTAN HUB")
                               << QStringLiteral("\"/home/u/VORTAN/VORTAN HUB\"");
        // Each of $, the double quote and the backtick gets two backslashes before it, so "/a$b/h"
        // becomes "/a\\$b/h" inside the quotes.
        QTest::newRow("dollar") << QStringLiteral("/a$b/h") << QStringLiteral("\"/a\\\\$b/h\"");
        QTest::newRow("quote") << QStringLiteral("/a\"b/h") << QStringLiteral("\"/a\\\\\"b/h\"");
        QTest::newRow("backtick") << QStringLiteral("/a`b/h") << QStringLiteral("\"/a\\\\`b/h\"");
        // A single backslash becomes four.
        QTest::newRow("backslash") << QStringLiteral("/a\\b/h") << QStringLiteral("\"/a\\\\\\\\b/h\"");
        // A percent sign is doubled: "/100%/h" gives "/100%%/h".
        QTest::newRow("percent") << QStringLiteral("/100%/h") << QStringLiteral("\"/100%%/h\"");
        // A newline becomes the two characters backslash and n.
        QTest::newRow("newline") << QStringLiteral("/a\nb/h") << QStringLiteral("\"/a\\nb/h\"");
    }

    void execValueEscaping()
    {
        QFETCH(QString, path);
        QFETCH(QString, exec);
        QCOMPARE(Autostart::execValue(path), exec);
    }

    void languageSwitchOnThePage()
    {
        languageTableInstance()->setLanguage(0);
        // A whole main window is built, so the page's language change goes through the window and
        // its language table.
        MainWidget window;
        InerWidget *body = window.mGlobalSetWidget->body();
        // The close box is set to index 0 first, so the case can show that choices survive the
        // switch.
        pick(body->closeBox(), 0);
        QCOMPARE(body->label("BigLabel_1")->text(), languageTableInstance()->codeById(63));
        const QString chineseTitle = body->label("BigLabel_1")->text();
        const QString chineseOn = body->closeBox()->itemText(0);

        QSignalSpy langual(&window, &MainWidget::LangualChange);
        QSignalSpy table(languageTableInstance(), &QXM_Process::LanguageChange);
        QString titleWhenSwitched, tableWhenSwitched;
        // Runs when the page asks for the new language; it records the title and the table's text
        // at that moment, before the page has refreshed.
        connect(window.mGlobalSetWidget, &QGlobalSetWidget::SetCurrLanguage, this, [&](uchar lan) {
            QCOMPARE(lan, uchar(1));
            titleWhenSwitched = body->label("BigLabel_1")->text();
            tableWhenSwitched = languageTableInstance()->codeById(1);
        });
        pick(body->languageBox(), 1);
        QCOMPARE(saved(QStringLiteral("system/Languageindex")).toInt(), 1);
        // The main window switched first, then the page refreshed.
        QCOMPARE(tableWhenSwitched, QStringLiteral("affirm"));
        // The page's own title has not changed yet at that point.
        QCOMPARE(titleWhenSwitched, chineseTitle);
        // Each signal is emitted exactly once for one pick.
        QCOMPARE(langual.count(), 1);
        QCOMPARE(table.count(), 1);
        QCOMPARE(body->label("BigLabel_1")->text(), QStringLiteral("langual Settings"));
        QCOMPARE(body->websiteButton()->text(), QStringLiteral("VORTAN website"));
        // The version line joins two table texts around the version number.
        QCOMPARE(body->versionLabel()->text(),
                 languageTableInstance()->codeById(71) + QStringLiteral(" 1.0.2 ")
                     + languageTableInstance()->codeById(314));
        // The boxes keep their choices; their items change language.
        QCOMPARE(body->closeBox()->currentIndex(), 0);
        QCOMPARE(body->startBox()->currentIndex(), 1);
        QCOMPARE(body->closeBox()->itemText(0), QStringLiteral("On"));
        QVERIFY(chineseOn != QStringLiteral("On"));
        // The forms' literals stay.
        QCOMPARE(body->languageBox()->itemText(0), QStringLiteral("中文简体"));
    }

    void webButtonsOpenTheConfiguredPages()
    {
        QList<QUrl> opened;
        // The handler replaces real URL opening and returns true, which stands for success.
        Shell::setOpenUrlHandler([&](const QUrl &url) {
            opened << url;
            return true;
        });
        QGlobalSetWidget page;
        page.body()->websiteButton()->click();
        page.body()->updateButton()->click();
        QCOMPARE(opened.size(), 2);
        // The expected URLs come from build-time macros, not from the ini.
        QCOMPARE(opened.at(0), QUrl(QStringLiteral(VORTAN_WEBSITE_URL)));
        QCOMPARE(opened.at(1), QUrl(QStringLiteral(VORTAN_UPDATE_URL)));
        Shell::setOpenUrlHandler({});
    }

    void toolRunsWithoutAShell()
    {
        // runTool reports whether the tool succeeded: true for /bin/true, false for /bin/false and
        // for a program that does not exist.
        QVERIFY(Shell::runTool(QStringLiteral("/bin/true"), QStringLiteral("3")));
        QVERIFY(!Shell::runTool(QStringLiteral("/bin/false"), QStringLiteral("3")));
        QVERIFY(!Shell::runTool(appDirPath() + QStringLiteral("/ResetSysidlerWheelValue"),
                                QStringLiteral("3")));
        // The value is one argument, never shell text.
        const QString marker = appDirPath() + QStringLiteral("/marker");
        // The text goes to echo unchanged as one argument; echo succeeds and no marker file
        // appears, so no shell ran it.
        QVERIFY(Shell::runTool(QStringLiteral("/bin/echo"), QStringLiteral("$(touch ") + marker + ")"));
        QVERIFY(!QFileInfo::exists(marker));
    }

    void singleInstanceLock()
    {
        const QString name = QStringLiteral("VORTAN HUB test");
        SingleInstance first(name);
        // The lock lives under the isolated root and is named after the instance name plus
        // ".lock".
        QVERIFY(first.lockFilePath().startsWith(TestSupport::isolatedRoot()));
        QVERIFY(first.lockFilePath().endsWith(QStringLiteral("/VORTAN HUB test.lock")));
        QVERIFY(first.tryLock());
        SingleInstance second(name);
        // A second holder of the same name cannot lock while the first holds it, and can once the
        // first releases.
        QVERIFY(!second.tryLock());
        first.release();
        QVERIFY(second.tryLock());
        second.release();
    }

    // Without a runtime folder the lock goes to the temporary folder. A TMPDIR naming a folder
    // that is not there gave no temporary folder at all, and the lock went to "/", which a user
    // cannot write: the hub did not start. It now goes to /tmp, as the C library's files do.
    void lockWithoutRuntimeOrTemporaryFolder_data()
    {
        QTest::addColumn<QString>("tmpdir");
        QTest::addColumn<QString>("folder");
        const QString there = TestSupport::isolatedRoot() + QStringLiteral("/tmp-there");
        QTest::newRow("temporary folder there") << there << there;
        QTest::newRow("temporary folder gone") << TestSupport::isolatedRoot() + QStringLiteral("/tmp-gone")
                                               << QStringLiteral("/tmp");
    }
    void lockWithoutRuntimeOrTemporaryFolder()
    {
        QFETCH(QString, tmpdir);
        QFETCH(QString, folder);
        // Only the "there" folder is made; the "gone" row's folder never exists.
        QDir().mkpath(TestSupport::isolatedRoot() + QStringLiteral("/tmp-there"));
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray tmp = qgetenv("TMPDIR");
        // A relative XDG_RUNTIME_DIR counts as no runtime folder, which sends the lock to the
        // temporary folder.
        qputenv("XDG_RUNTIME_DIR", "relative");
        qputenv("TMPDIR", QFile::encodeName(tmpdir));
        const QString path = SingleInstance::lockFilePathFor(QStringLiteral("VORTAN HUB test"));
        // The environment is restored before QCOMPARE, which returns on failure and would
        // otherwise leave it changed for later cases.
        qputenv("XDG_RUNTIME_DIR", runtime);
        qputenv("TMPDIR", tmp);
        QCOMPARE(path, folder + QStringLiteral("/VORTAN HUB test.lock"));
    }

    void staleLockOfACrashedHubIsTakenOver()
    {
        // A process that has ended left its lock behind.
        QProcess gone;
        // The process has finished when its pid is taken, so that pid names no running process.
        gone.start(QStringLiteral("/bin/true"), QStringList());
        QVERIFY(gone.waitForStarted());
        const qint64 pid = gone.processId();
        QVERIFY(gone.waitForFinished());
        const QString name = QStringLiteral("VORTAN HUB stale");
        const QString path = SingleInstance::lockFilePathFor(name);
        {
            QFile lock(path);
            QVERIFY(lock.open(QIODevice::WriteOnly));
            // The lock is written with the finished pid, "true" and this machine's host name, one
            // per line.
            lock.write(QByteArray::number(pid) + "\ntrue\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        }
        SingleInstance instance(name);
        // The lock left by the finished process is taken over, not refused.
        QVERIFY(instance.tryLock());
    }
};

VORTAN_TEST_MAIN(TestSettings)
#include "tst_settings.moc"
