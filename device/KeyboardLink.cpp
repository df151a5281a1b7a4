/*
 * Carries the exchanges with one HID device, a mouse when `kind` is 1. Images and serials go by
 * feature report over the cable, and receiver packets are written echoed and read back in chunks.
 * Every exchange holds the device's exchange lock, which nested calls such as writePacket inside
 * writeEchoed take again, so nothing else reaches the device between a request and its reply.
 * Reads go through readTimed, which feeds link news to setLink, and the events and code reports
 * met while waiting are applied by applyEvent to link, battery and model code. cancelled() is
 * checked between steps, and readImage picks cable or receiver from the stored link.
 */
#include "KeyboardLink.h"

#include "QKeyBoradMApMange.h"
#include "base/CommonHelpers.h"
#include "platform/Clock.h"
#include "platform/HidBackend.h"
#include "protocol/MouseProtocol.h"

#include <QElapsedTimer>

#include <algorithm>

#include <cstdlib>
#include <cstring>

using namespace KeyboardProtocol;

namespace {
// A packet whose echo never matches goes out at most three times before writeEchoed returns 1.
constexpr int EchoAttempts = 3;
constexpr int EchoPauseMs = 10;
constexpr int EchoTimeoutMs = 1000;
constexpr int ChunkTimeoutMs = 500;
constexpr int CodeTimeoutMs = 1000;
constexpr int LinkTimeoutMs = 100;
constexpr int CableReplyPauseMs = 20;
constexpr int SerialPauseMs = 10;
constexpr int ChunkPauseMs = 30;
// readChunks clamps the chunk count of one reply to this.
constexpr int MaxReplyChunks = 50;
// A wait for a reply is taken in slices of this much of the hub's clock, so that a task that must
// end (the device is being removed) leaves it at once.
constexpr int WaitSliceMs = 50;
// Bounds against a device that floods the input queue: a wait or a drain gives up after this
// many reports that are not its reply.
constexpr int MaxSkippedReports = 1000;
} // namespace

KeyboardLink::KeyboardLink(std::shared_ptr<DeviceRecord> device)
    : m_device(std::move(device))
{
}

// The report is copied into a zeroed work buffer whose byte 0 becomes the device's report id. On
// success the caller's buffer receives that copy, so its byte 0 changes too.
bool KeyboardLink::writeFeature(uchar *report, int length)
{
    if (!m_device || !m_device->backend || !report || length <= 0 || length > MaxWorkLength)
        return false;
    QMutexLocker exchange(m_device->exchangeLock());
    uchar work[MaxWorkLength];
    std::memset(work, 0, sizeof work);
    std::memcpy(work, report, size_t(length));
    work[0] = m_device->reportId;
    const int sent = m_device->backend->sendFeatureReport(m_device->handle, work, length);
    if (sent < 1)
        return false;
    std::memcpy(report, work, size_t(length));
    return true;
}

// Returns the backend's count. On 0 or a negative count the caller's buffer is left as it was;
// otherwise it holds the reply.
int KeyboardLink::readFeatureBytes(uchar *report, int length)
{
    if (!m_device || !m_device->backend || !report || length <= 0 || length > MaxWorkLength)
        return -1;
    QMutexLocker exchange(m_device->exchangeLock());
    uchar work[MaxWorkLength];
    std::memset(work, 0, sizeof work);
    std::memcpy(work, report, size_t(length));
    work[0] = m_device->reportId;
    const int read = m_device->backend->getFeatureReport(m_device->handle, work, length);
    if (read < 1)
        return read;
    std::memcpy(report, work, size_t(length));
    return read;
}

bool KeyboardLink::readFeature(uchar *report, int length)
{
    return readFeatureBytes(report, length) >= 1;
}

// Every offline report counts as a sleep heard, even when the link is already offline. The
// callback gets true only for a wireless link that is up, so wired and offline both give false.
void KeyboardLink::setLink(uchar link)
{
    if (link == LinkWirelessOffline)
        m_device->sleepsHeard.fetch_add(1);
    m_device->link.store(link);
    if (m_linkChanged)
        m_linkChanged(m_device->deviceId, link == LinkWirelessOnline);
}

