/*
 * Emulates the keyboard behind the receiver, which handles 20-byte output reports whose byte 19
 * must equal sum() of bytes 0-18. Requests (link, model code, image reads) are answered by queuing
 * packets; readReplyLocked splits an image into 14-byte chunks and applies any injected faults.
 * Writes come as chunks that chunkLocked assembles per command in m_assembly, checking order,
 * lengths and the pause on the hub's Clock. The last chunk goes to commitLocked, which checks size
 * and trailers before replacing an image shared with SimKeyboardCable. A chunk is echoed only when
 * accepted, and for the last one that also means committed.
 */
#include "SimKeyboardReceiver.h"

#include "SimBytes.h"
#include "platform/Clock.h"

#include <algorithm>

using namespace SimBytes;

namespace {
// The pause the host keeps before each chunk of a write: the keyboard needs it to take the chunk
// before the next comes.
constexpr int ChunkPauseMs = 30;
constexpr int MacroChunkPauseMs = 100;
} // namespace

SimKeyboardReceiver::SimKeyboardReceiver(const SimDeviceSetup &setup, quint32 id, const QString &path)
    : SimKeyboardCable(setup, id, path)
{
}

void SimKeyboardReceiver::outputLocked(const QByteArray &r)
{
    if (sum(r, 0, 18) != uchar(r.at(19))) {
        error(&SimErrors::badChecksum, QStringLiteral("packet %1 with checksum %2, sum %3").arg(uchar(r.at(1)), 2, 16, QLatin1Char('0')).arg(uchar(r.at(19))).arg(sum(r, 0, 18)));
        return; // a packet that fails its sum is dropped, never echoed
    }
    const uchar cmd = uchar(r.at(1));
    // A request is its command, 0x01 and zeros. The receiver answers one request at a time: one
    // that comes while its reply to the request before still waits for the host is refused, as is
    // one with a stray byte; neither gets an answer.
    const auto isRequest = [&]() {
        const QString what = QStringLiteral("request %1").arg(cmd, 2, 16, QLatin1Char('0'));
        if (uchar(r.at(2)) != 0x01) {
            error(&SimErrors::unknownCommand, what + QStringLiteral(" with byte 2 = %1").arg(uchar(r.at(2))));
            return false;
        }
        for (int i = 3; i <= 18; ++i) {
            if (r.at(i) != 0) {
                error(&SimErrors::strayByte, what + QStringLiteral(" with byte %1 = %2").arg(i).arg(uchar(r.at(i))));
                return false;
            }
        }
        if (answerPendingLocked()) {
            error(&SimErrors::requestOverlap, what + QStringLiteral(" while the reply to the request before is unread"));
            return false;
        }
        return true;
    };
    switch (cmd) {
    case 0x07:
        // The receiver itself answers the link query, also while the keyboard sleeps.
        if (isRequest()) {
            interleaveLocked(0);
            // The link answer is one byte, 1 while online and 0 while asleep.
            enqueueLocked(wirelessPacket(0x07, 0x01, 0x00, 0x01, QByteArray(1, char(m_online ? 1 : 0))), true, true);
        }
        break;
    case 0x05:
        if (isRequest() && m_online) {
            QByteArray code = modelCodeLocked() + char(m_setup.codeExtra);
            // The fault replaces the seven-byte answer (model code plus codeExtra) with seven
            // zeros.
            if (takeFault(m_zeroCodeReplies))
                code = QByteArray(7, '\0');
            interleaveLocked(0);
            enqueueLocked(wirelessPacket(0x05, 0x01, 0x00, 0x07, code), true, true);
        }
        break;
    case 0x44:
        if (isRequest() && m_online)
            readReplyLocked(cmd, 10, m_config);
        break;
    case 0x42:
        if (isRequest() && m_online)
            readReplyLocked(cmd, 27, m_diy);
        break;
    case 0x49:
        if (isRequest() && m_online)
            readReplyLocked(cmd, 35, m_base);
        break;
    case 0x04:
    case 0x02:
    case 0x09:
    case 0x01:
    case 0x03: {
        if (!m_online)
            break; // asleep: the packet is lost and nothing is echoed
        // A chunk the keyboard refuses is not echoed: the host must not take it for written.
        if (!chunkLocked(r))
            break;
        // Without an echo the host sees no acceptance even though the chunk is stored.
        if (takeFault(m_noEcho))
            break;
        // The chunk index goes to interleaveLocked before the echo, as readReplyLocked passes each
        // reply chunk's index.
        interleaveLocked(uchar(r.at(3)));
        QByteArray echo = r;
        if (takeFault(m_echoMismatch)) {
            // Flipping byte 18 and re-summing makes an echo that passes its checksum but differs
            // from the chunk sent.
            echo[18] = char(uchar(echo.at(18)) ^ 0xFF);
            echo[19] = char(sum(echo, 0, 18));
        }
        enqueueLocked(echo, true);
        break;
    }
    default:
        error(&SimErrors::unknownCommand, QStringLiteral("receiver command %1").arg(cmd, 2, 16, QLatin1Char('0')));
        break;
    }
}

