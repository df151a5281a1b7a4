#include "QDpiEditPage.h"
#include "ui_QDpiEditPage.h"

#include "DpiLevels.h"
#include "EditDpiLine.h"
#include "MainWidget.h"
#include "QDpiPoint.h"
#include "base/CommonHelpers.h"
#include "base/QXM_Process.h"
#include "device/HID_API.h"
#include "device/files/QDpiConfigMange.h"
#include "platform/Shell.h"

#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QRadioButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

constexpr int WriteWaitMs = 1000;
constexpr int TextChangeSuccess = 275;
constexpr int TextChangeFailed = 276;
constexpr int TextReturnRate = 288;
constexpr int TextLiftHeight = 289;
const QString kScrollTool = QStringLiteral("/ResetSysidlerWheelValue");

void showNotice(const QString &title, const QString &body)
{
    if (MainWidget *main = GETMAININSTANCE())
        main->showPopMessage(title, body);
}

} // namespace

QDpiEditPage::QDpiEditPage(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::QDpiEditPage)
{
    ui->setupUi(this);
    EditDpiLine *line = ui->ReightMainWidget;
    connect(ui->But_To_Config, &QPushButton::clicked, this, &QDpiEditPage::on_ConfigPage);
    connect(ui->Lab_To_Config, &QPushButton::clicked, this, &QDpiEditPage::on_ConfigPage);
    connect(&ReportButtons, &QButtonGroup::idClicked, this, &QDpiEditPage::on_ReportButtons_buttonClicked);
    connect(&LodButtons, &QButtonGroup::idClicked, this, &QDpiEditPage::on_LodButtons_buttonClicked);
    // What the mouse had before a click: a failed write puts it back.
    connect(&ReportButtons, &QButtonGroup::idPressed, this, [this] { m_rateBefore = ReportButtons.checkedId(); });
    connect(&LodButtons, &QButtonGroup::idPressed, this, [this] { m_lodBefore = LodButtons.checkedId(); });
    connect(line, &EditDpiLine::PopPoint, this, &QDpiEditPage::on_PopPoint);
    connect(line, &EditDpiLine::HidePoint, this, &QDpiEditPage::on_HidePoint);
    connect(line, &EditDpiLine::DpivalueChange, this, &QDpiEditPage::on_DpivalueChange);
    connect(line, &EditDpiLine::RefreshValus, this, &QDpiEditPage::on_RefreshValus);
    connect(this, &QDpiEditPage::RemoveListItem, line, &EditDpiLine::on_RemoveListItem);
    // The firmware and restore buttons do nothing: the form shows them disabled, not live.
    connect(ui->ButReSetDefult, &QPushButton::clicked, this, &QDpiEditPage::on_ButReSetDefultClicke);
    connect(languageTableInstance(), &QXM_Process::LanguageChange, this, &QDpiEditPage::on_RefreshLangual);
    connect(line, &EditDpiLine::DpiChangeEnd, this, &QDpiEditPage::on_DpiChangeEnd);

    const QVector<ushort> &values = DpiLevels::defaultValues();
    for (int i = 0; i < DpiLevels::MaxLevels; ++i) {
        auto *item = new QListWidgetItem(QString::number(values.at(i)), ui->QDpiListWIdget);
        item->setSizeHint(QSize(55, 40));
        auto *label = new QLabel(QString::number(values.at(i)));
        label->setMinimumWidth(60);
        label->setAlignment(Qt::AlignCenter);
        const QColor c = DpiLevels::levelColours().at(i);
        label->setStyleSheet(QStringLiteral("color:rgb(%1,%2,%3);font: 75 12pt 'Arial';")
                                 .arg(c.red())
                                 .arg(c.green())
                                 .arg(c.blue()));
        ui->QDpiListWIdget->setItemWidget(item, label);
    }
    installEventFilter(this);
    ui->QDpiListWIdget->installEventFilter(this);
    // The wrapped explanations are measured again whenever their font changes: the font they are
    // built with is not the one they are shown with once the page stands in the window.
    for (QLabel *label : wrappedLabels())
        label->installEventFilter(this);
    // The saved language from the start, not only after a switch.
    on_RefreshLangual();
}

QDpiEditPage::~QDpiEditPage()
{
    delete ui;
}

EditDpiLine *QDpiEditPage::lineEditor() const
{
    return ui->ReightMainWidget;
}

QListWidget *QDpiEditPage::levelList() const
{
    return ui->QDpiListWIdget;
}

QLabel *QDpiEditPage::levelLabel(int i) const
{
    QListWidgetItem *item = ui->QDpiListWIdget->item(i);
    return item ? qobject_cast<QLabel *>(ui->QDpiListWIdget->itemWidget(item)) : nullptr;
}

