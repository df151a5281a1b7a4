// The device list page side of HID_API: its form, the cards of the registered devices, the
// no-device overlay, and what a card click asks of the devices.

#include "HID_API.h"
#include "ui_HID_API.h"

#include "QHidListWidget.h"
#include "QHid_Report_Thread.h"
#include "QHid_Threads_Manage.h"
#include "QKeyBoradMApMange.h"
#include "QKeyLableItem.h"
#include "device/files/ProductCatalogue.h"
#include "base/CommonHelpers.h"
#include "frame/HiddenTabs.h"
#include "frame/MainWidget.h"
#include "frame/QTitleWin.h"
#include "frame/QWaitGifWidget.h"

#include <QEvent>
#include <QScrollBar>

namespace {

constexpr int HidItemShowWaitMs = 1000;
constexpr int ConfigReadFirstWaitMs = 2000;
constexpr int ConfigReadLongestWaitMs = 10000;
constexpr int ConfigReadPollMs = 100;
constexpr int ModeByteFirst = 8;
constexpr int ModeByteLast = 135;

const char *const ScrollBarSheet =
    "QScrollBar:vertical{width:4px; background:transparent; margin:0px; border:none;}"
    "QScrollBar::handle:vertical{background:rgba(223, 223, 225, 200); border-radius:2px;}"
    "QScrollBar::handle:vertical:hover{background:lightgray;}"
    "QScrollBar::handle:vertical:pressed{background:rgba(200, 200, 200, 255);}"
    "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical{height:0px; border:none; background:none;}"
    "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical{height:0px; background:none;}";

bool readInProgress(const DeviceRecord &record)
{
    const uchar state = record.configReadState.load();
    return state == ConfigReadPending || state == ConfigReadRunning;
}

} // namespace

void HID_API::setupPage()
{
    ui = new Ui::HID_API;
    ui->setupUi(this);
    ui->usbTabWidget->tabBar()->hide();
    keepTabKeysOut(ui->usbTabWidget);
    ui->But_Board_infor->close();
    ui->comboBox->hide();
    ui->HidScrollArea->verticalScrollBar()->setStyleSheet(QLatin1String(ScrollBarSheet));

    mWaitGifWidget = new QWaitGifWidget(this);
    mWaitGifWidget->hide();

    installEventFilter(this);
}

QHidListWidget *HID_API::listWidget() const
{
    return ui->HidList_Widget;
}

QScrollArea *HID_API::scrollArea() const
{
    return ui->HidScrollArea;
}

bool HID_API::setKeyLayoutParameters(quint16 ios, uchar mac, uchar win)
{
    if (ios < ModeByteFirst || ios > ModeByteLast) {
        writeLog(QStringLiteral("key layout mode byte offset %1 lies outside the configuration block, not used").arg(ios));
        return false;
    }
    modeByteOffset.store(ios);
    macModeValue.store(mac);
    winModeValue.store(win);
    return true;
}

void HID_API::showNotice(const QString &title, const QString &text)
{
    emit PopMessage(title, text);
}

// ---- cards ---------------------------------------------------------------------------------------

void HID_API::buildDeviceCards()
{
    // A card's first refresh may wait with events (a sleeping keyboard's card asks to be shown a
    // second later), and a device can leave inside that wait, taking its record and card along:
    // walk a copy of the ids, look each device up again, and hold the card by a guarded pointer.
    const QList<quint32> ids = mDevices.keys();
    for (const quint32 id : ids) {
        if (cardOf(id))
            continue;
        const std::shared_ptr<DeviceRecord> record = mDevices.value(id);
        if (!record)
            continue;
        ProductRecord product;
        if (!record->modelCode().isEmpty())
            product = productRecordForDevice(record->modelCode(), record->productDir());

        QPointer<QKeyLableItem> card = new QKeyLableItem(ui->HidList_Widget);
        card->setDeviceRecord(record);
        ui->HidList_Widget->on_PushWidget(card);
        card->setDeviceId(id);
        mCards.insert(id, card);

        const uchar link = record->link.load();
        if (record->kind == YKEYBORD && (link == LinkWired || link == LinkWirelessOnline)) {
            card->setCardImage(product.smallPicture);
            card->dirpath = product.ProductDir;
        }
        if (record->kind == YKEYBORD)
            connect(card, &QKeyLableItem::HidItem, this, &HID_API::on_HidItem);
        card->On_UpdataConnect();
        if (card)
            card->On_UpdataProduct();
        if (card)
            card->On_UpPowvalue();
    }
    const QList<quint32> registered = mDevices.keys();
    for (const quint32 id : registered)
        if (id != 0)
            mThreadsManage->createDeviceThread(id, mDevices.value(id));
}

void HID_API::layoutDeviceList()
{
    int online = 0;
    QHidListWidget *list = ui->HidList_Widget;
    // A copy: showing or hiding runs a layout pass, never a change of the list itself.
    const QList<QWidget *> cards = list->cards();
    for (QWidget *widget : cards) {
        auto *card = qobject_cast<QKeyLableItem *>(widget);
        const std::shared_ptr<DeviceRecord> record = card ? card->deviceRecord() : nullptr;
        if (!record)
            continue;
        const uchar link = record->link.load();
        if (link == LinkWired || link == LinkWirelessOnline) {
            list->on_ShowWidget(card);
            ++online;
        } else if (link == LinkWirelessOffline) {
            list->on_HideWidget(card);
        }
    }
    if (online > 0) {
        mWaitGifWidget->hide();
        ui->HidScrollArea->show();
        keepShownCardsInView();
    } else {
        ui->HidScrollArea->hide();
        mWaitGifWidget->resize(size());
        mWaitGifWidget->show();
    }
}

