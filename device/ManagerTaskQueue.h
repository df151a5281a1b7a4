#pragma once

#include <QMutex>
#include <QString>
#include <QVector>

#include <deque>
#include <memory>
#include <optional>

class KeepBusyGuard;
struct KeyMapSyncContext;

// One request to the task dispatcher: the task code, the device that was current when it was
// made, its arguments as decimal text (the file name unchanged), and an image it hands over
// (a malloc'ed buffer the request owns until a task takes it).
struct ManagerRequest
{
    int task = -1;
    quint32 deviceId = 0;
    QVector<QString> args;
    uchar *image = nullptr;
    // Tasks 6 and 8: what the report thread needs of the GUI side, copied when requested.
    std::shared_ptr<const KeyMapSyncContext> sync;
    // A request that keeps the busy overlay up from the moment it is made until it has run or is
    // dropped (the dispatcher then hides the overlay).
    std::shared_ptr<KeepBusyGuard> busyHold;
};

// The dispatcher's queue. A request made while a task runs waits its turn instead of being lost.
// Lighting requests (tasks 1 to 4) of the same task, device and effect that have not started yet
// are replaced by the newer one, because only the last of a burst of slider moves matters; reads,
// key-map syncs, option changes and resets are never dropped.
//
// "Busy" lives under the queue's mutex: `push` reports whether the caller must start the worker,
// and `take` clears it in the same step that finds the queue empty, so no request can be left
// queued with no worker to run it.
class ManagerTaskQueue
{
public:
    ManagerTaskQueue() = default;
    ~ManagerTaskQueue();
    ManagerTaskQueue(const ManagerTaskQueue &) = delete;
    ManagerTaskQueue &operator=(const ManagerTaskQueue &) = delete;

    // Queues the request (taking its image); true when the worker was idle and must be started.
    bool push(ManagerRequest request);
    // The next request, or none: then the worker is marked idle and must return.
    std::optional<ManagerRequest> take();
    // Drops the queued requests of a device that is gone, releasing their images and holds; true
    // when one of them held the busy overlay.
    bool discardDevice(quint32 deviceId);
    // Drops everything queued.
    void clear();

    bool busy() const;
    int size() const;

    static bool isLightingTask(int task) { return task >= 1 && task <= 4; }

private:
    mutable QMutex m_mutex;
    std::deque<ManagerRequest> m_queue;
    bool m_busy = false;
};
