#pragma once

#include <QString>
#include <QtGlobal>

// Pure parsers of the names under which HID interfaces appear: Windows-shaped interface paths
// and notification names (the simulator names its devices so, which keeps that rule exercised),
// the kernel's HID device name in sysfs and a udev devpath. Nothing here touches a device.
namespace HidPaths {

// The device id of a Windows interface path: the fifth "&"-separated field (empty fields kept)
// read as hexadecimal. 0 when the field is missing or not a hexadecimal number. All collections
// of one interface share this id, which is why the notified keyboard-class collection and the
// enumerated vendor collection compare equal.
quint32 deviceIdFromWindowsPath(const QString &path);

struct NotificationName
{
    quint32 deviceId = 0;
    quint16 vendorId = 0;
    quint16 productId = 0;
};

// Vendor id (field 0 after "_"), product id (field 1 after "_") and device id (field 4) of a
// notification's device name. A part that is missing or not hexadecimal reads as 0.
NotificationName parseNotificationName(const QString &name);

// Whether `path` is shaped like a Windows interface path ("\\?\hid#...").
bool isWindowsPath(const QString &path);

struct HidSysfsName
{
    quint16 bus = 0;
    quint16 vendorId = 0;
    quint16 productId = 0;
    quint32 deviceId = 0; // the kernel's HID sequence number: never 0, grows with each connection
};

// Parses the kernel's HID device name "BBBB:VVVV:PPPP.NNNN" (NNNN: four or more hex digits).
// False (and `out` untouched) when the name has another shape or the number is 0.
bool parseHidSysfsName(const QString &name, HidSysfsName *out);

// Finds the HID device name in a udev devpath of a hidraw node
// (".../0003:1234:ABCD.0007/hidraw/hidraw3"): the nearest path component, from the end, that
// parses as a HID device name. At removal the sysfs node is gone, so the id must come from here.
bool parseHidDevpath(const QString &devpath, HidSysfsName *out);

// The hidraw node name ("hidraw3") of a device node path ("/dev/hidraw3"), or empty.
QString hidrawNodeName(const QString &path);

// The HID device name of a hidraw node as sysfs links it: the last component of the target of
// <sysfsRoot>/class/hidraw/<node>/device. Empty when there is no such node.
QString sysfsHidNameForNode(const QString &path, const QString &sysfsRoot = QStringLiteral("/sys"));

// The one rule by which a path becomes a device id: a Windows-shaped path by its fifth field, a
// hidraw node by its HID device name in sysfs. 0 when neither gives one.
quint32 deviceIdForPath(const QString &path, const QString &sysfsRoot = QStringLiteral("/sys"));

} // namespace HidPaths
