/*
 * Turns a shape code and bend side into a leader line's three points inside its own rectangle,
 * then places the label: labelAnchor moves a line end into page coordinates, and labelRect builds
 * the label's rectangle above that anchor.
 */
#include "LeaderLineGeometry.h"

namespace LeaderLineGeometry {

namespace {
// Truncates toward zero: part(0.9, 105) is int(94.5) = 94.
int part(double factor, int length)
{
    return int(factor * length);
}
} // namespace

bool linePoints(int shape, int bendSide, int w, int h, Points *points)
{
    // bendSide 1 picks the upper bend for BLeft and BRight (y at 0.3 h) and the left one for BUp
    // and BDottom; any other value picks the opposite side.
    const bool just = bendSide == 1;
    QPoint start, bend, end;
    switch (shape) {
    case 1: // SLeft
        start = QPoint(part(0.9, w), part(0.5, h));
        bend = start;
        end = QPoint(part(0.1, w), part(0.5, h));
        break;
    case 2: // SRight
        start = QPoint(part(0.1, w), part(0.5, h));
        bend = start;
        end = QPoint(part(0.9, w), part(0.5, h));
        break;
    case 3: // SUp
        // Measured up from the bottom: with h = 50 the start sits at y 50 - 5 = 45.
        start = QPoint(part(0.5, w), h - part(0.1, h));
        bend = start;
        end = QPoint(part(0.5, w), part(0.23, h));
        break;
    case 4: // SDottom
        start = QPoint(part(0.5, w), part(0.1, h));
        bend = start;
        end = QPoint(part(0.5, w), part(0.85, h));
        break;
    case 5: // BLeft
        start = QPoint(part(0.9, w), part(0.5, h));
        bend = just ? QPoint(part(0.7, w), part(0.3, h)) : QPoint(part(0.7, w), part(0.7, h));
        end = just ? QPoint(part(0.05, w), part(0.3, h)) : QPoint(part(0.05, w), part(0.7, h));
        break;
    case 6: // BRight
        start = QPoint(part(0.1, w), part(0.5, h));
        bend = just ? QPoint(part(0.3, w), part(0.3, h)) : QPoint(part(0.3, w), part(0.7, h));
        end = just ? QPoint(part(0.95, w), part(0.3, h)) : QPoint(part(0.95, w), part(0.7, h));
        break;
    case 7: // BUp
        start = QPoint(part(0.5, w), h - part(0.1, h));
        bend = just ? QPoint(part(0.1, w), h - part(0.2, h)) : QPoint(part(0.9, w), h - part(0.2, h));
        end = just ? QPoint(part(0.1, w), part(0.23, h)) : QPoint(part(0.9, w), part(0.23, h));
        break;
    case 8: // BDottom
        start = QPoint(part(0.5, w), part(0.1, h));
        bend = just ? QPoint(part(0.4, w), part(0.2, h)) : QPoint(part(0.6, w), part(0.2, h));
        end = just ? QPoint(part(0.4, w), part(0.85, h)) : QPoint(part(0.6, w), part(0.85, h));
        break;
    default:
        return false;
    }
    // With a null `points` only whether the shape is known is returned.
    if (points) {
        points->start = start;
        points->bend = bend;
        points->end = end;
    }
    return true;
}

QPoint labelAnchor(const QPoint &linePos, const QPoint &end, int shape)
{
    QPoint anchor = linePos + end;
    // Scales about the page origin, not the line end: anchor (200, 100) becomes (210, 105).
    if (shape == 4 || shape == 8)
        anchor = QPoint(int(anchor.x() * 1.05), int(anchor.y() * 1.05));
    return anchor;
}

QRect labelRect(int anchorX, int anchorY, int height, int chars, bool withIcon)
{
    // With chars 3 and an icon: width 78, left anchorX - 24, so the icon's 30 pixels extend the
    // right side only.
    const int width = 16 * chars + (withIcon ? 30 : 0);
    const int left = anchorX - 8 * chars;
    // With height 20 and anchorY 100: top 75, bottom 94, a rectangle 20 pixels high.
    const int top = anchorY - height - 5;
    // The bottom edge lies at anchorY - 6 whatever the height asked for.
    return QRect(QPoint(left, top), QPoint(left + width - 1, anchorY - 6));
}

} // namespace LeaderLineGeometry
