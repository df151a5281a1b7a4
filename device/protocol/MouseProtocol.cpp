/*
 * Builds, patches and checks 520-byte mouse feature reports whose byte 1 is an 8-bit sum. Writes
 * are zeroed, filled and summed over bytes 2-519 by setChecksum last; replies are summed only up
 * to their length field. Every setting access goes through inConfigData so it stays inside a
 * reply's data, and buildKeyMap relies on misplacedKeyAddresses to drop colliding buttons.
 */
#include "MouseProtocol.h"

#include <QStringList>

#include <cstring>

namespace MouseProtocol {

uchar sumOf(const uchar *report, int from, int to)
{
    uchar sum = 0;
    for (int i = from; i <= to; ++i)
        sum = uchar(sum + report[i]);
    return sum;
}

void setChecksum(uchar *report)
{
    // Must run after every other byte is written; a later change leaves byte 1 stale.
    report[1] = sumOf(report, 2, ReportLength - 1);
}

int lengthField(const uchar *report)
{
    return report[6] | (report[7] << 8);
}

bool replyChecksumOk(const uchar *report)
{
    const int length = lengthField(report);
    // Rejecting lengths over 512 keeps the sum's end, length + 7, at byte 519 at most; a length of
    // 400 sums bytes 2 to 407.
    if (length > MaxDataLength)
        return false;
    return sumOf(report, 2, length + 7) == report[1];
}

void buildRequest(uchar *report, uchar reportId, uchar command, uchar sub, quint16 length)
{
    std::memset(report, 0, ReportLength);
    report[0] = reportId;
    report[2] = command;
    report[3] = sub;
    report[4] = 1;
    report[6] = uchar(length & 0xFF);
    report[7] = uchar(length >> 8);
    setChecksum(report);
}

void buildLinkQuery(uchar *report, uchar reportId)
{
    buildRequest(report, reportId, CMD_MOUSE_LINK_QUERY, 0x00, 1);
}

void buildQuery09(uchar *report, uchar reportId)
{
    buildRequest(report, reportId, CMD_MOUSE_QUERY_09, 0x01, 1);
}

void buildConfigRead(uchar *report, uchar reportId)
{
    buildRequest(report, reportId, CMD_MOUSE_READ_CONFIG, 0x00, 400);
}

void buildCodeRead(uchar *report, uchar reportId)
{
    buildRequest(report, reportId, CMD_MOUSE_READ_CODE, 0x01, 6);
}

quint16 dpiToRaw(int dpi)
{
    // Truncates: 1675 DPI gives 33, which rawToDpi reads back as (33 >> 1) x 100 = 1600.
    return quint16(quint16(dpi) / 50);
}

int rawToDpi(quint16 raw)
{
    return (raw >> 1) * 100;
}

bool inConfigData(const uchar *report, int address, int width)
{
    int length = lengthField(report);
    // Clamped like the checksum length, so a length of 400 allows addresses 8 to 407 and a word
    // starting at 407 is refused.
    if (length > MaxDataLength)
        length = MaxDataLength;
    return address >= 8 && address + width - 1 <= 7 + length;
}

bool patchByte(uchar *report, int address, uchar value)
{
    if (!inConfigData(report, address, 1))
        return false;
    report[address] = value;
    return true;
}

void patchDpiLevels(uchar *report, const DpiConfigRecord &config, const QVector<DpiLevelRecord> &levels,
                    int current, QStringList *skipped)
{
    auto skip = [skipped](const QString &what) {
        if (skipped)
            skipped->append(what);
    };
    const int count = levels.size();
    // Current level in the high nibble, count in the low: level 2 of 5 levels gives 2 x 16 + 5 =
    // 0x25.
    if (!patchByte(report, config.currentDpiAddress, uchar(current * 16 + count)))
        skip(QStringLiteral("CurrntDpi"));
    for (int i = 0; i < count; ++i) {
        const DpiLevelRecord &level = levels.at(i);
        // Levels lie side by side, two bytes each for X and Y and three for colour, so level 3
        // starts at X + 6, Y + 6 and colour + 9.
        const int x = config.dpiXAddress + 2 * i;
        const int y = config.dpiYAddress + 2 * i;
        const int c = config.dpiColorAddress + 3 * i;
        // A negative base address is skipped and named just like one outside the data.
        if (config.dpiXAddress >= 0 && inConfigData(report, x, 2)) {
            const quint16 raw = dpiToRaw(level.X);
            report[x] = uchar(raw & 0xFF);
            report[x + 1] = uchar(raw >> 8);
        } else {
            skip(QStringLiteral("Xs[%1]").arg(i));
        }
        if (config.dpiYAddress >= 0 && inConfigData(report, y, 2)) {
            const quint16 raw = dpiToRaw(level.Y);
            report[y] = uchar(raw & 0xFF);
            report[y + 1] = uchar(raw >> 8);
        } else {
            skip(QStringLiteral("Ys[%1]").arg(i));
        }
        if (config.dpiColorAddress >= 0 && inConfigData(report, c, 3)) {
            report[c] = uchar(level.R);
            report[c + 1] = uchar(level.G);
            report[c + 2] = uchar(level.B);
        } else {
            skip(QStringLiteral("Colors[%1]").arg(i));
        }
    }
}

static uchar byteAt(const uchar *report, int address)
{
    // Negative addresses read as 0 too, since inConfigData needs address >= 8.
    return inConfigData(report, address, 1) ? report[address] : 0;
}

static quint16 wordAt(const uchar *report, int base, int address)
{
    // The base is checked on its own because a negative base plus 2i could still land inside the
    // data for a later level.
    if (base < 0 || !inConfigData(report, address, 2))
        return 0;
    return quint16(report[address] | (report[address + 1] << 8));
}

DpiReading readDpiLevels(const uchar *report, const DpiConfigRecord &config)
{
    DpiReading reading;
    reading.sensor = byteAt(report, config.sensorAddress);
    reading.lift = byteAt(report, config.liftAddress);
    reading.reportRate = byteAt(report, config.reportRateAddress);
    const uchar levelByte = byteAt(report, config.currentDpiAddress);
    // Each nibble is read as a decimal digit: a nibble above 9 reads as 0.
    const int high = levelByte >> 4;
    const int low = levelByte & 0x0F;
    // So 0x25 gives level 2 with five levels, and 0x3A gives level 3 with none.
    reading.currentLevel = uchar(high <= 9 ? high : 0);
    const int count = low <= 9 ? low : 0;
    for (int i = 0; i < count; ++i) {
        DpiLevelRecord level;
        level.X = rawToDpi(wordAt(report, config.dpiXAddress, config.dpiXAddress + 2 * i));
        level.Y = rawToDpi(wordAt(report, config.dpiYAddress, config.dpiYAddress + 2 * i));
        const int c = config.dpiColorAddress + 3 * i;
        if (config.dpiColorAddress >= 0 && inConfigData(report, c, 3)) {
            level.R = report[c];
            level.G = report[c + 1];
            level.B = report[c + 2];
        }
        reading.levels.append(level);
    }
    return reading;
}

QVector<uchar> keyValueBytes(const QString &text)
{
    QString digits = text;
    digits.remove(QStringLiteral("0x"));
    digits.remove(QStringLiteral("0X"));
    // "0x1F" pads to "0000001F", giving 00 00 00 1F; a text longer than eight digits uses only its
    // first eight.
    if (digits.size() < 8)
        digits = QString(8 - digits.size(), QLatin1Char('0')) + digits;
    QVector<uchar> bytes;
    for (int i = 0; i < 8; i += 2) {
        bool ok = false;
        const uint value = digits.mid(i, 2).toUInt(&ok, 16);
        bytes.append(ok ? uchar(value) : uchar(0));
    }
    return bytes;
}

void buildKeyMap(uchar *report, uchar reportId, const QMap<quint16, QString> &keys, QList<quint16> *skipped)
{
    std::memset(report, 0, ReportLength);
    report[0] = reportId;
    report[2] = CMD_MOUSE_WRITE_KEYS;
    report[4] = 1;
    report[6] = 72;
    // Computed before any write so a misplaced entry never overwrites a neighbour's four bytes.
    const QList<quint16> misplaced = misplacedKeyAddresses(keys);
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        if (misplaced.contains(it.key()))
            continue;
        const QVector<uchar> bytes = keyValueBytes(it.value());
        for (int i = 0; i < 4; ++i)
            report[it.key() + i] = bytes.at(i);
    }
    if (skipped)
        skipped->append(misplaced);
    setChecksum(report);
}

