#pragma once

#include "platform/AudioLoopback.h"

#include <QByteArray>
#include <QMutex>

#include <atomic>
#include <functional>

struct pa_context;
struct pa_mainloop;
struct pa_source_info;
struct pa_stream;

// Loopback capture through the sound server (PulseAudio, or PipeWire's pulse server): a record
// stream on the default output's monitor, 48 kHz, signed 16-bit stereo, 10 ms fragments, at most
// 100 ms buffered. When the server moves the stream (its output removed), it goes on only from
// another output's monitor.
//
// libpulse's asynchronous API on a main loop of the capture's own. The loop is not thread-safe, so
// every libpulse call runs under one lock; the capture thread holds it while it polls with a
// time-out, and start() or stop() from the owning thread wakes that poll (pa_mainloop_wakeup) to
// take the lock in turn. The connection never starts a server (no autospawn), so without one the
// capture is "no device" at once.
class AudioLoopbackPulse : public AudioLoopback
{
public:
    static const int kSampleRate = 48000;
    static const int kChannels = 2;
    static const unsigned kFragmentBytes = 1920;  // 10 ms
    static const unsigned kMaxLengthBytes = 19200; // 100 ms
    // How long open() waits for a server that accepted the connection to answer each step.
    static const int kAnswerTimeoutMs = 2000;

    AudioLoopbackPulse();
    ~AudioLoopbackPulse() override;

    OpenResult open() override;
    AudioFormat deviceFormat() const override;
    bool start() override;
    void stop() override;
    bool waitForPacket(int timeoutMs) override;
    bool takePacket(AudioPacket &packet) override;

private:
    // Everything below runs with m_lock held.
    bool iterateOnce(int timeoutMs);
    bool runUntil(const std::function<bool()> &done, int timeoutMs);
    void flushCommands();
    void setCorked(bool corked);
    bool streamReady() const;
    void readStream();
    void keepNewest(const char *data, size_t bytes);
    int packetBytes() const;

    // From the owning thread: takes m_lock, waking the capture thread's poll until it lets go.
    void lockWaking();

    void endCapture();

    static void onRead(pa_stream *stream, size_t bytes, void *self);
    static void onMoved(pa_stream *stream, void *self);
    static void onMovedTo(pa_context *context, const pa_source_info *info, int eol, void *self);

    QMutex m_lock;
    std::atomic<int> m_controlWaiting{0};
    std::atomic<bool> m_stopped{true};

    pa_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    bool m_corked = true;
    bool m_onMonitor = false; // the stream stands on an output's monitor: what it delivers is kept
    quint32 m_movedTo = 0;    // the source the stream was last moved to

    AudioFormat m_deviceFormat;
    AudioFormat m_streamFormat;
    QByteArray m_pending; // the newest whole frames received since the last packet taken
    qint64 m_pendingNs = 0;
};
