#pragma once

#include "DeviceRecord.h"
#include "protocol/KeyboardProtocol.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

// The exchanges of one keyboard over its cable (feature reports) or its receiver (20-byte reports
// with checksums, chunked reads and echoed writes). It runs on the keyboard's report thread; the
// report thread's members of the same names hand their work to it.
//
// While a reply is awaited, receiver events (byte 1 = 0x0A) and model-code reports are never
// taken for the reply: they are applied to the device record as the listener applies them and the
// wait goes on within its time-out. Before a request or a chunk is written, reports already
// queued are drained, so a late echo or a surplus chunk never answers the next request.
class KeyboardLink
{
public:
    // A link change seen by any read: (device id, online).
    using LinkChanged = std::function<void(quint32 deviceId, bool online)>;
    // An event or model-code report met during a wait, after its effect on the record (link,
    // battery, model code) was applied; the report thread turns it into its signals.
    using EventSeen = std::function<void(const uchar *report, int length)>;
    // True once the device's task must end (the device is being removed or the hub closes).
    using Cancelled = std::function<bool()>;

    struct ChunkResult
    {
        QByteArray data;
        int status = KeyboardProtocol::TransferNotWritten;
    };

    explicit KeyboardLink(std::shared_ptr<DeviceRecord> device);

    void setLinkChangeCallback(LinkChanged callback) { m_linkChanged = std::move(callback); }
    void setEventCallback(EventSeen callback) { m_eventSeen = std::move(callback); }
    void setCancelCheck(Cancelled check) { m_cancelled = std::move(check); }
    DeviceRecord *device() const { return m_device.get(); }

    // Feature report of `length` bytes (at most 2,052) through a zeroed work buffer whose byte 0 is
    // the device's report id; on success the work buffer is copied back into `report`. True when
    // the call moved at least one byte.
    bool writeFeature(uchar *report, int length);
    bool readFeature(uchar *report, int length);

    static uchar wirelessChecksum(const uchar *packet) { return KeyboardProtocol::wirelessChecksum(packet); }

    // One input report within `ms`; a receiver link event in it changes the device's link at once
    // (link 2 or 3 and the link-change callback). Returns the bytes read, 0 on time-out, negative
    // on error.
    int readTimed(uchar *buffer, int length, int ms);

    // Writes one 20-byte packet and waits for its echo; at most three sends. 0 echoed, 1 never
    // echoed, 2 the write moved nothing.
    int writeEchoed(const uchar *packet, int length);

    // Sends bytes headerLength .. length-1 of an image in 14-byte chunks, each echoed. On a chunk
    // that is not echoed the keyboard goes offline (link 3 and the link-change callback) and the
    // write stops there; the caller then stops its task and listens again.
    bool writeChunked(const uchar *image, int length, uchar command, int headerLength = 8, int packetLength = 20);
    // The same with the pause before each chunk and the high nibble of byte 4 (key-map layer) given.
    bool writeChunkedWith(const uchar *image, int length, uchar command, int pauseMs, uchar highNibble);

    // Writes one 20-byte request and collects `count` reply chunks (at most 50).
    ChunkResult readChunks(const uchar *request, int count, int lengthIndex = 4, int dataIndex = 5);

    static KeyboardProtocol::ChunkSpan chunkAt(int length, int index, int chunkSize = 14, int headerLength = 8)
    {
        return KeyboardProtocol::chunkAt(length, index, chunkSize, headerLength);
    }

    // Reads one image into the keyboard's key-map buffers; a transfer status (0 success). Nothing
    // is sent, and status 1 returned, while the link is neither 1 nor 2.
    int readConfigBlock();
    int readDiyColorMap();
    int readBaseColorMap();

    // The model code through the receiver (14 lower-case hex digits, also stored in the record),
    // or "" when one is stored already or no reply came.
    QString taskReadModelCode();
    // The serial as 12 upper-case hex digits.
    QString taskReadSerial();
    // The receiver's link answer: byte 5 of its reply, 0 when none came.
    int taskQueryLink();

    // What the listener does with an event or a model-code report, as far as the record goes.
    void applyEvent(const uchar *report, int length);

private:
    enum class Await { AnyReply, CodeReply };
    int readImage(KeyboardProtocol::Image image);
    int readImageCable(KeyboardProtocol::Image image);
    int readImageReceiver(KeyboardProtocol::Image image);
    void storeImage(KeyboardProtocol::Image image, uchar *report);
    int readFeatureBytes(uchar *report, int length);
    int writePacket(const uchar *packet, int length);
    void drainInput();
    int awaitReply(uchar *buffer, int ms, Await mode);
    void setLink(uchar link);

    std::shared_ptr<DeviceRecord> m_device;
    LinkChanged m_linkChanged;
    EventSeen m_eventSeen;
    Cancelled m_cancelled;

    bool cancelled() const { return m_cancelled && m_cancelled(); }
};
