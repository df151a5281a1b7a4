#include "QLightConfigWIdget.h"
#include "ui_QLightConfigWIdget.h"

#include "QEditColourDialog.h"
#include "QSliderAlter.h"
#include "base/CommonHelpers.h"
#include "base/CurrentProduct.h"
#include "base/QXM_Process.h"
#include "device/HID_API.h"
#include "device/QHid_Report_Thread.h"
#include "device/QHid_Threads_Manage.h"
#include "device/QKeyBoradMApMange.h"
#include "frame/AppFont.h"
#include "frame/HiddenTabs.h"
#include "base/KeepBusyGuard.h"
#include "frame/MainWidget.h"
#include "platform/Clock.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHash>
#include <QMouseEvent>
#include <QListWidgetItem>
#include <QPointer>
#include <QSettings>
#include <QTimer>

#include <cmath>
#include <cstdlib>

namespace {

QPointer<QLightConfigWIdget> g_lightPage;

// Waits of the page's flows, on the hub's clock.
constexpr int ClickWaitMs = 100;
constexpr int ClickSettleMs = 300;
constexpr int PaintingTimerMs = 100;
constexpr int ColourWaitMs = 100;
constexpr int SliderWaitMs = 200;
// The longest the page waits for its colour task before it lets the user go on.
constexpr int LongestColourTaskMs = 10000;
// Rows whose effect the preview is restarted for when the page is shown.
constexpr int PreviewRows = 20;
constexpr int TextNoPreview = 291;
// Effect names are drawn at this size; a name too long for its list is drawn smaller, down to the
// least size, rather than cut off.
constexpr int ItemFontPx = 20;
constexpr int LeastItemFontPx = 12;
// Room the list's item takes around its text: the item's own margins and the vertical scroll bar
// that a long list shows.
constexpr int ItemTextSlack = 14;

// What a settings object says about reading its file; empty when it read it (a missing file
// reads as empty and is no fault). A file that only partly parses keeps what parsed.
QString statusText(const QSettings &settings, const QString &path)
{
    switch (settings.status()) {
    case QSettings::NoError:
        return QString();
    case QSettings::AccessError:
        return QFileInfo(path).isDir() ? QStringLiteral("a folder stands in its place")
                                       : QStringLiteral("it cannot be read");
    case QSettings::FormatError:
        return QStringLiteral("it is not in INI form, read only as far as it parses");
    }
    return QStringLiteral("unknown status");
}

// The faults found per file with the file's size and time then. Qt parses a file again only when
// it changed and reports nothing on the openings in between, so a fault holds until the file
// changes; and it is logged once for that state of the file.
struct IniFault
{
    QString why;
    qint64 size = -1;
    QDateTime modified;
};

QHash<QString, IniFault> &iniFaults()
{
    static QHash<QString, IniFault> faults;
    return faults;
}

QSettings *openIni(const QString &path)
{
    auto *settings = new QSettings(path, QSettings::IniFormat);
    settings->setIniCodec("utf-8");
    const QFileInfo info(path);
    const QString why = statusText(*settings, path);
    QHash<QString, IniFault> &faults = iniFaults();
    const auto known = faults.constFind(path);
    const bool unchanged = known != faults.constEnd() && known->size == info.size()
        && known->modified == info.lastModified();
    if (why.isEmpty()) {
        if (!unchanged)
            faults.remove(path);
    } else if (!unchanged || known->why != why) {
        faults.insert(path, IniFault{why, info.size(), info.lastModified()});
        writeLog(QStringLiteral("%1: settings file damaged, %2").arg(logValue(path), why));
    }
    return settings;
}

} // namespace

// Why the settings file at `path` could not be read when it was last opened, as long as it has not
// changed since; empty when it could. The music tab asks it of "rhythmLight.ini".
QString settingsFileFault(const QString &path)
{
    const QHash<QString, IniFault> &faults = iniFaults();
    const auto known = faults.constFind(path);
    if (known == faults.constEnd())
        return QString();
    const QFileInfo info(path);
    return known->size == info.size() && known->modified == info.lastModified() ? known->why : QString();
}

namespace {

// Gives the item the list's font, smaller where its name would not fit the list's width (the
// English music names are longer than the list is wide). The list is never narrower than its
// least width, so what fits that fits in every window.
void fitItemFont(QListWidget *list, QListWidgetItem *item)
{
    const int room = list->minimumWidth() - 2 * list->frameWidth() - ItemTextSlack;
    int px = ItemFontPx;
    while (px > LeastItemFontPx && QFontMetrics(*appFont(px)).horizontalAdvance(item->text()) > room)
        --px;
    item->setFont(*appFont(px));
}

// The current keyboard's key-map buffers, or none.
QKeyBoradMApMange *currentKeyMap()
{
    HID_API *api = GETUSBINSTANCE();
    const std::shared_ptr<DeviceRecord> device = api ? api->currentDevice() : nullptr;
    return device ? device->keyMap() : nullptr;
}

// Rounds to the nearest multiple of 10, halves away from zero.
int snapToTen(int value)
{
    return int(std::lround(value / 10.0)) * 10;
}

} // namespace

