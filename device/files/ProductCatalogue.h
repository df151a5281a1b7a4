#pragma once

#include "ProductRecord.h"

#include <QList>
#include <QString>

#include <optional>

// The product catalogue "YProduct.xml" of the installation folder: which keyboards and mice the
// hub supports and how it recognises them.

// Parses the catalogue: the "SubProduct" entries of the root "YProduct", in file order, at most
// 255 (positions are numbered in one byte). Empty when the file is missing, unreadable, malformed,
// has another root or no entry. An entry whose `ProductTyp` does not fit a byte is logged and
// dropped rather than wrapped into another type.
QList<ProductRecord> loadProductCatalogue();

// A copy of the process-wide catalogue, loaded on first use; while it is empty every call tries to
// load it again. GUI thread.
QList<ProductRecord> productCatalogue();

// The first product whose model code equals `modelCode`, regardless of letter case (a device may
// report its code in lower case); an empty record when none does or the code is empty. Where two
// entries give one code, the one in folder `productDir` comes first when that is given: a device
// recognised by its ids as one of them is shown, and opens, as that product.
ProductRecord productRecordForDevice(const QString &modelCode, const QString &productDir = QString());

// One id string "0xVVVV|0xPPPP|0xRR": every "0x" removed, split at "|" keeping empty parts; three
// parts give a record (a part that is not a 16-bit hexadecimal number reads as 0), any other count
// gives none.
std::optional<UsbIdRecord> parseUsbIdString(const QString &text);
