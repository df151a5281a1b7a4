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
// of the board that holds the keys: a preview frame then costs writing the keys whose colour
// changed, each pixel once, and copying the changed part to the screen, rather than drawing the
// picture, filling every key and blending the keys over it again.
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
    bool isNull() const { return m_image.isNull(); }
    // In the picture's coordinates.
    QRect area() const { return m_area; }
    // The area as shown (opaque, Format_RGB32); its pixel (0, 0) is the area's top left corner.
    const QImage &image() const { return m_image; }
    // Writes key `index` (its place among the keys): `colour` (not premultiplied) in the key's
    // shape over the picture, the picture in its corners; a transparent colour shows the picture.
    // `shape` is in the picture's coordinates; the parts outside the area are left out. Returns
    // false, writing nothing, when the key already shows that colour there.
    bool setKey(int index, const QRect &shape, QRgb colour);

private:
    // The fully covered run of one row of a key's visible part, from its first visible column.
    struct Run
    {
        int start = 0;
        int end = 0;
    };
    struct Key
    {
        QRect shape;
        QRect visible;   // the part of the shape inside the area
        QVector<Run> runs; // per visible row, worked out once per place
        QRgb colour = 0; // premultiplied; 0: the picture shows
        // The picture under the visible part, row after row: read at every frame from one run of
        // memory rather than from rows a picture's width apart, which costs far more once the
        // caches have gone cold between two frames.
        QVector<QRgb> under;
        // The places' generation (see m_places) in which the key's colour was last written over
        // its place: from then on its pixels are its colour over the picture.
        qint64 writtenIn = -1;
    };
    // Writes `fill` over the key's place, which shows `shown` (0: the picture).
    void compose(Key &key, QRgb fill, QRgb shown);
    // Whether no two keys' places overlap, so that no key writes over another one's pixels.
    bool placesApart();
    // Between two frames the caches go cold: every line a key reads or writes is asked for at
    // once, before it is written, so that they come in together rather than one after another.
    static void fetch(const Key &key, const QRgb *out, qsizetype stride, bool withUnder);

    QImage m_picture; // shares the caller's pixels
    QRect m_area;
    QImage m_image;
    KeyShapeCache m_shapes;
    QVector<Key> m_keys;
    // Counts the changes of the keys' places.
    qint64 m_places = 0;
    qint64 m_apartChecked = -1; // the generation placesApart() looked at
    bool m_apart = false;
};
