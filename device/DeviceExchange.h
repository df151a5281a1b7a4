#pragma once

#include "DeviceRecord.h"

#include <QRecursiveMutex>

// Holds a device's exchange lock (see DeviceRecord) for as long as it lives. With a wait of -1 it
// waits as long as the exchange of another thread lasts; with a wait of `ms` it gives up after
// that many real milliseconds and holds nothing (0: only when the device is free at once).
class DeviceExchange
{
public:
    explicit DeviceExchange(DeviceRecord *record, int waitMs = -1)
        : m_lock(record ? record->exchangeLock() : nullptr)
    {
        if (!m_lock)
            return;
        if (waitMs < 0) {
            m_lock->lock();
            m_held = true;
        } else {
            m_held = m_lock->tryLock(waitMs);
        }
    }
    ~DeviceExchange()
    {
        if (m_held)
            m_lock->unlock();
    }

    DeviceExchange(const DeviceExchange &) = delete;
    DeviceExchange &operator=(const DeviceExchange &) = delete;

    bool held() const { return m_held; }

private:
    QRecursiveMutex *m_lock = nullptr;
    bool m_held = false;
};
