/*
 * Reports tray availability from QSystemTrayIcon unless setOverride stored a forced 0 or 1 in
 * g_override.
 */
#include "TrayAvailability.h"

#include <QSystemTrayIcon>

namespace TrayAvailability {

namespace {
int g_override = -1;
}

bool isAvailable()
{
    if (g_override >= 0)
        return g_override != 0;
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void setOverride(int available)
{
    g_override = available < 0 ? -1 : (available ? 1 : 0);
}

} // namespace TrayAvailability
