#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// The bytes of the key-map synchronisation: layer images, the macro stream and how the stream is
// cut into cable reports. Pure functions; the report thread sends what they build.
namespace KeyMapUpload {

constexpr int ImageLength = 520;
constexpr int FirstKeyPos = 8;
// Every layer sent ends with 00 00 5A A5 at 516-519, written over whatever lies there: the last
// entry that reaches the keyboard whole starts at 512.
constexpr int LastKeyPos = 512;
constexpr int EntryLength = 4;
constexpr int MaxStreamLength = 65535;
constexpr int MaxMacros = 256;           // the index of a macro entry is one byte
constexpr int MaxReceiverChunks = 255;   // the chunk count of a receiver packet is one byte
constexpr int ReceiverChunkData = 14;
constexpr int CableChunkData = 512;
constexpr int MaxCableChunks = 8;        // more full 512-byte chunks than this are refused

// One key assignment of a key configuration, as the sync needs it.
struct KeyAssignment
{
    int type = 0;
    QString keyName; // `KeyButtonName`
    QString text;    // type 3: the macro's name
    uchar value[4] = {0, 0, 0, 0};
};
using Layer = QHash<QString, KeyAssignment>;

// The four bytes of a key value text: every "0x"/"0X" removed, padded on the left with "0" to eight
// characters, the pairs at 0, 2, 4 and 6 read as hexadecimal (a pair that doesn't parse gives 0).
QVector<uchar> keyValueBytes(const QString &text);

// A zeroed 520-byte image with `bytes` (hexadecimal texts) from byte 0; at most 520 are taken.
// Empty when there is no piece or only one empty piece: a missing factory image is no image.
QByteArray parseHexImage(const QStringList &pieces);

// Writes `value` at `keypos`; false (nothing written) for a position outside 8 to 512.
bool putEntry(QByteArray &image, int keypos, const uchar value[4]);

// Whether a key has an entry of its own in a layer: its four bytes lie inside 8 to 515.
bool hasEntry(int keypos);
// Whether the entries at two positions share a byte.
bool entriesOverlap(int a, int b);

// The assignments of one layer applied to its default image: type 8 writes its value, type 3 a
// macro entry (03, run mode, count, index in `macros`, appending new names). `keyPos` gives a key
// name's position (-1 unknown: skipped); `runMode` a macro's run mode and count (0 when missing).
// Positions outside 8 to 512 are skipped and reported through `skipped`. False when a macro would
// need an index over 255 (the layer is then not usable).
bool applyAssignments(QByteArray &image, const Layer &layer, const std::function<int(const QString &)> &keyPos,
                      const std::function<void(const QString &, int *, int *)> &runMode, QStringList &macros,
                      QStringList *skipped = nullptr);

// The macro editor holds at most 150 steps: a stored macro with more (a file made by hand or
// by another tool) opens cut back, after the 150th step, to the last point at which every key and
// button whose release the cut leaves out had been let go again. What the device is sent is what
// the editor shows: the same cut applied to the buffer (records passed on unchanged, the name
// kept). Bytes after the last whole four-byte record are no step the editor can show, and the
// device would take them for the start of one: they are left out too. A whole buffer within the
// limit comes back as it is. A buffer too short for its own name (a damaged file) opens as no
// macro at all, and the device would read its name into the bytes after it: it comes back empty,
// as the buffer of a missing file does, so the write is refused.
constexpr int MaxMacroSteps = 150;
QVector<uchar> limitMacroSteps(const QVector<uchar> &buffer);

// One step as the step limit sees it: what it presses or lets go (0: no key or button, such as a
// delay or a wheel notch), and which of the two.
struct StepInput
{
    int input = 0;
    bool press = false;
};
// The indices, in order, of the steps kept when the limit parts the keys and buttons of `split`
// from their releases: cut back to the last point at which every press was let go again (a press
// let go nowhere after it, nor in `split`, was so already and moves nothing); where no such point
// comes, only the presses never let go are dropped.
QVector<int> stepsKeptAtLimit(const QVector<StepInput> &steps, const QSet<int> &split);

// The macro stream of the given macro buffers, in order: header 06 05 00 00 01 00 and the
// little-endian length L of what follows byte 7, then per macro offset and size, then the buffers.
// Empty for no macros; empty with `tooLong` set when the stream would pass 65,535 bytes.
QByteArray buildMacroStream(const QVector<QVector<uchar>> &buffers, bool *tooLong = nullptr);

// The cable reports of a stream (each 520 bytes, byte 0 = `reportId`): one report carrying the
// stream's own header when it fits, else 512-byte chunks "rid 05 00 00 count index 00 02". Empty
// with `refused` set when more than 8 full chunks would be needed.
QVector<QByteArray> cableMacroReports(const QByteArray &stream, uchar reportId, bool *refused = nullptr);

// Whether a stream can go through the receiver: its payload (after the 8-byte header) must fit
// in 255 chunks of 14 bytes.
bool fitsReceiver(const QByteArray &stream);

// Sets the header of a layer sent over the cable (rid 03 layer 00 01 00 F8 01) and the trailer
// 00 00 5A A5 at 516-519 (the receiver path sets only the trailer).
void setCableLayerHeader(uchar *image, uchar reportId, int layer);
void setLayerTrailer(uchar *image);

} // namespace KeyMapUpload
