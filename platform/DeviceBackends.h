#pragma once

// Picks, once at start-up, where the hub's devices come from: the real HID service and hot-plug
// notifications, or the device simulator with a cable keyboard, a receiver keyboard and a mouse of
// the shipped catalogue. Only HidBackend and DeviceNotifier change; everything else stays real.
void selectDeviceBackends(bool simulate);

// Whether the simulated devices were selected.
bool simulatedDevicesSelected();
