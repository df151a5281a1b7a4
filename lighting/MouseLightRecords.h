#pragma once

#include <QColor>
#include <QRect>
#include <QVector>
#include <QtGlobal>

// Which controls the mouse lighting page shows for a light mode, by the token that names them in
// the mouse's lighting description.
enum MouseEditCode : uchar {
    MouseEditNone = 0,       // "EDIT_N"
    MouseEditLuminance = 1,  // "EDIT_L": brightness slider and caption
    MouseEditSpeed = 2,      // "EDIT_S": speed slider and caption
    MouseEditColour = 3,     // "EDIT_C": colour widget
    MouseEditMulti = 4,      // "EDIT_M": nothing
    MouseEditAll = 5,        // "EDIT_A": colour widget, both sliders at their minimum
    MouseEditDirection = 6,  // "EDIT_D": both direction buttons
};

// One light mode of a mouse: where its settings lie in the mouse's configuration report.
struct MouseLightModeRecord
{
    qint32 memAddress = 0;   // the mode's byte (speed and brightness digits); the direction digit follows
    quint32 memValue = 0;    // selects the mode; its low byte goes to the current-mode byte
    quint8 luminosity = 0;   // brightness: the file's value, 0 to 4 once read from the mouse
    qint16 speed = 0;        // speed: the file's value, 0 to 4 once read; -1 the mode has none
    QVector<quint8> editAttributes;
    quint8 direction = 0;    // from the file, then from the mouse; 0 in the file: not read at first
};

// One LED zone of a mode, drawn on the mouse picture.
struct MouseLedZone
{
    QRect rect;              // in the picture widget's coordinates
    QColor colour;
    bool multiColour = false;
    quint32 memAdder = 0;    // the zone's R, G, B lie at memAddress + memAdder + 2
};

// One direction button: its caption's text id and the digit written as the direction.
struct MouseDirectionEntry
{
    quint16 textId = 0;
    quint8 value = 0;
};
