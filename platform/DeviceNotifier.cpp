/*
 * Keeps the installed notifier in an atomic, so any thread may read or replace it.
 */
#include "DeviceNotifier.h"

#include <atomic>

namespace {
std::atomic<DeviceNotifier *> g_notifier { nullptr };
}

DeviceNotifier *deviceNotifier()
{
    return g_notifier.load();
}

void setDeviceNotifier(DeviceNotifier *notifier)
{
    g_notifier.store(notifier);
}