QLightConfigWIdget *lightConfigPageInstance()
{
    // The lighting page lives in the window's keyboard page, built when something first asks for it.
    if (!g_lightPage) {
        if (MainWidget *main = GETMAININSTANCE())
            main->mKeybordTabWidget.get();
    }
    return g_lightPage.data();
}

QLightConfigWIdget::QLightConfigWIdget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::QLightConfigWIdget)
{
    ui->setupUi(this);
    ui->LightConfigWIdget->tabBar()->hide();
    // The tab is chosen from outside only (the keyboard page's mode buttons).
    keepTabKeysOut(ui->LightConfigWIdget);
    // An effect reaches the keyboard by a click on its row. With the keyboard focus a list moved
    // its selection by the arrow keys or a typed letter without one, and the page showed an effect
    // the keyboard did not run (its sliders then changed that one): the lists take no focus.
    for (QListWidget *effects : {ui->LightListWidget, ui->AudionLightWidget}) {
        effects->setFocusPolicy(Qt::NoFocus);
        // Likewise a right or middle press moved the selection without the click that sends the
        // effect: only the left button reaches the lists (see eventFilter).
        effects->viewport()->installEventFilter(this);
    }
    for (QLabel *title : {ui->Backlight_TypeTitle, ui->Backlight_SetTitle, ui->Audion_TypeTitle, ui->Audion_SetTitle,
                          ui->Tapelight_TypeTitle, ui->Tapelight_SetTitle})
        setAppFont(title, 20);
    for (QLabel *small : {ui->Backlight_Speed, ui->Backlight_Speed_Value, ui->Backlight_Lumin, ui->Back_Lumin_Value,
                          ui->Audion_light_Speed, ui->Audin_Gian_Value, ui->Audio_light_Lumin, ui->Audio_Smoot_Value,
                          ui->Tapelight_Speed, ui->Tapelight_Speed_Value, ui->Tapelight_Lumin, ui->Tape_Lumin_Value})
        setAppFont(small, 10);
    g_lightPage = this;

    for (QEditColourDialog *dialog : {ui->ColourWidget_Back, ui->ColourWidget_Audion, ui->ColourWidget_Tape}) {
        connect(dialog, &QEditColourDialog::ChickColorChange, this, &QLightConfigWIdget::on_ChickColorChange);
        connect(dialog, &QEditColourDialog::MoreColorChange, this, &QLightConfigWIdget::on_MoreColorChange);
    }
    for (QSlider *slider : {static_cast<QSlider *>(ui->Backlight_Slider), static_cast<QSlider *>(ui->Back_Slider_Lumin),
                            static_cast<QSlider *>(ui->Audin_Gian_Slider), static_cast<QSlider *>(ui->Audio_Slider_Smoot),
                            ui->Tapelight_Slider, ui->Tape_Slider_Lumin})
        connect(slider, &QSlider::sliderReleased, this, &QLightConfigWIdget::on_sliderReleased);
    connectDevice();
    connect(languageTableInstance(), &QXM_Process::LanguageChange, this, &QLightConfigWIdget::on_RefreshLangual);
    updateMusicDeviceState();
}

QLightConfigWIdget::~QLightConfigWIdget()
{
    // The children outlive the form's pointers: their last events must not reach the filter.
    ui->LightListWidget->viewport()->removeEventFilter(this);
    ui->AudionLightWidget->viewport()->removeEventFilter(this);
    delete ui;
}

void QLightConfigWIdget::connectDevice()
{
    HID_API *api = GETUSBINSTANCE();
    QHid_Threads_Manage *manage = api ? api->threadsManage() : nullptr;
    if (!manage)
        return; // changes then reach only the preview
    connect(this, &QLightConfigWIdget::KeyResetLightModel, manage, &QHid_Threads_Manage::on_KeyResetLightModel,
            Qt::UniqueConnection);
    connect(this, &QLightConfigWIdget::KeyResetLightModelColor, manage,
            &QHid_Threads_Manage::on_KeyResetLightModelColor, Qt::UniqueConnection);
    connect(this, QOverload<int, int, int>::of(&QLightConfigWIdget::KeyBoradLightSleep_Lumina), manage,
            &QHid_Threads_Manage::on_KeyBoradLightSleep_Lumina, Qt::UniqueConnection);
    connect(this, &QLightConfigWIdget::KeyBoradLightMColor, manage, &QHid_Threads_Manage::on_KeyBoradLightMColor,
            Qt::UniqueConnection);
}

