/*
 * Exercises the simulated capture sources (a sine, silence, an idle source, a failing one and a
 * WAV file) through the capture interface, in the order open, start, waitForPacket or takePacket,
 * and stop. Each packet holds 10 ms of frames. peakBin runs a DFT over the down-mix of the first
 * two channels, so a test can check that a tone lands in the bin its frequency predicts. WAV rows
 * are built in memory, written to a temporary folder and then opened by path.
 */
#include "TestSupport.h"
#include "WavWriter.h"

#include "lighting/AudioAnalysis.h"
#include "platform/sim/SimAudioLoopback.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <vector>

// QTest data columns need a registered metatype, so the open result can be one of wavFile's
// columns.
Q_DECLARE_METATYPE(AudioLoopback::OpenResult)

namespace {

// The strongest bin (1 .. n / 2) of the down-mix of a packet's first two channels.
int peakBin(const AudioPacket &packet)
{
    // A tone of f Hz peaks at bin f · n / rate. For example, 1 kHz over 480 frames at 48 kHz gives
    // 1000 · 480 / 48000 = 10.
    const int n = packet.frameCount();
    const int align = packet.format.blockAlign;
    std::vector<double> x(static_cast<size_t>(n)), re(static_cast<size_t>(n)), im(static_cast<size_t>(n)), mag(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const char *frame = packet.data.constData() + i * align;
        // Mono reads the one channel twice, which doubles it without moving the peak. Samples are
        // read as 16-bit little-endian, with the second channel at byte offset 2.
        const int second = packet.format.channels > 1 ? 2 : 0;
        x[size_t(i)] = qFromLittleEndian<qint16>(frame) + qFromLittleEndian<qint16>(frame + second);
    }
    computeDft(re.data(), im.data(), x.data(), n);
    spectrumMagnitude(mag.data(), re.data(), im.data(), n);
    // The search starts at bin 1, so the DC term never wins. A tie keeps the lower bin because the
    // test is a strict greater-than.
    int peak = 1;
    for (int k = 1; k <= n / 2; ++k)
        if (mag[size_t(k)] > mag[size_t(peak)])
            peak = k;
    return peak;
}

// Fails if no packet arrives within a second, or if one is signalled but none can be taken.
bool takeOne(AudioLoopback &source, AudioPacket &packet)
{
    return source.waitForPacket(1000) && source.takePacket(packet);
}

} // namespace

class TestSimAudio : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile f(dir.filePath(name));
        // An open failure or a short write gives an empty path, which the caller checks.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return QString();
        return f.fileName();
    }

