#include "HID_API.h"

#include "DeviceExchange.h"
#include "base/CommonHelpers.h"
#include "base/QXM_Process.h"
#include "platform/Clock.h"
#include "protocol/KeyboardProtocol.h"
#include "protocol/MouseProtocol.h"

#include <QDebug>
#include <QStringList>

#include <cstdlib>
#include <cstring>

#include "device/files/QDpiConfigMange.h"

using namespace MouseProtocol;

namespace {
constexpr uchar KindMouse = 1;
constexpr int ReplyPauseMs = 10;
constexpr int ConfigReplyPauseMs = 500;
constexpr int WritePauseMs = 200;
constexpr int StatePauseMs = 100;
constexpr int KeyMapPauseMs = 20;

HID_API::DpiConfigSource &dpiSource()
{
    static HID_API::DpiConfigSource source;
    return source;
}

void logNoDescription()
{
    qDebug().noquote() << QStringLiteral("配置参数抓取异常");
}

// Waits for the mouse with events processed: another thread's exchange on it (a receiver's report
// thread) may last up to a second, and the window must keep painting meanwhile.
constexpr DeviceExchange::Wait GuiWait = DeviceExchange::Wait::WithEvents;
} // namespace

void HID_API::setDpiConfigSource(DpiConfigSource source)
{
    dpiSource() = std::move(source);
}

QSharedPointer<const DpiConfigRecord> HID_API::dpiConfig(const QString &productDir) const
{
    if (dpiSource())
        return dpiSource()(productDir);
    QDpiConfigMange reader;
    return reader.loadDpiConfig(productDir);
}

std::shared_ptr<DeviceRecord> HID_API::heldRecord(DeviceRecord *record) const
{
    if (!record)
        return nullptr;
    if (m_currentDevice.get() == record)
        return m_currentDevice;
    for (const std::shared_ptr<DeviceRecord> &registered : mDevices) {
        if (registered.get() == record)
            return registered;
    }
    return std::shared_ptr<DeviceRecord>(std::shared_ptr<DeviceRecord>(), record);
}

bool HID_API::mouseStillThere(const std::shared_ptr<DeviceRecord> &device, bool current) const
{
    // A device that leaves has its record closed (on_usb_Output) and dropped from the map.
    if (!device || !device->handle)
        return false;
    if (current && m_currentDevice != device)
        return false;
    const std::shared_ptr<DeviceRecord> registered = mDevices.value(device->deviceId);
    return !registered || registered == device;
}

bool HID_API::mousePause(const std::shared_ptr<DeviceRecord> &device, int ms, bool current, const char *what)
{
    {
        DeviceExchange::Pause paused(device.get());
        processEventsWithoutInput(Clock::scaledUs(ms));
    }
    if (mouseStillThere(device, current))
        return true;
    writeLog(QStringLiteral("mouse %1: device %2 went during the wait, nothing more is sent")
                 .arg(QLatin1String(what))
                 .arg(device->deviceId));
    return false;
}

bool HID_API::mouseLinkQuery(DeviceRecord *record)
{
    // Bound to the current device only when no record is given: that is the one it asks about.
    const bool current = !record;
    const std::shared_ptr<DeviceRecord> device = record ? heldRecord(record) : m_currentDevice;
    if (!device || device->kind != KindMouse)
        return false;
    uchar report[ReportLength];
    buildLinkQuery(report, device->reportId);
    {
        // Request and reply are one exchange.
        DeviceExchange exchange(device.get(), GuiExchangeWaitMs, GuiWait);
        if (!exchange.held() || !mouseStillThere(device, current))
            return false;
        writeDeviceFeature(device.get(), report, ReportLength);
        if (!mousePause(device, ReplyPauseMs, current, "link query"))
            return false;
        readDeviceFeature(device.get(), report, ReportLength);
    }
    if (report[8] != 0)
        return true;
    QXM_Process *texts = languageTableInstance();
    emit PopMessage(texts->codeById(16), texts->codeById(287));
    return false;
}

