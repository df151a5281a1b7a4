/*
 * Builds and checks keyboard bytes for cable reports and 20-byte receiver packets. imageInfo is
 * the one table of per-image commands and lengths that the header, request and check functions all
 * derive from, and receiver packets carry an 8-bit sum of bytes 0-18 in byte 19.
 */
#include "KeyboardProtocol.h"

#include <cstring>

namespace KeyboardProtocol {

ImageInfo imageInfo(Image image)
{
    // Base breaks out so the return after the switch also covers any value outside the three
    // cases.
    switch (image) {
    case Image::Config:
        return {CMD_KB_READ_CONFIG, CMD_RX_READ_CONFIG, 0x0080, 10, ConfigDataEnd};
    case Image::Diy:
        return {CMD_KB_READ_DIY_MAP, CMD_RX_READ_DIY_MAP, 0x0180, 27, DiyDataEnd};
    case Image::Base:
        break;
    }
    return {CMD_KB_READ_BASE_MAP, CMD_RX_READ_BASE_MAP, 0x0200, 35, BaseDataEnd};
}

std::array<uchar, HeaderLength> cachedHeader(Image image)
{
    const ImageInfo info = imageInfo(image);
    // The length goes little-endian: Diy's 0x0180 puts 0x80 in byte 6 and 0x01 in byte 7.
    return {0x06, info.cableRead, 0x00, 0x00, 0x01, 0x00, uchar(info.length & 0xFF), uchar(info.length >> 8)};
}

bool imageHeaderHolds(const uchar *image, Image kind)
{
    if (!image)
        return false;
    const auto header = cachedHeader(kind);
    // Only the six bytes from offset 2 are compared, so the report id and command byte may hold
    // anything.
    return std::memcmp(image + 2, header.data() + 2, HeaderLength - 2) == 0;
}

void buildCableReadRequest(uchar *report, uchar reportId, Image image)
{
    std::memset(report, 0, ReportLength);
    const ImageInfo info = imageInfo(image);
    report[0] = reportId;
    report[1] = info.cableRead;
    report[4] = 1;
    report[6] = uchar(info.length & 0xFF);
    report[7] = uchar(info.length >> 8);
}

void buildSerialRequest(uchar *report, uchar reportId)
{
    std::memset(report, 0, ReportLength);
    report[0] = reportId;
    report[1] = CMD_KB_READ_SERIAL;
    report[2] = 0x01;
    report[4] = 1;
    report[6] = 6;
}

void writeMusicFrameHeader(uchar *frame, uchar reportId)
{
    frame[0] = reportId;
    frame[1] = CMD_KB_MUSIC_FRAME;
    frame[4] = 1;
    // 378 is split little-endian: 0x7A in byte 6, 0x01 in byte 7.
    frame[6] = uchar(378 & 0xFF);
    frame[7] = uchar(378 >> 8);
}

void writeBaseTrailer(uchar *image)
{
    static const uchar trailer[8] = {0x00, 0x00, 0x5A, 0xA5, 0x00, 0x00, 0x00, 0x00};
    // Writes bytes 512-519, so `image` must hold at least 520 bytes.
    std::memcpy(image + 512, trailer, sizeof trailer);
}

uchar wirelessChecksum(const uchar *packet)
{
    uchar sum = 0;
    for (int i = 0; i < 19; ++i)
        sum = uchar(sum + packet[i]);
    return sum;
}

std::array<uchar, PacketLength> buildWirelessRequest(uchar reportId, uchar command)
{
    std::array<uchar, PacketLength> packet{};
    packet[0] = reportId;
    packet[1] = command;
    packet[2] = 0x01;
    // Set last, as it sums the bytes before it: here reportId + command + 1, modulo 256.
    packet[19] = wirelessChecksum(packet.data());
    return packet;
}

int chunkCount(int length, int headerLength, int chunkSize)
{
    const int data = length - headerLength;
    if (data <= 0 || chunkSize <= 0)
        return 0;
    // Ceiling division: a length of 136 leaves 128 data bytes, so (128 + 13) / 14 = 10 chunks.
    return (data + chunkSize - 1) / chunkSize;
}

ChunkSpan chunkAt(int length, int index, int chunkSize, int headerLength)
{
    const int count = chunkCount(length, headerLength, chunkSize);
    if (index < 0 || index >= count)
        return {};
    const int data = length - headerLength;
    ChunkSpan span;
    span.offset = headerLength + chunkSize * index;
    // Only the last chunk is short: for length 136, chunk 9 starts at 8 + 126 = 134 and holds 128
    // - 126 = 2 bytes.
    span.length = index == count - 1 ? data - chunkSize * (count - 1) : chunkSize;
    return span;
}

std::array<uchar, PacketLength> buildChunkPacket(uchar reportId, uchar command, int count, int index,
                                                 const uchar *data, int length, uchar highNibble)
{
    std::array<uchar, PacketLength> packet{};
    if (length < 0)
        length = 0;
    if (length > ChunkData)
        length = ChunkData;
    packet[0] = reportId;
    packet[1] = command;
    packet[2] = uchar(count);
    packet[3] = uchar(index);
    packet[4] = uchar((highNibble << 4) | length);
    if (length > 0)
        std::memcpy(packet.data() + 5, data, size_t(length));
    packet[19] = wirelessChecksum(packet.data());
    return packet;
}

bool chunkIsValid(const uchar *chunk)
{
    // Byte 4 is compared whole, so a set high nibble fails the check as well.
    return wirelessChecksum(chunk) == chunk[19] && chunk[4] <= ChunkData;
}

bool isEvent(const uchar *report, int length)
{
    return length >= 2 && report[1] == EventCommand;
}

bool isCodeReport(const uchar *report, int length)
{
    return length >= 2 && report[1] == CodeReplyCommand;
}

int linkResultOf(const uchar *report, int length)
{
    // A report under 7 bytes returns 0 before bytes 5 and 6 are read.
    if (length < 7 || report[1] != EventCommand || report[5] != EventLink)
        return 0;
    return report[6] != 0 ? 1 : -1;
}

static QString hex(const uchar *bytes, int count, const char *digits)
{
    QString text;
    text.reserve(count * 2);
    for (int i = 0; i < count; ++i) {
        text.append(QLatin1Char(digits[bytes[i] >> 4]));
        text.append(QLatin1Char(digits[bytes[i] & 0x0F]));
    }
    return text;
}

QString hexUpper(const uchar *bytes, int count)
{
    return hex(bytes, count, "0123456789ABCDEF");
}

QString hexLower(const uchar *bytes, int count)
{
    return hex(bytes, count, "0123456789abcdef");
}

} // namespace KeyboardProtocol
