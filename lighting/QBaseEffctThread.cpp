#include "QBaseEffctThread.h"

#include "base/CommonHelpers.h"
#include "base/CurrentProduct.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Waits of an effect change and of a stop, on the hub's clock.
constexpr int StopWaitMs = 100;
constexpr int StopPollMs = 10;
constexpr int ChangeClearWaitMs = 100;
constexpr int ChangeStartWaitMs = 200;
// The rest after a pass that showed nothing (no keys, no generator), so the loop never spins.
constexpr int IdlePauseMs = 100;
// One picture of the screen (60 Hz): ticks are handed over no more often than this.
constexpr qint64 ScreenFrameMs = 16;

QBaseEffctThread *g_instance = nullptr;

void deleteInstance()
{
    delete g_instance;
    g_instance = nullptr;
}

} // namespace

QBaseEffctThread *effectThreadInstance()
{
    if (!g_instance) {
        g_instance = new QBaseEffctThread;
        qAddPostRoutine(deleteInstance);
    }
    return g_instance;
}

QBaseEffctThread::QBaseEffctThread(QObject *parent)
    : QThread(parent)
{
    qRegisterMetaType<uchar>("uchar");
    qRegisterMetaType<ushort>("ushort");
    qRegisterMetaType<uchar *>("uchar*");
    qRegisterMetaType<PreviewKeyFrame>("PreviewKeyFrame");
    qRegisterMetaType<PreviewTicks>("PreviewTicks");
    m_frameSignal = QMetaMethod::fromSignal(
        static_cast<void (QBaseEffctThread::*)(uchar *, uchar)>(&QBaseEffctThread::DispLagEffect));
    m_ticksSignal = QMetaMethod::fromSignal(&QBaseEffctThread::DispTicks);
}

QBaseEffctThread::~QBaseEffctThread()
{
    m_running = false;
    {
        QMutexLocker lock(&m_pauseLock);
        m_pauseWake.wakeAll();
    }
    wait();
}

void QBaseEffctThread::setKeyLightOffsets(const QVector<ushort> &offsets)
{
    QMutexLocker lock(&m_keysLock);
    m_keys = offsets;
}

QVector<ushort> QBaseEffctThread::keyLightOffsets() const
{
    QMutexLocker lock(&m_keysLock);
    return m_keys;
}

QString QBaseEffctThread::rhythmLightPath() const
{
    const QString folder = productFolderPath(currentProductName());
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/rhythmLight.ini");
}

// ---- control (GUI thread) ------------------------------------------------------------------------

void QBaseEffctThread::on_ChangLightModel(int mLightModel, int MColour, int Speed, int Luminance, uchar _R, uchar _G,
                                          uchar _B)
{
    Request r;
    r.kind = Request::ChangeEffect;
    r.change = Change{mLightModel, MColour, Speed, Luminance, _R, _G, _B};
    m_heldSpeedLuminance.reset();
    post(r);
}

void QBaseEffctThread::On_StopThread()
{
    if (QThread::currentThread() == this) {
        stopFromWorker();
        return;
    }
    post(Request{Request::Stop, Change(), false, 0});
}

void QBaseEffctThread::stopSoon()
{
    const quint64 asked = m_posted;
    QTimer::singleShot(0, this, [this, asked] {
        if (m_posted == asked)
            On_StopThread();
    });
}

void QBaseEffctThread::On_StartThread(int _time)
{
    if (_time <= 0) {
        post(Request{Request::Stop, Change(), true, 0});
        return;
    }
    post(Request{Request::Start, Change(), false, _time});
}

void QBaseEffctThread::On_ReSetUpdataTime(int _Time)
{
    if (_Time <= 0)
        post(Request{Request::Stop, Change(), true, 0});
}

void QBaseEffctThread::on_Reset_Speed_Luminance(int Speed, int Luminance)
{
    // While a change or stop is under way the worker is either not running or on its way out:
    // the values are only stored, and the next start uses them.
    if (!m_running.load() || m_driving) {
        m_generators.setSpeedLuminance(Speed, Luminance);
        if (m_driving)
            m_heldSpeedLuminance = std::make_pair(Speed, Luminance);
        return;
    }
    m_running = false;
    {
        QMutexLocker lock(&m_pauseLock);
        m_pauseWake.wakeAll();
    }
    wait();
    m_generators.setSpeedLuminance(Speed, Luminance);
    // The worker may have stopped itself meanwhile (nothing left to show): then it stays stopped.
    if (m_effectCode.load() == EffectLightOff)
        return;
    m_running = true;
    start(QThread::InheritPriority);
}