uchar *HID_API::readMouseConfig()
{
    const std::shared_ptr<DeviceRecord> device = m_currentDevice;
    // Only a wired mouse is read; a receiver mouse's configuration is not reachable this way.
    if (!device || device->kind != KindMouse || device->link.load() != LinkWired)
        return nullptr;
    // The link query waits: the device is looked at again after it.
    if (!mouseLinkQuery(nullptr) || !mouseStillThere(device, true))
        return nullptr;
    uchar *report = static_cast<uchar *>(std::calloc(ReportLength, 1));
    if (!report)
        return nullptr;
    buildConfigRead(report, device->reportId);
    {
        DeviceExchange exchange(device.get(), GuiExchangeWaitMs, GuiWait);
        if (!exchange.held() || !mouseStillThere(device, true)
            || !writeDeviceFeature(device.get(), report, ReportLength)
            || !mousePause(device, ConfigReplyPauseMs, true, "configuration read")
            || !readDeviceFeature(device.get(), report, ReportLength)) {
            std::free(report);
            return nullptr;
        }
    }
    if (!replyChecksumOk(report)) {
        emit PopMessage(QStringLiteral("DataCheck"), QStringLiteral("Checkfault"));
        std::free(report);
        return nullptr;
    }
    return report;
}

bool HID_API::writeMouseSetting(int DpiConfigRecord::*address, int value, const char *what)
{
    // The mouse the image is read from is the one it goes back to, and only while it is current.
    const std::shared_ptr<DeviceRecord> device = m_currentDevice;
    // The value is the byte the mouse keeps: one that does not fit a byte (a description listing
    // 1000 for 1000 Hz, or a negative number) would reach the mouse cut to another value.
    if (value < 0 || value > 0xFF) {
        writeLog(QStringLiteral("mouse %1 value %2 does not fit the setting's byte, not written")
                     .arg(QLatin1String(what))
                     .arg(value));
        return false;
    }
    uchar *report = readMouseConfig();
    if (!report)
        return false;
    const QSharedPointer<const DpiConfigRecord> config = dpiConfig(QString());
    if (!config) {
        logNoDescription();
        std::free(report);
        return false;
    }
    // A setting the description gives no place for in the read image is not written at all.
    if (!patchByte(report, (*config).*address, uchar(value))) {
        writeLog(QStringLiteral("mouse %1 address %2 lies outside the configuration, not written")
                     .arg(QLatin1String(what))
                     .arg((*config).*address));
        std::free(report);
        return false;
    }
    report[2] = CMD_MOUSE_WRITE_CONFIG;
    if (!mousePause(device, WritePauseMs, true, what)) {
        std::free(report);
        return false;
    }
    setChecksum(report);
    const bool sent = writeDeviceFeature(device.get(), report, ReportLength);
    std::free(report);
    return sent;
}

bool HID_API::setMouseLiftHeight(int value)
{
    return writeMouseSetting(&DpiConfigRecord::liftAddress, value, "lift-off");
}

bool HID_API::setMouseReportRate(int value)
{
    return writeMouseSetting(&DpiConfigRecord::reportRateAddress, value, "report-rate");
}

bool HID_API::setMouseDpiLevels(const QVector<DpiLevelRecord> &levels, uchar current)
{
    const std::shared_ptr<DeviceRecord> device = m_currentDevice;
    uchar *report = readMouseConfig();
    if (!report)
        return false;
    const QSharedPointer<const DpiConfigRecord> config = dpiConfig(QString());
    if (!config) {
        logNoDescription();
        std::free(report);
        return false;
    }
    // The levels go out whole or not at all: sent without a level the description gives no place
    // for, the mouse would keep its old value there while the page showed the new one.
    QStringList skipped;
    patchDpiLevels(report, *config, levels, current, &skipped);
    if (!skipped.isEmpty()) {
        writeLog(QStringLiteral("mouse DPI settings outside the configuration, levels not written: %1")
                     .arg(skipped.join(QStringLiteral(", "))));
        std::free(report);
        return false;
    }
    report[2] = CMD_MOUSE_WRITE_CONFIG;
    setChecksum(report);
    const bool sent = writeDeviceFeature(device.get(), report, ReportLength);
    std::free(report);
    return sent;
}

