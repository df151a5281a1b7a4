#include "QMouseLightEditPage.h"
#include "ui_QMouseLightEditPage.h"

#include "QMouseLightInfoXml.h"
#include "base/CommonHelpers.h"
#include "base/CurrentProduct.h"
#include "base/QXM_Process.h"
#include "device/HID_API.h"
#include "device/files/ProductPicture.h"
#include "device/protocol/MouseProtocol.h"
#include "frame/AppFont.h"
#include "frame/MainWidget.h"

#include <QButtonGroup>
#include <QDebug>
#include <QImage>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include <cstdlib>

using namespace MouseProtocol;

namespace {

constexpr int WriteWaitMs = 1000;
constexpr int TextLighting = 187;
constexpr int TextBrightness = 99;
constexpr int TextSpeed = 100;
constexpr int TextTestMode = 290;
const QColor TestModeGrey(178, 179, 180);

uchar *readConfig()
{
    HID_API *api = GETUSBINSTANCE();
    return api ? api->readMouseConfig() : nullptr;
}

// The two hexadecimal digits of a byte, each read on its own as a decimal digit: a to f give 0.
int highDigit(uchar byte)
{
    const int d = byte >> 4;
    return d <= 9 ? d : 0;
}

int lowDigit(uchar byte)
{
    const int d = byte & 0x0F;
    return d <= 9 ? d : 0;
}

QString levelText(int textId, int value)
{
    return QStringLiteral("%1:%2").arg(textById(textId), QString::number(value));
}

} // namespace

QMouseLightEditPage::QMouseLightEditPage(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::QMouseLightEditPage)
{
    ui->setupUi(this);
    for (QLabel *label : {ui->TextLabel, ui->LeightLabel, ui->SleepLabel})
        setAppFont(label, 15);
    directionGroup = new QButtonGroup(this);
    directionGroup->setExclusive(true);
    directionGroup->addButton(ui->DirectionButton_1, 0);
    directionGroup->addButton(ui->DirectionButton_2, 1);
    connect(directionGroup, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this,
            &QMouseLightEditPage::on_DirectionButtonGrounp_clicked);
    connect(languageTableInstance(), &QXM_Process::LanguageChange, this, &QMouseLightEditPage::on_RefreshLangual);
    connect(ui->ColourWidget, &QEditColourDialog::ChickColorChange, this, &QMouseLightEditPage::on_ZoneColourPicked);
    // The mouse's configuration has no multicolour setting: a toggle left clickable here would show
    // a state the mouse never gets.
    ui->ColourWidget->setMultiColourEnabled(false);
    ui->listWidget->viewport()->installEventFilter(this);
}

QMouseLightEditPage::~QMouseLightEditPage()
{
    delete ui;
}

// ---- loading ----------------------------------------------------------------------------------------

