#pragma once

// A PulseAudio server of the test's own, under the test's private XDG_RUNTIME_DIR (so tests running
// side by side never share one), with a null sink as the default output, stopped by its process id;
// and a player that writes a sine itself, as raw signed 16-bit stereo at 48 kHz, to pacat.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <cmath>

#include <signal.h>
#include <sys/types.h>

namespace PulseTest {

inline QString runtimeDir()
{
    return QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
}

// Runs a pulseaudio-utils program to its end; true when it exited with 0.
inline bool runTool(const QString &program, const QStringList &args, QString *output = nullptr)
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

class Server
{
public:
    ~Server() { stop(); }

    // The modules of pulseaudio's -L arguments, by default a null sink named "test", made the
    // default output, and the native socket. False, with the server's words, when it does not answer
    // within 10 s.
    bool start(QString *error) { return start({nullSinkModule(), socketModule()}, error); }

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
            if (QFile::exists(socket) && runTool(QStringLiteral("pactl"), {"info"})) {
                if (!modules.contains(nullSinkModule()))
                    return true;
                return runTool(QStringLiteral("pactl"), {"set-default-sink", "test"});
            }
            m_process.waitForFinished(50);
        }
        *error = QStringLiteral("the server did not answer: ") + QString::fromLocal8Bit(m_process.readAll());
        stop();
        return false;
    }

    static QString nullSinkModule() { return QStringLiteral("module-null-sink sink_name=test"); }
    static QString socketModule() { return QStringLiteral("module-native-protocol-unix"); }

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

// Plays a sine on the default output through pacat.
class Player
{
public:
    ~Player() { stop(); }

    bool play(double hz, double seconds, double amplitude = 0.5)
    {
        m_process.start(QStringLiteral("pacat"), {"--playback", "--raw", "--format=s16le", "--rate=48000",
                                                  "--channels=2", "--latency-msec=20"});
        if (!m_process.waitForStarted(5000))
            return false;
        const int frames = int(48000 * seconds);
        QByteArray pcm(frames * 4, '\0');
        char *p = pcm.data();
        for (int i = 0; i < frames; ++i) {
            const qint16 v = qint16(std::lround(amplitude * 32767.0 * std::sin(2 * M_PI * hz * i / 48000.0)));
            qToLittleEndian<qint16>(v, p);
            qToLittleEndian<qint16>(v, p + 2);
            p += 4;
        }
        m_process.write(pcm);
        m_process.closeWriteChannel();
        return true;
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }

private:
    QProcess m_process;
};

} // namespace PulseTest
