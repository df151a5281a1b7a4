#include "QLStyleKeybordTabWidget.h"
#include "ui_QLStyleKeybordTabWidget.h"

#include "AppFont.h"
#include "QConfigList.h"
#include "QCreatMacroButton.h"
#include "QDisplayInformation.h"
#include "QKeyBoradConfigSet.h"
#include "QLStylRadioButton.h"
#include "QLeftMuenTabWidget.h"
#include "QMultifunKeyBoard.h"
#include "QMultifunKeyButton.h"
#include "base/CommonHelpers.h"
#include "base/CurrentProduct.h"
#include "base/QXM_Process.h"
#include "device/HID_API.h"
#include "device/QHid_Threads_Manage.h"
#include "device/QKeyBoradMApMange.h"
#include "device/files/By_KeyBord_Key_Info_toXml.h"
#include "device/files/ConfigItemList.h"
#include "device/files/ProductDataIni.h"
#include "device/files/ProductFileNames.h"
#include "device/files/QConfigBuildManage_Pro.h"
#include "frame/HiddenTabs.h"
#include "frame/MainWidget.h"
#include "lighting/AudioMonitor.h"
#include "lighting/QLightConfigWIdget.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileInfo>
#include <QPointer>
#include <QResizeEvent>
#include <QScopedPointer>
#include <QSettings>
#include <QStackedWidget>
#include <QTabBar>

#include <memory>

namespace {

// The layer selector's width in the form, and what its arrow image takes beyond its drop-down.
constexpr int LayerSelectorLeastWidth = 120;
constexpr int ArrowOverhang = 8;

QPointer<QLStyleKeybordTabWidget> g_keyboardPage;

constexpr int LoadWaitMs = 100;
// The notice line under the on-screen keyboard.
constexpr int NoticeGap = 10;
constexpr int NoticeHeight = 50;
constexpr int TextLayer = 307;
constexpr int TextNoAudioDevice = 337;
constexpr int TextMacroChanged = 117;
constexpr int TextConfirmReset = 145;
constexpr int TextSaveTitle = 295;
constexpr int TextSaveFailed = 297;
// Layout offsets of the Mac mode byte that lie inside the configuration data.
constexpr int FirstModeByte = 8;
constexpr int LastModeByte = 135;

const QColor Grey(178, 179, 180);

// The active configuration loads no assignments when it cannot be read, or when it reads as no
// layers (a file of another product, or one whose layer numbers are all damaged), and the next
// save would write over all the user had: a copy is kept beside it first. True when so.
constexpr int TextUnreadableFile = 144;
bool keepUnreadableConfiguration(const QString &path)
{
    QString why;
    if (path.isEmpty() || !QConfigBuildManage_Pro::mustBeKeptAside(path, currentProductName(), &why))
        return false;
    const QString copy = QConfigBuildManage_Pro::keepDamagedCopy(path);
    writeLog(QStringLiteral("keyboard page: the key configuration \"%1\" cannot be read (%2); %3")
                 .arg(logValue(path), why,
                      copy.isEmpty() ? QStringLiteral("no copy of it could be kept")
                                     : QStringLiteral("it is kept as \"%1\"").arg(logValue(copy))));
    return true;
}

} // namespace

QLStyleKeybordTabWidget *keyboardPageInstance()
{
    // The window builds its keyboard page when something first asks for it.
    if (!g_keyboardPage) {
        if (MainWidget *main = GETMAININSTANCE())
            main->mKeybordTabWidget.get();
    }
    return g_keyboardPage.data();
}

