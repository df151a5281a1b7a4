#include "DeviceBackends.h"

namespace {
bool g_simulate = false;
}

void selectDeviceBackends(bool simulate)
{
    g_simulate = simulate;
}

bool simulatedDevicesSelected()
{
    return g_simulate;
}
