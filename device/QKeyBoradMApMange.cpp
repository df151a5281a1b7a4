/*
 * Holds one 1,190-byte area split into three images: bytes 0 to 149 are the configuration image,
 * 150 to 669 the DIY colour map and 670 to 1189 the base colour map, so the two 520-byte maps end
 * exactly at AreaLength. The setters fill these images from device data, and the copy functions
 * hand out zero-filled malloc'ed buffers of them. setKeyEffects swaps in the effect table read
 * from a product's layout file. The report builders use that table to patch a copy of an image and
 * write the copy back, so the cache tracks what was last sent.
 */
#include "QKeyBoradMApMange.h"

#include "HID_API.h"
#include "base/CommonHelpers.h"

#include <QStringList>

#include <cstdlib>
#include <cstring>

#include "device/files/By_KeyBord_Key_Info_toXml.h"

namespace {
// The one effect code for which the builders write 1 at Typ_Index; every other code writes 0
// there.
constexpr short SelfDefinedEffect = 97;
}

QKeyBoradMApMange::QKeyBoradMApMange()
{
    // Zeroed so that copies taken before any device data arrives read as zeros.
    std::memset(m_area, 0, sizeof m_area);
}

QKeyBoradMApMange::~QKeyBoradMApMange() = default;

uchar *QKeyBoradMApMange::allocZeroed(int size)
{
    // calloc zero-fills, so every byte a copy function does not write is 0; callers release with
    // free().
    return static_cast<uchar *>(std::calloc(size_t(size), 1));
}

uchar *QKeyBoradMApMange::copyConfigBlock(int len)
{
    if (len <= 0 || len > AreaLength)
        return nullptr;
    uchar *copy = allocZeroed(len);
    if (!copy)
        return nullptr;
    // The lock is taken only after allocating, so a failed calloc returns without touching the
    // cache.
    QMutexLocker locker(&m_lock);
    std::memcpy(copy, m_area, size_t(len));
    return copy;
}

void QKeyBoradMApMange::setConfigBlock(uchar *src, int len, bool release)
{
    // Always copies ConfigLength bytes, so `src` must hold at least 150.
    Q_UNUSED(len) // the image is always the first 150 bytes of a configuration report
    if (!src)
        return;
    {
        QMutexLocker locker(&m_lock);
        std::memcpy(m_area, src, ConfigLength);
    }
    if (release)
        std::free(src);
}

uchar *QKeyBoradMApMange::copyDiyColorMap(int len)
{
    // Reads from DiyOffset: 520 covers the DIY map only, while 1,040 (1190 - 150) also takes the
    // whole base map that follows it.
    if (len <= 420 || len > AreaLength - DiyOffset)
        return nullptr;
    uchar *copy = allocZeroed(len);
    if (!copy)
        return nullptr;
    QMutexLocker locker(&m_lock);
    std::memcpy(copy, m_area + DiyOffset, size_t(len));
    return copy;
}

int QKeyBoradMApMange::setDiyColorMap(uchar *src, int len, bool release)
{
    return replaceMap(DiyOffset, src, len, release);
}

int QKeyBoradMApMange::setBaseColorMap(uchar *src, int len, bool release)
{
    return replaceMap(BaseOffset, src, len, release);
}

int QKeyBoradMApMange::replaceMap(int offset, uchar *src, int len, bool release)
{
    int copied = 0;
    {
        QMutexLocker locker(&m_lock);
        // The whole 520-byte map is cleared first, so a short `src` leaves zeros after it, and a
        // null `src` or a `len` of 0 or less clears the map and returns 0; a `len` of 600 copies
        // 520.
        std::memset(m_area + offset, 0, MapLength);
        if (src && len > 0) {
            copied = qMin(len, MapLength);
            std::memcpy(m_area + offset, src, size_t(copied));
        }
    }
    // Freed after the lock is released.
    if (release && src)
        std::free(src);
    return copied;
}

uchar *QKeyBoradMApMange::copyConfigParams(int size)
{
    // Only the first 150 bytes come from the cache; the rest stay zero and are not the DIY image.
    if (size <= ConfigLength)
        return nullptr;
    uchar *copy = allocZeroed(size);
    if (!copy)
        return nullptr;
    QMutexLocker locker(&m_lock);
    std::memcpy(copy, m_area, ConfigLength);
    return copy;
}

// The speed byte and the brightness byte after it must both lie in the configuration data
// (bytes 8 to 135).
bool QKeyBoradMApMange::speedOffsetUsable(short offset)
{
    return offset >= 8 && offset <= 134;
}

// R, G, B must lie in the base map's data (bytes 8 to 511).
bool QKeyBoradMApMange::colourOffsetUsable(short offset)
{
    return offset >= 8 && offset <= 509;
}

