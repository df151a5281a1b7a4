#include "QLStyleBoraWidget.h"
#include "ui_QLStyleBoraWidget.h"

#include "AppFont.h"
#include "ListMessage.h"
#include "MainWidget.h"
#include "MouseButtonMap.h"
#include "QConfigDirs.h"
#include "QConfigList.h"
#include "QConfigListItemBase.h"
#include "LeaderLineGeometry.h"
#include "QGradualChangeLine.h"
#include "QLStylRadioButton.h"
#include "QLStyleMouseTabWidget.h"
#include "QLeftMuenTabWidget.h"
#include "QLineInfo.h"
#include "QLineLabelHead.h"
#include "QMouseResetDialog.h"
#include "QUserConfig_Item.h"
#include "base/CommonHelpers.h"
#include "base/CurrentProduct.h"
#include "base/QXM_Process.h"
#include "device/HID_API.h"
#include "device/KeyMapUpload.h"
#include "device/files/ConfigItemList.h"
#include "device/files/ProductFileNames.h"
#include "device/files/ProductPicture.h"
#include "device/files/QBackLineMange.h"
#include "device/files/QDpiConfigMange.h"
#include "device/files/QJsonConfing.h"
#include "device/protocol/MouseProtocol.h"
#include "macros/QAnimateInputWidget.h"
#include "platform/Clock.h"

#include <QButtonGroup>
#include <QDebug>
#include <QFileInfo>
#include <QHash>
#include <QHBoxLayout>
#include <QPointer>
#include <QSet>
#include <QSettings>
#include <QStackedWidget>
#include <QTabWidget>

namespace {

QPointer<QLStyleBoraWidget> g_boraWidget;

const QString kBuiltInName = QStringLiteral("imageAndLines");
// Leader-line layouts are drawn for a 900 x 630 page; the page shows them at 700 x 490, so that
// the function lists and the picture fit the main window side by side.
constexpr qreal kLayerScale = 7.0 / 9.0;
const QString kLinesGroup = QStringLiteral("MouseLines");
const QString kMacroIcon = QStringLiteral(":/new/prefix1/Imges/M_File_25px.png");
const QString kArrowStyle = QStringLiteral(
    "QPushButton {border:3px;border-radius:30px;background-color: rgba(182, 183, 184,100);font: 87 20pt 'Arial "
    "Black';color: rgb(255, 255, 255);}            QPushButton:hover{background-color: rgb(14, 183, 255);}");
const QString kArrowDimmedStyle = QStringLiteral(
    "QPushButton{border:3px; border-radius:30px;background-color: rgba(182, 183, 184,20);font: 87 20pt 'Arial "
    "Black';color: rgb(255, 255, 255);}");

enum Text : int {
    TextDefault = 10,
    TextProfile = 14,
    TextMacroLimit = 131,
    TextMacroNotFound = 178,
    TextNotALayout = 144,
    TextLockPc = 229,
    TextKeyPos = 274,
    TextChangeSuccess = 275,
    TextChangeFailed = 276,
};

QString refOf(quint16 id, const QString &literal)
{
    return id != 0 ? QStringLiteral("@") + QString::number(id) : literal;
}

} // namespace

QLStyleBoraWidget *boraWidgetInstance()
{
    return g_boraWidget.data();
}

QLStyleBoraWidget::QLStyleBoraWidget(QWidget *parent)
    : QWidget(parent)
    , tabButtons(new QButtonGroup)
    , ui(new Ui::QLStyleBoraWidget)
{
    ui->setupUi(this);
    g_boraWidget = this;

    lockCover = new QLabel(ui->tabWidget_2);
    lockCover->setObjectName(QStringLiteral("lockCover"));
    lockCover->setText(QStringLiteral("X"));
    lockCover->setAlignment(Qt::AlignCenter);
    lockCover->setStyleSheet(QStringLiteral("font: 87 80pt 'Arial Black';color: rgb(252, 11, 8);"));
    lockCover->hide();

    configDirs = new QConfigDirs(ui->LeftWidget);
    configDirs->setObjectName(QStringLiteral("configDirs"));
    configDirs->hide();

    setAppFont(ui->ConfigenameLabel, 15);
    ui->ConfigenameLabel->installEventFilter(this);
    // The panel and the cross lie over the left pane and its lists while they are on; they follow
    // the pane when the window is maximised or restored under them.
    ui->LeftWidget->installEventFilter(this);
    ui->tabWidget_2->installEventFilter(this);
    connect(configDirs, &QConfigDirs::Itemclicked, this, &QLStyleBoraWidget::on_ConfigDirs_Itemclicked);
    connect(configDirs, &QConfigDirs::ActiveConfigChange, this, &QLStyleBoraWidget::showConfigName);
    connect(languageTableInstance(), &QXM_Process::LanguageChange, this, &QLStyleBoraWidget::on_LanguageChange);
    connect(tabButtons, &QButtonGroup::idClicked, this, &QLStyleBoraWidget::TabBarClicked);
    connect(ui->layerNavigationBar, qOverload<int, QString>(&QLayerNavigationBar::ButtonChange), this,
            &QLStyleBoraWidget::on_ButtonChange);
}

QLStyleBoraWidget::~QLStyleBoraWidget()
{
    for (QGradualChangeLine *page : layerPages())
        page->close();
    // The reset dialog is lent to the layer pages; it is never deleted with one.
    for (QMouseResetDialog *dialog : findChildren<QMouseResetDialog *>()) {
        dialog->hide();
        dialog->setParent(nullptr);
    }
    delete tabButtons;
    delete ui;
}

QLeftMuenTabWidget *QLStyleBoraWidget::leftTabWidget() const
{
    return ui->tabWidget_2;
}

QString QLStyleBoraWidget::productDir() const
{
    if (MainWidget *main = GETMAININSTANCE())
        return main->productDirPath();
    return productFolderPath(currentProductName());
}