void SimKeyboardReceiver::readReplyLocked(uchar cmd, int count, const QByteArray &source)
{
    // Each fault is decided once per reply, so it hits only the chunk at its index; an index below
    // 0 disables it.
    const bool drop = m_dropIndex >= 0 && takeFault(m_dropTimes);
    const bool corrupt = m_corruptIndex >= 0 && takeFault(m_corruptTimes);
    const bool overflow = m_overflowIndex >= 0 && takeFault(m_overflowTimes);
    const int total = count + (takeFault(m_extraChunk) ? 1 : 0);
    for (int k = 0; k < total; ++k) {
        interleaveLocked(k);
        if (drop && k == m_dropIndex)
            continue;
        // Example: a count of 10 plus a surplus chunk gives total 11; k = 10 uses chunk 9 at
        // offset 126, and a 128-byte source gives n = 2.
        const int chunk = std::min(k, count - 1); // a surplus chunk repeats the last one's data
        const int offset = 14 * chunk;
        // Chunks beyond the end of the source carry n = 0 and no data.
        const int n = std::max(0, std::min(14, int(source.size()) - offset));
        QByteArray p = wirelessPacket(cmd, uchar(count), uchar(k), uchar(n), source.mid(offset, n));
        if (overflow && k == m_overflowIndex) {
            // The length byte becomes 0xFF and the sum is recomputed, so only the length is wrong;
            // a corrupted chunk instead gets its checksum raised by one.
            p[4] = char(0xFF);
            p[19] = char(sum(p, 0, 18));
        }
        if (corrupt && k == m_corruptIndex)
            p[19] = char(uchar(p.at(19)) + 1);
        enqueueLocked(p, true, true);
    }
}

