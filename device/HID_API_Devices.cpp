// The device-owner role of the device list page: finding the catalogue's devices at start-up,
// recognising them by ids, report lengths and model code, following arrival and removal, and
// turning the report threads' device events into card updates and notices.

#include "HID_API.h"
#include "ProductDataIni.h"

#include "DeviceMatching.h"
#include "KeyMapUpload.h"
#include "MainWidget.h"
#include "QHid_Report_Thread.h"
#include "QHid_Threads_Manage.h"
#include "QHidListWidget.h"
#include "QKeyBoradMApMange.h"
#include "QKeyLableItem.h"
#include "device/files/By_KeyBord_Key_Info_toXml.h"
#include "device/files/ProductCatalogue.h"
#include "base/CommonHelpers.h"
#include "base/QXM_Process.h"
#include "platform/Clock.h"
#include "platform/DeviceBackends.h"
#include "platform/DeviceNotifier.h"
#include "platform/HidBackend.h"

#include <QSettings>
#include <QTabWidget>

#include <algorithm>

namespace {

constexpr int ArrivalWaitMs = 1000;
// How long the end of the hub waits for device work already requested, on the hub's clock: longer
// than a key map or a reset takes, short enough that a device that hangs cannot keep the hub from
// ending. Through the receiver a key map with the longest macro stream it takes (255 packets, each
// after 100 ms) runs about 35 s, a reset about 9 s; a keyboard that stops answering fails its
// first unanswered packet within seconds and takes nothing more.
constexpr int ShutdownFinishMs = 60000;
constexpr int TextNewDevice = 279;
constexpr int TextDeviceOutput = 280;
constexpr int TextMacroLimit = 131;
constexpr int TextMacroNotFound = 178;
const QString NoModelCode = QStringLiteral("000000000000");

QString text(int id)
{
    if (MainWidget *main = GETMAININSTANCE())
        return main->textById(id);
    return languageTableInstance()->codeById(id);
}

DeviceMatching::Interface interfaceOf(const HidInterfaceInfo &entry, quint16 vendorId, quint16 productId)
{
    DeviceMatching::Interface iface;
    iface.vendorId = vendorId;
    iface.productId = productId;
    iface.featureLength = entry.featureReportLength;
    iface.inputLength = entry.inputReportLength;
    return iface;
}

// What a key-map sync or a reset needs of the product, copied on the GUI thread when requested.
KeyMapSyncContext syncContextFor(const std::shared_ptr<DeviceRecord> &record)
{
    KeyMapSyncContext c;
    MainWidget *main = GETMAININSTANCE();
    c.productName = main && !main->productName().isEmpty() ? main->productName()
                                                           : (record ? record->productName() : QString());
    const QString productDir = main && !main->productDirPath().isEmpty()
                                   ? main->productDirPath()
                                   : QStringLiteral("%1/Products/%2").arg(appDirPath(), c.productName);
    c.dataIniPath = main ? main->productDataIniPath() : QString();
    if (c.dataIniPath.isEmpty())
        c.dataIniPath = QStringLiteral("%1/%2_data.ini").arg(productDir, c.productName);
    c.macroDir = main ? main->macroDirPath() : QString();
    if (c.macroDir.isEmpty())
        c.macroDir = productDir + QStringLiteral("/moidefConfig");
    c.macroLimitText = text(TextMacroLimit);
    c.macroMissingText = text(TextMacroNotFound);

    QSettings ini(c.dataIniPath, QSettings::IniFormat);
    const QVariant fn = ini.value(QStringLiteral("Fn_default/KeyCode"));
    c.fnDefaultKeyCode = ProductDataIni::imagePieces(fn).join(QLatin1Char(','));

    c.layoutPath = QStringLiteral("%1/%2_KeyBoed.xml").arg(productDir, c.productName);
    By_KeyBord_Key_Info_toXml reader;
    By_KeyBord_Key_Info_toXml::KeyLayoutMap keys = reader.readKeyArrs(c.layoutPath, &c.layerCount);
    // The keys are those the on-screen keyboard shows: the standard layer's first, each name and
    // each entry taken by the first key that has it. A later key on bytes of an entry already
    // taken would overwrite that key's default, and a function sent to it that key's function.
    QList<int> order = keys.keys();
    if (order.removeOne(0))
        order.prepend(0);
    for (int layer : qAsConst(order)) {
        QByteArray image(KeyMapUpload::ImageLength, '\0');
        QVector<int> taken;
        for (const KeyLayoutRecord *key : keys.value(layer)) {
            const auto overlaps = [key](int other) { return KeyMapUpload::entriesOverlap(other, key->keypos); };
            const bool entryTaken = KeyMapUpload::hasEntry(key->keypos)
                                    && std::any_of(taken.cbegin(), taken.cend(), overlaps);
            // A name whose first key sits on an entry another key has names none (-1: skipped).
            if (!c.keyPos.contains(key->KeyName))
                c.keyPos.insert(key->KeyName, entryTaken ? -1 : key->keypos);
            if (entryTaken)
                continue;
            if (KeyMapUpload::hasEntry(key->keypos))
                taken << key->keypos;
            const QVector<uchar> value = KeyMapUpload::keyValueBytes(key->KeyValue);
            KeyMapUpload::putEntry(image, key->keypos, value.constData()); // skips keys without an entry
        }
        c.layerDefaults.insert(layer, image);
    }
    By_KeyBord_Key_Info_toXml::freeKeyLayoutMap(keys);
    return c;
}

} // namespace