QString QLightConfigWIdget::productFolder() const
{
    return productFolderPath(currentProductName());
}

QSettings *QLightConfigWIdget::openPageParamIni() const
{
    const QString folder = productFolder();
    return folder.isEmpty() ? nullptr : openIni(folder + QStringLiteral("/PageParam.ini"));
}

QSettings *QLightConfigWIdget::openRhythmLightIni() const
{
    const QString folder = productFolder();
    return folder.isEmpty() ? nullptr : openIni(folder + QStringLiteral("/rhythmLight.ini"));
}

bool QLightConfigWIdget::isPreviewSupported(int code) const
{
    if (code == EffectLightOff)
        return true;
    if (code < EffectFixedOn || code > EffectSelfDefine)
        return false;
    QSettings *ini = openRhythmLightIni();
    const int rows = ini ? ini->value(LightEffectNames::effectSectionName(code) + QStringLiteral("/Index_numble"), 0).toInt()
                         : 0;
    delete ini;
    return rows != -1;
}

// ---- loading ---------------------------------------------------------------------------------------

void QLightConfigWIdget::loadLightEffects(const QMap<uchar, KeyEffectRecord> &effects, const QString &musicList,
                                          short typIndex)
{
    Q_UNUSED(typIndex)
    mEffectTable = effects;
    mEffectCodes = QVector<uchar>::fromList(effects.keys()); // ascending, as the map keeps them
    ui->LightListWidget->clear();
    for (uchar code : qAsConst(mEffectCodes)) {
        auto *item = new QListWidgetItem(textById(code), ui->LightListWidget);
        fitItemFont(ui->LightListWidget, item);
        if (!isPreviewSupported(code))
            item->setToolTip(textById(TextNoPreview));
    }

    ui->AudionLightWidget->clear();
    mMusicCodes.clear();
    QString list = musicList;
    list.remove(QLatin1Char('@'));
    for (const QString &part : list.split(QLatin1Char('|'), Qt::KeepEmptyParts)) {
        const uint code = part.toUInt(); // not a number: 0
        mMusicCodes.append(code);
        auto *item = new QListWidgetItem(textById(int(code)), ui->AudionLightWidget);
        fitItemFont(ui->AudionLightWidget, item);
    }
    resetMusicPanel();
    ui->LightConfigWIdget->setCurrentIndex(BacklightTab);
}

void QLightConfigWIdget::on_RefreshLangual()
{
    for (int row = 0; row < ui->LightListWidget->count() && row < mEffectCodes.size(); ++row) {
        QListWidgetItem *item = ui->LightListWidget->item(row);
        item->setText(textById(mEffectCodes.at(row)));
        fitItemFont(ui->LightListWidget, item);
        if (!item->toolTip().isEmpty())
            item->setToolTip(textById(TextNoPreview));
    }
    for (int row = 0; row < ui->AudionLightWidget->count() && row < mMusicCodes.size(); ++row) {
        QListWidgetItem *item = ui->AudionLightWidget->item(row);
        item->setText(textById(int(mMusicCodes.at(row))));
        fitItemFont(ui->AudionLightWidget, item);
    }
    updateMusicDeviceState();
}

void QLightConfigWIdget::setTapelightEnabled(bool enabled)
{
    if (!enabled)
        ui->TabTapelightPage->setEnabled(false);
}

void QLightConfigWIdget::setLightPage(int index)
{
    ui->LightConfigWIdget->setCurrentIndex(index);
}

uchar QLightConfigWIdget::selectedLightEffect() const
{
    const int code = currentBacklightCode();
    return code < 0 ? 0 : uchar(code);
}

int QLightConfigWIdget::currentBacklightCode() const
{
    const int row = ui->LightListWidget->currentRow();
    if (row < 0 || row >= mEffectCodes.size())
        return -1;
    return mEffectCodes.at(row);
}

QString QLightConfigWIdget::editModelOf(int code) const
{
    return mEffectTable.value(uchar(code)).EditModel;
}

