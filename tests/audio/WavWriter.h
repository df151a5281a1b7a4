#pragma once

#include <QByteArray>
#include <QVector>
#include <QtEndian>

#include <cmath>

// Small WAV fixtures made in the tests themselves.
namespace WavWriter {

// `frames` frames of 16-bit samples; channel c plays a sine of frequencies[c] Hz (0: silent) at
// amplitudes[c] of full scale.
inline QByteArray sineFrames(int rate, const QVector<double> &frequencies, const QVector<double> &amplitudes,
                             int frames)
{
    QByteArray out(frames * frequencies.size() * 2, '\0');
    char *p = out.data();
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < frequencies.size(); ++c) {
            const double f = frequencies.at(c);
            const double v = f > 0 ? amplitudes.value(c) * 32767.0 * std::sin(2 * M_PI * f * i / rate) : 0.0;
            qToLittleEndian<qint16>(qint16(std::lround(v)), p);
            p += 2;
        }
    return out;
}

// The same with one amplitude for every channel.
inline QByteArray sineFrames(int rate, const QVector<double> &frequencies, double amplitude, int frames)
{
    return sineFrames(rate, frequencies, QVector<double>(frequencies.size(), amplitude), frames);
}

struct Layout
{
    quint16 tag = 1;          // 1 PCM, 3 float, 0xFFFE extensible
    quint16 subFormat = 1;    // extensible only: 1 PCM, 3 float
    int bits = 16;
    QByteArray chunkBeforeData; // a whole chunk (id, size, body) put between "fmt " and "data"
};

inline QByteArray chunk(const char *id, const QByteArray &body)
{
    QByteArray out(id, 4);
    char size[4];
    qToLittleEndian<quint32>(quint32(body.size()), size);
    out.append(size, 4).append(body);
    if (body.size() & 1)
        out.append('\0');
    return out;
}

inline QByteArray wav(int rate, int channels, const QByteArray &frames, const Layout &layout = Layout())
{
    QByteArray fmt(layout.tag == 0xFFFE ? 40 : 16, '\0');
    char *f = fmt.data();
    const int align = channels * layout.bits / 8;
    qToLittleEndian<quint16>(layout.tag, f);
    qToLittleEndian<quint16>(quint16(channels), f + 2);
    qToLittleEndian<quint32>(quint32(rate), f + 4);
    qToLittleEndian<quint32>(quint32(rate * align), f + 8);
    qToLittleEndian<quint16>(quint16(align), f + 12);
    qToLittleEndian<quint16>(quint16(layout.bits), f + 14);
    if (layout.tag == 0xFFFE) {
        qToLittleEndian<quint16>(22, f + 16);
        qToLittleEndian<quint16>(quint16(layout.bits), f + 18);
        qToLittleEndian<quint16>(layout.subFormat, f + 24);
    }
    QByteArray body = QByteArray("WAVE") + chunk("fmt ", fmt) + layout.chunkBeforeData + chunk("data", frames);
    return chunk("RIFF", body);
}

} // namespace WavWriter
