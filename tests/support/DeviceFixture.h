#pragma once

#include "device/DeviceRecord.h"
#include "device/files/ProductRecord.h"
#include "platform/sim/SimHidBackend.h"

#include <QByteArray>

#include <memory>

// A catalogue entry for the simulated devices of the device tests, and a record opened on one of
// them as registration would leave it.
namespace DeviceFixture {

inline ProductRecord product()
{
    ProductRecord record;
    record.ProductTyp = 2;
    record.ProductName = QStringLiteral("KB1");
    record.ProductDir = QStringLiteral("KB1");
    record.Productpassword = QStringLiteral("0A1B2C3D4E5F");
    record.Productusb = UsbIdRecord{0x7001, 0xFFF0, 0x06};
    record.ProductBlue = UsbIdRecord{0x7002, 0xFFF0, 0x13};
    record.dataLength = 520;
    record.dataLength24g = 20;
    return record;
}

inline ProductRecord mouseProduct()
{
    ProductRecord record = product();
    record.ProductTyp = 1;
    record.Productusb = UsbIdRecord{0x7003, 0xFFF0, 0x08};
    record.ProductBlue = UsbIdRecord{0x7004, 0xFFF0, 0x09};
    return record;
}

inline std::shared_ptr<DeviceRecord> open(SimHidBackend &sim, quint32 id, uchar kind, uchar link)
{
    SimDevice *device = sim.device(id);
    auto record = DeviceRecord::open(&sim, device->path());
    if (!record)
        return record;
    record->reportId = device->setup().reportId;
    record->kind = kind;
    record->link.store(link);
    record->deviceId = id;
    return record;
}

inline QByteArray bytes(const uchar *data, int count)
{
    return QByteArray(reinterpret_cast<const char *>(data), count);
}

// The reports the host sent of one kind.
inline QVector<QByteArray> sent(SimDevice *device, SimReport::Kind kind)
{
    QVector<QByteArray> out;
    for (const SimReport &report : device->received())
        if (report.kind == kind)
            out.append(report.bytes);
    return out;
}

} // namespace DeviceFixture
