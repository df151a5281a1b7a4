/*
 * Loads the product catalogue from the installation folder's XML file, keeps one process-wide copy
 * behind a mutex, and looks products up by model code. loadProductCatalogue turns each SubProduct
 * element into a ProductRecord: id strings go through parseUsbIdString, and pictures are only
 * named, not read. productCatalogue caches that list and hands out copies, and
 * productRecordForDevice searches one of those copies.
 */
#include "ProductCatalogue.h"

#include "base/CommonHelpers.h"

#include <QDomDocument>
#include <QDomElement>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QStringList>

namespace {

// Positions are numbered in one byte, so parsing stops at this many entries.
constexpr int kMaxProducts = 255;

QMutex &catalogueMutex()
{
    static QMutex mutex;
    return mutex;
}

QList<ProductRecord> &catalogue()
{
    static QList<ProductRecord> list;
    return list;
}

// The picture is read when it is first shown, not here (see ProductPicture).
ProductPicture productPicture(const QString &dir, const QString &file)
{
    // An entry with no file name gets a null picture whose path() is empty, so nothing tries to
    // open the bare product folder.
    if (file.isEmpty())
        return ProductPicture();
    return ProductPicture(QStringLiteral("%1/Products/%2/%3").arg(appDirPath(), dir, file));
}

} // namespace

std::optional<UsbIdRecord> parseUsbIdString(const QString &text)
{
    // Every "0x" goes before splitting, so "0x1209|0x0001|0x00" yields three bare hex parts; an
    // uppercase "0X" stays in and fails the digit check below.
    QString stripped = text;
    stripped.remove(QStringLiteral("0x"));
    const QStringList parts = stripped.split(QLatin1Char('|'));
    // Example: "0x1209|0x0001" has two parts and yields no record; "a||b" has three and yields
    // vendor 0xA, product 0, report 0xB.
    if (parts.size() != 3)
        return std::nullopt;
    auto hex = [](const QString &part) -> quint16 {
        // Plain hexadecimal digits only: Qt would also take a "0X" prefix, which the catalogue's
        // form does not strip and so must not read as a number. Spaces around a number and
        // leading zeros are still the number (a hand-written "0x1209 | 0x0001" names its device);
        // a number beyond 16 bits is none.
        static const QRegularExpression digits(QStringLiteral("^[0-9A-Fa-f]+$"));
        const QString trimmed = part.trimmed();
        if (!digits.match(trimmed).hasMatch())
            return 0;
        bool ok = false;
        // toUShort fails above 0xFFFF, so "10000" reads as 0 rather than being truncated.
        const quint16 value = trimmed.toUShort(&ok, 16);
        return ok ? value : 0;
    };
    UsbIdRecord record;
    record.vendorId = hex(parts.at(0));
    record.productId = hex(parts.at(1));
    record.reportId = hex(parts.at(2));
    return record;
}

QList<ProductRecord> loadProductCatalogue()
{
    QList<ProductRecord> products;
    QDomDocument doc;
    if (!loadDataDocument(appDirPath() + QStringLiteral("/YProduct.xml"), QStringLiteral("YProduct"), doc))
        return products;
    const QDomElement root = doc.documentElement();

    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() != QLatin1String("SubProduct"))
            continue;
        // Checked before parsing, so only the 256th SubProduct triggers the log; elements with
        // other tags don't count.
        if (products.size() >= kMaxProducts) {
            writeLog(QStringLiteral("YProduct.xml: more than 255 products, the rest is ignored"));
            break;
        }
        // A missing or non-numeric value gives 0, and the entry is kept with a type that matches
        // no product.
        const uint type = e.attribute(QStringLiteral("ProductTyp")).toUInt();
        if (type > 0xff) {
            writeLog(QStringLiteral("YProduct.xml: ProductTyp out of range, product skipped: ")
                     + logValue(e.attribute(QStringLiteral("ProductDir"))));
            continue;
        }
        ProductRecord r;
        r.ProductDir = e.attribute(QStringLiteral("ProductDir"));
        r.ProductTyp = uchar(type);
        r.ProductName = e.attribute(QStringLiteral("ProductName"));
        r.Productpassword = e.attribute(QStringLiteral("Productpassword"));
        r.ProductHardware = e.attribute(QStringLiteral("ProductHardware"));
        r.dataLength = e.attribute(QStringLiteral("dataLength")).toUInt();
        r.dataLength24g = e.attribute(QStringLiteral("dataLength24g")).toUInt();
        r.picture = productPicture(r.ProductDir, e.attribute(QStringLiteral("Productimage")));
        r.smallPicture = productPicture(r.ProductDir, e.attribute(QStringLiteral("MInImage")));
        r.ProductBlue = parseUsbIdString(e.attribute(QStringLiteral("ProductBlue")));
        r.Productusb = parseUsbIdString(e.attribute(QStringLiteral("Productusb")));
        products.append(r);
    }
    return products;
}

QList<ProductRecord> productCatalogue()
{
    // The lock covers both the emptiness check and the load, so two callers at once parse the file
    // only once.
    QMutexLocker lock(&catalogueMutex());
    if (catalogue().isEmpty())
        catalogue() = loadProductCatalogue();
    return catalogue();
}

ProductRecord productRecordForDevice(const QString &modelCode, const QString &productDir)
{
    if (modelCode.isEmpty())
        return ProductRecord();
    const QList<ProductRecord> products = productCatalogue();
    const ProductRecord *first = nullptr;
    for (const ProductRecord &r : products) {
        if (QString::compare(r.Productpassword, modelCode, Qt::CaseInsensitive) != 0)
            continue;
        // Example: two entries share a code, in folders A and B. With productDir "B" the loop
        // remembers A and returns B; with no productDir it returns A at once; with "C" it returns
        // A after the loop.
        if (productDir.isEmpty() || r.ProductDir == productDir)
            return r;
        if (!first)
            first = &r;
    }
    return first ? *first : ProductRecord();
}