void QLightConfigWIdget::selectLightEffect(int code)
{
    if (mEffectCodes.isEmpty()) {
        // An empty table selects nothing; the controls that the previous keyboard's effect enabled
        // would otherwise stay enabled here and change nothing.
        applyBacklightEditAttributes(QString());
        return;
    }
    int row = code < 0 ? -1 : mEffectCodes.indexOf(uchar(code & 0xFF));
    if (row < 0)
        row = 0;
    ui->LightListWidget->setCurrentRow(row);
    const int selected = mEffectCodes.at(row);
    // The effect's controls are on the backlight tab, also when the music tab shows (a reset asked
    // for after music was chosen): read into the music tab, its colour and levels left the
    // backlight tab showing those of before the reset, which a slider release then sent back.
    applyBacklightEditAttributes(editModelOf(selected));
    readBacklightSettings();
    showPainting(selected);
    // The preview restarts only where it is seen. The page follows the keyboard also out of sight
    // (a reset asked for on the settings view, the hub hidden in the tray or minimised while a
    // keyboard opens): a preview started then animated a hidden board until the page came back,
    // and the page's own show restarts it anyway.
    if (isVisible() && !window()->isMinimized())
        runShowHandling();
}

// For the painted effect the on-screen keyboard paints and shows the keyboard's own colours; for
// "off" it stops painting.
void QLightConfigWIdget::showPainting(int code)
{
    if (code != EffectSelfDefine && code != EffectLightOff)
        return;
    emit ReSetStandardDiy(false);
    if (code != EffectSelfDefine)
        return;
    emit ReSetStandardDiy(true);
    // The keyboard keeps no colour of its own for this effect (the panel was given black): the panel
    // shows the colour the keys are painted with.
    if (ui->ColourWidget_Back->isColourEditEnabled())
        ui->ColourWidget_Back->setCurrentColour(uchar(mPaintColour.red()), uchar(mPaintColour.green()),
                                                uchar(mPaintColour.blue()));
    showDiyColours();
}

void QLightConfigWIdget::showDiyColours()
{
    HID_API *api = GETUSBINSTANCE();
    QHid_Report_Thread *thread = api ? api->HIdAsynThreadCunrrt.data() : nullptr;
    if (uchar *map = thread ? thread->deviceDiyColorMap() : nullptr) {
        emit DispDiyEffect(map);
        std::free(map);
    }
}

// ---- edit attributes and settings -------------------------------------------------------------------

void QLightConfigWIdget::setBacklightRowsEnabled(bool speed, bool brightness)
{
    for (QWidget *w : {static_cast<QWidget *>(ui->Backlight_Speed), static_cast<QWidget *>(ui->Backlight_Slider),
                       static_cast<QWidget *>(ui->Backlight_Speed_Value)})
        w->setEnabled(speed);
    for (QWidget *w : {static_cast<QWidget *>(ui->Backlight_Lumin), static_cast<QWidget *>(ui->Back_Slider_Lumin),
                       static_cast<QWidget *>(ui->Back_Lumin_Value)})
        w->setEnabled(brightness);
}

void QLightConfigWIdget::applyEditAttributes(const QString &editModel)
{
    const int tab = ui->LightConfigWIdget->currentIndex();
    if (tab == MusicTab) {
        applyMusicEditAttributes();
        return;
    }
    if (tab == BacklightTab)
        applyBacklightEditAttributes(editModel);
}

void QLightConfigWIdget::applyBacklightEditAttributes(const QString &editModel)
{
    bool speed = false;
    bool brightness = false;
    bool colour = false;
    bool multi = false;
    for (const QString &part : editModel.split(QLatin1Char(','))) {
        if (part == QLatin1String("EDIT_N"))
            break;
        if (part == QLatin1String("EDIT_A")) {
            speed = brightness = colour = multi = true;
            break;
        }
        if (part == QLatin1String("EDIT_M"))
            multi = true;
        else if (part == QLatin1String("EDIT_S"))
            speed = true;
        else if (part == QLatin1String("EDIT_L"))
            brightness = true;
        else if (part == QLatin1String("EDIT_C"))
            colour = true;
    }
    // Each control is set once, to what the effect allows: one disabled on the way, even for an
    // instant, hands the keyboard focus on (to the page's exit button), and the next Space or
    // Enter meant for the multicolour button or a colour field left the page.
    ui->ColourWidget_Back->setColourEditEnabled(colour);
    ui->ColourWidget_Back->setMultiColourEnabled(multi);
    setBacklightRowsEnabled(speed, brightness);
}

void QLightConfigWIdget::readLightSettings()
{
    const int tab = ui->LightConfigWIdget->currentIndex();
    if (tab == MusicTab) {
        readMusicSettings();
        return;
    }
    if (tab == BacklightTab)
        readBacklightSettings();
}

