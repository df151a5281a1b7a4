// The built "VORTAN HUB_setup" end to end on an X server: pressed with xdotool at the form's fixed
// positions, it installs the hub into a private home, the installed hub starts, a second run
// reinstalls over it keeping the user's macro, configuration and own files, and a damaged copy
// refuses to install and leaves the installation as it was. Screenshots of each state are saved.

#include "InstallerTestSupport.h"

#include "PayloadTrailer.h"
#include "Registration.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QtTest/QtTest>

#include <cerrno>
#include <functional>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace InstallerTest;

namespace {

QString xdotool(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

QImage grab(WId window)
{
    return QGuiApplication::primaryScreen()->grabWindow(window).toImage();
}

bool isBlue(QRgb c)
{
    return qBlue(c) > 200 && qRed(c) < 60;
}

bool isLight(QRgb c)
{
    return qRed(c) > 150 && qGreen(c) > 150;
}

// The states, told apart by what the form shows where.
bool looksInstalling(const QImage &img)
{
    return img.height() == 580 && isLight(img.pixel(20, 550)) && !isBlue(img.pixel(280, 498));
}
bool looksFinished(const QImage &img)
{
    return img.height() == 580 && isBlue(img.pixel(280, 518)) && !isLight(img.pixel(20, 550));
}
bool looksFailed(const QImage &img)
{
    return img.height() == 580 && isBlue(img.pixel(280, 498)) && isLight(img.pixel(20, 550));
}
bool looksDone(const QImage &img)
{
    return looksFinished(img) || looksFailed(img);
}

void save(const QImage &img, const QString &name)
{
    QString dir = qEnvironmentVariable("VORTAN_SCREENSHOT_DIR");
    if (dir.isEmpty())
        dir = QDir::currentPath();
    QDir().mkpath(dir);
    img.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace

class TestInstallerEndToEnd : public QObject
{
    Q_OBJECT

private:
    QString target() const { return homePath() + QStringLiteral("/VORTAN"); }

    WId findWindow(qint64 pid)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 30000) {
            const QString out = xdotool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--pid"),
                                         QString::number(pid), QStringLiteral("--name"), QStringLiteral("^ZudUvezaRareva$")});
            if (!out.isEmpty()) {
                QTest::qWait(800); // mapped and painted, a few frames of the animation shown
                return WId(out.split(QLatin1Char('\n')).last().toULongLong());
            }
            QTest::qWait(100);
        }
        return 0;
    }

    void click(WId window, int x, int y)
    {
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(window),
                 QString::number(x), QString::number(y)});
        QTest::qWait(100);
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
    }

    QImage waitFor(WId window, bool (*state)(const QImage &), int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            const QImage img = grab(window);
            if (state(img))
                return img;
            QTest::qWait(50);
        }
        return QImage();
    }

    bool startInstaller(QProcess &process, const QString &file)
    {
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(file, QStringList());
        return process.waitForStarted(10000);
    }

    bool closeInstaller(QProcess &process, WId window, int x, int y)
    {
        click(window, x, y);
        return process.waitForFinished(15000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo(QStringLiteral(VORTAN_INSTALLER_FILE)).isExecutable(), VORTAN_INSTALLER_FILE);
        QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty());
        QVERIFY(QDir().mkpath(homePath() + QStringLiteral("/Desktop")));
    }

    void installStartReinstallAndRefuseDamage()
    {
        // First run: folded, unfolded, installing, finished.
        QProcess setup;
        QVERIFY(startInstaller(setup, QStringLiteral(VORTAN_INSTALLER_FILE)));
        WId window = findWindow(setup.processId());
        QVERIFY(window);
        QImage img = grab(window);
        QCOMPARE(img.size(), QSize(793, 580));
        save(img, QStringLiteral("installer-folded"));

        click(window, 547, 553); // customBtn
        QTest::qWait(700);
        img = grab(window);
        QCOMPARE(img.height(), 700);
        save(img, QStringLiteral("installer-unfolded"));

        click(window, 390, 498); // installBtn
        img = waitFor(window, looksInstalling, 10000);
        QVERIFY2(!img.isNull(), "no installing state");
        save(img, QStringLiteral("installer-installing"));
        img = waitFor(window, looksFinished, 60000);
        QVERIFY2(!img.isNull(), "no finished state");
        QTest::qWait(300);
        save(grab(window), QStringLiteral("installer-finished"));

        // Everything the build staged is installed; the hub stays executable.
        QDirIterator staged(QStringLiteral(VORTAN_PAYLOAD_DIR), QDir::AllEntries | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
        int count = 0;
        while (staged.hasNext()) {
            const QString rel = QDir(QStringLiteral(VORTAN_PAYLOAD_DIR)).relativeFilePath(staged.next());
            QVERIFY2(QFileInfo::exists(target() + QLatin1Char('/') + rel), qPrintable(rel));
            ++count;
        }
        QVERIFY(count > 3);
        QVERIFY(QFileInfo(target() + QStringLiteral("/VORTAN HUB")).isExecutable());
        Registration::UninstallRecord record;
        QVERIFY(Registration::readUninstallRecord(record));
        QCOMPARE(record.installPath, target());
        QStringList listed;
        QVERIFY(Registration::readInstalledFiles(target(), listed));
        QVERIFY(listed.size() >= count); // hidden entries too
        QVERIFY(QFileInfo(homePath() + QStringLiteral("/Desktop/VORTAN HUB.desktop")).isFile());
        QVERIFY(closeInstaller(setup, window, 766, 26)); // sysClose

        // The installed hub starts; it is stopped by its process id.
        QProcess hub;
        hub.setWorkingDirectory(target());
        hub.setProcessChannelMode(QProcess::ForwardedChannels);
        hub.start(target() + QStringLiteral("/VORTAN HUB"), QStringList() << QStringLiteral("--simulate"));
        QVERIFY(hub.waitForStarted(10000));
        QTest::qWait(3000);
        QCOMPARE(hub.state(), QProcess::Running);
        ::kill(pid_t(hub.processId()), SIGTERM);
        if (!hub.waitForFinished(10000)) {
            ::kill(pid_t(hub.processId()), SIGKILL);
            hub.waitForFinished(5000);
        }

        // Second run over the first keeps the user's macro and configuration.
        QVERIFY(writeFile(target() + QStringLiteral("/Products/E2E/moidefConfig/mine.bin"), "{\"RunWay\":1}"));
        QVERIFY(writeFile(target() + QStringLiteral("/Products/E2E/UserConfig/mine.xml"), "<mine/>"));
        QVERIFY(writeFile(target() + QStringLiteral("/data.ini"), "[system]\nLanguageindex=1\n"));
        QVERIFY(writeFile(target() + QStringLiteral("/not-shipped.txt"), "the user's own file"));
        QProcess again;
        QVERIFY(startInstaller(again, QStringLiteral(VORTAN_INSTALLER_FILE)));
        window = findWindow(again.processId());
        QVERIFY(window);
        click(window, 390, 498);
        QVERIFY(!waitFor(window, looksInstalling, 10000).isNull());
        QVERIFY(!waitFor(window, looksFinished, 60000).isNull());
        QCOMPARE(readFile(target() + QStringLiteral("/Products/E2E/moidefConfig/mine.bin")), QByteArray("{\"RunWay\":1}"));
        QCOMPARE(readFile(target() + QStringLiteral("/Products/E2E/UserConfig/mine.xml")), QByteArray("<mine/>"));
        QCOMPARE(readFile(target() + QStringLiteral("/data.ini")), QByteArray("[system]\nLanguageindex=1\n"));
        // The reinstall removes only what the first run installed.
        QCOMPARE(readFile(target() + QStringLiteral("/not-shipped.txt")), QByteArray("the user's own file"));
        QVERIFY(closeInstaller(again, window, 766, 26));

        // A damaged copy fails and leaves the installation and its record as they were.
        const QString damaged = isolatedRoot() + QStringLiteral("/download/VORTAN HUB_setup");
        QVERIFY(QDir().mkpath(QFileInfo(damaged).absolutePath()));
        QVERIFY(QFile::copy(QStringLiteral(VORTAN_INSTALLER_FILE), damaged));
        {
            QFile file(damaged);
            QVERIFY(file.open(QIODevice::ReadWrite));
            Installer::PayloadTrailer trailer;
            QVERIFY(Installer::readPayloadTrailer(file, trailer));
            QVERIFY(file.seek(trailer.archiveOffset + trailer.archiveLength / 2));
            QVERIFY(file.write(QByteArray(256, '\x5A')) == 256);
        }
        QVERIFY(QFile::setPermissions(damaged, QFile::permissions(QStringLiteral(VORTAN_INSTALLER_FILE))));
        const auto before = snapshot(homePath());
        QProcess broken;
        QVERIFY(startInstaller(broken, damaged));
        window = findWindow(broken.processId());
        QVERIFY(window);
        click(window, 390, 498);
        QVERIFY(!waitFor(window, looksInstalling, 10000).isNull());
        img = waitFor(window, looksFailed, 60000);
        QVERIFY2(!img.isNull(), "no failed state");
        save(img, QStringLiteral("installer-failed"));
        QCOMPARE(snapshot(homePath()), before);
        QVERIFY(closeInstaller(broken, window, 390, 498)); // "关闭"
    }

    // The installer reads its payload from its own file. Found by its name, that file was gone when
    // the user had moved or renamed it while the window was open, and could not be named at all
    // under a folder whose name is not UTF-8: every install there said "安装失败".
    void ownFileMovedOrOddlyNamed_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("renamed while its window is open") << "renamed";
        QTest::newRow("started from a folder whose name is not UTF-8") << "latin-1 folder";
    }
    void ownFileMovedOrOddlyNamed()
    {
        QFETCH(QString, road);
        const QString folder = isolatedRoot() + QStringLiteral("/downloads");
        QVERIFY(QDir().mkpath(folder));
        QString start = folder + QStringLiteral("/VORTAN HUB_setup");
        std::function<void()> cleanup;
        const QByteArray program = readFile(QStringLiteral(VORTAN_INSTALLER_FILE));
        QVERIFY(!program.isEmpty());
        if (road == QLatin1String("renamed")) {
            QVERIFY(writeFile(start, program));
            QVERIFY(QFile::setPermissions(start, QFile::permissions(QStringLiteral(VORTAN_INSTALLER_FILE))));
        } else {
            // "é" in Latin-1, as an older system or another one's disk names it; reached through a
            // link whose own name is plain, as a launcher on the desktop would.
            const QByteArray rawFolder = QFile::encodeName(folder) + QByteArray("/t\xe9" "l\xe9" "chargements");
            const QByteArray rawFile = rawFolder + QByteArray("/VORTAN HUB_setup");
            QVERIFY(::mkdir(rawFolder.constData(), 0755) == 0 || errno == EEXIST);
            const int fd = ::open(rawFile.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0755);
            QVERIFY(fd >= 0);
            QFile out;
            QVERIFY(out.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
            QCOMPARE(out.write(program), qint64(program.size()));
            out.close();
            start = folder + QStringLiteral("/setup-link");
            QFile::remove(start);
            QVERIFY(::symlink(rawFile.constData(), QFile::encodeName(start).constData()) == 0);
            // Qt cannot name what lies there, so its recursive removal would leave it.
            cleanup = [rawFolder, rawFile]() {
                ::unlink(rawFile.constData());
                ::rmdir(rawFolder.constData());
            };
        }
        const auto removeFolder = qScopeGuard([&cleanup, folder]() {
            if (cleanup)
                cleanup();
            QDir(folder).removeRecursively();
        });

        QProcess setup;
        QVERIFY(startInstaller(setup, start));
        const WId window = findWindow(setup.processId());
        QVERIFY(window);
        if (road == QLatin1String("renamed"))
            QVERIFY(QFile::rename(start, folder + QStringLiteral("/VORTAN HUB_setup (1)")));
        click(window, 390, 498);
        QVERIFY(!waitFor(window, looksInstalling, 10000).isNull());
        const QImage img = waitFor(window, looksDone, 60000);
        QVERIFY(!img.isNull());
        QVERIFY2(looksFinished(img), "the failed state");
        QVERIFY(QFileInfo(target() + QStringLiteral("/VORTAN HUB")).isExecutable());
        QVERIFY(closeInstaller(setup, window, 766, 26));
    }
};

INSTALLER_TEST_MAIN(TestInstallerEndToEnd)
#include "tst_installer_endtoend.moc"
