#pragma once

#include "LightEffectCode.h"
#include "device/files/KeyLayoutRecord.h"

#include <QColor>
#include <QMap>
#include <QVector>
#include <QWidget>

namespace Ui {
class QLightConfigWIdget;
}
class QListWidget;
class QListWidgetItem;
class QSettings;

// The keyboard lighting page: the panel of the keyboard page in which the user picks one of the
// keyboard's built-in effects and sets its speed, brightness, colour and multicolour, or picks a
// music-driven effect. Every change goes to the keyboard as a task of the device dispatcher and to
// the on-screen preview. Three tabs: backlight effects, music rhythm, and a strip-light tab without
// function. The last values are kept in the product's "PageParam.ini" and "rhythmLight.ini".
// One instance for the whole program, on the GUI thread.
class QLightConfigWIdget : public QWidget
{
    Q_OBJECT

public:
    explicit QLightConfigWIdget(QWidget *parent = nullptr);
    ~QLightConfigWIdget() override;

    // Fills both effect lists from the product's effect table and music list text ("@168|@169|...");
    // the light-mode offset plays no part here. Makes the backlight tab current.
    void loadLightEffects(const QMap<uchar, KeyEffectRecord> &effects, const QString &musicList, short typIndex);
    // False disables the strip-light tab; true changes nothing.
    void setTapelightEnabled(bool enabled);
    // Makes tab 0, 1 or 2 current.
    void setLightPage(int index);
    // Shows an effect the keyboard already has, sending nothing to it; the preview restarts with it
    // when the page is in sight (otherwise when it is shown).
    void selectLightEffect(int code);
    // The code of the current backlight row; 0 when no row is current.
    uchar selectedLightEffect() const;
    // The keyboard's stored per-key colours on the on-screen keyboard (the painted effect's view).
    void showDiyColours();
    // Enables the controls the effect's edit model ("EDIT_A", "EDIT_L,EDIT_S", ...) allows.
    void applyEditAttributes(const QString &editModel);
    // Loads the current tab's controls from what the keyboard stores (backlight tab).
    void readLightSettings();
    // The backlight controls: multicolour (1, 0, or -1 when not editable), the colour (invalid
    // when not editable), speed and brightness 1 to 4.
    void collectLightParams(int &MColour, QColor &colour, int &Speed, int &Luminance) const;
    // Writes the current tab's values to the product's settings files.
    void saveLightPage();
    // Hands the music tab's values to the on-screen keyboard (music tab only).
    void applyMusicSettings();
    // A new settings object on the product's "PageParam.ini" / "rhythmLight.ini" (UTF-8), which the
    // caller deletes; null while no product is open.
    QSettings *openPageParamIni() const;
    QSettings *openRhythmLightIni() const;
    // Whether the on-screen keyboard can show a preview of the effect.
    bool isPreviewSupported(int code) const;

