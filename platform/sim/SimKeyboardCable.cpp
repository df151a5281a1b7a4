/*
 * Emulates the cable keyboard answering a 520-byte feature report. Read commands build a reply
 * into m_pendingFeature and hold it back for a pause through holdReplyLocked, so a fetch before
 * then is counted. Write commands replace the stored images only when their header bytes match,
 * and every mismatch is counted through error(). Macro reports go to featureMacroLocked.
 */
#include "SimKeyboardCable.h"

#include "SimBytes.h"

using namespace SimBytes;

namespace {
// The keyboard prepares an image reply in 20 ms, the serial in 10 ms; a fetch before that is the
// host's fault.
constexpr int ImageReplyPauseMs = 20;
constexpr int SerialReplyPauseMs = 10;
} // namespace

SimKeyboardCable::SimKeyboardCable(const SimDeviceSetup &setup, quint32 id, const QString &path)
    : SimDevice(setup, id, path)
{
}

void SimKeyboardCable::featureLocked(const QByteArray &r)
{
    const uchar cmd = uchar(r.at(1));
    // Bytes 6-7 are the length field, read with u16 and compared with the value each read command
    // expects.
    const int len = u16(r, 6);
    // The reply is zero-filled, keeps the request's report id, sets byte 4 to 1 and the given
    // length bytes, carries the data from byte 8, and replaces any reply still pending.
    const auto reply = [&](uchar command, uchar l6, uchar l7, const QByteArray &data) {
        QByteArray out(520, '\0');
        out[0] = r.at(0);
        out[1] = char(command);
        out[4] = char(1);
        out[6] = char(l6);
        out[7] = char(l7);
        out.replace(8, data.size(), data);
        m_pendingFeature = out;
        holdReplyLocked(ImageReplyPauseMs);
    };
    // A read request with a wrong header or length is counted but still answered.
    const auto request = [&](int expectedLength) {
        if (uchar(r.at(2)) != 0 || uchar(r.at(3)) != 0 || uchar(r.at(4)) != 1 || uchar(r.at(5)) != 0)
            error(&SimErrors::badHeader, QStringLiteral("read request %1 with bytes 2-5 %2").arg(cmd, 2, 16, QLatin1Char('0')).arg(QString::fromLatin1(r.mid(2, 4).toHex(' '))));
        if (len != expectedLength)
            error(&SimErrors::wrongLengthField, QStringLiteral("read request %1 with length %2").arg(cmd, 2, 16, QLatin1Char('0')).arg(len));
    };
    // The keyboard takes an image only with the write header of its table (bytes 2-7, the length
    // field included); any other is refused.
    const auto imageHeader = [&](const char *image, std::initializer_list<int> expected) {
        if (bytesAre(r, 2, expected))
            return true;
        error(&SimErrors::badHeader, QStringLiteral("%1 write with bytes 2-7 %2").arg(QLatin1String(image), QString::fromLatin1(r.mid(2, 6).toHex(' '))));
        return false;
    };

    switch (cmd) {
    case 0x84:
        request(0x0080);
        // The configuration reply is the 128-byte block followed by m_configExtra.
        reply(0x84, 0x80, 0x00, m_config + m_configExtra);
        break;
    case 0x86:
        request(0x0180);
        reply(0x86, 0x80, 0x01, m_diy);
        break;
    case 0x8A:
        request(0x0200);
        // Bytes 512-519 carry the device's own trailer; the host overwrites them after the read.
        reply(0x8A, 0x00, 0x02, m_base);
        break;
    case 0x82: {
        // A serial request must have sub-command 1, length 6 and byte 4 equal to 1; any other gets
        // no reply at all.
        if (uchar(r.at(2)) != 0x01 || len != 6 || uchar(r.at(4)) != 1) {
            error(&SimErrors::unknownCommand, QStringLiteral("serial request with sub-command %1 length %2").arg(uchar(r.at(2))).arg(len));
            break;
        }
        // The serial reply is the request itself, with the model code written over its bytes 8-13.
        QByteArray out = r;
        out.replace(8, 6, modelCodeLocked());
        m_pendingFeature = out;
        holdReplyLocked(SerialReplyPauseMs);
        break;
    }
    case 0x04:
        if (!imageHeader("configuration", { 0x00, 0x00, 0x01, 0x00, 0x80, 0x00 }))
            break;
        m_config = r.mid(8, 128);
        // From the system page the tail after the 150-byte image carries DIY bytes; the device
        // takes only the 128 data bytes either way.
        for (int i = 150; i < 520; ++i) {
            if (r.at(i) != 0) {
                // Counted at most once per write, whenever any byte of 150-519 is non-zero.
                ++m_configTailWrites;
                break;
            }
        }
        break;
    case 0x06:
        if (!imageHeader("DIY colour map", { 0x00, 0x00, 0x01, 0x00, 0x80, 0x01 }))
            break;
        m_diy = r.mid(8, 384);
        break;
    case 0x0A:
        if (!imageHeader("base colour map", { 0x00, 0x00, 0x01, 0x00, 0x00, 0x02 }))
            break;
        // The trailer at 512 lies inside the stored image: report bytes 8-519 are kept, so it sits
        // at image offset 504.
        if (!bytesAre(r, 512, { 0x00, 0x00, 0x5A, 0xA5 })) {
            error(&SimErrors::badHeader, QStringLiteral("base colour map without 00 00 5A A5 at 512"));
            break;
        }
        m_base = r.mid(8, 512);
        break;
    case 0x03: {
        // Byte 2 selects the layer, and it is checked against the number of stored layers only
        // after both header checks.
        const int layer = uchar(r.at(2));
        if (!bytesAre(r, 3, { 0x00, 0x01, 0x00, 0xF8, 0x01 })) {
            error(&SimErrors::badHeader, QStringLiteral("key-map layer with bytes 3-7 %1").arg(QString::fromLatin1(r.mid(3, 5).toHex(' '))));
            break;
        }
        // Kept as image bytes 0-511, the trailer at report byte 516 is image offset 508.
        if (!bytesAre(r, 516, { 0x00, 0x00, 0x5A, 0xA5 })) {
            error(&SimErrors::badHeader, QStringLiteral("key-map layer without 00 00 5A A5 at 516"));
            break;
        }
        if (layer >= m_keyMap.size()) {
            error(&SimErrors::unknownCommand, QStringLiteral("key-map layer %1").arg(layer));
            break;
        }
        m_keyMap[layer] = r.mid(8, 512);
        ++m_keyMapWrites[layer];
        break;
    }
    case 0x05:
        // A bad macro header is counted, yet the report is still handed on.
        if (uchar(r.at(2)) != 0 || uchar(r.at(3)) != 0)
            error(&SimErrors::badHeader, QStringLiteral("macro report with bytes 2-3 %1").arg(QString::fromLatin1(r.mid(2, 2).toHex(' '))));
        featureMacroLocked(r, 4, 5);
        break;
    case 0x08:
        // A wrong byte 4 is counted but the frame is kept; only a wrong length refuses it.
        if (uchar(r.at(4)) != 1)
            error(&SimErrors::badHeader, QStringLiteral("music frame with byte 4 = %1").arg(uchar(r.at(4))));
        if (len != 378) {
            error(&SimErrors::wrongLengthField, QStringLiteral("music frame with length %1").arg(len));
            break;
        }
        m_musicFrame = r.mid(8, 378);
        ++m_musicFrames;
        break;
    default:
        error(&SimErrors::unknownCommand, QStringLiteral("keyboard feature command %1").arg(cmd, 2, 16, QLatin1Char('0')));
        break;
    }
}
