#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QFile;
class QIODevice;

// The installer file is [program][8 zero bytes][ZIP archive][trailer]. The trailer starts with an
// 8-byte magic number and ends the file:
//   magic (int64 LE) | 7 x (byte count int64 LE, that many bytes of UTF-8) |
//   archive length (int64 LE) | archive offset (int64 LE, absolute offset of the ZIP's first byte)
namespace Installer {

struct PayloadTrailer
{
    // Fields 1 to 7: product name, main executable, icon file, publisher, setup executable,
    // icon file, version.
    QStringList fields;
    qint64 magicPos = -1;
    qint64 archiveLength = 0;
    qint64 archiveOffset = 0;

    QString field(int number) const { return fields.value(number - 1); }
};

enum { TrailerFieldCount = 7 };

// The magic number, 0xC17D4BB8 (bytes B8 4B 7D C1 00 00 00 00 in the file).
qint64 trailerMagic();
// Largest byte count a field or the archive may have.
qint64 maxTrailerCount();

// Absolute offset of the last occurrence of the magic's 8 bytes within the file's last 1 MiB,
// or -1 (also for files shorter than 8 bytes). The file must be open for reading.
qint64 findTrailerMagic(QFile &file, qint64 magic);

// Reads up to n bytes into `buffer`, going on while the device delivers; returns how many arrived
// (fewer than n only at the end of the device or on an error).
qint64 blockingRead(QIODevice &device, char *buffer, qint64 n);
// The next 8 bytes as a little-endian integer; false when fewer than 8 remain.
bool readInt64(QIODevice &device, qint64 &value);
// A byte count, then that many bytes. The count has to lie in 0 .. 2^31-1 and within the bytes
// the device has left after it; otherwise false and nothing is allocated.
bool readLengthPrefixedBytes(QIODevice &device, QByteArray &bytes);
bool readUtf8String(QIODevice &device, QString &text);
// Exactly n bytes or false.
bool readBytes(QIODevice &device, qint64 n, QByteArray &bytes);

bool openForRead(QFile &file);
bool openForWrite(QFile &file);

// Finds and checks the trailer of an open file. It is accepted only when the magic is found,
// every count lies in 0 .. 2^31-1 and within the bytes left, the archive lies inside the file
// before the trailer, and the trailer ends exactly at the end of the file. `error` says why not.
bool readPayloadTrailer(QFile &file, PayloadTrailer &trailer, QString *error = nullptr);

} // namespace Installer
