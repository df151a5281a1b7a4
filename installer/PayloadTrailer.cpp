/*
 * Reads the trailer appended to the installer file. findTrailerMagic locates the magic in the
 * file's tail. The int64 and length-prefixed readers pull little-endian counts and bytes through
 * blockingRead. readPayloadTrailer chains these readers and checks each bound before it fills the
 * caller's PayloadTrailer. The file must already be open for reading, for example through
 * openForRead. readPayloadTrailer leaves the file position after the last byte it read, and every
 * refusal goes through fail, which both logs and reports the reason.
 */
#include "PayloadTrailer.h"

#include <QDebug>
#include <QDir>
#include <QFile>

#include <cstring>

namespace Installer {

// The magic is looked for only in this last 1 MiB, so the whole trailer has to start inside it to
// be found.
static const qint64 kSearchWindow = 0x100000;

qint64 trailerMagic()
{
    return 0xC17D4BB8LL;
}

qint64 maxTrailerCount()
{
    return 0x7FFFFFFFLL;
}

// Lowest byte first, the same order readInt64 decodes, so the pattern matches the magic as it is
// stored in the file.
static void putInt64(char *out, qint64 value)
{
    const quint64 v = static_cast<quint64>(value);
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

qint64 findTrailerMagic(QFile &file, qint64 magic)
{
    const qint64 size = file.size();
    // A file shorter than the window is searched whole.
    const qint64 n = qMin(size, kSearchWindow);
    if (n < 8)
        return -1;

    QByteArray tail;
    // Mapping leaves the file position alone. When mapping fails, the tail is read after a seek
    // and the position is put back, so either way the caller's position is unchanged.
    if (uchar *mapped = file.map(size - n, n)) {
        tail = QByteArray(reinterpret_cast<const char *>(mapped), static_cast<int>(n));
        file.unmap(mapped);
    } else {
        const qint64 saved = file.pos();
        tail.resize(static_cast<int>(n));
        const bool ok = file.seek(size - n) && blockingRead(file, tail.data(), n) == n;
        file.seek(saved);
        if (!ok)
            return -1;
    }

    char pattern[8];
    putInt64(pattern, magic);
    // Scanning down from the last possible start returns the occurrence nearest the end of the
    // file, so earlier copies of these 8 bytes in the program or the archive are passed over.
    for (qint64 i = n - 8; i >= 0; --i) {
        if (std::memcmp(tail.constData() + i, pattern, 8) == 0)
            return size - n + i;
    }
    return -1;
}

qint64 blockingRead(QIODevice &device, char *buffer, qint64 n)
{
    qint64 done = 0;
    while (done < n) {
        const qint64 got = device.read(buffer + done, n - done);
        if (got <= 0) {
            // A device that has nothing more to give now can only be waited on when it is a
            // stream; a file at its end will never deliver more.
            if (got < 0 || !device.isSequential() || !device.waitForReadyRead(30000))
                break;
            continue;
        }
        done += got;
    }
    return done;
}

bool readInt64(QIODevice &device, qint64 &value)
{
    unsigned char bytes[8];
    if (blockingRead(device, reinterpret_cast<char *>(bytes), 8) != 8) {
        value = 0;
        return false;
    }
    quint64 v = 0;
    // Building from byte 7 down makes the first byte read the least significant: the bytes 01 00
    // 00 00 00 00 00 00 give 1.
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | bytes[i];
    value = static_cast<qint64>(v);
    return true;
}

bool readBytes(QIODevice &device, qint64 n, QByteArray &bytes)
{
    bytes.clear();
    // The bound is checked before resize, so a negative or oversized count allocates nothing;
    // 2^31-1 is also the largest size the int cast below can carry.
    if (n < 0 || n > maxTrailerCount())
        return false;
    bytes.resize(static_cast<int>(n));
    if (blockingRead(device, bytes.data(), n) != n) {
        bytes.clear();
        return false;
    }
    return true;
}

bool readLengthPrefixedBytes(QIODevice &device, QByteArray &bytes)
{
    bytes.clear();
    qint64 count = 0;
    if (!readInt64(device, count))
        return false;
    // The count must also fit in what is left after it: a count of 1000 with 40 bytes remaining is
    // refused before readBytes allocates anything.
    const qint64 left = device.size() - device.pos();
    if (count < 0 || count > maxTrailerCount() || count > left)
        return false;
    return readBytes(device, count, bytes);
}

bool readUtf8String(QIODevice &device, QString &text)
{
    QByteArray bytes;
    const bool ok = readLengthPrefixedBytes(device, bytes);
    // The text is set even on failure, and is then empty, because the bytes were cleared.
    text = QString::fromUtf8(bytes);
    return ok;
}

bool openForRead(QFile &file)
{
    if (file.open(QIODevice::ReadOnly))
        return true;
    qDebug() << QStringLiteral("Cannot open file \"%1\" for reading: %2")
                    .arg(QDir::toNativeSeparators(file.fileName()), file.errorString());
    return false;
}

bool openForWrite(QFile &file)
{
    if (file.open(QIODevice::WriteOnly))
        return true;
    qDebug() << QStringLiteral("Cannot open file \"%1\" for writing: %2")
                    .arg(QDir::toNativeSeparators(file.fileName()), file.errorString());
    return false;
}

// Always returns false, so callers can return its result directly; `error` may be null.
static bool fail(QString *error, const QString &why)
{
    if (error)
        *error = why;
    qDebug() << "payload refused:" << why;
    return false;
}

bool readPayloadTrailer(QFile &file, PayloadTrailer &trailer, QString *error)
{
    // The trailer is reset first, so a refused file leaves the default values (magicPos -1) rather
    // than half-filled ones.
    trailer = PayloadTrailer();
    const qint64 size = file.size();
    const qint64 pos = findTrailerMagic(file, trailerMagic());
    if (pos < 0)
        return fail(error, QStringLiteral("no trailer"));
    if (!file.seek(pos))
        return fail(error, QStringLiteral("cannot seek to the trailer"));
    qint64 magic = 0;
    if (!readInt64(file, magic))
        return fail(error, QStringLiteral("trailer cut short"));
    qDebug() << "trailer at" << pos << "magic" << Qt::hex << magic << Qt::dec;

    QStringList fields;
    // Fields are numbered from 1 in the messages, as PayloadTrailer::field numbers them.
    for (int i = 1; i <= TrailerFieldCount; ++i) {
        QString text;
        if (!readUtf8String(file, text))
            return fail(error, QStringLiteral("field %1 has a bad byte count").arg(i));
        fields << text;
    }
    qint64 length = 0;
    qint64 offset = 0;
    if (!readInt64(file, length) || !readInt64(file, offset))
        return fail(error, QStringLiteral("trailer cut short"));
    if (length < 0 || length > maxTrailerCount())
        return fail(error, QStringLiteral("bad archive length %1").arg(length));
    // The archive's end, offset + length, must not pass the magic. With the magic at 10000 and a
    // length of 4000, offsets 0 to 6000 pass. Subtracting cannot overflow, because length is at
    // most 2^31-1 and pos is not negative.
    if (offset < 0 || offset > pos - length)
        return fail(error, QStringLiteral("archive [%1, +%2) lies outside the file").arg(offset).arg(length));
    // Any byte after the last field fails here, including the case where a later copy of the
    // magic's bytes was taken for the trailer's start.
    if (file.pos() != size)
        return fail(error, QStringLiteral("the trailer does not end the file"));

    // The caller's trailer is written only after every check has passed.
    trailer.fields = fields;
    trailer.magicPos = pos;
    trailer.archiveLength = length;
    trailer.archiveOffset = offset;
    return true;
}

} // namespace Installer
