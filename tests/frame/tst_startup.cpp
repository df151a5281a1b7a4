#include "TestSupport.h"

#include "platform/SingleInstance.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QLockFile>
#include <QTemporaryDir>

#include <unistd.h>

// Starts the hub's own executable, as a user would, from a private installation folder.
class TestStartup : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestSupport::TestInstall> install;
    QString hub;

    std::unique_ptr<QProcess> start(const QStringList &args = {}, const QStringList &vars = {},
                                    const QString &workingDir = QString(),
                                    QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel)
    {
        std::unique_ptr<QProcess> p(new QProcess);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        for (const QString &var : vars)
            env.insert(var.section(QLatin1Char('='), 0, 0), var.section(QLatin1Char('='), 1));
        p->setProcessEnvironment(env);
        if (!workingDir.isEmpty())
            p->setWorkingDirectory(workingDir);
        p->setProgram(hub);
        p->setArguments(args);
        p->setProcessChannelMode(channels);
        p->start();
        return p;
    }

    static void stop(QProcess *p)
    {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(10000);
        }
    }

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall(
            {QStringLiteral("LingualDir"), QStringLiteral("SysBuild.ini")}));
        QVERIFY(install->isValid());
        hub = install->filePath(QStringLiteral("VORTAN HUB"));
        QVERIFY(QFile::copy(QStringLiteral(VORTAN_HUB_EXE), hub));
    }

    void secondStartExitsWithOne()
    {
        const QString lock = SingleInstance::lockFilePathFor(QStringLiteral("VORTAN HUB"));
        QVERIFY(lock.startsWith(TestSupport::isolatedRoot()));
        auto first = start({QStringLiteral("--simulate")});
        QVERIFY(first->waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(lock), 20000);
        QVERIFY(first->state() == QProcess::Running);

        auto second = start();
        QVERIFY(second->waitForFinished(20000));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 1);
        // The running hub is untouched.
        QTest::qWait(200);
        QVERIFY(first->state() == QProcess::Running);

        // A hub that dies leaves a stale lock; the next start takes it over.
        stop(first.get());
        QVERIFY(QFileInfo::exists(lock));
        auto third = start();
        QVERIFY(third->waitForStarted(10000));
        QVERIFY(!third->waitForFinished(1500));
        QVERIFY(third->state() == QProcess::Running);
        stop(third.get());
    }

    // A relative XDG_RUNTIME_DIR is invalid: the lock goes to the temporary folder, one for every
    // folder the hub is started from. It went below the current folder, so a hub started from
    // another folder found no lock and ran beside the first, on the same files and devices.
    void relativeRuntimeFolderStillLetsOneHubRun()
    {
        QTemporaryDir root(TestSupport::isolatedRoot() + QStringLiteral("/relative-XXXXXX"));
        QVERIFY(root.isValid());
        const QString tmp = root.filePath(QStringLiteral("tmp"));
        const QString first = root.filePath(QStringLiteral("first"));
        const QString second = root.filePath(QStringLiteral("second"));
        for (const QString &dir : {tmp, first, second})
            QVERIFY(QDir().mkpath(dir));
        const auto startIn = [&](const QString &dir) {
            return start({QStringLiteral("--simulate")},
                         {QStringLiteral("XDG_RUNTIME_DIR=runtime"), QStringLiteral("TMPDIR=") + tmp}, dir);
        };
        auto running = startIn(first);
        QVERIFY(running->waitForStarted(10000));
        const QString lock = tmp + QStringLiteral("/VORTAN HUB.lock");
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(lock), 20000);
        auto again = startIn(second);
        QVERIFY(again->waitForFinished(20000));
        QCOMPARE(again->exitCode(), 1);
        QVERIFY(running->state() == QProcess::Running);
        stop(running.get());
        // Qt itself may make the (empty) relative folder; no lock lies below either folder.
        for (const QString &dir : {first, second})
            QVERIFY(!QDirIterator(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories).hasNext());
    }

    // A lock that cannot be made for another reason than a running hub: the hub ended with code 1
    // without a word on the terminal or in its log, as if it had never been started.
    void lockThatCannotBeMadeIsSaid_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("a folder where the lock file goes") << QStringLiteral("folder");
        QTest::newRow("another user's hub in the shared temporary folder") << QStringLiteral("other user");
        QTest::newRow("an empty lock file") << QStringLiteral("empty");
    }

    void lockThatCannotBeMadeIsSaid()
    {
        QFETCH(QString, road);
        QTemporaryDir root(TestSupport::isolatedRoot() + QStringLiteral("/unlockable-XXXXXX"));
        QVERIFY(root.isValid());
        QStringList vars;
        QString named;
        QString said;
        if (road == QLatin1String("folder")) {
            const QString runtime = root.filePath(QStringLiteral("runtime"));
            QVERIFY(QDir().mkpath(runtime));
            QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                       | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser));
            named = runtime + QStringLiteral("/VORTAN HUB.lock");
            QVERIFY(QDir().mkpath(named + QStringLiteral("/inside")));
            vars << QStringLiteral("XDG_RUNTIME_DIR=") + runtime;
            said = QStringLiteral("is not a lock file");
        } else if (road == QLatin1String("empty")) {
            // Left by a program that stopped between making its lock and writing into it.
            const QString runtime = root.filePath(QStringLiteral("runtime"));
            QVERIFY(QDir().mkpath(runtime));
            QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                       | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser));
            named = runtime + QStringLiteral("/VORTAN HUB.lock");
            QFile empty(named);
            QVERIFY(empty.open(QIODevice::WriteOnly));
            empty.close();
            vars << QStringLiteral("XDG_RUNTIME_DIR=") + runtime;
            said = QStringLiteral("names no program");
        } else {
            // No runtime folder: the lock goes to the temporary folder, which all users share. The
            // lock of a live program (this test's own), as Qt writes it, belonging to another user.
            const QString tmp = root.filePath(QStringLiteral("tmp"));
            QVERIFY(QDir().mkpath(tmp));
            named = tmp + QStringLiteral("/VORTAN HUB.lock");
            {
                QLockFile model(root.filePath(QStringLiteral("model.lock")));
                QVERIFY(model.tryLock(0));
                QVERIFY(QFile::copy(root.filePath(QStringLiteral("model.lock")), named));
            }
            QVERIFY(::chown(QFile::encodeName(named).constData(), 65534, 65534) == 0);
            vars << QStringLiteral("XDG_RUNTIME_DIR=relative") << QStringLiteral("TMPDIR=") + tmp;
            said = QStringLiteral("belongs to another user");
        }
        QFile::remove(install->filePath(QStringLiteral("Log.txt")));

        auto hubProcess = start({QStringLiteral("--simulate")}, vars, root.path(), QProcess::SeparateChannels);
        const bool ended = hubProcess->waitForFinished(20000);
        stop(hubProcess.get());
        QVERIFY(ended);
        QCOMPARE(hubProcess->exitStatus(), QProcess::NormalExit);
        QCOMPARE(hubProcess->exitCode(), 1);
        const QString expected = QStringLiteral("the hub cannot start: ");
        const QString printed = QString::fromLocal8Bit(hubProcess->readAllStandardError());
        QVERIFY2(printed.contains(expected) && printed.contains(named) && printed.contains(said), qPrintable(printed));

        QFile log(install->filePath(QStringLiteral("Log.txt")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString logged = QString::fromUtf8(log.readAll());
        QVERIFY2(logged.contains(expected) && logged.contains(named) && logged.contains(said), qPrintable(logged));
        // What stands at the lock's place is left as it was.
        if (road == QLatin1String("folder"))
            QVERIFY(QFileInfo(named + QStringLiteral("/inside")).isDir());
        else if (road == QLatin1String("empty"))
            QCOMPARE(QFileInfo(named).size(), qint64(0));
        else
            QCOMPARE(QFileInfo(named).ownerId(), uint(65534));
    }
};

VORTAN_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
