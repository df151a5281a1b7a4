#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

// Where a leader line and its label go, without the widgets.
namespace LeaderLineGeometry {

// The three points of a line in its own rectangle of width w and height h: the start at the
// button, the bend (the start again for a straight line) and the end at the label. False, and the
// points untouched, for a shape outside 1 to 8.
struct Points
{
    QPoint start;
    QPoint bend;
    QPoint end;
};
bool linePoints(int shape, int bendSide, int w, int h, Points *points);

// The label's anchor in page coordinates for a line at `linePos` ending at `end`: the end point,
// pushed 5 % further out for the lines that run downwards (so the label clears the line's end).
QPoint labelAnchor(const QPoint &linePos, const QPoint &end, int shape);

// A label of `chars` characters over the anchor: centred on the anchor's x, 16 pixels per
// character wide (30 more with an icon), its bottom edge 6 pixels above the anchor.
QRect labelRect(int anchorX, int anchorY, int height, int chars, bool withIcon);

} // namespace LeaderLineGeometry
