#include "AudioLoopbackPulse.h"

#include <QElapsedTimer>
#include <QtGlobal>
#include <QThread>

#include <pulse/pulseaudio.h>

#include <dlfcn.h>

#include <cstring>

namespace {

// libpulse is opened when a capture is first opened, not linked: linked, it and the ~20 libraries it
// pulls in (sndfile, FLAC, vorbis, systemd, gcrypt...) were loaded before main on every start, for a
// capture that only the keyboard page's music lighting opens. The headers still give the types.
#define VORTAN_PULSE_FUNCTIONS(F) \
    F(pa_context_connect) \
    F(pa_context_disconnect) \
    F(pa_context_get_server_info) \
    F(pa_context_get_source_info_by_index) \
    F(pa_context_get_sink_info_by_name) \
    F(pa_context_get_state) \
    F(pa_context_new) \
    F(pa_context_unref) \
    F(pa_frame_size) \
    F(pa_mainloop_dispatch) \
    F(pa_mainloop_free) \
    F(pa_mainloop_get_api) \
    F(pa_mainloop_iterate) \
    F(pa_mainloop_new) \
    F(pa_mainloop_poll) \
    F(pa_mainloop_prepare) \
    F(pa_mainloop_wakeup) \
    F(pa_operation_cancel) \
    F(pa_operation_get_state) \
    F(pa_operation_unref) \
    F(pa_sample_size) \
    F(pa_sample_spec_valid) \
    F(pa_stream_connect_record) \
    F(pa_stream_cork) \
    F(pa_stream_disconnect) \
    F(pa_stream_drop) \
    F(pa_stream_get_device_index) \
    F(pa_stream_get_sample_spec) \
    F(pa_stream_get_state) \
    F(pa_stream_new) \
    F(pa_stream_peek) \
    F(pa_stream_readable_size) \
    F(pa_stream_set_moved_callback) \
    F(pa_stream_set_read_callback) \
    F(pa_stream_unref)

struct PulseApi
{
#define VORTAN_PULSE_MEMBER(name) decltype(&::name) name = nullptr;
    VORTAN_PULSE_FUNCTIONS(VORTAN_PULSE_MEMBER)
#undef VORTAN_PULSE_MEMBER
    bool loaded = false;
};

PulseApi loadPulseApi()
{
    PulseApi api;
    void *library = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char *why = dlerror();
        qWarning("audio capture: libpulse cannot be loaded (%s)", why ? why : "unknown");
        return api;
    }
    bool complete = true;
#define VORTAN_PULSE_RESOLVE(name) \
    api.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name)); \
    complete = complete && api.name;
    VORTAN_PULSE_FUNCTIONS(VORTAN_PULSE_RESOLVE)
#undef VORTAN_PULSE_RESOLVE
    if (!complete) {
        qWarning("audio capture: the libpulse found lacks functions the capture uses");
        dlclose(library);
        return PulseApi();
    }
    // Kept loaded for the rest of the run: its threads and callbacks may outlive any one capture.
    api.loaded = true;
    return api;
}

// Loaded once, by the first capture that opens, on whichever thread that is.
const PulseApi &pulse()
{
    static const PulseApi api = loadPulseApi();
    return api;
}

struct ServerAnswer
{
    bool done = false;
    QByteArray defaultSink;
};

struct SinkAnswer
{
    bool done = false;
    bool found = false;
    pa_sample_spec sampleFormat{};
};

void onServerInfo(pa_context *, const pa_server_info *info, void *userdata)
{
    auto *answer = static_cast<ServerAnswer *>(userdata);
    if (info && info->default_sink_name)
        answer->defaultSink = QByteArray(info->default_sink_name);
    answer->done = true;
}

void onSinkInfo(pa_context *, const pa_sink_info *info, int eol, void *userdata)
{
    auto *answer = static_cast<SinkAnswer *>(userdata);
    if (eol != 0 || !info) {
        answer->done = true;
        return;
    }
    answer->found = true;
    answer->sampleFormat = info->sample_spec;
}

} // namespace