// ---- construction and destruction ----------------------------------------------------------------

void HID_API::startDevices()
{
    mThreadsManage = new QHid_Threads_Manage(this);
    connect(mThreadsManage, &QHid_Threads_Manage::UpdataHidDevice, this, &HID_API::On_UpdataHidDevice);
    connect(this, &HID_API::Signal_GrabKeyBoradConfigMaps, mThreadsManage,
            &QHid_Threads_Manage::on_GrabKeyBoradConfigMaps);
    connect(this, &HID_API::Signal_KeyBoard_Keys_Chenge, mThreadsManage,
            &QHid_Threads_Manage::on_KeyBoard_Keys_Chenge);
    mThreadsManage->setSyncContextProvider([this](uint id) { return syncContextFor(deviceById(id)); });

    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    setAttribute(Qt::WA_TranslucentBackground);

    // The monitor opens before the scan so that nothing plugged meanwhile is missed; what it
    // reports is held until the page is the device manager, then handled in order.
    DeviceNotifier *notifier = selectedDeviceNotifier();
    if (notifier) {
        connect(notifier, &DeviceNotifier::arrived, this, &HID_API::onDeviceArrived);
        connect(notifier, &DeviceNotifier::removed, this, &HID_API::onDeviceRemoved);
        if (!notifier->start())
            writeLog(QStringLiteral("device notifications could not be opened: devices plugged in later are not seen"));
    }

    // With no product chosen yet, the product files are those of the current device's folder.
    MainWidget::setCurrentProductDirProvider([this] {
        const std::shared_ptr<DeviceRecord> device = currentDevice();
        return device ? device->productDir() : QString();
    });

    const QList<ProductRecord> catalogue = productCatalogue();
    watchOpenFailures(catalogue);
    scanDevices(catalogue);
    // Written also when nothing is found: an empty catalogue or no device leaves a trace.
    writeLog(QStringLiteral("device scan: %1 catalogue products, %2 devices registered")
                 .arg(catalogue.size())
                 .arg(mDevices.size()));
    setCurrentDevice(mDevices.isEmpty() ? 0 : mDevices.firstKey());
}

void HID_API::releaseNotifications()
{
    mHoldNotifications = false;
    const QList<HeldNotification> held = mHeldNotifications;
    mHeldNotifications.clear();
    for (const HeldNotification &n : held) {
        QMetaObject::invokeMethod(this, [this, n] {
            if (n.arrival)
                onDeviceArrived(n.deviceId, n.vendorId, n.productId);
            else
                onDeviceRemoved(n.deviceId, n.vendorId, n.productId);
        }, Qt::QueuedConnection);
    }
}

