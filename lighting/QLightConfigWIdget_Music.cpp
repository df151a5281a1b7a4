// The music tab of the lighting page: the user picks a music effect and tunes its colour (or
// multicolour), gain and smoothing. Nothing of this tab goes to the keyboard as a task: it starts
// and stops the audio capture and hands its settings to the on-screen keyboard's visualiser, which
// turns the captured sound into key colours. The values are kept per effect in "rhythmLight.ini".
#include "QLightConfigWIdget.h"
#include "ui_QLightConfigWIdget.h"

#include "AudioMonitor.h"
#include "QEditColourDialog.h"
#include "QSliderAlter.h"
#include "base/CommonHelpers.h"
#include "base/QXM_Process.h"
#include "frame/AppFont.h"

#include <QListWidgetItem>
#include <QPointer>
#include <QSettings>

#include <memory>

namespace {

// Pause between stopping the capture and clearing the music display.
constexpr int OffWaitMs = 100;
constexpr int TextNoAudioDevice = 337;
constexpr int TextUnreadableFile = 144;
constexpr int NoDeviceFontPx = 14;
// The colour dialog's own colour before anything is loaded into it.
const QColor StartColour(255, 0, 0);

// The gain as the label shows it and as the visualiser uses it: the slider gives 0 to 200.
QString gainText(int value)
{
    return QString::asprintf("%0.1f", value / 100.0);
}

} // namespace

// Defined with the reading of the settings files (QLightConfigWIdget.cpp).
QString settingsFileFault(const QString &path);

void QLightConfigWIdget::on_AudionLightWidget_itemClicked(QListWidgetItem *)
{
    applyEditAttributes(QString());
    readLightSettings();
}

// Without a sound output there is nothing to capture: the tab says so and its controls are off.
// Without a readable "rhythmLight.ini" the music effects have no key groups to light, and the hub
// cannot make them again: the tab says that too.
void QLightConfigWIdget::updateMusicDeviceState()
{
    const bool noDevice = !audioMonitorInstance();
    bool noKeyGroups = false;
    if (!noDevice) {
        std::unique_ptr<QSettings> ini(openRhythmLightIni());
        noKeyGroups = ini && !settingsFileFault(ini->fileName()).isEmpty();
    }
    ui->Audion_NoDevice->setText(noDevice      ? textById(TextNoAudioDevice)
                                 : noKeyGroups ? textById(TextUnreadableFile)
                                               : QString());
    setAppFont(ui->Audion_NoDevice, NoDeviceFontPx);
    ui->Audion_NoDevice->setVisible(noDevice || noKeyGroups);
    for (QWidget *w : {static_cast<QWidget *>(ui->AudionLightWidget), static_cast<QWidget *>(ui->Audion_light_Speed),
                       static_cast<QWidget *>(ui->Audin_Gian_Slider), static_cast<QWidget *>(ui->Audin_Gian_Value),
                       static_cast<QWidget *>(ui->Audio_light_Lumin), static_cast<QWidget *>(ui->Audio_Slider_Smoot),
                       static_cast<QWidget *>(ui->Audio_Smoot_Value), static_cast<QWidget *>(ui->ColourWidget_Audion)})
        w->setEnabled(!noDevice);
}

// A newly loaded list has no music effect chosen: the tab shows what it shows before any choice
// (the rows of every effect, colour editing on, the sliders and colour at their start) rather than
// what the last page's chosen effect held, which belongs to no row of this list.
void QLightConfigWIdget::resetMusicPanel()
{
    ui->Audin_Gian_Slider->setValue(0);
    ui->Audio_Slider_Smoot->setValue(0);
    ui->Audin_Gian_Value->setText(gainText(0));
    ui->Audio_Smoot_Value->setText(QString::number(0));
    ui->ColourWidget_Audion->setCurrentColour(StartColour.red(), StartColour.green(), StartColour.blue());
    ui->ColourWidget_Audion->setMultiColourChecked(false);
    applyMusicEditAttributes();
}

int QLightConfigWIdget::currentMusicCode() const
{
    const int row = ui->AudionLightWidget->currentRow();
    return row >= 0 && row < mMusicCodes.size() ? int(mMusicCodes.at(row)) : -1;
}