int KeyboardLink::readTimed(uchar *buffer, int length, int ms)
{
    if (!m_device)
        return -1;
    int linkResult = 0;
    // linkResult carries the record's link news: positive for up, negative for down, 0 for none.
    const int read = m_device->readTimed(buffer, length, ms, &linkResult);
    if (linkResult > 0)
        setLink(LinkWirelessOnline);
    else if (linkResult < 0)
        setLink(LinkWirelessOffline);
    return read;
}

// Every report passed in reaches m_eventSeen at the end, whether or not it changed any state.
void KeyboardLink::applyEvent(const uchar *report, int length)
{
    if (isCodeReport(report, length)) {
        // A code of zeros is a keyboard that has not told its code yet, not a product: kept, it
        // would stop the next link-up from asking again.
        const bool zeros = length >= 11 && std::all_of(report + 5, report + 11, [](uchar b) { return b == 0; });
        // Only the six bytes 5 to 10 are taken, and only when no code is set yet.
        if (length >= 11 && !zeros)
            m_device->setModelCodeIfEmpty(hexLower(report + 5, 6));
    } else if (isEvent(report, length)) {
        const bool mouse = m_device->kind == 1;
        // A mouse puts type and value at bytes 2 and 3, a keyboard at 5 and 6. A keyboard report
        // of 5 bytes or less gives type 0 and matches no event.
        const int type = mouse ? report[2] : (length > 5 ? report[5] : 0);
        const int value = mouse ? report[3] : (length > 6 ? report[6] : 0);
        if (type == EventLink && mouse) {
            setLink(value == 1 ? LinkWirelessOnline : LinkWirelessOffline);
        } else if (type == EventLink) {
            // The timed read already took any non-zero value for a link-up; only 1 is one, every
            // other value leaves the keyboard asleep.
            if (value != 1 && m_device->link.load() != LinkWirelessOffline)
                setLink(LinkWirelessOffline);
        } else if (type == EventBattery) {
            m_device->batteryLevel.store(uchar(value));
        }
    }
    if (m_eventSeen)
        m_eventSeen(report, length);
}

// Reads without waiting until nothing is pending, at most 1000 reports, so the next reply awaited
// is not a stale one. Events and code reports are still applied; anything else is logged and
// dropped.
void KeyboardLink::drainInput()
{
    uchar buffer[64];
    for (int i = 0; i < MaxSkippedReports; ++i) {
        std::memset(buffer, 0, sizeof buffer);
        const int read = readTimed(buffer, PacketLength, 0);
        if (read <= 0)
            return;
        if (isEvent(buffer, read) || isCodeReport(buffer, read))
            applyEvent(buffer, read);
        else
            writeLog(QStringLiteral("device %1: stale input report discarded: %2")
                         .arg(m_device->deviceId)
                         .arg(spacedHex(buffer, read)));
    }
}

// Returns the reply's length, 0 for a timeout, a cancel or 1000 skipped reports, or the read's
// negative error. Real elapsed time is turned into hub time through Clock::scale. With ms 1000 and
// scale 2, 400 ms real are 200 ms hub, leaving 800, read in slices of at most 50.
int KeyboardLink::awaitReply(uchar *buffer, int ms, Await mode)
{
    QElapsedTimer timer;
    timer.start();
    for (int skipped = 0; skipped < MaxSkippedReports;) {
        if (cancelled())
            return 0;
        int remaining = ms;
        const double scale = Clock::scale();
        if (scale > 0) {
            const qint64 hubMs = qint64(double(timer.nsecsElapsed()) / 1e6 / scale);
            remaining = int(qMax<qint64>(0, ms - hubMs));
        }
        const int slice = qMin(remaining, WaitSliceMs);
        std::memset(buffer, 0, PacketLength);
        const int read = readTimed(buffer, PacketLength, slice);
        if (read < 0)
            return read;
        if (read == 0) {
            // Nothing within the slice: the wait is over when its whole time is.
            if (remaining <= slice || scale <= 0)
                return 0;
            continue;
        }
        // Every non-empty report counts toward the limit, the one finally returned too.
        ++skipped;
        if (isEvent(buffer, read)) {
            applyEvent(buffer, read);
            continue;
        }
        if (isCodeReport(buffer, read)) {
            // In CodeReply mode a code report is returned without passing through applyEvent, so
            // it is not first stored as the six-byte code.
            if (mode == Await::CodeReply)
                return read;
            applyEvent(buffer, read);
            continue;
        }
        // AnyReply returns the first report that is neither an event nor a code report; CodeReply
        // logs and drops it.
        if (mode == Await::AnyReply)
            return read;
        writeLog(QStringLiteral("device %1: report while the model code was awaited, discarded: %2")
                     .arg(m_device->deviceId)
                     .arg(spacedHex(buffer, read)));
    }
    return 0;
}

