/*
 * Checks KeyboardProtocol's report builders and parsers against fixed byte images: cable read and
 * serial requests, image header checks, music and base frame writers, 20-byte wireless packets
 * with a trailing checksum, 14-byte data chunking and the link event reader. Buffers are often
 * prefilled with a sentinel byte, so a test can prove which bytes a builder writes and which it
 * clears. The chunk helpers work as a chain: chunkCount and chunkAt split an image into spans,
 * buildChunkPacket wraps one span, and chunkIsValid checks a received one.
 */
#include "TestSupport.h"

#include <cstring>

#include "device/protocol/KeyboardProtocol.h"

using namespace KeyboardProtocol;

namespace {
// Wraps a raw buffer so that QCOMPARE shows both sides as bytes on failure.
QByteArray bytes(const uchar *data, int count)
{
    return QByteArray(reinterpret_cast<const char *>(data), count);
}
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}
// True when the bytes from index from up to, but not including, index to are all 0; it proves that
// a builder cleared the report tail.
bool allZero(const uchar *data, int from, int to)
{
    for (int i = from; i < to; ++i)
        if (data[i] != 0)
            return false;
    return true;
}
} // namespace

class tst_KeyboardProtocol : public QObject
{
    Q_OBJECT

private slots:
    void cableReadRequests_data()
    {
        QTest::addColumn<int>("image");
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<int>("dataEnd");
        // Each row pairs an image with the eight bytes its read request must start with and the
        // end offset of its data.
        QTest::newRow("config") << int(Image::Config) << hex("0684000001008000") << 136;
        QTest::newRow("diy") << int(Image::Diy) << hex("0686000001008001") << 392;
        QTest::newRow("base") << int(Image::Base) << hex("068A000001000002") << 512;
    }
    // The request and the header an image is cached with are the same eight bytes: the host
    // resends the cached header, so a wrong length here would reach every later write.
    void cableReadRequests()
    {
        QFETCH(int, image);
        QFETCH(QByteArray, header);
        QFETCH(int, dataEnd);
        uchar report[ReportLength];
        // The 0xEE fill makes any byte the builder leaves unwritten show up in the allZero check.
        std::memset(report, 0xEE, sizeof report);
        buildCableReadRequest(report, 0x06, Image(image));
        QCOMPARE(bytes(report, 8), header);
        QVERIFY(allZero(report, 8, ReportLength));
        const auto cached = cachedHeader(Image(image));
        // The cached header must hold the same eight bytes as the freshly built request.
        QCOMPARE(bytes(cached.data(), 8), header);
        QCOMPARE(imageInfo(Image(image)).dataEnd, dataEnd);
        // The report id comes from the device.
        buildCableReadRequest(report, 0x07, Image(image));
        QCOMPARE(report[0], uchar(0x07));
        // A receiver image is cached with byte 0 = 0x06 whatever the receiver's id.
        QCOMPARE(cached[0], uchar(0x06));
    }

    // An image is written only with the header bytes 2-7 of its table; bytes 0 and 1 (report id
    // and command) are the writer's.
    void imageHeaderCheck_data()
    {
        QTest::addColumn<int>("image");
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<bool>("holds");
        QTest::newRow("config as read") << int(Image::Config) << hex("0684000001008000") << true;
        // Bytes 0 and 1 differ from the read form, yet the header still holds.
        QTest::newRow("config as written") << int(Image::Config) << hex("1304000001008000") << true;
        QTest::newRow("config never read") << int(Image::Config) << hex("0000000000000000") << false;
        // Only the last byte differs from the config header, and that alone fails the check, as
        // does any single changed byte within 2-7 in the rows below.
        QTest::newRow("config with the diy length") << int(Image::Config) << hex("0604000001008001") << false;
        QTest::newRow("diy") << int(Image::Diy) << hex("0606000001008001") << true;
        QTest::newRow("diy byte 4 zero") << int(Image::Diy) << hex("0606000000008001") << false;
        QTest::newRow("base") << int(Image::Base) << hex("060A000001000002") << true;
        QTest::newRow("base byte 3 set") << int(Image::Base) << hex("060A000101000002") << false;
    }
    void imageHeaderCheck()
    {
        QFETCH(int, image);
        QFETCH(QByteArray, header);
        QFETCH(bool, holds);
        // Zeroed so that the bytes past the copied header are defined.
        uchar report[ReportLength] = {};
        std::memcpy(report, header.constData(), 8);
        QCOMPARE(imageHeaderHolds(report, Image(image)), holds);
    }

