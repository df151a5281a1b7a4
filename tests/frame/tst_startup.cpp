#include "TestSupport.h"

#include "platform/SingleInstance.h"

#include <QFileInfo>
#include <QProcess>

// Starts the hub's own executable, as a user would, from a private installation folder.
class TestStartup : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestSupport::TestInstall> install;
    QString hub;

    std::unique_ptr<QProcess> start(const QStringList &args = {})
    {
        std::unique_ptr<QProcess> p(new QProcess);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p->setProcessEnvironment(env);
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
};

VORTAN_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