void HID_API::stopDevices()
{
    // The hub is ending: what the user has already asked of a device (a key map, a lighting
    // change, a reset) goes on to its end first, or the device would keep a half-sent key map or
    // an older setting while the saved files and, after the next start, the pages show the new
    // one. A device that has left or stops answering fails its writes and ends this soon; the
    // bound keeps a device that hangs from holding the hub forever.
    if (mThreadsManage && !mThreadsManage->finishQueued(Clock::scaledMs(ShutdownFinishMs)))
        writeLog(QStringLiteral("device work still running at shut-down after %1 ms: stopped").arg(ShutdownFinishMs));
    MainWidget::setCurrentProductDirProvider(nullptr);
    if (DeviceNotifier *notifier = deviceNotifier())
        disconnect(notifier, nullptr, this, nullptr);
    if (mThreadsManage)
        mThreadsManage->stopAllThreads();
    for (const std::shared_ptr<DeviceRecord> &record : qAsConst(mDevices))
        record->close();
    mDevices.clear();
    mCards.clear();
    mArrivals.clear();
    m_currentDevice.reset();
}

void HID_API::setCurrentDevice(quint32 id)
{
    m_currentDevice = mDevices.value(id);
    if (mThreadsManage)
        mThreadsManage->mCurrentDeviceId = m_currentDevice ? id : 0;
}

// ---- start-up scan and registration --------------------------------------------------------------

std::shared_ptr<DeviceRecord> HID_API::scanDevices(const QList<ProductRecord> &catalogue)
{
    HidBackend *backend = hidBackend();
    if (!backend)
        return nullptr;
    for (const HidInterfaceInfo &entry : backend->enumerate()) {
        // Every collection of an interface shares its id: one registration per interface.
        const quint32 id = backend->deviceIdForPath(entry.path);
        if (id != 0 && mDevices.contains(id))
            continue;
        std::shared_ptr<DeviceRecord> record = DeviceRecord::open(backend, entry);
        if (!record)
            continue;
        const DeviceMatching::Interface iface = interfaceOf(entry, entry.vendorId, entry.productId);
        bool registered = false;
        for (const ProductRecord &product : catalogue) {
            const DeviceMatching::Decision d = DeviceMatching::matchProduct(DeviceMatching::Phase::StartUp, product, iface);
            if (d.logPidLine)
                writeLog(QString::asprintf("Pid:%02x Vid%02x ReportByteLength:%d  inputLenght:%d", entry.productId,
                                           entry.vendorId, entry.featureReportLength, entry.inputReportLength));
            if (d.registration == DeviceMatching::Registration::None)
                continue;
            if (d.waitMs > 0)
                waitWithEvents(d.waitMs);
            registered = d.registration == DeviceMatching::Registration::Device
                             ? registerDevice(entry, record, product, d.reportId, d.link, d.kind)
                             : registerWirelessDevice(entry, record, product, d.reportId);
            if (registered)
                break;
        }
        if (!registered)
            record->close();
    }
    return mDevices.isEmpty() ? nullptr : mDevices.first();
}

