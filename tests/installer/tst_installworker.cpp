// The install worker: a fresh install, reinstalls that keep the user's files, failures that
// change nothing, and previous installations that must not be followed or removed.

#include "InstallerTestSupport.h"

#include "InstallTask.h"
#include "InstallerClock.h"
#include "PayloadTrailer.h"
#include "Registration.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest/QtTest>

#include <unistd.h>

using namespace InstallerTest;
using Installer::InstallResult;

namespace {

struct Run
{
    InstallResult result;
    QList<double> progress;
    QStringList states;
};

Run install(const QString &target, const QString &payload)
{
    Installer::InstallJob job;
    QSignalSpy progress(&job, &Installer::InstallJob::signalUpdateProgress);
    QSignalSpy states(&job, &Installer::InstallJob::signalUpdateState);
    Installer::runInstallTask(target, payload, &job);
    Run run;
    run.result = job.result();
    for (const auto &args : qAsConst(progress))
        run.progress << args.at(0).toDouble();
    for (const auto &args : qAsConst(states))
        run.states << args.at(0).toString();
    return run;
}

// The uninstall record alone, as an install made before the list of installed files was kept.
void writeRecord(const QString &installPath, const QString &exeName = QStringLiteral("VORTAN HUB"))
{
    Registration::UninstallRecord r;
    r.installPath = installPath;
    r.exeName = exeName;
    QVERIFY(Registration::writeUninstallRecord(r));
    QFile::remove(Registration::installedFilesPath());
}

// What the window records once an install is in place: the record and what the install put there.
void recordInstall(const QString &installPath, const QStringList &files)
{
    writeRecord(installPath);
    QVERIFY(Registration::writeInstalledFiles(installPath, files));
}

QStringList payloadNames()
{
    QStringList names;
    for (const PayloadFile &f : samplePayload())
        names << f.name;
    names.sort();
    return names;
}

QString iniValue(const QString &path, const QString &key)
{
    QSettings s(path, QSettings::IniFormat);
    return s.value(key).toString();
}

// The leader-line assignments that the mouse page keeps in a product's data file.
QVariantMap mouseLines(const QString &iniPath)
{
    QSettings s(iniPath, QSettings::IniFormat);
    s.setIniCodec("utf-8");
    s.beginGroup(QStringLiteral("MouseLines"));
    QVariantMap lines;
    for (const QString &key : s.childKeys())
        lines.insert(key, s.value(key));
    return lines;
}

QStringList hiddenLeftovers(const QString &folder)
{
    // The new or the set-aside folder beside the target never stays behind.
    return QDir(folder).entryList(QStringList() << QStringLiteral(".*.new-*") << QStringLiteral(".*.old-*"),
                                  QDir::AllEntries | QDir::Hidden);
}

// The hub's lock held as the running hub holds it. A lock names the program that took it, and one
// whose process runs under another name counts as stale; so a process named "VORTAN HUB" is
// started and the lock, in the text Qt writes, names it.
struct RunningHub
{
    QProcess process;
    QString lockPath;

    // The lock goes where the installer looks for it, or to `at`.
    bool start(const QString &dir, const QString &at = QString())
    {
        const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
        const QString exe = dir + QStringLiteral("/VORTAN HUB");
        if (sleep.isEmpty() || !QDir().mkpath(dir) || !QFile::copy(sleep, exe))
            return false;
        process.start(exe, QStringList() << QStringLiteral("60"));
        if (!process.waitForStarted(5000))
            return false;
        QList<QByteArray> lines;
        {
            const QString model = dir + QStringLiteral("/model.lock");
            QLockFile own(model);
            if (!own.tryLock(0))
                return false;
            lines = readFile(model).split('\n');
        }
        if (lines.size() < 2)
            return false;
        lines[0] = QByteArray::number(process.processId());
        lines[1] = "VORTAN HUB";
        lockPath = at.isEmpty() ? Installer::hubLockPath(QStringLiteral("VORTAN HUB")) : at;
        return writeFile(lockPath, lines.join('\n'));
    }
    ~RunningHub()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
        if (!lockPath.isEmpty())
            QFile::remove(lockPath);
    }
};

} // namespace

class TestInstallWorker : public QObject
{
    Q_OBJECT

private:
    QString m_payload;
    QString target() const { return homePath() + QStringLiteral("/VORTAN"); }

    // A fixture root outside the home folder.
    QString outside() const { return isolatedRoot() + QStringLiteral("/outside"); }

private slots:
    void initTestCase()
    {
        InstallerClock::setScale(0.01);
        m_payload = isolatedRoot() + QStringLiteral("/payload/VORTAN HUB_setup");
        QVERIFY(writeInstaller(m_payload, samplePayload()));
    }

    void init()
    {
        if (QFileInfo(target()).isSymLink())
            QFile::remove(target()); // never emptied through the link
        QDir(target()).removeRecursively();
        QDir(outside()).removeRecursively();
        QFile::remove(Registration::uninstallRecordPath());
        QFile::remove(Registration::installedFilesPath());
    }

    void freshInstall()
    {
        const Run run = install(target(), m_payload);
        QVERIFY(run.result.success);
        QCOMPARE(run.result.trailerFields, shippedFields());
        QVERIFY(!run.result.previous.valid);

        const QList<PayloadFile> files = samplePayload();
        QCOMPARE(run.states, QStringList() << "卸载中..." << "解包中..." << "安装程序中...");
        QCOMPARE(run.progress.size(), 3 + files.size());
        QCOMPARE(run.progress.mid(0, 3), QList<double>() << 0.1 << 0.3 << 0.6);
        for (int k = 1; k <= files.size(); ++k)
            QVERIFY(qFuzzyCompare(run.progress.at(2 + k), 0.6 + 0.4 * k / files.size()));
        QCOMPARE(run.progress.last(), 1.0);

        const auto tree = snapshot(target());
        QCOMPARE(tree.size(), files.size());
        for (const PayloadFile &f : files)
            QCOMPARE(tree.value(f.name), f.data);
        QVERIFY(QFileInfo(target() + QStringLiteral("/VORTAN HUB")).isExecutable());
        QVERIFY(hiddenLeftovers(homePath()).isEmpty());
        // What the install put there, for the next one to remove.
        QStringList installed = run.result.installedFiles;
        installed.sort();
        QCOMPARE(installed, payloadNames());
        // The worker leaves the record to the window.
        QVERIFY(!QFileInfo::exists(Registration::uninstallRecordPath()));
    }