int KeyboardLink::writePacket(const uchar *packet, int length)
{
    if (!m_device || !m_device->backend)
        return -1;
    QMutexLocker exchange(m_device->exchangeLock());
    return m_device->backend->write(m_device->handle, packet, length);
}

// Returns 0 on a matching echo, 1 after three attempts without one, and 2 for bad arguments, a
// cancel or a failed write. Input is drained before each attempt so an old report is not read as
// the echo. Only the packet's own length is compared.
int KeyboardLink::writeEchoed(const uchar *packet, int length)
{
    if (!packet || length <= 0 || length > PacketLength)
        return 2;
    uchar copy[PacketLength];
    std::memcpy(copy, packet, size_t(length));
    uchar reply[64];
    QMutexLocker exchange(m_device->exchangeLock());
    for (int attempt = 0; attempt < EchoAttempts; ++attempt) {
        if (cancelled())
            return 2;
        drainInput();
        if (writePacket(copy, length) <= 0)
            return 2;
        Clock::sleep(EchoPauseMs);
        const int read = awaitReply(reply, EchoTimeoutMs, Await::AnyReply);
        if (read > 0) {
            if (std::memcmp(reply, copy, size_t(length)) == 0)
                return 0;
            writeLog(QStringLiteral("device %1: echo differs from the packet %2: %3")
                         .arg(m_device->deviceId)
                         .arg(spacedHex(copy, length), spacedHex(reply, PacketLength)));
        }
    }
    return 1;
}

// Only the header length is checked. The packet length is ignored, and chunks go out with a 30 ms
// pause and a zero high nibble.
bool KeyboardLink::writeChunked(const uchar *image, int length, uchar command, int headerLength, int packetLength)
{
    Q_UNUSED(packetLength) // receiver packets are always 20 bytes
    if (headerLength != HeaderLength)
        return false;
    return writeChunkedWith(image, length, command, ChunkPauseMs, 0);
}

bool KeyboardLink::writeChunkedWith(const uchar *image, int length, uchar command, int pauseMs, uchar highNibble)
{
    if (!m_device || !image)
        return false;
    const int count = chunkCount(length);
    // Count and index are single bytes: a longer image cannot be expressed and would wrap.
    if (count > 255) {
        writeLog(QStringLiteral("device %1: %2 chunks cannot be sent through the receiver").arg(m_device->deviceId).arg(count));
        return false;
    }
    // The whole transfer is one exchange: nothing else goes to the keyboard between its chunks.
    QMutexLocker exchange(m_device->exchangeLock());
    for (int index = 0; index < count; ++index) {
        // A long stream through the receiver takes seconds: a task that must end stops between
        // packets, and that is no sign of a sleeping keyboard.
        if (cancelled())
            return false;
        const ChunkSpan span = chunkAt(length, index);
        const auto packet =
            buildChunkPacket(m_device->reportId, command, count, index, image + span.offset, span.length, highNibble);
        // The pause comes before every chunk, the first one too.
        Clock::sleep(pauseMs);
        // A failed echo that is not a cancel marks the keyboard offline; chunks already sent stay
        // sent.
        if (writeEchoed(packet.data(), PacketLength) != 0) {
            if (cancelled())
                return false;
            setLink(LinkWirelessOffline);
            return false;
        }
    }
    return true;
}