void QMouseLightEditPage::loadMouseLightConfig()
{
    // A product loaded twice without leaving the page in between starts from an empty page.
    on_ClearMapBuff();
    // What a description leaves out takes the page's defaults, not what the product loaded before
    // gave: another mouse product's current-mode offset would have its mode written into an
    // unrelated byte of this mouse, and its debugging mode would refuse every write here.
    currentAddress = DefaultCurrentAddress;
    currentValue = 0;
    testMode = false;
    const QString folder = productFolderPath(currentProductName());
    QString imageName;
    QString directions;
    bool pageOpen = false;
    if (!folder.isEmpty()) {
        QMouseLightInfoXml reader;
        modeRecords = reader.readLightModelConfig(folder + QStringLiteral("/LightModelConfig.xml"), imageName,
                                                  zoneLists, currentAddress, currentValue, pageOpen, testMode,
                                                  directions);
    }

    if (directions == QLatin1String("NULL")) {
        ui->DirectionButton_1->hide();
        ui->DirectionButton_2->hide();
    } else {
        const QStringList entries = directions.split(QLatin1Char('@'));
        if (entries.size() == 2) {
            QAbstractButton *buttons[2] = {ui->DirectionButton_1, ui->DirectionButton_2};
            for (int i = 0; i < 2; ++i) {
                const QStringList fields = entries.at(i).split(QLatin1Char('|'));
                const MouseDirectionEntry entry{quint16(fields.value(0).toUInt()), quint8(fields.value(1).toUInt())};
                buttons[i]->setText(textById(entry.textId));
                buttons[i]->setVisible(true);
                directionEntries.insert(buttons[i], entry);
            }
        }
    }

    // Read as the catalogue's pictures are: one whose header gives more pixels than any product
    // picture has is refused unread (logged), as decoding it would hold the window for as long as
    // a minute and keep gigabytes. The page then shows without its picture, as without its file.
    if (!imageName.isEmpty())
        ui->EditWidget->setLightImage(ProductPicture::read(folder + QLatin1Char('/') + imageName));
    modeIds = QVector<int>::fromList(modeRecords.keys());

    if (modeIds.isEmpty()) {
        hide();
        emit HideLampEffect(true);
        return;
    }
    show();
    emit HideLampEffect(false);
    for (int id : qAsConst(modeIds))
        ui->listWidget->addItem(textById(id));
    ui->listWidget->setCurrentRow(0);
    runningRow = 0;
    applyEditAttributes(modeRecords.value(modeIds.first()));
    // The sliders show the levels of the mode the list shows, not those of the mode shown before:
    // a mouse that cannot be read keeps them until its next write.
    showMode(modeIds.first());
    showZones(modeIds.first());
    update();
}

void QMouseLightEditPage::on_ClearMapBuff()
{
    modeRecords.clear();
    modeIds.clear();
    runningRow = -1;
    zoneLists.clear();
    ui->listWidget->clear();
    directionEntries.clear();
    // The checked direction was read from the mouse shown before (another mouse, maybe): left
    // checked, it would show on this one, and its next write would put it there.
    clearDirectionCheck();
    // The picture keeps no zone of a mode that is gone.
    ui->EditWidget->setLightZones({});
    ui->EditWidget->setZonesVisible(false);
    ui->EditWidget->update();
}

void QMouseLightEditPage::on_RefreshLangual()
{
    ui->TextLabel->setText(textById(TextLighting));
    for (int row = 0; row < ui->listWidget->count() && row < modeIds.size(); ++row)
        ui->listWidget->item(row)->setText(textById(modeIds.at(row)));
    if (!ui->SliderLuminance->isHidden())
        ui->LeightLabel->setText(levelText(TextBrightness, ui->SliderLuminance->value() / 100));
    if (!ui->SliderSpeed->isHidden())
        ui->SleepLabel->setText(levelText(TextSpeed, ui->SliderSpeed->value() / 100));
    for (auto it = directionEntries.cbegin(); it != directionEntries.cend(); ++it)
        it.key()->setText(textById(it->textId));
}

// ---- showing a mode -----------------------------------------------------------------------------------

void QMouseLightEditPage::applyEditAttributes(const MouseLightModeRecord &mode)
{
    bool luminance = false;
    bool speed = false;
    bool colour = false;
    bool direction = false;
    for (quint8 code : mode.editAttributes) {
        switch (code) {
        case MouseEditLuminance:
            luminance = true;
            break;
        case MouseEditSpeed:
            speed = true;
            break;
        case MouseEditColour:
            colour = true;
            break;
        case MouseEditAll:
            ui->SliderLuminance->setValue(1);
            ui->SliderSpeed->setValue(1);
            colour = true;
            break;
        case MouseEditDirection:
            direction = true;
            break;
        default:
            break;
        }
    }
    // Each control is set once to what the mode shows. Hidden first and shown again, the control
    // holding the keyboard focus handed it on along the focus chain, to the page's exit button,
    // and the next Space left the page.
    ui->SliderLuminance->setVisible(luminance);
    ui->LeightLabel->setVisible(luminance);
    ui->SliderSpeed->setVisible(speed);
    ui->SleepLabel->setVisible(speed);
    ui->ColourWidget->setVisible(colour);
    ui->DirectionButton_1->setVisible(direction);
    ui->DirectionButton_2->setVisible(direction);
}

