#include "KeyColourLayer.h"

#include "base/PictureWork.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
// The wide path finishes its rows with the SSE2 one, so it needs that too (a 32-bit x86 build may lack it).
#if defined(__GNUC__) && defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define KEYCOLOUR_AVX2 1
#endif

namespace {

constexpr qreal KeyRadius = 5;

// A premultiplied pixel scaled by a coverage of 0..255: each channel (c * coverage + 127) / 255,
// two channels at a time, each in 16 bits of its own (v / 255 is (v + 1 + v / 256) / 256 for
// every v that can occur here).
inline QRgb scaled(QRgb pixel, uint coverage)
{
    if (coverage == 255)
        return pixel;
    uint rb = (pixel & 0xff00ffu) * coverage + 0x7f007fu;
    rb = ((rb + 0x10001u + ((rb >> 8) & 0xff00ffu)) >> 8) & 0xff00ffu;
    uint ag = ((pixel >> 8) & 0xff00ffu) * coverage + 0x7f007fu;
    ag = (ag + 0x10001u + ((ag >> 8) & 0xff00ffu)) & 0xff00ff00u;
    return rb | ag;
}

// scaled(a, coverage) - scaled(b, coverage), modulo 2^32: both pixels at once, each channel in 16
// bits of its own.
inline QRgb scaledDifference(QRgb a, QRgb b, uint coverage)
{
    constexpr quint64 Low = 0x00ff00ff00ff00ffull;
    quint64 rb = ((quint64(a & 0xff00ffu) << 32) | (b & 0xff00ffu)) * coverage + 0x007f007f007f007full;
    rb = ((rb + 0x0001000100010001ull + ((rb >> 8) & Low)) >> 8) & Low;
    quint64 ag = ((quint64((a >> 8) & 0xff00ffu) << 32) | ((b >> 8) & 0xff00ffu)) * coverage + 0x007f007f007f007full;
    ag = (ag + 0x0001000100010001ull + ((ag >> 8) & Low)) & ~Low;
    const quint64 both = rb | ag;
    return QRgb(both >> 32) - QRgb(both);
}

// Each channel of a premultiplied pixel times a / 255, rounded as the painter rounds when it lays
// one picture over another, two channels at a time.
inline QRgb byteMul(QRgb x, uint a)
{
    uint rb = (x & 0xff00ffu) * a;
    rb = ((rb + ((rb >> 8) & 0xff00ffu) + 0x800080u) >> 8) & 0xff00ffu;
    uint ag = ((x >> 8) & 0xff00ffu) * a;
    ag = (ag + ((ag >> 8) & 0xff00ffu) + 0x800080u) & 0xff00ff00u;
    return rb | ag;
}

// A premultiplied pixel laid over another ("source over"). No channel can carry into the next:
// each of `pixel`'s channels is at most its alpha, and the one below is scaled to at most 255
// minus that alpha.
inline QRgb over(QRgb pixel, QRgb under)
{
    return pixel + byteMul(under, 255 - qAlpha(pixel));
}

// `count` pixels of one colour (not opaque) laid over a row of the picture: the inside of a key,
// where the colour covers every pixel. Eight or four pixels at a time where the processor can,
// with the same sums.
using OverRow = void (*)(QRgb *out, const QRgb *under, int count, QRgb fill);

inline int overRowScalar(QRgb *out, const QRgb *under, int x, int count, QRgb fill, uint inverse)
{
    for (; x < count; ++x)
        out[x] = fill + byteMul(under[x], inverse);
    return x;
}

#ifdef __SSE2__
inline int overRowSse2(QRgb *out, const QRgb *under, int x, int count, QRgb fill, uint inverse)
{
    const __m128i lowBytes = _mm_set1_epi32(0x00ff00ff);
    const __m128i half = _mm_set1_epi16(0x80);
    const __m128i factor = _mm_set1_epi16(short(inverse));
    const __m128i colour = _mm_set1_epi32(int(fill));
    for (; x + 4 <= count; x += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i *>(under + x));
        __m128i rb = _mm_mullo_epi16(_mm_and_si128(p, lowBytes), factor);
        __m128i ag = _mm_mullo_epi16(_mm_srli_epi16(p, 8), factor);
        rb = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(rb, _mm_srli_epi16(rb, 8)), half), 8);
        ag = _mm_andnot_si128(lowBytes, _mm_add_epi16(_mm_add_epi16(ag, _mm_srli_epi16(ag, 8)), half));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x), _mm_add_epi32(_mm_or_si128(rb, ag), colour));
    }
    return x;
}
#endif

void overRowPlain(QRgb *out, const QRgb *under, int count, QRgb fill)
{
    const uint inverse = 255 - uint(qAlpha(fill));
    int x = 0;
#ifdef __SSE2__
    x = overRowSse2(out, under, x, count, fill, inverse);
#endif
    overRowScalar(out, under, x, count, fill, inverse);
}

