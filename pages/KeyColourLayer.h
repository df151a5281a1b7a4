#pragma once

#include <QHash>
#include <QImage>
#include <QRect>
#include <QRgb>
#include <QVector>

// The keys' colours of the on-screen keyboard in lighting and music, as one picture laid over the
// keyboard's: each key a rounded rectangle (radius 5) of its colour, the rest transparent. The
// preview repaints the whole keyboard up to sixty times a second; writing the key shapes straight
// into this picture and laying it over the board in one draw costs a fraction of filling ninety-nine
// antialiased rounded rectangles with a painter. The shape's edge is the painter's own: each key
// size's coverage is taken once from a painter's antialiased fill.
class KeyColourLayer
{
public:
    // A transparent picture of that size (none for an empty size).
    void reset(const QSize &size);
    const QSize size() const { return m_image.size(); }
    // Writes one key: `colour` (not premultiplied) in the key's shape, transparent in its corners;
    // a transparent colour clears the key. Parts outside the picture are left out. Nothing is
    // written when the key's place already holds that colour.
    void setKey(const QRect &shape, QRgb colour);
    const QImage &image() const { return m_image; }

private:
    struct Shape
    {
        int width = 0;
        int height = 0;
        QVector<uchar> coverage; // row by row
        // Per row, how many pixels at its start and at its end are not fully covered; every pixel
        // between them is. -1 in `lead` marks a row without such a run (drawn pixel by pixel).
        QVector<int> lead;
        QVector<int> trail;
    };
    const Shape &shapeFor(int width, int height);

    struct Written
    {
        QRect shape;
        QRgb colour = 0;
    };

    QImage m_image;
    QHash<quint64, Shape> m_shapes;
    // What each key's place holds, by its top left corner: most keys keep their colour from one
    // preview frame to the next, and are not written again.
    QHash<quint64, Written> m_written;
};
