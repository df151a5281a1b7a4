#pragma once

#include "DeviceRecord.h"
#include "MouseDpiState.h"
#include "device/files/DpiConfigRecord.h"

#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QVector>
#include <QWidget>

#include <functional>
#include <memory>

// The device list page and owner of the attached devices. It keeps the current device and offers
// the small feature-report services the pages use (one 520-byte report to or from the current
// device, the music frame) and the mouse command set, all on the GUI thread.
class HID_API : public QWidget
{
    Q_OBJECT

public:
    explicit HID_API(QWidget *parent = nullptr);
    ~HID_API() override;

    // The current device: none by default.
    std::shared_ptr<DeviceRecord> currentDevice() const { return m_currentDevice; }
    void setCurrentDeviceForTests(std::shared_ptr<DeviceRecord> device) { m_currentDevice = std::move(device); }

    // Feature report of `length` bytes through a zeroed work area (2,049 bytes to fetch, 2,052 to
    // send); byte 0 of `buffer` holds the report id. On success the work area is copied back.
    bool readDeviceFeature(DeviceRecord *record, uchar *buffer, int length);
    bool writeDeviceFeature(DeviceRecord *record, uchar *buffer, int length);
    // One 520-byte report of the current device, byte 0 set to its report id: `buffer`, or null.
    uchar *getFeatureReport(uchar *buffer);
    bool sendFeatureReport(uchar *buffer);

    // Mouse command set (current device unless a record is given).
    bool mouseLinkQuery(DeviceRecord *record = nullptr);
    uchar *readMouseConfig();
    bool setMouseLiftHeight(int value);
    bool setMouseReportRate(int value);
    bool setMouseDpiLevels(const QVector<DpiLevelRecord> &levels, uchar current);
    bool setMouseKeyMap(const QMap<quint16, QString> &keys);
    QString readMouseModelCode(DeviceRecord *record, uchar reportId);
    MouseDpiState readMouseDpiState(const QString &name, bool *success);

    // Where the mouse writes find the product's DPI description ("" = the one loaded for the open
    // product). Tests install their own.
    using DpiConfigSource = std::function<QSharedPointer<const DpiConfigRecord>(const QString &productDir)>;
    static void setDpiConfigSource(DpiConfigSource source);

signals:
    void CLosingUsb();
    void freeDevicePageMemory();
    void ClearMouseDataBuff();
    void ClearKeyboardDataBuff();
    // A short notice for the bottom-right corner (title, text); the main window shows it.
    void PopMessage(const QString &title, const QString &text);

public slots:
    void on_RefreshLangual();
    // Sends a music-lighting frame to a wired keyboard; the frame stays the caller's.
    void on_Usb_DispAudio(uchar *frame);

private:
    QSharedPointer<const DpiConfigRecord> dpiConfig(const QString &productDir) const;
    bool writeMouseSetting(int DpiConfigRecord::*address, int value, const char *what);

    std::shared_ptr<DeviceRecord> m_currentDevice;
};

// The device list page, once constructed; null before and after.
HID_API *GETUSBINSTANCE();