bool HID_API::registerDevice(const HidInterfaceInfo &entry, const std::shared_ptr<DeviceRecord> &record,
                             const ProductRecord &product, uchar reportId, uchar link, uchar kind)
{
    record->reportId = reportId;
    record->link = link;
    record->kind = kind;

    QString code = QStringLiteral("none");
    if (kind == YKEYBORD) {
        QHid_Report_Thread query;
        query.setDevice(record);
        code = query.readDeviceSerial();
    } else if (kind == YMOUSE) {
        code = readMouseModelCode(record.get(), reportId);
    }
    writeLog(QStringLiteral("device:") + logValue(code) + QStringLiteral(" Product:") + logValue(product.Productpassword));
    if (code.compare(product.Productpassword, Qt::CaseInsensitive) != 0) {
        record->deviceId = 0;
        return false;
    }

    // An interface without an id, or one whose id is taken, is never registered: a second
    // record under one id would leave the first open with nobody to close it.
    const quint32 id = record->backend->deviceIdForPath(entry.path);
    if (id == 0 || mDevices.contains(id)) {
        record->deviceId = 0;
        return false;
    }
    record->setProductString(record->backend->productString(record->handle));
    record->setModelCode(product.Productpassword);
    record->setProductName(product.ProductName);
    record->setProductDir(product.ProductDir);
    if (kind == YMOUSE && (link == LinkWirelessOnline || link == LinkWirelessOffline))
        mThreadsManage->createDeviceThread(id, record);
    record->deviceId = id;
    mDevices.insert(id, record);
    return true;
}

bool HID_API::registerWirelessDevice(const HidInterfaceInfo &entry, const std::shared_ptr<DeviceRecord> &record,
                                     const ProductRecord &product, uchar reportId)
{
    record->reportId = reportId;
    record->kind = YKEYBORD;
    {
        QHid_Report_Thread query;
        query.setDevice(record);
        if (query.queryLinkState()) {
            QString model = query.readModelCode().left(12);
            if (model == NoModelCode) {
                // The first read stored its zeros; clear them so the keyboard is asked again.
                record->setModelCode(QString());
                model = query.readModelCode().left(12);
            }
            writeLog(QStringLiteral("device:") + logValue(model) + QStringLiteral(" Product:")
                     + logValue(product.Productpassword));
            if (model.compare(product.Productpassword, Qt::CaseInsensitive) != 0)
                return false;
            record->batteryLevel = 100;
            record->link = LinkWirelessOnline;
            record->setProductString(record->backend->productString(record->handle));
            record->setModelCode(product.Productpassword);
            record->setProductName(product.ProductName);
            record->setProductDir(product.ProductDir);
        } else {
            record->batteryLevel = 0;
            record->link = LinkWirelessOffline;
        }
    }

    const quint32 id = record->backend->deviceIdForPath(entry.path);
    if (id == 0 || mDevices.contains(id))
        return false;
    auto *thread = new QHid_Report_Thread;
    thread->setDevice(record);
    if (!mThreadsManage->registerDeviceThread(id, thread))
        return false;
    mDevices.insert(id, record);
    record->deviceId = id;
    return true;
}

std::shared_ptr<DeviceRecord> HID_API::openArrivedDevice(quint16 vendorId, quint16 productId, quint32 deviceId)
{
    HidBackend *backend = hidBackend();
    if (!backend || mDevices.contains(deviceId))
        return nullptr;
    const QList<ProductRecord> catalogue = productCatalogue();
    for (const HidInterfaceInfo &entry : backend->enumerate(vendorId, productId)) {
        const quint32 id = backend->deviceIdForPath(entry.path);
        if (id != deviceId || mDevices.contains(id))
            continue;
        std::shared_ptr<DeviceRecord> record = DeviceRecord::open(backend, entry);
        if (!record)
            continue;
        const DeviceMatching::Interface iface = interfaceOf(entry, vendorId, productId);
        for (const ProductRecord &product : catalogue) {
            const DeviceMatching::Decision d = DeviceMatching::matchProduct(DeviceMatching::Phase::Arrival, product, iface);
            if (d.registration == DeviceMatching::Registration::None)
                continue;
            const bool registered = d.registration == DeviceMatching::Registration::Device
                                        ? registerDevice(entry, record, product, d.reportId, d.link, d.kind)
                                        : registerWirelessDevice(entry, record, product, d.reportId);
            if (registered) {
                // A keyboard that left after a key-map sync it missed keeps the old map: its next
                // sync sends every layer, as it would have on the old connection. Keyboards of one
                // product look the same to the hub (ids and model code), so any of them coming in
                // may be that one: the mark is kept for each, not used up by the first (another
                // keyboard of the product plugged in first took it, and the one that left went on
                // with its old layers). Sending every layer to one that was not behind costs time only.
                if (!record->productDir().isEmpty() && mKeyMapsBehind.contains(record->productDir()))
                    record->keyMapBehind = 1;
                return record;
            }
        }
        record->close();
    }
    return nullptr;
}