#ifdef KEYCOLOUR_AVX2
__attribute__((target("avx2"))) void overRowAvx2(QRgb *out, const QRgb *under, int count, QRgb fill)
{
    const uint inverse = 255 - uint(qAlpha(fill));
    const __m256i lowBytes = _mm256_set1_epi32(0x00ff00ff);
    const __m256i half = _mm256_set1_epi16(0x80);
    const __m256i factor = _mm256_set1_epi16(short(inverse));
    const __m256i colour = _mm256_set1_epi32(int(fill));
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(under + x));
        __m256i rb = _mm256_mullo_epi16(_mm256_and_si256(p, lowBytes), factor);
        __m256i ag = _mm256_mullo_epi16(_mm256_srli_epi16(p, 8), factor);
        rb = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(rb, _mm256_srli_epi16(rb, 8)), half), 8);
        ag = _mm256_andnot_si256(lowBytes, _mm256_add_epi16(_mm256_add_epi16(ag, _mm256_srli_epi16(ag, 8)), half));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + x), _mm256_add_epi32(_mm256_or_si256(rb, ag), colour));
    }
    x = overRowSse2(out, under, x, count, fill, inverse);
    overRowScalar(out, under, x, count, fill, inverse);
}
#endif

// `count` pixels of one colour in place of another of the same alpha, over the same picture: each
// pixel is the colour plus what shows of the picture through it, with no carry between channels,
// so adding the difference of the two colours (modulo 2^32) gives exactly the pixel of the new one.
inline void shiftRow(QRgb *out, int count, QRgb difference)
{
    int x = 0;
#ifdef __SSE2__
    const __m128i step = _mm_set1_epi32(int(difference));
    for (; x + 4 <= count; x += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i *>(out + x));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x), _mm_add_epi32(p, step));
    }
#endif
    for (; x < count; ++x)
        out[x] += difference;
}

// `count` pixels of one opaque colour.
inline void fillRow(QRgb *out, int count, QRgb fill)
{
    int x = 0;
#ifdef __SSE2__
    const __m128i colour = _mm_set1_epi32(int(fill));
    for (; x + 4 <= count; x += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x), colour);
#endif
    for (; x < count; ++x)
        out[x] = fill;
}

OverRow overRowFunction()
{
#ifdef KEYCOLOUR_AVX2
    static const OverRow chosen = __builtin_cpu_supports("avx2") ? overRowAvx2 : overRowPlain;
    return chosen;
#else
    return overRowPlain;
#endif
}

} // namespace

// ---- key shapes ----------------------------------------------------------------------------------

const KeyShapeCache::Shape &KeyShapeCache::shape(int width, int height)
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

// ---- the colours alone ---------------------------------------------------------------------------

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
    const KeyShapeCache::Shape &cover = m_shapes.shape(shape.width(), shape.height());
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

// ---- the colours over the picture ----------------------------------------------------------------

void KeyColourPicture::clear()
{
    m_picture = QImage();
    m_image = QImage();
    m_area = QRect();
    m_keys.clear();
    ++m_places;
}

bool KeyColourPicture::placesApart()
{
    if (m_apartChecked == m_places)
        return m_apart;
    m_apartChecked = m_places;
    m_apart = true;
    for (int i = 0; i < m_keys.size() && m_apart; ++i)
        for (int j = i + 1; j < m_keys.size() && m_apart; ++j)
            m_apart = !m_keys.at(i).visible.intersects(m_keys.at(j).visible);
    return m_apart;
}

bool KeyColourPicture::reset(const QImage &picture, const QRect &area)
{
    clear();
    if (area.isEmpty() || picture.isNull() || !picture.rect().contains(area))
        return false;
    // Converted by the painter, not by Qt's threaded conversion (see PictureWork.h).
    const QImage source = premultipliedPicture(picture);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(source.constScanLine(y)) + area.left();
        if (!std::all_of(row, row + area.width(), [](QRgb p) { return qAlpha(p) == 255; }))
            return false;
    }
    // Opaque: the same bytes read as RGB32, which the painter copies to the screen as they are.
    m_image = QImage(area.size(), QImage::Format_RGB32);
    for (int y = 0; y < area.height(); ++y)
        std::memcpy(m_image.scanLine(y), source.constScanLine(area.top() + y) + area.left() * int(sizeof(QRgb)),
                    size_t(area.width()) * sizeof(QRgb));
    m_picture = source;
    m_area = area;
    return true;
}

