#pragma once

#include <QHash>
#include <QImage>
#include <QRect>
#include <QRgb>
#include <QVector>

// The rounded shape of a key (radius 5) as the coverage of a painter's antialiased fill, taken
// once per key size: every key of a size then shares it, and writing a key's colour costs no
// painter.
class KeyShapeCache
{
public:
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
    const Shape &shape(int width, int height);

private:
    QHash<quint64, Shape> m_shapes;
};

// The keys' colours of the on-screen keyboard in lighting and music, as one picture laid over the
// keyboard's: each key a rounded rectangle (radius 5) of its colour, the rest transparent. Used
// where something lies between the board's picture and the keys' colours (the selection rectangle,
// the no-preview veil) and over a picture that is not opaque around its keys; the preview's frames
// otherwise go through KeyColourPicture.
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
    struct Written
    {
        QRect shape;
        QRgb colour = 0;
    };

    QImage m_image;
    KeyShapeCache m_shapes;
    // What each key's place holds, by its top left corner: most keys keep their colour from one
    // preview frame to the next, and are not written again.
    QHash<quint64, Written> m_written;
};

// The board's picture with the keys' colours laid over it, as the screen shows it, for the part
// of the board that holds the keys. It keeps each key's place, colour and the picture under it,
// and writes a part of the result straight into the image a paint goes to: a preview frame then
// costs writing the pixels of that part once, rather than composing them into a picture of its
// own and copying that to the screen.
//
// The part must be opaque in the picture (the product pictures are, around their keys): the
// result is then opaque too, and the pixels are those of drawing the picture and a KeyColourLayer
// over it with a painter.
class KeyColourPicture
{
public:
    // Starts from `picture` (premultiplied ARGB) inside `area`, every key cleared. False, with
    // nothing kept, when the area is empty, lies outside the picture or is not opaque all over.
    bool reset(const QImage &picture, const QRect &area);
    void clear();
    bool isNull() const { return m_area.isEmpty(); }
    // In the picture's coordinates.
    QRect area() const { return m_area; }
    // Sets key `index` (its place among the keys): `colour` (not premultiplied) in the key's shape
    // over the picture, the picture in its corners; a transparent colour shows the picture.
    // `shape` is in the picture's coordinates; the parts outside the area are left out. Returns
    // false, changing nothing, when the key already shows that colour there.
    bool setKey(int index, const QRect &shape, QRgb colour);
    // Writes every pixel of `clip` (the picture's coordinates, cut to the area) into `target`
    // (Format_RGB32 or Format_ARGB32_Premultiplied), picture pixel p going to p + `shift`: the
    // picture between the keys, each key over it in the order of their places (a later key over
    // an earlier one). Parts outside the target are left out.
    void paint(QImage &target, const QPoint &shift, const QRect &clip) const;
    // The whole area as shown (Format_RGB32); its pixel (0, 0) is the area's top left corner.
    // Composed when asked for after a change; the screen is painted through paint().
    const QImage &image() const;

private:
    struct Key
    {
        QRect shape;
        QRect visible;   // the part of the shape inside the area
        QRgb colour = 0; // premultiplied; 0: the picture shows
        // The picture under the visible part, row after row: read at every frame from one run of
        // memory rather than from rows a picture's width apart, which costs far more once the
        // caches have gone cold between two frames.
        QVector<QRgb> under;
        // The same scaled for a see-through colour of alpha `scaledFor` (-1: none yet), taken
        // once the key has shown that alpha twice in a row (`lastAlpha`: the alpha it showed last).
        mutable QVector<QRgb> scaledUnder;
        mutable int scaledFor = -1;
        mutable int lastAlpha = -1;
    };
    // `part` of the key (inside its visible part) into the target's rows (`out` at the part's
    // first pixel).
    void compose(const Key &key, const QRect &part, QRgb *out, qsizetype stride) const;
    // Between two frames the caches go cold: every line a key part reads or writes is asked for
    // at once, before it is written, so that they come in together rather than one after another.
    static void fetch(const QRgb *under, qsizetype underStride, QRgb *out, qsizetype stride, const QRect &part);
    // The area less every key's visible part, as rectangles: where the picture shows as it is.
    const QVector<QRect> &gaps() const;

    QImage m_picture; // shares the caller's pixels
    QRect m_area;
    mutable KeyShapeCache m_shapes;
    QVector<Key> m_keys;
    mutable QVector<QRect> m_gaps;
    mutable bool m_gapsValid = false;
    mutable QImage m_image; // what image() gave, until a key changes
};
