#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include <optional>

// What the fixture builders need of a product of the catalogue.
struct SimProduct
{
    struct Ids
    {
        quint16 vendorId = 0;
        quint16 productId = 0;
        quint16 reportId = 0;
    };
    std::optional<Ids> cable;    // the wired interface
    std::optional<Ids> receiver; // the 2.4 GHz receiver's interface
    quint32 dataLength = 0;      // feature report length on the cable
    quint32 dataLength24g = 0;   // report length through the receiver
    QString name;
    QString modelCode;           // 12 hexadecimal digits

    // Taken from a catalogue record: the device layer's record or anything with the catalogue's
    // field names. The simulator knows the catalogue's shape, never the device layer's headers.
    template <class Record>
    static SimProduct from(const Record &record)
    {
        SimProduct p;
        if (record.Productusb)
            p.cable = Ids{record.Productusb->vendorId, record.Productusb->productId, record.Productusb->reportId};
        if (record.ProductBlue)
            p.receiver = Ids{record.ProductBlue->vendorId, record.ProductBlue->productId, record.ProductBlue->reportId};
        p.dataLength = record.dataLength;
        p.dataLength24g = record.dataLength24g;
        p.name = record.ProductName;
        p.modelCode = record.Productpassword;
        return p;
    }
};

// What a simulated device is when it is plugged: its kind, ids, report lengths (Windows semantics:
// the longest report of a kind + 1 id byte, 0 for none), strings, model code, path and initial
// state. The fixture builders take a catalogue record so that catalogue and devices cannot drift.
struct SimDeviceSetup
{
    enum Kind { KbdCable, KbdReceiver, MouseCable, MouseReceiver };
    enum PathStyle { WindowsPath, HidrawPath };

    Kind kind = KbdCable;
    quint16 vendorId = 0;
    quint16 productId = 0;
    uchar reportId = 0x06;
    // Report id of the feature reports a receiver keyboard answers when it is given a 520-byte
    // feature report (the identical-ids product, taken as wired at start-up).
    uchar featureReportId = 0x06;
    int featureLength = 520;
    int inputLength = 0;
    int outputLength = 0;
    quint16 releaseNumber = 0x0100;
    QString productString;
    QByteArray modelCode = QByteArray(6, '\0'); // 6 bytes, as the device reports them
    uchar codeExtra = 0x01;                     // the 7th byte of a receiver's code reply
    bool online = true;                         // receiver devices: the keyboard or mouse behind it

    PathStyle pathStyle = WindowsPath;
    // Fixed device id (0 = the next one of the simulator's counter) and fixed path (empty = made
    // from the style and the id). A fixed Windows path names its own id in its fifth field.
    quint32 deviceId = 0;
    QString path;
    // Also enumerate the interface's keyboard- or mouse-class collection (same path and id,
    // short reports), as Windows lists every collection of an interface.
    bool extraCollection = false;
    // Input reports of the interface's other top-level collections (byte 0 their report id): one
    // hidraw node delivers the input reports of every collection of its interface, as the 2.4 GHz
    // receiver's does (7 and 32 bytes beside its 20). The device sends them in turn, one ahead of
    // every report of its own; enumeration lists one collection for each, of that report's length.
    QList<QByteArray> foreignInput;

    // Initial state; empty = the simulator's defaults.
    QByteArray config;      // 128 configuration data bytes (image bytes 8-135)
    QByteArray configExtra; // 14 bytes returned after them (image bytes 136-149)
    QByteArray diy;         // 384 DIY colour bytes (image bytes 8-391)
    QByteArray base;        // 512 base colour bytes (image bytes 8-519)
    QByteArray mouseConfig; // the whole 520-byte mouse configuration report image
    QVector<QByteArray> keyMaps; // key-map layers (image bytes 8-519 each), as a keyboard keeps them unplugged

    // Fixture builders from a catalogue entry.
    static SimDeviceSetup kbdCable(const SimProduct &product);
    static SimDeviceSetup kbdReceiver(const SimProduct &product, bool online = true);
    static SimDeviceSetup mouse(const SimProduct &product, bool receiver = false);
    template <class Record>
    static SimDeviceSetup kbdCable(const Record &record)
    {
        return kbdCable(SimProduct::from(record));
    }
    template <class Record>
    static SimDeviceSetup kbdReceiver(const Record &record, bool online = true)
    {
        return kbdReceiver(SimProduct::from(record), online);
    }
    template <class Record>
    static SimDeviceSetup mouse(const Record &record, bool receiver = false)
    {
        return mouse(SimProduct::from(record), receiver);
    }

    // The 6 code bytes of a 12-hex-digit model code (missing or bad digits read as 0).
    static QByteArray modelCodeBytes(const QString &code);
};
