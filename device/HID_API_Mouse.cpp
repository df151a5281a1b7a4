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

bool HID_API::mouseLinkQuery(DeviceRecord *record)
{
    if (!record)
        record = m_currentDevice.get();
    if (!record || record->kind != KindMouse)
        return false;
    uchar report[ReportLength];
    buildLinkQuery(report, record->reportId);
    {
        // Request and reply are one exchange.
        DeviceExchange exchange(record, GuiExchangeWaitMs);
        if (!exchange.held())
            return false;
        writeDeviceFeature(record, report, ReportLength);
        Clock::sleep(ReplyPauseMs);
        readDeviceFeature(record, report, ReportLength);
    }
    if (report[8] != 0)
        return true;
    QXM_Process *texts = languageTableInstance();
    emit PopMessage(texts->codeById(16), texts->codeById(287));
    return false;
}

uchar *HID_API::readMouseConfig()
{
    DeviceRecord *record = m_currentDevice.get();
    // Only a wired mouse is read; a receiver mouse's configuration is not reachable this way.
    if (!record || record->kind != KindMouse || record->link.load() != LinkWired)
        return nullptr;
    if (!mouseLinkQuery(nullptr))
        return nullptr;
    uchar *report = static_cast<uchar *>(std::calloc(ReportLength, 1));
    if (!report)
        return nullptr;
    buildConfigRead(report, record->reportId);
    {
        DeviceExchange exchange(record, GuiExchangeWaitMs);
        if (!exchange.held() || !writeDeviceFeature(record, report, ReportLength)) {
            std::free(report);
            return nullptr;
        }
        Clock::sleep(ConfigReplyPauseMs);
        if (!readDeviceFeature(record, report, ReportLength)) {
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
    Clock::sleep(WritePauseMs);
    setChecksum(report);
    const bool sent = writeDeviceFeature(m_currentDevice.get(), report, ReportLength);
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
    uchar *report = readMouseConfig();
    if (!report)
        return false;
    const QSharedPointer<const DpiConfigRecord> config = dpiConfig(QString());
    if (!config) {
        logNoDescription();
        std::free(report);
        return false;
    }
    QStringList skipped;
    patchDpiLevels(report, *config, levels, current, &skipped);
    if (!skipped.isEmpty())
        writeLog(QStringLiteral("mouse DPI settings outside the configuration, not written: %1")
                     .arg(skipped.join(QStringLiteral(", "))));
    report[2] = CMD_MOUSE_WRITE_CONFIG;
    setChecksum(report);
    const bool sent = writeDeviceFeature(m_currentDevice.get(), report, ReportLength);
    std::free(report);
    return sent;
}

bool HID_API::setMouseKeyMap(const QMap<quint16, QString> &keys)
{
    if (!mouseLinkQuery(nullptr))
        return false;
    DeviceRecord *record = m_currentDevice.get();
    uchar report[ReportLength];
    QList<quint16> skipped;
    buildKeyMap(report, record->reportId, keys, &skipped);
    for (quint16 address : qAsConst(skipped))
        writeLog(QStringLiteral("mouse button address %1 has no place in the report, not written").arg(address));
    const bool sent = writeDeviceFeature(record, report, ReportLength);
    Clock::sleep(KeyMapPauseMs);
    return sent;
}

QString HID_API::readMouseModelCode(DeviceRecord *record, uchar reportId)
{
    const QString none = QStringLiteral("000000000000");
    if (!record)
        return none;
    uchar report[ReportLength];
    buildCodeRead(report, reportId);
    DeviceExchange exchange(record, GuiExchangeWaitMs);
    if (!exchange.held() || !writeDeviceFeature(record, report, ReportLength))
        return none;
    if (!readDeviceFeature(record, report, ReportLength))
        return none;
    return KeyboardProtocol::hexUpper(report + 8, 6);
}

MouseDpiState HID_API::readMouseDpiState(const QString &name, bool *success)
{
    MouseDpiState state;
    DeviceRecord *record = m_currentDevice.get();
    if (!record || record->kind != KindMouse) {
        if (success)
            *success = true;
        return state;
    }
    uchar report[ReportLength];
    buildQuery09(report, record->reportId);
    bool answered = false;
    {
        DeviceExchange exchange(record, GuiExchangeWaitMs);
        if (exchange.held()) {
            writeDeviceFeature(record, report, ReportLength);
            Clock::sleep(ReplyPauseMs);
            answered = readDeviceFeature(record, report, ReportLength);
        }
    }
    // A mouse that did not answer has no state to show: never pass the request's bytes off as one.
    if (!answered) {
        if (success)
            *success = false;
        return state;
    }
    const uchar query09 = report[8];

    const QSharedPointer<const DpiConfigRecord> config = dpiConfig(name);
    if (!config) {
        logNoDescription();
        if (success)
            *success = false;
        return state;
    }
    Clock::sleep(StatePauseMs);
    buildConfigRead(report, record->reportId);
    bool read = false;
    {
        DeviceExchange exchange(record, GuiExchangeWaitMs);
        if (exchange.held() && writeDeviceFeature(record, report, ReportLength)) {
            Clock::sleep(StatePauseMs);
            read = readDeviceFeature(record, report, ReportLength);
        }
    }
    // Without a reply the request's zeros would pass for a mouse with no levels, and a reply that
    // fails its checksum would give levels the mouse never had.
    if (!read || !replyChecksumOk(report)) {
        if (success)
            *success = false;
        return state;
    }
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
