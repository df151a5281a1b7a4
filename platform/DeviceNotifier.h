#pragma once

#include <QObject>

// Device-interface arrival and removal. Signals are delivered on the GUI thread, queued, as the
// system's notifications arrive.
class DeviceNotifier : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~DeviceNotifier() override = default;

    // Starts watching; false when hot-plug can't be watched (then nothing is ever delivered).
    virtual bool start() = 0;
    virtual void stop() = 0;

signals:
    void arrived(quint32 deviceId, quint16 vendorId, quint16 productId);
    void removed(quint32 deviceId, quint16 vendorId, quint16 productId);
};

// The notifier picked at start-up (not owned by callers); null until one is installed.
DeviceNotifier *deviceNotifier();
void setDeviceNotifier(DeviceNotifier *notifier);
