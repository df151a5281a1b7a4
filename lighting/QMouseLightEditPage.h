#pragma once

#include "MouseLightRecords.h"

#include <QHash>
#include <QMap>
#include <QModelIndex>
#include <QVector>
#include <QWidget>

namespace Ui {
class QMouseLightEditPage;
}
class QAbstractButton;
class QButtonGroup;

// The lighting tab of the mouse page: the light modes of the product's "LightModelConfig.xml"
// with a brightness and a speed slider, two direction buttons, the colour widget and the picture of
// the mouse with its LED zones. It shows what the mouse's configuration report holds, and every
// change (a mode click, a slider release, a direction click) is written back at once by rewriting
// that report. All on the GUI thread.
class QMouseLightEditPage : public QWidget
{
    Q_OBJECT

public:
    explicit QMouseLightEditPage(QWidget *parent = nullptr);
    ~QMouseLightEditPage() override;

    // Loads the open product's lighting description: the mode list, direction buttons, picture and
    // zones; hides the page (HideLampEffect(true)) when it defines no mode. Starts by clearing
    // what an earlier load left.
    void loadMouseLightConfig();
    // Reads the mouse's configuration and shows its current mode and settings (wired mice only).
    void readMouseLightState();

    // The page's state, for the mouse page and tests.
    const QVector<int> &lightModeIds() const { return modeIds; }
    const QMap<int, MouseLightModeRecord> &lightModes() const { return modeRecords; }
    const QMap<int, QVector<MouseLedZone>> &lightZones() const { return zoneLists; }
    qint16 currentModeAddress() const { return currentAddress; }
    uchar currentModeValue() const { return currentValue; }
    bool isTestMode() const { return testMode; }

signals:
    // Whether the mouse page should hide its lighting tab button (no light mode defined).
    void HideLampEffect(bool hide);

public slots:
    // Frees the modes and zones and empties the list (the mouse page is left).
    void on_ClearMapBuff();
    void on_RefreshLangual();
    // Writes the selected mode with the sliders, direction and zone colours to the mouse.
    void RefreshMouseLight();
    void on_SliderSpeed_valueChanged(int value);
    void on_SliderLuminance_valueChanged(int value);
    void on_listWidget_clicked(QModelIndex index);
    void on_SliderLuminance_sliderReleased();
    void on_SliderSpeed_sliderReleased();
    void on_DirectionButtonGrounp_clicked(QAbstractButton *button);
    // A colour picked in the colour widget: the shown mode's zones take it, and the mode is
    // written with them.
    void on_ZoneColourPicked(int R, int G, int B);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void applyEditAttributes(const MouseLightModeRecord &mode);
    void showMode(int id);
    void showZones(int id);
    bool readModeByte(const uchar *report, MouseLightModeRecord &mode) const;
    bool readZoneColours(const uchar *report, int id);
    void clearDirectionCheck();
    QAbstractButton *checkedDirectionButton() const;
    int selectedModeId() const;
    void showTestModeMessage() const;
    // RefreshMouseLight's write; whether the mouse took the report.
    bool writeSelectedMode();
    static bool finishAndSend(uchar *report);
    // A slider's level written to the selected mode; a write the mouse did not take puts the mode
    // and its sliders back to the level the mouse has.
    void writeSliderLevel(bool brightness);
    // Selects and shows again the mode the mouse runs, as far as the page knows it.
    void showRunningMode();

    Ui::QMouseLightEditPage *ui;
    QMap<int, MouseLightModeRecord> modeRecords;
    QVector<int> modeIds;
    QMap<int, QVector<MouseLedZone>> zoneLists;
    QHash<QAbstractButton *, MouseDirectionEntry> directionEntries;
    static constexpr qint16 DefaultCurrentAddress = 85;
    qint16 currentAddress = DefaultCurrentAddress;
    uchar currentValue = 0;
    bool testMode = false;
    // The list row of the mode the mouse runs (read from it, or last written to it); -1 unknown.
    int runningRow = -1;
    // The list row under the last press on the mode list; -1 none.
    int pressedRow = -1;
    // A button is held on the mode list: its release is still to come.
    bool pressHeld = false;
    QButtonGroup *directionGroup = nullptr;
};