std::unique_ptr<QSettings> QLStyleBoraWidget::productSettings() const
{
    if (MainWidget *main = GETMAININSTANCE())
        return std::unique_ptr<QSettings>(main->productDataIni());
    const QString name = currentProductName();
    if (name.isEmpty())
        return nullptr;
    auto settings = std::make_unique<QSettings>(
        productFolderPath(name) + QLatin1Char('/') + name + QStringLiteral("_data.ini"), QSettings::IniFormat);
    settings->setIniCodec("utf-8");
    return settings;
}

void QLStyleBoraWidget::notice(int titleId, int textId)
{
    if (MainWidget *main = GETMAININSTANCE())
        main->showPopMessage(textById(titleId), textById(textId));
}

// ---- loading ----

void QLStyleBoraWidget::loadFunctionTabs(const QString &path)
{
    QStringList tabKeys;
    const ConfigItemTabs tabs = loadConfigItems(path, &tabKeys);
    // A tab without entries (or two tabs of one key) means the palette is not what the page
    // expects: no tab is built.
    if (!paletteTabsComplete(path, tabKeys, tabs))
        return;
    QXM_Process *table = languageTableInstance();
    // The palette's own order: the macro tab must stay the third.
    for (int i = 0; i < tabKeys.size(); ++i) {
        const QStringList parts = tabKeys.at(i).split(QLatin1Char('|'));
        short titleId = 0;
        short hintId = 0;
        const QString title = table->codeByRef(parts.value(0), &titleId);
        const QString hint = table->codeByRef(parts.value(1), &hintId);
        QConfigList *list = ui->tabWidget_2->addFunctionPage(title, hint, quint16(hintId), this,
                                                             tabs.value(tabKeys.at(i)));
        dragSources.append(list);

        auto *button = new QLStylRadioButton(ui->Tab_BarWidget);
        button->setObjectName(QStringLiteral("Button_") + QString::number(i));
        setAppFont(button, 13);
        button->setText(title);
        button->textId = quint16(titleId);
        ui->horizontalLayout->addWidget(button, 1);
        tabButtons->addButton(button, i);
    }
}

void QLStyleBoraWidget::showConfigName(const QString &name)
{
    m_configName = name;
    m_configCaption = name == kBuiltInName ? textById(TextDefault) : name;
    ui->ConfigenameLabel->setToolTip(m_configCaption);
    // The label's width is what the row leaves it (its size policy ignores its text): at its
    // text's width a long name widened the left pane and pushed the configuration panel's
    // buttons out of sight. It is shortened again whenever the label is resized (eventFilter).
    fitConfigName();
}

void QLStyleBoraWidget::fitConfigName()
{
    QLabel *label = ui->ConfigenameLabel;
    label->setText(label->fontMetrics().elidedText(m_configCaption, Qt::ElideRight, label->width()));
}

bool QLStyleBoraWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == ui->ConfigenameLabel)
            fitConfigName();
        else if (watched == ui->LeftWidget && configDirs && !configDirs->isHidden())
            placeConfigPanel();
        else if (watched == ui->tabWidget_2 && lockCover && !lockCover->isHidden())
            placeLockCover();
    }
    return QWidget::eventFilter(watched, event);
}