// The mode byte holds speed (high digit) and brightness (low digit); only a mode with a byte of its
// own (offset above 0) inside the data of the read has one.
bool QMouseLightEditPage::readModeByte(const uchar *report, MouseLightModeRecord &mode) const
{
    if (mode.memAddress <= 0)
        return false;
    if (!inConfigData(report, mode.memAddress, 1)) {
        writeLog(QStringLiteral("mouse light mode byte %1 lies outside the configuration, not read").arg(mode.memAddress));
        return false;
    }
    const uchar byte = report[mode.memAddress];
    mode.speed = qint16(highDigit(byte));
    mode.luminosity = quint8(lowDigit(byte));
    return true;
}

bool QMouseLightEditPage::readZoneColours(const uchar *report, int id)
{
    auto zones = zoneLists.find(id);
    if (zones == zoneLists.end())
        return false;
    const MouseLightModeRecord mode = modeRecords.value(id);
    for (MouseLedZone &zone : *zones) {
        const qint64 at = qint64(mode.memAddress) + zone.memAdder + 2;
        if (at < 0 || at > MaxDataLength + 8 || !inConfigData(report, int(at), 3)) {
            writeLog(QStringLiteral("mouse light zone colour %1 lies outside the configuration, not read").arg(at));
            continue;
        }
        zone.colour = QColor(report[at], report[at + 1], report[at + 2]);
    }
    return true;
}

void QMouseLightEditPage::showZones(int id)
{
    const auto zones = zoneLists.constFind(id);
    if (zones != zoneLists.constEnd()) {
        ui->EditWidget->setLightZones(*zones);
        ui->EditWidget->setZonesVisible(true);
        // The colour widget starts from the colour the zones have.
        if (!zones->isEmpty()) {
            const QColor c = zones->first().colour;
            ui->ColourWidget->setCurrentColour(uchar(c.red()), uchar(c.green()), uchar(c.blue()));
        }
    } else {
        ui->EditWidget->setZonesVisible(false);
    }
    ui->EditWidget->update();
}

void QMouseLightEditPage::showMode(int id)
{
    const MouseLightModeRecord &mode = modeRecords[id];
    if (!ui->SliderLuminance->isHidden()) {
        ui->LeightLabel->setText(levelText(TextBrightness, mode.luminosity + 1));
        ui->SliderLuminance->setValue(mode.luminosity * 100 + 100);
    }
    if (!ui->SliderSpeed->isHidden()) {
        ui->SleepLabel->setText(levelText(TextSpeed, mode.speed + 1));
        ui->SliderSpeed->setValue(mode.speed * 100 + 100);
    }
}

void QMouseLightEditPage::readMouseLightState()
{
    uchar *report = readConfig();
    if (!report)
        return;
    for (int id : qAsConst(modeIds))
        readModeByte(report, modeRecords[id]);
    for (int id : qAsConst(modeIds)) {
        if (zoneLists.contains(id) && modeRecords.value(id).memAddress != -1)
            readZoneColours(report, id);
    }
    if (inConfigData(report, currentAddress, 1))
        currentValue = report[currentAddress];
    else
        writeLog(QStringLiteral("mouse current light mode byte %1 lies outside the configuration").arg(currentAddress));

    bool found = false;
    for (int row = 0; row < modeIds.size() && !found; ++row) {
        const int id = modeIds.at(row);
        MouseLightModeRecord &mode = modeRecords[id];
        if (mode.memAddress <= 0)
            continue;
        readModeByte(report, mode);
        if (mode.direction != 0 && inConfigData(report, mode.memAddress + 1, 1)) {
            mode.direction = quint8(highDigit(report[mode.memAddress + 1]));
            bool matched = false;
            for (QAbstractButton *button : directionGroup->buttons()) {
                if (directionEntries.contains(button) && directionEntries.value(button).value == mode.direction) {
                    button->setChecked(true);
                    matched = true;
                    break;
                }
            }
            // A direction no button stands for: none is checked. The button an earlier reading left
            // checked showed a direction the mouse does not have, and the next write put it there.
            if (!matched)
                clearDirectionCheck();
        }
        if (currentValue != mode.memValue)
            continue;
        found = true;
        runningRow = row;
        ui->listWidget->setCurrentRow(row);
        applyEditAttributes(mode);
        showMode(id);
        showZones(id);
        update();
    }
    if (!found) {
        qDebug() << "StrCodes.indexOf:" << modeIds.indexOf(int(currentValue));
        // The mouse runs a mode the list does not name: the mode the list keeps shows the levels
        // the mouse holds for it, which are what its next write sends.
        const int id = selectedModeId();
        if (id >= 0)
            showMode(id);
    }
    std::free(report);
}

