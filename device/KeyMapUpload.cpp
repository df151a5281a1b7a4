/*
 * Builds the bytes of a key-map upload from hexadecimal texts and key assignments. parseHexImage
 * gives a 520-byte layer image, and applyAssignments writes four-byte entries into it through
 * putEntry. applyAssignments also grows a `macros` list passed by reference, and a name's place in
 * that list is the index its entries carry. limitMacroSteps trims a macro buffer to what the
 * editor shows, buildMacroStream lays buffers out in the order given, and cableMacroReports cuts
 * the stream into 520-byte reports; fitsReceiver judges the other path.
 */
#include "KeyMapUpload.h"

#include <QSet>

#include <cstring>

namespace KeyMapUpload {

// Example: "0x1A2B" loses its prefix, is padded to "00001A2B" and gives 00 00 1A 2B. A text longer
// than eight characters keeps them all, and only the first eight are read.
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

// Each piece is one byte, and the cast keeps only the low byte, so "1FF" gives FF. Pieces past the
// 520th are ignored, and bytes with no piece stay zero.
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

bool hasEntry(int keypos)
{
    return keypos >= FirstKeyPos && keypos <= LastKeyPos;
}

bool entriesOverlap(int a, int b)
{
    // Two four-byte entries share a byte when their starts differ by less than four: 8 and 11
    // overlap, 8 and 12 do not. The 64-bit subtraction cannot overflow.
    return qAbs(qint64(a) - qint64(b)) < EntryLength;
}

bool putEntry(QByteArray &image, int keypos, const uchar value[4])
{
    if (!hasEntry(keypos) || image.size() < keypos + EntryLength)
        return false;
    memcpy(image.data() + keypos, value, EntryLength);
    return true;
}

// Walks the layer in QHash order, which Qt leaves unspecified, so the indices new names receive
// follow it. When false is returned, the entries already written and the names already appended
// stay.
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
        if (!hasEntry(pos)) {
            if (skipped)
                *skipped << a.keyName;
            continue;
        }
        if (a.type == 8) {
            putEntry(image, pos, a.value);
            continue;
        }
        // Names match exactly, so a macro used by several keys, or on layers sharing `macros`, is
        // stored once under one index.
        int index = macros.indexOf(a.text);
        if (index < 0) {
            // With 256 names held (indices 0 to 255), a new name returns false, since its index
            // would not fit the entry's last byte.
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

namespace {

// What a record presses or lets go, as the editor tells its steps apart: a key by its usage, a
// button by its bit; 0 for a record that makes no step (wheel notches, unused tags, unknown
// buttons). `press` tells which of the two.
int recordInput(const uchar *record, bool *press)
{
    // Keys and buttons are kept apart by the 0x100 and 0x200 bits, so key code 01 and button bit
    // 01 never match in the sets built from these values.
    const int tag = record[0] >> 4;
    const uchar code = record[3];
    switch (tag) {
    case 0x0:
    case 0x1:
    case 0x8:
    case 0x9:
        *press = tag < 0x8;
        return 0x100 | code;
    case 0x2:
    case 0xA:
        if (code != 0x01 && code != 0x02 && code != 0x04 && code != 0x08 && code != 0x10)
            return 0;
        *press = tag == 0x2;
        return 0x200 | code;
    default:
        return 0;
    }
}

} // namespace

// A backward pass marks each press whose release follows it. A forward pass then keeps the set
// still down and the boundary just after the last step with an input at which that set was empty.
// Example: A down, B down, B up with split {A}: A stays held, so the boundary stays 0, A's press
// is dropped and steps 1 and 2 remain.
QVector<int> stepsKeptAtLimit(const QVector<StepInput> &steps, const QSet<int> &split)
{
    const int count = steps.size();
    QVector<bool> releasedLater(count, false);
    QSet<int> releases;
    for (int i = count - 1; i >= 0; --i) {
        if (!steps.at(i).input)
            continue;
        if (steps.at(i).press)
            releasedLater[i] = releases.contains(steps.at(i).input);
        else
            releases.insert(steps.at(i).input);
    }
    QVector<int> kept;
    kept.reserve(count);
    QSet<int> held;
    int boundary = 0;
    for (int i = 0; i < count; ++i) {
        kept.append(i);
        const StepInput &s = steps.at(i);
        if (!s.input)
            continue;
        if (!s.press)
            held.remove(s.input);
        else if (releasedLater.at(i) || split.contains(s.input))
            held.insert(s.input);
        // Steps without an input never move the boundary, so a delay after the last empty point
        // falls on the cut side: A down, A up, delay, B down (B in split) keeps two steps.
        if (held.isEmpty())
            boundary = i + 1;
    }
    if (held.isEmpty())
        return kept;
    if (boundary > 0) {
        kept.resize(boundary);
        return kept;
    }
    // Down from the first step on and never let go: only those presses go.
    for (int k = kept.size() - 1; k >= 0 && !held.isEmpty(); --k) {
        const StepInput &s = steps.at(kept.at(k));
        if (s.input && s.press && held.remove(s.input))
            kept.removeAt(k);
    }
    return kept;
}

// Byte 0 is the name length N, records start at 1 + N. Example: N = 5 and 811 bytes give 201 whole
// records from byte 6, and the stray last byte is dropped.
QVector<uchar> limitMacroSteps(const QVector<uchar> &buffer)
{
    if (buffer.isEmpty())
        return buffer;
    const int first = 1 + buffer.at(0);
    if (buffer.size() < first)
        return QVector<uchar>();
    const int count = (buffer.size() - first) / 4;
    const uchar *records = buffer.constData() + first;

    // The editor stops at the first record that comes once it holds 150 steps.
    int steps = 0;
    int end = -1;
    for (int i = 0; i < count; ++i) {
        // The test comes before a record is read, so the cut falls at the first record after the
        // 150th counted step. If that step is record 160, `end` is 161.
        if (steps == MaxMacroSteps) {
            end = i;
            break;
        }
        bool press = false;
        if (recordInput(records + 4 * i, &press))
            ++steps;
    }
    if (end < 0)
        return buffer.mid(0, first + 4 * count);

    // The keys and buttons let go in the records left out: their presses before the cut would
    // stay down.
    QSet<int> split;
    for (int i = end; i < count; ++i) {
        bool press = false;
        const int input = recordInput(records + 4 * i, &press);
        if (input && !press)
            split.insert(input);
    }
    QVector<StepInput> inputs(end);
    for (int i = 0; i < end; ++i)
        inputs[i].input = recordInput(records + 4 * i, &inputs[i].press);
    const QVector<int> kept = stepsKeptAtLimit(inputs, split);

    QVector<uchar> out(buffer.mid(0, first));
    out.reserve(first + 4 * kept.size());
    for (int i : qAsConst(kept)) {
        for (int b = 0; b < 4; ++b)
            out.append(records[4 * i + b]);
    }
    return out;
}

// Example: buffers of 10 and 20 bytes give L = 14 + 24 = 38, table entries (8, 10) and (18, 20),
// and a 46-byte stream. Offsets count from byte 8, where the table starts.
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

// A stream of up to 520 bytes keeps its own header with only byte 0 replaced. A longer one loses
// its 8-byte header: 1,300 bytes leave 1,292, two full chunks and 268 more, so three reports.
// Eight full chunks plus a partial one still pass, as nine.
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
