#include "AudioMonitor.h"

#include "AudioAnalysis.h"
#include "base/CommonHelpers.h"
#include "frame/MainWidget.h"
#include "platform/AudioLoopback.h"
#include "platform/Clock.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMetaMethod>
#include <QPointer>
#include <QTimer>

#include <vector>

namespace {
QPointer<AudioMonitor> g_audioMonitor;
}

AudioMonitor *audioMonitorInstance()
{
    return g_audioMonitor.data();
}

AudioMonitor::AudioMonitor(QObject *parent)
    : QThread(parent)
    , loopback(createAudioLoopback())
{
    // Spectra cross to the GUI thread by pointer.
    qRegisterMetaType<double *>("double*");
    g_audioMonitor = this;
    timer = new QTimer(this);
    timer->setInterval(500);
    connect(timer, SIGNAL(timeout()), this, SLOT(on_timeout()));
    if (MainWidget *main = GETMAININSTANCE())
        connect(main, SIGNAL(W_Close()), this, SLOT(stopGrab()));
}

AudioMonitor::~AudioMonitor()
{
    if (g_audioMonitor.data() == this)
        g_audioMonitor = nullptr;
    stopGrab();
    wait();
    loopback.reset();
}

int AudioMonitor::Initialization()
{
    if (setupDone)
        return setupResult;
    setupDone = true;
    const AudioLoopback::OpenResult result = loopback->open();
    if (result == AudioLoopback::NoDevice) {
        writeLog(QStringLiteral("加载音频设备失败"));
        setupResult = -1;
        return setupResult;
    }
    writeLog(QStringLiteral("加载音频设备成功"));
    const AudioFormat format = loopback->deviceFormat();
    if (format.isValid())
        writeLog(QString::asprintf("采样率%d ,通道数 %d ,比特数 %d ,缓冲区 %d ,数据量 %d", format.sampleRate,
                                   format.channels, format.bitsPerSample, format.sampleRate * format.blockAlign,
                                   format.blockAlign));
    setupResult = result == AudioLoopback::Ready ? 1 : 0;
    return setupResult;
}

int AudioMonitor::startGrab()
{
    // Without a capture stream there is nothing to start: a thread would wait for packets that
    // never come.
    if (setupResult != 1)
        return 0;
    bool join = false;
    {
        QMutexLocker guard(&stateLock);
        running = true;
        join = leaving;
    }
    loopback->start();
    // A loop that saw the last stop is on its way out: let it end, then run a new one.
    if (join)
        wait();
    if (!isRunning()) {
        {
            QMutexLocker guard(&stateLock);
            leaving = false;
        }
        start(QThread::InheritPriority);
    }
    tickCount = 0;
    timer->start();
    return 1;
}

int AudioMonitor::stopGrab()
{
    {
        QMutexLocker guard(&stateLock);
        running = false;
        stateChanged.wakeAll();
    }
    timer->stop();
    if (loopback)
        loopback->stop();
    quit();
    return 1;
}

void AudioMonitor::on_SetGrabTime(uint time)
{
    // A pause already under way follows the new interval: picking another effect must not wait
    // out the pause of the one before (a long one would hold its frames back for as long).
    QMutexLocker guard(&stateLock);
    grabTime = time;
    stateChanged.wakeAll();
}

void AudioMonitor::on_timeout()
{
    // The capture zeroes the count after each spectrum; a tick that finds it already counted by
    // the previous tick saw a whole interval without sound.
    int before = tickCount.load();
    while (before < 2 && !tickCount.compare_exchange_weak(before, before + 1)) {
    }
    if (before != 1)
        return;
    Clock::singleShot(100, this, [this] {
        if (running.load() && tickCount.load() >= 2)
            emit ClearKeyBarodKeys();
    });
}

bool AudioMonitor::stillRunning()
{
    QMutexLocker guard(&stateLock);
    if (running.load())
        return true;
    leaving = true;
    return false;
}

