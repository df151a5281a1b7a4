/*
 * Sets up the device list page, publishes it as the global instance, and carries the
 * feature-report traffic between the GUI thread and the attached devices. Construction runs page
 * setup, the device start-up scan, publication, cards, texts and layout, then hands the held
 * hot-plug notifications back. Reads and writes copy the caller's bytes into a zeroed stack area,
 * hold the device's exchange lock, call the backend and copy the result back. The current-device
 * wrappers always move 520 bytes with the report id in byte 0.
 */
#include "HID_API.h"
#include "ui_HID_API.h"

#include "DeviceExchange.h"
#include "base/CommonHelpers.h"
#include "device/files/ProductRecord.h"
#include "protocol/KeyboardProtocol.h"
#include "platform/HidBackend.h"

#include <QPointer>

#include <cstring>

namespace {
// A QPointer clears itself when the page is destroyed, so GETUSBINSTANCE returns null afterwards
// instead of a dangling pointer.
QPointer<HID_API> g_usbInstance;
constexpr int FetchWorkLength = 2049;
constexpr int SendWorkLength = 2052;
constexpr int ReportLength = 520;
// Shipped in the installation folder; it gives the user at the seat access to the catalogue's
// devices.
const char UdevRuleName[] = "70-vortan-hub.rules";
}

HID_API *GETUSBINSTANCE()
{
    return g_usbInstance.data();
}

HID_API::HID_API(QWidget *parent)
    : QWidget(parent)
{
    setupPage();
    startDevices();
    // Until this line GETUSBINSTANCE returns null, including during the scan in startDevices.
    g_usbInstance = this;
    // The page's second half: the cards of what the scan found, the texts, the layout.
    buildDeviceCards();
    on_RefreshLangual();
    layoutDeviceList();
    // Last, so the queued notifications run only once cards and layout exist.
    releaseNotifications();
}

HID_API::~HID_API()
{
    // Device work finishes and the records close before the page's widgets are deleted.
    stopDevices();
    delete ui;
}

void HID_API::watchOpenFailures(const QList<ProductRecord> &catalogue)
{
    HidBackend *backend = hidBackend();
    if (!backend)
        return;
    HidOpenFailureWatch watch;
    for (const ProductRecord &product : catalogue) {
        for (const std::optional<UsbIdRecord> &ids : {product.ProductBlue, product.Productusb}) {
            if (ids)
                watch.devices.insert(hidDeviceKey(ids->vendorId, ids->productId));
        }
    }
    // The rule's path in the application folder, given to the backend's failure log.
    watch.udevRule = appDirPath() + QLatin1Char('/') + QLatin1String(UdevRuleName);
    watch.log = [](const QString &line) { writeLog(line); };
    backend->watchOpenFailures(watch);
}

bool HID_API::readDeviceFeature(DeviceRecord *record, uchar *buffer, int length)
{
    // Lengths above the work area are rejected: 520 fits both areas.
    if (!record || !record->backend || !buffer || length <= 0 || length > FetchWorkLength)
        return false;
    DeviceExchange exchange(record, GuiExchangeWaitMs);
    if (!exchange.held())
        return false;
    // Bytes past `length` stay zero in the area the backend gets.
    uchar work[FetchWorkLength];
    std::memset(work, 0, sizeof work);
    std::memcpy(work, buffer, size_t(length));
    // A result below 1 is a failure and leaves `buffer` untouched.
    if (record->backend->getFeatureReport(record->handle, work, length) < 1)
        return false;
    std::memcpy(buffer, work, size_t(length));
    return true;
}

bool HID_API::writeDeviceFeature(DeviceRecord *record, uchar *buffer, int length)
{
    if (!record || !record->backend || !buffer || length <= 0 || length > SendWorkLength)
        return false;
    DeviceExchange exchange(record, GuiExchangeWaitMs);
    if (!exchange.held())
        return false;
    uchar work[SendWorkLength];
    std::memset(work, 0, sizeof work);
    std::memcpy(work, buffer, size_t(length));
    if (record->backend->sendFeatureReport(record->handle, work, length) < 1)
        return false;
    std::memcpy(buffer, work, size_t(length));
    return true;
}

uchar *HID_API::getFeatureReport(uchar *buffer)
{
    DeviceRecord *record = m_currentDevice.get();
    if (!record || !buffer)
        return nullptr;
    // Overwrites whatever the caller had in byte 0.
    buffer[0] = record->reportId;
    return readDeviceFeature(record, buffer, ReportLength) ? buffer : nullptr;
}

bool HID_API::sendFeatureReport(uchar *buffer)
{
    DeviceRecord *record = m_currentDevice.get();
    if (!record || !buffer)
        return false;
    buffer[0] = record->reportId;
    return writeDeviceFeature(record, buffer, ReportLength);
}

void HID_API::on_Usb_DispAudio(uchar *frame)
{
    DeviceRecord *record = m_currentDevice.get();
    if (!record || !frame || record->link.load() != LinkWired)
        return;
    // A frame that would have to wait for another exchange (the report thread reading an image,
    // say) is dropped, not queued: the next frame, a thirtieth of a second later, replaces it.
    DeviceExchange exchange(record, 0);
    // A wait of 0 tries the lock once.
    if (!exchange.held()) {
        ++mDroppedMusicFrames;
        return;
    }
    KeyboardProtocol::writeMusicFrameHeader(frame, record->reportId);
    // A failed write is not counted as a dropped frame.
    writeDeviceFeature(record, frame, ReportLength);
}