QList<quint16> misplacedKeyAddresses(const QMap<quint16, QString> &keys)
{
    // A button's four bytes never overwrite part of another's: an address that falls inside the
    // button before it (a damaged layout) is left out, so that button keeps the code it shows.
    QList<quint16> misplaced;
    int freeFrom = 8;
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        const int address = it.key();
        // Keys 8, 10 and 12 keep 8 and 12 and drop 10, which lies below freeFrom 12; a dropped key
        // does not move freeFrom.
        if (address < freeFrom || address > ReportLength - 4) {
            misplaced.append(it.key());
            continue;
        }
        freeFrom = address + 4;
    }
    return misplaced;
}

QVector<MacroReport> buildMacroReports(const QByteArray &stream, uchar reportId, bool *refused)
{
    if (refused)
        *refused = false;
    QVector<MacroReport> reports;
    if (stream.isEmpty())
        return reports;
    const auto finish = [reportId](QByteArray &report) {
        report[0] = char(reportId);
        report[2] = char(CMD_MOUSE_WRITE_MACROS);
        setChecksum(reinterpret_cast<uchar *>(report.data()));
    };
    // The stream is copied from byte 0 with its own header bytes 4-7 kept; bytes 0, 1 and 2 are
    // then overwritten with the report id, checksum and command.
    if (stream.size() <= ReportLength) {
        MacroReport single;
        single.bytes = QByteArray(ReportLength, '\0');
        single.bytes.replace(0, stream.size(), stream);
        finish(single.bytes);
        single.pauseAfterMs = MacroPauseMs;
        reports.append(single);
        return reports;
    }
    // The 8-byte stream header is dropped and each chunk's bytes 4-7 are rebuilt from count, index
    // and length.
    const QByteArray payload = stream.mid(8);
    const int full = payload.size() / MacroChunkData;
    const int rest = payload.size() % MacroChunkData;
    // 4,608 payload bytes give 9 full chunks and are refused; 4,607 give 8 full plus a 511-byte
    // partial, 9 reports.
    if (full > MaxMacroFullChunks) {
        if (refused)
            *refused = true;
        return reports;
    }
    const int count = full + (rest > 0 ? 1 : 0);
    for (int i = 0; i < count; ++i) {
        MacroReport chunk;
        chunk.bytes = QByteArray(ReportLength, '\0');
        chunk.bytes[4] = char(count);
        chunk.bytes[5] = char(i);
        // Bytes 6-7 say 512 even for the short last chunk, whose unused bytes stay zero.
        chunk.bytes[6] = char(MacroChunkData & 0xFF);
        chunk.bytes[7] = char(MacroChunkData >> 8);
        const QByteArray data = payload.mid(i * MacroChunkData, MacroChunkData);
        chunk.bytes.replace(8, data.size(), data);
        finish(chunk.bytes);
        // Only a partial last chunk has i == full; without a remainder no chunk pauses.
        if (i == full)
            chunk.pauseBeforeMs = MacroPauseMs;
        reports.append(chunk);
    }
    return reports;
}

} // namespace MouseProtocol
