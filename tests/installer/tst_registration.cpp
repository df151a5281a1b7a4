// The uninstall record, the desktop entries that stand for the shortcuts and the ".ini"
// association, in a private home that starts without a desktop or applications folder.

#include "InstallerTestSupport.h"

#include "Registration.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest/QtTest>

using namespace InstallerTest;

// Each private slot below is a test function that QtTest runs in declaration order, calling init
// before each one; the tests share the test home, so anything a test leaves behind in the desktop
// folder, the applications folder or the record file is cleared by init.
class TestRegistration : public QObject
{
    Q_OBJECT

private:
    // The desktop and menu folders as they sit under the test home; tests compare written paths
    // against these and check whether they exist.
    QString desktop() const { return homePath() + QStringLiteral("/Desktop"); }
    QString apps() const { return homePath() + QStringLiteral("/.local/share/applications"); }

private slots:
    // Starts each test with no Desktop folder, no applications folder and no uninstall record, so
    // a file left by an earlier test cannot make a later existence check pass or a fresh-home
    // check fail.
    void init()
    {
        QDir(desktop()).removeRecursively();
        QDir(apps()).removeRecursively();
        QFile::remove(Registration::uninstallRecordPath());
    }

    void recordRoundTrip()
    {
        // The record path is fixed under the home's data folder, so the uninstaller can find it
        // without knowing where the program was installed.
        QCOMPARE(Registration::uninstallRecordPath(),
                 homePath() + QStringLiteral("/.local/share/VORTAN/uninstall.ini"));
        Registration::UninstallRecord none;
        // Before any write the file is absent, and reading reports false instead of returning an
        // empty record.
        QVERIFY(!Registration::readUninstallRecord(none));

        Registration::UninstallRecord r;
        r.displayIcon = QStringLiteral("/opt/my apps/VORTAN/VORTANlogo.png");
        r.displayName = QStringLiteral("VORTAN HUB");
        r.displayVersion = QStringLiteral("1.1.0.1");
        r.publisher = QStringLiteral("VORTAN");
        r.uninstallString = QStringLiteral("\"/opt/my apps/VORTAN/UnInstall\"");
        r.installPath = QStringLiteral("/opt/my apps/VORTAN");
        r.exeName = QStringLiteral("VORTAN HUB");
        QVERIFY(Registration::writeUninstallRecord(r));

        // The file holds the seven keys as plain strings.
        QSettings raw(Registration::uninstallRecordPath(), QSettings::IniFormat);
        // QSettings lists keys outside the General group as "Group/Key", so exactly seven keys
        // read back by bare name means all seven sit at the top level with nothing extra.
        QCOMPARE(raw.allKeys().size(), 7);
        QCOMPARE(raw.value(QStringLiteral("UninstallString")).toString(), r.uninstallString);
        QCOMPARE(raw.value(QStringLiteral("InstallPath")).toString(), r.installPath);

        // A second write replaces every value.
        Registration::UninstallRecord second = r;
        second.installPath = QStringLiteral("/srv/VORTAN");
        second.exeName = QStringLiteral("Other");
        QVERIFY(Registration::writeUninstallRecord(second));
        Registration::UninstallRecord back;
        QVERIFY(Registration::readUninstallRecord(back));
        QCOMPARE(back.installPath, second.installPath);
        QCOMPARE(back.exeName, second.exeName);
        QCOMPARE(back.displayIcon, r.displayIcon);
    }

    void unwritableRecordIsReported()
    {
        // A file where the record's folder should be.
        const QString folder = QFileInfo(Registration::uninstallRecordPath()).absolutePath();
        // The record's folder is removed first so that writeFile can put a plain file at that
        // path.
        QDir(folder).removeRecursively();
        QVERIFY(writeFile(folder, "not a folder"));
        // Even a default record must fail here, because the folder cannot be made when a file
        // stands at its path.
        QVERIFY(!Registration::writeUninstallRecord(Registration::UninstallRecord()));
        // The blocking file is removed so later tests can create the folder again.
        QFile::remove(folder);
    }