void QLightConfigWIdget::readBacklightSettings()
{
    const int code = currentBacklightCode();
    QKeyBoradMApMange *keys = currentKeyMap();
    uchar speed = 0, brightness = 0, R = 0, G = 0, B = 0;
    bool multi = false;
    // Without a keyboard, its buffers, or the effect in its table the controls stay as they are.
    if (code < 0 || !keys || !keys->readEffectSettings(short(code), &speed, &brightness, &multi, &R, &G, &B))
        return;
    if (ui->ColourWidget_Back->isColourEditEnabled())
        ui->ColourWidget_Back->setCurrentColour(R, G, B);
    if (ui->ColourWidget_Back->isMultiColourEnabled())
        ui->ColourWidget_Back->setMultiColourChecked(multi);
    // The labels show the level the slider ends at: a stored 0 is level 1, as the slider is.
    if (!ui->Backlight_Slider->isHidden()) {
        ui->Backlight_Slider->setValue(speed * 10);
        ui->Backlight_Speed_Value->setText(QString::number(ui->Backlight_Slider->value() / 10));
    }
    if (!ui->Back_Slider_Lumin->isHidden()) {
        ui->Back_Slider_Lumin->setValue(brightness * 10);
        ui->Back_Lumin_Value->setText(QString::number(ui->Back_Slider_Lumin->value() / 10));
    }
}

void QLightConfigWIdget::collectLightParams(int &MColour, QColor &colour, int &Speed, int &Luminance) const
{
    QEditColourDialog *dialog = ui->ColourWidget_Back;
    colour = dialog->isColourEditEnabled() ? dialog->currentColour() : QColor();
    MColour = dialog->isMultiColourEnabled() ? (dialog->isMultiColourChecked() ? 1 : 0) : -1;
    Speed = ui->Backlight_Slider->isHidden() ? -1 : ui->Backlight_Slider->value() / 10;
    Luminance = ui->Back_Slider_Lumin->isHidden() ? -1 : ui->Back_Slider_Lumin->value() / 10;
}

// ---- the user's changes -----------------------------------------------------------------------------

void QLightConfigWIdget::on_LightListWidget_itemClicked(QListWidgetItem *item)
{
    const int row = item ? ui->LightListWidget->row(item) : -1;
    if (row < 0 || row >= mEffectCodes.size())
        return;
    const uchar code = mEffectCodes.at(row);
    QPointer<QLightConfigWIdget> self(this);
    const int hides = mHides;
    showMainBusy();
    waitWithEvents(ClickWaitMs);
    // The effects may have been reloaded meanwhile (another keyboard opened): then the click is void.
    if (!self || row >= mEffectCodes.size() || mEffectCodes.at(row) != code) {
        hideMainBusy();
        return;
    }
    emit KeyResetLightModel(code);
    applyEditAttributes(editModelOf(code));
    readLightSettings();
    int MColour = 0, Speed = 0, Luminance = 0;
    QColor colour;
    collectLightParams(MColour, colour, Speed, Luminance);

    waitWithEvents(ClickSettleMs);
    if (!self) {
        hideMainBusy();
        return;
    }
    // The list takes no focus, so the colour panel keeps it through the click: Space on the
    // multicolour button inside the wait has changed the effect's settings on the keyboard, and
    // the preview shows them as the panel now does.
    if (currentBacklightCode() == code)
        collectLightParams(MColour, colour, Speed, Luminance);
    emit ReSetAudioEffectModel(code);
    emit ReSetRhythRectAndConfig(code);
    const bool single = MColour == 0;
    if (mHides == hides)
        emit ChangLightModel(code, MColour, Speed, Luminance, uchar(single ? colour.red() : 0),
                             uchar(single ? colour.green() : 0), uchar(single ? colour.blue() : 0));
    Clock::singleShot(PaintingTimerMs, this, [this, code] { showPainting(code); });

    waitWithEvents(ClickWaitMs);
    hideMainBusy();
}

void QLightConfigWIdget::on_TapelighListWidget_itemClicked(QListWidgetItem *)
{
}

