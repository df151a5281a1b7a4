#pragma once

#include <QImage>
#include <QRect>

class QPainter;

// The main window's drop shadow: a rounded panel of the backdrop's size (corner radius `radius`)
// with an opaque black shadow, offset 0, blurred by `blurRadius`, as Qt's drop-shadow effect draws
// it. The shadow reaches `margin()` beyond the panel on every side; the panel's own pixels are
// painted too.
class BackdropShadow
{
public:
    BackdropShadow(int radius, int blurRadius);

    // Paints the shadow of a panel covering `panel`.
    void paint(QPainter &painter, const QRect &panel);
    int margin() const;

private:
    // Qt's drop shadow of a panel of `size`, `margin()` of room around it.
    QImage render(const QSize &size) const;

    int m_radius;
    int m_blurRadius;
    QSize m_tileFor; // the panel size the cached tile was made for
    QImage m_tile;
};