    // The page's state, for the pages around it and for tests.
    const QMap<uchar, KeyEffectRecord> &effectTable() const { return mEffectTable; }
    const QVector<uchar> &effectCodes() const { return mEffectCodes; }
    const QVector<uint> &musicCodes() const { return mMusicCodes; }

signals:
    // Device tasks 1 to 4 of the dispatcher.
    void KeyResetLightModel(int mod);
    void KeyResetLightModelColor(int lightModel, int R, int G, int B);
    void KeyBoradLightSleep_Lumina(int lightModel, int Sleep, int Lumina);
    void KeyBoradLightMColor(int Model, bool pen);
    // To the preview: restart with these settings; new speed and brightness.
    void ChangLightModel(int model, int MColour, int Speed, int Luminance, uchar _R, uchar _G, uchar _B);
    void KeyBoradLightSleep_Lumina(int Sleep, int Lumina);
    // To the on-screen keyboard: clear the key colours; the painting switch and colour of the painted
    // effect; the page shown (1 lighting, 2 music).
    void endLightPage();
    void ReSetStandardDiy(bool diy);
    void LightColorChange(uchar R, uchar G, uchar B);
    void PageChange(uchar pageid);
    // The keyboard's DIY colour map (520 bytes) for the on-screen keyboard to show; it stays the
    // page's and is valid during the call only.
    void DispDiyEffect(uchar *datas);
    void StandardDiy(bool &diy);
    // To the on-screen keyboard's music display.
    void SettabStatic(bool Static);
    void ResetAudionGrabTime(uint time);
    void ReSetAudioEffectModel(uchar EffectModel);
    void ReSetRhythRectAndConfig(uchar EffectModel);
    void tabKeyBoardColor(uchar EffectModel);
    void AudionLightColorChange(uchar R, uchar G, uchar B);
    void setAudionGian(double gian);
    void setAudionSmooth(double smooth);
    void setMoreColor(bool m);
    void ClearEfeect();

public slots:
    // Makes a tab current from outside (the keyboard page's light-mode buttons).
    void on_LightConfigWIdget_ReChanged(int index);
    // A colour was picked / the multicolour button was clicked in one of the colour dialogs.
    void on_ChickColorChange(int R, int G, int B);
    void on_MoreColorChange(bool OPen);
    // Any of the six sliders was released (the sender).
    void on_sliderReleased();

private slots:
    void on_LightListWidget_itemClicked(QListWidgetItem *item);
    void on_AudionLightWidget_itemClicked(QListWidgetItem *item);
    void on_TapelighListWidget_itemClicked(QListWidgetItem *item);
    void on_Backlight_Slider_valueChanged(int value);
    void on_Back_Slider_Lumin_valueChanged(int value);
    void on_Tapelight_Slider_valueChanged(int value);
    void on_Tape_Slider_Lumin_valueChanged(int value);
    void on_Audin_Gian_Slider_valueChanged(int value);
    void on_Audio_Slider_Smoot_valueChanged(int value);
    void on_LightConfigWIdget_currentChanged(int index);
    void on_RefreshLangual();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    enum Tab { BacklightTab = 0, MusicTab = 1, StripTab = 2 };

    int currentBacklightCode() const; // -1 without a current row
    QString editModelOf(int code) const;
    void setBacklightRowsEnabled(bool speed, bool brightness);
    // The backlight tab's part of applyEditAttributes and readLightSettings, whichever tab shows.
    void applyBacklightEditAttributes(const QString &editModel);
    void readBacklightSettings();
    void showPainting(int code);
    void runShowHandling();
    // The multicolour-off colour task: through the dispatcher, waiting for it with events.
    void sendColourAndWait(int code, int R, int G, int B);
    void connectDevice();
    QString productFolder() const;

    // The music tab, built apart (see QLightConfigWIdget_Music.cpp).
    void applyMusicEditAttributes();
    void readMusicSettings();
    void resetMusicPanel();
    // Shows whether there is a sound output to capture (the audio monitor exists).
    void updateMusicDeviceState();
    // The music code of the current music row; -1 without one.
    int currentMusicCode() const;

    Ui::QLightConfigWIdget *ui;
    QMap<uchar, KeyEffectRecord> mEffectTable;
    QVector<uchar> mEffectCodes;
    // The colour the on-screen keyboard paints with (its own starting colour until one is picked).
    QColor mPaintColour{255, 255, 255};
    // The music tab was the last one shown (its mode stops the preview).
    bool mMusicPageShown = false;
    // Counts the page's hides. A change that waited with events restarts the preview only when
    // the page was not hidden meanwhile (its keyboard left or went to sleep): the hide turned the
    // preview off, and it rests until the page shows again.
    int mHides = 0;
    QVector<uint> mMusicCodes;
    // The effect list a left press went to, the row it hit (-1 none) and the list's row before it.
    QListWidget *mPressedList = nullptr;
    int mPressedRow = -1;
    int mRowBeforePress = -1;
};

// The lighting page, once constructed; null before and after.
QLightConfigWIdget *lightConfigPageInstance();
