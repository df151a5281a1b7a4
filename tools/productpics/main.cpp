// Build-time tool: renders the product pictures.
// Usage: vortan_productpics <data dir> <mouse description dir> <output dir>
//
// Keyboards: for each Products/<dir>/<dir>_KeyBoed.xml, the layout picture named by its `Images`
// element (every key's rectangle drawn as a key cap with its legend on a keyboard body), and the
// catalogue's large and small pictures made from it.
// Mice: for each <mouse description dir>/<dir>.xml, the button picture named by the product's
// leader-line layout (each button drawn under the start point of its leader line), the lighting
// picture and the catalogue's pictures.
// Every product folder also gets its (empty) macro folder, which git cannot keep.
// Runs on the offscreen platform and draws with WenQuanYi Micro Hei, so the legends look the same
// on every host.

#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QMap>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>

namespace {

// legendFont uses this family for every piece of text drawn, so the width checks in drawKeyCap
// measure this family's glyphs.
const QString kFontFamily = QStringLiteral("WenQuanYi Micro Hei");

// Returns an empty document when the file is missing or is not valid XML. Callers detect this
// through the root's tag name, which is then empty.
QDomDocument readXml(const QString &path)
{
    QDomDocument doc;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly))
        doc.setContent(&f);
    return doc;
}

