// The keyboard page's navigation and feedback: the four views with their title and the firmware
// line, the notice under the on-screen keyboard, the left tabs and the macro list, the key
// information popup, the colour of one clicked key and the start of a new macro.

#include "QLStyleKeybordTabWidget.h"
#include "ui_QLStyleKeybordTabWidget.h"

#include "QConfigList.h"
#include "QDisplayInformation.h"
#include "QLeftMuenTabWidget.h"
#include "QMultifunKeyBoard.h"
#include "QMultifunKeyButton.h"
#include "base/CommonHelpers.h"
#include "base/CurrentProduct.h"
#include "base/QXM_Process.h"
#include "device/HID_API.h"
#include "device/QHid_Report_Thread.h"
#include "device/QHid_Threads_Manage.h"
#include "device/QKeyBoradMApMange.h"
#include "base/KeepBusyGuard.h"
#include "frame/MainWidget.h"
#include "macros/QGenerateFile.h"

#include <QButtonGroup>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <cstdlib>
#include <memory>

namespace {

constexpr int TextMusicWiredOnly = 309;
constexpr int TextRightClickRestores = 330;
constexpr int TextNoPreview = 291;
constexpr int TextParametersOnly = 298;
// The longest the page waits for a DIY upload before it lets the user go on. A last resort against
// a keyboard that never answers, not a step of the flow: it runs on real time, whatever the clock's
// scale, so a slow machine never cuts an upload short.
constexpr int LongestDiyUploadMs = 10000;
constexpr uchar DiyWriteCommand = 0x06;
// The key popup: its least size, and how far beside the pointer it opens.
constexpr int PopupMinWidth = 130;
constexpr int PopupMinHeight = 70;
constexpr int PopupOffsetX = 16;
constexpr int PopupOffsetY = 20;

} // namespace

void QLStyleKeybordTabWidget::on_butlefit_on_buttonClicked(QAbstractButton *but)
{
    if (!but)
        return;
    QPointer<QLStyleKeybordTabWidget> self(this);
    ui->LightModelWidget->setVisible(but == ui->ButLight);
    ui->label->setVisible(but == ui->ButBora);
    ui->LevaCombox->setVisible(but == ui->ButBora);
    if (but == ui->ButLight) {
        ui->MainTabWidget->setCurrentIndex(0);
        ui->EffctAndKeyboardTab->setCurrentIndex(0);
        ui->TopLabel->setText(textById(187) + textById(161));
        // The lighting view comes back on the sub-page it left: on the music one the board goes back
        // to its music mode, or the music tab would show a running effect while nothing lights.
        emit PageChange(ui->ButAudionLight->isChecked() ? 2 : 1);
    } else if (but == ui->ButBora) {
        ui->MainTabWidget->setCurrentIndex(0);
        ui->EffctAndKeyboardTab->setCurrentIndex(1);
        ui->TopLabel->setText(textById(190));
        emit PageChange(0);
    } else if (but == ui->ButKeyFour) {
        ui->MainTabWidget->setCurrentIndex(2);
        ui->TopLabel->setText(textById(333));
    } else if (but == ui->ButSysSet) {
        ui->MainTabWidget->setCurrentIndex(3);
        ui->TopLabel->setText(textById(205));
        HID_API *api = GETUSBINSTANCE();
        QHid_Report_Thread *thread = api ? api->HIdAsynThreadCunrrt.data() : nullptr;
        const std::shared_ptr<DeviceRecord> device = thread ? thread->deviceRecord() : nullptr;
        if (!device) {
            ui->widget->hide();
        } else if (device->link.load() == LinkWired) {
            ui->label_4->setText(QStringLiteral("固件版本: V1.%1.%2")
                                     .arg(device->firmwareVersion & 0xFF, 0, 16)
                                     .arg(device->firmwareVersion >> 8, 0, 16));
        } else {
            ui->label_4->setText(QStringLiteral("固件版本: V 2.4G - 1.0"));
        }
    }
    // PageChange waits with events while the on-screen keyboard changes mode.
    if (self)
        on_RestDispText(0);
}

