// The capture against a real sound server: each test starts its own PulseAudio server under the
// test's private XDG_RUNTIME_DIR (so tests running side by side never share one), with a null sink
// as the default output, and stops it by its process id.

#include "AudioTestHelpers.h"
#include "TestSupport.h"
#include "WavWriter.h"

#include "base/CommonHelpers.h"
#include "lighting/AudioMonitor.h"
#include "platform/AudioLoopback.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <signal.h>
#include <sys/types.h>

namespace {

QString runtimeDir()
{
    return QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
}

// Runs a pulseaudio-utils program to its end; true when it exited with 0.
bool runTool(const QString &program, const QStringList &args, QString *output = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        p.waitForFinished(1000);
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(p.readAllStandardOutput());
    return true;
}

class PulseServer
{
public:
    ~PulseServer() { stop(); }

    // Modules as pulseaudio's -L arguments. False, with the server's own words, when it does not
    // answer within 10 s.
    bool start(const QStringList &modules, QString *error)
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (program.isEmpty()) {
            *error = QStringLiteral("pulseaudio is not installed (scripts/setup.sh installs it)");
            return false;
        }
        QStringList args{"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--realtime=no",
                         "--high-priority=no", "--log-target=stderr", "--disable-shm=yes"};
        for (const QString &m : modules)
            args << QStringLiteral("-L") << m;
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(program, args);
        if (!m_process.waitForStarted(5000)) {
            *error = m_process.errorString();
            return false;
        }
        const QString socket = runtimeDir() + QStringLiteral("/pulse/native");
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 10000 && m_process.state() == QProcess::Running) {
            if (QFile::exists(socket) && runTool(QStringLiteral("pactl"), {"info"}))
                return true;
            m_process.waitForFinished(50);
        }
        *error = QStringLiteral("the server did not answer: ") + QString::fromLocal8Bit(m_process.readAll());
        stop();
        return false;
    }

    // By its process id: SIGTERM, then SIGKILL when it does not go.
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        const qint64 pid = m_process.processId();
        if (pid > 0)
            ::kill(pid_t(pid), SIGTERM);
        if (!m_process.waitForFinished(5000)) {
            if (pid > 0)
                ::kill(pid_t(pid), SIGKILL);
            m_process.waitForFinished(5000);
        }
    }

private:
    QProcess m_process;
};

// Plays `seconds` of a sine of `hz` on the default output through pacat, as raw signed 16-bit
// stereo at 48 kHz written by the test itself.
class Player
{
public:
    ~Player()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    bool play(double hz, double seconds)
    {
        m_process.start(QStringLiteral("pacat"), {"--playback", "--raw", "--format=s16le", "--rate=48000",
                                                  "--channels=2", "--latency-msec=20"});
        if (!m_process.waitForStarted(5000))
            return false;
        m_process.write(WavWriter::sineFrames(48000, {hz, hz}, 0.5, int(48000 * seconds)));
        m_process.closeWriteChannel();
        return true;
    }

private:
    QProcess m_process;
};

const QString kNullSinkModule = QStringLiteral("module-null-sink sink_name=test");
const QString kSocketModule = QStringLiteral("module-native-protocol-unix");

} // namespace

