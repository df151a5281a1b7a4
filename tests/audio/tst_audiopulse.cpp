// The capture against a real sound server: each test starts its own PulseAudio server under the
// test's private XDG_RUNTIME_DIR (so tests running side by side never share one), with a null sink
// as the default output, and stops it by its process id.

#include "AudioTestHelpers.h"
#include "PulseTestServer.h"
#include "TestSupport.h"

#include "base/CommonHelpers.h"
#include "lighting/AudioMonitor.h"
#include "platform/AudioLoopback.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

namespace {

using PulseTest::Player;
using PulseTest::runtimeDir;
using PulseTest::runTool;
using PulseServer = PulseTest::Server;

const QString kNullSinkModule = PulseTest::Server::nullSinkModule();
const QString kSocketModule = PulseTest::Server::socketModule();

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

    // The names of the sources the server's capture streams stand on.
    QStringList captureSources()
    {
        QString sources, outputs;
        runTool(QStringLiteral("pactl"), {"list", "short", "sources"}, &sources);
        runTool(QStringLiteral("pactl"), {"list", "short", "source-outputs"}, &outputs);
        QHash<QString, QString> names;
        for (const QString &line : sources.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList f = line.split(QLatin1Char('\t'));
            if (f.size() > 1)
                names.insert(f[0], f[1]);
        }
        QStringList on;
        for (const QString &line : outputs.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList f = line.split(QLatin1Char('\t'));
            if (f.size() > 1)
                on << names.value(f[1], f[1]);
        }
        return on;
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

    // libpulse is not linked: the hub loads it when a capture first opens (the keyboard page's),
    // so a run that never opens one never loads it. Runs first: the later tests open captures.
    void libpulseIsLoadedByTheFirstOpen()
    {
        const auto loaded = [] {
            QFile maps(QStringLiteral("/proc/self/maps"));
            return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libpulse.so");
        };
        QVERIFY(!loaded());
        std::unique_ptr<AudioLoopback> capture = createAudioLoopback();
        QVERIFY(capture);
        QVERIFY(!loaded());
        // No server: no device, though the library is there now.
        QCOMPARE(capture->open(), AudioLoopback::NoDevice);
        QVERIFY(loaded());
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

    // The default output unplugged while the hub captures it: the server moves the capture to its
    // default input. Another output's monitor is still what the computer plays, and the capture goes
    // on from it; a microphone is not, and the capture ends rather than light the keys from it.
    void outputRemovedWhileCapturing_data()
    {
        QTest::addColumn<QString>("defaultInput");
        QTest::addColumn<bool>("goesOn");
        QTest::newRow("a microphone") << "mic" << false;
        QTest::newRow("the other output's monitor") << "other.monitor" << true;
    }

    void outputRemovedWhileCapturing()
    {
        QFETCH(QString, defaultInput);
        QFETCH(bool, goesOn);
        PulseServer server;
        QString error;
        QVERIFY2(server.start({kNullSinkModule, QStringLiteral("module-null-sink sink_name=other"),
                               QStringLiteral("module-sine-source source_name=mic frequency=2000"), kSocketModule},
                              &error),
                 qPrintable(error));
        QVERIFY(runTool(QStringLiteral("pactl"), {"set-default-source", defaultInput}));
        AudioMonitor monitor;
        QCOMPARE(monitor.Initialization(), 1);
        SpectrumSink sink(&monitor);
        monitor.on_SetGrabTime(20);
        monitor.startGrab();
        QTRY_VERIFY_WITH_TIMEOUT(sink.clears >= 2, 5000); // the idle output's silence
        QCOMPARE(captureSources(), QStringList{QStringLiteral("test.monitor")});

        // Only "other" is left, the default output now: the sine plays there.
        QString modules;
        QVERIFY(runTool(QStringLiteral("pactl"), {"list", "short", "modules"}, &modules));
        QString testSink;
        for (const QString &line : modules.split(QLatin1Char('\n')))
            if (line.contains(QStringLiteral("sink_name=test")))
                testSink = line.section(QLatin1Char('\t'), 0, 0);
        QVERIFY(!testSink.isEmpty());
        QVERIFY(runTool(QStringLiteral("pactl"), {"unload-module", testSink}));
        QVERIFY(runTool(QStringLiteral("pactl"), {"set-default-sink", "other"}));
        Player player;
        QVERIFY(player.play(2000.0, 4.0)); // 2 kHz: bin 20 of a 10 ms packet at 48 kHz, as the microphone's
        if (goesOn) {
            QTRY_VERIFY_WITH_TIMEOUT(sink.peaks.count(20) >= 3, 10000);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(captureSources(), QStringList(), 3000);
            QTest::qWait(1500);
            QVERIFY(sink.lengths.isEmpty());
        }
        monitor.stopGrab();
        QVERIFY(monitor.wait(3000));
        monitor.startGrab();
        monitor.stopGrab();
        QVERIFY(monitor.wait(3000));
    }
};

VORTAN_TEST_MAIN(TestAudioPulse)
#include "tst_audiopulse.moc"
