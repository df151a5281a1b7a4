// Build-time tool: draws the installer's animation (a keyboard whose keys a wave of light runs
// across) and writes it as a looping animated GIF. Usage: vortan_gifwriter <output.gif>
// The encoder is a plain GIF89a writer: one palette of the 256 most used colours of all frames,
// LZW-coded full frames.

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

const int kWidth = 800;
const int kHeight = 600;
const int kFrames = 20;
// 20 frames of 8 hundredths make one loop of 1.6 seconds.
const int kDelayCs = 8; // hundredths of a second per frame

// Maps t, taken modulo 1, onto five equal legs between six stops. The first and last stops are the
// same, so the colour wraps smoothly. For example, t = 1.3 gives pos 1.5, halfway between the
// second and third stops, and t = -0.1 is read as 0.9.
QColor waveColour(double t)
{
    // The product's gradient, walked as a loop.
    static const QColor stops[] = {QColor("#655CFF"), QColor("#4277FF"), QColor("#01ADFF"),
                                   QColor("#00CBDB"), QColor("#00DABD"), QColor("#655CFF")};
    t = t - std::floor(t);
    const double pos = t * 5;
    const int i = std::min(4, int(pos));
    const double f = pos - i;
    const QColor &a = stops[i];
    const QColor &b = stops[i + 1];
    return QColor(int(a.red() + (b.red() - a.red()) * f), int(a.green() + (b.green() - a.green()) * f),
                  int(a.blue() + (b.blue() - a.blue()) * f));
}

QImage drawFrame(int frame)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 31));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The phase steps by 0.05 per frame, so a 21st frame would repeat frame 0 and the loop has no
    // seam.
    const double phase = double(frame) / kFrames;

    // Glow under the keyboard.
    QRadialGradient glow(400, 300, 280);
    QColor glowColour = waveColour(phase);
    glowColour.setAlpha(70);
    glow.setColorAt(0, glowColour);
    glow.setColorAt(1, QColor(0, 0, 31, 0));
    p.fillRect(image.rect(), glow);

    // Keyboard body.
    const QRectF body(110, 190, 580, 230);
    p.setPen(QPen(QColor(60, 80, 140), 3));
    p.setBrush(QColor(14, 18, 52));
    p.drawRoundedRect(body, 22, 22);

    const int cols = 15;
    const int rows = 5;
    const double keyW = 34;
    const double gap = 3;
    // Centres the 15 key columns: (580 − 15 × 34 − 14 × 3) / 2 = 14, so the first key starts at x
    // 124.
    const double left = body.left() + (body.width() - cols * keyW - (cols - 1) * gap) / 2;
    const double top = body.top() + 24;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const QRectF key(left + c * (keyW + gap), top + r * (keyW + gap), keyW, keyW);
            // Each key lags the phase by its column plus half its row, over 18, so the colour wave
            // runs diagonally across the keys.
            const double t = phase - (c + r * 0.5) / 18.0;
            QColor colour = waveColour(t);
            // Brightness swings between 0.1 and 1.0 in a pulse that sweeps along the columns twice
            // per loop.
            const double lit = 0.55 + 0.45 * std::sin(2 * M_PI * (phase * 2 - c / 15.0));
            colour = QColor(int(colour.red() * lit), int(colour.green() * lit), int(colour.blue() * lit));
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
            p.drawRoundedRect(key, 5, 5);
            p.setBrush(QColor(10, 12, 40));
            // A darker inset, with a thicker lower margin, makes each key read as a cap on a lit
            // base.
            p.drawRoundedRect(key.adjusted(4, 3, -4, -7), 3, 3);
        }
    }
    // Space bar row.
    const QRectF space(left + 4 * (keyW + gap), top + rows * (keyW + gap), 6 * keyW + 5 * gap, 22);
    p.setBrush(waveColour(phase - 0.3));
    p.drawRoundedRect(space, 5, 5);

    // Underline of light.
    QLinearGradient line(110, 0, 690, 0);
    for (int i = 0; i <= 4; ++i)
        line.setColorAt(i / 4.0, waveColour(phase + i / 4.0));
    p.setBrush(line);
    p.drawRoundedRect(QRectF(150, 446, 500, 6), 3, 3);
    return image;
}

