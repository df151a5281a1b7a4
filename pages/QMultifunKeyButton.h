#pragma once

#include "device/files/KeyValueInfo.h"

#include <QColor>
#include <QLabel>
#include <QRect>
#include <QString>

class QMultifunKeyBoard;

// One key of the on-screen keyboard: a label over the key's place on the product picture. It carries
// the key's layout data and the assignment it shows on the layer in view, draws a frame or its legend
// in key assignment and its colour in lighting and music, opens the key information popup while the
// pointer rests on an assigned key, frees its key on a right click and paints itself on a left click
// in the painting effect.
class QMultifunKeyButton : public QLabel
{
    Q_OBJECT

public:
    explicit QMultifunKeyButton(QWidget *parent = nullptr);
    ~QMultifunKeyButton() override;

    QString KeyValue;          // the key's own code, "0x" and eight hexadecimal digits
    QRect layoutRect;          // its place on the product picture; the board shows it at its scale
    int keypos = 0;            // offset of its entry in a key-map layer image
    int Effectpos = 0;         // offset of its red in a per-key colour frame
    QString legend;            // the text it shows while it carries no function
    uchar Diypos = 0;          // offset of its red in the DIY colour map
    bool diyPaintable = false; // its DIY entries are its own and lie inside the map (set by the board)
    bool border = false;       // drawn as a frame over the picture rather than with its text
    bool pictureDisplay = false;
    _KeyValueInfo *assignment = nullptr; // owned by the board's layer
    uchar displayKind = 0;     // 0 none, 1 function, 2 group, 3 macro, 4 palette function
    bool hover = false;
    uchar color[4] = {0, 0, 0, 180}; // R, G, B, A shown in lighting and music

    void on_BuildButtonInfo(int Mkeypos, int Mffectpos, QString MKeyValue, uchar MButDiypos, bool border);
    // Shows `Info` (none: no function); the record stays the layer's.
    void on_setChangobj(_KeyValueInfo *Info);
    // Back to the legend; `_frre` also deletes the record the key shows.
    void on_Resetdefault(bool _frre);
    void on_dispText(QString Text);
    void on_disphover(bool h);
    QString GetKeyValue() const { return KeyValue; }
    QColor buttonColor() const { return QColor(color[0], color[1], color[2], 255); }
    // Sets the colour shown in lighting and music, repainting only when it changed.
    void setKeyColor(uchar R, uchar G, uchar B, uchar A);
    // Repaints where the key's colour shows.
    void repaintColour();

    // The function text of the popup: a macro's name inside text 5, else the assignment's text.
    static QString functionText(const _KeyValueInfo &info);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QMultifunKeyBoard *board() const;
    uchar pageMode() const;
};