    void reinstallKeepsTheUsersFiles()
    {
        const Run first = install(target(), m_payload);
        QVERIFY(first.result.success);
        // "stale.png" stands for a file that an older version installed and this one no longer ships.
        recordInstall(target(), QStringList(first.result.installedFiles) << QStringLiteral("Products/PRD1/stale.png"));
        const QString prd = target() + QStringLiteral("/Products/PRD1");
        QVERIFY(writeFile(target() + QStringLiteral("/data.ini"), "[system]\nLanguageindex=1\n"));
        QVERIFY(writeFile(target() + QStringLiteral("/Log.txt"), "old log\r\n"));
        QVERIFY(writeFile(target() + QStringLiteral("/Log.txt.1"), "older log\r\n"));
        QVERIFY(writeFile(prd + QStringLiteral("/UserConfig/Base.xml"), "<edited/>"));
        QVERIFY(writeFile(prd + QStringLiteral("/UserConfig/Mine.xml"), "<mine/>"));
        QVERIFY(writeFile(prd + QStringLiteral("/UserConfig/Base/Base.xml"), "<template/>"));
        QVERIFY(writeFile(prd + QStringLiteral("/moidefConfig/m.bin"), "{\"RunOne\":1}"));
        QVERIFY(writeFile(prd + QStringLiteral("/PageParam.ini"), "[page]\n"));
        QVERIFY(writeFile(prd + QStringLiteral("/rhythmLight.ini"), "[old]\n"));
        QVERIFY(writeFile(prd + QStringLiteral("/stale.png"), "from an old version"));
        QVERIFY(writeFile(target() + QStringLiteral("/.hidden"), "left alone"));
        QVERIFY(writeFile(target() + QStringLiteral("/mine.txt"), "the user's own"));
        QVERIFY(writeFile(target() + QStringLiteral("/notes/todo.txt"), "the user's folder"));
        QVERIFY(writeFile(prd + QStringLiteral("/photo.png"), "beside installed files"));
        QSettings(prd + QStringLiteral("/PRD1_data.ini"), QSettings::IniFormat)
            .setValue(QStringLiteral("default/UserConfig"), QStringLiteral("Mine"));
        QVariantMap lines;
        lines.insert(QStringLiteral("486_140_270_60"), QStringList() << "@213" << "00011b00" << "CODITEM");
        lines.insert(QStringLiteral("68_300_300_60"), QStringList() << "宏, 一" << "0x00" << "MACROITEM");
        {
            QSettings ini(prd + QStringLiteral("/PRD1_data.ini"), QSettings::IniFormat);
            ini.setIniCodec("utf-8");
            for (auto it = lines.cbegin(); it != lines.cend(); ++it)
                ini.setValue(QStringLiteral("MouseLines/") + it.key(), it.value());
        }
        QCOMPARE(mouseLines(prd + QStringLiteral("/PRD1_data.ini")), lines);

        const Run run = install(target(), m_payload);
        QVERIFY(run.result.success);
        QVERIFY(run.result.previous.valid);
        QCOMPARE(readFile(target() + QStringLiteral("/data.ini")), QByteArray("[system]\nLanguageindex=1\n"));
        QCOMPARE(readFile(target() + QStringLiteral("/Log.txt")), QByteArray("old log\r\n"));
        QCOMPARE(readFile(target() + QStringLiteral("/Log.txt.1")), QByteArray("older log\r\n"));
        QCOMPARE(readFile(prd + QStringLiteral("/UserConfig/Base.xml")), QByteArray("<edited/>"));
        QCOMPARE(readFile(prd + QStringLiteral("/UserConfig/Mine.xml")), QByteArray("<mine/>"));
        QCOMPARE(readFile(prd + QStringLiteral("/UserConfig/Base/Base.xml")), QByteArray("<template/>"));
        QCOMPARE(readFile(prd + QStringLiteral("/moidefConfig/m.bin")), QByteArray("{\"RunOne\":1}"));
        QCOMPARE(readFile(prd + QStringLiteral("/PageParam.ini")), QByteArray("[page]\n"));
        QCOMPARE(iniValue(prd + QStringLiteral("/PRD1_data.ini"), QStringLiteral("default/UserConfig")),
                 QStringLiteral("Mine"));
        QCOMPARE(mouseLines(prd + QStringLiteral("/PRD1_data.ini")), lines);
        // The lighting tables and everything else come from the payload.
        QCOMPARE(readFile(prd + QStringLiteral("/rhythmLight.ini")), QByteArray("[new]\n"));
        QVERIFY(!QFileInfo::exists(prd + QStringLiteral("/stale.png")));
        // Whatever the user put into the folder stays, hidden or not.
        QCOMPARE(readFile(target() + QStringLiteral("/.hidden")), QByteArray("left alone"));
        QCOMPARE(readFile(target() + QStringLiteral("/mine.txt")), QByteArray("the user's own"));
        QCOMPARE(readFile(target() + QStringLiteral("/notes/todo.txt")), QByteArray("the user's folder"));
        QCOMPARE(readFile(prd + QStringLiteral("/photo.png")), QByteArray("beside installed files"));
        QVERIFY(hiddenLeftovers(homePath()).isEmpty());

        // An active configuration the new installation lacks is not carried.
        QSettings(prd + QStringLiteral("/PRD1_data.ini"), QSettings::IniFormat)
            .setValue(QStringLiteral("default/UserConfig"), QStringLiteral("Ghost"));
        QVERIFY(install(target(), m_payload).result.success);
        QCOMPARE(iniValue(prd + QStringLiteral("/PRD1_data.ini"), QStringLiteral("default/UserConfig")),
                 QStringLiteral("Base"));
        QCOMPARE(readFile(prd + QStringLiteral("/UserConfig/Mine.xml")), QByteArray("<mine/>"));
        // The leader-line assignments go with the user even then.
        QCOMPARE(mouseLines(prd + QStringLiteral("/PRD1_data.ini")), lines);
    }