void QLStyleKeybordTabWidget::on_RestDispText(int)
{
    QString notice;
    if (ui->ButLight->isChecked()) {
        if (ui->ButAudionLight->isChecked()) {
            HID_API *api = GETUSBINSTANCE();
            const std::shared_ptr<DeviceRecord> device = api ? api->currentDevice() : nullptr;
            if (!device || device->link.load() != LinkWired)
                notice = textById(TextMusicWiredOnly);
        }
    } else if (ui->ButBora->isChecked()) {
        notice = textById(TextRightClickRestores);
    }
    ui->DispInfoLabel->setText(notice);
}

void QLStyleKeybordTabWidget::on_DispNotEffct(bool op)
{
    ui->DispInfoLabel->setText(op ? textById(TextNoPreview) + QStringLiteral("\n") + textById(TextParametersOnly)
                                  : QString());
}

void QLStyleKeybordTabWidget::on_TabBarClicked(int buttonid)
{
    ui->KeyBoradValueWdiget->setCurrentIndex(buttonid);
    if (buttonid == 2)
        refreshMacroList();
}

void QLStyleKeybordTabWidget::refreshMacroList()
{
    QWidget *page = ui->KeyBoradValueWdiget->widget(2);
    QConfigList *list = page ? page->findChild<QConfigList *>() : nullptr;
    if (!list)
        return;
    MainWidget *main = GETMAININSTANCE();
    list->refillMacroRows(main ? main->productDirPath() : productFolderPath(currentProductName()));
}

// ---- key information popup -------------------------------------------------------------------------------

void QLStyleKeybordTabWidget::showKeyInfoPopup(QString keyObjectName, QString functionText)
{
    if (mKeyInfoPopup)
        return;
    auto *popup = new QDisplayInformation(nullptr);
    const int underscore = keyObjectName.lastIndexOf(QLatin1Char('_'));
    popup->setTexts(functionText, underscore < 0 ? keyObjectName : keyObjectName.mid(underscore + 1));
    // At least its usual size, and as large as its two lines need.
    popup->adjustSize();
    const QSize size = popup->size().expandedTo(QSize(PopupMinWidth, PopupMinHeight));
    popup->setGeometry(QRect(keyInfoPopupPlace(QCursor::pos(), size), size));
    popup->show();
    mKeyInfoPopup = popup;
}

QPoint QLStyleKeybordTabWidget::keyInfoPopupPlace(const QPoint &cursor, const QSize &size)
{
    // Below and right of the pointer; on the other side of it where the screen ends. It never
    // lies under the pointer, so the key keeps the pointer while the popup is up.
    const QScreen *screen = QGuiApplication::screenAt(cursor);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    QPoint at = cursor + QPoint(PopupOffsetX, PopupOffsetY);
    if (room.isValid()) {
        if (at.x() + size.width() - 1 > room.right())
            at.setX(qMax(room.left(), cursor.x() - PopupOffsetX - size.width()));
        if (at.y() + size.height() - 1 > room.bottom())
            at.setY(qMax(room.top(), cursor.y() - PopupOffsetY - size.height()));
        // Still over the pointer (a screen smaller than the popup): beside it on the right.
        if (QRect(at, size).contains(cursor))
            at.setX(cursor.x() + PopupOffsetX);
    }
    return at;
}

void QLStyleKeybordTabWidget::hideKeyInfoPopup()
{
    if (!mKeyInfoPopup)
        return;
    QDisplayInformation *popup = mKeyInfoPopup.data();
    mKeyInfoPopup = nullptr;
    popup->hide();
    delete popup;
}

// ---- the colour of one clicked key ------------------------------------------------------------------------