void HID_API::keepShownCardsInView()
{
    QWidget *lowest = nullptr;
    for (QWidget *card : ui->HidList_Widget->cards()) {
        if (!card->isHidden() && (!lowest || card->geometry().bottom() > lowest->geometry().bottom()))
            lowest = card;
    }
    QScrollBar *bar = ui->HidScrollArea->verticalScrollBar();
    // The list's rows from the scroll position down are what the user sees.
    if (lowest && lowest->geometry().bottom() < bar->value())
        ui->HidScrollArea->ensureWidgetVisible(lowest);
}

void HID_API::on_HidItem(QWidget *card, bool show)
{
    QPointer<QWidget> held(card);
    if (show) {
        waitWithEvents(HidItemShowWaitMs);
        if (held)
            ui->HidList_Widget->on_ShowWidget(held);
    } else {
        ui->HidList_Widget->on_HideWidget(card);
    }
}

// ---- a card click ----------------------------------------------------------------------------------

void HID_API::on_ItemList_itemClicked(QKeyLableItem *card, bool &online, MouseDpiState &mouseConfig, bool &readResult)
{
    online = true;
    if (!card || !ui->HidList_Widget->cards().contains(card))
        return;
    const quint32 id = card->deviceId();
    m_currentDevice = mDevices.value(id);
    mThreadsManage->mCurrentDeviceId = id;
    const std::shared_ptr<DeviceRecord> record = m_currentDevice;
    if (!record)
        return;

    if (record->kind == YMOUSE) {
        // The mouse reads wait with events, under the busy overlay (the click's handler hides it);
        // the card may go with its device meanwhile, so nothing of it is used after the first.
        const QString dir = card->dirpath;
        showMainBusy();
        online = mouseLinkQuery(record.get());
        if (online && m_currentDevice == record)
            mouseConfig = readMouseDpiState(dir, &readResult);
        // A mouse that left during the reads has nothing to open (its removal has been told).
        if (m_currentDevice != record)
            online = false;
        return;
    }
    if (record->kind != YKEYBORD)
        return;

    if (QHid_Report_Thread *thread = mThreadsManage->threadForDevice(id))
        HIdAsynThreadCunrrt = thread;
    bool requestRead = false;
    if (!record->keyMap()) {
        if (!mThreadsManage->threadForDevice(id)) {
            auto *thread = new QHid_Report_Thread;
            thread->setDevice(record);
            if (mThreadsManage->registerDeviceThread(id, thread))
                HIdAsynThreadCunrrt = thread;
        }
        writeLog(QStringLiteral(" HID_API QKeyLableItem                3514       if(!HIdAsynThreadCunrrt)"));
        record->ensureKeyMap();
        requestRead = true;
    } else {
        // A read that failed is tried again while the keyboard is reachable, so the advice to come
        // closer can be followed; a read that succeeded or still runs is not repeated.
        const uchar link = record->link.load();
        requestRead = (link == LinkWired || link == LinkWirelessOnline) && record->configRead.load() == 0
                      && !readInProgress(*record) && mThreadsManage->threadForDevice(id);
    }
    if (requestRead) {
        writeLog(QStringLiteral(" HID_API QKeyLableItem                35166       Signal_GrabKeyBoradConfigMaps()"));
        record->configReadState.store(ConfigReadPending);
        emit Signal_GrabKeyBoradConfigMaps();
    }
    writeLog(QStringLiteral(" HID_API QKeyLableItem                35173    is_Usb_CLosing = false;"));
}

bool HID_API::waitForConfigRead(quint32 deviceId, bool wait)
{
    if (wait) {
        waitWithEvents(ConfigReadFirstWaitMs);
        for (int waited = ConfigReadFirstWaitMs; waited < ConfigReadLongestWaitMs; waited += ConfigReadPollMs) {
            const std::shared_ptr<DeviceRecord> record = deviceById(deviceId);
            if (!record || !readInProgress(*record))
                break;
            waitWithEvents(ConfigReadPollMs);
        }
    }
    const std::shared_ptr<DeviceRecord> record = deviceById(deviceId);
    return record && !readInProgress(*record);
}

// ---- page events -----------------------------------------------------------------------------------

bool HID_API::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this) {
        switch (event->type()) {
        case QEvent::Leave:
            if (MainWidget *main = GETMAININSTANCE())
                main->closeTransientPopup();
            break;
        case QEvent::Show:
        case QEvent::Resize:
            if (mWaitGifWidget && mWaitGifWidget->isVisible())
                mWaitGifWidget->resize(size());
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void HID_API::showEvent(QShowEvent *event)
{
    if (QTitleWin *title = titleWinInstance())
        title->setTitleiconHidden(false);
    QWidget::showEvent(event);
}

void HID_API::hideEvent(QHideEvent *event)
{
    if (QTitleWin *title = titleWinInstance())
        title->setTitleiconHidden(true);
    QWidget::hideEvent(event);
}

void HID_API::on_RefreshLangual()
{
    if (mWaitGifWidget)
        mWaitGifWidget->RefreshLangual();
}

void HID_API::on_Set_KeyBoard_Keys(QString ConfigFile, int leve, bool disp, bool Fnkey, bool Reset)
{
    emit Signal_KeyBoard_Keys_Chenge(ConfigFile, uchar(leve), disp, Fnkey, Reset);
}