    void installedFilesBelongToTheirFolder()
    {
        const QString path = Registration::installedFilesPath();
        QCOMPARE(path, homePath() + QStringLiteral("/.local/share/VORTAN/installed-files.json"));
        QFile::remove(path);
        QStringList back{QStringLiteral("stale")};
        QVERIFY(!Registration::readInstalledFiles(QStringLiteral("/opt/VORTAN"), back));
        QVERIFY(back.isEmpty());

        // Names with blanks, commas, quotes and line breaks come back as they were written.
        const QStringList files{QStringLiteral("Products/"), QStringLiteral("VORTAN HUB"),
                                QStringLiteral("a, \"b\".ini"), QStringLiteral("line\nbreak"),
                                QStringLiteral("宏/一.xml")};
        // The list is stored together with the folder it belongs to.
        QVERIFY(Registration::writeInstalledFiles(QStringLiteral("/opt/my apps/VORTAN"), files));
        QVERIFY(Registration::readInstalledFiles(QStringLiteral("/opt/my apps/VORTAN"), back));
        QCOMPARE(back, files);
        // Doubled and trailing slashes still match, so the folder must be compared in a normalised
        // form.
        QVERIFY(Registration::readInstalledFiles(QStringLiteral("/opt/my apps//VORTAN/"), back));
        // A list made for another folder is no list for this one.
        QVERIFY(!Registration::readInstalledFiles(QStringLiteral("/opt/VORTAN"), back));
        // A folder mismatch also empties the output list.
        QVERIFY(back.isEmpty());

        // A damaged list counts as none; a list whose entries leave the folder loses those.
        for (const QByteArray &damaged : {QByteArray(), QByteArray("{\"InstallPath\": \"/x\", \"Files\": [\"a\""),
                                          QByteArray("[\"a\"]"), QByteArray("{\"InstallPath\": \"/x\"}"),
                                          QByteArray("{\"Files\": [\"a\"]}")}) {
            // The cases are an empty file, truncated JSON, an array at the top level, an object
            // with no Files and an object with no InstallPath; each must read as no list. QVERIFY2
            // prints the bytes of the case that fails.
            QVERIFY(writeFile(path, damaged));
            QVERIFY2(!Registration::readInstalledFiles(QStringLiteral("/x"), back), damaged.constData());
        }
        // Of these entries only "a/b" and "c/" may survive: "../up" and "a/../../up" climb out,
        // "/abs" is absolute, "./a", "a//b" and "" are not in plain form, and 7 is not a string.
        QVERIFY(writeFile(path, "{\"InstallPath\": \"/x\", \"Files\": [\"a/b\", \"../up\", \"/abs\", \"a/../../up\", "
                                "\"./a\", \"a//b\", \"\", 7, \"c/\"]}"));
        QVERIFY(Registration::readInstalledFiles(QStringLiteral("/x"), back));
        // The read succeeds with just the surviving entries, in their written order.
        QCOMPARE(back, QStringList() << "a/b" << "c/");

        // A list that cannot be stored is reported (a file where its folder should be).
        const QString folder = QFileInfo(path).absolutePath();
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(writeFile(folder, "not a folder"));
        QVERIFY(!Registration::writeInstalledFiles(QStringLiteral("/x"), QStringList() << "a"));
        QFile::remove(folder);
    }

    void shortcutNames_data()
    {
        QTest::addColumn<QString>("exeName");
        QTest::addColumn<QString>("expected");
        // The expected names show that only a trailing lowercase ".exe" is dropped before
        // ".desktop" is appended: "a.exe.b" keeps its middle ".exe", and "HUB.EXE" keeps its
        // suffix because the match is case-sensitive.
        QTest::newRow("linux name") << "VORTAN HUB" << "VORTAN HUB.desktop";
        QTest::newRow("windows name") << "VORTAN HUB.exe" << "VORTAN HUB.desktop";
        QTest::newRow("only a trailing .exe") << "a.exe.b" << "a.exe.b.desktop";
        QTest::newRow("upper case stays") << "HUB.EXE" << "HUB.EXE.desktop";
    }
    void shortcutNames()
    {
        QFETCH(QString, exeName);
        QFETCH(QString, expected);
        QCOMPARE(Registration::shortcutFileName(exeName), expected);
    }