bool QLStyleKeybordTabWidget::uploadDiyColorMap(quint32 deviceId)
{
    HID_API *api = GETUSBINSTANCE();
    QPointer<QHid_Threads_Manage> manage = api ? api->threadsManage() : nullptr;
    if (!manage || !api->deviceById(deviceId))
        return false;
    QPointer<MainWidget> main = GETMAININSTANCE();
    if (main)
        main->on_Show_busy_Status(true);
    bool ended = false;
    bool ok = false;
    {
        // The overlay stays up for the whole upload, whoever else hides it meanwhile.
        std::unique_ptr<KeepBusyGuard> hold(main ? new KeepBusyGuard(main.data()) : nullptr);
        QEventLoop loop;
        connect(manage.data(), &QHid_Threads_Manage::DiyColorMapUploaded, &loop, [&](uint id, bool result) {
            if (id != deviceId)
                return;
            ended = true;
            ok = result;
            loop.quit();
        });
        // A request dropped with its device ends when the dispatcher runs dry.
        connect(manage.data(), &QHid_Threads_Manage::Idle, &loop, [&] {
            if (!manage || manage->isIdle())
                loop.quit();
        });
        connect(manage.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, &loop, [&] {
            writeLog(QStringLiteral("keyboard page: the DIY colour upload did not end in time"));
            loop.quit();
        });
        guard.start(LongestDiyUploadMs);
        manage->on_UploadDiyColorMap(deviceId);
        if (!ended)
            loop.exec();
    }
    if (main)
        main->on_Hide_busy_Status();
    return ended && ok;
}

void QLStyleKeybordTabWidget::on_Add_DiyLightSiganl(QMultifunKeyButton *but)
{
    if (!but)
        return;
    HID_API *api = GETUSBINSTANCE();
    // The map written and the keyboard it goes to are one and the same device.
    const std::shared_ptr<DeviceRecord> device = api ? api->currentDevice() : nullptr;
    QKeyBoradMApMange *keys = device ? device->keyMap() : nullptr;
    if (!keys)
        return; // no keyboard: nothing is sent
    const int i = but->Diypos;
    const int n = mDiyNum;
    if (!but->diyPaintable || !QMultifunKeyBoard::diyFits(i, n)) {
        writeLog(QStringLiteral("key %1: DIY position %2 with %3 entries per colour lies outside the DIY map, not painted")
                     .arg(but->objectName(), QString::number(i), QString::number(n)));
        return;
    }
    uchar *image = keys->copyDiyColorMap(QKeyBoradMApMange::MapLength);
    if (!image)
        return;
    const QColor colour = but->buttonColor();
    image[i] = uchar(colour.red());
    image[i + n] = uchar(colour.green());
    image[i + 2 * n] = uchar(colour.blue());
    image[1] = DiyWriteCommand;
    // Stored at once: the next click, however quick, starts from this colour.
    keys->setDiyColorMap(image, QKeyBoradMApMange::MapLength, false);

    switch (device->link.load()) {
    case LinkWired:
        image[0] = device->reportId;
        if (!api->writeDeviceFeature(device.get(), image, QKeyBoradMApMange::MapLength)) {
            // The cache now holds a colour the keyboard did not take: as after any refused write,
            // the next opening reads the keyboard again rather than showing what never arrived.
            device->configRead = 0;
            writeLog(QStringLiteral("device %1: the colour of key %2 was not written")
                         .arg(device->deviceId)
                         .arg(but->objectName()));
        }
        break;
    case LinkWirelessOnline:
        uploadDiyColorMap(device->deviceId);
        break;
    default:
        // Asleep (heard before the page could leave): nothing is sent, and the cache holds a
        // colour the keyboard does not. Waking, the keyboard is read again at the next opening
        // rather than shown with a key it never got.
        device->configRead = 0;
        writeLog(QStringLiteral("device %1: the colour of key %2 was not sent, the keyboard is asleep")
                     .arg(device->deviceId)
                     .arg(but->objectName()));
        break;
    }
    std::free(image);
}

// ---- a new macro -------------------------------------------------------------------------------------------

void QLStyleKeybordTabWidget::on_toEditDefinepage()
{
    const quint64 serial = mLoadSerial;
    QPointer<QLStyleKeybordTabWidget> self(this);
    QString name;
    int runWay = 1;
    bool accepted = false;
    {
        QGenerateFile dialog(nullptr);
        accepted = dialog.execGetMacro(&name, &runWay);
    }
    if (!accepted || name.isEmpty())
        return;
    // The dialog ran its own event loop: a keyboard that left or fell asleep meanwhile took its
    // page with it (the window shows the device list), and no macro is started for it.
    MainWidget *main = GETMAININSTANCE();
    if (!self || serial != mLoadSerial || !main || main->pageContainer()->currentWidget() != static_cast<QWidget *>(this))
        return;
    main->on_TabChangeEditkeysDefinition(name, false);
    main->on_SetEditkeysDefinitionRunWay(runWay);
}
