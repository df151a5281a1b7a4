#pragma once

#include "platform/DeviceNotifier.h"

#include <atomic>

// Hot-plug notifications of the simulated devices. The simulator posts them queued to this
// object's thread (the GUI thread), so they arrive inside the hub's waits that process events,
// as real notifications do. Nothing that happens while the notifier is stopped is delivered.
class SimDeviceNotifier : public DeviceNotifier
{
    Q_OBJECT

public:
    using DeviceNotifier::DeviceNotifier;

    bool start() override;
    void stop() override;
    bool isStarted() const { return m_started.load(); }

    // Thread-safe: queue an arrival or a removal for delivery on this object's thread.
    void postArrived(quint32 deviceId, quint16 vendorId, quint16 productId);
    void postRemoved(quint32 deviceId, quint16 vendorId, quint16 productId);

private:
    std::atomic<bool> m_started { false };
};
