#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <array>

// The bytes a keyboard understands, over the cable (520-byte feature reports) and through the
// 2.4 GHz receiver (20-byte output and input reports). Pure functions: no I/O, no state, so every
// byte can be checked in a table.
namespace KeyboardProtocol {

constexpr int ReportLength = 520;        // one feature report, report id included
constexpr int PacketLength = 20;         // one receiver report
constexpr int HeaderLength = 8;          // header of a 520-byte image
constexpr int ChunkData = 14;            // data bytes a receiver packet carries
constexpr int MaxWorkLength = 2052;      // the largest feature report the hub ever moves

// Images as the key-map buffers cache them: header + data (+ the bytes kept after it).
constexpr int ConfigImageLength = 150;   // 8 header + 128 data + 14 bytes kept as returned
constexpr int ConfigDataEnd = 136;       // header + 128 data bytes
constexpr int DiyDataEnd = 392;          // header + 384 data bytes
constexpr int BaseDataEnd = 512;         // header + 504 data bytes

// Cable commands (byte 1 of a keyboard-layout report).
enum CableCommand : uchar {
    CMD_KB_READ_CONFIG = 0x84,
    CMD_KB_WRITE_CONFIG = 0x04,
    CMD_KB_READ_DIY_MAP = 0x86,
    CMD_KB_WRITE_DIY_MAP = 0x06,
    CMD_KB_READ_BASE_MAP = 0x8A,
    CMD_KB_WRITE_BASE_MAP = 0x0A,
    CMD_KB_WRITE_KEY_MAP = 0x03,
    CMD_KB_WRITE_MACROS = 0x05,
    CMD_KB_READ_SERIAL = 0x82,
    CMD_KB_MUSIC_FRAME = 0x08,
};

// Receiver commands (byte 1 of a 20-byte packet).
enum ReceiverCommand : uchar {
    CMD_RX_READ_CONFIG = 0x44,
    CMD_RX_READ_DIY_MAP = 0x42,
    CMD_RX_READ_BASE_MAP = 0x49,
    CMD_RX_READ_CODE = 0x05,
    CMD_RX_LINK_QUERY = 0x07,
    CMD_RX_WRITE_KEY_MAP = 0x01,
    CMD_RX_WRITE_DIY_MAP = 0x02,
    CMD_RX_WRITE_MACROS = 0x03,
    CMD_RX_WRITE_CONFIG = 0x04,
    CMD_RX_WRITE_BASE_MAP = 0x09,
};

constexpr uchar EventCommand = 0x0A;     // byte 1 of an unsolicited receiver event
constexpr uchar CodeReplyCommand = 0x05; // byte 1 of a model-code reply

// Event types of a receiver event (byte 5 for a keyboard, byte 2 for a mouse).
enum EventType : uchar { EventLink = 2, EventDpi = 3, EventBattery = 5, EventCodeCheck = 6 };

// Status of a receiver transfer.
enum TransferStatus { TransferDone = 0, TransferNoAnswer = 1, TransferNotWritten = 2, TransferBadChunk = 4 };

// The three images the hub reads and caches.
enum class Image { Config, Diy, Base };

struct ImageInfo
{
    uchar cableRead;     // cable read command
    uchar receiverRead;  // receiver read command
    quint16 length;      // data length of the request and of the cached header
    int replyChunks;     // chunks the receiver answers with
    int dataEnd;         // header + data bytes a full cable reply must hold
};
ImageInfo imageInfo(Image image);

// The header an image is cached with after a receiver read (byte 0 is 0x06 whatever the
// receiver's report id, as a cable read would give it).
std::array<uchar, HeaderLength> cachedHeader(Image image);
// Whether bytes 2-7 of an image (the length field included) are those of its table: a keyboard
// takes an image write only with them, and a cache that was never filled has zeros there.
bool imageHeaderHolds(const uchar *image, Image kind);

// A zeroed 520-byte cable read request: byte 0 report id, byte 1 command, byte 4 = 1,
// bytes 6-7 the image's length.
void buildCableReadRequest(uchar *report, uchar reportId, Image image);
// The six-byte serial request of a keyboard: 82 01, byte 4 = 1, length 6.
void buildSerialRequest(uchar *report, uchar reportId);
// Writes the music-frame header into a caller's 520-byte frame: byte 0 report id, byte 1 0x08,
// byte 4 = 1, bytes 6-7 = 378. Bytes 2, 3, 5 and the colours stay as the caller wrote them.
void writeMusicFrameHeader(uchar *frame, uchar reportId);
// Writes the base map's trailer (00 00 5A A5 00 00 00 00) into bytes 512-519.
void writeBaseTrailer(uchar *image);

// The 8-bit sum of bytes 0 to 18.
uchar wirelessChecksum(const uchar *packet);
// A 20-byte request: report id, command, 0x01, zeros, checksum.
std::array<uchar, PacketLength> buildWirelessRequest(uchar reportId, uchar command);

// Chunking of bytes headerLength .. length-1 of an image into 14-byte pieces.
int chunkCount(int length, int headerLength = HeaderLength, int chunkSize = ChunkData);
// The data of chunk `index`: its start in the image and its length (0 when out of range).
struct ChunkSpan
{
    int offset = 0;
    int length = 0;
};
ChunkSpan chunkAt(int length, int index, int chunkSize = ChunkData, int headerLength = HeaderLength);
// One write packet: report id, command, chunk count, index, byte 4 = highNibble<<4 | length,
// data, checksum.
std::array<uchar, PacketLength> buildChunkPacket(uchar reportId, uchar command, int count, int index,
                                                 const uchar *data, int length, uchar highNibble = 0);

// A reply chunk is good when its checksum holds and its length byte is at most 14: a longer
// length would copy bytes that are not data (and past the packet).
bool chunkIsValid(const uchar *chunk);

// Is this input report an event, or a model-code report?
bool isEvent(const uchar *report, int length);
bool isCodeReport(const uchar *report, int length);
// The link result of a completed timed read: 1 for a receiver link-up event (byte 1 0x0A,
// byte 5 = 2, byte 6 non-zero), -1 for a link-down event, 0 for anything else.
int linkResultOf(const uchar *report, int length);

// Upper-case ("%02X") and lower-case ("%02x") hexadecimal of `count` bytes.
QString hexUpper(const uchar *bytes, int count);
QString hexLower(const uchar *bytes, int count);

} // namespace KeyboardProtocol
