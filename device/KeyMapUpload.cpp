#include "KeyMapUpload.h"

#include <cstring>

namespace KeyMapUpload {

QVector<uchar> keyValueBytes(const QString &text)
{
    QString digits = text;
    digits.remove(QStringLiteral("0x")).remove(QStringLiteral("0X"));
    if (digits.size() < 8)
        digits = QString(8 - digits.size(), QLatin1Char('0')) + digits;
    QVector<uchar> bytes(4, 0);
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const uint v = digits.mid(i * 2, 2).toUInt(&ok, 16);
        bytes[i] = ok ? uchar(v) : 0;
    }
    return bytes;
}

QByteArray parseHexImage(const QStringList &pieces)
{
    if (pieces.isEmpty() || (pieces.size() == 1 && pieces.first().trimmed().isEmpty()))
        return QByteArray();
    QByteArray image(ImageLength, '\0');
    const int n = qMin(int(pieces.size()), ImageLength);
    for (int i = 0; i < n; ++i) {
        QString piece = pieces.at(i).trimmed();
        if (piece.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            piece = piece.mid(2);
        bool ok = false;
        const uint v = piece.toUInt(&ok, 16);
        image[i] = ok ? char(uchar(v)) : '\0';
    }
    return image;
}

bool putEntry(QByteArray &image, int keypos, const uchar value[4])
{
    if (keypos < FirstKeyPos || keypos > LastKeyPos || image.size() < keypos + 4)
        return false;
    memcpy(image.data() + keypos, value, 4);
    return true;
}

bool applyAssignments(QByteArray &image, const Layer &layer, const std::function<int(const QString &)> &keyPos,
                      const std::function<void(const QString &, int *, int *)> &runMode, QStringList &macros,
                      QStringList *skipped)
{
    for (auto it = layer.cbegin(); it != layer.cend(); ++it) {
        const KeyAssignment &a = it.value();
        if (a.type != 8 && a.type != 3)
            continue;
        const int pos = keyPos(a.keyName);
        if (pos < 0)
            continue;
        if (pos < FirstKeyPos || pos > LastKeyPos) {
            if (skipped)
                *skipped << a.keyName;
            continue;
        }
        if (a.type == 8) {
            putEntry(image, pos, a.value);
            continue;
        }
        int index = macros.indexOf(a.text);
        if (index < 0) {
            if (macros.size() >= MaxMacros)
                return false;
            macros << a.text;
            index = macros.size() - 1;
        }
        int way = 0, count = 0;
        runMode(a.text, &way, &count);
        const uchar entry[4] = {0x03, uchar(way), uchar(count), uchar(index)};
        putEntry(image, pos, entry);
    }
    return true;
}

QByteArray buildMacroStream(const QVector<QVector<uchar>> &buffers, bool *tooLong)
{
    if (tooLong)
        *tooLong = false;
    if (buffers.isEmpty())
        return QByteArray();
    qint64 length = 0;
    for (const QVector<uchar> &b : buffers)
        length += 4 + b.size();
    if (8 + length > MaxStreamLength) {
        if (tooLong)
            *tooLong = true;
        return QByteArray();
    }
    QByteArray s;
    s.reserve(int(8 + length));
    const auto le16 = [&s](qint64 v) {
        s.append(char(v & 0xFF));
        s.append(char((v >> 8) & 0xFF));
    };
    s.append("\x06\x05\x00\x00\x01\x00", 6);
    le16(length);
    qint64 offset = 4 * buffers.size();
    for (const QVector<uchar> &b : buffers) {
        le16(offset);
        le16(b.size());
        offset += b.size();
    }
    for (const QVector<uchar> &b : buffers)
        s.append(reinterpret_cast<const char *>(b.constData()), b.size());
    return s;
}

QVector<QByteArray> cableMacroReports(const QByteArray &stream, uchar reportId, bool *refused)
{
    if (refused)
        *refused = false;
    QVector<QByteArray> reports;
    if (stream.isEmpty())
        return reports;
    if (stream.size() <= ImageLength) {
        QByteArray r(ImageLength, '\0');
        memcpy(r.data(), stream.constData(), size_t(stream.size()));
        r[0] = char(reportId);
        reports << r;
        return reports;
    }
    const QByteArray data = stream.mid(8);
    const int n = data.size() / CableChunkData;
    const int rest = data.size() % CableChunkData;
    if (n > MaxCableChunks) {
        if (refused)
            *refused = true;
        return reports;
    }
    const int count = n + (rest > 0 ? 1 : 0);
    for (int i = 0; i < count; ++i) {
        QByteArray r(ImageLength, '\0');
        r[0] = char(reportId);
        r[1] = 0x05;
        r[4] = char(count);
        r[5] = char(i);
        r[6] = 0x00; // the length field says 512 for every chunk, the last partial one too
        r[7] = 0x02;
        const QByteArray part = data.mid(i * CableChunkData, CableChunkData);
        memcpy(r.data() + 8, part.constData(), size_t(part.size()));
        reports << r;
    }
    return reports;
}

bool fitsReceiver(const QByteArray &stream)
{
    const int payload = stream.size() - 8;
    return payload <= MaxReceiverChunks * ReceiverChunkData;
}

void setCableLayerHeader(uchar *image, uchar reportId, int layer)
{
    static const uchar header[5] = {0x00, 0x01, 0x00, 0xF8, 0x01};
    image[0] = reportId;
    image[1] = 0x03;
    image[2] = uchar(layer);
    memcpy(image + 3, header, 5);
    setLayerTrailer(image);
}

void setLayerTrailer(uchar *image)
{
    static const uchar trailer[4] = {0x00, 0x00, 0x5A, 0xA5};
    memcpy(image + 516, trailer, 4);
}

} // namespace KeyMapUpload
