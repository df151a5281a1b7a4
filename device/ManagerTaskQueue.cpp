/*
 * A mutex-guarded deque of requests with a busy flag. Push replaces a pending lighting request of
 * the same task, device and first argument, and every path that drops a request frees its image.
 */
#include "ManagerTaskQueue.h"

#include <cstdlib>

ManagerTaskQueue::~ManagerTaskQueue()
{
    clear();
}

bool ManagerTaskQueue::push(ManagerRequest request)
{
    QMutexLocker lock(&m_mutex);
    if (isLightingTask(request.task)) {
        const QString effect = request.args.value(0);
        for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
            // Only the first argument (the effect) is compared, so a newer request with other
            // values replaces the older one.
            if (it->task == request.task && it->deviceId == request.deviceId && it->args.value(0) == effect) {
                free(it->image);
                m_queue.erase(it);
                break; // at most one such request can be queued
            }
        }
    }
    m_queue.push_back(std::move(request));
    // True only when the flag goes from idle to busy, so only one caller starts the worker.
    if (m_busy)
        return false;
    m_busy = true;
    return true;
}

std::optional<ManagerRequest> ManagerTaskQueue::take()
{
    QMutexLocker lock(&m_mutex);
    if (m_queue.empty()) {
        m_busy = false;
        return std::nullopt;
    }
    ManagerRequest r = std::move(m_queue.front());
    m_queue.pop_front();
    return r;
}

bool ManagerTaskQueue::discardDevice(quint32 deviceId)
{
    QMutexLocker lock(&m_mutex);
    bool heldBusy = false;
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        if (it->deviceId == deviceId) {
            // Erasing a request also releases its busy hold; the result tells the caller whether
            // any erased request had one.
            heldBusy = heldBusy || it->busyHold;
            free(it->image);
            it = m_queue.erase(it);
        } else {
            ++it;
        }
    }
    return heldBusy;
}

void ManagerTaskQueue::clear()
{
    QMutexLocker lock(&m_mutex);
    for (ManagerRequest &r : m_queue)
        free(r.image);
    m_queue.clear();
}

bool ManagerTaskQueue::busy() const
{
    QMutexLocker lock(&m_mutex);
    return m_busy;
}

int ManagerTaskQueue::size() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_queue.size());
}
