#include "QKeyBoradConfigSet.h"
#include "ui_QKeyBoradConfigSet.h"

#include "AppFont.h"
#include "base/QXM_Process.h"
#include "device/HID_API.h"
#include "device/QHid_Threads_Manage.h"
#include "device/QKeyBoradMApMange.h"
#include "frame/MainWidget.h"

#include <QListView>

#include <cstdlib>

namespace {

constexpr int ImageLength = 520;
constexpr int SleepByte = 32;
constexpr int ReportRateByte = 9;
constexpr int TopSpeedByte = 11;
constexpr int WinLockByte = 23;

// Sleep time per item, in units of 30 s; 255 never.
constexpr uchar SleepValues[] = {1, 2, 3, 4, 10, 20, 30, 40, 255};

const char *const ListViewSheet =
    "QListView{background-color: rgb(30, 30, 30); color: rgb(230, 230, 230); border:none; outline:none;}"
    "QListView::item{min-height:35px;}"
    "QListView::item:hover{background-color: rgba(24, 156, 243, 100);}"
    "QListView::item:selected{background-color: rgb(48, 82, 132);}";

} // namespace

QKeyBoradConfigSet::QKeyBoradConfigSet(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::QKeyBoradConfigSet)
{
    ui->setupUi(this);
    for (QLabel *title : {ui->SleepLabel, ui->ReportRateLabel, ui->DebbounceLabel, ui->SystimeLabel, ui->LockWinLabel})
        setAppFont(title, 20);
    for (QLabel *info : {ui->SleepInfolabel, ui->ReportRateInfolabel, ui->DebbounceInfoLabel, ui->SystimeInfolabel,
                         ui->LockWinInfolabel})
        setAppFont(info, 15);
    for (QComboBox *combo : {ui->SleepCombox, ui->ReportRateCombox, ui->DebbounceCombox, ui->SystimeCombox,
                             ui->WinLockCombox}) {
        auto *view = new QListView(combo);
        view->setStyleSheet(QLatin1String(ListViewSheet));
        combo->setView(view);
        setAppFont(combo, 20);
        connect(combo, QOverload<int>::of(&QComboBox::activated), this, &QKeyBoradConfigSet::on_Comboxactivated);
    }
    if (MainWidget *main = GETMAININSTANCE())
        connect(main, &MainWidget::LangualChange, this, &QKeyBoradConfigSet::on_LangualChange);
    HID_API *api = GETUSBINSTANCE();
    if (QHid_Threads_Manage *manage = api ? api->threadsManage() : nullptr)
        connect(this, &QKeyBoradConfigSet::KeyBoradConfigPramChange, manage,
                &QHid_Threads_Manage::on_KeyBoradConfigPramChange);
    on_LangualChange();
}

QKeyBoradConfigSet::~QKeyBoradConfigSet()
{
    delete ui;
}

QComboBox *QKeyBoradConfigSet::sleepCombo() const { return ui->SleepCombox; }
QComboBox *QKeyBoradConfigSet::reportRateCombo() const { return ui->ReportRateCombox; }
QComboBox *QKeyBoradConfigSet::topSpeedCombo() const { return ui->DebbounceCombox; }
QComboBox *QKeyBoradConfigSet::macModeCombo() const { return ui->SystimeCombox; }
QComboBox *QKeyBoradConfigSet::winLockCombo() const { return ui->WinLockCombox; }

void QKeyBoradConfigSet::setMacModeAvailable(bool available)
{
    ui->SystimeCombox->setEnabled(available);
    // A keyboard whose layout offers no Mac mode has no value to show: the box kept what it showed
    // for the keyboard before, greyed.
    if (!available)
        ui->SystimeCombox->setCurrentIndex(-1);
}

QKeyBoradMApMange *QKeyBoradConfigSet::currentKeyMap()
{
    HID_API *api = GETUSBINSTANCE();
    const std::shared_ptr<DeviceRecord> device = api ? api->currentDevice() : nullptr;
    return device ? device->keyMap() : nullptr;
}

void QKeyBoradConfigSet::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    readConfig();
}