AudioLoopbackPulse::AudioLoopbackPulse() = default;

AudioLoopbackPulse::~AudioLoopbackPulse()
{
    QMutexLocker guard(&m_lock);
    if (m_stream) {
        pulse().pa_stream_set_read_callback(m_stream, nullptr, nullptr);
        pulse().pa_stream_set_moved_callback(m_stream, nullptr, nullptr);
        pulse().pa_stream_disconnect(m_stream);
        pulse().pa_stream_unref(m_stream);
    }
    if (m_context) {
        pulse().pa_context_disconnect(m_context);
        pulse().pa_context_unref(m_context);
    }
    if (m_loop)
        pulse().pa_mainloop_free(m_loop);
}

bool AudioLoopbackPulse::iterateOnce(int timeoutMs)
{
    if (pulse().pa_mainloop_prepare(m_loop, timeoutMs < 0 ? -1 : timeoutMs * 1000) < 0)
        return false;
    if (pulse().pa_mainloop_poll(m_loop) < 0)
        return false;
    return pulse().pa_mainloop_dispatch(m_loop) >= 0;
}

bool AudioLoopbackPulse::runUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0 || !iterateOnce(int(left)))
            return done();
    }
    return true;
}

// Commands are written to the server from the loop's deferred events; a few passes without
// waiting send what start() or stop() queued even when no capture thread polls.
void AudioLoopbackPulse::flushCommands()
{
    for (int i = 0; i < 8; ++i)
        if (pulse().pa_mainloop_iterate(m_loop, 0, nullptr) <= 0)
            break;
}

bool AudioLoopbackPulse::streamReady() const
{
    return m_stream && pulse().pa_stream_get_state(m_stream) == PA_STREAM_READY;
}

