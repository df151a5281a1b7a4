#pragma once

#include "device/files/DpiConfigRecord.h"

#include <QColor>
#include <QVector>

// The DPI levels of the line editor, without the widget: their order, colours and what is
// written to the mouse.
namespace DpiLevels {

// At most this many levels are shown and written.
constexpr int MaxLevels = 5;

// The level colours by position: the lowest level always takes the first.
const QVector<QColor> &levelColours();

// The initial level values of the editor's five points.
const QVector<ushort> &defaultValues();

struct Point
{
    ushort value = 0;
    bool active = false;
};

// The order after a change: the active points first, by ascending value (equal values keep their
// order), then the inactive ones in their previous order. Indices into `points`.
QVector<int> reorder(const QVector<Point> &points);

// The records written for the active points, in value order whatever the points' order at the
// moment (a write can come while a level is still held or dragged; equal values keep their
// order): X = Y = the value, the colour of its place in that order. The current level is counted
// among them from 1; a current point that is not active (or none) counts as the first level.
QVector<DpiLevelRecord> records(const QVector<Point> &points, int currentIndex, int *currentLevel);

// The point a mouse's current level (counted from 1) selects among `count` levels: 0 for a level
// of 0 or above the count.
int currentPointFor(int currentLevel, int count);

} // namespace DpiLevels
