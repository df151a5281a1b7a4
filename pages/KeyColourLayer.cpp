#include "KeyColourLayer.h"

#include <QPainter>

#include <algorithm>

namespace {

constexpr qreal KeyRadius = 5;

// A premultiplied pixel scaled by a coverage of 0..255.
inline QRgb scaled(QRgb pixel, uint coverage)
{
    if (coverage == 255)
        return pixel;
    const auto channel = [coverage](uint c) { return (c * coverage + 127) / 255; };
    return qRgba(int(channel(uint(qRed(pixel)))), int(channel(uint(qGreen(pixel)))), int(channel(uint(qBlue(pixel)))),
                 int(channel(uint(qAlpha(pixel)))));
}

} // namespace

void KeyColourLayer::reset(const QSize &size)
{
    m_written.clear();
    if (size.isEmpty()) {
        m_image = QImage();
        return;
    }
    if (m_image.size() != size)
        m_image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    m_image.fill(Qt::transparent);
}

const KeyColourLayer::Shape &KeyColourLayer::shapeFor(int width, int height)
{
    const quint64 id = (quint64(uint(width)) << 32) | uint(height);
    auto found = m_shapes.constFind(id);
    if (found != m_shapes.constEnd())
        return *found;
    QImage mask(width, height, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRect(0, 0, width, height), KeyRadius, KeyRadius);
    }
    Shape shape;
    shape.width = width;
    shape.height = height;
    shape.coverage.resize(width * height);
    shape.lead.resize(height);
    shape.trail.resize(height);
    for (int y = 0; y < height; ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(mask.constScanLine(y));
        uchar *out = shape.coverage.data() + y * width;
        for (int x = 0; x < width; ++x)
            out[x] = uchar(qAlpha(row[x]));
        int lead = 0;
        while (lead < width && out[lead] != 255)
            ++lead;
        int end = width;
        while (end > lead && out[end - 1] != 255)
            --end;
        const bool run = lead < end && std::all_of(out + lead, out + end, [](uchar c) { return c == 255; });
        shape.lead[y] = run ? lead : -1;
        shape.trail[y] = run ? width - end : 0;
    }
    return *m_shapes.insert(id, shape);
}

void KeyColourLayer::setKey(const QRect &shape, QRgb colour)
{
    if (m_image.isNull() || shape.isEmpty())
        return;
    const QRect visible = shape & m_image.rect();
    if (visible.isEmpty())
        return;
    const QRgb fill = qPremultiply(colour);
    const quint64 place = (quint64(uint(shape.x())) << 32) | uint(shape.y());
    Written &written = m_written[place];
    if (written.shape == shape && written.colour == fill)
        return;
    written.shape = shape;
    written.colour = fill;
    const Shape &cover = shapeFor(shape.width(), shape.height());
    const qsizetype stride = m_image.bytesPerLine() / qsizetype(sizeof(QRgb));
    QRgb *bits = reinterpret_cast<QRgb *>(m_image.bits());
    // In the key's own coordinates.
    const int x0 = visible.left() - shape.left();
    const int x1 = visible.right() - shape.left() + 1;
    for (int y = visible.top(); y <= visible.bottom(); ++y) {
        QRgb *out = bits + y * stride + shape.left();
        const int sy = y - shape.top();
        const uchar *in = cover.coverage.constData() + sy * cover.width;
        const int lead = cover.lead.at(sy);
        if (fill == 0) {
            std::fill(out + x0, out + x1, QRgb(0));
        } else if (lead < 0) {
            for (int x = x0; x < x1; ++x)
                out[x] = scaled(fill, in[x]);
        } else {
            const int fullEnd = cover.width - cover.trail.at(sy);
            for (int x = x0; x < qMin(lead, x1); ++x)
                out[x] = scaled(fill, in[x]);
            if (qMax(x0, lead) < qMin(fullEnd, x1))
                std::fill(out + qMax(x0, lead), out + qMin(fullEnd, x1), fill);
            for (int x = qMax(x0, fullEnd); x < x1; ++x)
                out[x] = scaled(fill, in[x]);
        }
    }
}
