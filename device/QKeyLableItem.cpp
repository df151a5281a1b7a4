#include "QKeyLableItem.h"
#include "ui_QKeyLableItem.h"

#include "Battery.h"
#include "DeviceRecord.h"
#include "HID_API.h"
#include "MouseDpiState.h"
#include "device/files/ProductCatalogue.h"
#include "base/CommonHelpers.h"
#include "frame/AppFont.h"
#include "frame/MainWidget.h"
#include "frame/QLeftMenuPop.h"
#include "base/QXM_Process.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTabWidget>

namespace {

constexpr int TextMouse = 16;
constexpr int TextMouseFailed = 297;
constexpr int TextOfflineLink = 299;
constexpr int TextWired = 300;
constexpr int TextWireless = 301;
constexpr int TextReadFailed = 329;
constexpr int TextConnected = 331;
constexpr int TextUnconnected = 332;
constexpr int AfterOpenWaitMs = 1000;

// Counts the pages that card clicks have opened: a click's flow that sees another one open a page
// inside its waits (a second click on a card, queued before the first was handled) leaves the
// user on that page instead of opening its own over it.
quint64 g_pagesOpened = 0;
// The status bar's gaps as the card is drawn, and the least they shrink to.
constexpr int StatusSpacing = 20;
constexpr int StatusLeftMargin = 20;
constexpr int StatusRightMargin = 25;
constexpr int StatusLeastGap = 4;
constexpr int StatusSpacerWidth = 10;

const char *const UsbIconSheet =
    "QCheckBox{spacing: 5px;color: white;} QCheckBox::indicator{width:20px; height:20px; "
    "image: url(:/new/prefix1/Imges/HID_API/icons8_usb_on_25px.png);}";
const char *const WifiIconSheet =
    "QCheckBox{spacing: 5px;color: white;} QCheckBox::indicator{width:20px; height:20px; "
    "image: url(:/new/prefix1/Imges/HID_API/icons8_wifi_25px_1.png);}";
const char *const DotSheet =
    "QCheckBox{spacing: 5px;color: white;} QCheckBox::indicator{border:0px solid rgb(255,255,255);  "
    "background-color:%1; border-radius:5px; width:10px; height:10px;}";

// Notices go through the page's notice signal, which the main window shows bottom right.
void notice(const QString &title, const QString &body)
{
    if (HID_API *api = GETUSBINSTANCE())
        api->showNotice(title, body);
}

} // namespace

QKeyLableItem::QKeyLableItem(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::QKeyLableItem)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    setAppFont(ui->ConnectIcon, 12);
    setAppFont(ui->ConnectTypIcon, 12);
    connect(ui->DeviceName, &QPushButton::clicked, this, &QKeyLableItem::on_test);
    ui->insideWidget->installEventFilter(this);
    ui->LablePictue->installEventFilter(this);
    ui->BottomWidget->installEventFilter(this);
    ui->But_Pow->hide();
    if (MainWidget *main = GETMAININSTANCE())
        connect(main, &MainWidget::LangualChange, this, &QKeyLableItem::on_LanguageChange);
}

QKeyLableItem::~QKeyLableItem()
{
    delete ui;
}

QLabel *QKeyLableItem::pictureLabel() const { return ui->LablePictue; }
QPushButton *QKeyLableItem::nameButton() const { return ui->DeviceName; }
QCheckBox *QKeyLableItem::connectIcon() const { return ui->ConnectIcon; }
QCheckBox *QKeyLableItem::connectTypeIcon() const { return ui->ConnectTypIcon; }
Battery *QKeyLableItem::batteryGauge() const { return ui->Pow_ICon; }
QWidget *QKeyLableItem::body() const { return ui->insideWidget; }

void QKeyLableItem::setCardImage(const QImage &image)
{
    mImage = image;
    showCardPicture(false);
}

void QKeyLableItem::showCardPicture(bool scaledForMouse)
{
    QPixmap pixmap = QPixmap::fromImage(mImage);
    if (scaledForMouse && !pixmap.isNull())
        pixmap = pixmap.scaled(pixmap.width() * 6 / 10, pixmap.height() * 6 / 10, Qt::IgnoreAspectRatio,
                               Qt::FastTransformation);
    ui->LablePictue->setPixmap(pixmap);
}

