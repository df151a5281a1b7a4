#pragma once

#include "ProductPicture.h"

#include <QMetaType>
#include <QString>

#include <optional>

// Vendor id, product id and report id of one interface of a product, parsed from a catalogue id
// string "0xVVVV|0xPPPP|0xRR" (note: the string gives the vendor id first, the record keeps the
// product id first).
struct UsbIdRecord
{
    quint16 productId = 0;
    quint16 vendorId = 0;
    quint16 reportId = 0; // only the low byte is used, as the report id of the device's reports
};

// One entry of the product catalogue "YProduct.xml". Copied by value wherever it is used.
struct ProductRecord
{
    std::optional<UsbIdRecord> ProductBlue; // the wireless receiver's interface, if any
    std::optional<UsbIdRecord> Productusb;  // the wired interface, if any
    QString ProductDir;                     // the product's folder under "Products/"
    uchar ProductTyp = 0;                   // 1 mouse, 2 keyboard; other values match nothing
    QString ProductName;
    ProductPicture picture;                 // "<app>/Products/<ProductDir>/<Productimage>"
    QString Productpassword;                // the model code: 12 hexadecimal digits
    QString ProductHardware;
    ProductPicture smallPicture;            // "<app>/Products/<ProductDir>/<MInImage>"
    quint32 dataLength = 0;                 // feature report length of the wired interface
    quint32 dataLength24g = 0;              // input report length of the receiver interface

    bool isEmpty() const { return ProductTyp == 0 && ProductDir.isEmpty() && Productpassword.isEmpty(); }
};

// Product types of the catalogue.
enum : uchar { YMOUSE = 1, YKEYBORD = 2 };

Q_DECLARE_METATYPE(ProductRecord)