bool KeyColourPicture::setKey(int index, const QRect &shape, QRgb colour)
{
    if (m_image.isNull() || index < 0 || shape.isEmpty())
        return false;
    const QRgb fill = qPremultiply(colour);
    if (index >= m_keys.size())
        m_keys.resize(index + 1);
    Key &key = m_keys[index];
    if (key.shape != shape) {
        if (key.colour != 0)
            compose(key, 0, key.colour); // its old place shows the picture again
        key.shape = shape;
        key.visible = shape & m_area;
        ++m_places;
        key.colour = 0;
        const QRect &visible = key.visible;
        const KeyShapeCache::Shape &cover = m_shapes.shape(shape.width(), shape.height());
        const int x0 = visible.left() - shape.left();
        key.runs.resize(visible.height());
        for (int y = 0; y < visible.height(); ++y) {
            const int sy = visible.top() - shape.top() + y;
            const int lead = cover.lead.at(sy);
            Run &run = key.runs[y];
            run.start = run.end = visible.width(); // none: every pixel blended on its own
            if (lead >= 0) {
                run.start = qBound(0, lead - x0, visible.width());
                run.end = qBound(run.start, cover.width - cover.trail.at(sy) - x0, visible.width());
            }
        }
        key.under.resize(visible.width() * visible.height());
        for (int y = 0; y < visible.height(); ++y)
            std::memcpy(key.under.data() + y * visible.width(),
                        m_picture.constScanLine(visible.top() + y) + visible.left() * int(sizeof(QRgb)),
                        size_t(visible.width()) * sizeof(QRgb));
    }
    if (key.colour == fill)
        return false;
    const QRgb shown = key.colour;
    key.colour = fill;
    compose(key, fill, shown);
    return true;
}

void KeyColourPicture::fetch(const Key &key, const QRgb *out, qsizetype stride, bool withUnder)
{
#if defined(__GNUC__)
    // Every cache line of [from, from + bytes).
    const auto lines = [](const void *from, qsizetype bytes, bool forWriting) {
        constexpr quintptr Line = 64;
        const quintptr last = quintptr(from) + quintptr(bytes) - 1;
        for (quintptr at = quintptr(from) & ~(Line - 1); at <= last; at += Line) {
            if (forWriting)
                __builtin_prefetch(reinterpret_cast<const void *>(at), 1);
            else
                __builtin_prefetch(reinterpret_cast<const void *>(at), 0);
        }
    };
#else
    const auto lines = [](const void *, qsizetype, bool) {};
#endif
    const int width = key.visible.width();
    if (withUnder)
        lines(key.under.constData(), key.under.size() * qsizetype(sizeof(QRgb)), false);
    for (int y = 0; y < key.visible.height(); ++y, out += stride)
        lines(out, width * qsizetype(sizeof(QRgb)), true);
}

void KeyColourPicture::compose(Key &key, QRgb fill, QRgb shown)
{
    const QRect &visible = key.visible;
    if (visible.isEmpty())
        return;
    const int width = visible.width();
    const qsizetype stride = m_image.bytesPerLine() / qsizetype(sizeof(QRgb));
    // Both indexed from the key's first visible pixel.
    QRgb *out = reinterpret_cast<QRgb *>(m_image.bits()) + (visible.top() - m_area.top()) * stride
              + (visible.left() - m_area.left());
    const QRgb *under = key.under.constData();
    if (fill == 0) {
        for (int y = 0; y < visible.height(); ++y, out += stride, under += width)
            std::memcpy(out, under, size_t(width) * sizeof(QRgb));
        return;
    }
    // The effects keep a key's alpha from one frame to the next while its colour changes: the
    // same part of the picture then shows through the key, and the new colour replaces the old
    // one where it stands, without reading the picture again. That needs the key's pixels to be
    // its colour over the picture, which holds once it was written since the keys last moved, as
    // long as no other key writes over them.
    const bool inPlace = shown != 0 && qAlpha(shown) == qAlpha(fill) && key.writtenIn == m_places && placesApart();
    key.writtenIn = m_places;
    fetch(key, out, stride, !inPlace);
    const QRect &shape = key.shape;
    const KeyShapeCache::Shape &cover = m_shapes.shape(shape.width(), shape.height());
    // Columns in the key's own coordinates.
    const int x0 = visible.left() - shape.left();
    const bool solid = qAlpha(fill) == 255;
    const OverRow overRow = overRowFunction();
    const uchar *in = cover.coverage.constData() + (visible.top() - shape.top()) * cover.width + x0;
    const Run *run = key.runs.constData();
    for (int y = 0; y < visible.height(); ++y, out += stride, under += width, in += cover.width, ++run) {
        const int runStart = run->start;
        const int runEnd = run->end;
        if (inPlace) {
            // Modulo 2^32, as in shiftRow.
            for (int x = 0; x < runStart; ++x)
                out[x] += scaledDifference(fill, shown, in[x]);
            if (solid)
                fillRow(out + runStart, runEnd - runStart, fill);
            else
                shiftRow(out + runStart, runEnd - runStart, fill - shown);
            for (int x = runEnd; x < width; ++x)
                out[x] += scaledDifference(fill, shown, in[x]);
            continue;
        }
        for (int x = 0; x < runStart; ++x)
            out[x] = over(scaled(fill, in[x]), under[x]);
        if (solid)
            fillRow(out + runStart, runEnd - runStart, fill);
        else
            overRow(out + runStart, under + runStart, runEnd - runStart, fill);
        for (int x = runEnd; x < width; ++x)
            out[x] = over(scaled(fill, in[x]), under[x]);
    }
}
