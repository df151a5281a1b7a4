#include "SimAudioLoopback.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <numeric>

namespace {

AudioFormat format16(int sampleRate, int channels)
{
    AudioFormat f;
    f.sampleRate = sampleRate;
    f.channels = channels;
    f.bitsPerSample = 16;
    f.blockAlign = channels * 2;
    return f;
}

void putSample(char *at, int value)
{
    qToLittleEndian<qint16>(qint16(qBound(-32768, value, 32767)), at);
}

struct WavData
{
    AudioFormat format;
    QByteArray frames;
    bool ok = false;
};

// RIFF "WAVE" with a "fmt " chunk of 16-bit PCM (plain, or extensible with the PCM sub-format)
// and a "data" chunk; other chunks are skipped. Anything else is refused.
WavData readWav(const QByteArray &file)
{
    WavData out;
    if (file.size() < 12 || !file.startsWith("RIFF") || file.mid(8, 4) != "WAVE")
        return out;
    const auto u16 = [&file](int at) { return qFromLittleEndian<quint16>(file.constData() + at); };
    const auto u32 = [&file](int at) { return qFromLittleEndian<quint32>(file.constData() + at); };
    bool haveFormat = false;
    qint64 at = 12;
    while (at + 8 <= file.size()) {
        const QByteArray id = file.mid(int(at), 4);
        const qint64 size = u32(int(at) + 4);
        const qint64 body = at + 8;
        if (body + size > file.size())
            return out;
        if (id == "fmt ") {
            if (size < 16)
                return out;
            const quint16 tag = u16(int(body));
            const int channels = u16(int(body) + 2);
            const int rate = int(u32(int(body) + 4));
            const int align = u16(int(body) + 12);
            const int bits = u16(int(body) + 14);
            bool pcm = tag == 1;
            if (tag == 0xFFFE && size >= 40)
                pcm = u16(int(body) + 24) == 1; // first two bytes of the sub-format GUID
            if (!pcm || bits != 16 || channels < 1 || rate < 100 || align != channels * 2)
                return out;
            out.format = format16(rate, channels);
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat)
                return out;
            const qint64 whole = size - size % out.format.blockAlign;
            out.frames = file.mid(int(body), int(whole));
            out.ok = !out.frames.isEmpty();
            return out;
        }
        at = body + size + (size & 1);
    }
    return out;
}

} // namespace

SimAudioLoopback::SimAudioLoopback(OpenResult result, const AudioFormat &format, Generator generator)
    : m_result(result)
    , m_format(format)
    , m_generator(std::move(generator))
{
}

std::unique_ptr<SimAudioLoopback> SimAudioLoopback::sine(double frequencyHz, const QVector<double> &amplitudes,
                                                         int sampleRate)
{
    const int channels = qMax(1, amplitudes.size());
    const AudioFormat format = format16(sampleRate, channels);
    const auto render = [frequencyHz, amplitudes, sampleRate, channels](qint64 first, int count) {
        QByteArray out(count * channels * 2, '\0');
        char *p = out.data();
        for (int i = 0; i < count; ++i) {
            const double phase = 2.0 * M_PI * frequencyHz * double(first + i) / double(sampleRate);
            const double s = std::sin(phase);
            for (int c = 0; c < channels; ++c, p += 2)
                putSample(p, int(std::lround(amplitudes.value(c) * 32767.0 * s)));
        }
        return out;
    };
    // A tone of a whole number of hertz repeats after a whole number of frames: that one period is
    // rendered once and played over and over, so a packet costs a copy, not a sine per sample.
    qint64 period = 0;
    if (sampleRate > 0 && frequencyHz >= 0 && frequencyHz <= sampleRate && frequencyHz == std::floor(frequencyHz))
        period = sampleRate / std::gcd(qint64(frequencyHz), qint64(sampleRate));
    Generator gen;
    if (period > 0) {
        const QByteArray cycle = render(0, int(period));
        const int frameBytes = format.blockAlign;
        gen = [cycle, period, frameBytes](qint64 first, int count) {
            QByteArray out(count * frameBytes, Qt::Uninitialized);
            char *p = out.data();
            qint64 f = first % period;
            for (int done = 0; done < count;) {
                const int take = int(qMin<qint64>(period - f, count - done));
                std::memcpy(p, cycle.constData() + f * frameBytes, size_t(take) * size_t(frameBytes));
                p += take * frameBytes;
                done += take;
                f = 0;
            }
            return out;
        };
    } else {
        gen = render;
    }
    return std::unique_ptr<SimAudioLoopback>(new SimAudioLoopback(Ready, format, std::move(gen)));
}

