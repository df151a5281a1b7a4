#include "DeviceExchange.h"

#include "base/CommonHelpers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

// How often a GUI-thread caller that waits with events tries the lock again.
constexpr qint64 LockRetryUs = 2000;

// The locks of the exchanges the calling thread is paused in (a stack: pauses nest).
std::vector<const QRecursiveMutex *> &pausedLocks()
{
    static thread_local std::vector<const QRecursiveMutex *> locks;
    return locks;
}

bool pausedHere(const QRecursiveMutex *lock)
{
    const std::vector<const QRecursiveMutex *> &locks = pausedLocks();
    return std::find(locks.begin(), locks.end(), lock) != locks.end();
}

} // namespace

DeviceExchange::DeviceExchange(DeviceRecord *record, int waitMs, Wait how)
    : m_lock(record ? record->exchangeLock() : nullptr)
{
    if (!m_lock || pausedHere(m_lock))
        return;
    if (waitMs < 0) {
        m_lock->lock();
        m_held = true;
        return;
    }
    if (how == Wait::Blocking) {
        m_held = m_lock->tryLock(waitMs);
        return;
    }
    QElapsedTimer waited;
    waited.start();
    const qint64 budgetUs = qint64(waitMs) * 1000;
    for (;;) {
        m_held = m_lock->tryLock(0);
        const qint64 leftUs = budgetUs - waited.nsecsElapsed() / 1000;
        if (m_held || leftUs <= 0)
            return;
        processEventsWithoutInput(std::min(leftUs, LockRetryUs));
    }
}

DeviceExchange::~DeviceExchange()
{
    if (m_held)
        m_lock->unlock();
}

DeviceExchange::Pause::Pause(DeviceRecord *record)
    : m_lock(record ? record->exchangeLock() : nullptr)
{
    if (m_lock)
        pausedLocks().push_back(m_lock);
}

DeviceExchange::Pause::~Pause()
{
    if (!m_lock)
        return;
    std::vector<const QRecursiveMutex *> &locks = pausedLocks();
    const auto it = std::find(locks.rbegin(), locks.rend(), m_lock);
    if (it != locks.rend())
        locks.erase(std::next(it).base());
}

bool DeviceExchange::pausedOn(const DeviceRecord *record)
{
    return record && pausedHere(record->exchangeLock());
}

void processEventsWithoutInput(qint64 us)
{
    if (us <= 0)
        return;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        QThread::usleep(quint64(us));
        return;
    }
    QElapsedTimer elapsed;
    elapsed.start();
    const qint64 ns = us * 1000;
    const InputHeldBack holding;
    // A timer wakes the dispatcher at the deadline, so the loop blocks instead of spinning.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    for (;;) {
        const qint64 leftNs = ns - elapsed.nsecsElapsed();
        if (leftNs <= 0)
            break;
        wake.start(int((leftNs + 999999) / 1000000));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    }
    // What fell due within the pause is handled within it, even when the machine held the passes
    // above up past its end (or let none of them start).
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