void QLightConfigWIdget::on_ChickColorChange(int R, int G, int B)
{
    saveLightPage();
    if (ui->LightConfigWIdget->currentIndex() != BacklightTab) {
        applyMusicSettings();
        return;
    }
    const int code = currentBacklightCode();
    if (code >= 0) {
        if (code == EffectSelfDefine) {
            mPaintColour = QColor(R, G, B);
            emit LightColorChange(uchar(R), uchar(G), uchar(B));
            return;
        }
        if (ui->ColourWidget_Back->isMultiColourChecked())
            return;
        QPointer<QLightConfigWIdget> self(this);
        const int hides = mHides;
        showMainBusy();
        waitWithEvents(ColourWaitMs);
        // Multicolour switched on inside the wait (Space on the focused button; a pick on the
        // ramp leaves it the focus) has gone to the keyboard already: the single colour, sent
        // after it, would turn it off there again while the button shows it on.
        if (self && currentBacklightCode() == code && !ui->ColourWidget_Back->isMultiColourChecked()) {
            int MColour = 0, Speed = 0, Luminance = 0;
            QColor colour;
            collectLightParams(MColour, colour, Speed, Luminance);
            if (mHides == hides)
                emit ChangLightModel(code, MColour, Speed, Luminance, uchar(colour.red()), uchar(colour.green()),
                                     uchar(colour.blue()));
            // The keyboard gets the colour the panel shows now. Another pick can come inside the
            // wait (keys still reach the panel under the busy overlay: an arrow key held on the
            // presets, a value entered again); it is sent first, and this call's own colour, sent
            // after it, would leave the keyboard with the older one.
            emit KeyResetLightModelColor(code, colour.red(), colour.green(), colour.blue());
        }
    }
    hideMainBusy();
}

void QLightConfigWIdget::on_MoreColorChange(bool OPen)
{
    QPointer<QLightConfigWIdget> self(this);
    const int hides = mHides;
    showMainBusy();
    saveLightPage();
    waitWithEvents(ColourWaitMs);
    if (!self) {
        hideMainBusy();
        return;
    }
    if (ui->LightConfigWIdget->currentIndex() != BacklightTab) {
        applyMusicSettings();
    } else if (currentBacklightCode() >= 0) {
        const int code = currentBacklightCode();
        int MColour = 0, Speed = 0, Luminance = 0;
        QColor colour;
        collectLightParams(MColour, colour, Speed, Luminance);
        const bool coloured = colour.alpha() != 0;
        const int R = coloured ? colour.red() : 0;
        const int G = coloured ? colour.green() : 0;
        const int B = coloured ? colour.blue() : 0;
        if (mHides == hides)
            emit ChangLightModel(code, MColour, Speed, Luminance, uchar(R), uchar(G), uchar(B));
        // The button as it is now decides, not as the click left it: a second click can come
        // inside the wait (Space tapped twice on the focused button), and this call's older state,
        // sent after it, would leave the keyboard with the other one.
        const bool on = MColour >= 0 ? MColour == 1 : OPen;
        if (on)
            emit KeyBoradLightMColor(code, MColour != 0);
        else
            sendColourAndWait(code, R, G, B);
    }
    hideMainBusy();
}

// Switching multicolour off sends the effect's single colour (the configuration with the flag off,
// then the base colour map) through the dispatcher, and waits for the keyboard to have it while the
// GUI goes on processing events under the busy overlay. A device that leaves meanwhile has its
// requests dropped, which ends the wait as well.
void QLightConfigWIdget::sendColourAndWait(int code, int R, int G, int B)
{
    HID_API *api = GETUSBINSTANCE();
    QPointer<QHid_Threads_Manage> manage = api ? api->threadsManage() : nullptr;
    emit KeyResetLightModelColor(code, R, G, B);
    if (!manage || manage->isIdle())
        return;
    KeepBusyGuard hold(GETMAININSTANCE());
    QEventLoop loop;
    connect(manage.data(), &QHid_Threads_Manage::Idle, &loop, [&] {
        if (!manage || manage->isIdle())
            loop.quit();
    });
    connect(manage.data(), &QObject::destroyed, &loop, &QEventLoop::quit);
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, &loop, [&] {
        writeLog(QStringLiteral("lighting page: the colour task did not end in time"));
        loop.quit();
    });
    guard.start(Clock::scaledMs(LongestColourTaskMs));
    if (manage && !manage->isIdle())
        loop.exec();
}

void QLightConfigWIdget::on_sliderReleased()
{
    QPointer<QSlider> slider = qobject_cast<QSlider *>(sender());
    if (slider)
        slider->setValue(snapToTen(slider->value()));
    QPointer<QLightConfigWIdget> self(this);
    showMainBusy();
    waitWithEvents(SliderWaitMs);
    if (!self) {
        hideMainBusy();
        return;
    }
    saveLightPage();
    if (ui->LightConfigWIdget->currentIndex() != BacklightTab) {
        applyMusicSettings();
        waitWithEvents(SliderWaitMs);
    } else if (currentBacklightCode() >= 0) {
        const int code = currentBacklightCode();
        int MColour = 0, Speed = 0, Luminance = 0;
        QColor colour;
        collectLightParams(MColour, colour, Speed, Luminance);
        emit KeyBoradLightSleep_Lumina(Speed, Luminance);
        emit KeyBoradLightSleep_Lumina(code, Speed, Luminance);
        waitWithEvents(SliderWaitMs);
    }
    hideMainBusy();
}

