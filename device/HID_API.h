#pragma once

#include "DeviceRecord.h"
#include "MouseDpiState.h"
#include "QKeyLableItem.h"
#include "device/files/DpiConfigRecord.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QVector>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

namespace Ui {
class HID_API;
}
class QHidListWidget;
class QHid_Report_Thread;
class QHid_Threads_Manage;
class QScrollArea;
class QWaitGifWidget;
struct HidInterfaceInfo;
struct ProductRecord;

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
    // Each holds the device's exchange lock, waiting at most GuiExchangeWaitMs for an exchange of
    // the report thread to end (false when it doesn't: the GUI thread never freezes on a long
    // receiver transfer).
    bool readDeviceFeature(DeviceRecord *record, uchar *buffer, int length);
    bool writeDeviceFeature(DeviceRecord *record, uchar *buffer, int length);
    // One 520-byte report of the current device, byte 0 set to its report id: `buffer`, or null.
    uchar *getFeatureReport(uchar *buffer);
    bool sendFeatureReport(uchar *buffer);
    static constexpr int GuiExchangeWaitMs = 1000;
    // Music frames dropped because the device was in another exchange.
    int droppedMusicFrames() const { return mDroppedMusicFrames; }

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
    // The mouse commands wait with events (their pauses, another thread's exchange), and the device
    // may leave meanwhile. The record a command works on, kept alive across its waits: the shared
    // record of the device map or of the current device; a record that is neither (one being
    // registered) belongs to the caller, who keeps it.
    std::shared_ptr<DeviceRecord> heldRecord(DeviceRecord *record) const;
    // After a wait: whether the command's device is still there (its record not closed, still the
    // record of its id, and still the current device when the command works on that).
    bool mouseStillThere(const std::shared_ptr<DeviceRecord> &device, bool current) const;
    // A pause of the mouse protocol (`ms` on the hub's clock) with events processed and the
    // command's exchange marked paused; false, with a log line, when the device left meanwhile.
    bool mousePause(const std::shared_ptr<DeviceRecord> &device, int ms, bool current, const char *what);

    std::shared_ptr<DeviceRecord> m_currentDevice;
    int mDroppedMusicFrames = 0;

    // ---- Device owner: discovery, recognition, hot-plug and device events (HID_API_Devices.cpp) ----
public:
    // The current keyboard's report thread, or none.
    QPointer<QHid_Report_Thread> HIdAsynThreadCunrrt;
    QHid_Threads_Manage *threadsManage() const { return mThreadsManage; }
    // The registered devices by id, ascending.
    const QMap<quint32, std::shared_ptr<DeviceRecord>> &devices() const { return mDevices; }
    std::shared_ptr<DeviceRecord> deviceById(quint32 id) const { return mDevices.value(id); }
    // The card of every registered device, by device id.
    const QMap<quint32, QPointer<QKeyLableItem>> &deviceCards() const { return mCards; }
    // Makes a registered device current (none for an unknown id) and tells the dispatcher.
    void setCurrentDevice(quint32 id);

    std::shared_ptr<DeviceRecord> scanDevices(const QList<ProductRecord> &catalogue);
    bool registerDevice(const HidInterfaceInfo &entry, const std::shared_ptr<DeviceRecord> &record,
                        const ProductRecord &product, uchar reportId, uchar link, uchar kind);
    bool registerWirelessDevice(const HidInterfaceInfo &entry, const std::shared_ptr<DeviceRecord> &record,
                                const ProductRecord &product, uchar reportId);
    std::shared_ptr<DeviceRecord> openArrivedDevice(quint16 vendorId, quint16 productId, quint32 deviceId);

    // The cached DIY colour map of the current report thread's keyboard: a new 520-byte copy the
    // caller frees, or null (no thread, or no key-map buffers yet); and its replacement by the
    // caller's 520 bytes (nothing is sent), returning the bytes copied.
    uchar *getCurrentDiyColorMap();
    int setCurrentDiyColorMap(uchar *buffer);

signals:
    void Signal_GrabKeyBoradConfigMaps();
    void Signal_KeyBoard_Keys_Chenge(QString file, uchar Keyleve, bool disp, bool Fnkey, bool Reset);

public slots:
    void on_usb_Input(uint deviceId, quint16 vendorId, quint16 productId);
    void on_usb_Output(uint deviceId, quint16 vendorId, quint16 productId);
    void On_UpdataHidDevice(uint comID, uchar updadaEven);
    // The hot-plug notifications: the pauses, log lines and list layout around the two above.
    // An arrival is handled one second after its notification, by a timer of its own and in
    // arrival order; a removal drops an arrival of its device that is still waiting.
    void onDeviceArrived(quint32 deviceId, quint16 vendorId, quint16 productId);
    void onDeviceRemoved(quint32 deviceId, quint16 vendorId, quint16 productId);