    void serialRequestAndMusicHeader()
    {
        uchar report[ReportLength];
        // The report is not prefilled, so the allZero check shows that buildSerialRequest clears
        // bytes 8 onward itself.
        buildSerialRequest(report, 0x06);
        QCOMPARE(bytes(report, 8), hex("0682010001000600"));
        QVERIFY(allZero(report, 8, ReportLength));

        uchar frame[ReportLength];
        // The i * 7 pattern gives every byte a known value, so any byte the header writer touches
        // besides 0, 1, 4, 6 and 7 would show.
        for (int i = 0; i < ReportLength; ++i)
            frame[i] = uchar(i * 7);
        const QByteArray before = bytes(frame, ReportLength);
        writeMusicFrameHeader(frame, 0x06);
        QCOMPARE(frame[0], uchar(0x06));
        QCOMPARE(frame[1], uchar(0x08));
        QCOMPARE(frame[4], uchar(0x01));
        QCOMPARE(frame[6], uchar(0x7A));
        QCOMPARE(frame[7], uchar(0x01));
        // Bytes 2, 3, 5 and the colours are the caller's.
        for (int i : {2, 3, 5})
            QCOMPARE(frame[i], uchar(before.at(i)));
        QCOMPARE(bytes(frame + 8, ReportLength - 8), before.mid(8));

        uchar base[ReportLength];
        // With the 0xFF fill, bytes 512-519 are rewritten while byte 511 keeps 0xFF, so the
        // trailer starts exactly at 512.
        std::memset(base, 0xFF, sizeof base);
        writeBaseTrailer(base);
        QCOMPARE(bytes(base + 512, 8), hex("00005AA500000000"));
        QCOMPARE(base[511], uchar(0xFF));
    }