class TestAudioPulse : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TestInstall> install;

    // Whether the capture's stream on the server is paused, as the server sees it.
    QString corkedState()
    {
        QString list;
        runTool(QStringLiteral("pactl"), {"list", "source-outputs"}, &list);
        for (const QString &line : list.split(QLatin1Char('\n')))
            if (line.trimmed().startsWith(QStringLiteral("Corked:")))
                return line.trimmed().mid(7).trimmed();
        return QString();
    }

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall({QStringLiteral("SysBuild.ini")}));
        QVERIFY(install->isValid());
        // Only the server this test starts, found through its private runtime folder.
        qunsetenv("PULSE_SERVER");
        QVERIFY(!runtimeDir().isEmpty());
        setAudioLoopbackFactory(nullptr);
    }

    // No server: no device, at once, and none is started on the hub's behalf.
    void noServerIsNoDevice()
    {
        QElapsedTimer clock;
        clock.start();
        AudioMonitor monitor;
        QCOMPARE(monitor.Initialization(), -1);
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!QFile::exists(runtimeDir() + QStringLiteral("/pulse/native")));
        QCOMPARE(monitor.startGrab(), 0);
        QVERIFY(!monitor.isRunning());
    }

    void serverWithoutOutputIsNoDevice()
    {
        PulseServer server;
        QString error;
        QVERIFY2(server.start({kSocketModule}, &error), qPrintable(error));
        AudioMonitor monitor;
        QCOMPARE(monitor.Initialization(), -1);
    }

    // A sine played on the default output comes back as spectra that peak at its bin; a stop pauses
    // the stream on the server.
    void playedSineReachesTheSpectrum()
    {
        PulseServer server;
        QString error;
        QVERIFY2(server.start({kNullSinkModule, kSocketModule}, &error), qPrintable(error));
        QVERIFY(runTool(QStringLiteral("pactl"), {"set-default-sink", "test"}));

        AudioMonitor monitor;
        QCOMPARE(monitor.Initialization(), 1);
        SpectrumSink sink(&monitor);
        QCOMPARE(corkedState(), QStringLiteral("yes"));
        monitor.on_SetGrabTime(20);
        QCOMPARE(monitor.startGrab(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(corkedState(), QStringLiteral("no"), 5000);

        Player player;
        QVERIFY(player.play(2000.0, 4.0)); // 2 kHz: bin 20 of a 10 ms packet at 48 kHz
        QTRY_VERIFY_WITH_TIMEOUT(sink.peaks.count(20) >= 5, 10000);
        QCOMPARE(sink.lengths.last(), 480u);
        QCOMPARE(sink.peaks.last(), 20);
        // A half-scale sine over a whole packet puts n / 2 times its amplitude, 120, into its bin
        // (the server resamples on the way, so not to the last digit).
        QVERIFY2(sink.lastSpectrum.at(20) > 100 && sink.lastSpectrum.at(20) < 130,
                 qPrintable(QString::number(sink.lastSpectrum.at(20))));

        monitor.stopGrab();
        QVERIFY(monitor.wait(3000));
        QTRY_COMPARE_WITH_TIMEOUT(corkedState(), QStringLiteral("yes"), 5000);
        // And it starts again.
        const int before = sink.peaks.size();
        monitor.startGrab();
        QTRY_VERIFY_WITH_TIMEOUT(sink.peaks.size() >= before + 3, 10000);
        monitor.stopGrab();
        QVERIFY(monitor.wait(3000));
    }

    // The server going away while the hub captures: no spectrum, no hang, the capture still stops.
    void serverGoesAwayWhileCapturing()
    {
        auto server = std::make_unique<PulseServer>();
        QString error;
        QVERIFY2(server->start({kNullSinkModule, kSocketModule}, &error), qPrintable(error));
        AudioMonitor monitor;
        QCOMPARE(monitor.Initialization(), 1);
        SpectrumSink sink(&monitor);
        monitor.on_SetGrabTime(20);
        monitor.startGrab();
        QTRY_VERIFY_WITH_TIMEOUT(sink.clears >= 2, 5000); // the null sink's silence comes in
        server.reset();
        QTest::qWait(200);
        const int spectra = sink.lengths.size();
        QTest::qWait(200);
        QCOMPARE(sink.lengths.size(), spectra);
        monitor.on_SetGrabTime(0);
        QTest::qWait(200);
        monitor.stopGrab();
        QVERIFY(monitor.wait(3000));
        monitor.startGrab();
        monitor.stopGrab();
        QVERIFY(monitor.wait(3000));
    }
};

VORTAN_TEST_MAIN(TestAudioPulse)
#include "tst_audiopulse.moc"
