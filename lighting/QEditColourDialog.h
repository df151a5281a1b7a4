#pragma once

#include <QColor>
#include <QHash>
#include <QWidget>

namespace Ui {
class QEditColourDialog;
}
class QAbstractButton;
class QButtonGroup;

// The colour picker the lighting pages embed: a shade ramp, a hue strip, seven preset colours, a
// swatch of the current colour, a multicolour toggle, the colour as "#RRGGBB" and three RGB fields.
// Colours are taken from the screen: a click on the ramp or the strip reads the pixel under the
// pointer, so the ramp gives whatever its gradient paints there.
class QEditColourDialog : public QWidget
{
    Q_OBJECT

public:
    explicit QEditColourDialog(QWidget *parent = nullptr);
    ~QEditColourDialog() override;

    // Sets and shows the current colour (hex text, fields, swatch); emits nothing.
    void setCurrentColour(uchar R, uchar G, uchar B);
    // The current colour, opaque.
    QColor currentColour() const;
    // The current colour as shown: "#" and six upper-case hexadecimal digits.
    QString hexColourText() const;
    // Enables or disables everything that edits the colour (not the multicolour toggle).
    void setColourEditEnabled(bool enabled);
    bool isColourEditEnabled() const;
    // The multicolour toggle's enabled and checked states; setting them emits nothing.
    void setMultiColourEnabled(bool enabled);
    bool isMultiColourEnabled() const;
    void setMultiColourChecked(bool checked);
    bool isMultiColourChecked() const;

    // The colour of the pixel under the mouse pointer. Over one of the hub's own windows the
    // window's own rendering is read (a desktop grab cannot see it everywhere); elsewhere the
    // desktop is grabbed. False, with the outputs untouched, when nothing could be read.
    static bool pickScreenColour(uchar &R, uchar &G, uchar &B);

signals:
    // The user picked a colour: on the ramp, a preset, or Enter in a field.
    void ChickColorChange(int R, int G, int B);
    // The user clicked the multicolour toggle; its new checked state.
    void MoreColorChange(bool OPen);

public slots:
    void on_StrawColourLabelClick();
    void on_GradientRampEditClick();
    void on_GroupCheck(QAbstractButton *objButton);
    void on_MColorButton_clicked(bool checked);
    void on_ColoreditingFinished();

private:
    void showColour();
    void setSwatch();
    QString rampStyle(const QColor &top, const QColor &high, const QColor &mid, const QColor &low) const;

    Ui::QEditColourDialog *ui;
    QButtonGroup *mPresetGroup = nullptr;
    QHash<QAbstractButton *, QColor> mPresets;
    uchar mR = 255;
    uchar mG = 0;
    uchar mB = 0;
};