void QBaseEffctThread::on_FreeMemoryVariable()
{
    if (QThread::currentThread() != this && isRunning())
        return; // never under the worker's feet; the stop frees them once it has ended
    m_generators.freeData();
}

void QBaseEffctThread::post(const Request &request)
{
    ++m_posted;
    m_pending = request;
    drive();
}

void QBaseEffctThread::drive()
{
    if (m_driving)
        return; // a request in hand is waiting; it takes this one when it gets the chance
    m_driving = true;
    QPointer<QBaseEffctThread> self(this);
    while (m_pending) {
        const Request r = *m_pending;
        m_pending.reset();
        perform(r);
        if (!self)
            return;
    }
    m_driving = false;
}

void QBaseEffctThread::perform(const Request &request)
{
    switch (request.kind) {
    case Request::ChangeEffect:
        performChange(request.change);
        break;
    case Request::Stop:
        stopSequence();
        if (request.clearAfter)
            emit ClearDisp();
        break;
    case Request::Start:
        startWorker(request.time);
        break;
    }
}

void QBaseEffctThread::performChange(const Change &change)
{
    QPointer<QBaseEffctThread> self(this);
    stopSequence();
    if (!self || superseded())
        return;
    const int code = change.code & 0xFF;
    m_effectCode = uchar(code);
    setEffectCode(code);
    m_generators.setParams(change.MColour > 0, change.Speed, change.Luminance, change.R, change.G, change.B);
    if (m_heldSpeedLuminance)
        m_generators.setSpeedLuminance(m_heldSpeedLuminance->first, m_heldSpeedLuminance->second);
    m_generators.resetForEffect(code);
    if (code == EffectSelfDefine || code == EffectLightOff) {
        // Stopped again with the new code, so that the painted colours of 97 stay on the keys.
        stopSequence();
        return;
    }
    m_iniPath = rhythmLightPath();
    waitWithEvents(ChangeClearWaitMs);
    if (!self || superseded())
        return;
    emit ClearDisp();
    if (!m_generators.loadEffectConfig(m_iniPath, code))
        return;
    waitWithEvents(ChangeStartWaitMs);
    if (!self || superseded())
        return;
    startWorker(change.Speed);
}

void QBaseEffctThread::startWorker(int time)
{
    if (time <= 0)
        return;
    m_running = true;
    if ((time >= 1 && time <= 4) || time == 500) {
        if (!isRunning())
            start(QThread::InheritPriority);
    }
}

void QBaseEffctThread::stopSequence()
{
    m_running = false;
    quit();
    {
        QMutexLocker lock(&m_pauseLock);
        m_pauseWake.wakeAll();
    }
    if (m_effectCode.load() != EffectSelfDefine)
        emit ClearDisp();
    QPointer<QBaseEffctThread> self(this);
    waitWithEvents(StopWaitMs);
    while (self && isRunning())
        waitWithEvents(StopPollMs);
    if (!self)
        return;
    m_generators.freeData();
    m_effectCode = EffectLightOff;
}

void QBaseEffctThread::setEffectCode(int code)
{
    switch (code) {
    case EffectFlashAway:
    case EffectRipplesShining:
    case EffectStarsTwinkle:
    case EffectShadowDisappear:
    case EffectReaction:
        emit SupportedLightEffect(true);
        break;
    default:
        if (code >= EffectFixedOn && code <= EffectLightOff)
            emit SupportedLightEffect(false);
        break;
    }
}

// ---- the worker --------------------------------------------------------------------------------------

void QBaseEffctThread::stopFromWorker()
{
    m_running = false;
    if (m_effectCode.load() != EffectSelfDefine)
        emit ClearDisp();
    m_generators.freeData();
    m_effectCode = EffectLightOff;
}

void QBaseEffctThread::pause(int ms)
{
    if (ms <= 0)
        return;
    // Animation time: real milliseconds. A stop wakes the pause at once.
    QMutexLocker lock(&m_pauseLock);
    if (m_running.load())
        m_pauseWake.wait(&m_pauseLock, ulong(ms));
}

