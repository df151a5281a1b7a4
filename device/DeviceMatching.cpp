/*
 * Decides whether one catalogue product claims one HID interface and how it is registered.
 * `matchProduct` picks a rule set by product type: keyboards have separate start-up and arrival
 * rules, and mice have one rule that takes the phase. Each rule compares the interface's vendor
 * and product ids against the product's receiver (`ProductBlue`) and cable (`Productusb`) records.
 * It then checks whether the feature length fits `dataLength` or the input length fits
 * `dataLength24g`. Helpers build the resulting `Decision`, taking the report id from the matched
 * record.
 */
#include "DeviceMatching.h"

namespace DeviceMatching {

namespace {

// False when the record is absent.
bool hasIds(const std::optional<UsbIdRecord> &ids, const Interface &iface)
{
    return ids && ids->vendorId == iface.vendorId && ids->productId == iface.productId;
}

bool sameIds(const std::optional<UsbIdRecord> &a, const std::optional<UsbIdRecord> &b)
{
    // Both records must be present; their report ids are not compared.
    return a && b && a->vendorId == b->vendorId && a->productId == b->productId;
}

Decision device(uchar kind, uchar link, const std::optional<UsbIdRecord> &ids)
{
    Decision d;
    d.registration = Registration::Device;
    d.kind = kind;
    d.link = link;
    // Dereferences ids without a check: every caller passes a record that hasIds or sameIds has
    // just shown to be present.
    d.reportId = uchar(ids->reportId);
    return d;
}

Decision wireless(const std::optional<UsbIdRecord> &ids)
{
    Decision d;
    d.registration = Registration::Wireless;
    // A wireless decision leaves link at 0.
    d.kind = YKEYBORD;
    d.reportId = uchar(ids->reportId);
    return d;
}

Decision keyboardAtStartUp(const ProductRecord &p, const Interface &iface)
{
    Decision d;
    const bool feature = quint32(iface.featureLength) == p.dataLength;
    const bool input = quint32(iface.inputLength) == p.dataLength24g;
    if (sameIds(p.ProductBlue, p.Productusb) && hasIds(p.Productusb, iface)) {
        if (feature)
            d = device(YKEYBORD, 1, p.Productusb);
        else if (input) {
            d = wireless(p.ProductBlue);
            // Only the shared-id receiver case at start-up asks for the 100 ms wait.
            d.waitMs = 100;
        }
    } else if (hasIds(p.ProductBlue, iface)) {
        if (input)
            d = wireless(p.ProductBlue);
    } else if (hasIds(p.Productusb, iface)) {
        if (feature)
            d = device(YKEYBORD, 1, p.Productusb);
    } else {
        // An interface matching neither id returns here without the log flag. One whose ids match
        // but whose lengths fit nothing still gets logPidLine below, with registration None.
        return d;
    }
    d.logPidLine = true;
    return d;
}

Decision keyboardOnArrival(const ProductRecord &p, const Interface &iface)
{
    const bool feature = quint32(iface.featureLength) == p.dataLength;
    const bool input = quint32(iface.inputLength) == p.dataLength24g;
    if (sameIds(p.ProductBlue, p.Productusb) && hasIds(p.Productusb, iface)) {
        // On arrival the input length is tested first, at start-up the feature length, so an
        // interface fitting both is wireless on arrival and wired at start-up.
        if (input)
            return wireless(p.ProductBlue);
        if (feature)
            return device(YKEYBORD, 1, p.Productusb);
    } else if (hasIds(p.ProductBlue, iface) && input) {
        return wireless(p.ProductBlue);
    } else if (hasIds(p.Productusb, iface) && feature) {
        return device(YKEYBORD, 1, p.Productusb);
    }
    return Decision();
}

Decision mouse(Phase phase, const ProductRecord &p, const Interface &iface)
{
    const bool feature = quint32(iface.featureLength) == p.dataLength;
    // At start-up a receiver mouse is taken on its ids alone, with link 3.
    if (hasIds(p.ProductBlue, iface) && (phase == Phase::StartUp || feature))
        return device(YMOUSE, 3, p.ProductBlue);
    if (hasIds(p.Productusb, iface) && feature)
        return device(YMOUSE, 1, p.Productusb);
    return Decision();
}

} // namespace

Decision matchProduct(Phase phase, const ProductRecord &product, const Interface &iface)
{
    if (product.ProductTyp == YKEYBORD)
        return phase == Phase::StartUp ? keyboardAtStartUp(product, iface) : keyboardOnArrival(product, iface);
    if (product.ProductTyp == YMOUSE)
        return mouse(phase, product, iface);
    // Any other product type claims nothing.
    return Decision();
}

} // namespace DeviceMatching
