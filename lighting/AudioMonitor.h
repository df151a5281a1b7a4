#pragma once

#include <QMutex>
#include <QThread>
#include <QVector>
#include <QWaitCondition>

#include <atomic>
#include <memory>
#include <vector>

class AudioLoopback;
struct AudioPacket;
class QTimer;

// Captures what the computer plays on its default output and turns every captured packet into a
// magnitude spectrum for the on-screen keyboard's music lighting. One instance, a child of the
// on-screen keyboard; the keyboard, the lighting page and the main window's close start and stop it.
//
// The capture thread pauses `grabTime` ms, takes the newest 10 ms packet, and hands its spectrum to
// the GUI thread as a new heap array (AudionBuff_double; the receiver frees it with delete[]).
class AudioMonitor : public QThread
{
    Q_OBJECT

public:
    explicit AudioMonitor(QObject *parent = nullptr);
    ~AudioMonitor() override;

    // What the capture does with "GrabAudioTime" 0 or missing: it waits for the next packet, at most
    // this long per pass, instead of polling without a pause.
    static const int kDataWaitMs = 100;
    // How long the capture thread waits for its first packet before it looks at its running flag.
    static const int kFirstPacketWaitMs = 250;

    bool isGrabbing() const { return running.load(); }
    uint grabInterval() const { return grabTime.load(); }

    // How many bins of each packet's spectrum to compute and hand on, from the lowest: a spectrum
    // has min(frame count, bins) values, each exactly what the whole transform gives it. 0 (the
    // default) computes them all. Any thread; taken at the next packet.
    void setSpectrumBins(int bins) { spectrumBins = qMax(0, bins); }
    int spectrumBinLimit() const { return spectrumBins.load(); }

public slots:
    // Sets up the loopback capture: -1 no default output device, 0 a later step failed, 1 ready.
    int Initialization();
    // Starts capturing (only after a successful set-up); 1 when the capture runs, else 0.
    int startGrab();
    // Stops capturing and ends the capture thread; returns 1.
    int stopGrab();
    // The pause before each packet, in ms; a pause under way ends by the new interval.
    void on_SetGrabTime(uint time);
    // Every 500 ms while capturing: clears the keys once a whole tick went by without a spectrum.
    void on_timeout();

signals:
    // One spectrum of `len` bins; `buff` belongs to the receiver.
    void AudionBuff_double(double *buff, uint len, uchar select);
    // An empty or silent packet came (sent on every second one).
    void AudionClearBuff();
    // No sound for a while: clear the keys.
    void ClearKeyBarodKeys();

protected:
    void run() override;

private:
    // Pauses the capture thread `ms` ms; false when the capture was stopped meanwhile.
    bool pause(uint ms);
    // The pause before a packet: `grabTime` ms from its start, read again whenever it changes, so
    // that a new interval applies at once; false when the capture was stopped meanwhile.
    bool pauseForGrab();
    bool stillRunning();
    // Waits up to `ms` ms for a packet; false (after the whole wait, unless stopped) when none came.
    bool waitForData(int ms);
    void emptyPacket();
    void handlePacket(const AudioPacket &packet);

    std::unique_ptr<AudioLoopback> loopback;
    int setupResult = -1;
    bool setupDone = false;

    std::atomic<bool> running{false};
    std::atomic<uint> grabTime{100};
    std::atomic<int> tickCount{0};
    std::atomic<int> spectrumBins{0};
    bool silenceToggle = false; // capture thread only
    // A packet's channels, its mono mix and its transform, kept by the capture thread from one
    // packet to the next.
    QVector<short> captureLeft, captureRight;
    std::vector<double> captureMono, captureRe, captureIm;
    uchar rhythmSelect = 0;
    QTimer *timer = nullptr;

    // Guards the hand-over between a capture loop that is leaving and a start that follows it, and
    // lets a stop cut a pause short.
    QMutex stateLock;
    QWaitCondition stateChanged;
    bool leaving = false;
};

// The audio monitor, or null when there is none.
AudioMonitor *audioMonitorInstance();
