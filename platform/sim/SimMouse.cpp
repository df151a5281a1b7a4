#include "SimMouse.h"

#include "SimBytes.h"

#include <algorithm>

using namespace SimBytes;

SimMouse::SimMouse(const SimDeviceSetup &setup, quint32 id, const QString &path)
    : SimDevice(setup, id, path)
{
    if (!setup.mouseConfig.isEmpty())
        return;
    // The default image's lighting (the simulator's choice), laid out like the sample mouse's
    // lighting description: the current mode at 50 (mode 3, a steady colour); the speed and
    // brightness digits of modes 1 to 4 at 52, 60, 68 and 76, mode 1's direction digit at 53; the
    // two zones of mode 3 at 70 and 73 and those of mode 4 at 78 and 81, each in a colour of its
    // own rather than black.
    const struct
    {
        int at;
        uchar value;
    } lighting[] = {{50, 0x03}, {52, 0x23}, {53, 0x10}, {60, 0x23}, {68, 0x44}, {76, 0x23}};
    for (const auto &byte : lighting)
        m_mouseConfig[byte.at] = char(byte.value);
    const uchar zones[4][4] = {{70, 255, 48, 0}, {73, 255, 160, 0}, {78, 0, 160, 255}, {81, 120, 0, 255}};
    for (const auto &zone : zones) {
        for (int i = 0; i < 3; ++i)
            m_mouseConfig[zone[0] + i] = char(zone[1 + i]);
    }
}

void SimMouse::featureLocked(const QByteArray &r)
{
    const int len = u16(r, 6);
    if (sum(r, 2, 519) != uchar(r.at(1))) {
        // The mouse lighting page sums only bytes 2 to length + 7: the same when the rest is zero.
        if (len <= 512 && sum(r, 2, len + 7) == uchar(r.at(1))) {
            ++m_shortChecksumWrites;
        } else {
            error(&SimErrors::badChecksum, QStringLiteral("mouse report %1 with checksum %2, sum %3").arg(uchar(r.at(2)), 2, 16, QLatin1Char('0')).arg(uchar(r.at(1))).arg(sum(r, 2, 519)));
            m_lastSet.clear();
            return;
        }
    }
    const uchar cmd = uchar(r.at(2));
    const uchar sub = uchar(r.at(3));
    // A mouse behind the receiver that is offline: the receiver still answers the link query,
    // nothing else is answered or stored (the simulator's choice; fetches then fail).
    const bool offline = isReceiver() && !m_online;
    const auto finish = [](QByteArray &out) {
        const int n = std::min(u16(out, 6), 512);
        out[1] = char(sum(out, 2, n + 7));
    };
    const auto noReply = [&]() { m_lastSet.clear(); };
    const auto expect = [&](uchar wantSub, int wantLen) {
        if (sub != wantSub || len != wantLen || uchar(r.at(4)) != 1) {
            error(&SimErrors::unknownCommand, QStringLiteral("mouse command %1 with sub-command %2 length %3").arg(cmd, 2, 16, QLatin1Char('0')).arg(sub).arg(len));
            noReply();
            return false;
        }
        return true;
    };

    switch (cmd) {
    case 0x07: {
        if (!expect(0x00, 1))
            break;
        QByteArray out(520, '\0');
        out[0] = r.at(0);
        out[2] = char(0x07);
        out[4] = char(1);
        out[6] = char(1);
        out[8] = char(m_online ? 1 : 0);
        finish(out);
        m_pendingFeature = out;
        break;
    }
    case 0x09: {
        if (!expect(0x01, 1))
            break;
        if (offline) {
            noReply();
            break;
        }
        QByteArray out = r;
        out[8] = char(m_queryByte);
        finish(out);
        m_pendingFeature = out;
        break;
    }
    case 0x44: {
        if (!expect(0x00, 400))
            break;
        if (offline) {
            noReply();
            break;
        }
        QByteArray out(520, '\0');
        out[0] = r.at(0);
        out[2] = char(0x44);
        out[4] = char(1);
        out[6] = char(0x90);
        out[7] = char(0x01);
        out.replace(8, 400, m_mouseConfig.mid(8, 400));
        finish(out);
        if (m_badConfigChecksum)
            out[1] = char(uchar(out.at(1)) + 1);
        m_pendingFeature = out;
        break;
    }
    case 0x04:
        if (!bytesAre(r, 3, { 0x00, 0x01, 0x00, 0x90, 0x01 }))
            error(&SimErrors::badHeader, QStringLiteral("mouse configuration write with bytes 3-7 %1").arg(QString::fromLatin1(r.mid(3, 5).toHex(' '))));
        if (offline)
            break;
        m_mouseConfig.replace(8, 400, r.mid(8, 400));
        break;
    case 0x05: {
        if (!expect(0x01, 6))
            break;
        if (offline) {
            noReply();
            break;
        }
        QByteArray out = r;
        out.replace(8, 6, modelCodeLocked());
        finish(out);
        m_pendingFeature = out;
        break;
    }
    case 0x01:
        if (!expect(0x00, 0x48))
            break;
        if (uchar(r.at(5)) != 0)
            error(&SimErrors::badHeader, QStringLiteral("button map with byte 5 = %1").arg(uchar(r.at(5))));
        if (offline)
            break;
        m_buttonMap = r.mid(8, 512);
        ++m_buttonMapWrites;
        break;
    case 0x03:
        if (sub != 0)
            error(&SimErrors::badHeader, QStringLiteral("mouse macro report with sub-command %1").arg(sub));
        if (offline)
            break;
        featureMacroLocked(r, 4, 5);
        break;
    default:
        error(&SimErrors::unknownCommand, QStringLiteral("mouse command %1").arg(cmd, 2, 16, QLatin1Char('0')));
        noReply();
        break;
    }
}