// Creates the parent folders first, so outputs can go into folders that do not exist yet. A failed
// write is reported on stderr and returns false; callers fold that into their result and carry on.
bool savePng(const QImage &image, const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "productpics: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// The keycap legends of the layout's legend codes.
QString legendOf(const QString &text)
{
    // A "\n" in a legend splits it into the two-line cap form that drawKeyCap draws.
    static const QMap<QString, QString> legends{
        {"@1", "[\n{"},  {"@2", "]\n}"},  {"@3", "|\n\\"}, {"@4", ":\n;"},  {"@5", "''\n'"},
        {"@6", "<\n,"},  {"@7", ">\n."},  {"@8", "/\n?"},  {"@9", "`\n~"},  {"@10", "-\n_"},
        {"@11", "=\n+"}, {"@12", "/"},    {"@13", "*"},    {"@14", QStringLiteral("一")},
        {"@15", "+"},    {"@16", "."},    {"@17", QStringLiteral("←")}, {"@18", QStringLiteral("→")},
        {"@19", QStringLiteral("↑")}, {"@20", QStringLiteral("↓")},
    };
    // Codes not in the table are used as the legend itself, so "A" or "Esc" pass through
    // unchanged.
    return legends.value(text, text);
}

QFont legendFont(int pixelSize, bool bold = false)
{
    QFont font(kFontFamily);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

// One key from the layout: its rectangle in picture pixels, its legend as a layout code or plain
// text, and its name, which picks the accent colour.
struct Key
{
    QRect rect;
    QString legend;
    QString name;
};

// Draws the skirt over the whole key rectangle, then the top face inset 4 px at each side, 2.5 px
// at the top and 6.5 px at the bottom, so more skirt shows below the face. Legends sit in the face
// with a further text margin.
void drawKeyCap(QPainter &p, const Key &key)
{
    const QRectF r(key.rect);
    // Skirt: the cap's sides, darker towards the bottom like a lit sculpted cap.
    QLinearGradient skirt(r.topLeft(), r.bottomLeft());
    skirt.setColorAt(0, QColor(0x4c, 0x50, 0x58));
    skirt.setColorAt(1, QColor(0x1f, 0x21, 0x25));
    p.setPen(QPen(QColor(0x0b, 0x0c, 0x0e), 1));
    p.setBrush(skirt);
    // The half-pixel inset keeps the 1 px outline inside the key's rectangle.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    // Top face.
    const QRectF face = r.adjusted(4, 2.5, -4, -6.5);
    QLinearGradient top(face.topLeft(), face.bottomLeft());
    top.setColorAt(0, QColor(0x5e, 0x63, 0x6c));
    top.setColorAt(1, QColor(0x43, 0x47, 0x4e));
    p.setPen(QPen(QColor(0x6e, 0x73, 0x7c), 0.8));
    p.setBrush(top);
    p.drawRoundedRect(face, 4, 4);

    // Only the Fn and Esc keys get the accent colour.
    const bool accent = key.name == QLatin1String("KEY_FN") || key.name == QLatin1String("KEY_ESC");
    p.setPen(accent ? QColor(0x2c, 0xd5, 0xe8) : QColor(0xec, 0xee, 0xf2));
    const QString legend = legendOf(key.legend);
    const QRectF text = face.adjusted(5, 2, -4, -2);
    if (legend.contains(QLatin1Char('\n'))) {
        // Two-line caps: shifted character above, plain one below, both on the left.
        const QStringList lines = legend.split(QLatin1Char('\n'));
        p.setFont(legendFont(12));
        p.drawText(text, Qt::AlignLeft | Qt::AlignTop, lines.value(0));
        p.drawText(text, Qt::AlignLeft | Qt::AlignBottom, lines.value(1));
        return;
    }
    // Legends of up to two characters start at 14 px and longer ones at 11 px. They shrink one
    // pixel at a time until they fit the text width or reach 7 px; a legend still too wide at 7 px
    // is drawn at that size.
    int size = legend.size() <= 2 ? 14 : 11;
    QFont font = legendFont(size);
    while (size > 7 && QFontMetrics(font).horizontalAdvance(legend) > text.width()) {
        font.setPixelSize(--size);
    }
    p.setFont(font);
    // One or two characters are centred; longer legends sit at the left, centred vertically.
    const Qt::Alignment align = legend.size() <= 2 ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter;
    p.drawText(text, align, legend);
}

// Takes the picture size from the keys: the right and bottom of the union of the key rectangles,
// plus the margin. For example, keys spanning x 20 to 819 and y 40 to 299 give margin 20 and an
// 840x320 picture.
QImage renderKeyboard(const QList<Key> &keys, const QString &productName)
{
    QRect bounds;
    for (const Key &k : keys)
        bounds = bounds.united(k.rect);
    // The layout's margin: keys start this far in from the picture's edge.
    const int margin = qMax(8, bounds.left());
    const QSize size(bounds.right() + 1 + margin, bounds.bottom() + 1 + margin);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // Starts transparent so the case's rounded corners show through.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Case: brushed dark aluminium with a lit top edge.
    const QRectF body = QRectF(QPointF(1, 1), QSizeF(size) - QSizeF(2, 2));
    QLinearGradient caseGrad(body.topLeft(), body.bottomLeft());
    caseGrad.setColorAt(0, QColor(0x45, 0x49, 0x50));
    caseGrad.setColorAt(0.08, QColor(0x2d, 0x30, 0x35));
    caseGrad.setColorAt(1, QColor(0x17, 0x18, 0x1b));
    p.setPen(QPen(QColor(0x5d, 0x62, 0x6a), 1.2));
    p.setBrush(caseGrad);
    p.drawRoundedRect(body, 14, 14);
    // Plate the keys sit in.
    const QRectF plate = QRectF(bounds).adjusted(-6, -6, 6, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x0d, 0x0e, 0x10));
    p.drawRoundedRect(plate, 8, 8);
    // A thin light strip along the bottom edge, as the lit models have.
    QLinearGradient strip(body.left(), 0, body.right(), 0);
    strip.setColorAt(0, QColor(255, 32, 16, 0));
    strip.setColorAt(0.5, QColor(5, 184, 204, 200));
    strip.setColorAt(1, QColor(255, 32, 16, 0));
    p.setBrush(strip);
    // Still drawn with no pen, as set for the plate above.
    p.drawRect(QRectF(body.left() + 20, body.bottom() - 3, body.width() - 40, 2));

    // Keys are drawn after the case and plate so their caps sit on top.
    for (const Key &k : keys)
        drawKeyCap(p, k);

    // Brand mark on the case edge above the keys.
    p.setPen(QColor(0x8a, 0x90, 0x99));
    p.setFont(legendFont(9, true));
    // The text box ends 14 px inside the right edge and is at least 10 px tall. With keys starting
    // at y 40, it spans y 3 to 37, the gap above the keys.
    p.drawText(QRectF(body.right() - 120, 3, 106, qMax(10, bounds.top() - 6)),
               Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("VORTAN ") + productName);
    return image;
}

// A picture scaled into a canvas of the given size, centred, with a soft shadow under it.
QImage fitted(const QImage &source, const QSize &canvas, int pad)
{
    const QSize inner = canvas - QSize(2 * pad, 2 * pad);
    const QImage scaled = source.scaled(inner, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage image(canvas, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPoint at((canvas.width() - scaled.width()) / 2, (canvas.height() - scaled.height()) / 2);
    // Six translucent rounded rectangles, each shifted down i px and grown by i/2 at the sides and
    // bottom, stack into a shadow that is darkest nearest the picture. The picture is drawn last,
    // over them.
    for (int i = 6; i >= 1; --i) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 14));
        p.drawRoundedRect(QRectF(at + QPoint(0, i), scaled.size()).adjusted(-i / 2.0, 0, i / 2.0, i / 2.0), 10, 10);
    }
    p.drawImage(at, scaled);
    return image;
}