std::unique_ptr<SimAudioLoopback> SimAudioLoopback::silence(int sampleRate, int channels)
{
    const AudioFormat format = format16(sampleRate, channels);
    Generator gen = [format](qint64, int count) { return QByteArray(count * format.blockAlign, '\0'); };
    return std::unique_ptr<SimAudioLoopback>(new SimAudioLoopback(Ready, format, std::move(gen)));
}

std::unique_ptr<SimAudioLoopback> SimAudioLoopback::wavFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failing(NoDevice);
    const WavData wav = readWav(file.readAll());
    if (!wav.ok)
        return failing(SetupFailed);
    const QByteArray frames = wav.frames;
    const int align = wav.format.blockAlign;
    const qint64 total = frames.size() / align;
    Generator gen = [frames, align, total](qint64 first, int count) {
        QByteArray out;
        out.reserve(count * align);
        qint64 f = first % total;
        while (out.size() < count * align) {
            const int take = int(qMin<qint64>(total - f, count - out.size() / align));
            out.append(frames.constData() + f * align, take * align);
            f = (f + take) % total;
        }
        return out;
    };
    return std::unique_ptr<SimAudioLoopback>(new SimAudioLoopback(Ready, wav.format, std::move(gen)));
}

std::unique_ptr<SimAudioLoopback> SimAudioLoopback::idle(int sampleRate, int channels)
{
    return std::unique_ptr<SimAudioLoopback>(new SimAudioLoopback(Ready, format16(sampleRate, channels), nullptr));
}

std::unique_ptr<SimAudioLoopback> SimAudioLoopback::failing(OpenResult result)
{
    const AudioFormat format = result == NoDevice ? AudioFormat() : format16(48000, 2);
    return std::unique_ptr<SimAudioLoopback>(new SimAudioLoopback(result, format, nullptr));
}

AudioLoopback::OpenResult SimAudioLoopback::open()
{
    QMutexLocker guard(&m_lock);
    m_opened = m_result == Ready;
    return m_result;
}

AudioFormat SimAudioLoopback::deviceFormat() const
{
    return m_format;
}

bool SimAudioLoopback::start()
{
    QMutexLocker guard(&m_lock);
    if (!m_opened)
        return false;
    if (!m_started) {
        m_started = true;
        m_startNs = audioClockNs();
        m_nextPacket = 0;
    }
    return true;
}

void SimAudioLoopback::stop()
{
    QMutexLocker guard(&m_lock);
    if (m_started) {
        m_frameBase += packetsDue(audioClockNs()) * packetFrames();
        m_started = false;
    }
    m_wake.wakeAll();
}

bool SimAudioLoopback::isStarted() const
{
    QMutexLocker guard(&m_lock);
    return m_started;
}

qint64 SimAudioLoopback::packetsDue(qint64 nowNs) const
{
    if (!m_started || nowNs <= m_startNs)
        return 0;
    const qint64 packetNs = 10000000; // 10 ms
    return (nowNs - m_startNs) / packetNs;
}

bool SimAudioLoopback::waitForPacket(int timeoutMs)
{
    ++m_waitCalls;
    QMutexLocker guard(&m_lock);
    QDeadlineTimer deadline(qMax(0, timeoutMs), Qt::PreciseTimer);
    for (;;) {
        if (!m_started)
            return false;
        if (m_generator && packetsDue(audioClockNs()) > m_nextPacket)
            return true;
        qint64 left = deadline.remainingTime();
        if (left <= 0)
            return false;
        if (m_generator) {
            // Until the next packet completes, rounded up to the millisecond.
            const qint64 dueNs = m_startNs + (m_nextPacket + 1) * 10000000;
            left = qMin(left, qMax<qint64>(1, (dueNs - audioClockNs() + 999999) / 1000000));
        }
        m_wake.wait(&m_lock, QDeadlineTimer(left, Qt::PreciseTimer));
    }
}

bool SimAudioLoopback::takePacket(AudioPacket &packet)
{
    ++m_takeCalls;
    QMutexLocker guard(&m_lock);
    if (!m_started || !m_generator)
        return false;
    const qint64 now = audioClockNs();
    const qint64 due = packetsDue(now);
    if (due <= m_nextPacket)
        return false;
    // The newest complete packet; those before it are dropped.
    const qint64 index = due - 1;
    packet.format = m_format;
    packet.data = m_generator(m_frameBase + index * packetFrames(), int(packetFrames()));
    packet.silent = isSilentAudio(packet.data);
    packet.capturedNs = m_startNs + due * 10000000;
    packet.arrivalNs = now;
    m_nextPacket = due;
    ++m_packetsTaken;
    return true;
}