void QDpiEditPage::setItemValue(int index, int value)
{
    QListWidgetItem *item = ui->QDpiListWIdget->item(index);
    if (!item)
        return;
    item->setText(QString::number(value));
    if (QLabel *label = levelLabel(index))
        label->setText(QString::number(value));
}

// ---- loading ----

void QDpiEditPage::buildRow(const QVector<QString> &entries, QWidget *row, bool lift)
{
    auto *rowLayout = qobject_cast<QHBoxLayout *>(row->layout());
    QButtonGroup &group = lift ? LodButtons : ReportButtons;
    for (const QString &entry : entries) {
        // "value,label"; an entry without a label shows itself.
        const int comma = entry.indexOf(QLatin1Char(','));
        const QString valuePart = comma < 0 ? entry : entry.left(comma);
        const QString caption = comma < 0 ? entry : entry.mid(comma + 1);
        bool ok = false;
        int value = valuePart.trimmed().toInt(&ok);
        if (!ok)
            value = 0;
        const QString id = QString::number(value);
        auto *column = new QVBoxLayout;
        column->setSpacing(6);
        column->setObjectName((lift ? QStringLiteral("LodverticalLayout") : QStringLiteral("ReportverticalLayout_")) + id);
        auto *label = new QLabel(caption, row);
        label->setObjectName((lift ? QStringLiteral("Lodlabel_") : QStringLiteral("Reportlabel_")) + id);
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("color: rgb(180, 180, 180);"));
        auto *button = new QRadioButton(row);
        button->setObjectName((lift ? QStringLiteral("LodButReValue_") : QStringLiteral("RorButReValue_")) + id);
        button->setMaximumSize(100, 25);
        button->setChecked(false);
        column->addWidget(label);
        column->addWidget(button);
        rowLayout->addLayout(column, lift ? 1 : 0);
        group.addButton(button, value);
    }
}

void QDpiEditPage::loadDpiPage(const QString &productDir)
{
    // The rows of the product before: no click of theirs can be running now.
    for (const QPointer<QWidget> &widget : qAsConst(m_retired))
        delete widget.data();
    m_retired.clear();

    QDpiConfigMange manager;
    const QSharedPointer<DpiConfigRecord> config = manager.loadDpiConfig(productDir);
    if (!config)
        return;
    ui->ReightMainWidget->setAxis(config->dpiMaxValue, config->dpiMidValues);
    buildRow(config->reportRates, ui->QRateReturnWidget, false);
    buildRow(config->liftHeights, ui->QRateReturnWidget_2, true);
    ui->horizontalLayout_4->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    ui->horizontalLayout_4->setStretch(ui->horizontalLayout_4->count() - 1, 2);
    const bool wheel = config->wheelSpeedEnabled;
    ui->Info_lable5->setVisible(wheel);
    ui->label_13->setVisible(wheel);
    ui->Slider_SPLValue->setVisible(wheel);
}

void QDpiEditPage::on_ClearuiPage()
{
    // Labels and buttons are closed, not deleted: the page may be left from inside one of their
    // own clicks. They go at the next load.
    const auto retire = [this](QWidget *row, QHBoxLayout *layout, bool removeRest) {
        for (QLabel *label : row->findChildren<QLabel *>()) {
            label->close();
            m_retired.append(label);
        }
        for (int i = layout->count() - 1; i >= 0; --i) {
            if (auto *column = qobject_cast<QVBoxLayout *>(layout->itemAt(i)->layout())) {
                layout->takeAt(i);
                delete column;
            }
        }
        for (QRadioButton *button : row->findChildren<QRadioButton *>()) {
            button->close();
            m_retired.append(button);
        }
        if (removeRest) {
            while (QLayoutItem *item = layout->takeAt(0))
                delete item;
        }
    };
    retire(ui->QRateReturnWidget_2, ui->horizontalLayout_4, true);
    retire(ui->QRateReturnWidget, ui->horizontalLayout, false);
    for (QAbstractButton *button : ReportButtons.buttons())
        ReportButtons.removeButton(button);
    for (QAbstractButton *button : LodButtons.buttons())
        LodButtons.removeButton(button);
}

// ---- levels ----

void QDpiEditPage::setLevelValues(const QVector<DpiLevelRecord> &levels)
{
    QVector<ushort> values;
    for (const DpiLevelRecord &level : levels) {
        if (values.size() == DpiLevels::MaxLevels)
            break;
        values.append(ushort(level.X & 0xFFFF));
    }
    ui->ReightMainWidget->setPointValues(values);
    m_mouseLevels = values;
    for (int i = 0; i < values.size(); ++i) {
        if (QLabel *label = levelLabel(i))
            label->setText(QString::number(values.at(i)));
    }
    // The strip shows the levels the mouse has, as the line does: an item hidden by a level the
    // page dropped before (Delete writes nothing) or shown for a mouse that had more levels would
    // hide one the mouse has or show one it has not.
    for (int i = 0; i < ui->QDpiListWIdget->count(); ++i)
        ui->QDpiListWIdget->item(i)->setHidden(i >= values.size());
    // A level picked in the strip on an earlier visit, or for another mouse, is not picked on
    // these levels: left selected it stayed underlined, and Delete took it off the page.
    ui->QDpiListWIdget->clearSelection();
    ui->QDpiListWIdget->setCurrentItem(nullptr);
}