QLStyleKeybordTabWidget::QLStyleKeybordTabWidget(QWidget *parent)
    : QWidget(parent)
    , mViewGroup(new QButtonGroup(this))
    , mTabButtonGroup(new QButtonGroup(this))
    , mLightModeGroup(new QButtonGroup(this))
    , ui(new Ui::QLStyleKeybordTabWidget)
{
    ui->setupUi(this);

    g_keyboardPage = this;
    ui->MainTabWidget->tabBar()->hide();
    keepTabKeysOut(ui->MainTabWidget);
    setAppFont(ui->ConfigenameLabel, 15);
    setAppFont(ui->TopLabel, 30);
    for (QWidget *widget : {static_cast<QWidget *>(ui->label_5), static_cast<QWidget *>(ui->label_4),
                            static_cast<QWidget *>(ui->label_6), static_cast<QWidget *>(ui->ButResetConfing),
                            static_cast<QWidget *>(ui->ButUpdata)})
        setAppFont(widget, 18);
    for (QWidget *widget : {ui->ButBaseLight, ui->ButAudionLight, ui->ButTileLight})
        setAppFont(widget, 15);
    setAppFont(ui->LevaCombox, 20);
    // The layer captions change with the language ("默认按键层", "Default Layer"): the selector
    // follows them (fillLayerCombo), or a caption longer than the first ones shown ran under its
    // arrow.
    ui->LevaCombox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    setAppFont(ui->DispInfoLabel, 13);
    ui->ButTileLight->setEnabled(false);
    ui->label->hide();
    ui->LevaCombox->hide();
    ui->TopButtonWidget->hide();

    mViewGroup->addButton(ui->ButLight, 0);
    mViewGroup->addButton(ui->ButBora, 1);
    mViewGroup->addButton(ui->ButKeyFour, 2);
    mViewGroup->addButton(ui->ButSysSet, 3);
    mLightModeGroup->addButton(ui->ButBaseLight, 0);
    mLightModeGroup->addButton(ui->ButAudionLight, 1);
    mLightModeGroup->addButton(ui->ButTileLight, 2);

    QMultifunKeyBoard *board = ui->KeyBoardWidget_Pro;
    connect(this, &QLStyleKeybordTabWidget::KeybortCleartabs, board, &QMultifunKeyBoard::on_freeButton);
    connect(this, &QLStyleKeybordTabWidget::KeybortCleartabs, ui->TopLayerbarWidget,
            &QLayerNavigationBar::UnBuilbButtons);
    connect(this, &QLStyleKeybordTabWidget::_TabChangeLayerkeyWidget, board,
            &QMultifunKeyBoard::on_TabChangeLayerkeyWidget);
    connect(this, &QLStyleKeybordTabWidget::PageChange, board, &QMultifunKeyBoard::on_PageChange);
    if (HID_API *api = GETUSBINSTANCE()) {
        if (QHid_Threads_Manage *manage = api->threadsManage())
            connect(this, &QLStyleKeybordTabWidget::ResetKeyboradConfig, manage,
                    &QHid_Threads_Manage::on_ResetKeyboradConfig);
        connect(this, &QLStyleKeybordTabWidget::SetKeyboardKeys, api, &HID_API::on_Set_KeyBoard_Keys);
    }
    connect(ui->ButExit, &QPushButton::clicked, this, &QLStyleKeybordTabWidget::ButExit_on_clicked);
    connect(ui->LevaCombox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &QLStyleKeybordTabWidget::on_LayerbarButtonChange);
    connect(mViewGroup, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this,
            &QLStyleKeybordTabWidget::on_butlefit_on_buttonClicked);
    connect(mLightModeGroup, &QButtonGroup::idClicked, this, &QLStyleKeybordTabWidget::on_RestDispText);
    connect(mLightModeGroup, &QButtonGroup::idClicked, ui->LightValueSet,
            &QLightConfigWIdget::on_LightConfigWIdget_ReChanged);
    // One connection for every load's tab buttons.
    connect(mTabButtonGroup, &QButtonGroup::idClicked, this, &QLStyleKeybordTabWidget::on_TabBarClicked);
    // The keyboard stays centred in its area whatever resizes it.
    ui->Widget4->installEventFilter(this);
}

QLStyleKeybordTabWidget::~QLStyleKeybordTabWidget()
{
    ui->Widget4->removeEventFilter(this);
    if (mKeyInfoPopup)
        delete mKeyInfoPopup.data();
    delete ui;
}

