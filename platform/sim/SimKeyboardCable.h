#pragma once

#include "SimDevice.h"

// A keyboard on the cable: 520-byte feature reports, no checksum. It answers the reads of the
// configuration block, the colour maps and the serial, and takes image writes, key-map layers,
// macro streams and music frames.
class SimKeyboardCable : public SimDevice
{
public:
    SimKeyboardCable(const SimDeviceSetup &setup, quint32 id, const QString &path);

protected:
    void featureLocked(const QByteArray &r) override;
};
