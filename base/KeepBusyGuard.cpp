#include "KeepBusyGuard.h"

#include <QHash>
#include <QMutex>

namespace {

// The holders of each flag; one lock for every flag is plenty for a handful of holds.
QMutex g_lock;
QHash<const std::atomic<bool> *, int> g_holders;

} // namespace

KeepBusyGuard::KeepBusyGuard(std::atomic<bool> *flag)
    : m_flag(flag)
{
    take();
}

KeepBusyGuard::KeepBusyGuard(std::atomic<bool> &flag)
    : m_flag(&flag)
{
    take();
}

void KeepBusyGuard::take()
{
    if (!m_flag)
        return;
    QMutexLocker lock(&g_lock);
    ++g_holders[m_flag];
    m_flag->store(true);
}

KeepBusyGuard::~KeepBusyGuard()
{
    if (!m_flag)
        return;
    QMutexLocker lock(&g_lock);
    auto it = g_holders.find(m_flag);
    if (it == g_holders.end() || --it.value() <= 0) {
        if (it != g_holders.end())
            g_holders.erase(it);
        m_flag->store(false);
    }
}

int KeepBusyGuard::holders(const std::atomic<bool> &flag)
{
    QMutexLocker lock(&g_lock);
    return g_holders.value(&flag);
}
