#pragma once

// Whether the desktop offers a notification area. Where it doesn't, the hub never hides its window
// to the tray (it could not be brought back). Tests force either answer.
namespace TrayAvailability {

bool isAvailable();
// -1 asks the desktop again, 0 forces "no tray", 1 forces "tray".
void setOverride(int available);

} // namespace TrayAvailability