void QDpiEditPage::on_SetDeflutDpi(uchar inx)
{
    ui->ReightMainWidget->setCurrentPoint(inx);
    m_mouseCurrent = inx;
}

void QDpiEditPage::showMouseLevels()
{
    EditDpiLine *line = ui->ReightMainWidget;
    // Levels the user is moving again are left to that change's own write.
    if (m_mouseLevels.isEmpty() || line->changing())
        return;
    line->setPointValues(m_mouseLevels);
    line->setCurrentPoint(uchar(m_mouseCurrent));
    line->on_windowChange();
    QVector<ushort> values = m_mouseLevels;
    on_RefreshValus(values.data(), uchar(values.size()));
}

void QDpiEditPage::on_PopPoint(uchar pindex, ushort dpi)
{
    QListWidgetItem *item = ui->QDpiListWIdget->item(pindex);
    if (!item)
        return;
    setItemValue(pindex, dpi);
    item->setHidden(false);
}

void QDpiEditPage::on_DpivalueChange(uchar dex, ushort val)
{
    QListWidgetItem *item = ui->QDpiListWIdget->item(dex);
    if (!item || item->isHidden())
        return;
    setItemValue(dex, val);
}

void QDpiEditPage::on_HidePoint(uchar pindex)
{
    if (QListWidgetItem *item = ui->QDpiListWIdget->item(pindex))
        item->setHidden(true);
}

void QDpiEditPage::on_RefreshValus(ushort *vals, uchar cout)
{
    for (int i = 0; i < ui->QDpiListWIdget->count(); ++i) {
        QListWidgetItem *item = ui->QDpiListWIdget->item(i);
        if (i < cout) {
            setItemValue(i, vals[i]);
            item->setHidden(false);
        } else {
            item->setHidden(true);
        }
    }
    emit DpisChange(vals, cout);
}

void QDpiEditPage::on_DpiChangeEnd(int tvalue)
{
    EditDpiLine *line = ui->ReightMainWidget;
    QDpiPoint *current = line->currentPoint();
    if (!current || line->pointIndex(current) < 0)
        return;
    QPointer<MainWidget> main = GETMAININSTANCE();
    if (main)
        main->on_Show_busy_Status(true);
    QVector<DpiLevels::Point> points;
    for (QDpiPoint *point : line->points())
        points.append(DpiLevels::Point{point->value(), point->active});
    int level = 0;
    const QVector<DpiLevelRecord> records = DpiLevels::records(points, line->pointIndex(current), &level);
    HID_API *api = GETUSBINSTANCE();
    const std::shared_ptr<DeviceRecord> mouse = api ? api->currentDevice() : nullptr;
    const bool ok = api && !records.isEmpty() && api->setMouseDpiLevels(records, uchar(level));
    if (ok) {
        m_mouseLevels.clear();
        for (const DpiLevelRecord &record : records)
            m_mouseLevels.append(ushort(record.X & 0xFFFF));
        m_mouseCurrent = level - 1;
    } else {
        writeLog(QStringLiteral("mouse DPI levels not written"));
        // The page shows the levels the mouse still has, not the ones it refused; a mouse that left
        // during the write's wait has none to show.
        HID_API *now = GETUSBINSTANCE();
        if (mouse && now && now->currentDevice() == mouse)
            showMouseLevels();
    }
    // The notice tells what the mouse now has, or that the change failed.
    const int shown = tvalue < 1 && level > 0 ? records.at(level - 1).X : tvalue;
    showNotice(QStringLiteral("DPI"), ok ? QString::number(shown) : textById(TextChangeFailed));
    waitWithEvents(WriteWaitMs);
    if (main)
        main->on_Hide_busy_Status();
}

// ---- report rate and lift-off ----

void QDpiEditPage::finishSettingWrite(bool ok, int titleId, QButtonGroup &group, int clicked, int previous)
{
    showNotice(textById(titleId), textById(ok ? TextChangeSuccess : TextChangeFailed));
    if (ok || previous == clicked)
        return;
    // The buttons were rebuilt or cleared meanwhile: there is nothing to put back.
    QAbstractButton *now = group.button(clicked);
    if (!now)
        return;
    if (QAbstractButton *before = group.button(previous)) {
        before->setChecked(true);
    } else {
        group.setExclusive(false);
        now->setChecked(false);
        group.setExclusive(true);
    }
}