void QLStyleBoraWidget::loadLineLayout(const QString &path)
{
    QString names, images, minImage;
    QString layoutPath = path;
    QMap<QString, QVector<LeaderLineRecord>> groups =
        QBackLineMange().readLineLayout(path, &names, &images, &minImage);
    // An active configuration that reads as no layout (damaged, empty, cut short, missing or not
    // a layout at all) left the page without a picture or a line, and the next write then sent
    // a map with every button of the mouse blank. The built-in configuration stands in for it
    // and is the active one again, as after the active one's file was deleted. So it does for a
    // layout whose picture list names none of the pictures its lines belong to: it showed no
    // line, and without a line no configuration could be applied again.
    const auto showsALine = [](const QMap<QString, QVector<LeaderLineRecord>> &layout, const QString &pictures) {
        for (const QString &image : pictures.split(QLatin1Char('|'))) {
            if (!layout.value(image).isEmpty())
                return true;
        }
        return false;
    };
    if (!showsALine(groups, images)) {
        const QString builtIn = productDir() + QStringLiteral("/UserConfig/") + kBuiltInName + QStringLiteral(".xml");
        if (QFileInfo(path) != QFileInfo(builtIn)) {
            QString builtInNames = names, builtInImages = images, builtInMinImage = minImage;
            const QMap<QString, QVector<LeaderLineRecord>> builtInGroups =
                QBackLineMange().readLineLayout(builtIn, &builtInNames, &builtInImages, &builtInMinImage);
            if (!builtInGroups.isEmpty()) {
                groups = builtInGroups;
                names = builtInNames;
                images = builtInImages;
                minImage = builtInMinImage;
                writeLog(QStringLiteral("configuration unreadable or showing no line, the built-in one is shown: ")
                         + logValue(path));
                layoutPath = builtIn;
                if (std::unique_ptr<QSettings> settings = productSettings()) {
                    settings->setValue(QStringLiteral("default/UserConfig"), kBuiltInName);
                    settings->sync();
                }
            }
        }
    }
    showConfigName(QFileInfo(layoutPath).completeBaseName());
    m_layoutInfo.names = names;
    m_layoutInfo.images = images;
    m_layoutInfo.minImage = minImage;

    // The records of each layer page, in the order they become lines (a picture named twice
    // gets its lines twice).
    const QStringList imageList = images.split(QLatin1Char('|'));
    QVector<QVector<LeaderLineRecord>> pageRecords;
    for (const QString &image : imageList)
        pageRecords.append(groups.value(image).mid(0, QGradualChangeLine::MaxLines));

    // What the user set last time goes over the layout, line by line: by rectangle, and for a
    // line whose rectangle another line shares, by its place among the lines too.
    if (std::unique_ptr<QSettings> settings = productSettings()) {
        settings->beginGroup(kLinesGroup);
        const QStringList keys = settings->childKeys();
        QMap<int, QPair<QRect, QStringList>> byPlace;
        for (const QString &key : keys) {
            QRect rect;
            int place = -1;
            if (!MouseButtonMap::lineFromKey(key, &rect, &place))
                continue;
            const QStringList value = settings->value(key).toStringList();
            if (place >= 0) {
                byPlace.insert(place, qMakePair(rect, value));
                continue;
            }
            for (QVector<LeaderLineRecord> &records : pageRecords) {
                for (LeaderLineRecord &record : records) {
                    if (record.rect == rect)
                        MouseButtonMap::applyStoreValue(value, &record);
                }
            }
        }
        settings->endGroup();
        int place = 0;
        for (QVector<LeaderLineRecord> &records : pageRecords) {
            for (LeaderLineRecord &record : records) {
                const auto kept = byPlace.constFind(place++);
                if (kept != byPlace.constEnd() && kept->first == record.rect)
                    MouseButtonMap::applyStoreValue(kept->second, &record);
            }
        }
    }

    if (names != QLatin1String("NULL")) {
        ui->layerNavigationBar->BuildButtons(names.split(QLatin1Char('|')), 0);
        ui->layerNavigationBar->show();
    } else {
        ui->layerNavigationBar->hide();
    }

    const QString folder = productDir();
    // Each picture is read once, however many layers show it: read again for every layer, a
    // layout naming one picture on a few thousand layers (a 40 KB file) held the window for
    // minutes and took gigabytes. The layers share the pixels.
    QHash<QString, QImage> pictures;
    for (int i = 0; i < imageList.size(); ++i) {
        const QString &image = imageList.at(i);
        auto *page = new QGradualChangeLine;
        ui->TabBackImageWidget->addWidget(page);
        page->setLayoutScale(kLayerScale);
        auto picture = pictures.constFind(image);
        if (picture == pictures.constEnd())
            picture = pictures.insert(image, ProductPicture::read(folder + QLatin1Char('/') + image));
        page->setBackgroundImage(*picture);
        page->imageName = image;
        page->buildLines(pageRecords.at(i));
        connect(page, &QGradualChangeLine::LineValueDtdaChange, this, &QLStyleBoraWidget::on_LineValueDtdaChange);
        for (QConfigList *list : qAsConst(dragSources)) {
            connect(list, &QConfigList::DragLeftMove, page, &QGradualChangeLine::on_MouseDragMove);
            connect(list, &QConfigList::DragLeftRePress, page, &QGradualChangeLine::on_MouseDragRePress);
            connect(list, &QConfigList::DragLeftPixRePress, page, &QGradualChangeLine::on_MouseDragPixRePress);
        }
        for (QLineInfo *line : page->lineWidgets())
            allLineList.append(line);
    }

    const bool several = ui->TabBackImageWidget->count() > 1;
    ui->But_Left_Move->setVisible(several);
    ui->But_Reight_Move->setVisible(several);
    if (several)
        refreshPageArrows();
    showLayerOnBar();
}

void QLStyleBoraWidget::loadDpiDescription(const QString &path)
{
    QDpiConfigMange manager;
    manager.parseDpiConfig(path);
}

// ---- lines ----

QVector<QGradualChangeLine *> QLStyleBoraWidget::layerPages() const
{
    QVector<QGradualChangeLine *> pages;
    for (int i = 0; i < ui->TabBackImageWidget->count(); ++i) {
        if (auto *page = qobject_cast<QGradualChangeLine *>(ui->TabBackImageWidget->widget(i)))
            pages.append(page);
    }
    return pages;
}

QVector<QLineInfo *> QLStyleBoraWidget::allLines() const
{
    QVector<QLineInfo *> out;
    for (QGradualChangeLine *page : layerPages())
        out += page->lineWidgets();
    return out;
}

LeaderLineRecord QLStyleBoraWidget::recordOf(const QLineInfo *line)
{
    LeaderLineRecord r;
    r.rect = line->layoutRect;
    r.defaultText = refOf(line->defaultTitleId, line->defaultTitle);
    r.defaultCode = line->defaultCode;
    r.slope = line->bendSide;
    r.direction = line->lineShape;
    r.sendAddress = line->sendAddress;
    r.change = line->change;
    if (line->isAssigned()) {
        r.reName = line->valueType == MACROITEM ? line->changedTitle : refOf(line->changedTitleId, line->changedTitle);
        r.reCode = line->changedCode;
        r.valueType = line->valueType;
    }
    return r;
}

LeaderLineLayoutInfo QLStyleBoraWidget::lineLayoutInfo() const
{
    return m_layoutInfo;
}

QVector<LeaderLineGroup> QLStyleBoraWidget::lineGroups() const
{
    QVector<LeaderLineGroup> groups;
    for (QGradualChangeLine *page : layerPages()) {
        LeaderLineGroup group;
        group.image = page->imageName;
        for (const QLineInfo *line : page->lineWidgets())
            group.lines.append(recordOf(line));
        groups.append(group);
    }
    return groups;
}

QVector<QLineInfo *> QLStyleBoraWidget::applyLineRecord(const LeaderLineRecord &record, const QString &image)
{
    // A record goes to the lines at its rectangle on the layers of its own picture. Two layers
    // may draw a button at one place (two pictures of one size): matched by the rectangle alone,
    // the record of one layer went to the other layer's line too, which then claimed that
    // button's address, and the write was refused. Only when no layer of that picture has a
    // line there does the rectangle alone decide.
    QVector<QLineInfo *> targets;
    QVector<QLineInfo *> anywhere;
    for (const QPointer<QLineInfo> &line : qAsConst(allLineList)) {
        if (!line || line->layoutRect != record.rect)
            continue;
        anywhere.append(line);
        const auto *page = qobject_cast<const QGradualChangeLine *>(line->parentWidget());
        if (!image.isEmpty() && page && page->imageName == image)
            targets.append(line);
    }
    const QVector<QLineInfo *> &applied = targets.isEmpty() ? anywhere : targets;
    for (QLineInfo *line : applied)
        applyRecordToLine(line, record);
    return applied;
}