// ---- value labels ------------------------------------------------------------------------------------

void QLightConfigWIdget::on_Backlight_Slider_valueChanged(int value)
{
    ui->Backlight_Speed_Value->setText(QString::number(value / 10));
}

void QLightConfigWIdget::on_Back_Slider_Lumin_valueChanged(int value)
{
    ui->Back_Lumin_Value->setText(QString::number(value / 10));
}

void QLightConfigWIdget::on_Tapelight_Slider_valueChanged(int value)
{
    ui->Tapelight_Speed_Value->setText(QString::number(value / 10));
}

void QLightConfigWIdget::on_Tape_Slider_Lumin_valueChanged(int value)
{
    ui->Tape_Lumin_Value->setText(QString::number(value / 10));
}

// ---- saving -------------------------------------------------------------------------------------------

void QLightConfigWIdget::saveLightPage()
{
    const int tab = ui->LightConfigWIdget->currentIndex();
    if (tab == BacklightTab) {
        const int row = ui->LightListWidget->currentRow();
        if (row < 0)
            return;
        QSettings *ini = openPageParamIni();
        if (!ini)
            return;
        ini->setValue(QStringLiteral("LightyPage/Default_Lighty"), row);
        const QString section = QStringLiteral("LightyModeL_%1/").arg(row);
        QEditColourDialog *dialog = ui->ColourWidget_Back;
        if (dialog->isColourEditEnabled()) {
            ini->setValue(section + QStringLiteral("Colour"), dialog->hexColourText());
            if (dialog->isMultiColourEnabled())
                ini->setValue(section + QStringLiteral("MColour"), dialog->isMultiColourChecked());
        }
        if (!ui->Backlight_Slider->isHidden())
            ini->setValue(section + QStringLiteral("Speed"), ui->Backlight_Slider->value());
        if (!ui->Back_Slider_Lumin->isHidden())
            ini->setValue(section + QStringLiteral("Luminance"), ui->Back_Slider_Lumin->value());
        delete ini;
    } else if (tab == MusicTab) {
        const int row = ui->AudionLightWidget->currentRow();
        const QString name = row >= 0 && row < mMusicCodes.size()
                                 ? LightEffectNames::musicSectionName(int(mMusicCodes.at(row)))
                                 : QString();
        if (name.isEmpty())
            return;
        QSettings *ini = openRhythmLightIni();
        if (!ini)
            return;
        if (name == QLatin1String("LIGHT_OFF")) {
            ini->setValue(QStringLiteral("AudioParam/OPen"), false);
        } else {
            const QColor c = ui->ColourWidget_Audion->currentColour();
            ini->setValue(name + QStringLiteral("/LabelColorMap"),
                          QStringLiteral("%1,%2,%3").arg(c.red()).arg(c.green()).arg(c.blue()));
            ini->setValue(name + QStringLiteral("/MColour"), ui->ColourWidget_Audion->isMultiColourChecked());
            ini->setValue(name + QStringLiteral("/SliderGain"), ui->Audin_Gian_Slider->value());
            ini->setValue(name + QStringLiteral("/SliderSmooth"), ui->Audio_Slider_Smoot->value());
            ini->setValue(QStringLiteral("AudioParam/DefaultAudio"), name);
            ini->setValue(QStringLiteral("AudioParam/OPen"), true);
        }
        delete ini;
    }
}

// ---- tabs, show and hide -------------------------------------------------------------------------------

void QLightConfigWIdget::on_LightConfigWIdget_ReChanged(int index)
{
    ui->LightConfigWIdget->setCurrentIndex(index);
    on_LightConfigWIdget_currentChanged(index);
}

void QLightConfigWIdget::on_LightConfigWIdget_currentChanged(int)
{
    const int tab = ui->LightConfigWIdget->currentIndex();
    if (tab == BacklightTab) {
        const bool fromMusic = mMusicPageShown;
        mMusicPageShown = false;
        QPointer<QLightConfigWIdget> self(this);
        emit PageChange(1);
        // The music mode stopped the preview: back on the backlight tab the chosen effect shows
        // again, as when the page is shown, rather than an unlit board.
        if (self && fromMusic && isVisible() && ui->LightConfigWIdget->currentIndex() == BacklightTab)
            runShowHandling();
    } else if (tab == MusicTab) {
        updateMusicDeviceState();
        mMusicPageShown = true;
        // A click on a backlight effect hands its code to the music display as well, which then
        // lit nothing while this tab still showed its music effect chosen: the display gets the
        // chosen one back before the music mode starts.
        const int code = currentMusicCode();
        if (!LightEffectNames::musicSectionName(code).isEmpty()) {
            emit ReSetAudioEffectModel(uchar(code));
            emit ReSetRhythRectAndConfig(uchar(code));
            emit tabKeyBoardColor(uchar(code));
            applyMusicSettings();
        }
        emit PageChange(2);
    }
}

