/*
 * Builds a SimDeviceSpec straight from the device layer's ProductRecord for a keyboard cable,
 * keyboard receiver or mouse. The wired ids come from Productusb and the receiver ids from
 * ProductBlue. Report lengths fall back to 520 and 20 when the record gives 0, and Productpassword
 * becomes six code bytes.
 */
#include "SimDeviceSpec.h"

#include "device/files/ProductRecord.h"

namespace {

// A record without this interface leaves the spec's default ids. The report id is cut to its low
// byte.
void takeIds(SimDeviceSpec &spec, const std::optional<UsbIdRecord> &ids)
{
    if (!ids)
        return;
    spec.vendorId = ids->vendorId;
    spec.productId = ids->productId;
    spec.reportId = uchar(ids->reportId & 0xFF);
}

} // namespace

// Each of the six bytes comes from one pair of hex digits. A missing or bad pair reads as 0, so an
// empty code gives six zero bytes.
QByteArray SimDeviceSpec::modelCodeBytes(const QString &code)
{
    QByteArray out(6, '\0');
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        const uint value = code.mid(2 * i, 2).toUInt(&ok, 16);
        out[i] = char(ok ? value : 0);
    }
    return out;
}

SimDeviceSpec SimDeviceSpec::kbdCable(const ProductRecord &product)
{
    SimDeviceSpec spec;
    spec.kind = KbdCable;
    takeIds(spec, product.Productusb);
    spec.featureReportId = spec.reportId;
    // dataLength 0 in the record means the 520-byte default.
    spec.featureLength = product.dataLength ? int(product.dataLength) : 520;
    spec.inputLength = 9;
    spec.outputLength = 0;
    spec.productString = product.ProductName;
    spec.modelCode = modelCodeBytes(product.Productpassword);
    return spec;
}

SimDeviceSpec SimDeviceSpec::kbdReceiver(const ProductRecord &product, bool online)
{
    SimDeviceSpec spec;
    spec.kind = KbdReceiver;
    takeIds(spec, product.ProductBlue);
    // The receiver keyboard's feature report id comes from the wired ids when the record has them;
    // otherwise it keeps its default.
    if (product.Productusb)
        spec.featureReportId = uchar(product.Productusb->reportId & 0xFF);
    spec.featureLength = 0;
    spec.inputLength = product.dataLength24g ? int(product.dataLength24g) : 20;
    spec.outputLength = spec.inputLength;
    spec.productString = product.ProductName + QStringLiteral(" Receiver");
    spec.modelCode = modelCodeBytes(product.Productpassword);
    spec.online = online;
    return spec;
}

SimDeviceSpec SimDeviceSpec::mouse(const ProductRecord &product, bool receiver)
{
    SimDeviceSpec spec;
    spec.kind = receiver ? MouseReceiver : MouseCable;
    takeIds(spec, receiver ? product.ProductBlue : product.Productusb);
    spec.featureReportId = spec.reportId;
    spec.featureLength = product.dataLength ? int(product.dataLength) : 520;
    spec.inputLength = receiver ? (product.dataLength24g ? int(product.dataLength24g) : 20) : 0;
    spec.outputLength = 0;
    spec.productString = product.ProductName;
    spec.modelCode = modelCodeBytes(product.Productpassword);
    return spec;
}