// Reads Products/<dir>/<dir>_KeyBoed.xml, collects every SubKey under every KeyArrs element, and
// takes the board picture's file name from the first "|"-separated part of the Images element's
// names. Writes the board, then the large (640x280) and small (270x96) catalogue pictures when
// names are given.
bool renderKeyboardProduct(const QString &dataDir, const QString &dir, const QString &outDir,
                           const QString &bigName, const QString &smallName)
{
    const QString layoutPath = QStringLiteral("%1/Products/%2/%2_KeyBoed.xml").arg(dataDir, dir);
    const QDomElement root = readXml(layoutPath).documentElement();
    // A missing or malformed file gives an empty tag name and ends up here.
    if (root.tagName() != QLatin1String("KeyBoardRoot")) {
        std::fprintf(stderr, "productpics: %s is no key layout\n", qPrintable(layoutPath));
        return false;
    }
    QList<Key> keys;
    QString boardName;
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == QLatin1String("Images"))
            boardName = e.attribute(QStringLiteral("names")).section(QLatin1Char('|'), 0, 0);
        if (e.tagName() != QLatin1String("KeyArrs"))
            continue;
        for (QDomElement k = e.firstChildElement(QStringLiteral("SubKey")); !k.isNull();
             k = k.nextSiblingElement(QStringLiteral("SubKey"))) {
            // Missing or non-numeric attributes read as 0 through toInt.
            keys.append(Key{QRect(k.attribute("x").toInt(), k.attribute("y").toInt(),
                                  k.attribute("width").toInt(), k.attribute("height").toInt()),
                            k.attribute("KeyText"), k.attribute("KeyName")});
        }
    }
    if (keys.isEmpty() || boardName.isEmpty()) {
        std::fprintf(stderr, "productpics: %s has no keys or no picture name\n", qPrintable(layoutPath));
        return false;
    }
    // The folder name is passed as the product name for the brand mark.
    const QImage board = renderKeyboard(keys, dir);
    const QString folder = outDir + QStringLiteral("/Products/") + dir + QLatin1Char('/');
    bool ok = savePng(board, folder + boardName);
    if (!bigName.isEmpty())
        ok = savePng(fitted(board, QSize(640, 280), 8), folder + bigName) && ok;
    if (!smallName.isEmpty())
        ok = savePng(fitted(board, QSize(270, 96), 3), folder + smallName) && ok;
    return ok;
}

// ---- mice ------------------------------------------------------------------------------------

struct MouseButton
{
    // Taken from the Button element with the same address. An empty or unknown shape is drawn as
    // the main-button highlight.
    QString shape;
    QPointF at; // the start point of the button's leader line, in the button picture
};

// renderMouseProduct overwrites every field from the Body element. The geometry is in top-view
// picture pixels.
struct MouseLook
{
    qreal centerX = 450;
    qreal top = 90;
    qreal width = 250;
    qreal height = 470;
    QColor colour = QColor(0x2b, 0x2e, 0x34);
    QColor accent = QColor(0x05, 0xb8, 0xcc);
};

