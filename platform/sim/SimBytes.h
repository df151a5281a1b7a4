#pragma once

#include <QByteArray>

#include <algorithm>
#include <initializer_list>

// Byte helpers the simulated devices share when they take a report apart or build one.
namespace SimBytes {

// The little-endian 16-bit number at `pos`.
inline int u16(const QByteArray &r, int pos)
{
    return uchar(r.at(pos)) | (uchar(r.at(pos + 1)) << 8);
}

// The 8-bit sum of bytes `from` to `to` (as far as the report goes).
inline uchar sum(const QByteArray &r, int from, int to)
{
    uint s = 0;
    for (int i = from; i <= to && i < r.size(); ++i)
        s += uchar(r.at(i));
    return uchar(s);
}

inline bool bytesAre(const QByteArray &r, int pos, std::initializer_list<int> expected)
{
    int i = pos;
    for (int value : expected) {
        if (i >= r.size() || uchar(r.at(i)) != uchar(value))
            return false;
        ++i;
    }
    return true;
}

// `data` cut or padded with zeros to `size` bytes.
inline QByteArray sized(const QByteArray &data, int size)
{
    QByteArray out = data.left(size);
    out.append(QByteArray(size - out.size(), '\0'));
    return out;
}

// Length of a macro payload as its offset table gives it (the end of its furthest macro), or -1
// when the bytes do not start with a table.
inline int macroPayloadLength(const QByteArray &p)
{
    if (p.size() < 4)
        return -1;
    const int first = u16(p, 0);
    if (first < 4 || first % 4 != 0 || first > p.size())
        return -1;
    int end = first;
    for (int i = 0; i < first / 4; ++i)
        end = std::max(end, u16(p, 4 * i) + u16(p, 4 * i + 2));
    return end;
}

} // namespace SimBytes
