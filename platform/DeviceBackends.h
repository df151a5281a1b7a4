#pragma once

#include <QString>

class DeviceNotifier;

// Picks, once at start-up, where the hub's devices come from: the real HID service and hot-plug
// notifications, or the device simulator with a cable keyboard, a receiver keyboard and a mouse of
// the shipped catalogue. Only HidBackend and DeviceNotifier change; everything else stays real.
void selectDeviceBackends(bool simulate);
// The same with the installation folder whose "YProduct.xml" the simulated devices come from
// (the one-argument form uses the executable's folder, where the hub's data lives).
void selectDeviceBackends(bool simulate, const QString &installDir);

// Whether the simulated devices were selected.
bool simulatedDevicesSelected();

// The hot-plug notifier of the selected backends: the simulator's, or the Linux one (made on first
// use and installed as the process's notifier). Null when neither can be had.
DeviceNotifier *selectedDeviceNotifier();