// ---- the user's changes -----------------------------------------------------------------------------------

int QMouseLightEditPage::selectedModeId() const
{
    const int row = ui->listWidget->currentRow();
    return row >= 0 && row < modeIds.size() ? modeIds.at(row) : -1;
}

void QMouseLightEditPage::clearDirectionCheck()
{
    // An exclusive group keeps one button checked: it lets go only while not exclusive.
    directionGroup->setExclusive(false);
    for (QAbstractButton *button : directionGroup->buttons())
        button->setChecked(false);
    directionGroup->setExclusive(true);
}

QAbstractButton *QMouseLightEditPage::checkedDirectionButton() const
{
    for (QAbstractButton *button : directionGroup->buttons())
        if (button->isChecked())
            return button;
    return nullptr;
}

void QMouseLightEditPage::showTestModeMessage() const
{
    if (MainWidget *main = GETMAININSTANCE())
        main->showMessageBox(TestModeGrey, textById(TextTestMode), true);
}

// The write command, then byte 1 = the 8-bit sum of bytes 2 to n + 7 (n: the length field), and the
// report goes to the mouse as it is otherwise.
bool QMouseLightEditPage::finishAndSend(uchar *report)
{
    report[2] = CMD_MOUSE_WRITE_CONFIG;
    report[1] = sumOf(report, 2, qMin(lengthField(report), MaxDataLength) + 7);
    HID_API *api = GETUSBINSTANCE();
    return api && api->sendFeatureReport(report);
}

void QMouseLightEditPage::showRunningMode()
{
    if (runningRow < 0 || runningRow >= modeIds.size())
        return;
    const int id = modeIds.at(runningRow);
    ui->listWidget->setCurrentRow(runningRow);
    applyEditAttributes(modeRecords.value(id));
    showMode(id);
    showZones(id);
    update();
}

// The list selects a row as soon as it is pressed, with any button, and follows the pointer while
// it is held; only a left press released on the same row is a click that chooses the mode. Any
// other press (released on another row or outside the list, or another button) would leave the
// list on a mode the mouse was never given: once the release is handled, the list goes back to
// the mode the mouse runs.
bool QMouseLightEditPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->listWidget->viewport()) {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            pressedRow = ui->listWidget->indexAt(static_cast<QMouseEvent *>(event)->pos()).row();
            pressHeld = true;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            const auto *release = static_cast<QMouseEvent *>(event);
            const int row = ui->listWidget->indexAt(release->pos()).row();
            if (release->button() != Qt::LeftButton || row < 0 || row != pressedRow)
                QTimer::singleShot(0, this, &QMouseLightEditPage::showRunningMode);
            pressedRow = -1;
            pressHeld = release->buttons() != Qt::NoButton;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Also runs when the window is minimised. A press on the mode list whose release never comes (the
// window minimised with the button held) chose nothing either: the list came back on the pressed
// mode, beside the controls of the mode the mouse runs, and the next slider write made the pressed
// mode current on the mouse with that slider's level.
void QMouseLightEditPage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!pressHeld)
        return;
    pressHeld = false;
    pressedRow = -1;
    showRunningMode();
}