void QLightConfigWIdget::runShowHandling()
{
    if (ui->LightConfigWIdget->currentIndex() != BacklightTab)
        return;
    const int row = ui->LightListWidget->currentRow();
    if (row < 0 || row >= PreviewRows || row >= mEffectCodes.size())
        return;
    int MColour = 0, Speed = 0, Luminance = 0;
    QColor colour;
    collectLightParams(MColour, colour, Speed, Luminance);
    const int code = mEffectCodes.at(row);
    QPointer<QLightConfigWIdget> self(this);
    emit ChangLightModel(code, MColour, Speed, Luminance, uchar(colour.red()), uchar(colour.green()),
                         uchar(colour.blue()));
    // The preview's restart clears the keys, the painted ones too: with the painted effect they show
    // the keyboard's own colours again, as the click on the effect shows them, rather than a blank
    // board over a lit keyboard. The restart may have waited with events: the effect is looked up
    // again.
    if (self && code == EffectSelfDefine && currentBacklightCode() == code
        && ui->LightConfigWIdget->currentIndex() == BacklightTab)
        showDiyColours();
}

// The effect lists take only left-button clicks (see the constructor).
bool QLightConfigWIdget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->LightListWidget->viewport() || watched == ui->AudionLightWidget->viewport()) {
        QListWidget *list = watched == ui->LightListWidget->viewport() ? ui->LightListWidget : ui->AudionLightWidget;
        const QEvent::Type type = event->type();
        const bool button = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease
                            || type == QEvent::MouseButtonDblClick;
        auto *mouse = button || type == QEvent::MouseMove ? static_cast<QMouseEvent *>(event) : nullptr;
        if (button && mouse->button() != Qt::LeftButton) {
            event->accept();
            return true;
        }
        // Likewise a left press chooses nothing until it is let go on its own row (the click): the
        // selection does not follow a drag, and a press let go elsewhere puts it back on the
        // effect that runs. Otherwise the page showed an effect the keyboard did not run, and the
        // next slider or colour change went to that one with the other's values.
        if (button && type != QEvent::MouseButtonRelease) {
            mPressedList = list;
            mPressedRow = list->indexAt(mouse->pos()).row();
            mRowBeforePress = list->currentRow();
        } else if (type == QEvent::MouseMove && (mouse->buttons() & Qt::LeftButton)) {
            event->accept();
            return true;
        } else if (type == QEvent::MouseButtonRelease && list == mPressedList) {
            mPressedList = nullptr;
            const int row = list->indexAt(mouse->pos()).row();
            if (row < 0 || row != mPressedRow) {
                // After the list's own handling of the release, which may select the row under it.
                QPointer<QListWidget> held(list);
                const int back = mRowBeforePress;
                QTimer::singleShot(0, this, [held, back] {
                    if (!held)
                        return;
                    held->setCurrentRow(back < held->count() ? back : -1);
                    if (held->currentRow() < 0)
                        held->clearSelection();
                });
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The preview's restart and rest wait with events. Run inside a show or hide, they let a keyboard
// leave (and its keys and lists be deleted) while the toolkit is still showing or hiding the
// window's widgets from a list it took first, which then held deleted ones: the restore of the
// minimised window crashed. Both run from the event loop instead, in the order they were asked.
void QLightConfigWIdget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    const int hides = mHides;
    QTimer::singleShot(0, this, [this, hides] {
        if (mHides == hides && isVisible())
            runShowHandling();
    });
}

// Also runs when the window is minimised (a spontaneous hide): the preview rests until it is shown
// again.
void QLightConfigWIdget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A press on an effect row whose release never comes (the window minimised with the button
    // held) chose nothing either: the row it selected goes back to the effect that runs, or the
    // page came back showing, previewing and adjusting an effect the keyboard did not run.
    if (QListWidget *list = mPressedList) {
        mPressedList = nullptr;
        list->setCurrentRow(mRowBeforePress < list->count() ? mRowBeforePress : -1);
        if (list->currentRow() < 0)
            list->clearSelection();
    }
    ++mHides;
    // The board goes dark at once (the view that replaces this one shows no preview colours); the
    // preview rests a turn later, and a show in between restarts it after that.
    emit endLightPage();
    QTimer::singleShot(0, this, [this] {
        emit ChangLightModel(EffectLightOff, 0, 1, 1, 0, 0, 0);
        emit endLightPage();
    });
}
