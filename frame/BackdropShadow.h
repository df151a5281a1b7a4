#pragma once

#include <QImage>
#include <QSize>

// The main window's drop shadow, drawn once per backdrop size: a rounded panel of the backdrop's
// size (corner radius `radius`) with an opaque black shadow, offset 0, blurred by `blurRadius`, as
// Qt's drop-shadow effect draws it. The image is larger than the panel by `margin()` on every side;
// the panel's own pixels are included.
class BackdropShadow
{
public:
    BackdropShadow(int radius, int blurRadius);

    // The shadow for a backdrop of `size`; made again only when the size changes.
    const QImage &image(const QSize &size);
    int margin() const;

private:
    int m_radius;
    int m_blurRadius;
    QSize m_size;
    QImage m_image;
};
