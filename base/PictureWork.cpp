#include "PictureWork.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

QImage paintedInto(const QImage &image, const QSize &size, QImage::Format format, bool smooth)
{
    QImage out(size, format);
    if (out.isNull())
        return QImage();
    out.fill(Qt::transparent);
    QPainter painter(&out);
    // The picture's own pixels, alpha included, rather than the picture laid over a background.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    painter.drawImage(out.rect(), image);
    painter.end();
    return out;
}

// For each target position along one axis of `from` source pixels shrunk to `to`: the source pixels
// it covers and how much of each, the weights adding up to 1.
struct Span
{
    int first = 0;
    std::vector<float> weights;
};

std::vector<Span> spans(int from, int to)
{
    std::vector<Span> out(static_cast<size_t>(to));
    const double step = double(from) / to;
    for (int i = 0; i < to; ++i) {
        const double begin = i * step;
        const double end = std::min<double>(from, (i + 1) * step);
        Span &span = out[size_t(i)];
        span.first = int(std::floor(begin));
        for (int s = span.first; s < from && s < end; ++s) {
            const double covered = std::min<double>(end, s + 1) - std::max<double>(begin, s);
            span.weights.push_back(float(covered / step));
        }
    }
    return out;
}

// Each target pixel the average of the source pixels it covers, weighted by how much of each it
// covers: the smooth shrink, on the calling thread. `source` is premultiplied, so averaging its
// channels keeps every colour within its alpha.
QImage shrunk(const QImage &source, const QSize &size)
{
    const int sw = source.width();
    const int sh = source.height();
    const int dw = size.width();
    const int dh = size.height();
    const std::vector<Span> across = spans(sw, dw);
    const std::vector<Span> down = spans(sh, dh);
    // Across first: every source row shrunk to the target width, four channels a pixel.
    std::vector<float> rows(size_t(sh) * size_t(dw) * 4);
    for (int y = 0; y < sh; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(source.constScanLine(y));
        float *out = rows.data() + size_t(y) * size_t(dw) * 4;
        for (int x = 0; x < dw; ++x) {
            const Span &span = across[size_t(x)];
            float a = 0, r = 0, g = 0, b = 0;
            for (size_t k = 0; k < span.weights.size(); ++k) {
                const QRgb p = line[span.first + int(k)];
                const float w = span.weights[k];
                a += w * qAlpha(p);
                r += w * qRed(p);
                g += w * qGreen(p);
                b += w * qBlue(p);
            }
            out[4 * x] = a;
            out[4 * x + 1] = r;
            out[4 * x + 2] = g;
            out[4 * x + 3] = b;
        }
    }
    QImage result(size, QImage::Format_ARGB32_Premultiplied);
    if (result.isNull())
        return QImage();
    const auto level = [](float v) { return int(std::clamp(v + 0.001f, 0.0f, 255.0f)); };
    for (int y = 0; y < dh; ++y) {
        const Span &span = down[size_t(y)];
        QRgb *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < dw; ++x) {
            float a = 0, r = 0, g = 0, b = 0;
            for (size_t k = 0; k < span.weights.size(); ++k) {
                const float *p = rows.data() + (size_t(span.first) + k) * size_t(dw) * 4 + size_t(x) * 4;
                const float w = span.weights[k];
                a += w * p[0];
                r += w * p[1];
                g += w * p[2];
                b += w * p[3];
            }
            const int alpha = level(a);
            line[x] = qRgba(std::min(level(r), alpha), std::min(level(g), alpha), std::min(level(b), alpha), alpha);
        }
    }
    return result;
}

} // namespace

QImage pictureInFormat(const QImage &image, QImage::Format format)
{
    if (image.isNull() || image.format() == format)
        return image;
    return paintedInto(image, image.size(), format, false);
}

QImage smoothlyScaledPicture(const QImage &image, const QSize &size)
{
    if (image.isNull() || size.isEmpty())
        return QImage();
    const QImage source = premultipliedPicture(image);
    if (size == image.size())
        return source;
    if (size.width() <= image.width() && size.height() <= image.height())
        return shrunk(source, size);
    return paintedInto(source, size, QImage::Format_ARGB32_Premultiplied, true);
}
