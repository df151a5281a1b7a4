#include "DeviceNotifierLinux.h"

#include <QRegularExpression>
#include <QSocketNotifier>

#include <libudev.h>

bool parseHidrawDevpath(const QString &devpath, HidrawDevpathIds *ids)
{
    HidrawDevpathIds found;
    static const QRegularExpression hidName(
        QStringLiteral("^([0-9A-Fa-f]{4}):([0-9A-Fa-f]{4}):([0-9A-Fa-f]{4})\\.([0-9A-Fa-f]{4,8})$"));
    const QStringList parts = devpath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The HID device is the parent of the "hidraw" class folder; search from the end so that a
    // HID device nested under another (a hub of HID devices) names the node's own device.
    bool ok = false;
    for (int i = parts.size() - 1; i >= 0 && !ok; --i) {
        const QRegularExpressionMatch m = hidName.match(parts.at(i));
        if (!m.hasMatch())
            continue;
        bool okV = false, okP = false, okN = false;
        found.vendorId = quint16(m.captured(2).toUInt(&okV, 16));
        found.productId = quint16(m.captured(3).toUInt(&okP, 16));
        found.deviceId = m.captured(4).toUInt(&okN, 16);
        ok = okV && okP && okN && found.deviceId != 0;
    }
    if (!ok)
        found = HidrawDevpathIds();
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

#include "platform/DeviceBackends.h"

#include <QCoreApplication>
#include <QPointer>

namespace {
QPointer<DeviceNotifier> g_installed;
QPointer<DeviceNotifier> g_linux;
}

DeviceNotifier *deviceNotifier()
{
    if (g_installed)
        return g_installed.data();
    // Like the HID service, hot-plug falls back to the real system unless the simulator was chosen;
    // the monitor lives as long as the application so its socket notifier dies on the GUI thread.
    if (!simulatedDevicesSelected() && QCoreApplication::instance()) {
        if (!g_linux)
            g_linux = new DeviceNotifierLinux(QCoreApplication::instance());
        return g_linux.data();
    }
    return nullptr;
}

void setDeviceNotifier(DeviceNotifier *notifier)
{
    g_installed = notifier;
}
