// The music tab of the lighting page: the places the tab's own behaviour goes. Until it is built
// these hooks leave the tab's controls as they are and send nothing; the tab's list is filled by
// loadLightEffects and its values are saved by saveLightPage.
#include "QLightConfigWIdget.h"
#include "ui_QLightConfigWIdget.h"

void QLightConfigWIdget::on_AudionLightWidget_itemClicked(QListWidgetItem *)
{
    applyEditAttributes(QString());
    readLightSettings();
}

// Music-tab hook: shows or hides the gain and smoothing rows for the current music row.
void QLightConfigWIdget::applyMusicEditAttributes()
{
}

// Music-tab hook: loads the current music effect's values and starts or stops the capture.
void QLightConfigWIdget::readMusicSettings()
{
}

// Music-tab hook: hands the tab's colour, gain, smoothing and multicolour to the on-screen keyboard.
void QLightConfigWIdget::applyMusicSettings()
{
}

// Music-tab hook: the gain slider's value label.
void QLightConfigWIdget::on_Audin_Gian_Slider_valueChanged(int)
{
}

// Music-tab hook: the smoothing slider's value label.
void QLightConfigWIdget::on_Audio_Slider_Smoot_valueChanged(int)
{
}