QMultifunKeyBoard *QLStyleKeybordTabWidget::keyBoard() const { return ui->KeyBoardWidget_Pro; }
QLightConfigWIdget *QLStyleKeybordTabWidget::lightPage() const { return ui->LightValueSet; }
QKeyBoradConfigSet *QLStyleKeybordTabWidget::systemPage() const { return ui->FunctionSet; }
QLeftMuenTabWidget *QLStyleKeybordTabWidget::leftTabs() const { return ui->KeyBoradValueWdiget; }

// ---- loading a product ----------------------------------------------------------------------------------

void QLStyleKeybordTabWidget::loadLeftTabs(QString palettePath)
{
    QStringList tabKeys;
    const ConfigItemTabs tabs = loadConfigItems(palettePath, &tabKeys, QFileInfo(palettePath).absolutePath());
    // Every tab of the palette must have entries, else the palette is not what the page expects.
    if (!paletteTabsComplete(palettePath, tabKeys, tabs))
        return;
    QXM_Process *table = languageTableInstance();
    // The pages are made inside the tab widget's own stack, where they stay: moving a page of a
    // few hundred rows there afterwards would restyle every row once more.
    QWidget *stack = ui->KeyBoradValueWdiget->findChild<QStackedWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (int i = 0; i < tabKeys.size(); ++i) {
        const QStringList parts = tabKeys.at(i).split(QLatin1Char('|'));
        short captionId = 0;
        short hintId = 0;
        const QString caption = table->codeByRef(parts.value(0), &captionId);
        const QString hint = table->codeByRef(parts.value(1), &hintId);
        QConfigList *list = ui->KeyBoradValueWdiget->addFunctionPage(caption, hint, quint16(hintId),
                                                                    stack ? stack : this, tabs.value(tabKeys.at(i)));
        list->deviceKind = 2;
        // The new-macro button opens this page's create-macro dialog.
        for (int row = 0; stack && row < list->count(); ++row) {
            if (auto *create = qobject_cast<QCreatMacroButton *>(list->rowWidget(row)))
                connect(create, SIGNAL(clicked()), this, SLOT(on_toEditDefinepage()), Qt::UniqueConnection);
        }
        mListPages.append(list);

        auto *button = new QLStylRadioButton;
        button->setObjectName(QStringLiteral("Button_") + QString::number(i));
        button->setText(caption);
        button->textId = quint16(captionId);
        button->setMaximumWidth(50 * caption.size());
        setAppFont(button, 15);
        ui->Tab_Button_Layout->addWidget(button, 1);
        mTabButtonGroup->addButton(button, i);
    }
}