void QKeyLableItem::On_UpdataConnect()
{
    const std::shared_ptr<DeviceRecord> record = deviceRecord();
    if (!record)
        return;
    const uchar link = record->link.load();

    switch (link) {
    case LinkUnknown:
    case LinkWired:
        ui->ConnectTypIcon->setStyleSheet(QLatin1String(UsbIconSheet));
        ui->ConnectTypIcon->setText(textById(TextWired));
        break;
    case LinkWirelessOnline:
    case LinkWirelessOffline:
        ui->ConnectTypIcon->setStyleSheet(QLatin1String(WifiIconSheet));
        ui->ConnectTypIcon->setText(textById(TextWireless));
        break;
    default:
        ui->ConnectTypIcon->setStyleSheet(QString());
        ui->ConnectTypIcon->setText(QString());
        break;
    }

    switch (link) {
    case LinkWired:
    case LinkWirelessOnline:
        ui->ConnectIcon->setStyleSheet(QString::fromLatin1(DotSheet).arg(QLatin1String("#30d500")));
        ui->ConnectIcon->setText(textById(TextConnected));
        break;
    case LinkUnknown:
    case LinkWirelessOffline:
        ui->ConnectIcon->setStyleSheet(QString::fromLatin1(DotSheet).arg(QLatin1String("#F9091F")));
        ui->ConnectIcon->setText(textById(TextUnconnected));
        break;
    default:
        ui->ConnectIcon->setStyleSheet(QString());
        ui->ConnectIcon->setText(QString());
        break;
    }
    // The veil follows the link.
    ui->insideWidget->update();
    fitStatusBar();

    if (link == LinkWirelessOnline)
        emit HidItem(this, false);
    else if (link == LinkWirelessOffline)
        emit HidItem(this, true);
}

void QKeyLableItem::On_UpdataProduct()
{
    const std::shared_ptr<DeviceRecord> record = deviceRecord();
    if (!record)
        return;
    const QString code = record->modelCode();
    if (code.isEmpty())
        return;
    // The product the device was recognised as, where the catalogue gives its code to several.
    const ProductRecord product = productRecordForDevice(code, record->productDir());
    // A code the catalogue does not know leaves the card as it was.
    if (product.isEmpty())
        return;
    dirpath = product.ProductDir;
    record->setProductName(product.ProductName);
    record->setProductDir(product.ProductDir);
    mImage = product.smallPicture;
    showCardPicture(record->kind != YKEYBORD);
    ui->DeviceName->setText(dirpath);
}

void QKeyLableItem::On_UpPowvalue()
{
    const std::shared_ptr<DeviceRecord> record = deviceRecord();
    if (!record)
        return;
    if (record->link.load() == LinkWirelessOnline) {
        ui->Pow_ICon->show();
        ui->Pow_ICon->setValue(int(record->batteryLevel.load()));
    } else {
        ui->Pow_ICon->hide();
    }
    fitStatusBar();
}

void QKeyLableItem::on_LanguageChange()
{
    const std::shared_ptr<DeviceRecord> record = deviceRecord();
    if (!record)
        return;
    const uchar link = record->link.load();
    switch (link) {
    case LinkWirelessOnline:
    case LinkWirelessOffline:
        ui->ConnectTypIcon->setText(textById(TextWireless));
        break;
    case LinkUnknown:
    case LinkWired:
        ui->ConnectTypIcon->setText(textById(TextWired));
        break;
    default:
        break;
    }
    // The connection text too, or the card would speak two languages until the next link event.
    // Only the texts change: no dot, veil or signal, which follow link events.
    switch (link) {
    case LinkWired:
    case LinkWirelessOnline:
        ui->ConnectIcon->setText(textById(TextConnected));
        break;
    case LinkUnknown:
    case LinkWirelessOffline:
        ui->ConnectIcon->setText(textById(TextUnconnected));
        break;
    default:
        break;
    }
    fitStatusBar();
}