private slots:
    void sineIsTenMillisecondPackets()
    {
        auto source = SimAudioLoopback::sine(1000.0);
        QCOMPARE(source->open(), AudioLoopback::Ready);
        const AudioFormat f = source->deviceFormat();
        // 48 kHz stereo at 16 bits gives a block of 4 bytes, so 480 frames fill 480 · 4 = 1920
        // bytes.
        QCOMPARE(f.sampleRate, 48000);
        QCOMPARE(f.channels, 2);
        QCOMPARE(f.bitsPerSample, 16);
        QCOMPARE(f.blockAlign, 4);
        QVERIFY(source->start());
        AudioPacket packet;
        QVERIFY(takeOne(*source, packet));
        QCOMPARE(packet.frameCount(), 480);
        QCOMPARE(packet.data.size(), 1920);
        QVERIFY(!packet.silent);
        QCOMPARE(peakBin(packet), 10);
        QVERIFY(packet.capturedNs <= packet.arrivalNs);
        // A mute channel stays mute.
        auto right = SimAudioLoopback::sine(1000.0, {0.0, 0.5});
        right->open();
        right->start();
        QVERIFY(takeOne(*right, packet));
        // Byte 28 is frame 7's left sample and byte 30 its right, with gains 0.0 and 0.5.
        QCOMPARE(qFromLittleEndian<qint16>(packet.data.constData() + 4 * 7), qint16(0));
        QVERIFY(qFromLittleEndian<qint16>(packet.data.constData() + 4 * 7 + 2) != 0);
    }

    // After a pause only the newest packet is handed on; what came before it is dropped.
    void newestPacketAfterAPause()
    {
        auto source = SimAudioLoopback::sine(500.0);
        source->open();
        source->start();
        // About five 10 ms packets pile up during the sleep.
        QThread::msleep(55);
        AudioPacket packet;
        QVERIFY(source->takePacket(packet));
        // The packet handed on is the newest one, so it arrived less than one packet (10,000,000
        // ns) after capture.
        QVERIFY(packet.arrivalNs - packet.capturedNs < 10000000);
        QVERIFY(!source->takePacket(packet)); // nothing new yet
        // The dropped packets are not counted as taken.
        QCOMPARE(source->packetsTaken(), 1);
        QVERIFY(source->waitForPacket(1000));
        QVERIFY(source->takePacket(packet));
    }

    void silenceAndIdle()
    {
        auto silence = SimAudioLoopback::silence();
        silence->open();
        silence->start();
        AudioPacket packet;
        QVERIFY(takeOne(*silence, packet));
        QVERIFY(packet.silent);
        QCOMPARE(packet.frameCount(), 480);

        auto idle = SimAudioLoopback::idle();
        QCOMPARE(idle->open(), AudioLoopback::Ready);
        QVERIFY(idle->start());
        // An idle source opens and starts fine but never delivers anything.
        QVERIFY(!idle->waitForPacket(30));
        QVERIFY(!idle->takePacket(packet));
    }

    void failingOutputs()
    {
        for (auto result : {AudioLoopback::NoDevice, AudioLoopback::SetupFailed}) {
            auto source = SimAudioLoopback::failing(result);
            QCOMPARE(source->open(), result);
            // A source whose open failed refuses to start and never signals a packet.
            QVERIFY(!source->start());
            QVERIFY(!source->waitForPacket(10));
        }
    }

    // stop() from another thread ends a wait that would otherwise last seconds, and a stopped source
    // hands nothing on until it starts again.
    void stopEndsAWait()
    {
        auto source = SimAudioLoopback::idle();
        source->open();
        source->start();
        QElapsedTimer clock;
        clock.start();
        // result starts true, so a false here can only come from the wait itself returning.
        bool result = true;
        QThread *waiter = QThread::create([&] { result = source->waitForPacket(10000); });
        waiter->start();
        QThread::msleep(20);
        source->stop();
        QVERIFY(waiter->wait(5000));
        delete waiter;
        QVERIFY(!result);
        QVERIFY(clock.elapsed() < 5000);

        auto sine = SimAudioLoopback::sine(1000.0);
        sine->open();
        sine->start();
        sine->stop();
        // This is longer than two packet periods, yet a stopped source still has nothing to hand
        // on.
        QThread::msleep(25);
        AudioPacket packet;
        QVERIFY(!sine->takePacket(packet));
        QVERIFY(sine->start());
        QVERIFY(takeOne(*sine, packet));
    }

    void wavFile_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<AudioLoopback::OpenResult>("result");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("peak"); // bin of the first two channels' down-mix

        using namespace WavWriter;
        // 4800 frames are 100 ms. At 2 kHz that is bin 20 of a 480-frame packet.
        const QByteArray stereo = sineFrames(48000, {2000, 2000}, 0.5, 4800);
        QTest::newRow("stereo 48 kHz") << wav(48000, 2, stereo) << AudioLoopback::Ready << 48000 << 2 << 20;
        // A 44.1 kHz packet holds 441 frames, so 3 kHz falls in bin 3000 · 441 / 44100 = 30.
        QTest::newRow("mono 44.1 kHz") << wav(44100, 1, sineFrames(44100, {3000}, 0.5, 4410))
                                       << AudioLoopback::Ready << 44100 << 1 << 30;
        // Six channels: the first two carry the tone, the others something louder elsewhere.
        QTest::newRow("six channels") << wav(48000, 6, sineFrames(48000, {2000, 2000, 5000, 5000, 7000, 7000}, 0.3, 4800))
                                      << AudioLoopback::Ready << 48000 << 6 << 20;
        Layout extensible;
        // The WAVE_FORMAT_EXTENSIBLE tag, with a PCM sub-format by default.
        extensible.tag = 0xFFFE;
        QTest::newRow("extensible PCM") << wav(48000, 2, stereo, extensible) << AudioLoopback::Ready << 48000 << 2
                                        << 20;
        Layout oddChunk;
        // An odd-sized chunk between the format and data chunks.
        oddChunk.chunkBeforeData = chunk("LIST", QByteArray("abc"));
        QTest::newRow("odd chunk before data") << wav(48000, 2, stereo, oddChunk) << AudioLoopback::Ready << 48000
                                               << 2 << 20;
        // A file shorter than a packet plays in a loop.
        QTest::newRow("shorter than a packet") << wav(48000, 2, sineFrames(48000, {1000, 1000}, 0.5, 96))
                                               << AudioLoopback::Ready << 48000 << 2 << 10;

        Layout floats;
        // Tag 3 is IEEE float, which the source rejects, as it does the extensible float
        // sub-format and 8-bit samples below.
        floats.tag = 3;
        floats.bits = 32;
        QTest::newRow("float") << wav(48000, 2, QByteArray(4800 * 8, '\0'), floats) << AudioLoopback::SetupFailed
                               << 0 << 0 << 0;
        Layout extensibleFloat;
        extensibleFloat.tag = 0xFFFE;
        extensibleFloat.subFormat = 3;
        QTest::newRow("extensible float") << wav(48000, 2, stereo, extensibleFloat) << AudioLoopback::SetupFailed
                                          << 0 << 0 << 0;
        Layout eightBit;
        eightBit.bits = 8;
        QTest::newRow("8-bit") << wav(48000, 2, QByteArray(9600, '\x80'), eightBit) << AudioLoopback::SetupFailed
                               << 0 << 0 << 0;
        // Cutting at 1000 bytes leaves less data than the header declares.
        QTest::newRow("truncated") << wav(48000, 2, stereo).left(1000) << AudioLoopback::SetupFailed << 0 << 0 << 0;
        QTest::newRow("no data") << wav(48000, 2, QByteArray()) << AudioLoopback::SetupFailed << 0 << 0 << 0;
        QTest::newRow("not a WAV") << QByteArray("ID3\x03 not audio at all, really") << AudioLoopback::SetupFailed
                                   << 0 << 0 << 0;
    }

    void wavFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(AudioLoopback::OpenResult, result);
        // Each row gets its own file, named by its data tag.
        const QString path = writeFile(QStringLiteral("%1.wav").arg(QTest::currentDataTag()), file);
        QVERIFY(!path.isEmpty());
        auto source = SimAudioLoopback::wavFile(path);
        QCOMPARE(source->open(), result);
        // Rows that should fail stop after open, and their zero columns go unread.
        if (result != AudioLoopback::Ready)
            return;
        QTEST(source->deviceFormat().sampleRate, "rate");
        QTEST(source->deviceFormat().channels, "channels");
        source->start();
        AudioPacket packet;
        QVERIFY(takeOne(*source, packet));
        // A packet is always rate / 100 frames: 480 at 48 kHz, 441 at 44.1 kHz.
        QCOMPARE(packet.frameCount(), source->deviceFormat().sampleRate / 100);
        // With six 16-bit channels the block is 12 bytes, so 480 frames take 5760 bytes.
        QCOMPARE(packet.data.size(), packet.frameCount() * packet.format.blockAlign);
        QTEST(peakBin(packet), "peak");
    }

    void missingWavFileIsNoDevice()
    {
        auto source = SimAudioLoopback::wavFile(dir.filePath(QStringLiteral("nothing-here.wav")));
        // A missing file is NoDevice, while a file that exists but cannot be read as audio is
        // SetupFailed.
        QCOMPARE(source->open(), AudioLoopback::NoDevice);
    }
};

// No application object is created, since only the simulated sources run here.
QTEST_APPLESS_MAIN(TestSimAudio)
#include "tst_simaudio.moc"