void QLStyleBoraWidget::applyMovedLineRecords(const QVector<QPair<LeaderLineRecord, QString>> &records,
                                              const QSet<QLineInfo *> &taken)
{
    // A configuration may draw a button's line at another place than the page does (a layout of
    // another version). Its record fitted no line, so the button kept its function on the mouse,
    // while the page opened next, built from that configuration, showed the record's function
    // there: what the mouse never got, sent unasked with the next change of any other button.
    // The record goes to the page's one line of its button instead, which takes the record's
    // place as the page opened next has it. Anything less clear (several lines or records of
    // that button, a line another record took) stays as it was.
    QHash<quint16, int> recordsOf;
    for (const auto &record : records)
        ++recordsOf[record.first.sendAddress];
    for (const auto &record : records) {
        if (recordsOf.value(record.first.sendAddress) != 1)
            continue;
        QVector<QLineInfo *> onImage;
        QVector<QLineInfo *> anywhere;
        for (const QPointer<QLineInfo> &line : qAsConst(allLineList)) {
            if (!line || line->sendAddress != record.first.sendAddress)
                continue;
            anywhere.append(line);
            const auto *page = qobject_cast<const QGradualChangeLine *>(line->parentWidget());
            if (page && page->imageName == record.second)
                onImage.append(line);
        }
        const QVector<QLineInfo *> &lines = onImage.isEmpty() ? anywhere : onImage;
        if (lines.size() != 1 || taken.contains(lines.first()))
            continue;
        applyRecordToLine(lines.first(), record.first);
    }
}

void QLStyleBoraWidget::applyRecordToLine(QLineInfo *line, const LeaderLineRecord &record)
{
    QXM_Process *texts = languageTableInstance();
    qDebug() << "datarect:" << record.rect;
    short defaultId = 0;
    short reNameId = 0;
    const QString defaultText = texts->codeByRef(record.defaultText, &defaultId);
    const QString reName = MouseButtonMap::assignedTitle(record, &reNameId);
    line->setLine(record.rect, defaultText, record.slope, record.direction, record.sendAddress,
                  record.defaultCode);
    line->defaultTitleId = quint16(defaultId);
    line->change = record.change;
    QLineLabelHead *head = line->head;
    QString labelText;
    if (!reName.isEmpty()) {
        line->changedTitle = reName;
        line->changedCode = record.reCode;
        line->changedTitleId = quint16(reNameId);
        line->valueType = record.valueType;
        labelText = reName;
        if (head)
            head->textId = quint16(reNameId);
    } else {
        line->changedCode.clear();
        line->valueType = 0;
        line->changedTitleId = 0;
        labelText = defaultText;
        if (head)
            head->textId = quint16(defaultId);
    }
    if (!head)
        return;
    // The label stays at the line's end, wherever the record puts the line.
    const QPoint anchor = LeaderLineGeometry::labelAnchor(line->pos(), line->endPoint, line->lineShape);
    head->anchorX = anchor.x();
    head->anchorY = anchor.y();
    if (record.valueType == MACROITEM && !reName.isEmpty())
        head->setTitleWithIcon(labelText, QPixmap(kMacroIcon));
    else
        head->setTitle(labelText);
}

// ---- the write to the mouse ----

void QLStyleBoraWidget::on_LineValueDtdaChange()
{
    writeLinesToMouse();
}