// Four cubic curves, symmetric about centerX, run from the top centre around the right side to the
// bottom centre and back up the left. The body is widest at 0.45 of the height. With the defaults,
// the top is at (450,90), the sides reach x 325 and 575 at y 301.5, and the bottom is at y 560.
QPainterPath mouseBody(const MouseLook &m)
{
    const qreal cx = m.centerX, t = m.top, w = m.width, h = m.height;
    QPainterPath path;
    path.moveTo(cx, t);
    path.cubicTo(cx + 0.42 * w, t, cx + 0.5 * w, t + 0.2 * h, cx + 0.5 * w, t + 0.45 * h);
    path.cubicTo(cx + 0.5 * w, t + 0.8 * h, cx + 0.36 * w, t + h, cx, t + h);
    path.cubicTo(cx - 0.36 * w, t + h, cx - 0.5 * w, t + 0.8 * h, cx - 0.5 * w, t + 0.45 * h);
    path.cubicTo(cx - 0.5 * w, t + 0.2 * h, cx - 0.42 * w, t, cx, t);
    path.closeSubpath();
    return path;
}

// offset moves the whole drawing, which is how the lighting picture places the same look
// elsewhere. The outer save and restore keep the translation from affecting later drawing.
void drawMouse(QPainter &p, const MouseLook &m, const QPointF &offset)
{
    p.save();
    p.translate(offset);
    const qreal cx = m.centerX, t = m.top, w = m.width, h = m.height;
    const QPainterPath body = mouseBody(m);

    // Shadow.
    for (int i = 10; i >= 1; --i) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 12));
        p.drawPath(body.translated(i * 0.6, i * 1.2));
    }
    // The light centre sits left of the middle at 0.4 of the height, so the shell is brightest
    // towards the upper left.
    QRadialGradient shell(QPointF(cx - 0.15 * w, t + 0.4 * h), 0.75 * h);
    shell.setColorAt(0, m.colour.lighter(165));
    shell.setColorAt(0.55, m.colour);
    shell.setColorAt(1, m.colour.darker(170));
    p.setPen(QPen(QColor(0x66, 0x6b, 0x74), 1.2));
    p.setBrush(shell);
    p.drawPath(body);

    // The two main buttons: the front of the shell, split in the middle, a seam behind them.
    const qreal seam = t + 0.38 * h;
    p.save();
    // The clip keeps the rectangular button halves inside the shell's outline.
    p.setClipPath(body);
    for (int side = 0; side < 2; ++side) {
        // The two halves leave a 4 px gap at the centre, which the dark lines below cover together
        // with the seam.
        const QRectF r = side == 0 ? QRectF(cx - w / 2, t, w / 2 - 2, seam - t)
                                   : QRectF(cx + 2, t, w / 2 - 2, seam - t);
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, m.colour.lighter(190));
        g.setColorAt(1, m.colour.lighter(120));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRect(r);
    }
    p.setPen(QPen(QColor(0x0c, 0x0d, 0x0f), 3));
    p.drawLine(QPointF(cx - w / 2, seam), QPointF(cx + w / 2, seam));
    p.drawLine(QPointF(cx, t), QPointF(cx, seam));
    p.restore();

    p.restore();
}

