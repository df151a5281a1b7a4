/*
 * Builds the SimDeviceSetup of a simulated keyboard cable, keyboard receiver or mouse from a
 * SimProduct. Each builder takes the wired or the receiver ids, uses the catalogue's report
 * lengths or a default when the catalogue gives 0, and turns the model code's hex text into six
 * bytes.
 */
#include "SimDeviceSetup.h"

namespace {

// When the product has no ids of this kind, the setup keeps its defaults: vendor and product 0,
// report id 0x06. Only the low byte of the catalogue's 16-bit report id is kept.
void takeIds(SimDeviceSetup &setup, const std::optional<SimProduct::Ids> &ids)
{
    if (!ids)
        return;
    setup.vendorId = ids->vendorId;
    setup.productId = ids->productId;
    setup.reportId = uchar(ids->reportId & 0xFF);
}

} // namespace

// Reads the code two hex digits at a time. A pair that fails to parse, or is missing because the
// string is short, gives 0; "12AB" gives 12 AB 00 00 00 00.
QByteArray SimDeviceSetup::modelCodeBytes(const QString &code)
{
    QByteArray out(6, '\0');
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        const uint value = code.mid(2 * i, 2).toUInt(&ok, 16);
        out[i] = char(ok ? value : 0);
    }
    return out;
}

SimDeviceSetup SimDeviceSetup::kbdCable(const SimProduct &product)
{
    SimDeviceSetup setup;
    setup.kind = KbdCable;
    takeIds(setup, product.cable);
    setup.featureReportId = setup.reportId;
    setup.featureLength = product.dataLength ? int(product.dataLength) : 520;
    setup.inputLength = 9;
    setup.outputLength = 0;
    setup.productString = product.name;
    setup.modelCode = modelCodeBytes(product.modelCode);
    return setup;
}

SimDeviceSetup SimDeviceSetup::kbdReceiver(const SimProduct &product, bool online)
{
    SimDeviceSetup setup;
    setup.kind = KbdReceiver;
    takeIds(setup, product.receiver);
    if (product.cable)
        setup.featureReportId = uchar(product.cable->reportId & 0xFF);
    // A feature length of 0 lists no feature reports for the receiver. Its output reports are as
    // long as its input reports.
    setup.featureLength = 0;
    setup.inputLength = product.dataLength24g ? int(product.dataLength24g) : 20;
    setup.outputLength = setup.inputLength;
    setup.productString = product.name + QStringLiteral(" Receiver");
    setup.modelCode = modelCodeBytes(product.modelCode);
    setup.online = online;
    return setup;
}

SimDeviceSetup SimDeviceSetup::mouse(const SimProduct &product, bool receiver)
{
    SimDeviceSetup setup;
    setup.kind = receiver ? MouseReceiver : MouseCable;
    takeIds(setup, receiver ? product.receiver : product.cable);
    setup.featureReportId = setup.reportId;
    setup.featureLength = product.dataLength ? int(product.dataLength) : 520;
    // A wired mouse has no input reports; a receiver mouse uses the 2.4 GHz length, or 20 by
    // default.
    setup.inputLength = receiver ? (product.dataLength24g ? int(product.dataLength24g) : 20) : 0;
    setup.outputLength = 0;
    setup.productString = product.name;
    setup.modelCode = modelCodeBytes(product.modelCode);
    return setup;
}