bool QLStyleBoraWidget::writeLinesToMouse()
{
    QVector<MouseButtonMap::ButtonLine> lines;
    for (const QPointer<QLineInfo> &line : qAsConst(allLineList)) {
        if (!line)
            continue;
        MouseButtonMap::ButtonLine b;
        b.valueType = line->valueType;
        b.address = line->sendAddress;
        b.code = line->effectiveKeyCode();
        b.title = line->reTitle();
        lines.append(b);
    }
    // Without a single line there is no assignment to send: a map built from nothing would
    // switch every button of the mouse off, and storing it would wipe the kept assignments.
    if (lines.isEmpty()) {
        writeLog(QStringLiteral("mouse buttons not written, the page has no leader lines"));
        notice(TextKeyPos, TextChangeFailed);
        return false;
    }
    // A layout (or an applied configuration) that gives two lines one button address cannot be
    // written as the page shows it: the map keeps one of the two functions, and the button whose
    // address was taken gets none (a configuration moving the right button onto the left one's
    // address left the left button right-clicking and the right one dead, reported as a
    // success). The mouse keeps what it has.
    quint16 shared = 0;
    if (MouseButtonMap::sharedAddress(lines, &shared)) {
        writeLog(QStringLiteral("mouse buttons not written, two leader lines name button address %1").arg(shared));
        notice(TextKeyPos, TextChangeFailed);
        return false;
    }
    const MouseButtonMap::ButtonMap map = MouseButtonMap::build(lines);
    // Likewise a button whose address lies outside the report or inside the four bytes of the
    // button before it: the map would go out without it, so that button kept its old function
    // (or a neighbour's bytes were cut) while the page said "Change Success".
    const QList<quint16> misplaced = MouseProtocol::misplacedKeyAddresses(map.keys);
    if (!misplaced.isEmpty()) {
        writeLog(QStringLiteral("mouse buttons not written, button address %1 has no place of its own in the report")
                     .arg(misplaced.first()));
        notice(TextKeyPos, TextChangeFailed);
        return false;
    }

    QPointer<HID_API> api = GETUSBINSTANCE();
    QPointer<MainWidget> main = GETMAININSTANCE();
    QPointer<QLStyleBoraWidget> self(this);
    std::shared_ptr<DeviceRecord> device = api ? api->currentDevice() : nullptr;
    const uchar reportId = device ? device->reportId : 0;
    const std::weak_ptr<DeviceRecord> writtenTo = device;
    // A mouse behind the receiver can fall asleep inside the write and wake again before the
    // window hears of either: the receiver takes every packet and the page stays, but what the
    // mouse slept through is lost. Its listener counts the sleeps it hears.
    const quint32 sleepsBefore = device ? device->sleepsHeard.load() : 0;
    const auto sleptMeanwhile = [&writtenTo, sleepsBefore] {
        const std::shared_ptr<DeviceRecord> written = writtenTo.lock();
        return written && written->sleepsHeard.load() != sleepsBefore;
    };
    device.reset();
    const quint32 clearsBefore = m_clearCount;

    // The macros are read and checked before anything is written, so a refused stream never
    // leaves the buttons pointing at macros the mouse does not have.
    QVector<MouseProtocol::MacroReport> reports;
    if (!map.macros.isEmpty()) {
        QVector<QVector<uchar>> buffers;
        QJsonConfing store;
        for (const QString &name : map.macros) {
            int runWay = 0, runOne = 0;
            const QVector<uchar> buffer = KeyMapUpload::limitMacroSteps(store.readMacroFile(name, &runWay, &runOne));
            // A macro always holds at least its name: nothing read means its file is gone (or
            // unreadable, or too damaged to hold its name). Sent as an empty macro, the button
            // would do nothing while the page reported success; the mouse keeps what it has instead.
            if (buffer.isEmpty()) {
                writeLog(QStringLiteral("mouse buttons not written, macro file not found: ") + logValue(name));
                ListMessage::show(TextMacroNotFound, QColor(255, 0, 62));
                return false;
            }
            buffers.append(buffer);
        }
        bool tooLong = false;
        bool refused = false;
        const QByteArray stream = KeyMapUpload::buildMacroStream(buffers, &tooLong);
        if (!tooLong)
            reports = MouseProtocol::buildMacroReports(stream, reportId, &refused);
        if (tooLong || refused) {
            writeLog(QStringLiteral("mouse macros not written: %1 bytes of macros").arg(stream.size()));
            ListMessage::show(TextMacroLimit, QColor(255, 0, 62));
            return false;
        }
    }

    if (main)
        main->on_Show_busy_Status(true);
    bool ok = api && api->setMouseKeyMap(map.keys);
    if (main)
        main->on_Hide_busy_Status();
    // The map's own pause lets a sleep that took the map be heard: the mouse keeps its old map,
    // and the page's lines are not what it holds. Nothing more is sent to it.
    if (ok && sleptMeanwhile()) {
        writeLog(QStringLiteral("mouse fell asleep during the button map write"));
        ok = false;
    }
    // A sleep heard while the macros go: the mouse holds the new map, its buttons pointing at
    // macros it did not get whole. The lines are kept (they are the mouse's map), the change
    // said to have failed, and no more packets go to a mouse that may not take them.
    bool macrosLost = false;
    for (int i = 0; ok && i < reports.size(); ++i) {
        QByteArray bytes = reports.at(i).bytes;
        if (reports.at(i).pauseBeforeMs > 0)
            Clock::sleep(reports.at(i).pauseBeforeMs);
        ok = api && api->sendFeatureReport(reinterpret_cast<uchar *>(bytes.data()));
        // The last chunk of a long stream has no pause of its own: a sleep that took it is heard
        // in the one a single report has.
        int pauseAfterMs = reports.at(i).pauseAfterMs;
        if (pauseAfterMs <= 0 && i == reports.size() - 1)
            pauseAfterMs = MouseProtocol::MacroPauseMs;
        if (pauseAfterMs > 0)
            Clock::sleep(pauseAfterMs);
        if (ok && sleptMeanwhile()) {
            writeLog(QStringLiteral("mouse fell asleep during the macro write, macros not all sent"));
            macrosLost = true;
            break;
        }
    }
    if (!self)
        return false;
    if (!ok) {
        writeLog(QStringLiteral("mouse buttons not written"));
        notice(TextKeyPos, TextChangeFailed);
        return false;
    }
    // The write waits with events: the mouse may have left meanwhile and the page been emptied.
    // Its lines are then no longer what was written, and storing them would wipe the saved ones.
    const std::shared_ptr<DeviceRecord> now = api ? api->currentDevice() : nullptr;
    if (!now || now != writtenTo.lock()) {
        writeLog(QStringLiteral("mouse left during the button write, lines not stored"));
        // The mouse did take the write; only the page to store it from is gone.
        return true;
    }
    // A mouse behind the receiver that falls asleep meanwhile stays the current device, but its
    // page is emptied all the same: stored from the empty page, every kept assignment was wiped.
    if (m_clearCount != clearsBefore) {
        writeLog(QStringLiteral("mouse page emptied during the button write, lines not stored"));
        return true;
    }
    notice(TextKeyPos, macrosLost ? TextChangeFailed : TextChangeSuccess);
    emit ConfigDataChange();
    on_ConfigChangeTofile();
    storeLines();
    return true;
}

void QLStyleBoraWidget::storeLines()
{
    std::unique_ptr<QSettings> settings = productSettings();
    if (!settings)
        return;
    // Rectangles that more than one line has: those lines are kept by their place as well.
    QMap<QString, int> lineCount;
    for (const QPointer<QLineInfo> &line : qAsConst(allLineList)) {
        if (line)
            ++lineCount[MouseButtonMap::storeKey(line->layoutRect)];
    }
    settings->remove(kLinesGroup);
    settings->beginGroup(kLinesGroup);
    for (int place = 0; place < allLineList.size(); ++place) {
        const QLineInfo *line = allLineList.at(place);
        if (!line)
            continue;
        const LeaderLineRecord record = recordOf(line);
        const QString key = MouseButtonMap::storeKey(record.rect);
        settings->setValue(lineCount.value(key) > 1 ? MouseButtonMap::storeKey(record.rect, place) : key,
                           MouseButtonMap::storeValue(record));
    }
    settings->endGroup();
    settings->sync();
    if (settings->status() != QSettings::NoError)
        writeLog(QStringLiteral("mouse button assignments not kept: ") + logValue(settings->fileName()));
}