void QLStyleKeybordTabWidget::SetconfigUi(const QString &product)
{
    QPointer<QLStyleKeybordTabWidget> self(this);
    // Emptying the page stops the preview, which waits with events: the keyboard may leave or fall
    // asleep meanwhile, and its pages are then closed (the page emptied once more). Nothing is
    // loaded for it afterwards: the page would be filled out of sight, its preview run on a hidden
    // board until the next keyboard opens.
    const quint64 beforeRelease = mLoadSerial;
    releaseKeyboardPage();
    if (!self || mLoadSerial != beforeRelease + 1)
        return;
    const quint64 serial = ++mLoadSerial;
    QMultifunKeyBoard *board = ui->KeyBoardWidget_Pro;
    const QString folder = appDirPath() + QStringLiteral("/Products/") + product;

    loadLeftTabs(folder + QStringLiteral("/ConfigItemList.xml"));
    for (QConfigList *list : qAsConst(mListPages)) {
        connect(list, &QConfigList::DragLeftMove, board, &QMultifunKeyBoard::on_MouseDrawMove);
        connect(list, &QConfigList::Drag_KeyEditPage_RePress, board, &QMultifunKeyBoard::on_MouseDrawRePress);
    }

    By_KeyBord_Key_Info_toXml reader;
    QString infoName, infoId, images, musicEffects;
    QMap<uchar, KeyEffectRecord> effects;
    uchar displayModel = 0;
    KeyboardModeParams modeParams;
    bool modeParamsFound = false;
    By_KeyBord_Key_Info_toXml::KeyLayoutMap layout = reader.readKeyboardLayout(
        QStringLiteral("%1/%2_KeyBoed.xml").arg(folder, product), &infoName, &infoId, &images, &musicEffects,
        &mLayerTexts, &mTypIndex, &effects, &mDiyNum, &displayModel, &modeParams, &modeParamsFound);

    ui->LightValueSet->loadLightEffects(effects, musicEffects, mTypIndex);
    ui->LightValueSet->setTapelightEnabled(false);
    const QString picture = images.split(QLatin1Char('|')).value(0);
    board->setKeyboardImage(picture.isEmpty() ? QString() : folder + QLatin1Char('/') + picture);
    board->buildKeyButtons(layout.value(0), displayModel == 1);
    By_KeyBord_Key_Info_toXml::freeKeyLayoutMap(layout);

    // The Mac mode needs its byte inside the configuration data; elsewhere the option is not offered
    // (the device side refuses to store such an offset as well).
    bool macMode = true;
    if (modeParamsFound) {
        macMode = modeParams.ios >= FirstModeByte && modeParams.ios <= LastModeByte;
        HID_API *api = GETUSBINSTANCE();
        if (macMode && api)
            api->setKeyLayoutParameters(modeParams.ios, modeParams.Mac, modeParams.Win);
    }
    ui->FunctionSet->setMacModeAvailable(macMode);

    fillLayerCombo();
    ui->label->hide();
    ui->LevaCombox->hide();

    QString configName;
    {
        MainWidget *main = GETMAININSTANCE();
        QScopedPointer<QSettings> ini(main ? main->productDataIni() : nullptr);
        if (ini)
            configName = ini->value(QStringLiteral("default/UserConfig")).toString();
    }
    ui->ConfigenameLabel->setText(configName);
    const bool configUnreadable = keepUnreadableConfiguration(configFilePath());
    board->loadKeyAssignments(configFilePath());
    // One layer per caption, whatever the file held, so every layer the selector offers exists.
    const int captions = ui->LevaCombox->count();
    if (board->layerCount() < captions)
        board->addKeyLayers(uchar(qMin(255, captions - board->layerCount())));

    on_RefreshLangual();
    ui->ButLight->setChecked(true);
    waitWithEvents(LoadWaitMs);
    if (!self || serial != mLoadSerial)
        return; // the keyboard left (or another was opened) during the wait
    placeKeyBoard();
    ui->LightValueSet->setLightPage(0);
    ui->ButBaseLight->setChecked(true);

    HID_API *api = GETUSBINSTANCE();
    std::shared_ptr<DeviceRecord> device = api ? api->currentDevice() : nullptr;
    if (device && device->keyMap()) {
        ui->LightValueSet->selectLightEffect(device->keyMap()->currentEffectCode());
        on_butlefit_on_buttonClicked(ui->ButLight);
        if (!self || serial != mLoadSerial)
            return;
        device = api ? api->currentDevice() : nullptr;
    }
    const uchar link = device ? device->link.load() : uchar(LinkUnknown);
    if (link == LinkWired) {
        ui->ButAudionLight->setEnabled(true);
        if (!audioMonitorInstance()) {
            ui->ButAudionLight->setEnabled(false);
            // Said on the first such open of a run only: the capture is given up at start-up and
            // stays so for the whole run (the music button stays off), and the message on every
            // open only holds the user up. The page is loaded by now, so the busy overlay of the
            // card's read goes first: the message is no device work and must not keep it up.
            static bool noAudioDeviceSaid = false;
            MainWidget *main = GETMAININSTANCE();
            if (main && !noAudioDeviceSaid) {
                noAudioDeviceSaid = true;
                main->on_Hide_busy_Status();
                main->showMessageBox(Grey, textById(TextNoAudioDevice), true);
            }
        }
    } else if (link == LinkWirelessOnline) {
        ui->ButAudionLight->setEnabled(false);
    }
    if (configUnreadable) {
        if (!self || serial != mLoadSerial)
            return; // the keyboard left during the message above
        // As for the message above: the card's busy overlay is over by now, and must not keep
        // turning while the message waits for its answer.
        if (MainWidget *main = GETMAININSTANCE()) {
            main->on_Hide_busy_Status();
            main->showMessageBox(Grey, textById(TextUnreadableFile), true);
        }
    }
}