PreviewShownTick QBaseEffctThread::shownTick(const PreviewTick &tick)
{
    PreviewShownTick shown;
    shown.clearDisp = tick.clearDisp;
    shown.hasFrame = tick.hasFrame;
    if (tick.hasFrame && tick.frame)
        shown.frame = QByteArray(reinterpret_cast<const char *>(tick.frame), KeyColorFrameLength);
    shown.frameAlpha = tick.frameAlpha;
    shown.hasKeys = tick.hasKeys;
    shown.keys = tick.keys;
    return shown;
}

void QBaseEffctThread::emitTick(PreviewTick &tick)
{
    if (tick.clearDisp)
        emit ClearDisp();
    if (tick.hasFrame) {
        uchar *frame = tick.takeFrame();
        // The frame belongs to its receiver; with none, nobody would free it.
        if (isSignalConnected(m_frameSignal))
            emit DispLagEffect(frame, tick.frameAlpha);
        else
            std::free(frame);
    }
    if (tick.hasKeys)
        emit DispKeyFrame(tick.keys);
}

// Each tick is handed over at its own time: after the effect's pause for the effects that rest
// first, before it for the others, so the ticks follow each other at the effect's rate. The screen
// shows at most one picture per frame: a tick due within a screen frame of the last hand-over is
// held and handed over with the next one, at that one's time (one frame per tick, in order). An
// effect faster than the screen is so shown every second (third...) tick at an even pace, and the
// worker wakes once per hand-over.
void QBaseEffctThread::run()
{
    QElapsedTimer clock;
    clock.start();
    std::vector<std::unique_ptr<PreviewTick>> held;
    qint64 cursor = 0; // where the next tick's time slot starts, ms on `clock`
    qint64 lastHandOver = -ScreenFrameMs; // when the last hand-over was due
    const auto handOver = [&](qint64 due) {
        pause(int(due - clock.elapsed()));
        if (m_running.load() && isSignalConnected(m_ticksSignal)) {
            PreviewTicks ticks;
            ticks.reserve(int(held.size()));
            for (const std::unique_ptr<PreviewTick> &tick : held)
                ticks.append(shownTick(*tick));
            emit DispTicks(ticks);
        } else {
            for (const std::unique_ptr<PreviewTick> &tick : held) {
                if (!m_running.load())
                    break;
                emitTick(*tick);
            }
        }
        held.clear();
        lastHandOver = due;
    };
    while (m_running.load()) {
        const QVector<ushort> keys = keyLightOffsets();
        auto tick = std::make_unique<PreviewTick>();
        m_generators.tick(m_effectCode.load(), keys, m_iniPath, *tick);
        if (tick->stop) {
            stopFromWorker();
            break;
        }
        if (!tick->hasFrame && !tick->hasKeys && !tick->clearDisp) {
            if (!held.empty())
                handOver(std::max(clock.elapsed(), lastHandOver + ScreenFrameMs));
            pause(IdlePauseMs);
            cursor = clock.elapsed();
            continue;
        }
        // A worker that fell behind (a busy machine) goes on from now rather than racing to catch up.
        cursor = std::max(cursor, clock.elapsed() - ScreenFrameMs);
        const qint64 showAt = cursor + (tick->pauseFirst ? tick->pauseMs : 0);
        cursor = showAt + (tick->pauseFirst ? 0 : tick->pauseMs);
        // Ticks held back do not wait for a tick far off: they go a screen frame after the last
        // hand-over.
        if (!held.empty() && showAt > lastHandOver + 2 * ScreenFrameMs)
            handOver(lastHandOver + ScreenFrameMs);
        held.push_back(std::move(tick));
        if (showAt - lastHandOver < ScreenFrameMs)
            continue; // held for the next tick's hand-over
        handOver(showAt);
        // A next tick whose slot starts within a screen frame is worked out at once: it is handed
        // over at its own time all the same, and the worker sleeps once per hand-over rather than
        // twice. Slower effects still work out each tick when its slot starts.
        if (cursor - clock.elapsed() >= ScreenFrameMs)
            pause(int(cursor - clock.elapsed()));
    }
}
