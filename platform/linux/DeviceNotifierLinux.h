#pragma once

#include "platform/DeviceNotifier.h"

#include <QString>

class QSocketNotifier;
struct udev;
struct udev_monitor;

// The identity of one hidraw node's HID device, as its sysfs name "BBBB:VVVV:PPPP.NNNN" gives it.
struct HidrawDevpathIds
{
    quint32 deviceId = 0; // NNNN read as hexadecimal
    quint16 vendorId = 0;
    quint16 productId = 0;
};

// Parses the HID device out of a hidraw devpath such as
// "/devices/.../0003:1234:ABCD.0007/hidraw/hidraw3". The id is taken from the path itself because at
// removal the sysfs node is already gone. False (ids 0) when no component has that form or its
// sequence number is 0.
bool parseHidrawDevpath(const QString &devpath, HidrawDevpathIds *ids);

// Hot-plug on Linux: a libudev monitor on the "udev" source (events come after udev's rules ran, so
// the node's access rights are already in place), subsystem "hidraw", read from a QSocketNotifier
// on the GUI thread.
class DeviceNotifierLinux : public DeviceNotifier
{
    Q_OBJECT

public:
    explicit DeviceNotifierLinux(QObject *parent = nullptr);
    ~DeviceNotifierLinux() override;

    bool start() override;
    void stop() override;

private:
    void readEvents();

    udev *m_udev = nullptr;
    udev_monitor *m_monitor = nullptr;
    QSocketNotifier *m_socket = nullptr;
};

// The process-wide Linux notifier (made on first use; null without an application object).
DeviceNotifier *linuxDeviceNotifier();
