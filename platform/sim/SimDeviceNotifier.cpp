#include "SimDeviceNotifier.h"

#include <QMetaObject>
#include <QPointer>

bool SimDeviceNotifier::start()
{
    m_started = true;
    return true;
}

void SimDeviceNotifier::stop()
{
    m_started = false;
}

void SimDeviceNotifier::postArrived(quint32 deviceId, quint16 vendorId, quint16 productId)
{
    // Like a monitor, the notifier reports only what happens while it watches: devices already
    // plugged when the hub starts are found by its scan, not announced again.
    if (!m_started)
        return;
    QMetaObject::invokeMethod(this, [this, deviceId, vendorId, productId]() {
        if (m_started)
            emit arrived(deviceId, vendorId, productId);
    }, Qt::QueuedConnection);
}

void SimDeviceNotifier::postRemoved(quint32 deviceId, quint16 vendorId, quint16 productId)
{
    if (!m_started)
        return;
    QMetaObject::invokeMethod(this, [this, deviceId, vendorId, productId]() {
        if (m_started)
            emit removed(deviceId, vendorId, productId);
    }, Qt::QueuedConnection);
}