void QMouseLightEditPage::on_listWidget_clicked(QModelIndex index)
{
    // A mode the mouse does not take is not left selected: the list goes back to the one it runs.
    if (testMode) {
        showTestModeMessage();
        showRunningMode();
        return;
    }
    const int row = index.row();
    if (row < 0 || row >= modeIds.size())
        return;
    showMainBusy();
    const int id = modeIds.at(row);
    applyEditAttributes(modeRecords.value(id));
    uchar *report = readConfig();
    // The read may have let the page be cleared meanwhile: its mode is looked up again.
    if (report && !modeRecords.contains(id)) {
        std::free(report);
        report = nullptr;
    }
    if (!report) {
        showRunningMode();
        hideMainBusy();
        return;
    }
    MouseLightModeRecord &mode = modeRecords[id];
    readModeByte(report, mode);
    if (mode.memAddress > 0 && inConfigData(report, mode.memAddress + 1, 1))
        mode.direction = quint8(highDigit(report[mode.memAddress + 1]));
    showMode(id);
    readZoneColours(report, id);
    showZones(id);
    update();

    // Choosing a mode is nothing but its value at the current-mode byte: without a place for that
    // byte nothing is sent, and the list does not show a mode the mouse was never given.
    bool sent = false;
    if (inConfigData(report, currentAddress, 1)) {
        report[currentAddress] = uchar(mode.memValue & 0xFF);
        sent = finishAndSend(report);
    } else {
        writeLog(QStringLiteral("mouse current light mode byte %1 lies outside the configuration, not written").arg(currentAddress));
    }
    std::free(report);
    if (sent) {
        runningRow = row;
    } else {
        writeLog(QStringLiteral("mouse light mode not chosen"));
        showRunningMode();
    }
    // The page may be cleared or the mouse unplugged meanwhile; nothing of either is used after.
    waitWithEvents(WriteWaitMs);
    hideMainBusy();
}

void QMouseLightEditPage::on_SliderLuminance_valueChanged(int value)
{
    ui->LeightLabel->setText(levelText(TextBrightness, value / 100));
}

void QMouseLightEditPage::on_SliderSpeed_valueChanged(int value)
{
    ui->SleepLabel->setText(levelText(TextSpeed, value / 100));
}

void QMouseLightEditPage::on_SliderLuminance_sliderReleased()
{
    writeSliderLevel(true);
}

void QMouseLightEditPage::on_SliderSpeed_sliderReleased()
{
    writeSliderLevel(false);
}

void QMouseLightEditPage::writeSliderLevel(bool brightness)
{
    const int id = selectedModeId();
    if (id < 0)
        return;
    showMainBusy();
    const MouseLightModeRecord before = modeRecords.value(id);
    if (brightness)
        modeRecords[id].luminosity = quint8(ui->SliderLuminance->value() / 100 - 1);
    else
        modeRecords[id].speed = qint16(ui->SliderSpeed->value() / 100 - 1);
    const bool written = writeSelectedMode();
    // The write may have shown a message or waited: the page is looked at again. A level the
    // mouse did not get (refused, gone, or the debugging mode) is not left on the slider.
    if (!written && selectedModeId() == id && modeRecords.contains(id)) {
        modeRecords[id].luminosity = before.luminosity;
        modeRecords[id].speed = before.speed;
        showMode(id);
    }
    waitWithEvents(WriteWaitMs);
    hideMainBusy();
}

void QMouseLightEditPage::on_DirectionButtonGrounp_clicked(QAbstractButton *)
{
    showMainBusy();
    const int id = selectedModeId();
    const bool written = writeSelectedMode();
    // The write may have shown a message or waited: the page is looked at again. The mode keeps
    // the direction the mouse has; one it did not take is not left checked.
    if (id >= 0 && selectedModeId() == id && modeRecords.contains(id)) {
        MouseLightModeRecord &mode = modeRecords[id];
        QAbstractButton *checked = checkedDirectionButton();
        if (written && checked && directionEntries.contains(checked)) {
            mode.direction = directionEntries.value(checked).value;
        } else if (!written) {
            bool matched = false;
            for (QAbstractButton *button : directionGroup->buttons()) {
                if (directionEntries.contains(button) && directionEntries.value(button).value == mode.direction) {
                    button->setChecked(true);
                    matched = true;
                    break;
                }
            }
            // The mouse's direction is one no button stands for: the refused one is not left
            // checked either, or the next brightness or speed write would put it on the mouse.
            if (!matched)
                clearDirectionCheck();
        }
    }
    waitWithEvents(WriteWaitMs);
    hideMainBusy();
}