class BitWriter
{
public:
    explicit BitWriter(QByteArray &out) : m_out(out) {}
    // Packs codes least significant bit first, as GIF requires. Each code goes above the bits
    // still pending, and whole bytes leave from the bottom.
    void write(int code, int size)
    {
        m_acc |= quint32(code) << m_bits;
        m_bits += size;
        while (m_bits >= 8) {
            push(char(m_acc & 0xFF));
            m_acc >>= 8;
            m_bits -= 8;
        }
    }
    void finish()
    {
        // The last partial byte is padded with zero bits.
        if (m_bits > 0)
            push(char(m_acc & 0xFF));
        m_acc = 0;
        m_bits = 0;
        flushBlock();
        m_out.append(char(0)); // block terminator
    }

private:
    void push(char byte)
    {
        m_block.append(byte);
        // GIF image data comes in sub-blocks of at most 255 bytes, each behind its length byte.
        if (m_block.size() == 255)
            flushBlock();
    }
    void flushBlock()
    {
        if (m_block.isEmpty())
            return;
        m_out.append(char(m_block.size()));
        m_out.append(m_block);
        m_block.clear();
    }
    QByteArray &m_out;
    QByteArray m_block;
    quint32 m_acc = 0;
    int m_bits = 0;
};

void lzwEncode(const std::vector<uchar> &pixels, QByteArray &out)
{
    const int minCodeSize = 8;
    const int clearCode = 1 << minCodeSize;
    const int endCode = clearCode + 1;
    out.append(char(minCodeSize));
    BitWriter bits(out);

    // Dictionary keyed by (prefix code, next byte), invalidated in one step by a generation count.
    static std::vector<quint32> stamp(4096 * 256, 0);
    static std::vector<quint16> codes(4096 * 256, 0);
    static quint32 generation = 0;
    ++generation;

    int codeSize = minCodeSize + 1;
    int lastCode = endCode;
    bits.write(clearCode, codeSize);
    // Expects at least one pixel; each frame here has 480000.
    int prefix = pixels[0];
    for (size_t i = 1; i < pixels.size(); ++i) {
        const int c = pixels[i];
        const size_t key = size_t(prefix) * 256 + size_t(c);
        // The string so far plus this byte is already known, so it is extended with no output.
        if (stamp[key] == generation) {
            prefix = codes[key];
            continue;
        }
        // Otherwise the code of the longest known string is written, and the extended string gets
        // the next free code.
        bits.write(prefix, codeSize);
        ++lastCode;
        stamp[key] = generation;
        codes[key] = quint16(lastCode);
        // The code width grows once the new code no longer fits: after code 512 is assigned, codes
        // are 10 bits wide.
        if (lastCode >= (1 << codeSize))
            ++codeSize;
        // 4095 is the largest 12-bit code, so the table is full. A clear code restarts it, and the
        // new generation turns every old entry stale.
        if (lastCode == 4095) {
            bits.write(clearCode, codeSize);
            ++generation;
            codeSize = minCodeSize + 1;
            lastCode = endCode;
        }
        prefix = c;
    }
    // The code of the pending string, then the end code, close the stream.
    bits.write(prefix, codeSize);
    bits.write(endCode, codeSize);
    bits.finish();
}

int bin15(QRgb rgb)
{
    // Keeps the top 5 bits of each channel, giving 32768 bins; white (255, 255, 255) lands in bin
    // 32767.
    return ((qRed(rgb) >> 3) << 10) | ((qGreen(rgb) >> 3) << 5) | (qBlue(rgb) >> 3);
}

void putWord(QByteArray &out, int v)
{
    // Little-endian, as GIF stores its 16-bit fields.
    out.append(char(v & 0xFF));
    out.append(char((v >> 8) & 0xFF));
}

} // namespace

