#pragma once

#include "device/files/ProductRecord.h"

// Which catalogue product an interface belongs to. The start-up scan and the arrival of a device
// apply different rules on purpose: at start-up an interface of a product whose receiver and cable
// share their ids is taken as wired when its feature length fits, on arrival as wireless when its
// input length fits; a receiver mouse is taken at start-up whatever its lengths, on arrival only
// with the wired feature length.
namespace DeviceMatching {

enum class Phase { StartUp, Arrival };

// How a matched interface is registered.
enum class Registration {
    None,     // this product does not take the interface
    Device,   // registerDevice (wired keyboard, or a mouse)
    Wireless, // registerWirelessDevice (keyboard behind the receiver)
};

// The ids and report lengths of one interface (at arrival, the notified vendor and product id).
struct Interface
{
    quint16 vendorId = 0;
    quint16 productId = 0;
    int featureLength = 0;
    int inputLength = 0;
};

struct Decision
{
    Registration registration = Registration::None;
    uchar kind = 0;       // registerDevice: 1 mouse, 2 keyboard
    uchar link = 0;       // registerDevice: 1 wired, 3 receiver
    uchar reportId = 0;
    bool logPidLine = false; // the start-up scan logs the "Pid:" line for a keyboard's ids
    int waitMs = 0;          // a wait that keeps processing events before registering
};

// The decision of one product for one interface.
Decision matchProduct(Phase phase, const ProductRecord &product, const Interface &iface);

} // namespace DeviceMatching