void QLStyleBoraWidget::on_ConfigChangeTofile()
{
    std::unique_ptr<QSettings> settings = productSettings();
    if (settings)
        showConfigName(settings->value(QStringLiteral("default/UserConfig")).toString());
}

// ---- configurations ----

bool QLStyleBoraWidget::fitsSomeLine(const QMap<QString, QVector<LeaderLineRecord>> &groups) const
{
    // A page without lines has nothing to compare with; its write says what is wrong.
    bool anyLine = false;
    for (const QPointer<QLineInfo> &line : qAsConst(allLineList)) {
        if (!line)
            continue;
        anyLine = true;
        for (const QVector<LeaderLineRecord> &records : groups) {
            for (const LeaderLineRecord &record : records) {
                if (line->layoutRect == record.rect)
                    return true;
            }
        }
    }
    return !anyLine;
}

bool QLStyleBoraWidget::leavesAButtonWithoutALine(const QMap<QString, QVector<LeaderLineRecord>> &groups,
                                                  const QString &images, quint16 *address) const
{
    // The lines a layout shows once it is active: those of the pictures it lists, as the page
    // builds them when it opens.
    const auto shownLines = [](const QMap<QString, QVector<LeaderLineRecord>> &layout, const QString &pictures) {
        QVector<LeaderLineRecord> shown;
        for (const QString &image : pictures.split(QLatin1Char('|')))
            shown += layout.value(image).mid(0, QGradualChangeLine::MaxLines);
        return shown;
    };
    // A configuration whose lines the write refuses anyway (lines at two places on one address,
    // or one without a place of its own in the report) is left to it: it says so itself, and
    // nothing is sent. A record repeated at one place is one line of the page.
    QHash<quint16, QRect> placeOf;
    QMap<quint16, QString> keys;
    for (const LeaderLineRecord &record : shownLines(groups, images)) {
        const auto known = placeOf.constFind(record.sendAddress);
        if (known != placeOf.constEnd() && *known != record.rect)
            return false;
        placeOf.insert(record.sendAddress, record.rect);
        keys.insert(record.sendAddress, QString());
    }
    if (!MouseProtocol::misplacedKeyAddresses(keys).isEmpty())
        return false;
    // The mouse's buttons are those of the product's own (built-in) layout: each must keep its
    // address on a line, wherever the line stands.
    QString builtInNames, builtInImages, builtInMinImage;
    const QMap<QString, QVector<LeaderLineRecord>> builtIn = QBackLineMange().readLineLayout(
        productDir() + QStringLiteral("/UserConfig/") + kBuiltInName + QStringLiteral(".xml"), &builtInNames,
        &builtInImages, &builtInMinImage);
    for (const LeaderLineRecord &button : shownLines(builtIn, builtInImages)) {
        if (!placeOf.contains(button.sendAddress)) {
            *address = button.sendAddress;
            return true;
        }
    }
    return false;
}

void QLStyleBoraWidget::on_ConfigDirs_Itemclicked(QString name)
{
    // Only a leader-line layout is applied: anything else would leave the page and the mouse
    // half changed.
    const QString folder = productDir() + QStringLiteral("/UserConfig");
    const QString path = ProductFileNames::filePathInFolder(folder, name, QStringLiteral(".xml"));
    QString names, images, minImage;
    const QMap<QString, QVector<LeaderLineRecord>> groups =
        path.isEmpty() ? QMap<QString, QVector<LeaderLineRecord>>()
                       : QBackLineMange().readLineLayout(path, &names, &images, &minImage);
    if (groups.isEmpty()) {
        writeLog(QStringLiteral("configuration not applied, no leader-line layout: ") + logValue(name));
        ListMessage::show(TextNotALayout);
        return;
    }
    // A layout made for another mouse fits none of this page's lines. Applied, it changed nothing
    // here, yet it became the active configuration, and the page opened next on its pictures and
    // lines, which are not this mouse's: it is refused like a file that is no layout.
    if (!fitsSomeLine(groups)) {
        writeLog(QStringLiteral("configuration not applied, it fits none of the mouse's buttons: ") + logValue(name));
        ListMessage::show(TextNotALayout);
        return;
    }
    // Nor may it leave a button of the mouse without a line. The page opened next shows only the
    // configuration's lines, and every write sends the whole map: a button without a line went
    // out blank at the next change of any other (the left button dead, with no line left to give
    // it back).
    quint16 uncovered = 0;
    if (leavesAButtonWithoutALine(groups, images, &uncovered)) {
        writeLog(QStringLiteral("configuration not applied, it has no line for button address %1: ").arg(uncovered)
                 + logValue(name));
        ListMessage::show(TextNotALayout);
        return;
    }
    // What the page and the mouse have now: a configuration the mouse does not take leaves both
    // as they were, so that neither the name nor the lines claim what the mouse never got.
    QVector<QPair<QPointer<QLineInfo>, LeaderLineRecord>> before;
    for (const QPointer<QLineInfo> &line : qAsConst(allLineList)) {
        if (line)
            before.append(qMakePair(line, recordOf(line)));
    }
    const QString nameBefore = m_configName;
    QString settingsFile;
    QString storedBefore;
    if (std::unique_ptr<QSettings> settings = productSettings()) {
        settingsFile = settings->fileName();
        storedBefore = settings->value(QStringLiteral("default/UserConfig")).toString();
        settings->setValue(QStringLiteral("default/UserConfig"), name);
        settings->sync();
        // A name that cannot be kept (the disk full, the settings file unwritable) left the mouse
        // on the new buttons under "Change Success" while the page opened next on the old
        // configuration: like a key configuration that cannot be saved, nothing is sent.
        // (A file that only partly parsed is rewritten by the sync: only a failed write counts.)
        if (settings->status() == QSettings::AccessError) {
            writeLog(QStringLiteral("configuration not applied, the active configuration cannot be kept in ") +
                     logValue(settingsFile));
            // The unsaved name would otherwise still be read back from the settings cache.
            if (storedBefore.isEmpty())
                settings->remove(QStringLiteral("default/UserConfig"));
            else
                settings->setValue(QStringLiteral("default/UserConfig"), storedBefore);
            settings->sync();
            notice(TextKeyPos, TextChangeFailed);
            return;
        }
    }
    if (MainWidget *main = GETMAININSTANCE())
        main->fadeOutBackground(300);
    showConfigName(name);
    QSet<QLineInfo *> taken;
    QVector<QPair<LeaderLineRecord, QString>> unplaced;
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        for (const LeaderLineRecord &record : it.value()) {
            const QVector<QLineInfo *> applied = applyLineRecord(record, it.key());
            if (applied.isEmpty())
                unplaced.append(qMakePair(record, it.key()));
            for (QLineInfo *line : applied)
                taken.insert(line);
        }
    }
    applyMovedLineRecords(unplaced, taken);
    QPointer<QLStyleBoraWidget> self(this);
    if (writeLinesToMouse() || !self)
        return;
    writeLog(QStringLiteral("configuration not applied, the mouse did not take it: ") + logValue(name));
    // The file named, not the current product's: the mouse may have left during the write.
    if (!settingsFile.isEmpty()) {
        QSettings settings(settingsFile, QSettings::IniFormat);
        settings.setIniCodec("utf-8");
        if (settings.value(QStringLiteral("default/UserConfig")).toString() == name) {
            if (storedBefore.isEmpty())
                settings.remove(QStringLiteral("default/UserConfig"));
            else
                settings.setValue(QStringLiteral("default/UserConfig"), storedBefore);
            settings.sync();
        }
    }
    // A page emptied meanwhile (the mouse left) has nothing to put back.
    if (allLineList.isEmpty() || m_configName != name)
        return;
    showConfigName(nameBefore);
    // Each line gets back its own record.
    for (const auto &kept : qAsConst(before)) {
        if (kept.first)
            applyRecordToLine(kept.first, kept.second);
    }
}

