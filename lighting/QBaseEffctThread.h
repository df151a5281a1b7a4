#pragma once

#include "PreviewGenerators.h"

#include <QMetaMethod>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QVector>
#include <QWaitCondition>

#include <atomic>
#include <optional>

// The live preview of the keyboard's built-in lighting effects on the on-screen keyboard; nothing
// of it reaches the device. The lighting page tells it which effect to show with which settings;
// a worker thread then produces colour frames that the on-screen keyboard draws: whole frames
// through DispLagEffect, and the per-key effects as one DispKeyFrame per tick. A display that
// takes DispTicks gets the ticks of each hand-over together instead, in one call (one wake-up of
// the GUI thread per screen frame); the ticks then go through no other signal.
//
// The control slots run on the GUI thread. An effect change passes through waits that process
// events, so another change, a stop or a start can arrive inside it: such a request is noted and
// run once the one in hand has reached a safe point, the latest one winning. The worker's data are
// freed or reloaded only while the worker is not running.
class QBaseEffctThread : public QThread
{
    Q_OBJECT

public:
    explicit QBaseEffctThread(QObject *parent = nullptr);
    ~QBaseEffctThread() override;

    // The light offsets of the on-screen keys. The on-screen keyboard sets them whenever it builds
    // or frees its keys, after stopping the preview; the worker takes a copy on every pass.
    void setKeyLightOffsets(const QVector<ushort> &offsets);
    QVector<ushort> keyLightOffsets() const;

    // The effect being previewed (98 when stopped) and whether the worker is meant to run.
    uchar effectCode() const { return m_effectCode.load(); }
    bool isPreviewing() const { return m_running.load(); }

    // The generators and their state (tests and the benchmark look at them while stopped).
    PreviewGenerators &generators() { return m_generators; }

public slots:
    // Switches the preview to an effect: stops the one shown, loads the new one's key groups from
    // the product's "rhythmLight.ini" and starts it. 97 and 98 only stop.
    void on_ChangLightModel(int mLightModel, int MColour, int Speed = 4, int Luminance = -1, uchar _R = 255,
                            uchar _G = 255, uchar _B = 255);
    // New speed and brightness; a running preview restarts with them and keeps its state.
    void on_Reset_Speed_Luminance(int Speed, int Luminance);
    // 1 to 4 and 500 start the worker; other values from 5 mark it running without starting it;
    // 0 or less stop it and clear the keys once more.
    void On_StartThread(int _time = 4);
    // Stops the preview and frees its data; the keys are cleared unless the painted effect (97)
    // was shown. Called by the on-screen keyboard when it is hidden or leaves the lighting view.
    void On_StopThread();
    // The same stop, from the event loop: for a widget's hide, which the toolkit delivers while it
    // walks a list of widgets it took beforehand. The stop waits with events, and a device leaving
    // meanwhile deletes widgets that list still holds. A request made before it runs supersedes it,
    // as it would have superseded a stop made at once.
    void stopSoon();
    // 0 or less: stop and clear the keys; other values change nothing.
    void On_ReSetUpdataTime(int _Time);
    // Frees the key groups, drops, stars and the standard colour map (never while the worker runs).
    void on_FreeMemoryVariable();

signals:
    // Hide every key.
    void ClearDisp();
    // A whole frame (KeyColorFrameLength bytes, malloc'ed) and the alpha of every key; a null frame
    // hides every key. The one receiver takes the frame and frees it with free(); with no receiver
    // connected the preview frees it itself.
    void DispLagEffect(uchar *datas, uchar transparence);
    // Declared for the display; the preview never emits it.
    void DispLagEffect(uchar *datas);
    // One key's colour; the display uses the low 8 bits of the alpha. The preview hands its per-key
    // ticks over whole through DispKeyFrame instead.
    void DispButtonColor(ushort Buttonid, uchar R, uchar G, uchar B, ushort transparence);
    // One tick of a per-key effect: every key it touched with its last colour and alpha.
    void DispKeyFrame(const PreviewKeyFrame &frame);
    // The ticks of one hand-over, one frame per tick (see the class comment).
    void DispTicks(const PreviewTicks &ticks);
    // True for an effect whose preview is not offered, false for the other built-in effects.
    void SupportedLightEffect(bool Supported);
    // Declared for the display; the preview never emits them.
    void updaeffct();
    void DispDiyEffect(uchar *datas);

protected:
    void run() override;

private:
    struct Change
    {
        int code = 0;
        int MColour = 0;
        int Speed = 4;
        int Luminance = -1;
        uchar R = 255;
        uchar G = 255;
        uchar B = 255;
    };
    struct Request
    {
        enum Kind { ChangeEffect, Stop, Start } kind = Stop;
        Change change;
        bool clearAfter = false; // a stop followed by one more ClearDisp
        int time = 4;            // Start
    };

    void post(const Request &request);
    void drive();
    void perform(const Request &request);
    void performChange(const Change &change);
    void startWorker(int time);
    bool superseded() const { return m_pending.has_value(); }
    void stopSequence();
    void stopFromWorker();
    void setEffectCode(int code);
    void pause(int ms);
    void emitTick(PreviewTick &tick);
    static PreviewShownTick shownTick(const PreviewTick &tick);
    QString rhythmLightPath() const;

    PreviewGenerators m_generators;
    std::atomic<uchar> m_effectCode{EffectLightOff};
    std::atomic<bool> m_running{false};
    QString m_iniPath; // the product's file, taken when an effect starts

    mutable QMutex m_keysLock;
    QVector<ushort> m_keys;

    QMutex m_pauseLock;
    QWaitCondition m_pauseWake;

    std::optional<Request> m_pending;
    bool m_driving = false;
    quint64 m_posted = 0; // requests made so far
    // Speed and brightness set while a change was under way: newer than the change's own.
    std::optional<std::pair<int, int>> m_heldSpeedLuminance;
    QMetaMethod m_frameSignal;
    QMetaMethod m_ticksSignal;
};

// The one preview of the program, made without a parent on first use; it lives until the
// application object is destroyed.
QBaseEffctThread *effectThreadInstance();