void QDpiEditPage::on_ReportButtons_buttonClicked(int butId)
{
    const int previous = m_rateBefore;
    QPointer<MainWidget> main = GETMAININSTANCE();
    if (main)
        main->on_Show_busy_Status(true);
    HID_API *api = GETUSBINSTANCE();
    const bool ok = api && api->setMouseReportRate(butId);
    waitWithEvents(WriteWaitMs);
    finishSettingWrite(ok, TextReturnRate, ReportButtons, butId, previous);
    if (main)
        main->on_Hide_busy_Status();
}

void QDpiEditPage::on_LodButtons_buttonClicked(int lod)
{
    const int previous = m_lodBefore;
    QPointer<MainWidget> main = GETMAININSTANCE();
    if (main)
        main->on_Show_busy_Status(true);
    waitWithEvents(WriteWaitMs);
    // Looked up after the wait: the mouse may have gone meanwhile.
    HID_API *api = GETUSBINSTANCE();
    const bool ok = api && api->setMouseLiftHeight(lod);
    finishSettingWrite(ok, TextLiftHeight, LodButtons, lod, previous);
    if (main)
        main->on_Hide_busy_Status();
}

// ---- the rest of the page ----

bool QDpiEditPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FontChange && watched != ui->QDpiListWIdget && watched != this) {
        fitWrappedLabels();
        return false;
    }
    if (watched != ui->QDpiListWIdget || event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Delete) {
        // Nothing selected, or the last level: nothing goes. A current row the list does not show
        // selected was not picked: Tab into the list makes its first level current that way.
        const QListWidgetItem *current = ui->QDpiListWIdget->currentItem();
        const int row = current && current->isSelected() ? ui->QDpiListWIdget->currentRow() : -1;
        const int active = ui->ReightMainWidget->activePoints().size();
        if (row >= 0 && row < active && active > 1)
            emit RemoveListItem(uchar(row));
    }
    event->ignore();
    return false;
}

void QDpiEditPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
}

void QDpiEditPage::on_ConfigPage()
{
    emit ReTabWidgetPage(0);
}

void QDpiEditPage::on_windowChange()
{
    ui->ReightMainWidget->on_windowChange();
}

void QDpiEditPage::on_Slider_SPLValue_valueChanged(int value)
{
    ui->label_13->setText(QString::number(value / 100));
}

void QDpiEditPage::on_Slider_SPLValue_sliderReleased()
{
    applyWheelScrollLines(ui->Slider_SPLValue->value() / 100);
}

void QDpiEditPage::applyWheelScrollLines(int value)
{
    const QString program = appDirPath() + kScrollTool;
    // The tool is not part of the hub; whether it ran is only logged, as nothing is shown.
    if (!Shell::runTool(program, QString::number(value)))
        writeLog(QStringLiteral("scroll-speed tool did not run: ") + logValue(program) + QStringLiteral(" ")
                 + QString::number(value));
}

void QDpiEditPage::on_QDpiListWIdget_itemClicked(QListWidgetItem *)
{
}

void QDpiEditPage::on_ButReSetDefultClicke()
{
}

void QDpiEditPage::on_RefreshLangual()
{
    ui->LabelTitle->setText(textById(260));
    ui->TitleInfo->setText(textById(261));
    ui->DPiLabel->setText(textById(262));
    ui->Lab_To_Config->setText(textById(263));
    ui->Info_lable1->setText(textById(264));
    ui->Info_lable2->setText(textById(265));
    ui->Info_lable3->setText(textById(266));
    ui->Info_lable4->setText(textById(267));
    ui->ButSeven->setText(textById(269));
    ui->ButReSetDefult->setText(textById(78));
    fitWrappedLabels();
}

QList<QLabel *> QDpiEditPage::wrappedLabels() const
{
    QList<QLabel *> out;
    for (QLabel *label : ui->LeftMeunWidget->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (label->wordWrap() && label->maximumWidth() < QWIDGETSIZE_MAX)
            out.append(label);
    }
    return out;
}

void QDpiEditPage::fitWrappedLabels()
{
    // A wrapped text narrower than the panel is laid out for the panel's width and so given too
    // few lines; its label asks for the height its text takes at its own width. A label's height
    // for a width never comes out below its minimum height, so the old one goes first: a height
    // taken with a larger font would otherwise stay, and the panel's rows, too tall together for
    // the panel, were drawn over each other.
    for (QLabel *label : wrappedLabels()) {
        label->setMinimumHeight(0);
        label->setMinimumHeight(label->heightForWidth(label->maximumWidth()));
    }
}