void QLStyleBoraWidget::on_ChangeConfig(QString)
{
}

void QLStyleBoraWidget::addUserConfigRow(QString file)
{
    QLeftMuenTabWidget *tabs = ui->tabWidget_2;
    for (int i = 0; i < tabs->count(); ++i) {
        QConfigList *list = tabs->listOfPage(i);
        if (!list || list->count() == 0)
            continue;
        QConfigListItemBase *first = list->rowWidget(0);
        if (!first || first->itemKind() != CreateConfigButton)
            continue;
        auto *row = new QUserConfig_Item(this);
        row->setFilePath(file);
        connect(row, &QUserConfig_Item::OPenConfigFile, this, &QLStyleBoraWidget::on_ChangeConfig);
        row->setItemTexts(QFileInfo(file).fileName(), QString(), QStringLiteral("0x00"));
        auto *item = new QListWidgetItem(list);
        list->setItemWidget(item, row);
        return;
    }
}

void QLStyleBoraWidget::on_DeleteConfigUi(QString File)
{
    ui->tabWidget_2->deleteConfig(File);
    // The active configuration gone, the built-in one is active again.
    std::unique_ptr<QSettings> settings = productSettings();
    if (!settings)
        return;
    const QString active = settings->value(QStringLiteral("default/UserConfig")).toString();
    const QString name = ProductFileNames::stripSuffix(File, QStringLiteral(".xml"));
    if (active.isEmpty() || active != name)
        return;
    const QString path = ProductFileNames::filePathInFolder(productDir() + QStringLiteral("/UserConfig"), name,
                                                            QStringLiteral(".xml"));
    if (path.isEmpty() || QFileInfo::exists(path))
        return;
    settings->setValue(QStringLiteral("default/UserConfig"), kBuiltInName);
    settings->sync();
    showConfigName(kBuiltInName);
}

// ---- left pane ----

bool QLStyleBoraWidget::macroTabChecked()
{
    QAbstractButton *macroTab = tabButtons->button(2);
    return macroTab && macroTab->isChecked();
}

void QLStyleBoraWidget::on_ClearItems()
{
    QLeftMuenTabWidget *tabs = ui->tabWidget_2;
    QList<QWidget *> pages;
    for (int i = 0; i < tabs->count(); ++i)
        pages.append(tabs->widget(i));
    tabs->clear();
    // Deferred: a list of these pages can be in the middle of one of its own slots.
    for (QWidget *page : pages) {
        page->close();
        page->deleteLater();
    }
    while (QLayoutItem *item = ui->horizontalLayout->takeAt(0))
        delete item;
    for (QLStylRadioButton *button : ui->Tab_BarWidget->findChildren<QLStylRadioButton *>()) {
        tabButtons->removeButton(button);
        button->hide();
        button->close();
        button->deleteLater();
    }

    // The reset dialog outlives the layer pages: it is taken back before they go.
    for (QMouseResetDialog *dialog : ui->TabBackImageWidget->findChildren<QMouseResetDialog *>()) {
        dialog->hide();
        dialog->setParent(nullptr);
    }
    while (ui->TabBackImageWidget->count() > 0) {
        QWidget *page = ui->TabBackImageWidget->widget(0);
        ui->TabBackImageWidget->removeWidget(page);
        page->hide();
        page->disconnect(this);
        page->deleteLater();
    }
    // A reloaded page builds its layer tabs again; the old ones must not stay beside them.
    ui->layerNavigationBar->UnBuilbButtons();

    dragSources.clear();
    allLineList.clear();
    ++m_clearCount;
}

