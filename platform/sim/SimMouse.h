#pragma once

#include "SimDevice.h"

// A mouse on the cable or behind the receiver: 520-byte feature reports with the checksum byte
// (link query, configuration image, model code, button map, macro stream). Behind the receiver it
// also sends link, battery and DPI events, with type and value at bytes 2 and 3.
class SimMouse : public SimDevice
{
public:
    SimMouse(const SimDeviceSetup &setup, quint32 id, const QString &path);

protected:
    void featureLocked(const QByteArray &r) override;
};