// The logo on the palm: a "V" in the accent colour, over the buttons.
void drawLogo(QPainter &p, const MouseLook &m, const QPointF &offset)
{
    p.save();
    p.translate(offset);
    const QPointF logo(m.centerX, m.top + 0.74 * m.height);
    QPainterPath v;
    v.moveTo(logo + QPointF(-18, -12));
    v.lineTo(logo + QPointF(0, 14));
    v.lineTo(logo + QPointF(18, -12));
    p.setPen(QPen(m.accent, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(v);
    p.restore();
}

// The Rect attribute is "x,y,w,h", and missing parts read as 0. For example, Rect 100,200,50,20
// gives (145,210) for SLeft, (105,210) for SRight, (125,218) for SUp and (125,202) for any other
// direction; each fraction is truncated by int.
QPointF leaderStart(const QDomElement &line)
{
    const QStringList parts = line.attribute(QStringLiteral("Rect")).split(QLatin1Char(','));
    const int x = parts.value(0).toInt(), y = parts.value(1).toInt();
    const int w = parts.value(2).toInt(), h = parts.value(3).toInt();
    const QString d = line.attribute(QStringLiteral("Direction"));
    if (d == QLatin1String("SLeft") || d == QLatin1String("BLeft"))
        return QPointF(x + int(0.9 * w), y + int(0.5 * h));
    if (d == QLatin1String("SRight") || d == QLatin1String("BRight"))
        return QPointF(x + int(0.1 * w), y + int(0.5 * h));
    if (d == QLatin1String("SUp") || d == QLatin1String("BUp"))
        return QPointF(x + int(0.5 * w), y + h - int(0.1 * h));
    return QPointF(x + int(0.5 * w), y + int(0.1 * h));
}

// The mouse seen from its left side, front to the left: the profile of the same body.
QPainterPath mouseSideBody(const MouseLook &m, const QRectF &frame)
{
    const qreal l = frame.left(), r = frame.right(), t = frame.top(), b = frame.bottom();
    const qreal w = r - l, h = b - t;
    QPainterPath path;
    path.moveTo(l + 0.02 * w, b - 0.18 * h);
    path.cubicTo(l, b - 0.5 * h, l + 0.15 * w, t + 0.1 * h, l + 0.42 * w, t);
    path.cubicTo(l + 0.7 * w, t - 0.02 * h, r, t + 0.3 * h, r, b - 0.35 * h);
    path.cubicTo(r, b - 0.1 * h, r - 0.05 * w, b, r - 0.15 * w, b);
    path.lineTo(l + 0.1 * w, b);
    path.cubicTo(l + 0.04 * w, b, l + 0.02 * w, b - 0.08 * h, l + 0.02 * w, b - 0.18 * h);
    path.closeSubpath();
    Q_UNUSED(m);
    return path;
}

// Draws without any translation, because the frame is already in the picture's coordinates. The
// shadow steps 0.8 px right and 1.0 px down per copy.
void drawMouseSide(QPainter &p, const MouseLook &m, const QRectF &frame)
{
    const QPainterPath body = mouseSideBody(m, frame);
    for (int i = 10; i >= 1; --i) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 12));
        p.drawPath(body.translated(i * 0.8, i * 1.0));
    }
    QLinearGradient shell(frame.topLeft(), frame.bottomLeft());
    shell.setColorAt(0, m.colour.lighter(175));
    shell.setColorAt(0.5, m.colour);
    shell.setColorAt(1, m.colour.darker(170));
    p.setPen(QPen(QColor(0x66, 0x6b, 0x74), 1.2));
    p.setBrush(shell);
    p.drawPath(body);
    // The seam of the main buttons and the accent strip along the side.
    p.save();
    p.setClipPath(body);
    p.setPen(QPen(QColor(0x0c, 0x0d, 0x0f), 3));
    // The button seam slants from the low front up to just before the crest.
    p.drawLine(QPointF(frame.left() + 0.05 * frame.width(), frame.top() + 0.42 * frame.height()),
               QPointF(frame.left() + 0.48 * frame.width(), frame.top() + 0.06 * frame.height()));
    p.setPen(QPen(m.accent, 4, Qt::SolidLine, Qt::RoundCap));
    // The accent strip runs along the side 0.2 of the frame's height above its bottom.
    p.drawLine(QPointF(frame.left() + 0.2 * frame.width(), frame.bottom() - 0.2 * frame.height()),
               QPointF(frame.right() - 0.12 * frame.width(), frame.bottom() - 0.2 * frame.height()));
    p.restore();
}

