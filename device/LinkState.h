#pragma once

#include <QtGlobal>

// How the hub reaches a device. 0 until the device is registered.
enum LinkState : uchar {
    LinkUnknown = 0,
    LinkWired = 1,           // driven with 520-byte feature reports
    LinkWirelessOnline = 2,  // through the receiver, 20-byte output and input reports
    LinkWirelessOffline = 3, // through the receiver, keyboard offline or asleep: nothing is sent
};