void QMouseLightEditPage::on_ZoneColourPicked(int R, int G, int B)
{
    const int id = selectedModeId();
    if (id < 0 || zoneLists.value(id).isEmpty())
        return;
    const QVector<MouseLedZone> before = zoneLists.value(id);
    for (MouseLedZone &zone : zoneLists[id])
        zone.colour = QColor(R, G, B);
    showZones(id);
    showMainBusy();
    const bool written = writeSelectedMode();
    // The write may have shown a message or waited: the page is looked at again. Zones the mouse
    // did not get go back to what it has.
    if (!written && selectedModeId() == id && zoneLists.value(id).size() == before.size()) {
        zoneLists[id] = before;
        showZones(id);
    }
    waitWithEvents(WriteWaitMs);
    hideMainBusy();
}

void QMouseLightEditPage::RefreshMouseLight()
{
    writeSelectedMode();
}

bool QMouseLightEditPage::writeSelectedMode()
{
    if (testMode) {
        showTestModeMessage();
        return false;
    }
    const int id = selectedModeId();
    if (id < 0)
        return false;
    uchar *report = readConfig();
    if (!report)
        return false;
    // The read may have let the page be cleared or another mode be picked meanwhile.
    if (selectedModeId() != id || !modeRecords.contains(id)) {
        std::free(report);
        return false;
    }
    const MouseLightModeRecord mode = modeRecords.value(id);
    if (mode.memValue > 0) {
        // Every offset of the description is checked against the data of the read: one outside
        // is left alone (and logged), never written past the report.
        if (mode.memAddress > 0 && inConfigData(report, mode.memAddress, 1)) {
            const QString digits = (mode.speed == -1 ? QStringLiteral("4") : QString::number(mode.speed))
                                   + QString::number(mode.luminosity);
            report[mode.memAddress] = uchar(digits.toUInt(nullptr, 16) & 0xFF);
        } else if (mode.memAddress > 0) {
            writeLog(QStringLiteral("mouse light mode byte %1 lies outside the configuration, not written").arg(mode.memAddress));
        }
        QAbstractButton *button = checkedDirectionButton();
        if (button && directionEntries.contains(button) && inConfigData(report, mode.memAddress + 1, 1)) {
            QString byte = QString::asprintf("%02x", report[mode.memAddress + 1]);
            byte.replace(0, 1, QString::number(directionEntries.value(button).value));
            report[mode.memAddress + 1] = uchar(byte.toUInt(nullptr, 16) & 0xFF);
        }
        for (const MouseLedZone &zone : zoneLists.value(id)) {
            const qint64 at = qint64(mode.memAddress) + zone.memAdder + 2;
            if (at < 0 || at > MaxDataLength + 8 || !inConfigData(report, int(at), 3)) {
                writeLog(QStringLiteral("mouse light zone colour %1 lies outside the configuration, not written").arg(at));
                continue;
            }
            report[at] = uchar(zone.colour.red());
            report[at + 1] = uchar(zone.colour.green());
            report[at + 2] = uchar(zone.colour.blue());
        }
    }
    if (inConfigData(report, currentAddress, 1))
        report[currentAddress] = uchar(mode.memValue & 0xFF);
    else
        writeLog(QStringLiteral("mouse current light mode byte %1 lies outside the configuration, not written").arg(currentAddress));
    const bool sent = finishAndSend(report);
    std::free(report);
    if (sent)
        runningRow = ui->listWidget->currentRow();
    else
        writeLog(QStringLiteral("mouse light mode not written"));
    return sent;
}