// ---- arrival, removal and device events ----------------------------------------------------------

void HID_API::onDeviceArrived(quint32 deviceId, quint16 vendorId, quint16 productId)
{
    if (mHoldNotifications) {
        mHeldNotifications.append({true, deviceId, vendorId, productId});
        return;
    }
    if (deviceId == 0)
        return;
    // The pause before an arrival is handled is a timer of its own, not a wait: a wait would
    // nest the arrivals that come meanwhile inside it and unwind them last in, first out, so a
    // device that keeps re-enumerating would keep every other one from getting its card.
    const quint64 serial = ++mArrivalSerial;
    mArrivals.append({serial, deviceId, vendorId, productId, false});
    Clock::singleShot(ArrivalWaitMs, this, [this, serial] { arrivalDue(serial); });
}

void HID_API::arrivalDue(quint64 serial)
{
    for (PendingArrival &arrival : mArrivals) {
        if (arrival.serial == serial) {
            arrival.due = true;
            break;
        }
    }
    handleDueArrivals();
}

void HID_API::handleDueArrivals()
{
    if (mHandlingArrivals)
        return;
    mHandlingArrivals = true;
    while (!mArrivals.isEmpty() && mArrivals.first().due) {
        const PendingArrival arrival = mArrivals.takeFirst();
        on_usb_Input(arrival.deviceId, arrival.vendorId, arrival.productId);
        writeLog(QString::asprintf("on_usb_Input(%d,0x%02x,0x%02x)", int(arrival.deviceId), arrival.vendorId,
                                   arrival.productId));
        buildDeviceCards();
        layoutDeviceList();
    }
    mHandlingArrivals = false;
}

void HID_API::onDeviceRemoved(quint32 deviceId, quint16 vendorId, quint16 productId)
{
    if (mHoldNotifications) {
        mHeldNotifications.append({false, deviceId, vendorId, productId});
        return;
    }
    if (deviceId == 0)
        return;
    // An arrival of this device that is still waiting out its pause is dropped: it has gone.
    mArrivals.erase(std::remove_if(mArrivals.begin(), mArrivals.end(),
                                   [deviceId](const PendingArrival &a) { return a.deviceId == deviceId; }),
                    mArrivals.end());
    on_usb_Output(deviceId, vendorId, productId);
    writeLog(QString::asprintf("on_usb_Output(%d,0x%02x,0x%02x)", int(deviceId), vendorId, productId));
    layoutDeviceList();
}

void HID_API::on_usb_Input(uint deviceId, quint16 vendorId, quint16 productId)
{
    if (mDevices.contains(deviceId))
        return;
    if (std::shared_ptr<DeviceRecord> record = openArrivedDevice(vendorId, productId, deviceId))
        showNotice(record->productName(), text(TextNewDevice));
}

void HID_API::on_usb_Output(uint deviceId, quint16, quint16)
{
    std::shared_ptr<DeviceRecord> record = mDevices.take(deviceId);
    if (!record)
        return;
    // Ends the task running on the device's thread and joins it before anything is released.
    mThreadsManage->removeDeviceThread(deviceId);
    if ((record->keyMapBehind.load() != 0 || record->keyMapSyncsWaiting.load() > 0) && !record->productDir().isEmpty())
        mKeyMapsBehind.insert(record->productDir());
    showNotice(record->productName(), text(TextDeviceOutput));
    if (m_currentDevice == record) {
        setCurrentDevice(0);
        if (record->kind == YMOUSE)
            emit ClearMouseDataBuff();
        else
            emit ClearKeyboardDataBuff();
        emit CLosingUsb();
    }
    if (HIdAsynThreadCunrrt && HIdAsynThreadCunrrt->deviceRecord() == record)
        HIdAsynThreadCunrrt = nullptr;
    record->close();
    if (QPointer<QKeyLableItem> card = mCards.take(deviceId))
        listWidget()->on_ReMoveWidget(card, true);
}