bool HID_API::setMouseKeyMap(const QMap<quint16, QString> &keys)
{
    // A map with a button that has no place of its own in the report is refused whole: sent
    // without that button, the mouse would keep an old function there (or none) while the write
    // counted as done.
    const QList<quint16> misplaced = misplacedKeyAddresses(keys);
    if (!misplaced.isEmpty()) {
        for (quint16 address : misplaced)
            writeLog(QStringLiteral("mouse button address %1 has no place of its own in the report, map not written")
                         .arg(address));
        return false;
    }
    const std::shared_ptr<DeviceRecord> device = m_currentDevice;
    if (!mouseLinkQuery(nullptr) || !mouseStillThere(device, true))
        return false;
    uchar report[ReportLength];
    buildKeyMap(report, device->reportId, keys, nullptr);
    const bool sent = writeDeviceFeature(device.get(), report, ReportLength);
    // The map went out (or not) before this pause; what happens to the mouse during it is for the
    // next command to find.
    mousePause(device, KeyMapPauseMs, true, "button map");
    return sent;
}

QString HID_API::readMouseModelCode(DeviceRecord *record, uchar reportId)
{
    const QString none = QStringLiteral("000000000000");
    const std::shared_ptr<DeviceRecord> device = heldRecord(record);
    if (!device)
        return none;
    uchar report[ReportLength];
    buildCodeRead(report, reportId);
    DeviceExchange exchange(device.get(), GuiExchangeWaitMs, GuiWait);
    if (!exchange.held() || !mouseStillThere(device, false) || !writeDeviceFeature(device.get(), report, ReportLength))
        return none;
    if (!readDeviceFeature(device.get(), report, ReportLength))
        return none;
    return KeyboardProtocol::hexUpper(report + 8, 6);
}

MouseDpiState HID_API::readMouseDpiState(const QString &name, bool *success)
{
    MouseDpiState state;
    const std::shared_ptr<DeviceRecord> device = m_currentDevice;
    if (!device || device->kind != KindMouse) {
        if (success)
            *success = true;
        return state;
    }
    if (success)
        *success = false;
    uchar report[ReportLength];
    buildQuery09(report, device->reportId);
    bool answered = false;
    {
        DeviceExchange exchange(device.get(), GuiExchangeWaitMs, GuiWait);
        if (exchange.held() && mouseStillThere(device, true)) {
            writeDeviceFeature(device.get(), report, ReportLength);
            answered = mousePause(device, ReplyPauseMs, true, "state query")
                       && readDeviceFeature(device.get(), report, ReportLength);
        }
    }
    // A mouse that did not answer has no state to show: never pass the request's bytes off as one.
    if (!answered)
        return state;
    const uchar query09 = report[8];

    const QSharedPointer<const DpiConfigRecord> config = dpiConfig(name);
    if (!config) {
        logNoDescription();
        return state;
    }
    if (!mousePause(device, StatePauseMs, true, "state read"))
        return state;
    buildConfigRead(report, device->reportId);
    bool read = false;
    {
        DeviceExchange exchange(device.get(), GuiExchangeWaitMs, GuiWait);
        if (exchange.held() && mouseStillThere(device, true) && writeDeviceFeature(device.get(), report, ReportLength))
            read = mousePause(device, StatePauseMs, true, "state read")
                   && readDeviceFeature(device.get(), report, ReportLength);
    }
    // Without a reply the request's zeros would pass for a mouse with no levels, and a reply that
    // fails its checksum would give levels the mouse never had.
    if (!read || !replyChecksumOk(report))
        return state;
    const DpiReading reading = readDpiLevels(report, *config);
    state.query09 = query09;
    state.sensor = reading.sensor;
    state.reportRate = reading.reportRate;
    state.currentLevel = reading.currentLevel;
    state.lift = reading.lift;
    state.levels = reading.levels;
    if (success)
        *success = true;
    return state;
}