void QKeyLableItem::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    showCardPicture(false);
}

bool QKeyLableItem::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == ui->insideWidget || watched == ui->LablePictue) && event->type() == QEvent::MouseButtonPress) {
        const std::shared_ptr<DeviceRecord> record = deviceRecord();
        const uchar link = record ? record->link.load() : uchar(LinkUnknown);
        // A receiver keyboard asleep at start-up is checked against no catalogue entry: it may wake
        // with a code the catalogue does not know, which names no product and no page to open.
        if (!record || link == LinkUnknown || link == LinkWirelessOffline || record->modelCode().isEmpty()
            || dirpath.isEmpty()) {
            notice(QString(), textById(TextOfflineLink));
        } else if (watched == ui->insideWidget && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            // Queued: the click waits with events, and the card may leave meanwhile; the press
            // must not go on to a body that was deleted under it.
            QMetaObject::invokeMethod(this, &QKeyLableItem::on_test, Qt::QueuedConnection);
        }
    } else if (watched == ui->BottomWidget
               && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        fitStatusBar();
    } else if (watched == ui->insideWidget && event->type() == QEvent::Paint) {
        const std::shared_ptr<DeviceRecord> record = deviceRecord();
        const uchar link = record ? record->link.load() : uchar(LinkWired);
        if (link == LinkUnknown || link == LinkWirelessOffline) {
            // Drawn over the body's background and under its children.
            QPainter painter(ui->insideWidget);
            painter.fillRect(ui->insideWidget->rect(), QColor(0, 1, 2, 140));
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The card's width comes from the list (three to a row), not from its texts. In some languages
// the connection text, the link type and the battery gauge need more than the bar leaves them
// between its wide gaps, and the texts were cut ("Connected Dev", "wire"): the gaps then narrow,
// evenly, as far as the texts need. Whatever changes the bar's texts or hides or shows the gauge
// fits it itself: a card out of sight (the list behind another page, a receiver keyboard asleep)
// asks for no new layout after the first change, so a second one (a language switched twice, a
// keyboard that sleeps and wakes) left the gaps of the texts before.
void QKeyLableItem::fitStatusBar()
{
    auto *bar = qobject_cast<QHBoxLayout *>(ui->BottomWidget->layout());
    if (!bar)
        return;
    int needed = 0;
    int items = 0;
    QSpacerItem *spacer = nullptr;
    for (int i = 0; i < bar->count(); ++i) {
        QLayoutItem *item = bar->itemAt(i);
        if (QSpacerItem *s = item->spacerItem()) {
            spacer = s;
            ++items;
            continue; // it only takes what is left
        }
        if (item->isEmpty())
            continue; // a hidden widget takes no gap
        ++items;
        if (QWidget *w = item->widget())
            needed += qMax(w->minimumWidth(), qMin(w->sizeHint().width(), w->maximumWidth()));
    }
    const int gaps = qMax(0, items - 1);
    const int room = ui->BottomWidget->width() - needed;
    int spacing = StatusSpacing;
    int left = StatusLeftMargin;
    int right = StatusRightMargin;
    int spacerWidth = StatusSpacerWidth;
    if (room < left + right + gaps * spacing) {
        const int gap = qBound(StatusLeastGap, room / (gaps + 2), StatusSpacing);
        spacing = left = right = gap;
        spacerWidth = 0;
    }
    // Set only when they change: each change asks the bar for another layout pass.
    if (spacer && spacer->sizeHint().width() != spacerWidth) {
        spacer->changeSize(spacerWidth, spacer->sizeHint().height(), QSizePolicy::Expanding, QSizePolicy::Minimum);
        bar->invalidate();
    }
    if (bar->spacing() != spacing)
        bar->setSpacing(spacing);
    const QMargins margins(left, 0, right, 0);
    if (bar->contentsMargins() != margins)
        bar->setContentsMargins(margins);
}

void QKeyLableItem::on_test()
{
    if (leftMenuPopInstance())
        return;
    writeLog(QStringLiteral(
        "QKeyLableItem  GETUSBINSTANCE-> on_ItemList_itemClicked(this,mouseonline,mouseConfig,ReadRetult);"));

    QPointer<HID_API> api = GETUSBINSTANCE();
    QPointer<MainWidget> main = GETMAININSTANCE();
    std::shared_ptr<DeviceRecord> record = deviceRecord();
    // Without a device or a product there is no page to open.
    if (!api || !record || record->modelCode().isEmpty() || dirpath.isEmpty()) {
        notice(QString(), textById(TextOfflineLink));
        return;
    }

    // Nothing of the card or of its record is used across the waits below: the device may leave
    // and its card go while they run. The device is looked up again by its id afterwards.
    const quint32 id = mDeviceId;
    const quint64 opened = g_pagesOpened;
    const QString dir = dirpath;
    const uchar kind = record->kind;
    const uchar link = record->link.load();
    record.reset();

    // The user may leave the device list while the flow waits (the read ends before the wait does
    // and lifts the busy overlay, so the menu can take them to the settings page): a page opened
    // then would take them away from where they went, with the menu button still up on it.
    const auto stillOnTheList = [&main, &api] {
        return main && api && main->pageContainer()->currentWidget() == static_cast<QWidget *>(api.data());
    };
    bool mouseOnline = true;
    MouseDpiState mouseConfig;
    bool readResult = false;
    api->on_ItemList_itemClicked(this, mouseOnline, mouseConfig, readResult);
    if (main)
        main->on_Show_busy_Status(true);

    if (kind == YKEYBORD) {
        bool ended = true;
        if (link == LinkWired || link == LinkWirelessOnline)
            ended = api->waitForConfigRead(id);
        const std::shared_ptr<DeviceRecord> now = api ? api->deviceById(id) : nullptr;
        // A wireless keyboard that fell asleep during the wait has had its pages closed already
        // (the link event of the current device does that): its page is not opened after the
        // fact, for a keyboard that takes nothing. It fails as a read that lost the link does.
        // Likewise one asleep already at the click, its card not yet hidden: its page opened with
        // no read, and a key painted there showed a colour the keyboard never got.
        const bool wentOffline = now && now->link.load() == LinkWirelessOffline;
        if (!now || !main || api->currentDevice() != now || opened != g_pagesOpened || !stillOnTheList()) {
            // The device left, or another click made its device current meanwhile, or opened
            // the page meanwhile, or the user went to another page: it is not opened over the
            // page the user has.
            writeLog(QStringLiteral("QKeyLableItem open of device %1 abandoned").arg(id));
        } else if (ended && now->configRead.load() != 0 && !wentOffline) {
            writeLog(QStringLiteral("QKeyLableItem GETMAININSTANCE->toKeybordEditPage(dirpath);"));
            ++g_pagesOpened;
            main->toKeybordEditPage(dir);
        } else {
            main->showMessageBox(QColor(178, 179, 180), textById(TextReadFailed), true);
        }
    } else if (kind == YMOUSE && mouseOnline) {
        const std::shared_ptr<DeviceRecord> now = api ? api->deviceById(id) : nullptr;
        // A receiver mouse that fell asleep during the reads has had its pages closed already (the
        // link event of the current device does that): its page is not opened after the fact, for
        // a mouse that takes nothing. It fails as a read that lost the link does.
        const bool wentOffline = now && link == LinkWirelessOnline && now->link.load() == LinkWirelessOffline;
        if (!readResult || mouseConfig.levels.isEmpty() || wentOffline) {
            notice(textById(TextMouse), textById(TextMouseFailed));
        } else if (now && main && api->currentDevice() == now && opened == g_pagesOpened && stillOnTheList()) {
            ++g_pagesOpened;
            main->toMouseEditPage(dir);
            main->setDpiPageLevels(mouseConfig.levels, mouseConfig.currentLevel);
            main->setDpiPageRateButton(mouseConfig.reportRate);
            main->setDpiPageLiftButton(mouseConfig.lift);
        }
    }

    waitWithEvents(AfterOpenWaitMs);
    if (main)
        main->on_Hide_busy_Status();
}