// A receiver keyboard can fall asleep and wake again before the window handles its link events:
// both are then handled with the keyboard awake, and its page stays open. When a write to it was
// lost meanwhile (the write's failure took its settings for unread), that page shows and builds on
// what the keyboard never got; it closes as for a sleep heard in time, and the next opening reads
// the keyboard again.
bool HID_API::lostWriteWhileShown(const DeviceRecord &record, uchar event) const
{
    if (event != QHid_Threads_Manage::EventLink || record.kind != YKEYBORD || record.configRead.load() != 0)
        return false;
    const uchar state = record.configReadState.load();
    if (state == ConfigReadPending || state == ConfigReadRunning)
        return false;
    // Only the keyboard's own page shows what it holds; elsewhere (the device list, where a card's
    // opening may be under way) nothing is closed.
    MainWidget *main = GETMAININSTANCE();
    return main && main->pageContainer()->currentIndex() == KeyboardPageId;
}

void HID_API::On_UpdataHidDevice(uint comID, uchar updadaEven)
{
    if (!mCards.contains(comID))
        return;
    if (std::shared_ptr<DeviceRecord> record = mDevices.value(comID)) {
        const bool offline = record->link.load() == LinkWirelessOffline;
        if (record != m_currentDevice && offline) {
            showNotice(text(TextDeviceOutput), record->productName());
        } else if (record == m_currentDevice && (offline || lostWriteWhileShown(*record, updadaEven))) {
            emit CLosingUsb();
            emit freeDevicePageMemory();
            layoutDeviceList();
        }
    }
    // The card may have gone with a removal handled inside the slots above.
    QKeyLableItem *card = cardOf(comID);
    if (!card)
        return;
    switch (updadaEven) {
    case QHid_Threads_Manage::EventLink: {
        // The gauge belongs to an online wireless device: it goes and comes back with the link.
        QPointer<QKeyLableItem> held(card);
        card->On_UpdataConnect();
        if (held)
            held->On_UpPowvalue();
        layoutDeviceList();
        break;
    }
    case QHid_Threads_Manage::EventBattery:
        card->On_UpPowvalue();
        break;
    case QHid_Threads_Manage::EventProduct: {
        card->On_UpdataProduct();
        // A keyboard asleep when it came in has its product from now on: one that left behind its
        // file, plugged in again before it woke, still holds the old key map.
        const std::shared_ptr<DeviceRecord> record = mDevices.value(comID);
        if (record && record->kind == YKEYBORD && !record->productDir().isEmpty()
            && mKeyMapsBehind.contains(record->productDir()))
            record->keyMapBehind = 1;
        break;
    }
    default:
        break;
    }
}

// ---- the current keyboard's DIY colour map ---------------------------------------------------------

uchar *HID_API::getCurrentDiyColorMap()
{
    DeviceRecord *device = HIdAsynThreadCunrrt ? HIdAsynThreadCunrrt->device() : nullptr;
    QKeyBoradMApMange *keys = device ? device->keyMap() : nullptr;
    return keys ? keys->copyDiyColorMap(QKeyBoradMApMange::MapLength) : nullptr;
}

int HID_API::setCurrentDiyColorMap(uchar *buffer)
{
    DeviceRecord *device = HIdAsynThreadCunrrt ? HIdAsynThreadCunrrt->device() : nullptr;
    QKeyBoradMApMange *keys = device ? device->keyMap() : nullptr;
    if (!keys || !buffer)
        return 0;
    return keys->setDiyColorMap(buffer, QKeyBoradMApMange::MapLength, false);
}