// ---- emptying the page ---------------------------------------------------------------------------------

void QLStyleKeybordTabWidget::releaseKeyboardPage()
{
    release(false);
}

void QLStyleKeybordTabWidget::ButExit_on_clicked()
{
    release(true);
}

void QLStyleKeybordTabWidget::release(bool toDeviceList)
{
    const quint64 serial = ++mLoadSerial;
    QPointer<QLStyleKeybordTabWidget> self(this);
    hideKeyInfoPopup();
    if (AudioMonitor *monitor = audioMonitorInstance())
        monitor->stopGrab();
    if (toDeviceList) {
        if (MainWidget *main = GETMAININSTANCE()) {
            main->fadeOutBackground(300);
            main->toDeviceListPage();
        }
    }
    QMultifunKeyBoard *board = ui->KeyBoardWidget_Pro;
    board->freeKeyLayers();

    QList<QWidget *> pages;
    for (int i = 0; i < ui->KeyBoradValueWdiget->count(); ++i)
        pages.append(ui->KeyBoradValueWdiget->widget(i));
    ui->KeyBoradValueWdiget->clear();
    // Later: a list of these pages may be inside one of its own slots (a drop that led here).
    for (QWidget *page : pages) {
        page->hide();
        page->deleteLater();
    }
    while (QLayoutItem *item = ui->Tab_Button_Layout->takeAt(0))
        delete item;
    for (QAbstractButton *button : mTabButtonGroup->buttons()) {
        mTabButtonGroup->removeButton(button);
        ui->Tab_Button_Layout->removeWidget(button);
        button->hide();
        button->deleteLater();
    }
    mListPages.clear();

    emit KeybortCleartabs();
    // The board's emptying ends with the preview's stop, which waits with events: the keyboard's
    // card clicked in that wait opens the page again, and that opening emptied the page itself.
    // What follows here would go to the keyboard just opened: it blacked the painted keys the new
    // page had shown in the keyboard's colours, which stayed black over a lit keyboard.
    if (!self || serial != mLoadSerial)
        return;
    emit Exit();
    board->on_ClearDisp();
    board->clearRhythmGroups();
    // The music effect goes with its groups: the next keyboard's music list shows none chosen, and
    // an effect that needs no groups (Light_Field_Change) went on lighting its keys and the keyboard
    // in the last page's colour, where a colour picked was shown but kept for no effect.
    board->on_SetAudioEffectModel(0);
}

// ---- layers -------------------------------------------------------------------------------------------------

QString QLStyleKeybordTabWidget::layerCaption(const QString &part) const
{
    if (part.contains(QLatin1String("@_"))) {
        QString id = part;
        id.remove(QStringLiteral("@_"));
        return textById(int(id.toUInt())) + textById(TextLayer);
    }
    return part + textById(TextLayer);
}

QStringList QLStyleKeybordTabWidget::layerCaptions() const
{
    QStringList captions;
    const QStringList parts = mLayerTexts.split(QLatin1Char('|'), Qt::KeepEmptyParts);
    for (const QString &part : parts)
        captions.append(layerCaption(part));
    return captions;
}

void QLStyleKeybordTabWidget::fillLayerCombo()
{
    ui->LevaCombox->clear();
    ui->LevaCombox->addItems(layerCaptions());
    ui->LevaCombox->setCurrentIndex(0);
    // Room for the longest caption and beside it the arrow, whose image is wider than the
    // drop-down it sits in; never below the form's width.
    ui->LevaCombox->setMinimumWidth(qMax(LayerSelectorLeastWidth, ui->LevaCombox->sizeHint().width() + ArrowOverhang));
}

int QLStyleKeybordTabWidget::currentLayer() const
{
    return ui->LevaCombox->currentIndex();
}

QStringList QLStyleKeybordTabWidget::layerNames() const
{
    QStringList names;
    for (int i = 0; i < ui->LevaCombox->count(); ++i)
        names.append(ui->LevaCombox->itemText(i));
    return names;
}

void QLStyleKeybordTabWidget::on_LayerbarButtonChange(int id)
{
    emit _TabChangeLayerkeyWidget(uchar(id));
}

