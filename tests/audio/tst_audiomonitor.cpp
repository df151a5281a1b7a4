#include "AudioTestHelpers.h"
#include "TestSupport.h"
#include "WavWriter.h"

#include "base/CommonHelpers.h"
#include "frame/MainWidget.h"
#include "lighting/AudioMonitor.h"
#include "platform/Clock.h"
#include "platform/TrayAvailability.h"
#include "platform/sim/SimAudioLoopback.h"

#include <QFile>
#include <QPointer>
#include <QSignalSpy>

#include <atomic>
#include <cstring>
#include <functional>

Q_DECLARE_METATYPE(std::function<std::unique_ptr<AudioLoopback>()>)

namespace {

using Factory = std::function<std::unique_ptr<AudioLoopback>()>;

// Installs a factory whose sources stay reachable for the test (the monitor owns them).
struct SourceProbe
{
    SimAudioLoopback *last = nullptr;

    Factory wrap(std::function<std::unique_ptr<SimAudioLoopback>()> make)
    {
        return [this, make] {
            std::unique_ptr<SimAudioLoopback> s = make();
            last = s.get();
            return std::unique_ptr<AudioLoopback>(std::move(s));
        };
    }
};

QString logText()
{
    QFile f(appDirPath() + QStringLiteral("/Log.txt"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class TestAudioMonitor : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TestInstall> install;
    SourceProbe probe;

    // A monitor set up on `make`'s source, as the on-screen keyboard builds it.
    std::unique_ptr<AudioMonitor> monitorOn(std::function<std::unique_ptr<SimAudioLoopback>()> make,
                                            int expectedSetup = 1)
    {
        setAudioLoopbackFactory(probe.wrap(std::move(make)));
        std::unique_ptr<AudioMonitor> monitor(new AudioMonitor);
        const int result = monitor->Initialization();
        if (result != expectedSetup)
            qWarning("set-up gave %d", result);
        return result == expectedSetup ? std::move(monitor) : nullptr;
    }

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall({QStringLiteral("LingualDir"), QStringLiteral("SysBuild.ini")}));
        QVERIFY(install->isValid());
        Clock::setScale(0.1);
    }

    void cleanup()
    {
        setAudioLoopbackFactory(nullptr);
        QFile::remove(appDirPath() + QStringLiteral("/Log.txt"));
    }

    void initializationResults_data()
    {
        QTest::addColumn<int>("openAs");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("log");
        QTest::newRow("ready") << int(AudioLoopback::Ready) << 1
                               << QStringList{"加载音频设备成功", "采样率48000 ,通道数 2 ,比特数 16 ,缓冲区 192000 ,数据量 4"};
        QTest::newRow("no device") << int(AudioLoopback::NoDevice) << -1 << QStringList{"加载音频设备失败"};
        // The output was found and its format read; the stream is what failed.
        QTest::newRow("set-up failed") << int(AudioLoopback::SetupFailed) << 0
                                       << QStringList{"加载音频设备成功", "采样率48000 ,通道数 2 ,比特数 16 ,缓冲区 192000 ,数据量 4"};
    }

    void initializationResults()
    {
        QFETCH(int, openAs);
        QFETCH(int, result);
        QFETCH(QStringList, log);
        setAudioLoopbackFactory(probe.wrap([openAs] {
            return openAs == AudioLoopback::Ready ? SimAudioLoopback::sine(1000.0)
                                                  : SimAudioLoopback::failing(AudioLoopback::OpenResult(openAs));
        }));
        AudioMonitor monitor;
        QCOMPARE(audioMonitorInstance(), &monitor);
        QCOMPARE(monitor.Initialization(), result);
        const QStringList lines = logText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), log.size());
        for (int i = 0; i < log.size(); ++i)
            QVERIFY2(lines.at(i).startsWith(log.at(i) + QStringLiteral("   ")), qPrintable(lines.at(i)));
        // Without a capture stream a start does nothing: no thread that waits for nothing.
        QCOMPARE(monitor.startGrab(), result == 1 ? 1 : 0);
        QCOMPARE(monitor.isRunning(), result == 1);
        QCOMPARE(monitor.isGrabbing(), result == 1);
        QCOMPARE(monitor.stopGrab(), 1);
        QVERIFY(monitor.wait(2000));
    }

    void instanceGoesWithTheMonitor()
    {
        {
            auto monitor = monitorOn([] { return SimAudioLoopback::sine(1000.0); });
            QVERIFY(monitor);
            SpectrumSink sink(monitor.get());
            monitor->on_SetGrabTime(20);
            monitor->startGrab();
            QTRY_VERIFY_WITH_TIMEOUT(!sink.lengths.isEmpty(), 3000);
            // Destroyed while capturing: the thread ends before the monitor is gone.
            monitor.reset();
        }
        QCOMPARE(audioMonitorInstance(), static_cast<AudioMonitor *>(nullptr));
    }

    // Each spectrum has one bin per frame of the packet and peaks at the sound's frequency, read
    // from the first two channels of whatever format the output has.
    void spectraOfEachFormat_data()
    {
        QTest::addColumn<QByteArray>("wav");
        QTest::addColumn<uint>("length");
        QTest::addColumn<int>("peak");
        using namespace WavWriter;
        QTest::newRow("stereo") << wav(48000, 2, sineFrames(48000, {1000, 1000}, 0.5, 4800)) << 480u << 10;
        QTest::newRow("mono 44.1 kHz") << wav(44100, 1, sineFrames(44100, {3000}, 0.5, 4410)) << 441u << 30;
        QTest::newRow("six channels") << wav(48000, 6, sineFrames(48000, {2000, 2000, 5000, 0, 9000, 9000}, 0.3, 4800))
                                      << 480u << 20;
        // A faint left channel lets the packet through; the louder right one then leads the spectrum.
        QTest::newRow("left faint") << wav(48000, 2, sineFrames(48000, {4000, 6000}, {0.02, 0.5}, 4800)) << 480u << 60;
    }

    void spectraOfEachFormat()
    {
        QFETCH(QByteArray, wav);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("sound.wav"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(wav) == wav.size());
        f.close();
        auto monitor = monitorOn([path] { return SimAudioLoopback::wavFile(path); });
        QVERIFY(monitor);
        SpectrumSink sink(monitor.get());
        monitor->on_SetGrabTime(20);
        monitor->startGrab();
        QTRY_VERIFY_WITH_TIMEOUT(sink.lengths.size() >= 3, 3000);
        monitor->stopGrab();
        QVERIFY(monitor->wait(2000));
        for (int i = 0; i < sink.lengths.size(); ++i) {
            QTEST(sink.lengths.at(i), "length");
            QTEST(sink.peaks.at(i), "peak");
            QCOMPARE(sink.selects.at(i), uchar(0));
        }
        QCOMPARE(sink.clears, 0);
    }

    // With a bin count set (while capturing, as the on-screen keyboard may set it) each spectrum
    // has that many values, bit for bit the first values of the whole spectrum; 0, a negative count
    // or one above the packet's frames hand on every bin. Every packet of the source is the same.
    void spectrumBinsCutTheSpectrum_data()
    {
        QTest::addColumn<int>("bins");
        QTest::addColumn<int>("setting");
        QTest::addColumn<uint>("length");
        QTest::newRow("board's bins") << 20 << 20 << 20u;
        QTest::newRow("one bin") << 1 << 1 << 1u;
        QTest::newRow("every bin") << 480 << 480 << 480u;
        QTest::newRow("above the frames") << 1000 << 1000 << 480u;
        QTest::newRow("negative = all") << -5 << 0 << 480u;
    }

    void spectrumBinsCutTheSpectrum()
    {
        QFETCH(int, bins);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("packet.wav"));
        QFile f(path);
        const QByteArray wav = WavWriter::wav(48000, 2, WavWriter::sineFrames(48000, {1000, 3000}, {0.5, 0.2}, 480));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(wav) == wav.size());
        f.close();
        auto monitor = monitorOn([path] { return SimAudioLoopback::wavFile(path); });
        QVERIFY(monitor);
        QCOMPARE(monitor->spectrumBinLimit(), 0);
        SpectrumSink sink(monitor.get());
        monitor->on_SetGrabTime(5);
        monitor->startGrab();
        QTRY_VERIFY_WITH_TIMEOUT(!sink.lengths.isEmpty(), 3000);
        QCOMPARE(sink.lengths.last(), 480u);
        const QVector<double> whole = sink.lastSpectrum;

        monitor->setSpectrumBins(bins);
        QTEST(monitor->spectrumBinLimit(), "setting");
        QFETCH(uint, length);
        const int seen = sink.lengths.size();
        QTRY_VERIFY_WITH_TIMEOUT(sink.lengths.size() >= seen + 2 && sink.lengths.last() == length, 3000);
        monitor->stopGrab();
        QVERIFY(monitor->wait(2000));
        QCOMPARE(uint(sink.lastSpectrum.size()), length);
        QVERIFY(std::memcmp(sink.lastSpectrum.constData(), whole.constData(), length * sizeof(double)) == 0);
        if (length > 10)
            QCOMPARE(sink.peaks.last(), 10);
    }

    // Silent packets give no spectrum and a clear on every second one; a packet whose left channel
    // is mute gives neither.
    void silenceAndAMuteLeftChannel()
    {
        auto monitor = monitorOn([] { return SimAudioLoopback::silence(); });
        QVERIFY(monitor);
        SpectrumSink sink(monitor.get());
        monitor->on_SetGrabTime(15);
        monitor->startGrab();
        QTRY_VERIFY_WITH_TIMEOUT(probe.last->takeCalls() >= 5, 3000);
        monitor->stopGrab();
        QVERIFY(monitor->wait(2000));
        QCoreApplication::processEvents();
        QVERIFY(sink.lengths.isEmpty());
        QCOMPARE(sink.clears, (probe.last->takeCalls() + 1) / 2);

        auto mute = monitorOn([] { return SimAudioLoopback::sine(1000.0, {0.0, 0.8}); });
        QVERIFY(mute);
        SpectrumSink muteSink(mute.get());
        mute->on_SetGrabTime(15);
        mute->startGrab();
        QTRY_VERIFY_WITH_TIMEOUT(probe.last->packetsTaken() >= 5, 3000);
        mute->stopGrab();
        QVERIFY(mute->wait(2000));
        QCoreApplication::processEvents();
        QVERIFY(muteSink.lengths.isEmpty());
        QCOMPARE(muteSink.clears, 0);
    }

    // A stop while the loop still waits for its first packet ends the thread.
    void stopWhileWaitingForTheFirstPacket()
    {
        auto monitor = monitorOn([] { return SimAudioLoopback::idle(); });
        QVERIFY(monitor);
        monitor->startGrab();
        QTRY_VERIFY_WITH_TIMEOUT(probe.last->waitCalls() >= 1, 2000);
        monitor->stopGrab();
        QVERIFY(monitor->wait(2000));
        QVERIFY(!probe.last->isStarted());
    }

    // Two starts make one thread; a start right after a stop, while the old loop may still be on its
    // way out, always ends with a loop that captures.
    void startsAndRestarts()
    {
        auto monitor = monitorOn([] { return SimAudioLoopback::sine(2000.0); });
        QVERIFY(monitor);
        SpectrumSink sink(monitor.get());
        QSignalSpy started(monitor.get(), &QThread::started);
        monitor->on_SetGrabTime(5);
        QCOMPARE(monitor->startGrab(), 1);
        QCOMPARE(monitor->startGrab(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!sink.lengths.isEmpty(), 3000);
        QCOMPARE(started.count(), 1);
        for (int i = 0; i < 30; ++i) {
            monitor->stopGrab();
            if (i % 3 == 0)
                QThread::usleep(500);
            monitor->startGrab();
        }
        const int before = sink.lengths.size();
        QTRY_VERIFY_WITH_TIMEOUT(sink.lengths.size() >= before + 3, 3000);
        QVERIFY(monitor->isRunning());
        QCOMPARE(sink.peaks.last(), 20);
        monitor.reset();
    }

    // With no pause the loop waits for each packet instead of polling without end.
    void noPauseWaitsForData()
    {
        auto monitor = monitorOn([] { return SimAudioLoopback::idle(); });
        QVERIFY(monitor);
        monitor->on_SetGrabTime(0);
        QCOMPARE(monitor->grabInterval(), 0u);
        monitor->startGrab();
        QTest::qWait(400);
        // The first wait plus one per kDataWaitMs, with room for a slow machine; a loop that spins
        // would have made thousands.
        QVERIFY2(probe.last->waitCalls() <= 12, qPrintable(QString::number(probe.last->waitCalls())));
        monitor->stopGrab();
        QVERIFY(monitor->wait(2000));

        auto sine = monitorOn([] { return SimAudioLoopback::sine(3000.0); });
        QVERIFY(sine);
        SpectrumSink sink(sine.get());
        sine->on_SetGrabTime(0);
        sine->startGrab();
        QTRY_VERIFY_WITH_TIMEOUT(sink.lengths.size() >= 10, 3000);
        QCOMPARE(sink.peaks.last(), 30);
        // Each packet is read once: no spectrum without a new packet.
        sine->stopGrab();
        QVERIFY(sine->wait(2000));
        QCoreApplication::processEvents();
        QCOMPARE(sink.lengths.size(), probe.last->packetsTaken());
    }

    // The keys are cleared once a whole tick went by without a spectrum, never while spectra come.
    void keysClearAfterATickWithoutSound()
    {
        auto monitor = monitorOn([] { return SimAudioLoopback::idle(); });
        QVERIFY(monitor);
        SpectrumSink sink(monitor.get());
        monitor->startGrab();
        monitor->on_timeout(); // the interval since the start may have had sound
        QTest::qWait(40);
        QCOMPARE(sink.keyClears, 0);
        monitor->on_timeout(); // a whole interval without
        QTRY_COMPARE_WITH_TIMEOUT(sink.keyClears, 1, 2000);
        monitor->on_timeout();
        monitor->on_timeout();
        QTest::qWait(40);
        QCOMPARE(sink.keyClears, 1);
        monitor->stopGrab();
        QVERIFY(monitor->wait(2000));

        auto sine = monitorOn([] { return SimAudioLoopback::sine(1000.0); });
        QVERIFY(sine);
        SpectrumSink sineSink(sine.get());
        // Counted on the capture thread as they go out: spectra still queued for the GUI thread
        // were made before the tick.
        std::atomic<int> emitted{0};
        connect(sine.get(), &AudioMonitor::AudionBuff_double, sine.get(),
                [&emitted](double *, uint, uchar) { ++emitted; }, Qt::DirectConnection);
        sine->on_SetGrabTime(5);
        sine->startGrab();
        for (int tick = 0; tick < 4; ++tick) {
            const int before = emitted.load();
            QTRY_VERIFY_WITH_TIMEOUT(emitted.load() >= before + 2, 2000);
            sine->on_timeout();
        }
        QTest::qWait(40);
        QCOMPARE(sineSink.keyClears, 0);
        sine.reset();
    }

    // The clear follows the tick after a short delay; the monitor going away, or the capture
    // stopping, in that delay drops it.
    void clearDroppedWhenTheMonitorGoesInTheDelay()
    {
        int clears = 0;
        QObject receiver;
        {
            auto monitor = monitorOn([] { return SimAudioLoopback::idle(); });
            QVERIFY(monitor);
            connect(monitor.get(), &AudioMonitor::ClearKeyBarodKeys, &receiver, [&clears] { ++clears; });
            monitor->startGrab();
            monitor->on_timeout();
            monitor->on_timeout();
        }
        QTest::qWait(60);
        QCOMPARE(clears, 0);

        auto monitor = monitorOn([] { return SimAudioLoopback::idle(); });
        QVERIFY(monitor);
        connect(monitor.get(), &AudioMonitor::ClearKeyBarodKeys, &receiver, [&clears] { ++clears; });
        monitor->startGrab();
        monitor->on_timeout();
        monitor->on_timeout();
        monitor->stopGrab();
        QTest::qWait(60);
        QCOMPARE(clears, 0);
    }

    // Spectra waiting in the queue when their receiver goes are not the monitor's to free, so the
    // monitor makes none without a receiver (the sanitizer build reports a lost one).
    void noReceiverNoSpectrum()
    {
        auto monitor = monitorOn([] { return SimAudioLoopback::sine(1000.0); });
        QVERIFY(monitor);
        monitor->on_SetGrabTime(5);
        monitor->startGrab();
        QTRY_VERIFY_WITH_TIMEOUT(probe.last->packetsTaken() >= 3, 2000);
        monitor->stopGrab();
        QVERIFY(monitor->wait(2000));
    }

    // The main window's close stops the capture.
    void mainWindowCloseStopsTheCapture()
    {
        TrayAvailability::setOverride(0);
        std::unique_ptr<MainWidget> window(new MainWidget);
        auto monitor = monitorOn([] { return SimAudioLoopback::sine(1000.0); });
        QVERIFY(monitor);
        SpectrumSink sink(monitor.get());
        monitor->on_SetGrabTime(10);
        monitor->startGrab();
        QTRY_VERIFY_WITH_TIMEOUT(!sink.lengths.isEmpty(), 3000);
        window->emitCloseOnce();
        QVERIFY(!monitor->isGrabbing());
        QVERIFY(monitor->wait(2000));
        QVERIFY(!probe.last->isStarted());
        monitor.reset();
        window.reset();
        QFile::remove(appDirPath() + QStringLiteral("/data.ini"));
    }
};

VORTAN_TEST_MAIN(TestAudioMonitor)
#include "tst_audiomonitor.moc"
