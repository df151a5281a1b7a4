#pragma once

#include "device/files/ProductRecord.h"
#include "platform/sim/SimHidBackend.h"

#include <QByteArray>
#include <QVector>

// Small builders of the reports a host sends, so that the simulator's tests read as byte tables.
namespace SimTest {

inline QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text));
}

inline uchar sum(const QByteArray &r, int from, int to)
{
    uint s = 0;
    for (int i = from; i <= to; ++i)
        s += uchar(r.at(i));
    return uchar(s);
}

// A 520-byte report whose first bytes are `head`, the rest zero.
inline QByteArray report520(const QByteArray &head)
{
    QByteArray r(520, '\0');
    r.replace(0, head.size(), head);
    return r;
}

// A mouse report: head bytes, then the checksum of bytes 2-519 into byte 1.
inline QByteArray mouseReport(QByteArray r)
{
    r = report520(r);
    r[1] = char(sum(r, 2, 519));
    return r;
}

// A 20-byte receiver packet with its checksum.
inline QByteArray packet(uchar rid, uchar cmd, uchar b2, uchar b3 = 0, uchar b4 = 0,
                         const QByteArray &data = QByteArray())
{
    QByteArray p(20, '\0');
    p[0] = char(rid);
    p[1] = char(cmd);
    p[2] = char(b2);
    p[3] = char(b3);
    p[4] = char(b4);
    p.replace(5, data.size(), data);
    p[19] = char(sum(p, 0, 18));
    return p;
}

inline ProductRecord keyboardProduct()
{
    ProductRecord p;
    p.ProductTyp = YKEYBORD;
    p.ProductName = QStringLiteral("PRD1");
    p.ProductDir = QStringLiteral("PRD1");
    p.Productpassword = QStringLiteral("A1B2C3D4E5F6");
    p.ProductBlue = UsbIdRecord { 0xF001, 0x1209, 0x13 };
    p.Productusb = UsbIdRecord { 0xF002, 0x1209, 0x06 };
    p.dataLength = 520;
    p.dataLength24g = 20;
    return p;
}

inline ProductRecord mouseProduct()
{
    ProductRecord p;
    p.ProductTyp = YMOUSE;
    p.ProductName = QStringLiteral("PRM1");
    p.ProductDir = QStringLiteral("PRM1");
    p.Productpassword = QStringLiteral("0102030405AB");
    p.ProductBlue = UsbIdRecord { 0xF011, 0x1209, 0x08 };
    p.Productusb = UsbIdRecord { 0xF012, 0x1209, 0x08 };
    p.dataLength = 520;
    p.dataLength24g = 20;
    return p;
}

// One plugged device with an open handle, for exchanging reports with it.
struct Rig
{
    explicit Rig(const SimDeviceSetup &setup)
    {
        id = sim.plug(setup);
        dev = sim.device(id);
        handle = sim.open(dev->path());
    }
    ~Rig() { sim.close(handle); }

    int send(const QByteArray &r) { return sim.sendFeatureReport(handle, reinterpret_cast<const uchar *>(r.constData()), r.size()); }
    // Fetches a feature report; byte 0 names the report id. Returns the bytes read (empty on failure).
    QByteArray get(uchar rid, int length = 520)
    {
        QByteArray buf(length, '\0');
        buf[0] = char(rid);
        const int n = sim.getFeatureReport(handle, reinterpret_cast<uchar *>(buf.data()), length);
        return n < 0 ? QByteArray() : buf.left(n);
    }
    int write(const QByteArray &p) { return sim.write(handle, reinterpret_cast<const uchar *>(p.constData()), p.size()); }
    // Reads one input report; empty on time-out, "gone" on error.
    QByteArray read(int ms = 0, int length = 20)
    {
        QByteArray buf(length, '\0');
        const int n = sim.readTimeout(handle, reinterpret_cast<uchar *>(buf.data()), length, ms);
        return n < 0 ? QByteArrayLiteral("gone") : buf.left(n);
    }
    QVector<QByteArray> readAll()
    {
        QVector<QByteArray> out;
        for (QByteArray r = read(); !r.isEmpty() && r != "gone"; r = read())
            out.append(r);
        return out;
    }

    SimHidBackend sim;
    quint32 id = 0;
    SimDevice *dev = nullptr;
    HidHandle *handle = nullptr;
};

} // namespace SimTest