AudioLoopback::OpenResult AudioLoopbackPulse::open()
{
    QMutexLocker guard(&m_lock);
    if (m_loop)
        return streamReady() ? Ready : (m_deviceFormat.isValid() ? SetupFailed : NoDevice);

    if (!pulse().loaded)
        return NoDevice;
    m_loop = pulse().pa_mainloop_new();
    if (!m_loop)
        return NoDevice;
    m_context = pulse().pa_context_new(pulse().pa_mainloop_get_api(m_loop), "VORTAN HUB");
    if (!m_context)
        return NoDevice;
    if (pulse().pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return NoDevice;
    const bool connected = runUntil(
        [this] {
            const pa_context_state_t state = pulse().pa_context_get_state(m_context);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        },
        kAnswerTimeoutMs);
    if (!connected || pulse().pa_context_get_state(m_context) != PA_CONTEXT_READY)
        return NoDevice;

    // The default output: a server without one has nothing to capture.
    ServerAnswer server;
    if (pa_operation *op = pulse().pa_context_get_server_info(m_context, onServerInfo, &server)) {
        runUntil([&server] { return server.done; }, kAnswerTimeoutMs);
        // A late answer must not reach the answer record once it is gone.
        if (pulse().pa_operation_get_state(op) == PA_OPERATION_RUNNING)
            pulse().pa_operation_cancel(op);
        pulse().pa_operation_unref(op);
    }
    if (server.defaultSink.isEmpty())
        return NoDevice;
    SinkAnswer sink;
    if (pa_operation *op = pulse().pa_context_get_sink_info_by_name(m_context, server.defaultSink.constData(), onSinkInfo,
                                                            &sink)) {
        runUntil([&sink] { return sink.done; }, kAnswerTimeoutMs);
        if (pulse().pa_operation_get_state(op) == PA_OPERATION_RUNNING)
            pulse().pa_operation_cancel(op);
        pulse().pa_operation_unref(op);
    }
    if (!sink.found || !pulse().pa_sample_spec_valid(&sink.sampleFormat))
        return NoDevice;
    m_deviceFormat.sampleRate = int(sink.sampleFormat.rate);
    m_deviceFormat.channels = sink.sampleFormat.channels;
    m_deviceFormat.bitsPerSample = int(pulse().pa_sample_size(&sink.sampleFormat) * 8);
    m_deviceFormat.blockAlign = int(pulse().pa_frame_size(&sink.sampleFormat));

    // The capture stream, paused until start().
    pa_sample_spec sampleFormat;
    sampleFormat.format = PA_SAMPLE_S16LE;
    sampleFormat.rate = kSampleRate;
    sampleFormat.channels = kChannels;
    m_stream = pulse().pa_stream_new(m_context, "music lighting", &sampleFormat, nullptr);
    if (!m_stream)
        return SetupFailed;
    pulse().pa_stream_set_read_callback(m_stream, &AudioLoopbackPulse::onRead, this);
    pulse().pa_stream_set_moved_callback(m_stream, &AudioLoopbackPulse::onMoved, this);
    pa_buffer_attr attr;
    attr.maxlength = kMaxLengthBytes;
    attr.fragsize = kFragmentBytes;
    attr.tlength = uint32_t(-1);
    attr.prebuf = uint32_t(-1);
    attr.minreq = uint32_t(-1);
    const auto flags = pa_stream_flags_t(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
    m_onMonitor = true;
    if (pulse().pa_stream_connect_record(m_stream, "@DEFAULT_MONITOR@", &attr, flags) < 0)
        return SetupFailed;
    const bool ready = runUntil(
        [this] {
            const pa_stream_state_t state = pulse().pa_stream_get_state(m_stream);
            return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
        },
        kAnswerTimeoutMs);
    if (!ready || !streamReady())
        return SetupFailed;
    m_corked = true;

    const pa_sample_spec *real = pulse().pa_stream_get_sample_spec(m_stream);
    m_streamFormat.sampleRate = int(real->rate);
    m_streamFormat.channels = real->channels;
    m_streamFormat.bitsPerSample = int(pulse().pa_sample_size(real) * 8);
    m_streamFormat.blockAlign = int(pulse().pa_frame_size(real));
    return Ready;
}

AudioFormat AudioLoopbackPulse::deviceFormat() const
{
    return m_deviceFormat;
}

void AudioLoopbackPulse::lockWaking()
{
    ++m_controlWaiting;
    while (!m_lock.tryLock(1)) {
        if (m_loop)
            pulse().pa_mainloop_wakeup(m_loop);
    }
    --m_controlWaiting;
}

void AudioLoopbackPulse::setCorked(bool corked)
{
    if (!streamReady() || m_corked == corked)
        return;
    if (pa_operation *op = pulse().pa_stream_cork(m_stream, corked ? 1 : 0, nullptr, nullptr))
        pulse().pa_operation_unref(op);
    m_corked = corked;
    flushCommands();
}

bool AudioLoopbackPulse::start()
{
    lockWaking();
    m_stopped = false;
    m_pending.clear();
    const bool ok = streamReady();
    setCorked(false);
    m_lock.unlock();
    return ok;
}

void AudioLoopbackPulse::stop()
{
    m_stopped = true;
    lockWaking();
    setCorked(true);
    m_pending.clear();
    m_lock.unlock();
}

int AudioLoopbackPulse::packetBytes() const
{
    return (m_streamFormat.sampleRate / 100) * m_streamFormat.blockAlign;
}

void AudioLoopbackPulse::keepNewest(const char *data, size_t bytes)
{
    const int limit = packetBytes();
    if (limit <= 0)
        return;
    if (bytes >= size_t(limit)) {
        // Only the newest packet's worth matters; whole frames, as the stream delivers them.
        const size_t skip = bytes - size_t(limit);
        m_pending = data ? QByteArray(data + skip, limit) : QByteArray(limit, '\0');
    } else {
        if (data)
            m_pending.append(data, int(bytes));
        else
            m_pending.append(QByteArray(int(bytes), '\0'));
        if (m_pending.size() > limit)
            m_pending.remove(0, m_pending.size() - limit);
    }
    m_pendingNs = audioClockNs();
}

void AudioLoopbackPulse::readStream()
{
    while (m_stream && pulse().pa_stream_readable_size(m_stream) > 0) {
        const void *data = nullptr;
        size_t bytes = 0;
        if (pulse().pa_stream_peek(m_stream, &data, &bytes) < 0 || bytes == 0)
            break;
        // A hole (no data for a stretch of the stream) is silence.
        if (!m_stopped && m_onMonitor)
            keepNewest(static_cast<const char *>(data), bytes);
        pulse().pa_stream_drop(m_stream);
    }
}

void AudioLoopbackPulse::onRead(pa_stream *, size_t, void *self)
{
    static_cast<AudioLoopbackPulse *>(self)->readStream();
}

// When the output goes (headphones unplugged) the server moves the stream elsewhere, by default to
// its default input: the keys would then follow the microphone. Nothing the stream delivers is kept
// until the new source is known to be an output's monitor; any other source ends the capture, as
// the removal of the output it listened to does.
void AudioLoopbackPulse::onMoved(pa_stream *stream, void *userdata)
{
    auto *self = static_cast<AudioLoopbackPulse *>(userdata);
    self->m_onMonitor = false;
    self->m_pending.clear();
    const uint32_t source = pulse().pa_stream_get_device_index(stream);
    self->m_movedTo = source;
    pa_operation *op = source == PA_INVALID_INDEX
                           ? nullptr
                           : pulse().pa_context_get_source_info_by_index(self->m_context, source,
                                                                         &AudioLoopbackPulse::onMovedTo, self);
    if (op)
        pulse().pa_operation_unref(op);
    else
        self->endCapture();
}

void AudioLoopbackPulse::onMovedTo(pa_context *, const pa_source_info *info, int eol, void *userdata)
{
    auto *self = static_cast<AudioLoopbackPulse *>(userdata);
    // An answer about a source the stream has left since is of no use: the later move asks anew.
    const bool current = self->m_stream && pulse().pa_stream_get_device_index(self->m_stream) == self->m_movedTo;
    if (eol != 0 || !info) {
        // The server could not describe the source the stream stands on.
        if (eol < 0 && current)
            self->endCapture();
        return;
    }
    if (!current || info->index != self->m_movedTo)
        return;
    if (info->monitor_of_sink != PA_INVALID_INDEX)
        self->m_onMonitor = true;
    else
        self->endCapture();
}

void AudioLoopbackPulse::endCapture()
{
    if (!m_stream)
        return;
    m_onMonitor = false;
    m_pending.clear();
    pulse().pa_stream_disconnect(m_stream);
}

bool AudioLoopbackPulse::waitForPacket(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (m_stopped)
            return false;
        // start() and stop() go first: they wake this poll to get the lock.
        while (m_controlWaiting.load() > 0)
            QThread::usleep(100);
        qint64 left = 0;
        {
            QMutexLocker guard(&m_lock);
            if (m_stopped)
                return false;
            if (packetBytes() > 0 && m_pending.size() >= packetBytes())
                return true;
            left = timeoutMs - clock.elapsed();
            if (left <= 0)
                return false;
            if (m_loop && iterateOnce(int(left)))
                continue;
        }
        // No loop to poll (the server went away, or there never was one): still wait out the
        // time-out, so that a capture that waits for data never spins.
        QThread::msleep(quint64(qBound<qint64>(1, left, 10)));
    }
}

bool AudioLoopbackPulse::takePacket(AudioPacket &packet)
{
    while (m_controlWaiting.load() > 0)
        QThread::usleep(100);
    QMutexLocker guard(&m_lock);
    if (!m_loop || !streamReady())
        return false;
    for (int i = 0; i < 64; ++i)
        if (pulse().pa_mainloop_iterate(m_loop, 0, nullptr) <= 0)
            break;
    const int bytes = packetBytes();
    if (bytes <= 0 || m_pending.size() < bytes || m_stopped)
        return false;
    packet.data = m_pending;
    packet.format = m_streamFormat;
    packet.silent = isSilentAudio(packet.data);
    packet.capturedNs = m_pendingNs;
    packet.arrivalNs = audioClockNs();
    m_pending.clear();
    return true;
}
