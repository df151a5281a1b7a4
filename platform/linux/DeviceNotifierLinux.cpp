#include "DeviceNotifierLinux.h"

#include "platform/HidPaths.h"

#include <QSocketNotifier>

#include <libudev.h>

bool parseHidrawDevpath(const QString &devpath, HidrawDevpathIds *ids)
{
    // The same rule enumeration uses for the node's id, so arrival and registration agree.
    HidPaths::HidSysfsName name;
    const bool ok = HidPaths::parseHidDevpath(devpath, &name);
    HidrawDevpathIds found;
    if (ok) {
        found.deviceId = name.deviceId;
        found.vendorId = name.vendorId;
        found.productId = name.productId;
    }
    if (ids)
        *ids = found;
    return ok;
}

DeviceNotifierLinux::DeviceNotifierLinux(QObject *parent)
    : DeviceNotifier(parent)
{
}

DeviceNotifierLinux::~DeviceNotifierLinux()
{
    stop();
}

bool DeviceNotifierLinux::start()
{
    if (m_monitor)
        return true;
    m_udev = udev_new();
    if (m_udev)
        m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
    if (!m_monitor
        || udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "hidraw", nullptr) < 0
        || udev_monitor_enable_receiving(m_monitor) < 0
        || udev_monitor_get_fd(m_monitor) < 0) {
        // The device manager writes the log line: the platform layer has no log of its own.
        stop();
        return false;
    }
    m_socket = new QSocketNotifier(udev_monitor_get_fd(m_monitor), QSocketNotifier::Read, this);
    connect(m_socket, &QSocketNotifier::activated, this, [this] { readEvents(); });
    return true;
}

void DeviceNotifierLinux::stop()
{
    delete m_socket;
    m_socket = nullptr;
    if (m_monitor)
        udev_monitor_unref(m_monitor);
    m_monitor = nullptr;
    if (m_udev)
        udev_unref(m_udev);
    m_udev = nullptr;
}

void DeviceNotifierLinux::readEvents()
{
    // The socket is non-blocking: take every event that is queued, in order.
    while (m_monitor) {
        udev_device *dev = udev_monitor_receive_device(m_monitor);
        if (!dev)
            break;
        const QString action = QString::fromLatin1(udev_device_get_action(dev));
        const QString devpath = QString::fromLatin1(udev_device_get_devpath(dev));
        udev_device_unref(dev);
        HidrawDevpathIds ids;
        if (!parseHidrawDevpath(devpath, &ids))
            continue;
        if (action == QLatin1String("add"))
            emit arrived(ids.deviceId, ids.vendorId, ids.productId);
        else if (action == QLatin1String("remove"))
            emit removed(ids.deviceId, ids.vendorId, ids.productId);
    }
}

#include <QCoreApplication>
#include <QPointer>

DeviceNotifier *linuxDeviceNotifier()
{
    // One monitor for the process, owned by the application so that its socket notifier dies on
    // the GUI thread.
    static QPointer<DeviceNotifier> notifier;
    if (!notifier && QCoreApplication::instance())
        notifier = new DeviceNotifierLinux(QCoreApplication::instance());
    return notifier.data();
}