void QKeyBoradConfigSet::readConfig()
{
    HID_API *api = GETUSBINSTANCE();
    const std::shared_ptr<DeviceRecord> device = api ? api->currentDevice() : nullptr;
    QKeyBoradMApMange *keys = device ? device->keyMap() : nullptr;
    // Without a keyboard the boxes stay as they are.
    uchar *image = keys ? keys->copyConfigBlock(ImageLength) : nullptr;
    if (!image)
        return;
    // A value that matches no item leaves its box as it was, which is only this keyboard's own
    // earlier value if the boxes were last loaded from this keyboard: after another keyboard's
    // values, or on the first show (the boxes hold the form's first items, which no keyboard
    // gave), such a box is cleared rather than show what the keyboard does not hold.
    // A keyboard that has left since counts as another one.
    const bool notLoadedFromThisKeyboard = !m_keyboardShown || m_shownKeyboard.lock() != device;
    m_shownKeyboard = device;
    m_keyboardShown = true;
    if (ui->SystimeCombox->isEnabled()) {
        const int ios = api->modeByteOffset.load();
        ui->SystimeCombox->setCurrentIndex(image[ios] == api->macModeValue.load() ? 0 : 1);
    }

    if (image[WinLockByte] == 1)
        ui->WinLockCombox->setCurrentIndex(0);
    else if (image[WinLockByte] == 0)
        ui->WinLockCombox->setCurrentIndex(1);
    else if (notLoadedFromThisKeyboard)
        ui->WinLockCombox->setCurrentIndex(-1);

    if (image[TopSpeedByte] == 0)
        ui->DebbounceCombox->setCurrentIndex(0);
    else if (image[TopSpeedByte] >= 2)
        ui->DebbounceCombox->setCurrentIndex(1);
    else if (notLoadedFromThisKeyboard)
        ui->DebbounceCombox->setCurrentIndex(-1);

    int sleep = notLoadedFromThisKeyboard ? -1 : ui->SleepCombox->currentIndex();
    for (int i = 0; i < int(sizeof SleepValues); ++i) {
        if (image[SleepByte] == SleepValues[i]) {
            sleep = i;
            break;
        }
    }
    ui->SleepCombox->setCurrentIndex(sleep);

    const uchar rate = image[ReportRateByte];
    ui->ReportRateCombox->setCurrentIndex(rate == 1 ? 2 : (rate == 2 ? 1 : 0));
    std::free(image);
}

void QKeyBoradConfigSet::on_Comboxactivated(int index)
{
    auto *combo = qobject_cast<QComboBox *>(sender());
    QKeyBoradMApMange *keys = currentKeyMap();
    // Without a keyboard nothing is patched or sent.
    uchar *image = keys && combo ? keys->copyConfigBlock(ImageLength) : nullptr;
    if (!image)
        return;
    if (combo == ui->SleepCombox) {
        if (index >= 0 && index < int(sizeof SleepValues))
            image[SleepByte] = SleepValues[index];
    } else if (combo == ui->ReportRateCombox) {
        image[ReportRateByte] = index == 1 ? 2 : (index == 2 ? 1 : 3);
    } else if (combo == ui->DebbounceCombox) {
        if (index == 0)
            image[TopSpeedByte] = 0;
        else if (index == 1)
            image[TopSpeedByte] = 2;
    } else if (combo == ui->SystimeCombox) {
        HID_API *api = GETUSBINSTANCE();
        const int ios = api->modeByteOffset.load();
        image[ios] = index == 0 ? api->macModeValue.load() : (index == 1 ? api->winModeValue.load() : 0);
    } else if (combo == ui->WinLockCombox) {
        if (index == 0)
            image[WinLockByte] = 1;
        else if (index == 1)
            image[WinLockByte] = 0;
    }
    keys->setConfigBlock(image, ImageLength, false);
    if (receivers(SIGNAL(KeyBoradConfigPramChange(uchar*))) > 0)
        emit KeyBoradConfigPramChange(image);
    else
        std::free(image);
}

void QKeyBoradConfigSet::on_LangualChange()
{
    ui->SleepLabel->setText(textById(77) + textById(161));
    ui->SleepInfolabel->setText(textById(318));
    ui->ReportRateLabel->setText(textById(319));
    ui->ReportRateInfolabel->setText(textById(320));
    ui->DebbounceLabel->setText(textById(321));
    ui->DebbounceInfoLabel->setText(textById(322));
    ui->SystimeLabel->setText(textById(327));
    ui->SystimeInfolabel->setText(textById(328));
    ui->LockWinLabel->setText(textById(325));
    ui->LockWinInfolabel->setText(textById(326));

    const QString minute = textById(129);
    const QString second = textById(130);
    // A refill changes the captions only: each box keeps its item (an emptied box stays empty),
    // so that a value matching no item is not shown as the first item afterwards. The first fill
    // starts on the first item.
    const int sleep = ui->SleepCombox->count() > 0 ? ui->SleepCombox->currentIndex() : 0;
    ui->SleepCombox->clear();
    setAppFont(ui->SleepCombox, 20);
    ui->SleepCombox->addItems({QStringLiteral("30") + second, QStringLiteral("1") + minute,
                               QStringLiteral("90") + second, QStringLiteral("2") + minute,
                               QStringLiteral("5") + minute, QStringLiteral("10") + minute,
                               QStringLiteral("15") + minute, QStringLiteral("20") + minute, textById(335)});
    ui->SleepCombox->setCurrentIndex(sleep);
    for (QComboBox *combo : {ui->DebbounceCombox, ui->SystimeCombox, ui->WinLockCombox}) {
        const int item = combo->count() > 0 ? combo->currentIndex() : 0;
        combo->clear();
        setAppFont(combo, 20);
        combo->addItems({textById(316), textById(98)});
        combo->setCurrentIndex(item);
    }
}
