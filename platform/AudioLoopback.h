#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>
#include <memory>

// Monotonic time in nanoseconds, the same on every thread: the time base of packet arrivals.
qint64 audioClockNs();

// The format of a stream: interleaved signed 16-bit little-endian samples.
struct AudioFormat
{
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    int blockAlign = 0; // bytes per frame

    bool isValid() const { return sampleRate > 0 && channels > 0 && blockAlign > 0; }
};

// One packet of captured sound, about 10 ms.
struct AudioPacket
{
    QByteArray data;       // whole frames of `format`
    AudioFormat format;
    bool silent = false;   // every sample is zero
    qint64 capturedNs = 0; // when its newest frame was played, as far as the source knows (else its arrival)
    qint64 arrivalNs = 0;  // when the hub took it from the source

    int frameCount() const { return format.blockAlign > 0 ? data.size() / format.blockAlign : 0; }
};

// Loopback capture of what the computer plays on its default output.
//
// open() runs once, on the thread that owns the object, before any capture. start() and stop() may
// be called from that thread at any time, also while another thread waits in waitForPacket(); the
// capture thread alone calls waitForPacket() and takePacket(). The object is destroyed after the
// capture thread has ended.
class AudioLoopback
{
public:
    enum OpenResult {
        NoDevice = -1,   // no sound server or no default output
        SetupFailed = 0, // the output exists but the capture stream could not be set up
        Ready = 1,
    };

    virtual ~AudioLoopback() = default;

    // Finds the default output and sets up its capture, paused. Returns at once when there is no
    // server; never waits long for one that does not answer.
    virtual OpenResult open() = 0;
    // The format of the default output as it reports it (valid once open() found the output).
    virtual AudioFormat deviceFormat() const = 0;

    // Starts or resumes the capture; false when there is nothing to start.
    virtual bool start() = 0;
    // Pauses the capture and ends a waitForPacket() in progress.
    virtual void stop() = 0;

    // Waits until a packet can be taken, at most `timeoutMs` ms. False on time-out, after stop(),
    // or when the capture has failed.
    virtual bool waitForPacket(int timeoutMs) = 0;
    // Takes the newest 10 ms packet without blocking, dropping what came before it. False when no
    // whole packet arrived since the last one taken.
    virtual bool takePacket(AudioPacket &packet) = 0;
};

// A new capture of the backend picked for this process: the sound server's, unless tests or
// benchmarks installed a factory of test sources.
std::unique_ptr<AudioLoopback> createAudioLoopback();
// Installs a factory; an empty function restores the sound server's capture.
void setAudioLoopbackFactory(std::function<std::unique_ptr<AudioLoopback>()> factory);

// True when the packet holds only zero bytes.
bool isSilentAudio(const QByteArray &data);