void QLStyleKeybordTabWidget::on_RefreshLangual()
{
    fillLayerCombo();
    for (QAbstractButton *button : mTabButtonGroup->buttons()) {
        if (auto *tab = qobject_cast<QLStylRadioButton *>(button))
            tab->on_RefreshLangual();
    }
    // The view title and the notice follow the language too.
    if (QAbstractButton *view = mViewGroup->checkedButton()) {
        if (view == ui->ButLight)
            ui->TopLabel->setText(textById(187) + textById(161));
        else if (view == ui->ButBora)
            ui->TopLabel->setText(textById(190));
        else if (view == ui->ButKeyFour)
            ui->TopLabel->setText(textById(333));
        else if (view == ui->ButSysSet)
            ui->TopLabel->setText(textById(205));
    }
    on_RestDispText(0);
}

// ---- saving and reset ------------------------------------------------------------------------------------------

QString QLStyleKeybordTabWidget::configFilePath() const
{
    MainWidget *main = GETMAININSTANCE();
    const QString folder = main ? main->userConfigDirPath()
                                : productFolderPath(currentProductName()) + QStringLiteral("/UserConfig");
    return ProductFileNames::filePathInFolder(folder, ui->ConfigenameLabel->text(), QStringLiteral(".xml"));
}

bool QLStyleKeybordTabWidget::usesFnLayerKeys() const
{
    const QString path = configFilePath();
    if (path.isEmpty())
        return false;
    const KeyAssignmentLayers layers = QConfigBuildManage_Pro().readKeyAssignments(path);
    if (layers.isEmpty())
        return false;
    for (const _KeyValueInfo &info : layers.at(0)) {
        // Either form counts: the palette's captions or its Fn key codes. More layers are sent,
        // never fewer.
        if (info.text.compare(QLatin1String("FN"), Qt::CaseInsensitive) == 0
            || info.text.compare(QLatin1String("FN2"), Qt::CaseInsensitive) == 0
            || QMultifunKeyBoard::isFnLayerKey(info))
            return true;
    }
    return false;
}

bool QLStyleKeybordTabWidget::macroOnOtherLayer(int layer) const
{
    const QMultifunKeyBoard *board = ui->KeyBoardWidget_Pro;
    for (int i = 0; i < board->keyLayers.size(); ++i) {
        if (i == layer)
            continue;
        for (const _KeyValueInfo *info : qAsConst(*board->keyLayers.at(i)))
            if (info->type == Attrib_MacroValue)
                return true;
    }
    return false;
}

void QLStyleKeybordTabWidget::ON_SAEVE(bool openac)
{
    saveAndSync(openac, false);
}

void QLStyleKeybordTabWidget::saveEveryLayer(bool openac)
{
    saveAndSync(openac, true);
}

void QLStyleKeybordTabWidget::saveAndSync(bool openac, bool everyLayer)
{
    const QString path = configFilePath();
    bool fn = everyLayer || usesFnLayerKeys();
    const int layer = currentLayer();
    if (path.isEmpty() || !ui->KeyBoardWidget_Pro->saveKeyAssignments(layer, path)) {
        // The keyboard would be sent what the file held before: nothing is sent.
        writeLog(QStringLiteral("keyboard page: the key configuration \"%1\" could not be saved")
                     .arg(path.isEmpty() ? ui->ConfigenameLabel->text() : path));
        if (MainWidget *main = GETMAININSTANCE())
            main->showPopMessage(textById(TextSaveTitle), textById(TextSaveFailed));
        return;
    }
    if (!fn)
        fn = usesFnLayerKeys();
    // Macro numbers are counted over every layer on each sync: a layer left unsent would keep the
    // old numbers and its keys would run other macros.
    if (!fn)
        fn = macroOnOtherLayer(layer);
    emit SetKeyboardKeys(path, layer, openac, fn, false);
}

