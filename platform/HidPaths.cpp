/*
 * Turns HID interface paths and names into vendor, product and device ids. Windows-shaped names
 * are split on '&'. Linux names are matched against the kernel's "BBBB:VVVV:PPPP.NNNN" form, found
 * either as a devpath component or as the last part of a hidraw node's sysfs device link.
 * deviceIdForPath picks the rule by the path's shape. Every failure yields 0 or an empty string
 * rather than an error.
 */
#include "HidPaths.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace HidPaths {

namespace {

// A failed parse gives 0, the value callers take as "no id".
quint32 hexField(const QString &text)
{
    bool ok = false;
    const quint32 value = text.toUInt(&ok, 16);
    return ok ? value : 0;
}

// E.g. "VID_1234" gives 0x1234; a value above 0xFFFF gives 0 rather than being truncated.
quint16 idAfterUnderscore(const QString &field)
{
    const QStringList parts = field.split(QLatin1Char('_'));
    if (parts.size() < 2)
        return 0;
    bool ok = false;
    const uint value = parts.at(1).toUInt(&ok, 16);
    return ok && value <= 0xFFFF ? quint16(value) : 0;
}

} // namespace

quint32 deviceIdFromWindowsPath(const QString &path)
{
    const QStringList fields = path.split(QLatin1Char('&'), Qt::KeepEmptyParts);
    // Fewer than five fields: no id. Such an interface must never be registered under one.
    if (fields.size() < 5)
        return 0;
    // E.g. "a&b&c&d&7f&x" has "7f" as its fifth field, giving 0x7F.
    return hexField(fields.at(4));
}

NotificationName parseNotificationName(const QString &name)
{
    NotificationName out;
    const QStringList fields = name.split(QLatin1Char('&'), Qt::KeepEmptyParts);
    if (fields.size() > 0)
        out.vendorId = idAfterUnderscore(fields.at(0));
    if (fields.size() > 1)
        out.productId = idAfterUnderscore(fields.at(1));
    out.deviceId = deviceIdFromWindowsPath(name);
    return out;
}

bool isWindowsPath(const QString &path)
{
    return path.startsWith(QLatin1String("\\\\?\\"));
}

bool parseHidSysfsName(const QString &name, HidSysfsName *out)
{
    static const QRegularExpression re(QStringLiteral(
        "^([0-9A-Fa-f]{4}):([0-9A-Fa-f]{4}):([0-9A-Fa-f]{4})\\.([0-9A-Fa-f]{4,8})$"));
    const QRegularExpressionMatch m = re.match(name);
    if (!m.hasMatch())
        return false;
    HidSysfsName parsed;
    parsed.bus = quint16(m.captured(1).toUInt(nullptr, 16));
    parsed.vendorId = quint16(m.captured(2).toUInt(nullptr, 16));
    parsed.productId = quint16(m.captured(3).toUInt(nullptr, 16));
    parsed.deviceId = m.captured(4).toUInt(nullptr, 16);
    // A sequence number of 0 is refused so that 0 keeps meaning "no usable id".
    if (parsed.deviceId == 0)
        return false;
    if (out)
        *out = parsed;
    return true;
}

bool parseHidDevpath(const QString &devpath, HidSysfsName *out)
{
    const QStringList parts = devpath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Scanning from the end picks the nearest match; for ".../0003:1234:ABCD.0007/hidraw/hidraw3",
    // "hidraw3" and "hidraw" fail and the next component gives device id 7.
    for (int i = parts.size() - 1; i >= 0; --i) {
        if (parseHidSysfsName(parts.at(i), out))
            return true;
    }
    return false;
}

QString hidrawNodeName(const QString &path)
{
    static const QRegularExpression re(QStringLiteral("^/dev/(hidraw[0-9]+)$"));
    const QRegularExpressionMatch m = re.match(path);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString sysfsHidNameForNode(const QString &path, const QString &sysfsRoot)
{
    const QString node = hidrawNodeName(path);
    if (node.isEmpty())
        return QString();
    const QFileInfo link(sysfsRoot + QStringLiteral("/class/hidraw/") + node + QStringLiteral("/device"));
    const QString target = link.symLinkTarget();
    if (target.isEmpty())
        return QString();
    // fileName yields the last component whether the link target is relative or absolute.
    return QFileInfo(target).fileName();
}

quint32 deviceIdForPath(const QString &path, const QString &sysfsRoot)
{
    if (isWindowsPath(path))
        return deviceIdFromWindowsPath(path);
    HidSysfsName name;
    if (parseHidSysfsName(sysfsHidNameForNode(path, sysfsRoot), &name))
        return name.deviceId;
    return 0;
}

} // namespace HidPaths
