#include "TestSupport.h"

#include "platform/SingleInstance.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

// Starts the hub's own executable, as a user would, from a private installation folder.
class TestStartup : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestSupport::TestInstall> install;
    QString hub;

    std::unique_ptr<QProcess> start(const QStringList &args = {}, const QStringList &vars = {},
                                    const QString &workingDir = QString())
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
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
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
};

VORTAN_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