void QLStyleBoraWidget::on_toEditDefinepage()
{
    QAnimateInputWidget *dialog = animateInputWidgetInstance();
    dialog->exec();
    const QString name = dialog->macroName();
    if (name.isEmpty())
        return;
    // The dialog ran its own event loop: a mouse that left meanwhile took its page with it, and
    // no macro is started for it.
    MainWidget *main = GETMAININSTANCE();
    if (!main || main->pageContainer()->currentWidget() != main->mMouseTabWidget)
        return;
    main->fadeOutBackground(300);
    main->on_TabChangeEditkeysDefinition(name, false);
}

void QLStyleBoraWidget::TabBarClicked(int Buttonid)
{
    if (MainWidget *main = GETMAININSTANCE())
        main->fadeOutBackground(300);
    ui->tabWidget_2->setCurrentIndex(Buttonid);
    if (Buttonid == 2) {
        if (QConfigList *list = ui->tabWidget_2->listOfPage(2))
            list->refillMacroRows(productFolder);
    }
}

void QLStyleBoraWidget::on_DeleteMacroUi(QString MacroFile)
{
    ui->tabWidget_2->deleteMacro(MacroFile);
}

void QLStyleBoraWidget::on_toEditMacroUi(QString)
{
}

void QLStyleBoraWidget::on_toCreatMacr()
{
}

void QLStyleBoraWidget::on_ButtonChange(int id, QString)
{
    // A layer picked on the bar is the layer the picture shows, as with the arrows.
    showLayer(id);
}

void QLStyleBoraWidget::showLayer(int index)
{
    if (index >= 0 && index < ui->TabBackImageWidget->count() && index != ui->TabBackImageWidget->currentIndex()) {
        if (MainWidget *main = GETMAININSTANCE())
            main->fadeOutBackground(300);
        ui->TabBackImageWidget->setCurrentIndex(index);
    }
    refreshPageArrows();
    showLayerOnBar();
}

void QLStyleBoraWidget::showLayerOnBar()
{
    // The bar marks the layer the picture shows; none when the bar has no tab for it.
    QButtonGroup *group = ui->layerNavigationBar->mbuttonGroup;
    if (QAbstractButton *shown = group->button(ui->TabBackImageWidget->currentIndex())) {
        shown->setChecked(true);
    } else if (QAbstractButton *checked = group->checkedButton()) {
        group->setExclusive(false);
        checked->setChecked(false);
        group->setExclusive(true);
    }
}

void QLStyleBoraWidget::refreshPageArrows()
{
    const int index = ui->TabBackImageWidget->currentIndex();
    const int last = ui->TabBackImageWidget->count() - 1;
    if (index == 0) {
        ui->But_Left_Move->setStyleSheet(kArrowDimmedStyle);
        ui->But_Reight_Move->setStyleSheet(kArrowStyle);
    } else if (index == last) {
        ui->But_Left_Move->setStyleSheet(kArrowStyle);
        ui->But_Reight_Move->setStyleSheet(kArrowDimmedStyle);
    } else {
        ui->But_Left_Move->setStyleSheet(kArrowStyle);
        ui->But_Reight_Move->setStyleSheet(kArrowStyle);
    }
}

void QLStyleBoraWidget::on_But_Left_Move_clicked()
{
    showLayer(ui->TabBackImageWidget->currentIndex() - 1);
}

void QLStyleBoraWidget::on_But_Reight_Move_clicked()
{
    showLayer(ui->TabBackImageWidget->currentIndex() + 1);
}

void QLStyleBoraWidget::on_ButLock_LeftWidget_clicked(bool checked)
{
    if (MainWidget *main = GETMAININSTANCE())
        main->fadeOutBackground(300);
    setListsEnabled(checked, ui->ButConfig->isChecked());
    if (!checked) {
        lockCover->hide();
        ui->LeftWidget->setStyleSheet(
            QStringLiteral("#LeftWidget{ border:none;border-radius:25px;background-color: rgb(33, 34,42);}"));
        return;
    }
    ui->LeftWidget->setStyleSheet(
        QStringLiteral("#LeftWidget{ border:none;border-radius:25px;background-color: rgb(0, 0,0);}"));
    placeLockCover();
    lockCover->show();
    lockCover->raise();
}

void QLStyleBoraWidget::placeLockCover()
{
    lockCover->setGeometry(0, 0, ui->tabWidget_2->width(), ui->tabWidget_2->height());
}

void QLStyleBoraWidget::placeConfigPanel()
{
    configDirs->setGeometry(0, 35, ui->LeftWidget->width() - 3, ui->LeftWidget->height() - 35);
}

void QLStyleBoraWidget::on_ButConfig_clicked(bool checked)
{
    if (checked)
        placeConfigPanel();
    if (MainWidget *main = GETMAININSTANCE())
        main->fadeOutBackground(300);
    configDirs->refreshConfigFiles();
    configDirs->setVisible(checked);
    if (checked)
        configDirs->raise();
    ui->ButLock_LeftWidget->setVisible(!checked);
    setListsEnabled(ui->ButLock_LeftWidget->isChecked(), checked);
}

// The lists and their tab buttons take no input while locked, nor while the configuration panel
// lies over them: Tab went on into the hidden tab buttons, and Space switched the tab out of sight.
void QLStyleBoraWidget::setListsEnabled(bool locked, bool panelOpen)
{
    const bool usable = !locked && !panelOpen;
    ui->tabWidget_2->setEnabled(usable);
    ui->Tab_BarWidget->setEnabled(usable);
}

void QLStyleBoraWidget::on_LanguageChange()
{
    ui->ButConfig->setToolTip(textById(TextProfile));
    ui->ButLock_LeftWidget->setToolTip(textById(TextLockPc));
    if (m_configName == kBuiltInName)
        showConfigName(kBuiltInName);
}

void QLStyleBoraWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    ui->tabWidget_2->setCurrentIndex(0);
    if (QAbstractButton *first = tabButtons->button(0))
        first->setChecked(true);
}