// Sends one request and expects `count` packets, each awaited up to twice 500 ms. A wrong command
// byte or index is only logged, and the chunk is still used. Checks come once all packets are in:
// for example, dataIndex 5 with length 15 reaches byte 20 and fails. A count of 0 writes the
// request and returns done with no data.
KeyboardLink::ChunkResult KeyboardLink::readChunks(const uchar *request, int count, int lengthIndex, int dataIndex)
{
    ChunkResult result;
    if (!request || !m_device) {
        result.status = TransferNotWritten;
        return result;
    }
    count = qBound(0, count, MaxReplyChunks);
    if (cancelled()) {
        result.status = TransferNoAnswer;
        return result;
    }
    QMutexLocker exchange(m_device->exchangeLock());
    drainInput();
    if (writePacket(request, PacketLength) <= 0) {
        result.status = TransferNotWritten;
        return result;
    }
    QVector<std::array<uchar, PacketLength>> chunks(count);
    uchar buffer[64];
    for (int i = 0; i < count; ++i) {
        // A removal ends the read between two chunks, not after the rest of the reply.
        if (cancelled()) {
            result.status = TransferNoAnswer;
            return result;
        }
        int read = awaitReply(buffer, ChunkTimeoutMs, Await::AnyReply);
        if (read <= 0 && !cancelled())
            read = awaitReply(buffer, ChunkTimeoutMs, Await::AnyReply);
        if (read <= 0) {
            result.status = TransferNoAnswer;
            return result;
        }
        std::memcpy(chunks[i].data(), buffer, PacketLength);
        if (buffer[1] != request[1] || buffer[3] != i)
            writeLog(QStringLiteral("device %1: chunk %2 of request %3 reads %4")
                         .arg(m_device->deviceId)
                         .arg(i)
                         .arg(request[1], 2, 16, QLatin1Char('0'))
                         .arg(spacedHex(buffer, PacketLength)));
    }
    for (int i = 0; i < count; ++i) {
        const uchar *chunk = chunks[i].data();
        const int length = chunk[lengthIndex];
        // A length that runs past the packet's data is as bad as a wrong checksum.
        if (wirelessChecksum(chunk) != chunk[19] || length > ChunkData || dataIndex + length > 19) {
            result.status = TransferBadChunk;
            return result;
        }
        result.data.append(reinterpret_cast<const char *>(chunk + dataIndex), length);
    }
    result.status = TransferDone;
    return result;
}

// Base images get their trailer before storing. The buffer comes from calloc in the readers, which
// free it only on their failure paths.
void KeyboardLink::storeImage(Image image, uchar *report)
{
    QKeyBoradMApMange *keyMap = m_device->ensureKeyMap();
    switch (image) {
    case Image::Config:
        keyMap->setConfigBlock(report, ReportLength, true);
        break;
    case Image::Diy:
        keyMap->setDiyColorMap(report, ReportLength, true);
        break;
    case Image::Base:
        writeBaseTrailer(report);
        keyMap->setBaseColorMap(report, ReportLength, true);
        break;
    }
}

int KeyboardLink::readImageCable(Image image)
{
    uchar *report = static_cast<uchar *>(std::calloc(ReportLength, 1));
    if (!report)
        return TransferNoAnswer;
    // From the request to its fetch: no other report may reach the keyboard in between, or its
    // reply is lost (a music frame of the GUI thread would be fetched as the image).
    QMutexLocker exchange(m_device->exchangeLock());
    buildCableReadRequest(report, m_device->reportId, image);
    if (!writeFeature(report, ReportLength)) {
        std::free(report);
        return TransferNotWritten;
    }
    Clock::sleep(CableReplyPauseMs);
    // A reply that does not hold the whole header and data would cache a truncated image.
    const int read = readFeatureBytes(report, ReportLength);
    // The reply lands in the request's buffer; a read shorter than the image's data end is
    // refused.
    if (read < imageInfo(image).dataEnd) {
        std::free(report);
        return TransferNoAnswer;
    }
    storeImage(image, report);
    return TransferDone;
}