// Centres a shape on the leader line's start point. The sizes are: wheel well 34x80, side 18x54,
// thumb 68x20 and dpi 24x12 px.
void drawButton(QPainter &p, const MouseButton &b)
{
    if (b.shape == QLatin1String("wheel")) {
        const QRectF well(b.at.x() - 17, b.at.y() - 40, 34, 80);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x0c, 0x0d, 0x0f));
        p.drawRoundedRect(well, 14, 14);
        const QRectF wheel(b.at.x() - 11, b.at.y() - 32, 22, 64);
        QLinearGradient g(wheel.topLeft(), wheel.topRight());
        g.setColorAt(0, QColor(0x2a, 0x2c, 0x30));
        g.setColorAt(0.5, QColor(0x70, 0x75, 0x7e));
        g.setColorAt(1, QColor(0x2a, 0x2c, 0x30));
        p.setBrush(g);
        p.drawRoundedRect(wheel, 9, 9);
        p.setPen(QPen(QColor(0x1a, 0x1b, 0x1e), 1.4));
        // Ridges are drawn every 6 px, leaving the wheel's ends clear.
        for (qreal y = wheel.top() + 6; y < wheel.bottom() - 4; y += 6)
            p.drawLine(QPointF(wheel.left() + 3, y), QPointF(wheel.right() - 3, y));
    } else if (b.shape == QLatin1String("side")) {
        const QRectF r(b.at.x() - 9, b.at.y() - 27, 18, 54);
        QLinearGradient g(r.topLeft(), r.topRight());
        g.setColorAt(0, QColor(0x7a, 0x80, 0x8a));
        g.setColorAt(1, QColor(0x3a, 0x3e, 0x45));
        p.setPen(QPen(QColor(0x0c, 0x0d, 0x0f), 1.5));
        p.setBrush(g);
        p.drawRoundedRect(r, 7, 7);
    } else if (b.shape == QLatin1String("thumb")) {
        // A side button seen face on: long and low.
        const QRectF r(b.at.x() - 34, b.at.y() - 10, 68, 20);
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, QColor(0x8a, 0x90, 0x9a));
        g.setColorAt(1, QColor(0x3a, 0x3e, 0x45));
        p.setPen(QPen(QColor(0x0c, 0x0d, 0x0f), 1.5));
        p.setBrush(g);
        p.drawRoundedRect(r, 9, 9);
    } else if (b.shape == QLatin1String("dpi")) {
        const QRectF r(b.at.x() - 12, b.at.y() - 6, 24, 12);
        p.setPen(QPen(QColor(0x0c, 0x0d, 0x0f), 1.5));
        p.setBrush(QColor(0x5a, 0x60, 0x6a));
        p.drawRoundedRect(r, 5, 5);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x05, 0xb8, 0xcc));
        p.drawEllipse(b.at, 2.5, 2.5);
    } else {
        // The main buttons are the front of the shell; a soft highlight shows where to press.
        QRadialGradient g(b.at, 34);
        g.setColorAt(0, QColor(255, 255, 255, 40));
        g.setColorAt(1, QColor(255, 255, 255, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(b.at, 34, 34);
    }
}

// Reads the description (body geometry, button shapes by address, side views) and finds the button
// layout named in the product's _data.ini. It places each layer's buttons at their leader starts,
// then writes the top view, a picture per side view, an optional lighting picture and the
// catalogue pictures. It fails before drawing if the layout names no top picture or a layer has no
// view; later save failures only make the result false.
bool renderMouseProduct(const QString &dataDir, const QString &descPath, const QString &dir,
                        const QString &outDir)
{
    const QDomElement desc = readXml(descPath).documentElement();
    if (desc.tagName() != QLatin1String("MouseDescription")) {
        std::fprintf(stderr, "productpics: %s is no mouse description\n", qPrintable(descPath));
        return false;
    }
    MouseLook look;
    const QDomElement bodyEl = desc.firstChildElement(QStringLiteral("Body"));
    look.centerX = bodyEl.attribute("centerX").toDouble();
    look.top = bodyEl.attribute("top").toDouble();
    look.width = bodyEl.attribute("width").toDouble();
    look.height = bodyEl.attribute("height").toDouble();
    look.colour = QColor(bodyEl.attribute("colour"));
    look.accent = QColor(bodyEl.attribute("accent"));
    // Keyed by address, so a later Button with the same address replaces an earlier one.
    QMap<int, QString> shapes;
    for (QDomElement b = desc.firstChildElement(QStringLiteral("Button")); !b.isNull();
         b = b.nextSiblingElement(QStringLiteral("Button")))
        shapes.insert(b.attribute("address").toInt(), b.attribute("shape"));
    // Layers other than the top view: their picture and the frame of the side profile.
    QMap<QString, QRectF> sideViews;
    // Keyed by picture name; a duplicate name keeps the last frame.
    for (QDomElement v = desc.firstChildElement(QStringLiteral("SideView")); !v.isNull();
         v = v.nextSiblingElement(QStringLiteral("SideView")))
        sideViews.insert(v.attribute("image"), QRectF(v.attribute("left").toDouble(), v.attribute("top").toDouble(),
                                                      v.attribute("width").toDouble(), v.attribute("height").toDouble()));

    // Buttons sit under the start points of the default layout's leader lines, each layer's on
    // its own picture.
    const QString ini = QStringLiteral("%1/Products/%2/%2_data.ini").arg(dataDir, dir);
    // Used when the ini is missing or has no UserConfig line.
    QString layoutName = QStringLiteral("imageAndLines");
    QFile iniFile(ini);
    if (iniFile.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : iniFile.readAll().split('\n')) {
            // The last UserConfig= line wins, and mid(11) drops the 11 characters of
            // "UserConfig=".
            if (line.trimmed().startsWith("UserConfig="))
                layoutName = QString::fromUtf8(line.trimmed().mid(11));
        }
    }
    const QDomElement lines =
        readXml(QStringLiteral("%1/Products/%2/UserConfig/%3.xml").arg(dataDir, dir, layoutName))
            .documentElement();
    const QDomElement info = lines.firstChildElement(QStringLiteral("imageInfo"));
    const QString topName = info.attribute(QStringLiteral("Images")).section(QLatin1Char('|'), 0, 0);
    if (topName.isEmpty()) {
        std::fprintf(stderr, "productpics: %s has no button picture\n", qPrintable(dir));
        return false;
    }
    QMap<QString, QList<MouseButton>> layers;
    for (QDomElement group = lines.firstChildElement(QStringLiteral("Lines")); !group.isNull();
         group = group.nextSiblingElement(QStringLiteral("Lines"))) {
        const QString image = group.firstChildElement(QStringLiteral("levelMap")).attribute(QStringLiteral("image"));
        // A layer's levelMap picture decides whether its buttons belong to the top view or to a
        // side view.
        const bool side = sideViews.contains(image);
        if (image != topName && !side) {
            std::fprintf(stderr, "productpics: %s: no view for the layer %s\n", qPrintable(dir), qPrintable(image));
            return false;
        }
        const QPainterPath body = side ? mouseSideBody(look, sideViews.value(image)) : mouseBody(look);
        for (QDomElement l = group.firstChildElement(QStringLiteral("SubLine")); !l.isNull();
             l = l.nextSiblingElement(QStringLiteral("SubLine"))) {
            const int address = l.attribute(QStringLiteral("SendAdderss")).toInt();
            const QPointF at = leaderStart(l);
            // A button outside the outline only produces a warning and is still drawn.
            if (!body.contains(at))
                std::fprintf(stderr, "productpics: %s: button %d lies off the mouse\n", qPrintable(dir), address);
            // An address with no Button element gets an empty shape and is drawn as the
            // main-button highlight.
            layers[image].append(MouseButton{shapes.value(address), at});
        }
    }

    const QString folder = outDir + QStringLiteral("/Products/") + dir + QLatin1Char('/');
    // A fixed 900x630 canvas, in whose pixels the body geometry and leader lines are given.
    QImage top(900, 630, QImage::Format_ARGB32_Premultiplied);
    top.fill(Qt::transparent);
    {
        QPainter p(&top);
        p.setRenderHint(QPainter::Antialiasing);
        drawMouse(p, look, QPointF(0, 0));
        for (const MouseButton &b : layers.value(topName))
            drawButton(p, b);
        drawLogo(p, look, QPointF(0, 0));
    }
    bool ok = savePng(top, folder + topName);

    // Every side view gets a picture, even one that no layer uses; it then shows the profile with
    // no buttons.
    for (auto it = sideViews.cbegin(); it != sideViews.cend(); ++it) {
        QImage image(900, 630, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        drawMouseSide(p, look, it.value());
        for (const MouseButton &b : layers.value(it.key()))
            drawButton(p, b);
        // Painting must end before the image is saved.
        p.end();
        ok = savePng(image, folder + it.key()) && ok;
    }

    const QDomElement light = desc.firstChildElement(QStringLiteral("LightPicture"));
    if (!light.isNull()) {
        QImage image(light.attribute("width").toInt(), light.attribute("height").toInt(),
                     QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // Shifts the top-view drawing so the body's top centre lands at the light picture's
        // centerX and top. For example, centerX 200 and top 40 with the look at (450,90) shift it
        // by (-250,-50).
        const QPointF offset(light.attribute("centerX").toDouble() - look.centerX,
                             light.attribute("top").toDouble() - look.top);
        drawMouse(p, look, offset);
        // drawButton takes no offset, so the buttons need the same translation applied here.
        p.save();
        p.translate(offset);
        for (const MouseButton &b : layers.value(topName))
            drawButton(p, b);
        p.restore();
        drawLogo(p, look, offset);
        p.end();
        ok = savePng(image, folder + light.attribute("name")) && ok;
    }

    // The catalogue pictures: the mouse cut out of the button picture.
    const QRect crop = mouseBody(look).boundingRect().toAlignedRect().adjusted(-16, -12, 16, 24);
    const QImage cut = top.copy(crop);
    for (QDomElement pic = desc.firstChildElement(QStringLiteral("Picture")); !pic.isNull();
         pic = pic.nextSiblingElement(QStringLiteral("Picture"))) {
        const QSize size(pic.attribute("width").toInt(), pic.attribute("height").toInt());
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // Scaled to fit and centred, with no extra shadow beyond the one cut from the top view.
        const QImage scaled = cut.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPainter p(&image);
        p.drawImage((size.width() - scaled.width()) / 2, (size.height() - scaled.height()) / 2, scaled);
        p.end();
        ok = savePng(image, folder + pic.attribute("name")) && ok;
    }
    return ok;
}

} // namespace

// For each folder under <data dir>/Products, in name order, makes the macro folder and then
// renders the product. It is treated as a keyboard if its key layout exists, otherwise as a mouse
// if a description exists; any other folder gets only the macro folder. Exits with 0 only if every
// render succeeded.
int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // Checked after QGuiApplication is built, because it removes the Qt options it recognises from
    // argc and argv, so those options do not count here.
    if (argc != 4) {
        std::fprintf(stderr, "usage: vortan_productpics <data dir> <mouse description dir> <output dir>\n");
        return 2;
    }
    const QString dataDir = QString::fromLocal8Bit(argv[1]);
    const QString miceDir = QString::fromLocal8Bit(argv[2]);
    const QString outDir = QString::fromLocal8Bit(argv[3]);

    // The catalogue names each product's large and small picture.
    QMap<QString, QPair<QString, QString>> catalogueNames;
    // A missing catalogue gives no names, and keyboards then get only their board picture.
    const QDomElement catalogue = readXml(dataDir + QStringLiteral("/YProduct.xml")).documentElement();
    for (QDomElement e = catalogue.firstChildElement(QStringLiteral("SubProduct")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("SubProduct")))
        catalogueNames.insert(e.attribute("ProductDir"), qMakePair(e.attribute("Productimage"), e.attribute("MInImage")));

    bool ok = true;
    const QDir products(dataDir + QStringLiteral("/Products"));
    for (const QString &dir : products.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        // Made for every product folder, whether or not anything is rendered for it.
        QDir().mkpath(QStringLiteral("%1/Products/%2/moidefConfig").arg(outDir, dir));
        const QString mouseDesc = miceDir + QLatin1Char('/') + dir + QStringLiteral(".xml");
        if (QFile::exists(products.filePath(dir + QLatin1Char('/') + dir + QStringLiteral("_KeyBoed.xml")))) {
            ok = renderKeyboardProduct(dataDir, dir, outDir, catalogueNames.value(dir).first,
                                       catalogueNames.value(dir).second) && ok;
        } else if (QFile::exists(mouseDesc)) {
            ok = renderMouseProduct(dataDir, mouseDesc, dir, outDir) && ok;
        }
    }
    return ok ? 0 : 1;
}