    void wirelessRequests_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QByteArray>("packet");
        // In every row, byte 19 equals the low byte of the sum of bytes 0-18: 0x13 + 0x44 + 0x01 =
        // 0x58, and for code 0x13 + 0x05 + 0x01 = 0x19.
        QTest::newRow("config") << 0x44 << hex("1344010000000000000000000000000000000058");
        QTest::newRow("diy") << 0x42 << hex("1342010000000000000000000000000000000056");
        QTest::newRow("base") << 0x49 << hex("134901000000000000000000000000000000005D");
        QTest::newRow("code") << 0x05 << hex("1305010000000000000000000000000000000019");
        QTest::newRow("link") << 0x07 << hex("130701000000000000000000000000000000001B");
    }
    void wirelessRequests()
    {
        QFETCH(int, command);
        QFETCH(QByteArray, packet);
        const auto built = buildWirelessRequest(0x13, uchar(command));
        QCOMPARE(bytes(built.data(), PacketLength), packet);
        // The builder's byte 19 must match what wirelessChecksum computes, so sender and checker
        // agree.
        QCOMPARE(wirelessChecksum(built.data()), built[19]);
    }

    void chunking_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("size");
        // Data starts after an 8-byte header and goes in 14-byte chunks: for 136, (136 - 8) / 14
        // rounds up to 10, and the last chunk starts at 8 + 9 * 14 = 134 with 136 - 134 = 2 bytes.
        QTest::newRow("config first") << 136 << 10 << 0 << 8 << 14;
        QTest::newRow("config last") << 136 << 10 << 9 << 134 << 2;
        // 392 gives 28 chunks, the last at 8 + 27 * 14 = 386 with 6 bytes; 520 gives 37, the last
        // at 512 with 8 bytes.
        QTest::newRow("diy last") << 392 << 28 << 27 << 386 << 6;
        QTest::newRow("base last") << 520 << 37 << 36 << 512 << 8;
        // A length of 36 leaves 28 data bytes, exactly two chunks, so the last one is full rather
        // than empty.
        QTest::newRow("multiple of 14: full last") << 8 + 28 << 2 << 1 << 22 << 14;
        // An index outside 0 to count - 1 yields an empty span at offset 0.
        QTest::newRow("index past the end") << 136 << 10 << 10 << 0 << 0;
        QTest::newRow("negative index") << 136 << 10 << -1 << 0 << 0;
        // A length of only the header gives no chunks.
        QTest::newRow("no data") << 8 << 0 << 0 << 0 << 0;
    }
    void chunking()
    {
        QFETCH(int, length);
        QFETCH(int, count);
        QFETCH(int, index);
        QFETCH(int, offset);
        QFETCH(int, size);
        QCOMPARE(chunkCount(length), count);
        const ChunkSpan span = chunkAt(length, index);
        QCOMPARE(span.offset, offset);
        QCOMPARE(span.length, size);
    }

    void chunkPackets()
    {
        uchar data[14];
        for (int i = 0; i < 14; ++i)
            data[i] = uchar(0xA0 + i);
        // Key-map chunks carry the layer in the high nibble of byte 4.
        auto packet = buildChunkPacket(0x13, 0x01, 37, 36, data, 8, 2);
        // Bytes 2 and 3 carry the count 37 (0x25) and the index 36 (0x24); byte 4 is 0x28, with
        // layer 2 in the high nibble and length 8 in the low, and the unused data bytes are 0.
        QCOMPARE(bytes(packet.data(), 19), hex("1301252428A0A1A2A3A4A5A6A70000000000000000").left(19));
        QCOMPARE(packet[19], wirelessChecksum(packet.data()));
        // Without a layer argument, byte 4 is just the length, 14 (0x0E).
        packet = buildChunkPacket(0x13, 0x04, 10, 0, data, 14);
        QCOMPARE(bytes(packet.data(), 19), hex("1304 0A 00 0E A0A1A2A3A4A5A6A7A8A9AAABACAD"));
        // A full 14-byte chunk built here passes the validity check, so builder and validator
        // agree.
        QVERIFY(chunkIsValid(packet.data()));
    }

    void chunkValidity_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("breakSum");
        QTest::addColumn<bool>("valid");
        // Lengths 0 to 14 fit a chunk's data; 15 and above are rejected even with a matching
        // checksum.
        QTest::newRow("14 bytes") << 14 << false << true;
        QTest::newRow("0 bytes") << 0 << false << true;
        QTest::newRow("wrong checksum") << 14 << true << false;
        QTest::newRow("length 15") << 15 << false << false;
        QTest::newRow("length 0xFF") << 0xFF << false << false;
    }
    void chunkValidity()
    {
        QFETCH(int, length);
        QFETCH(bool, breakSum);
        QFETCH(bool, valid);
        // Bytes past the initialiser are 0; byte 4 is the length under test and byte 19 the
        // checksum.
        uchar chunk[20] = {0x13, 0x44, 10, 3, uchar(length), 1, 2, 3};
        chunk[19] = wirelessChecksum(chunk);
        if (breakSum)
            chunk[19] ^= 0x01;
        QCOMPARE(chunkIsValid(chunk), valid);
    }

    void linkResult_data()
    {
        QTest::addColumn<QByteArray>("report");
        QTest::addColumn<int>("result");
        // The rows differ in byte 1 (0x0A for an event), byte 5 (0x02 for a link event, 0x03 for
        // the DPI row) and byte 6, where non-zero gives 1 and zero gives -1; anything else gives
        // 0.
        QTest::newRow("link up") << hex("130A00000002010000000000000000000000001A") << 1;
        // Any non-zero byte 6 counts as up, not only 1.
        QTest::newRow("link up value 5") << hex("130A000000020500000000000000000000000000") << 1;
        QTest::newRow("link down") << hex("130A000000020000000000000000000000000019") << -1;
        QTest::newRow("DPI event") << hex("130A000000030100000000000000000000000000") << 0;
        QTest::newRow("not an event") << hex("1307010001020100000000000000000000000000") << 0;
        // A four-byte report yields 0.
        QTest::newRow("short report") << hex("130A0000") << 0;
    }
    void linkResult()
    {
        QFETCH(QByteArray, report);
        QFETCH(int, result);
        QCOMPARE(linkResultOf(reinterpret_cast<const uchar *>(report.constData()), report.size()), result);
    }

    void hexTexts()
    {
        const uchar code[7] = {0x0A, 0xB1, 0x00, 0xFF, 0x12, 0x9C, 0x01};
        // hexUpper uses only the count it is given, six of seven bytes, and pads each byte to two
        // digits (0x00 as 00, 0x0A as 0A).
        QCOMPARE(hexUpper(code, 6), QStringLiteral("0AB100FF129C"));
        QCOMPARE(hexLower(code, 7), QStringLiteral("0ab100ff129c01"));
    }
};

VORTAN_TEST_MAIN(tst_KeyboardProtocol)
#include "tst_keyboardprotocol.moc"