// Reads once more when the first read fails and no cancel came. The stored image is the cached
// header plus the data after HeaderLength: data past BaseDataEnd is cut, and missing data stays
// zero from calloc.
int KeyboardLink::readImageReceiver(Image image)
{
    const ImageInfo info = imageInfo(image);
    const auto request = buildWirelessRequest(m_device->reportId, info.receiverRead);
    ChunkResult result = readChunks(request.data(), info.replyChunks);
    if (result.status != TransferDone && !cancelled())
        result = readChunks(request.data(), info.replyChunks);
    if (result.status != TransferDone)
        return result.status;
    uchar *report = static_cast<uchar *>(std::calloc(ReportLength, 1));
    if (!report)
        return TransferNoAnswer;
    const auto header = cachedHeader(image);
    std::memcpy(report, header.data(), header.size());
    const int length = qMin(result.data.size(), BaseDataEnd - HeaderLength);
    std::memcpy(report + HeaderLength, result.data.constData(), size_t(length));
    storeImage(image, report);
    return TransferDone;
}

// A wired link reads by feature report and a wireless link that is up reads through the receiver.
// Any other state gives NoAnswer without touching the device.
int KeyboardLink::readImage(Image image)
{
    if (!m_device)
        return TransferNoAnswer;
    switch (m_device->link.load()) {
    case LinkWired:
        return readImageCable(image);
    case LinkWirelessOnline:
        return readImageReceiver(image);
    default:
        // Nothing can be read from an offline keyboard; that is not a success.
        return TransferNoAnswer;
    }
}

int KeyboardLink::readConfigBlock()
{
    return readImage(Image::Config);
}

int KeyboardLink::readDiyColorMap()
{
    return readImage(Image::Diy);
}

int KeyboardLink::readBaseColorMap()
{
    return readImage(Image::Base);
}

// A code already known returns an empty text, as a failure does. The reply's seven bytes 5 to 11
// replace the stored code, where applyEvent stores six and only when none is set.
QString KeyboardLink::taskReadModelCode()
{
    if (!m_device || !m_device->modelCode().isEmpty())
        return QString();
    QMutexLocker exchange(m_device->exchangeLock());
    drainInput();
    const auto request = buildWirelessRequest(m_device->reportId, CMD_RX_READ_CODE);
    if (writePacket(request.data(), PacketLength) <= 0)
        return QString();
    uchar reply[64];
    if (awaitReply(reply, CodeTimeoutMs, Await::CodeReply) <= 0)
        return QString();
    const QString code = hexLower(reply + 5, 7);
    m_device->setModelCode(code);
    return code;
}

// Kind 2 asks for the serial, kind 1 sends a mouse code read, and other kinds return empty. The
// text is bytes 8 to 13 of the buffer after the exchange in upper-case hex, built whether or not
// the write and read succeeded.
QString KeyboardLink::taskReadSerial()
{
    if (!m_device)
        return QString();
    uchar report[ReportLength];
    if (m_device->kind == 2)
        buildSerialRequest(report, m_device->reportId);
    else if (m_device->kind == 1)
        MouseProtocol::buildCodeRead(report, m_device->reportId);
    else
        return QString();
    QMutexLocker exchange(m_device->exchangeLock());
    writeFeature(report, ReportLength);
    Clock::sleep(SerialPauseMs);
    readFeature(report, ReportLength);
    return hexUpper(report + 8, 6);
}

// Returns byte 5 of the first reply within 100 ms that is neither an event nor a code report, else
// 0. A reply whose byte 5 is 0 therefore reads the same as no reply.
int KeyboardLink::taskQueryLink()
{
    if (!m_device || !m_device->backend)
        return 0;
    QMutexLocker exchange(m_device->exchangeLock());
    drainInput();
    const auto request = buildWirelessRequest(m_device->reportId, CMD_RX_LINK_QUERY);
    if (writePacket(request.data(), PacketLength) <= 0)
        return 0;
    uchar reply[64];
    if (awaitReply(reply, LinkTimeoutMs, Await::AnyReply) <= 0)
        return 0;
    return reply[5];
}