void QLStyleKeybordTabWidget::on_MacroFileChangge(QString file)
{
    const QMultifunKeyBoard *board = ui->KeyBoardWidget_Pro;
    bool held = false;
    for (const QMultifunKeyBoard::KeyLayer *layer : board->keyLayers) {
        for (const _KeyValueInfo *info : *layer) {
            if (info->type == Attrib_MacroValue && info->text == file) {
                held = true;
                break;
            }
        }
        if (held)
            break;
    }
    if (!held)
        return;
    const quint64 serial = mLoadSerial;
    QPointer<QLStyleKeybordTabWidget> self(this);
    MainWidget *main = GETMAININSTANCE();
    const bool yes = main && main->showMessageBox(Grey, textById(TextMacroChanged), false);
    if (!self || serial != mLoadSerial)
        return; // the keyboard left during the question: nothing of it is saved
    if (yes)
        saveAndSync(true, true);
}

void QLStyleKeybordTabWidget::on_ButResetConfing_clicked()
{
    const quint64 serial = mLoadSerial;
    QPointer<QLStyleKeybordTabWidget> self(this);
    MainWidget *main = GETMAININSTANCE();
    if (!main || !main->showMessageBox(Grey, textById(TextConfirmReset), false))
        return;
    if (!self || serial != mLoadSerial)
        return; // the keyboard left during the question
    const QString path = configFilePath();
    QMultifunKeyBoard *board = ui->KeyBoardWidget_Pro;
    // The keys lose their functions once the emptied configuration is written, not before: a
    // failed write leaves them as the file still has them.
    if (path.isEmpty() || !board->saveClearedKeyAssignments(path)) {
        writeLog(QStringLiteral("keyboard page: the reset could not save the key configuration \"%1\"")
                     .arg(path.isEmpty() ? ui->ConfigenameLabel->text() : path));
        if (GETMAININSTANCE())
            GETMAININSTANCE()->showPopMessage(textById(TextSaveTitle), textById(TextSaveFailed));
        return;
    }
    emit ResetKeyboradConfig(path);
    showLightingAfterReset();
}

// The reset gives the keyboard its factory lighting. The lighting view still showed the effect
// picked before, and a slider moved there went to that effect's settings while the keyboard ran
// another: it follows the keyboard once the reset has run.
void QLStyleKeybordTabWidget::showLightingAfterReset()
{
    HID_API *api = GETUSBINSTANCE();
    QPointer<QHid_Threads_Manage> manage = api ? api->threadsManage() : nullptr;
    if (!manage)
        return;
    const quint64 serial = mLoadSerial;
    auto connection = std::make_shared<QMetaObject::Connection>();
    const auto follow = [this, manage, serial, connection] {
        if (manage && !manage->isIdle())
            return; // the reset, or a later request, still runs
        disconnect(*connection);
        if (serial != mLoadSerial)
            return; // the keyboard left, or another was opened
        HID_API *api = GETUSBINSTANCE();
        const std::shared_ptr<DeviceRecord> device = api ? api->currentDevice() : nullptr;
        if (device && device->keyMap())
            ui->LightValueSet->selectLightEffect(device->keyMap()->currentEffectCode());
    };
    *connection = connect(manage.data(), &QHid_Threads_Manage::Idle, this, follow);
    if (manage->isIdle())
        follow();
}

// ---- layout ---------------------------------------------------------------------------------------------------

void QLStyleKeybordTabWidget::placeKeyBoard()
{
    QWidget *area = ui->Widget4;
    QMultifunKeyBoard *board = ui->KeyBoardWidget_Pro;
    // The board shrinks to its area, with room for the notice line on either side of it (the
    // line sits below, the centring mirrors it above): a key out of sight could neither be
    // assigned nor painted.
    board->fitInto(QSize(area->width(), area->height() - 2 * (NoticeGap + NoticeHeight)));
    board->resize(board->minimumSize());
    const int x = (area->width() - board->width()) / 2;
    const int y = (area->height() - board->height()) / 2;
    board->move(x, y);
    ui->DispInfoLabel->resize(area->width(), NoticeHeight);
    ui->DispInfoLabel->move(0, y + board->height() + NoticeGap);
}

void QLStyleKeybordTabWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeKeyBoard();
}

bool QLStyleKeybordTabWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->Widget4 && event->type() == QEvent::Resize)
        placeKeyBoard();
    return QWidget::eventFilter(watched, event);
}
