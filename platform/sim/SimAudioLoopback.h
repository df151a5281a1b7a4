#pragma once

// Test sources behind the loopback capture's interface: a sine, silence, a WAV file, an output on
// which nothing plays, and outputs that fail to open. Each source plays in real time from start():
// packets of 10 ms (sample rate / 100 frames) complete one after the other, and takePacket() hands
// on the newest complete one, dropping those before it, as the sound server's capture does after a
// pause.
//
// Use:
//     setAudioLoopbackFactory([] { return SimAudioLoopback::sine(1000.0); });
//     ... the hub's capture now hears a 1 kHz tone ...
//     setAudioLoopbackFactory(nullptr);

#include "platform/AudioLoopback.h"

#include <QMutex>
#include <QString>
#include <QVector>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>

class SimAudioLoopback : public AudioLoopback
{
public:
    // A sine of `frequencyHz`; one amplitude per channel (full scale 1.0), so a channel can be mute.
    static std::unique_ptr<SimAudioLoopback> sine(double frequencyHz,
                                                  const QVector<double> &amplitudes = {0.5, 0.5},
                                                  int sampleRate = 48000);
    // Packets of zeros.
    static std::unique_ptr<SimAudioLoopback> silence(int sampleRate = 48000, int channels = 2);
    // A 16-bit PCM WAV file, any rate and channel count, played in a loop. A missing file is no
    // device; a file that is not 16-bit PCM WAV fails the set-up.
    static std::unique_ptr<SimAudioLoopback> wavFile(const QString &path);
    // An output on which nothing plays: open and start succeed, no packet ever comes.
    static std::unique_ptr<SimAudioLoopback> idle(int sampleRate = 48000, int channels = 2);
    // An output whose open() gives `result` (NoDevice or SetupFailed).
    static std::unique_ptr<SimAudioLoopback> failing(OpenResult result);

    OpenResult open() override;
    AudioFormat deviceFormat() const override;
    bool start() override;
    void stop() override;
    bool waitForPacket(int timeoutMs) override;
    bool takePacket(AudioPacket &packet) override;

    // What the capture asked of the source, for tests.
    int waitCalls() const { return m_waitCalls.load(); }
    int takeCalls() const { return m_takeCalls.load(); }
    int packetsTaken() const { return m_packetsTaken.load(); }
    bool isStarted() const;

    // Frames [first, first + count) of the source, interleaved 16-bit little-endian.
    using Generator = std::function<QByteArray(qint64 first, int count)>;

private:
    SimAudioLoopback(OpenResult result, const AudioFormat &format, Generator generator);

    qint64 packetFrames() const { return m_format.sampleRate / 100; }
    // Packets completed since start(), as of `nowNs` (caller holds m_lock).
    qint64 packetsDue(qint64 nowNs) const;

    const OpenResult m_result;
    const AudioFormat m_format;
    const Generator m_generator; // null: nothing plays

    mutable QMutex m_lock;
    QWaitCondition m_wake;
    bool m_opened = false;
    bool m_started = false;
    qint64 m_startNs = 0;
    qint64 m_frameBase = 0;  // first frame of the current run (the sound goes on across pauses)
    qint64 m_nextPacket = 0; // packets of the current run handed on or dropped

    std::atomic<int> m_waitCalls{0};
    std::atomic<int> m_takeCalls{0};
    std::atomic<int> m_packetsTaken{0};
};