bool SimKeyboardReceiver::chunkLocked(const QByteArray &r)
{
    const uchar cmd = uchar(r.at(1));
    const int count = uchar(r.at(2));
    const int index = uchar(r.at(3));
    int n = uchar(r.at(4));
    int layer = -1;
    if (cmd == 0x01) {
        // For key-map chunks the high nibble of byte 4 is the layer and the low nibble the length:
        // 0x2E is layer 2 with 14 bytes.
        layer = n >> 4;
        n &= 0x0F;
    }
    Assembly &a = m_assembly[cmd];
    const QString what = QStringLiteral("chunk %1/%2 of command %3").arg(index).arg(count).arg(cmd, 2, 16, QLatin1Char('0'));
    if (count == 0) {
        error(&SimErrors::wrongLengthField, what + QStringLiteral(": chunk count 0"));
        return false;
    }
    const qint64 now = nowUs();
    // Chunk 0 always starts a new transfer, whatever state the old one was in.
    if (index == 0) {
        // A transfer that starts again discards an unfinished one.
        a = Assembly();
        a.active = true;
        a.count = count;
        a.layer = layer;
    } else if (!a.active) {
        error(&SimErrors::chunkGap, what + QStringLiteral(": no transfer started"));
        return false;
    } else if (count != a.count) {
        error(&SimErrors::chunkGap, what + QStringLiteral(": count changed from %1").arg(a.count));
        a.active = false;
        return false;
    } else if (index != a.next && index != a.next - 1) { // the last chunk again is a host resend
        error(&SimErrors::chunkGap, what + QStringLiteral(": chunk %1 was due").arg(a.next));
        a.active = false;
        return false;
    } else {
        // Measured at the clock's scale of the chunk before or of now, whichever asks less.
        const int pauseMs = cmd == 0x03 ? MacroChunkPauseMs : ChunkPauseMs;
        // The smaller of the pause recorded with the chunk before and the one at the current scale
        // is due, so a scale lowered mid-transfer is honoured at once. A chunk that comes too soon
        // is counted but still taken.
        const qint64 needed = std::min(a.pauseUs, Clock::scaledUs(pauseMs));
        if (now - a.lastAtUs < needed)
            error(&SimErrors::tooSoon, what + QStringLiteral(": %1 us after the chunk before, %2 us are due")
                                                  .arg(now - a.lastAtUs)
                                                  .arg(needed));
    }
    if (cmd == 0x01 && layer != a.layer) {
        error(&SimErrors::wrongLengthField, what + QStringLiteral(": layer %1 in a transfer of layer %2").arg(layer).arg(a.layer));
        a.active = false;
        return false;
    }
    // Every chunk but the last must carry exactly 14 bytes, and the last at most 14.
    if (n > 14 || (index < count - 1 && n != 14)) {
        error(&SimErrors::wrongLengthField, what + QStringLiteral(": length %1").arg(n));
        a.active = false;
        return false;
    }
    // Cutting back to the bytes of the chunks before makes a resent chunk replace its data instead
    // of appending it twice.
    a.data.resize(14 * index);
    a.data.append(r.mid(5, n));
    a.next = index + 1;
    a.lastAtUs = now;
    a.pauseUs = Clock::scaledUs(cmd == 0x03 ? MacroChunkPauseMs : ChunkPauseMs);
    if (index == count - 1) {
        a.active = false;
        return commitLocked(cmd, a);
    }
    return true;
}

bool SimKeyboardReceiver::commitLocked(uchar cmd, const Assembly &a)
{
    const auto expect = [&](int count, int size) {
        if (a.count != count || a.data.size() != size) {
            error(&SimErrors::wrongLengthField, QStringLiteral("command %1 wrote %2 bytes in %3 chunks").arg(cmd, 2, 16, QLatin1Char('0')).arg(a.data.size()).arg(a.count));
            return false;
        }
        return true;
    };
    switch (cmd) {
    case 0x04:
        // 10 chunks give 9 × 14 + 2 = 128 bytes; a size that is too short or too long is refused
        // and the image is left as it was.
        if (!expect(10, 128))
            return false;
        m_config = a.data;
        return true;
    case 0x02:
        // 28 chunks: 27 × 14 + 6 = 384 bytes.
        if (!expect(28, 384))
            return false;
        m_diy = a.data;
        return true;
    case 0x09:
        // 37 chunks: 36 × 14 + 8 = 512 bytes; the trailer at image offset 504 matches what the
        // cable keyboard checks at report byte 512.
        if (!expect(37, 512))
            return false;
        if (!bytesAre(a.data, 504, { 0x00, 0x00, 0x5A, 0xA5 })) {
            error(&SimErrors::badHeader, QStringLiteral("base colour map without 00 00 5A A5 at 512"));
            return false;
        }
        m_base = a.data;
        return true;
    case 0x01:
        if (!expect(37, 512))
            return false;
        if (!bytesAre(a.data, 508, { 0x00, 0x00, 0x5A, 0xA5 })) {
            error(&SimErrors::badHeader, QStringLiteral("key-map layer without 00 00 5A A5 at 516"));
            return false;
        }
        // The layer came from the nibble of chunk 0 and is checked against the stored layers only
        // now, after the size and the trailer.
        if (a.layer < 0 || a.layer >= m_keyMap.size()) {
            error(&SimErrors::unknownCommand, QStringLiteral("key-map layer %1").arg(a.layer));
            return false;
        }
        m_keyMap[a.layer] = a.data;
        ++m_keyMapWrites[a.layer];
        return true;
    case 0x03:
        // A macro stream has no fixed size; storeMacroLocked gets the data, the chunk count and
        // 255 × 14 = 3570 bytes.
        return storeMacroLocked(a.data, a.count, true, 255 * 14);
    default:
        // Only the five write commands reach chunkLocked, and each has a case above.
        return true;
    }
}
