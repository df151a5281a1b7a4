#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVector>
#include <QtGlobal>

#include "device/files/DpiConfigRecord.h"

// The bytes a mouse understands: 520-byte feature reports whose byte 1 is a checksum. Pure
// functions, no I/O.
namespace MouseProtocol {

constexpr int ReportLength = 520;
constexpr int MaxDataLength = 512; // the data bytes 8..519 a report can hold

enum Command : uchar {
    CMD_MOUSE_LINK_QUERY = 0x07,
    CMD_MOUSE_QUERY_09 = 0x09,
    CMD_MOUSE_READ_CONFIG = 0x44,
    CMD_MOUSE_WRITE_CONFIG = 0x04,
    CMD_MOUSE_READ_CODE = 0x05,
    CMD_MOUSE_WRITE_KEYS = 0x01,
};

// The 8-bit sum of bytes `from` to `to`.
uchar sumOf(const uchar *report, int from, int to);
// Byte 1 of a request or write: the sum of bytes 2 to 519.
void setChecksum(uchar *report);
// A reply is good when byte 1 equals the sum of bytes 2 to length + 7 (length: bytes 6-7). A
// length over 512 cannot be the mouse's: such a reply fails like a wrong sum, and no sum runs
// past the report.
bool replyChecksumOk(const uchar *report);
int lengthField(const uchar *report);

// A zeroed request: report id, checksum, command, sub-command, byte 4 = 1, length.
void buildRequest(uchar *report, uchar reportId, uchar command, uchar sub, quint16 length);
void buildLinkQuery(uchar *report, uchar reportId);   // 07 00, length 1, checksum 0x09
void buildQuery09(uchar *report, uchar reportId);     // 09 01, length 1, checksum 0x0C
void buildConfigRead(uchar *report, uchar reportId);  // 44 00, length 400, checksum 0xD6
void buildCodeRead(uchar *report, uchar reportId);    // 05 01, length 6, checksum 0x0D

// DPI as the mouse keeps it: written in units of 50 (DPI x 0.02, truncated, low 16 bits of the
// value first), read back in units of 100 ((raw >> 1) x 100).
quint16 dpiToRaw(int dpi);
int rawToDpi(quint16 raw);

// Whether `width` bytes at `address` lie in the data of a configuration reply (8 to 7 + its
// length field).
bool inConfigData(const uchar *report, int address, int width);

// Patches one setting byte of a configuration report; false (report unchanged) when the
// address lies outside its data.
bool patchByte(uchar *report, int address, uchar value);

// Writes the levels and the current level into a configuration report: the current/count byte,
// X and Y of each level and its colour. Settings outside the report's data are skipped; their
// names are added to `skipped`.
void patchDpiLevels(uchar *report, const DpiConfigRecord &config, const QVector<DpiLevelRecord> &levels,
                    int current, QStringList *skipped);

// What a configuration report says: sensor, rate, lift, current level and the levels (a setting
// outside the data reads as 0).
struct DpiReading
{
    uchar sensor = 0;
    quint16 reportRate = 0;
    uchar currentLevel = 0;
    uchar lift = 0;
    QVector<DpiLevelRecord> levels;
};
DpiReading readDpiLevels(const uchar *report, const DpiConfigRecord &config);

// The four bytes of a key value text: every "0x"/"0X" removed, padded on the left with "0" to
// eight characters, the pairs at 0, 2, 4, 6 parsed as hexadecimal (a pair that does not parse
// gives 0).
QVector<uchar> keyValueBytes(const QString &text);

// The button-map write: zeroed, byte 2 = 0x01, byte 4 = 1, length 72; each entry's four bytes at
// its address in ascending order; checksum. An address under 8 or over 516 has no place in the
// report, and one inside the four bytes of the button before it has no place of its own: it is
// skipped and listed in `skipped`.
void buildKeyMap(uchar *report, uchar reportId, const QMap<quint16, QString> &keys, QList<quint16> *skipped);

// The addresses buildKeyMap would skip, in ascending order: a map with any cannot be written as it
// stands (the buttons at those addresses would get nothing, or a neighbour's bytes).
QList<quint16> misplacedKeyAddresses(const QMap<quint16, QString> &keys);

// The macro stream of the button page in 520-byte reports, command 0x03, byte 1 the sum of bytes 2
// to 519. A stream of up to 520 bytes goes as one report that carries its own header (count 1,
// index 0, its length); a longer one loses its 8-byte header and goes as chunks of 512 payload
// bytes: byte 4 the chunk count, byte 5 the index, bytes 6-7 = 512, the last chunk zero-padded.
// More than MaxMacroFullChunks full chunks (a payload of 4,608 bytes or more) is refused.
constexpr uchar CMD_MOUSE_WRITE_MACROS = 0x03;
constexpr int MacroChunkData = 512;
constexpr int MaxMacroFullChunks = 8;
constexpr int MacroPauseMs = 50;

struct MacroReport
{
    QByteArray bytes;      // 520 bytes, byte 0 = the report id
    int pauseBeforeMs = 0; // the partial last chunk waits for the mouse to take the full ones
    int pauseAfterMs = 0;  // a single report is given time before anything else is sent
};

// Empty with `refused` set when the stream is too long; empty (not refused) for an empty stream.
QVector<MacroReport> buildMacroReports(const QByteArray &stream, uchar reportId, bool *refused = nullptr);

} // namespace MouseProtocol