    void execQuoting_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        // A blank needs nothing beyond the surrounding double quotes.
        QTest::newRow("blank") << "/home/u/VORTAN/VORTAN HUB" << "\"/home/u/VORTAN/VORTAN HUB\"";
        // Following the Desktop Entry rules, each of " ` $ first gets one backslash for Exec
        // quoting, and string escaping then doubles that backslash, so each reserved character
        // ends up with two backslashes in front of it.
        QTest::newRow("reserved characters") << "/a\"b`c$d" << "\"/a\\\\\"b\\\\`c\\\\$d\"";
        // One backslash becomes two under Exec quoting and four after string escaping.
        QTest::newRow("backslash") << "/a\\b" << "\"/a\\\\\\\\b\"";
        // A literal percent is doubled so it is not read as a field code such as %f.
        QTest::newRow("percent") << "/50%/x" << "\"/50%%/x\"";
    }
    void execQuoting()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(Registration::quoteExecArgument(path), expected);
    }

    void freshHomeGetsNoDesktopShortcut()
    {
        QVERIFY(Registration::desktopFolder().isEmpty());
        QVERIFY(!Registration::writeDesktopShortcut("VORTAN HUB", "VORTAN HUB", "/x/VORTAN HUB", "/x", "/x/i.png"));
        QVERIFY(!QFileInfo::exists(desktop()));
        // The menu entry's folder is made with its parents.
        QVERIFY(!QFileInfo::exists(apps()));
        // The menu entry, unlike the desktop shortcut, creates applications/VORTAN together with
        // every missing parent.
        QVERIFY(Registration::writeStartMenuShortcut("VORTAN HUB", "VORTAN HUB", "/x/VORTAN HUB", "/x", "/x/i.png"));
        QVERIFY(QFileInfo(apps() + QStringLiteral("/VORTAN/VORTAN HUB.desktop")).isFile());
    }

    void shortcutsAreLaunchers()
    {
        // The desktop folder is created here so the desktop shortcut has somewhere to go.
        QVERIFY(QDir().mkpath(desktop()));
        // A `$` in the folder name shows which keys are escaped: only Exec, while Path and Icon
        // keep the raw text.
        const QString dir = QStringLiteral("/home/u/My $stuff/VORTAN");
        QVERIFY(Registration::writeDesktopShortcut("VORTAN HUB", "VORTAN HUB", dir + "/VORTAN HUB", dir,
                                                   dir + "/VORTANlogo.png"));
        QVERIFY(Registration::writeStartMenuShortcut("VORTAN HUB", "VORTAN HUB", dir + "/VORTAN HUB", dir,
                                                     dir + "/VORTANlogo.png"));
        for (const QString &path : {desktop() + QStringLiteral("/VORTAN HUB.desktop"),
                                    apps() + QStringLiteral("/VORTAN/VORTAN HUB.desktop")}) {
            const QFileInfo info(path);
            // Both shortcuts must be regular files, not symbolic links.
            QVERIFY2(info.isFile() && !info.isSymLink(), qPrintable(path));
            // Mode 0755: read, write and execute for the owner, read and execute for group and
            // others; the User flags repeat the owner flags because the test runs as the file's
            // owner.
            const QFileDevice::Permissions mode0755 = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                | QFileDevice::ExeOwner | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser
                | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
            QCOMPARE(info.permissions(), mode0755);
            // The whole text is compared, so key order, the trailing newline and the absence of
            // any further keys are all fixed.
            QCOMPARE(QString::fromUtf8(readFile(path)),
                     QStringLiteral("[Desktop Entry]\nType=Application\nName=VORTAN HUB\n"
                                    "Exec=\"/home/u/My \\\\$stuff/VORTAN/VORTAN HUB\"\n"
                                    "Path=/home/u/My $stuff/VORTAN\nIcon=/home/u/My $stuff/VORTAN/VORTANlogo.png\n"
                                    "Terminal=false\n"));
        }

        // Removal only under a plain name: a name that climbs out deletes nothing.
        QVERIFY(writeFile(homePath() + QStringLiteral("/victim.desktop"), "keep"));
        // Removal joins the name onto the desktop folder, and "../victim" would reach
        // home/victim.desktop from there; the file must survive.
        Registration::removeShortcuts(QStringLiteral("../victim"));
        QVERIFY(QFileInfo::exists(homePath() + QStringLiteral("/victim.desktop")));
        // Removal takes the executable name and maps it the same way shortcutFileName does, so
        // passing the ".exe" form deletes both entries.
        Registration::removeShortcuts(QStringLiteral("VORTAN HUB.exe"));
        QVERIFY(!QFileInfo::exists(desktop() + QStringLiteral("/VORTAN HUB.desktop")));
        QVERIFY(!QFileInfo::exists(apps() + QStringLiteral("/VORTAN/VORTAN HUB.desktop")));
        // Only the entry file is deleted; its menu folder stays in place.
        QVERIFY(QFileInfo(apps() + QStringLiteral("/VORTAN")).isDir()); // the folder stays
    }

    // A relative XDG_DATA_HOME is invalid, and the desktop reads ~/.local/share in its place: the
    // record, the file list and the menu entry go there too, not below the installer's current
    // folder, where the desktop never looks and the next install, started elsewhere, finds nothing.
    void relativeDataHomeMeansTheDefault()
    {
        QTemporaryDir cwd;
        QVERIFY(cwd.isValid());
        const QString before = QDir::currentPath();
        // The original value is saved so it can be restored once the paths have been worked out.
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        QVERIFY(QDir::setCurrent(cwd.path()));
        qputenv("XDG_DATA_HOME", "relative-data");
        const QString share = homePath() + QStringLiteral("/.local/share");
        const QString record = Registration::uninstallRecordPath();
        const QString files = Registration::installedFilesPath();
        const QString menu = Registration::startMenuFolder();
        Registration::UninstallRecord r;
        r.installPath = QStringLiteral("/x/VORTAN");
        r.exeName = QStringLiteral("VORTAN HUB");
        const bool recordWritten = Registration::writeUninstallRecord(r);
        const bool menuWritten =
            Registration::writeStartMenuShortcut("VORTAN HUB", "VORTAN HUB", "/x/VORTAN HUB", "/x", "/x/i.png");
        qputenv("XDG_DATA_HOME", dataHome);
        QVERIFY(QDir::setCurrent(before));

        QCOMPARE(record, share + QStringLiteral("/VORTAN/uninstall.ini"));
        QCOMPARE(files, share + QStringLiteral("/VORTAN/installed-files.json"));
        QCOMPARE(menu, share + QStringLiteral("/applications/VORTAN"));
        QVERIFY(recordWritten);
        QVERIFY(menuWritten);
        QVERIFY(QFileInfo(share + QStringLiteral("/VORTAN/uninstall.ini")).isFile());
        QVERIFY(QFileInfo(apps() + QStringLiteral("/VORTAN/VORTAN HUB.desktop")).isFile());
        // Hidden is included so that a relative ".local" or "relative-data" tree would also show
        // up as a leftover.
        QCOMPARE(QDir(cwd.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    void desktopThatIsTheHomeFolderGetsNothing()
    {
        // xdg-user-dirs sends the desktop to the home folder when it has none of its own.
        QVERIFY(writeFile(homePath() + QStringLiteral("/.config/user-dirs.dirs"), "XDG_DESKTOP_DIR=\"$HOME/\"\n"));
        QVERIFY(Registration::desktopFolder().isEmpty());
        // The file is removed so later tests again see a home with no desktop setting.
        QFile::remove(homePath() + QStringLiteral("/.config/user-dirs.dirs"));
    }

    void iniAssociation()
    {
        // Debian's MIME database gives *.ini no type of its own; a user package that does lets the
        // entry be written. It has to exist before the database is first read.
        QVERIFY(writeFile(homePath() + QStringLiteral("/.local/share/mime/packages/test-ini.xml"),
                          "<?xml version=\"1.0\"?>\n"
                          "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                          "  <mime-type type=\"text/x-test-ini\"><glob pattern=\"*.ini\" weight=\"90\"/></mime-type>\n"
                          "</mime-info>\n"));
        QTemporaryDir install;
        const QString tool = install.path() + QStringLiteral("/RevoraRuzeVuzu");
        // The association entry is expected in the applications folder, under the name
        // Registration supplies.
        const QString entry = apps() + QLatin1Char('/') + Registration::iniAssociationFileName();

        // Without the tool nothing is written.
        QVERIFY(!Registration::registerIniAssociation(tool));
        QVERIFY(!QFileInfo::exists(entry));

        QVERIFY(writeFile(tool, "#!/bin/sh\n"));
        const QString mime = Registration::iniMimeType();
        // The generic fallbacks would bind the tool to every text or unknown file, so the type
        // must be specific to ini files.
        QVERIFY(mime != QLatin1String("text/plain") && mime != QLatin1String("application/octet-stream"));
        const bool written = Registration::registerIniAssociation(tool);
        QCOMPARE(written, !mime.isEmpty());
        QCOMPARE(QFileInfo::exists(entry), written);
        if (written) {
            const QString text = QString::fromUtf8(readFile(entry));
            // NoDisplay keeps the entry out of menus; Exec quotes the tool and passes a single
            // file with %f; MimeType is a list ended by a semicolon.
            QVERIFY(text.contains(QStringLiteral("NoDisplay=true\n")));
            QVERIFY(text.contains(QStringLiteral("Exec=\"") + tool + QStringLiteral("\" %f\n")));
            QVERIFY(text.contains(QStringLiteral("MimeType=") + mime + QStringLiteral(";\n")));
        }
        // Never the default handler.
        QVERIFY(!QFileInfo::exists(homePath() + QStringLiteral("/.config/mimeapps.list")));
    }
};

INSTALLER_TEST_MAIN(TestRegistration)
#include "tst_registration.moc"