bool QKeyBoradMApMange::typIndexUsable() const
{
    // Same bounds as a speed offset, because both Typ_Index and the byte after it are used.
    return m_typIndex >= 8 && m_typIndex <= 134;
}

QKeyBoradMApMange::Effect QKeyBoradMApMange::effectOf(short code) const
{
    // An unknown code gives speedOffset -1 and colourOffset 0, which both usable checks reject,
    // and modelCode 0.
    return m_effects.value(code, Effect());
}

bool QKeyBoradMApMange::readEffectSettings(short code, uchar *speed, uchar *brightness, bool *multiColour, uchar *R,
                                           uchar *G, uchar *B)
{
    QMutexLocker locker(&m_lock);
    // Unknown effect: the outputs are left untouched.
    if (!m_effects.contains(code))
        return false;
    const Effect effect = m_effects.value(code);
    uchar s = 0, bright = 0, r = 0, g = 0, b = 0;
    bool multi = false;
    if (speedOffsetUsable(effect.speedOffset)) {
        s = m_area[effect.speedOffset];
        const uchar next = m_area[effect.speedOffset + 1];
        // The byte is read as two hexadecimal digits, each taken as a decimal digit: a-f read 0.
        const int high = next >> 4;
        const int low = next & 0x0F;
        bright = uchar(high <= 9 ? high : 0);
        multi = (low <= 9 ? low : 0) != 0;
    }
    if (colourOffsetUsable(effect.colourOffset)) {
        // Colour offsets count from the start of the base map, not from the area.
        const uchar *base = m_area + BaseOffset;
        r = base[effect.colourOffset];
        g = base[effect.colourOffset + 1];
        b = base[effect.colourOffset + 2];
    }
    if (speed)
        *speed = s;
    if (brightness)
        *brightness = bright;
    if (multiColour)
        *multiColour = multi;
    if (R)
        *R = r;
    if (G)
        *G = g;
    if (B)
        *B = b;
    return true;
}

short QKeyBoradMApMange::currentEffectCode()
{
    QMutexLocker locker(&m_lock);
    if (!typIndexUsable())
        return -1;
    // The configuration keeps the current model code in the byte after Typ_Index; the QMap
    // iterates in ascending key order.
    const uchar current = m_area[m_typIndex + 1];
    for (auto it = m_effects.cbegin(); it != m_effects.cend(); ++it) {
        if (it.value().modelCode == current)
            return it.key();
    }
    return -1;
}

void QKeyBoradMApMange::loadKeyEffects(const QString &name)
{
    // Start values that stay in place if the reader does not write these outputs.
    short typIndex = 17;
    uchar diyNum = 126;
    QList<KeyEffectRecord> effects;
    const QString path = QStringLiteral("%1/Products/%2/%2_KeyBoed.xml").arg(appDirPath(), name);
    By_KeyBord_Key_Info_toXml reader;
    QString infoName, infoId, images, audioEffects, layerTexts;
    QMap<uchar, KeyEffectRecord> table;
    uchar displayModel = 0;
    KeyboardModeParams modeParams;
    bool modeParamsFound = false;
    By_KeyBord_Key_Info_toXml::KeyLayoutMap keys =
        reader.readKeyboardLayout(path, &infoName, &infoId, &images, &audioEffects, &layerTexts, &typIndex, &table,
                                  &diyNum, &displayModel, &modeParams, &modeParamsFound);
    // Only the effect table, Typ_Index, DiyNum and the mode parameters are kept; the layout map is
    // released at once.
    By_KeyBord_Key_Info_toXml::freeKeyLayoutMap(keys);
    // The keyboard system page finds the Windows/Mac mode byte through the device list page.
    if (modeParamsFound) {
        if (HID_API *api = GETUSBINSTANCE())
            api->setKeyLayoutParameters(modeParams.ios, modeParams.Mac, modeParams.Win);
    }
    effects = table.values();
    setKeyEffects(typIndex, diyNum, effects);
}