    void repairKeepsTheUsersFiles_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("record lost") << "no record";
        QTest::newRow("program gone") << "no program";
        QTest::newRow("record names another folder") << "elsewhere";
    }
    void repairKeepsTheUsersFiles()
    {
        // An installation that the record no longer stands for, with the user's edits in it.
        QFETCH(QString, damage);
        const Run first = install(target(), m_payload);
        QVERIFY(first.result.success);
        recordInstall(target(), first.result.installedFiles);
        const QString prd = target() + QStringLiteral("/Products/PRD1");
        QVERIFY(writeFile(target() + QStringLiteral("/data.ini"), "[system]\nLanguageindex=1\n"));
        QVERIFY(writeFile(prd + QStringLiteral("/UserConfig/Base.xml"), "<edited/>"));
        QVERIFY(writeFile(prd + QStringLiteral("/UserConfig/Mine.xml"), "<mine/>"));
        QVERIFY(writeFile(prd + QStringLiteral("/moidefConfig/m.bin"), "{}"));
        {
            QSettings ini(prd + QStringLiteral("/PRD1_data.ini"), QSettings::IniFormat);
            ini.setIniCodec("utf-8");
            ini.setValue(QStringLiteral("default/UserConfig"), QStringLiteral("Mine"));
            ini.setValue(QStringLiteral("MouseLines/68_300_300_60"), QStringList() << "@213" << "0x00" << "CODITEM");
        }
        if (damage == QLatin1String("no record")) {
            QFile::remove(Registration::uninstallRecordPath());
        } else if (damage == QLatin1String("no program")) {
            QVERIFY(QFile::remove(target() + QStringLiteral("/VORTAN HUB")));
        } else {
            const QString other = outside() + QStringLiteral("/apps/VORTAN");
            QVERIFY(writeFile(other + QStringLiteral("/VORTAN HUB"), sampleProgram()));
            writeRecord(other);
        }

        const Run run = install(target(), m_payload);
        QVERIFY(run.result.success);
        QVERIFY(QFileInfo(target() + QStringLiteral("/VORTAN HUB")).isExecutable());
        QCOMPARE(readFile(target() + QStringLiteral("/YProduct.xml")), QByteArray("<YProduct/>\n"));
        QCOMPARE(readFile(target() + QStringLiteral("/data.ini")), QByteArray("[system]\nLanguageindex=1\n"));
        QCOMPARE(readFile(prd + QStringLiteral("/UserConfig/Base.xml")), QByteArray("<edited/>"));
        QCOMPARE(readFile(prd + QStringLiteral("/UserConfig/Mine.xml")), QByteArray("<mine/>"));
        QCOMPARE(readFile(prd + QStringLiteral("/moidefConfig/m.bin")), QByteArray("{}"));
        QCOMPARE(iniValue(prd + QStringLiteral("/PRD1_data.ini"), QStringLiteral("default/UserConfig")),
                 QStringLiteral("Mine"));
        QCOMPARE(mouseLines(prd + QStringLiteral("/PRD1_data.ini")).keys(), QStringList() << "68_300_300_60");
        QVERIFY(hiddenLeftovers(homePath()).isEmpty());
    }

    void reinstallKeepsTheMusicTabChoices_data()
    {
        QTest::addColumn<QString>("chosen");   // the user's music effect in the old file
        QTest::addColumn<QString>("expected"); // the one the new installation then has
        QTest::newRow("effect still shipped") << "Audio_dance_Soft" << "Audio_dance_Soft";
        QTest::newRow("effect no longer shipped") << "Gone" << "Dazzling_rock";
    }
    void reinstallKeepsTheMusicTabChoices()
    {
        // The music tab writes the user's choices into the lighting tables that every version ships.
        QFETCH(QString, chosen);
        QFETCH(QString, expected);
        const QString from = outside() + QStringLiteral("/old");
        const QString to = outside() + QStringLiteral("/new");
        const QString file = QStringLiteral("/Products/PRD1/rhythmLight.ini");
        QVERIFY(writeFile(from + file,
                          "[Audio_dance_Soft]\nRowButton_1=\"1,2|3\"\nLabelColorMap=\"1,2,3\"\nMColour=false\n"
                          "SliderGain=150\nSliderSmooth=70\n\n[Gone]\nLabelColorMap=\"9,9,9\"\n\n"
                          "[AudioParam]\nOPen=false\nDefaultAudio=" + chosen.toUtf8() + "\n"));
        const QByteArray shipped =
            "[Audio_dance_Soft]\nIndex_numble=16\nRowButton_1=\"230,188|146,101\"\nLabelColorMap=\"0,160,255\"\n"
            "MColour=true\nSliderGain=100\nSliderSmooth=20\nother=音频轻舞-轻柔\n\n"
            "[Dazzling_rock]\nSliderGain=100\n\n[AudioParam]\nOPen=true\nDefaultAudio=Dazzling_rock\nGrabAudioTime=30\n";
        QVERIFY(writeFile(to + file, shipped));

        QVERIFY(Installer::copyUserFiles(from, to));
        QSettings ini(to + file, QSettings::IniFormat);
        ini.setIniCodec("utf-8");
        // The user's values, for the effects the new tables still have ...
        QCOMPARE(ini.value("Audio_dance_Soft/LabelColorMap").toString(), QStringLiteral("1,2,3"));
        QCOMPARE(ini.value("Audio_dance_Soft/MColour").toBool(), false);
        QCOMPARE(ini.value("Audio_dance_Soft/SliderGain").toInt(), 150);
        QCOMPARE(ini.value("Audio_dance_Soft/SliderSmooth").toInt(), 70);
        QCOMPARE(ini.value("AudioParam/OPen").toBool(), false);
        QCOMPARE(ini.value("AudioParam/DefaultAudio").toString(), expected);
        // ... and the new version's tables.
        QCOMPARE(ini.value("Audio_dance_Soft/RowButton_1").toString(), QStringLiteral("230,188|146,101"));
        QCOMPARE(ini.value("Audio_dance_Soft/Index_numble").toInt(), 16);
        QCOMPARE(ini.value("Audio_dance_Soft/other").toString(), QStringLiteral("音频轻舞-轻柔"));
        QCOMPARE(ini.value("AudioParam/GrabAudioTime").toInt(), 30);
        QCOMPARE(ini.childGroups(), QStringList() << "AudioParam" << "Audio_dance_Soft" << "Dazzling_rock");

        // Nothing chosen by the user: the shipped file stays as it is, byte for byte.
        QVERIFY(writeFile(from + file, "[Audio_dance_Soft]\nRowButton_1=\"1,2|3\"\n"));
        QVERIFY(writeFile(to + file, shipped));
        QVERIFY(Installer::copyUserFiles(from, to));
        QCOMPARE(readFile(to + file), shipped);
    }

    void previousInstallationElsewhere()
    {
        // Nothing added since: the whole folder goes, its emptied parent stays.
        const QString old = outside() + QStringLiteral("/apps/VORTAN");
        const Run first = install(old, m_payload);
        QVERIFY(first.result.success);
        recordInstall(old, first.result.installedFiles);
        QVERIFY(install(target(), m_payload).result.success);
        QVERIFY(!QFileInfo::exists(old));
        QVERIFY(QFileInfo(outside() + QStringLiteral("/apps")).isDir());
    }

    void reinstallElsewhereRemovesOnlyWhatWasInstalled()
    {
        const QString old = outside() + QStringLiteral("/apps/VORTAN");
        const Run first = install(old, m_payload);
        QVERIFY(first.result.success);
        recordInstall(old, first.result.installedFiles);
        // What the hub and the user added to the installation afterwards.
        const QMap<QString, QByteArray> added{
            {QStringLiteral("data.ini"), "[system]\nLanguageindex=1\n"},
            {QStringLiteral("Log.txt"), "log\r\n"},
            {QStringLiteral(".hidden"), "hidden"},
            {QStringLiteral("notes/todo.txt"), "a folder of the user's"},
            {QStringLiteral("Products/PRD1/photo.png"), "beside installed files"},
            {QStringLiteral("Products/PRD1/UserConfig/Mine.xml"), "<mine/>"},
            {QStringLiteral("Products/PRD1/moidefConfig/kept.bin"), "macro"},
        };
        for (auto it = added.cbegin(); it != added.cend(); ++it)
            QVERIFY(writeFile(old + QLatin1Char('/') + it.key(), it.value()));

        QVERIFY(install(target(), m_payload).result.success);
        // Every installed file is gone, and so is each folder that this left empty; nothing else.
        QMap<QString, QByteArray> expected = added;
        for (const char *folder : {"notes/", "Products/", "Products/PRD1/", "Products/PRD1/UserConfig/",
                                   "Products/PRD1/moidefConfig/"})
            expected.insert(QLatin1String(folder), QByteArray());
        QCOMPARE(snapshot(old), expected);
        // The user's data went with the user too.
        QCOMPARE(readFile(target() + QStringLiteral("/data.ini")), added.value(QStringLiteral("data.ini")));
        QCOMPARE(readFile(target() + QStringLiteral("/Products/PRD1/UserConfig/Mine.xml")), QByteArray("<mine/>"));
        QCOMPARE(readFile(target() + QStringLiteral("/Products/PRD1/moidefConfig/kept.bin")), QByteArray("macro"));
    }

    void reinstallBackIntoTheEarlierFolder()
    {
        // Installed at one place, moved to another, then installed back into the first (the
        // installer's default folder, say). The first folder still holds the user's files as they
        // were when the hub moved away; the installation in use holds what the user did since.
        const QString earlier = outside() + QStringLiteral("/apps/VORTAN");
        const QString prd = QStringLiteral("/Products/PRD1");
        const Run first = install(earlier, m_payload);
        QVERIFY(first.result.success);
        recordInstall(earlier, first.result.installedFiles);
        QVERIFY(writeFile(earlier + QStringLiteral("/data.ini"), "[system]\nLanguageindex=1\n"));
        QVERIFY(writeFile(earlier + prd + QStringLiteral("/moidefConfig/m1.bin"), "macro as it was"));
        QVERIFY(writeFile(earlier + prd + QStringLiteral("/UserConfig/Mine.xml"), "<mine version=\"1\"/>"));
        {
            QSettings ini(earlier + prd + QStringLiteral("/PRD1_data.ini"), QSettings::IniFormat);
            ini.setValue(QStringLiteral("MouseLines/68_300_300_60"), QStringList() << "@213" << "0x00" << "CODITEM");
        }

        const Run moved = install(target(), m_payload);
        QVERIFY(moved.result.success);
        recordInstall(target(), moved.result.installedFiles);
        QVERIFY(writeFile(target() + QStringLiteral("/data.ini"), "[system]\nLanguageindex=0\n"));
        QVERIFY(writeFile(target() + prd + QStringLiteral("/moidefConfig/m1.bin"), "macro edited since"));
        QVERIFY(writeFile(target() + prd + QStringLiteral("/moidefConfig/m2.bin"), "macro made since"));
        QVERIFY(writeFile(target() + prd + QStringLiteral("/UserConfig/Mine.xml"), "<mine version=\"2\"/>"));
        {
            QSettings ini(target() + prd + QStringLiteral("/PRD1_data.ini"), QSettings::IniFormat);
            ini.remove(QStringLiteral("MouseLines"));
            ini.setValue(QStringLiteral("MouseLines/10_10_10_10"), QStringList() << "@214" << "0x01" << "CODITEM");
        }
        // A file only the earlier folder has still comes along.
        QVERIFY(writeFile(earlier + prd + QStringLiteral("/moidefConfig/only-there.bin"), "older macro"));

        QVERIFY(install(earlier, m_payload).result.success);
        QCOMPARE(readFile(earlier + QStringLiteral("/data.ini")), QByteArray("[system]\nLanguageindex=0\n"));
        QCOMPARE(readFile(earlier + prd + QStringLiteral("/moidefConfig/m1.bin")), QByteArray("macro edited since"));
        QCOMPARE(readFile(earlier + prd + QStringLiteral("/moidefConfig/m2.bin")), QByteArray("macro made since"));
        QCOMPARE(readFile(earlier + prd + QStringLiteral("/moidefConfig/only-there.bin")), QByteArray("older macro"));
        QCOMPARE(readFile(earlier + prd + QStringLiteral("/UserConfig/Mine.xml")), QByteArray("<mine version=\"2\"/>"));
        QCOMPARE(mouseLines(earlier + prd + QStringLiteral("/PRD1_data.ini")).keys(), QStringList() << "10_10_10_10");
    }

    // An install from before the list was kept, or a list that cannot be trusted for the folder:
    // only the program that the record names is the installer's for sure.
    void withoutAListOnlyTheProgramGoes_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("sameFolder");
        QTest::newRow("no list") << "none" << false;
        QTest::newRow("list of another folder") << "other folder" << false;
        QTest::newRow("damaged list") << "damaged" << false;
        QTest::newRow("no list, same folder") << "none" << true;
    }
    void withoutAListOnlyTheProgramGoes()
    {
        QFETCH(QString, list);
        QFETCH(bool, sameFolder);
        const QString old = sameFolder ? target() : outside() + QStringLiteral("/apps/VORTAN");
        const Run first = install(old, m_payload);
        QVERIFY(first.result.success);
        writeRecord(old);
        if (list == QLatin1String("other folder"))
            QVERIFY(Registration::writeInstalledFiles(outside() + QStringLiteral("/elsewhere"), first.result.installedFiles));
        else if (list == QLatin1String("damaged"))
            QVERIFY(writeFile(Registration::installedFilesPath(), "{\"InstallPath\": \"" + old.toUtf8() + "\", \"Fil"));
        QVERIFY(writeFile(old + QStringLiteral("/Products/PRD1/stale.png"), "from an old version"));
        QVERIFY(writeFile(old + QStringLiteral("/mine.txt"), "the user's"));
        QVERIFY(writeFile(old + QStringLiteral("/YProduct.xml"), "an older catalogue"));
        auto before = snapshot(old);

        QVERIFY(install(target(), m_payload).result.success);
        if (sameFolder) {
            // The new files replace theirs; the rest is kept.
            before.insert(QStringLiteral("YProduct.xml"), "<YProduct/>\n");
            QCOMPARE(snapshot(target()), before);
            QVERIFY(hiddenLeftovers(homePath()).isEmpty());
        } else {
            before.remove(QStringLiteral("VORTAN HUB"));
            QCOMPARE(snapshot(old), before);
        }
    }

    // The list lies outside the installation folder, in the user's data: whatever it holds, the
    // removal stays inside the folder and never goes through a link.
    void listedEntriesStayInsideTheFolder_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("link"); // made in the old installation, pointing at the victims
        QTest::newRow("climbs out") << "../../victim/victim.txt" << "";
        QTest::newRow("climbs out midway") << "Products/../../../victim/victim.txt" << "";
        QTest::newRow("absolute") << "VICTIM/victim.txt" << "";
        QTest::newRow("through a linked folder") << "linked/victim.txt" << "linked";
        QTest::newRow("installed file replaced by a link") << "" << "YProduct.xml";
        QTest::newRow("installed folder replaced by a link") << "" << "Products/PRD1/UserConfig";
    }
    void listedEntriesStayInsideTheFolder()
    {
        QFETCH(QString, entry);
        QFETCH(QString, link);
        const QString old = outside() + QStringLiteral("/apps/VORTAN");
        const QString victims = outside() + QStringLiteral("/victim");
        QVERIFY(writeFile(victims + QStringLiteral("/victim.txt"), "not the installer's"));
        QVERIFY(writeFile(victims + QStringLiteral("/YProduct.xml"), "not the installer's"));
        QVERIFY(writeFile(victims + QStringLiteral("/Base.xml"), "not the installer's"));
        const Run first = install(old, m_payload);
        QVERIFY(first.result.success);
        QStringList files = first.result.installedFiles;
        if (!entry.isEmpty())
            files << entry.replace(QStringLiteral("VICTIM"), victims);
        recordInstall(old, files);
        if (!link.isEmpty()) {
            const QString at = old + QLatin1Char('/') + link;
            if (QFileInfo(at).isDir())
                QVERIFY(QDir(at).removeRecursively());
            else
                QFile::remove(at);
            QVERIFY(QFile::link(link == QLatin1String("YProduct.xml") ? victims + QStringLiteral("/YProduct.xml")
                                                                        : victims,
                                at));
        }
        const auto before = snapshot(victims);

        QVERIFY(install(target(), m_payload).result.success);
        QCOMPARE(snapshot(victims), before);
        // The rest of the old installation went all the same.
        QVERIFY(!QFileInfo::exists(old + QStringLiteral("/VORTAN HUB")));
        QVERIFY(!QFileInfo::exists(old + QStringLiteral("/Products/PRD1/PRD1_data.ini")));
        // A link that stands where the installer put a file goes itself.
        if (link == QLatin1String("YProduct.xml"))
            QVERIFY(!QFileInfo(old + QStringLiteral("/YProduct.xml")).isSymLink());
    }

    void chosenFolderIsALinkToTheInstallation()
    {
        // The installation is kept elsewhere (another disk, say) and the chosen folder links there.
        const QString real = outside() + QStringLiteral("/disk/VORTAN");
        QVERIFY(QDir().mkpath(real));
        QVERIFY(QFile::link(real, target()));
        const Run first = install(target(), m_payload);
        QVERIFY(first.result.success);
        recordInstall(target(), first.result.installedFiles);
        QVERIFY(writeFile(real + QStringLiteral("/notes.txt"), "notes"));
        QVERIFY(writeFile(real + QStringLiteral("/exports/a.xml"), "cfg"));

        // The reinstall replaces what the link leads to; the link stays, and so do the user's files.
        const Run second = install(target(), m_payload);
        QVERIFY(second.result.success);
        QVERIFY(second.result.previous.valid);
        QVERIFY(QFileInfo(target()).isSymLink());
        QCOMPARE(QFileInfo(target()).canonicalFilePath(), QFileInfo(real).canonicalFilePath());
        const auto tree = snapshot(real);
        for (const PayloadFile &f : samplePayload())
            QCOMPARE(tree.value(f.name), f.data);
        QCOMPARE(tree.value(QStringLiteral("notes.txt")), QByteArray("notes"));
        QCOMPARE(tree.value(QStringLiteral("exports/a.xml")), QByteArray("cfg"));
        QVERIFY(hiddenLeftovers(homePath()).isEmpty());
        QVERIFY(hiddenLeftovers(outside() + QStringLiteral("/disk")).isEmpty());
        QFile::remove(target());
    }

    void newFolderInsidePreviousOne()
    {
        const Run first = install(target(), m_payload);
        QVERIFY(first.result.success);
        recordInstall(target(), first.result.installedFiles);
        const QString inner = target() + QStringLiteral("/sub/VORTAN");
        QVERIFY(install(inner, m_payload).result.success);
        QVERIFY(QFileInfo(inner + QStringLiteral("/VORTAN HUB")).isFile());
        QVERIFY(!QFileInfo::exists(target() + QStringLiteral("/VORTAN HUB")));
        QVERIFY(!QFileInfo::exists(target() + QStringLiteral("/YProduct.xml")));
    }

    void failedInstallChangesNothing_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("failText");
        QTest::addColumn<bool>("unpacks"); // the unpacking itself runs through
        QTest::newRow("cut trailer") << "cut" << "安装失败" << false;
        QTest::newRow("corrupt last entry") << "corrupt" << "安装失败" << false;
        // The central directory has no checksum: its copy of a name must match the local one.
        QTest::newRow("a name damaged in the archive's directory") << "name" << "安装失败" << false;
        QTest::newRow("missing file") << "missing" << "安装失败" << false;
        QTest::newRow("hub running") << "lock" << "请先关闭 VORTAN HUB" << false;
        // A second copy of the installer that is still installing holds the hub's lock under its
        // own name: there is no hub for the user to close.
        QTest::newRow("another installer installing") << "installer lock" << "安装失败" << false;
        // A well-formed payload that lacks the program it names must not replace a working hub.
        QTest::newRow("no hub in the payload") << "no hub" << "安装失败" << true;
        QTest::newRow("hub not executable") << "hub not executable" << "安装失败" << true;
        QTest::newRow("hub is a folder") << "hub is a folder" << "安装失败" << true;
        QTest::newRow("trailer names another program") << "other program" << "安装失败" << true;
        // Link entries are refused while unpacking; a hub this machine cannot run after it.
        QTest::newRow("hub is a link") << "hub link" << "安装失败" << false;
        QTest::newRow("a link among the data") << "data link" << "安装失败" << false;
        QTest::newRow("hub is a script") << "hub script" << "安装失败" << true;
        QTest::newRow("hub for another machine") << "hub machine" << "安装失败" << true;
        QTest::newRow("hub of the other word size") << "hub class" << "安装失败" << true;
        QTest::newRow("hub is an object file") << "hub object" << "安装失败" << true;
        // Entries that would land outside the new folder: beside it in the home folder.
        QTest::newRow("an entry climbs out") << "entry climbs out" << "安装失败" << false;
        QTest::newRow("an absolute entry") << "entry absolute" << "安装失败" << false;
        QTest::newRow("the same entry twice, once as a folder") << "entry twice" << "安装失败" << false;
    }
    void failedInstallChangesNothing()
    {
        QFETCH(QString, damage);
        QFETCH(QString, failText);
        QFETCH(bool, unpacks);
        QVERIFY(install(target(), m_payload).result.success);
        writeRecord(target());
        QVERIFY(writeFile(target() + QStringLiteral("/Products/PRD1/moidefConfig/m.bin"), "macro"));

        QString payload = isolatedRoot() + QStringLiteral("/damaged");
        QByteArray bytes = readFile(m_payload);
        QList<PayloadFile> files = samplePayload();
        QStringList fields = shippedFields();
        const QFileDevice::Permissions exec =
            QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup | QFileDevice::ExeOther;
        // Those payloads are well formed, only packed differently.
        const bool repack = unpacks || damage.endsWith(QLatin1String(" link")) || damage.startsWith(QLatin1String("entry"));
        if (damage == QLatin1String("cut")) {
            bytes.chop(1);
        } else if (damage == QLatin1String("corrupt")) {
            // The last entry's data sits just before the central directory.
            const int at = bytes.lastIndexOf("rhythmLight.ini", bytes.lastIndexOf("PK\x01\x02")) + 15 + 2;
            bytes[at] = char(bytes[at] ^ 0xFF);
        } else if (damage == QLatin1String("name")) {
            const int at = bytes.lastIndexOf("YProduct.xml");
            QVERIFY(at > bytes.lastIndexOf("PK\x01\x02", at) && bytes.lastIndexOf("PK\x01\x02", at) > 0);
            bytes[at] = 'Z';
        } else if (damage == QLatin1String("missing")) {
            payload += QStringLiteral("-not-there");
        } else if (damage == QLatin1String("no hub")) {
            files = {{QStringLiteral("README.txt"), QByteArray("read me\n"), QFileDevice::ReadOwner | QFileDevice::WriteOwner}};
        } else if (damage == QLatin1String("other program")) {
            fields[1] = QStringLiteral("VORTAN HUB 2");
        } else if (damage == QLatin1String("entry climbs out")) {
            files.insert(5, {QStringLiteral("../evil.txt"), QByteArray("evil"), files.at(5).permissions});
        } else if (damage == QLatin1String("entry absolute")) {
            files.insert(5, {homePath() + QStringLiteral("/evil.txt"), QByteArray("evil"), files.at(5).permissions});
        } else if (damage == QLatin1String("entry twice")) {
            files.insert(6, {QStringLiteral("YProduct.xml/"), QByteArray(), files.at(0).permissions});
        } else if (damage == QLatin1String("data link")) {
            files.insert(5, {QStringLiteral("Products/PRD1/evil.ini"), QByteArray("/etc/passwd"),
                             files.at(5).permissions, true});
        }
        for (PayloadFile &f : files) {
            if (f.name != QLatin1String("VORTAN HUB"))
                continue;
            if (damage == QLatin1String("hub not executable"))
                f.permissions &= ~exec;
            if (damage == QLatin1String("hub is a folder"))
                f = {QStringLiteral("VORTAN HUB/"), QByteArray(), f.permissions};
            if (damage == QLatin1String("hub link"))
                f = {f.name, QByteArray("/bin/sh"), f.permissions, true};
            if (damage == QLatin1String("hub script"))
                f.data = "#!/bin/sh\nexit 0\n";
            if (damage == QLatin1String("hub machine"))
                f.data[18] = char(f.data.at(18) ^ 0x40); // e_machine, either byte order
            if (damage == QLatin1String("hub class"))
                f.data[4] = char(3 - f.data.at(4)); // 32-bit <-> 64-bit
            if (damage == QLatin1String("hub object")) {
                f.data[16] = char(1); // e_type ET_REL, either byte order
                f.data[17] = char(1);
            }
        }
        if (repack)
            QVERIFY(writeInstaller(payload, files, fields));
        else if (damage != QLatin1String("missing"))
            QVERIFY(writeFile(payload, bytes));
        QLockFile hub(Installer::hubLockPath(QStringLiteral("VORTAN HUB")));
        RunningHub runningHub;
        if (damage == QLatin1String("lock"))
            QVERIFY(runningHub.start(isolatedRoot() + QStringLiteral("/running")));
        else if (damage == QLatin1String("installer lock"))
            QVERIFY(hub.tryLock(0)); // under this program's name, as another installer holds it

        const auto before = snapshot(homePath());
        const Run run = install(target(), payload);
        QVERIFY(!run.result.success);
        QCOMPARE(run.result.failText, failText);
        QCOMPARE(snapshot(homePath()), before);
        QVERIFY(QFileInfo(target() + QStringLiteral("/VORTAN HUB")).isExecutable());
        // The reports stay those of the steps that ran.
        QCOMPARE(run.progress.first(), 0.1);
        if (unpacks)
            QCOMPARE(run.progress.last(), 1.0);
        else
            QVERIFY(run.progress.size() < 3 + samplePayload().size());
        QFile::remove(isolatedRoot() + QStringLiteral("/damaged"));
    }

    // Under a relative XDG_RUNTIME_DIR (invalid) the hub keeps its lock in the temporary folder,
    // whatever folder it was started from; an installer started from another folder looked below
    // its own and replaced the installation under the running hub.
    void runningHubSeenUnderARelativeRuntimeFolder()
    {
        const QString tmp = isolatedRoot() + QStringLiteral("/relative-tmp");
        const QString cwd = isolatedRoot() + QStringLiteral("/installer-cwd");
        QVERIFY(QDir().mkpath(tmp));
        QVERIFY(QDir().mkpath(cwd));
        QVERIFY(install(target(), m_payload).result.success);
        const QString before = QDir::currentPath();
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray tmpDir = qgetenv("TMPDIR");
        qputenv("XDG_RUNTIME_DIR", "runtime");
        qputenv("TMPDIR", QFile::encodeName(tmp));
        QVERIFY(QDir::setCurrent(cwd));
        Run run;
        {
            RunningHub hub;
            const bool started = hub.start(isolatedRoot() + QStringLiteral("/running-relative"),
                                           tmp + QStringLiteral("/VORTAN HUB.lock"));
            if (started)
                run = install(target(), m_payload);
            QDir::setCurrent(before);
            qputenv("XDG_RUNTIME_DIR", runtime);
            qputenv("TMPDIR", tmpDir);
            QVERIFY(started);
        }
        QVERIFY(!run.result.success);
        QCOMPARE(run.result.failText, Installer::hubRunningText());
        QCOMPARE(QDir(cwd).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    // The installer looks for the hub's lock where the hub puts it, also when TMPDIR names a
    // folder that is not there and no runtime folder can be had (the hub then uses /tmp).
    void hubLockWithoutRuntimeOrTemporaryFolder()
    {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray tmp = qgetenv("TMPDIR");
        qputenv("XDG_RUNTIME_DIR", "relative");
        qputenv("TMPDIR", QFile::encodeName(isolatedRoot() + QStringLiteral("/tmp-gone")));
        const QString path = Installer::hubLockPath(QStringLiteral("VORTAN HUB"));
        qputenv("XDG_RUNTIME_DIR", runtime);
        qputenv("TMPDIR", tmp);
        QCOMPARE(path, QStringLiteral("/tmp/VORTAN HUB.lock"));
    }

    // A folder standing where the hub's lock file goes: no hub can run (it cannot take its lock),
    // yet the installer refused with "close the hub first", which the user could never do.
    void folderAtTheLocksPlaceIsNoRunningHub()
    {
        const QString lock = Installer::hubLockPath(QStringLiteral("VORTAN HUB"));
        QVERIFY(QDir().mkpath(lock + QStringLiteral("/inside")));
        const Run run = install(target(), m_payload);
        const bool folderKept = QFileInfo(lock + QStringLiteral("/inside")).isDir();
        QDir(lock).removeRecursively();
        QVERIFY(run.result.failText != Installer::hubRunningText());
        QVERIFY(run.result.success);
        QVERIFY(folderKept);
        QVERIFY(QFileInfo(target() + QStringLiteral("/VORTAN HUB")).isExecutable());
    }

    void linksInPreviousInstallationAreNotFollowed()
    {
        const Run first = install(target(), m_payload);
        QVERIFY(first.result.success);
        // "linkfile" stands where the previous install put a file.
        recordInstall(target(), QStringList(first.result.installedFiles) << QStringLiteral("linkfile"));
        QVERIFY(writeFile(outside() + QStringLiteral("/precious/file.txt"), "mine"));
        QVERIFY(QFile::link(outside() + QStringLiteral("/precious"), target() + QStringLiteral("/Products/linkdir")));
        QVERIFY(QFile::link(outside() + QStringLiteral("/precious/file.txt"), target() + QStringLiteral("/linkfile")));
        QVERIFY(QFile::link(outside() + QStringLiteral("/precious"),
                            target() + QStringLiteral("/Products/PRD1/UserConfig/linked")));

        QVERIFY(install(target(), m_payload).result.success);
        QCOMPARE(snapshot(outside()).keys(), QStringList() << "precious/" << "precious/file.txt");
        QCOMPARE(readFile(outside() + QStringLiteral("/precious/file.txt")), QByteArray("mine"));
        // The listed entry goes as the link it is; the user's own links stay links, their targets
        // neither copied nor removed.
        QVERIFY(!QFileInfo(target() + QStringLiteral("/linkfile")).isSymLink());
        QVERIFY(!QFileInfo::exists(target() + QStringLiteral("/linkfile")));
        QVERIFY(QFileInfo(target() + QStringLiteral("/Products/linkdir")).isSymLink());
        QVERIFY(QFileInfo(target() + QStringLiteral("/Products/PRD1/UserConfig/linked")).isSymLink());
        QVERIFY(hiddenLeftovers(homePath()).isEmpty());
    }

    void userFolderThatCannotComeBackIsKept()
    {
        // The previous installation is moved aside and the user's own entries are moved back into
        // the new one. A folder that cannot be moved must not be deleted with the rest: for root a
        // disk mounted in the installation, for a user a folder without write rights (moving a
        // folder rewrites its ".."), whose writable subfolder would otherwise be emptied.
        const Run first = install(target(), m_payload);
        QVERIFY(first.result.success);
        recordInstall(target(), first.result.installedFiles);
        const QString folder = target() + QStringLiteral("/Recordings");
        const QString take = QStringLiteral("sub/take1.wav");
        QVERIFY(QDir().mkpath(folder));
        QProcess mount;
        const bool asRoot = ::geteuid() == 0;
        if (asRoot) {
            mount.start(QStringLiteral("mount"), QStringList() << QStringLiteral("-t") << QStringLiteral("tmpfs")
                                                               << QStringLiteral("-o") << QStringLiteral("size=1m")
                                                               << QStringLiteral("tmpfs") << folder);
            if (!mount.waitForFinished(10000) || mount.exitStatus() != QProcess::NormalExit || mount.exitCode() != 0)
                QSKIP("root, but no tmpfs can be mounted here");
        }
        QVERIFY(writeFile(folder + QLatin1Char('/') + take, "precious"));
        if (!asRoot)
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        const auto undo = qScopeGuard([&] {
            // Wherever the folder is now, it is released again.
            for (const QString &place : QDir(homePath()).entryList(QStringList() << QStringLiteral(".VORTAN.old-*")
                                                                                 << QStringLiteral("VORTAN"),
                                                                   QDir::Dirs | QDir::Hidden)) {
                const QString path = homePath() + QLatin1Char('/') + place + QStringLiteral("/Recordings");
                if (asRoot)
                    QProcess::execute(QStringLiteral("umount"), QStringList() << path);
                else
                    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
                if (place != QLatin1String("VORTAN"))
                    QDir(homePath() + QLatin1Char('/') + place).removeRecursively();
            }
        });

        QVERIFY(install(target(), m_payload).result.success);
        QVERIFY(QFileInfo(target() + QStringLiteral("/VORTAN HUB")).isExecutable());
        // The take is still there: in the installation, or in the old folder kept beside it.
        QStringList found;
        QDirIterator it(homePath(), QStringList() << QStringLiteral("take1.wav"), QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        QCOMPARE(found.size(), 1);
        QCOMPARE(readFile(found.first()), QByteArray("precious"));
    }

    void elfHeaders_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<bool>("runs");
        const QByteArray own = sampleProgram().left(64);
        QVERIFY(own.startsWith("\x7f" "ELF"));
        const bool little = own.at(5) == 1;
        const auto with = [&own](int at, const QByteArray &bytes) {
            QByteArray h = own;
            h.replace(at, bytes.size(), bytes);
            return h;
        };
        const auto half = [little](int v) {
            const char lo = char(v & 0xFF), hi = char(v >> 8);
            return little ? QByteArray{} + lo + hi : QByteArray{} + hi + lo;
        };
        const int machine = little ? quint8(own.at(18)) | quint8(own.at(19)) << 8
                                   : quint8(own.at(19)) | quint8(own.at(18)) << 8;
        QTest::newRow("this machine's program") << own << true;
        QTest::newRow("fixed-address executable") << with(16, half(2)) << true;
        QTest::newRow("object file") << with(16, half(1)) << false;
        QTest::newRow("core file") << with(16, half(4)) << false;
        QTest::newRow("other machine") << with(18, half(machine == 62 ? 183 : 62)) << false;
        QTest::newRow("other word size") << with(4, QByteArray(1, char(3 - own.at(4)))) << false;
        QTest::newRow("other byte order") << with(5, QByteArray(1, char(3 - own.at(5)))) << false;
        QTest::newRow("unknown version") << with(6, QByteArray(1, char(2))) << false;
        QTest::newRow("header cut short") << own.left(40) << false;
        QTest::newRow("script") << QByteArray("#!/bin/sh\nexit 0\n") << false;
        QTest::newRow("a link's target as text") << QByteArray("/usr/bin/true") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void elfHeaders()
    {
        QFETCH(QByteArray, header);
        QFETCH(bool, runs);
        const QByteArray own = sampleProgram().left(64);
        QString why;
        QCOMPARE(Installer::elfHeaderRunsLike(header, own, &why), runs);
        QCOMPARE(why.isEmpty(), runs);
        // Without a readable header of its own the installer cannot tell, and refuses.
        QVERIFY(!Installer::elfHeaderRunsLike(header, QByteArray("#!"), &why));
        QVERIFY(!why.isEmpty());
    }

    void recordsThatDoNotCount_data()
    {
        QTest::addColumn<QString>("installPath");
        QTest::addColumn<QString>("exeName");
        QTest::addColumn<bool>("valid");
        QTest::newRow("valid") << "TARGET" << "VORTAN HUB" << true;
        QTest::newRow("relative") << "VORTAN" << "VORTAN HUB" << false;
        QTest::newRow("empty") << "" << "VORTAN HUB" << false;
        QTest::newRow("name with a slash") << "TARGET" << "../VORTAN/VORTAN HUB" << false;
        QTest::newRow("dot dot") << "TARGET" << ".." << false;
        QTest::newRow("no such executable") << "TARGET" << "Other" << false;
        QTest::newRow("home") << "HOME" << "VORTAN HUB" << false;
        QTest::newRow("above home") << "ROOT" << "VORTAN HUB" << false;
        QTest::newRow("root") << "/" << "bin" << false;
        QTest::newRow("standard location") << "DESKTOP" << "VORTAN HUB" << false;
        // Someone else's folder that happens to hold a file of the hub's name (and a data.ini of
        // its own): neither goes, and nothing of it comes into the new installation.
        QTest::newRow("a file of that name that is no program") << "WORK" << "VORTAN HUB" << false;
        // A hub installed from another kind of machine into a shared home is still a hub.
        QTest::newRow("a hub for another machine") << "ELSEWHERE" << "VORTAN HUB" << true;
    }
    void recordsThatDoNotCount()
    {
        QFETCH(QString, installPath);
        QFETCH(QString, exeName);
        QFETCH(bool, valid);
        QVERIFY(install(target(), m_payload).result.success);
        const QString desktop = homePath() + QStringLiteral("/Desktop");
        const QString work = outside() + QStringLiteral("/work");
        for (const QString &dir : {homePath(), isolatedRoot(), desktop, work})
            QVERIFY(writeFile(dir + QStringLiteral("/VORTAN HUB"), "not the hub"));
        QVERIFY(writeFile(work + QStringLiteral("/data.ini"), "[theirs]\n"));
        const QString elsewhere = outside() + QStringLiteral("/elsewhere");
        QByteArray foreignHub = sampleProgram();
        foreignHub[18] = char(foreignHub.at(18) ^ 0x40); // e_machine, either byte order
        QVERIFY(writeFile(elsewhere + QStringLiteral("/VORTAN HUB"), foreignHub));
        installPath.replace(QStringLiteral("TARGET"), target())
            .replace(QStringLiteral("HOME"), homePath())
            .replace(QStringLiteral("ROOT"), isolatedRoot())
            .replace(QStringLiteral("DESKTOP"), desktop)
            .replace(QStringLiteral("WORK"), work)
            .replace(QStringLiteral("ELSEWHERE"), elsewhere);
        Registration::UninstallRecord r;
        r.installPath = installPath;
        r.exeName = exeName;
        QCOMPARE(Installer::judgePreviousInstall(&r).valid, valid);

        if (!valid && !installPath.isEmpty() && installPath != QLatin1String("/")) {
            // Installing with such a record leaves its folder alone.
            writeRecord(installPath, exeName);
            const QString other = outside() + QStringLiteral("/VORTAN");
            const auto before = snapshot(installPath);
            QVERIFY(install(other, m_payload).result.success);
            const auto after = snapshot(installPath);
            for (auto it = before.cbegin(); it != before.cend(); ++it)
                QVERIFY2(after.contains(it.key()) && after.value(it.key()) == it.value(), qPrintable(it.key()));
            QVERIFY(readFile(other + QStringLiteral("/data.ini")) != QByteArray("[theirs]\n"));
        }
        for (const QString &dir : {homePath(), isolatedRoot(), desktop})
            QFile::remove(dir + QStringLiteral("/VORTAN HUB"));
        QDir(desktop).removeRecursively();
    }

    void unrelatedFolderGetsTheFilesOverIt()
    {
        QVERIFY(writeFile(target() + QStringLiteral("/mine.txt"), "user file"));
        QVERIFY(writeFile(target() + QStringLiteral("/YProduct.xml"), "old catalogue"));
        QVERIFY(install(target(), m_payload).result.success);
        QCOMPARE(readFile(target() + QStringLiteral("/mine.txt")), QByteArray("user file"));
        QCOMPARE(readFile(target() + QStringLiteral("/YProduct.xml")), QByteArray("<YProduct/>\n"));
        QVERIFY(hiddenLeftovers(homePath()).isEmpty());
    }

    void removeDirRecursive()
    {
        const QString root = outside() + QStringLiteral("/parent/dir");
        QVERIFY(writeFile(root + QStringLiteral("/a/b/file"), "x"));
        QVERIFY(writeFile(root + QStringLiteral("/plain/file"), "x"));
        QVERIFY(writeFile(root + QStringLiteral("/withHidden/.secret"), "x"));
        QVERIFY(writeFile(root + QStringLiteral("/.hiddenDir/file"), "x"));
        QVERIFY(writeFile(root + QStringLiteral("/keep/file"), "x"));
        QVERIFY(writeFile(outside() + QStringLiteral("/target/file"), "x"));
        QVERIFY(QFile::link(outside() + QStringLiteral("/target"), root + QStringLiteral("/link")));

        QVERIFY(!Installer::removeDirRecursive(QString()));
        QVERIFY(Installer::removeDirRecursive(outside() + QStringLiteral("/nothing")));
        QVERIFY(!Installer::removeDirRecursive(root, QDir::cleanPath(root + QStringLiteral("/keep"))));
        const auto left = snapshot(outside()).keys();
        QCOMPARE(left, QStringList() << "parent/" << "parent/dir/" << "parent/dir/.hiddenDir/"
                                     << "parent/dir/.hiddenDir/file" << "parent/dir/keep/" << "parent/dir/keep/file"
                                     << "parent/dir/withHidden/" << "parent/dir/withHidden/.secret"
                                     << "target/" << "target/file");
        QDir(root + QStringLiteral("/.hiddenDir")).removeRecursively();
        QDir(root + QStringLiteral("/withHidden")).removeRecursively();
        QDir(root + QStringLiteral("/keep")).removeRecursively();
        QVERIFY(Installer::removeDirRecursive(root));
        QVERIFY(QFileInfo(outside() + QStringLiteral("/parent")).isDir()); // parents stay
    }
};

INSTALLER_TEST_MAIN(TestInstallWorker)
#include "tst_installworker.moc"