// The "off" row has no colour, gain or smoothing to set.
void QLightConfigWIdget::applyMusicEditAttributes()
{
    const bool off = currentMusicCode() == EffectLightOff;
    ui->ColourWidget_Audion->setColourEditEnabled(!off);
    for (QWidget *w : {static_cast<QWidget *>(ui->Audin_Gian_Slider), static_cast<QWidget *>(ui->Audion_light_Speed),
                       static_cast<QWidget *>(ui->Audin_Gian_Value), static_cast<QWidget *>(ui->Audio_light_Lumin),
                       static_cast<QWidget *>(ui->Audio_Slider_Smoot), static_cast<QWidget *>(ui->Audio_Smoot_Value)})
        w->setVisible(!off);
    updateMusicDeviceState();
}

// Loads the current music effect's values into the tab and the on-screen keyboard, and starts the
// capture when music lighting is switched on; the "off" row stops it and clears the display.
void QLightConfigWIdget::readMusicSettings()
{
    updateMusicDeviceState();
    const int code = currentMusicCode();
    const QString name = LightEffectNames::musicSectionName(code);
    if (name.isEmpty())
        return;

    if (code == EffectLightOff) {
        if (AudioMonitor *monitor = audioMonitorInstance())
            monitor->stopGrab();
        // Spectra already on their way find the visualiser off.
        emit ReSetAudioEffectModel(EffectLightOff);
        QPointer<QLightConfigWIdget> self(this);
        waitWithEvents(OffWaitMs);
        // The clear is the music display's: the backlight tab (or another music row) chosen in
        // the wait has shown its own keys, the painted effect's in the keyboard's colours, which
        // it blacked out until repainted.
        if (self && ui->LightConfigWIdget->currentIndex() == MusicTab && currentMusicCode() == EffectLightOff)
            emit ClearEfeect();
        return;
    }

    // A missing file or key reads as 0, false or empty.
    std::unique_ptr<QSettings> ini(openRhythmLightIni());
    const auto value = [&ini](const QString &key) { return ini ? ini->value(key) : QVariant(); };
    const uint grabTime = value(name + QStringLiteral("/GrabAudioTime")).toUInt();
    const QColor colour = LightEffectNames::labelColour(value(name + QStringLiteral("/LabelColorMap")));
    const bool multi = value(name + QStringLiteral("/MColour")).toBool();
    const uint gain = value(name + QStringLiteral("/SliderGain")).toUInt();
    const uint smooth = value(name + QStringLiteral("/SliderSmooth")).toUInt();
    const bool open = value(QStringLiteral("AudioParam/OPen")).toBool();
    ini.reset();

    ui->Audin_Gian_Slider->setValue(int(qMin(gain, 200u)));
    ui->Audio_Slider_Smoot->setValue(int(qMin(smooth, 100u)));
    ui->Audin_Gian_Value->setText(gainText(ui->Audin_Gian_Slider->value()));
    ui->Audio_Smoot_Value->setText(QString::number(ui->Audio_Slider_Smoot->value() / 10));
    ui->ColourWidget_Audion->setCurrentColour(colour.red(), colour.green(), colour.blue());
    ui->ColourWidget_Audion->setMultiColourChecked(multi);

    emit ResetAudionGrabTime(grabTime);
    emit ReSetAudioEffectModel(uchar(code));
    emit ReSetRhythRectAndConfig(uchar(code));
    emit tabKeyBoardColor(uchar(code));
    emit setMoreColor(multi);
    // The keys draw with what the tab now shows, not with the last effect's colour and levels.
    applyMusicSettings();

    AudioMonitor *monitor = audioMonitorInstance();
    if (open) {
        if (monitor)
            monitor->startGrab();
        emit SettabStatic(false);
    } else if (monitor) {
        monitor->stopGrab();
    }
}

void QLightConfigWIdget::applyMusicSettings()
{
    if (ui->LightConfigWIdget->currentIndex() != MusicTab)
        return;
    const QColor c = ui->ColourWidget_Audion->currentColour();
    emit AudionLightColorChange(uchar(c.red()), uchar(c.green()), uchar(c.blue()));
    emit setAudionGian(double(ui->Audin_Gian_Slider->value() / 100));
    emit setAudionSmooth(double(ui->Audio_Slider_Smoot->value() / 10));
    emit setMoreColor(ui->ColourWidget_Audion->isMultiColourChecked());
}

void QLightConfigWIdget::on_Audin_Gian_Slider_valueChanged(int value)
{
    ui->Audin_Gian_Value->setText(gainText(value));
}

void QLightConfigWIdget::on_Audio_Slider_Smoot_valueChanged(int value)
{
    ui->Audio_Smoot_Value->setText(QString::number(value / 10));
}