void QKeyBoradMApMange::setKeyEffects(short typIndex, uchar diyNum, const QList<KeyEffectRecord> &effects)
{
    QStringList outside;
    QMap<short, Effect> table;
    // An out-of-range Typ_Index is still stored; typIndexUsable rejects it wherever it is used.
    if (!(typIndex >= 8 && typIndex <= 134))
        outside << QStringLiteral("Typ_Index %1").arg(typIndex);
    for (const KeyEffectRecord &record : effects) {
        Effect effect;
        effect.speedOffset = record.luminance_Speedindex;
        effect.colourOffset = record.Colour_Index;
        effect.modelCode = short(record.ModelCode);
        // A repeated NameCode replaces the earlier record.
        table.insert(short(record.NameCode), effect);
        // A negative speed offset, or a colour offset of 0 or less, means "no such setting" and is
        // not logged.
        if (effect.speedOffset >= 0 && !speedOffsetUsable(effect.speedOffset))
            outside << QStringLiteral("luminance_Speedindex %1 of effect %2").arg(effect.speedOffset).arg(record.NameCode);
        if (effect.colourOffset > 0 && !colourOffsetUsable(effect.colourOffset))
            outside << QStringLiteral("Colour_Index %1 of effect %2").arg(effect.colourOffset).arg(record.NameCode);
    }
    {
        // The table is built outside the lock and swapped in under it, so readers see the old or
        // the new layout whole.
        QMutexLocker locker(&m_lock);
        m_typIndex = typIndex;
        m_diyNum = diyNum;
        m_effects = table;
    }
    // Offsets outside the images are treated as "no such setting"; say so once per layout.
    if (!outside.isEmpty())
        writeLog(QStringLiteral("key layout offsets outside the images, ignored: %1").arg(outside.join(QStringLiteral(", "))));
}

uchar *QKeyBoradMApMange::buildLightModelReport(short code, int speed, int brightness)
{
    uchar *report = allocZeroed(MapLength);
    if (!report)
        return nullptr;
    QMutexLocker locker(&m_lock);
    const Effect effect = effectOf(code);
    std::memcpy(report, m_area, ConfigLength);
    // Byte 1 becomes 4 in the report and, through the copy-back below, in the cached configuration
    // too.
    report[1] = 0x04;
    if (typIndexUsable()) {
        report[m_typIndex] = code == SelfDefinedEffect ? 1 : 0;
        report[m_typIndex + 1] = uchar(effect.modelCode);
    }
    if (speedOffsetUsable(effect.speedOffset)) {
        if (speed >= 0)
            report[effect.speedOffset] = uchar(speed);
        if (brightness >= 0) {
            // Brightness goes in the high nibble, keeping the multicolour nibble: brightness 3 on
            // 0x07 gives 0x37. Values above 15 lose their high bits in the uchar.
            uchar &next = report[effect.speedOffset + 1];
            next = uchar((brightness << 4) | (next & 0x0F));
        }
    }
    std::memcpy(m_area, report, ConfigLength);
    return report;
}

uchar *QKeyBoradMApMange::buildMultiColourReport(short code, bool on)
{
    uchar *report = allocZeroed(MapLength);
    if (!report)
        return nullptr;
    QMutexLocker locker(&m_lock);
    const Effect effect = effectOf(code);
    std::memcpy(report, m_area, ConfigLength);
    report[1] = 0x04;
    if (speedOffsetUsable(effect.speedOffset)) {
        uchar &next = report[effect.speedOffset + 1];
        // The low nibble becomes 7 or 0; readEffectSettings reads any non-zero digit up to 9 as
        // multicolour on.
        next = uchar((next & 0xF0) | (on ? 7 : 0));
    }
    if (typIndexUsable()) {
        report[m_typIndex] = code == SelfDefinedEffect ? 1 : 0;
        report[m_typIndex + 1] = uchar(effect.modelCode);
    }
    std::memcpy(m_area, report, ConfigLength);
    return report;
}

uchar *QKeyBoradMApMange::buildBaseColorReport(short code, int R, int G, int B)
{
    QMutexLocker locker(&m_lock);
    const Effect effect = effectOf(code);
    // Checked before allocating: an effect without a colour returns null and leaves the cache as
    // it was.
    if (effect.colourOffset == 0)
        return nullptr;
    uchar *report = allocZeroed(MapLength);
    if (!report)
        return nullptr;
    std::memcpy(report, m_area + BaseOffset, MapLength);
    // Byte 1 becomes 0x0A in the report and in the cached base map.
    report[1] = 0x0A;
    // Black (or the -1s of a multicolour change) leaves the cached colour as it is.
    if (R + G + B > 0 && colourOffsetUsable(effect.colourOffset)) {
        report[effect.colourOffset] = uchar(R);
        report[effect.colourOffset + 1] = uchar(G);
        report[effect.colourOffset + 2] = uchar(B);
    }
    std::memcpy(m_area + BaseOffset, report, MapLength);
    return report;
}

short QKeyBoradMApMange::typIndex() const
{
    QMutexLocker locker(&m_lock);
    // Read under the same lock that setKeyEffects writes it under.
    return m_typIndex;
}

uchar QKeyBoradMApMange::diyNum() const
{
    QMutexLocker locker(&m_lock);
    return m_diyNum;
}