int main(int argc, char **argv)
{
    // Uses the offscreen platform unless the caller chose one, so the tool runs without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: vortan_gifwriter <output.gif>\n");
        return 2;
    }

    QVector<QImage> frames;
    for (int i = 0; i < kFrames; ++i)
        frames << drawFrame(i);

    // Palette: the 256 most used colours at 5 bits a channel, each the mean of its bin.
    std::vector<quint64> count(32768, 0), sumR(32768, 0), sumG(32768, 0), sumB(32768, 0);
    for (const QImage &f : frames) {
        for (int y = 0; y < kHeight; ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(f.constScanLine(y));
            for (int x = 0; x < kWidth; ++x) {
                const int b = bin15(line[x]);
                ++count[b];
                sumR[b] += qRed(line[x]);
                sumG[b] += qGreen(line[x]);
                sumB[b] += qBlue(line[x]);
            }
        }
    }
    std::vector<int> order;
    for (int b = 0; b < 32768; ++b)
        if (count[b])
            order.push_back(b);
    // Puts the most used bins first. std::sort is not stable, so bins with equal counts may come
    // in any order.
    std::sort(order.begin(), order.end(), [&](int a, int b) { return count[a] > count[b]; });
    order.resize(std::min<size_t>(order.size(), 256));
    std::vector<QRgb> palette;
    for (int b : order)
        palette.push_back(qRgb(int(sumR[b] / count[b]), int(sumG[b] / count[b]), int(sumB[b] / count[b])));
    // Fewer than 256 used bins leave black entries, since the header always declares 256.
    while (palette.size() < 256)
        palette.push_back(qRgb(0, 0, 0));

    std::vector<uchar> nearest(32768);
    for (int b = 0; b < 32768; ++b) {
        // The centre of each bin stands for it: channel index 31 gives 31 × 8 + 4 = 252.
        const int r = ((b >> 10) & 31) * 8 + 4, g = ((b >> 5) & 31) * 8 + 4, bl = (b & 31) * 8 + 4;
        int best = 0;
        int bestDist = INT32_MAX;
        for (int i = 0; i < 256; ++i) {
            const int dr = qRed(palette[i]) - r, dg = qGreen(palette[i]) - g, db = qBlue(palette[i]) - bl;
            // Squared differences are weighted 3, 4 and 2 for red, green and blue; on a tie the
            // earlier palette entry wins.
            const int d = dr * dr * 3 + dg * dg * 4 + db * db * 2;
            if (d < bestDist) {
                bestDist = d;
                best = i;
            }
        }
        nearest[b] = uchar(best);
    }

    QByteArray gif("GIF89a");
    putWord(gif, kWidth);
    putWord(gif, kHeight);
    gif.append(char(0xF7)); // global colour table of 256 entries, 8 bits of colour resolution
    gif.append(char(0));    // background colour index
    gif.append(char(0));    // no aspect ratio
    for (QRgb c : palette) {
        gif.append(char(qRed(c)));
        gif.append(char(qGreen(c)));
        gif.append(char(qBlue(c)));
    }
    // Loop for ever.
    gif.append("\x21\xFF\x0B" "NETSCAPE2.0" "\x03\x01\x00\x00\x00", 19);

    // One index buffer is reused for every frame.
    std::vector<uchar> pixels(size_t(kWidth) * kHeight);
    for (const QImage &f : frames) {
        for (int y = 0; y < kHeight; ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(f.constScanLine(y));
            for (int x = 0; x < kWidth; ++x)
                pixels[size_t(y) * kWidth + x] = nearest[bin15(line[x])];
        }
        // Graphic control extension, with its 4-byte body.
        gif.append("\x21\xF9\x04", 3);
        gif.append(char(0x04)); // keep the frame (disposal 1), no transparency
        putWord(gif, kDelayCs);
        gif.append(char(0));
        gif.append(char(0));
        // Image descriptor: the frame covers the whole screen from 0,0, with no local palette and
        // no interlacing.
        gif.append(char(0x2C));
        putWord(gif, 0);
        putWord(gif, 0);
        putWord(gif, kWidth);
        putWord(gif, kHeight);
        gif.append(char(0));
        lzwEncode(pixels, gif);
    }
    gif.append(char(0x3B));

    QFile out(QString::fromLocal8Bit(argv[1]));
    // A short write also counts as failure.
    if (!out.open(QIODevice::WriteOnly) || out.write(gif) != gif.size()) {
        std::fprintf(stderr, "gifwriter: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
