#pragma once

#include "DeviceRecord.h"

#include <QRecursiveMutex>

// Holds a device's exchange lock (see DeviceRecord) for as long as it lives. With a wait of -1 it
// waits as long as the exchange of another thread lasts; with a wait of `ms` it gives up after
// that many real milliseconds and holds nothing (0: only when the device is free at once).
//
// The GUI thread may wait with events inside an exchange (a mouse command's pause between its
// request and the reply, see Pause). The lock is recursive, so whatever runs on the GUI thread
// during that wait (a timer, a queued signal) would otherwise enter the same device's exchange at
// once and put its report between the request and the reply: while a pause lasts, an exchange that
// the pausing thread asks for on the same device is refused.
class DeviceExchange
{
public:
    // How the caller waits for another thread's exchange to end: blocked, or (GUI thread) with its
    // events processed, user input aside, so the window keeps painting. A caller that waits with
    // events keeps the record alive and checks afterwards that its device is still there.
    enum class Wait { Blocking, WithEvents };

    explicit DeviceExchange(DeviceRecord *record, int waitMs = -1, Wait how = Wait::Blocking);
    ~DeviceExchange();

    DeviceExchange(const DeviceExchange &) = delete;
    DeviceExchange &operator=(const DeviceExchange &) = delete;

    bool held() const { return m_held; }

    // Marks, for as long as it lives, the calling thread as paused inside its command on `record`:
    // meanwhile the thread's own exchanges on that device are refused. The caller keeps the record
    // alive for the pause.
    class Pause
    {
    public:
        explicit Pause(DeviceRecord *record);
        ~Pause();

        Pause(const Pause &) = delete;
        Pause &operator=(const Pause &) = delete;

    private:
        const QRecursiveMutex *m_lock = nullptr;
    };

    // Whether the calling thread is paused inside a command on `record`.
    static bool pausedOn(const DeviceRecord *record);

private:
    QRecursiveMutex *m_lock = nullptr;
    bool m_held = false;
};

// Processes the calling thread's events for `us` real microseconds, user input aside (Qt keeps it
// queued until events are next processed without that restriction): the window paints, timers
// fire, queued signals and device notifications arrive, but no click or key starts another command
// in the middle of this one. Off the GUI thread, or without an application, it only sleeps.
void processEventsWithoutInput(qint64 us);