private:
    bool lostWriteWhileShown(const DeviceRecord &record, uchar event) const;
    struct HeldNotification
    {
        bool arrival = false;
        quint32 deviceId = 0;
        quint16 vendorId = 0;
        quint16 productId = 0;
    };
    // An arrival waiting out its pause before it is handled.
    struct PendingArrival
    {
        quint64 serial = 0;
        quint32 deviceId = 0;
        quint16 vendorId = 0;
        quint16 productId = 0;
        bool due = false;
    };
    // Construction steps 1 to 6 and the release of the notifications held meanwhile (after 7).
    void startDevices();
    // Has the HID service say, in the log, why a node of a catalogue device does not open.
    void watchOpenFailures(const QList<ProductRecord> &catalogue);
    void releaseNotifications();
    void stopDevices();
    // An arrival's pause has run out: it is handled in its turn.
    void arrivalDue(quint64 serial);
    // Handles the due arrivals at the head of the queue, oldest first. An arrival that becomes
    // due while one is being handled (inside its waits) is left to the running pass, so arrivals
    // never nest inside each other and never overtake each other.
    void handleDueArrivals();

    QHid_Threads_Manage *mThreadsManage = nullptr;
    QMap<quint32, std::shared_ptr<DeviceRecord>> mDevices;
    // Product folders of keyboards that left with their key map behind their file: plugged in
    // again, they still hold the old one. Kept for the run: the keyboards of a product cannot be
    // told apart.
    QSet<QString> mKeyMapsBehind;
    QMap<quint32, QPointer<QKeyLableItem>> mCards;
    bool mHoldNotifications = true;
    QList<HeldNotification> mHeldNotifications;
    QList<PendingArrival> mArrivals;
    quint64 mArrivalSerial = 0;
    bool mHandlingArrivals = false;
    // ---- end of the device owner ----

    // ---- The device list page (HID_API_Page.cpp) ----
public:
    // Where the keyboard system page finds the Windows/Mac mode byte of the configuration block
    // and its two values; the key layout of the opened keyboard sets them. The keyboard page and
    // a report thread both store them, hence atomics.
    std::atomic<quint16> modeByteOffset{8};
    std::atomic<uchar> macModeValue{1};
    std::atomic<uchar> winModeValue{0};
    // Stores the three at once; an offset outside the configuration block (8 to 135) is logged
    // and nothing is stored. Any thread.
    bool setKeyLayoutParameters(quint16 ios, uchar mac, uchar win);

    // One card for every registered device that has none yet, then a report thread for each.
    void buildDeviceCards();
    // Shows the cards of online devices, hides those of sleeping keyboards, and shows the
    // no-device overlay when no card is left.
    void layoutDeviceList();
    // Makes the card's device current and, for a keyboard, has its configuration read; for a
    // mouse, reads its link and DPI state.
    void on_ItemList_itemClicked(QKeyLableItem *card, bool &online, MouseDpiState &mouseConfig, bool &readResult);
    // After a card click on a keyboard: waits, processing events, until the configuration read of
    // the device has ended: at least 2000 ms (when `wait`) and at most 10 s of the hub's clock.
    // True when no read is pending or running any more.
    bool waitForConfigRead(quint32 deviceId, bool wait = true);
    // A bottom-right notice (the main window shows it).
    void showNotice(const QString &title, const QString &text);

    QHidListWidget *listWidget() const;
    QScrollArea *scrollArea() const;
    QWaitGifWidget *noDeviceOverlay() const { return mWaitGifWidget; }

public slots:
    void on_HidItem(QWidget *card, bool show);
    void on_Set_KeyBoard_Keys(QString ConfigFile, int leve, bool disp, bool Fnkey, bool Reset);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void setupPage();
    // The list never grows shorter when cards leave, so a list scrolled down to its last rows
    // can be left showing only empty rows while devices are there: scrolls back to the last
    // shown card when no card is in view.
    void keepShownCardsInView();
    QKeyLableItem *cardOf(quint32 id) const { return mCards.value(id).data(); }

    Ui::HID_API *ui = nullptr;
    QWaitGifWidget *mWaitGifWidget = nullptr;
};

// The device list page, once constructed; null before and after.
HID_API *GETUSBINSTANCE();