bool AudioMonitor::pause(uint ms)
{
    QMutexLocker guard(&stateLock);
    QDeadlineTimer deadline(qint64(ms), Qt::PreciseTimer);
    while (running.load() && !deadline.hasExpired())
        stateChanged.wait(&stateLock, deadline);
    return running.load();
}

bool AudioMonitor::pauseForGrab()
{
    QMutexLocker guard(&stateLock);
    QElapsedTimer clock;
    clock.start();
    while (running.load()) {
        const qint64 left = qint64(grabTime.load()) - clock.elapsed();
        if (left <= 0)
            break;
        stateChanged.wait(&stateLock, QDeadlineTimer(left, Qt::PreciseTimer));
    }
    return running.load();
}

bool AudioMonitor::waitForData(int ms)
{
    QElapsedTimer clock;
    clock.start();
    if (loopback->waitForPacket(ms))
        return true;
    // A source that gives up early (stopped, or failed) must not turn this into a busy loop.
    const qint64 left = ms - clock.elapsed();
    if (left > 0)
        pause(uint(left));
    return false;
}

void AudioMonitor::emptyPacket()
{
    silenceToggle = !silenceToggle;
    if (silenceToggle)
        emit AudionClearBuff();
}

void AudioMonitor::handlePacket(const AudioPacket &packet)
{
    const AudioFormat &format = packet.format;
    const int frames = packet.frameCount();
    if (frames <= 0 || format.channels < 1 || format.blockAlign < format.channels * 2) {
        emptyPacket();
        return;
    }
    // Sizes follow the stream's real format; the first two channels are the left and the right
    // (a mono stream is both).
    const uchar *bytes = reinterpret_cast<const uchar *>(packet.data.constData());
    QByteArray stereo;
    if (format.channels != 2 || format.blockAlign != 4) {
        stereo.resize(frames * 4);
        const int second = format.channels > 1 ? 2 : 0;
        for (int f = 0; f < frames; ++f) {
            const char *in = packet.data.constData() + f * format.blockAlign;
            char *out = stereo.data() + f * 4;
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[second];
            out[3] = in[second + 1];
        }
        bytes = reinterpret_cast<const uchar *>(stereo.constData());
    }
    // The channels' buffers are kept from packet to packet (clearing keeps their room).
    QVector<short> &left = captureLeft;
    QVector<short> &right = captureRight;
    left.clear();
    right.clear();
    uint count = 0;
    splitStereo16(bytes, uint(frames) * 4, left, right, count, false);
    if (!hasAudioSignal(left))
        return;

    // Each spectrum belongs to its receiver; with none, nobody would free it.
    static const QMetaMethod spectrumSignal = QMetaMethod::fromSignal(&AudioMonitor::AudionBuff_double);
    if (!isSignalConnected(spectrumSignal))
        return;
    const int n = int(count);
    captureMono.resize(size_t(n));
    mixToMonoInto(left, right, captureMono.data());
    // Only the bins the receiver reads, each as the whole transform gives it.
    const int limit = spectrumBins.load();
    const int bins = limit > 0 && limit < n ? limit : n;
    captureRe.resize(size_t(bins));
    captureIm.resize(size_t(bins));
    double *magnitude = new double[size_t(bins)]();
    computeDftBins(captureRe.data(), captureIm.data(), captureMono.data(), n, bins);
    spectrumMagnitude(magnitude, captureRe.data(), captureIm.data(), bins);
    emit AudionBuff_double(magnitude, uint(bins), rhythmSelect);
    tickCount = 0;
}

void AudioMonitor::run()
{
    silenceToggle = false;
    // The first packet, unless a stop comes first.
    while (!waitForData(kFirstPacketWaitMs)) {
        if (!stillRunning())
            return;
    }
    while (stillRunning()) {
        if (grabTime.load() > 0) {
            if (!pauseForGrab())
                continue;
        } else {
            waitForData(kDataWaitMs);
            if (!running.load())
                continue;
        }
        AudioPacket packet;
        if (!loopback->takePacket(packet) || packet.silent) {
            emptyPacket();
            continue;
        }
        handlePacket(packet);
    }
}
