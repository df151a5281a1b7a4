/*
 * Builds the lighting preview of a keyboard effect one tick at a time. loadEffectConfig reads the
 * effect's key groups from its section of the settings file (a count under Index_numble, light
 * offsets under RowButton_1, RowButton_2 and on). tick hands the effect to a generator that fills
 * a PreviewTick and advances the state kept for the next tick: levels, positions, a rotating
 * palette, raindrops and stars. A tick yields a pause and either a whole 520-byte frame with one
 * alpha, freed by the PreviewTick unless takeFrame hands it out, or a list of keys, each with its
 * own alpha.
 */
#include "PreviewGenerators.h"

#include <QSettings>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// At most this many drops fall at once; tickRaindrops tops the set up to it each tick.
constexpr int MaxRaindrops = 10;
// At most this many keys twinkle at once.
constexpr int MaxStars = 35;
constexpr int StarsAlpha = 180;
// The pause after each FIXED_ON frame, in ms; unlike the other effects it does not follow the
// speed.
constexpr int FixedOnPauseMs = 200;
// The most key groups an effect reads. The generators count groups in a byte, and a damaged
// count (a billion) read row by row held the GUI thread and its memory without end.
constexpr int MostGroups = 255;

// Every maximum with the floor of 10 is taken in signed 16-bit arithmetic, as the display's
// alphas always were.
int floorAlpha(int value)
{
    // With luminance 1 and level 0, tickRespire gives 25 - 100 + 0 = -75, which reads 10 here.
    return std::max<qint16>(10, qint16(value));
}

// The caller owns the returned settings and must delete them.
QSettings *openIni(const QString &path)
{
    auto *settings = new QSettings(path, QSettings::IniFormat);
    settings->setIniCodec("utf-8");
    return settings;
}

} // namespace

// The frame comes from calloc, so free releases it; a frame already handed out by takeFrame is no
// longer freed here.
PreviewTick::~PreviewTick()
{
    std::free(frame);
}

// The caller now owns the frame and must release it with std::free.
uchar *PreviewTick::takeFrame()
{
    uchar *f = frame;
    frame = nullptr;
    return f;
}

PreviewGenerators::KeyCollector::KeyCollector(PreviewKeyFrame &frame)
    : m_frame(frame)
{
    // -1 in a slot: that light offset has no entry in the frame's key list yet.
    m_slot.fill(-1);
}

PreviewGenerators::KeyCollector::~KeyCollector() = default;

void PreviewGenerators::KeyCollector::set(int offset, const QColor &colour, int alpha)
{
    // Unusable offsets are dropped, so any offset used here lies between 1 and 517.
    if (!lightOffsetUsable(offset))
        return;
    // The display takes the low 8 bits of the alpha.
    const PreviewKeyColour entry{ushort(offset), uchar(colour.red()), uchar(colour.green()), uchar(colour.blue()),
                                 uchar(alpha & 0xFF)};
    // Each offset keeps one entry, overwritten in place: set(30, red, 100) then set(30, blue, 300)
    // leaves one entry, blue with alpha 44.
    short &slot = m_slot[size_t(offset)];
    if (slot < 0) {
        slot = short(m_frame.keys.size());
        m_frame.keys.append(entry);
    } else {
        m_frame.keys[slot] = entry;
    }
}

PreviewGenerators::PreviewGenerators()
    : m_random(QRandomGenerator::securelySeeded())
{
}

PreviewGenerators::~PreviewGenerators()
{
    freeData();
}

QVector<QColor> PreviewGenerators::eighteenColours()
{
    return {QColor(255, 0, 10),   QColor(255, 37, 0),  QColor(255, 0, 10),  QColor(255, 103, 0), QColor(255, 224, 15),
            QColor(255, 225, 0),  QColor(197, 255, 0), QColor(124, 255, 0), QColor(55, 255, 0),  QColor(0, 255, 2),
            QColor(0, 255, 62),   QColor(0, 255, 140), QColor(0, 255, 221), QColor(0, 212, 255), QColor(0, 151, 255),
            QColor(0, 71, 255),   QColor(7, 0, 255),   QColor(141, 0, 255)};
}

QVector<QColor> PreviewGenerators::rainbowColours()
{
    return {QColor(255, 0, 0),   QColor(255, 69, 0), QColor(255, 255, 127), QColor(0, 255, 0),
            QColor(0, 255, 123), QColor(198, 0, 220), QColor(253, 84, 253)};
}

void PreviewGenerators::setParams(bool multiColour, int speed, int luminance, uchar R, uchar G, uchar B)
{
    m_multiColour = multiColour;
    m_red = R;
    m_green = G;
    m_blue = B;
    setSpeedLuminance(speed, luminance);
}

void PreviewGenerators::setSpeedLuminance(int speed, int luminance)
{
    // Kept within 1 to 4, so (5 - speed) * 30 pauses 30 to 120 ms; a speed of 9 reads 4.
    m_speed = std::clamp(speed, 1, 4);
    m_luminance = std::clamp(luminance, 1, 4);
}

int PreviewGenerators::clampedSpeed() const
{
    return m_speed.load();
}

int PreviewGenerators::clampedLuminance() const
{
    return m_luminance.load();
}

void PreviewGenerators::resetForEffect(int code)
{
    // Codes not listed keep their state. The palette is copied afresh because the ticks rotate it,
    // and a head or position of -1 makes the first tick's step reach 0.
    switch (code) {
    case EffectRespire:
        m_level = 0;
        m_direction = true;
        break;
    case EffectRainbow:
        m_level = 0;
        m_direction = true;
        m_colourIndex = 0;
        break;
    case EffectRaindrops:
    case EffectRetroSnake:
        m_snakeHead = -1;
        m_direction = true;
        m_palette = eighteenColours();
        break;
    case EffectNeonStream:
    case EffectSineWave:
    case EffectRotatingWindmill:
    case EffectBlossoming:
        m_sineDirection = true;
        m_sinePos = -1;
        m_sineLeadPos = -1;
        m_direction = true;
        m_palette = eighteenColours();
        break;
    case EffectColorfulWaterfall:
        m_sineDirection = true;
        m_sinePos = -1;
        m_sineLeadPos = -1;
        m_direction = true;
        m_palette = eighteenColours().mid(0, 7);
        break;
    default:
        break;
    }
}

void PreviewGenerators::freeData()
{
    // Clears the loaded groups and the drops and stars under way; palette and levels are left to
    // resetForEffect.
    m_raindropGroups.clear();
    m_neonGroups.clear();
    m_sineColumns.clear();
    m_windmillGroups.clear();
    m_waterfallGroups.clear();
    m_blossomGroups.clear();
    m_snakePathA.clear();
    m_snakePathB.clear();
    m_starCandidates.clear();
    m_raindrops.clear();
    m_stars.clear();
    std::free(m_standardMap);
    m_standardMap = nullptr;
}

bool PreviewGenerators::loadEffectConfig(const QString &iniPath, int code)
{
    // Clearing first keeps the previous effect's groups from staying behind; the result says
    // whether the effect has something to preview.
    freeData();
    return readEffectGroups(iniPath, code);
}

QVector<ushort> PreviewGenerators::readRow(const QString &value)
{
    QVector<ushort> row;
    // Empty parts are kept so every entry stays at its position: "1,,x,40" gives 1, 0, 0, 40.
    const QStringList parts = value.split(QLatin1Char(','), Qt::KeepEmptyParts);
    row.reserve(parts.size());
    for (const QString &part : parts)
        row.append(part.toUShort(nullptr, 10)); // empty or not a number: 0, no key
    return row;
}

QVector<QVector<ushort>> PreviewGenerators::readGroups(QSettings &settings, const QString &section, int count,
                                                       bool keysOnce)
{
    QVector<QVector<ushort>> groups;
    // Rows RowButton_1 to RowButton_count in order; a missing row reads as empty text, so as the
    // single entry 0, a group without keys.
    for (int i = 1; i <= count; ++i) {
        const QVector<ushort> row = readRow(settings.value(QStringLiteral("%1/RowButton_%2").arg(section).arg(i)).toString());
        groups.append(keysOnce ? eachOnce(row) : row);
    }
    return groups;
}

// The entries in their order, each value at its first place only. For the effects that light all
// keys of a group alike (and for the star candidates) a repeat changes nothing shown, but a table
// repeating its keys thousands of times made every tick work through each repeat.
QVector<ushort> PreviewGenerators::eachOnce(const QVector<ushort> &row)
{
    // One flag for every ushort value, so any offset indexes it: {5, 7, 5, 0, 7} gives {5, 7, 0}.
    std::vector<bool> seen(0x10000, false);
    QVector<ushort> out;
    for (ushort offset : row) {
        if (seen[offset])
            continue;
        seen[offset] = true;
        out.append(offset);
    }
    return out;
}

bool PreviewGenerators::readEffectGroups(const QString &iniPath, int code)
{
    const QString section = LightEffectNames::effectSectionName(code);
    // No file to read (no product open): every effect but FIXED_ON reads as without preview.
    QSettings *settings = iniPath.isEmpty() ? nullptr : openIni(iniPath);
    const auto finish = [&](bool result) {
        delete settings;
        return result;
    };
    // A missing, non-numeric or negative Index_numble leaves count below 1; a large one is capped
    // before any row is read.
    const int count = settings && !section.isEmpty()
                          ? std::min(settings->value(section + QStringLiteral("/Index_numble")).toInt(), MostGroups)
                          : 0;
    switch (code) {
    // FIXED_ON always previews; without a file it gets an all-zero map so a multicolour frame can
    // still be copied.
    case EffectFixedOn:
        if (settings)
            loadStandardColorMap(*settings);
        else if (!m_standardMap)
            m_standardMap = newFrame();
        return finish(true);
    case EffectRespire:
        if (settings)
            loadStandardColorMap(*settings);
        return finish(count >= 1);
    case EffectRainbow:
    // These read no rows here; the result only tells whether their section lists a group.
    case EffectFlashAway:
    case EffectRainbowWheel:
    case EffectRipplesShining:
    case EffectShadowDisappear:
    case EffectReaction:
        return finish(count >= 1);
    default:
        break;
    }
    if (!isGroupEffect(code))
        return finish(true);
    // count is 0 whenever settings is null, so past this check settings can be used.
    if (count < 1)
        return finish(false);
    switch (code) {
    case EffectRaindrops:
        m_raindrops.clear();
        m_raindropGroups = readGroups(*settings, section, count);
        break;
    case EffectStarsTwinkle: {
        m_starCandidates.clear();
        m_stars.clear();
        // Only the first row is read, whatever the count; spaces and line breaks go before
        // splitting, repeats after.
        QString value = settings->value(section + QStringLiteral("/RowButton_1")).toString();
        value.remove(QLatin1Char(' ')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        m_starCandidates = eachOnce(readRow(value));
        break;
    }
    case EffectRetroSnake:
        // Repeats are kept, since each entry is one step of the snake's path.
        m_snakePathA = readRow(settings->value(section + QStringLiteral("/RowButton_1")).toString());
        m_snakePathB = readRow(settings->value(section + QStringLiteral("/RowButton_2")).toString());
        break;
    case EffectNeonStream:
        m_neonGroups = readGroups(*settings, section, count);
        break;
    case EffectSineWave:
        m_sineColumns = readGroups(*settings, section, count);
        break;
    case EffectRotatingWindmill:
        // These light all keys of a group alike, so repeats are dropped; raindrops, neon and sine
        // use positions in a row and keep them.
        m_windmillGroups = readGroups(*settings, section, count, true);
        break;
    case EffectColorfulWaterfall:
        m_waterfallGroups = readGroups(*settings, section, count, true);
        break;
    case EffectBlossoming:
        m_blossomGroups = readGroups(*settings, section, count, true);
        break;
    default:
        break;
    }
    return finish(true);
}

void PreviewGenerators::loadStandardColorMap(QSettings &settings)
{
    if (m_standardMap)
        return;
    // Allocated before the value is checked, so an empty Buffs still leaves an all-zero map.
    m_standardMap = newFrame();
    QString value = settings.value(QStringLiteral("STANDARMCOLOURMAP/Buffs")).toString();
    value.remove(QLatin1Char(' ')).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    if (value.isEmpty())
        return;
    const QStringList parts = value.split(QLatin1Char(','), Qt::KeepEmptyParts);
    // Entries past the frame length are ignored; each is hexadecimal and keeps its low byte:
    // "ff,1ff,zz" gives 255, 255, 0.
    const int n = std::min<int>(parts.size(), KeyColorFrameLength);
    for (int i = 0; i < n; ++i)
        m_standardMap[i] = uchar(parts.at(i).toUInt(nullptr, 16) & 0xFF);
}

bool PreviewGenerators::isGroupEffect(int code)
{
    // These take their keys from the rows of their section; tick reloads them once no usable key
    // is left.
    switch (code) {
    case EffectRaindrops:
    case EffectStarsTwinkle:
    case EffectRetroSnake:
    case EffectNeonStream:
    case EffectSineWave:
    case EffectRotatingWindmill:
    case EffectColorfulWaterfall:
    case EffectBlossoming:
        return true;
    default:
        return false;
    }
}

const QVector<QVector<ushort>> &PreviewGenerators::groups(int code) const
{
    // STARS_TWINKLE and RETRO_SNAKE keep their keys in other fields, so they get this empty list
    // too.
    static const QVector<QVector<ushort>> none;
    switch (code) {
    case EffectRaindrops:
        return m_raindropGroups;
    case EffectNeonStream:
        return m_neonGroups;
    case EffectSineWave:
        return m_sineColumns;
    case EffectRotatingWindmill:
        return m_windmillGroups;
    case EffectColorfulWaterfall:
        return m_waterfallGroups;
    case EffectBlossoming:
        return m_blossomGroups;
    default:
        return none;
    }
}

bool PreviewGenerators::groupsEmpty(int code) const
{
    // With no groups at all, all_of gives true, so an effect cleared by freeData reads as empty.
    const auto noKey = [](const QVector<ushort> &row) {
        return std::none_of(row.begin(), row.end(), [](ushort o) { return lightOffsetUsable(o); });
    };
    switch (code) {
    case EffectStarsTwinkle:
        return noKey(m_starCandidates);
    case EffectRetroSnake:
        return noKey(m_snakePathA) && noKey(m_snakePathB);
    default: {
        const QVector<QVector<ushort>> &g = groups(code);
        return std::all_of(g.begin(), g.end(), noKey);
    }
    }
}

QColor PreviewGenerators::single() const
{
    return QColor(m_red.load(), m_green.load(), m_blue.load());
}

// A group beyond the palette repeats it from the start, so every group keeps a colour.
QColor PreviewGenerators::paletteAt(int index) const
{
    // With 18 colours, group 20 takes index 2; an empty palette gives black.
    if (m_palette.isEmpty())
        return QColor(0, 0, 0);
    return m_palette.at(index % m_palette.size());
}

uchar *PreviewGenerators::newFrame()
{
    return static_cast<uchar *>(std::calloc(KeyColorFrameLength, 1));
}

void PreviewGenerators::fillKeys(uchar *frame, const QVector<ushort> &keys, const QColor &colour) const
{
    for (ushort offset : keys) {
        if (!lightOffsetUsable(offset))
            continue;
        frame[offset] = uchar(colour.red());
        frame[offset + 1] = uchar(colour.green());
        frame[offset + 2] = uchar(colour.blue());
    }
}

uchar *PreviewGenerators::fixedFrame(const QVector<ushort> &keys) const
{
    // Multicolour copies the whole standard map and gives null when none is loaded; single colour
    // lights only the listed keys.
    if (m_multiColour.load()) {
        if (!m_standardMap)
            return nullptr;
        uchar *frame = newFrame();
        std::memcpy(frame, m_standardMap, KeyColorFrameLength);
        return frame;
    }
    uchar *frame = newFrame();
    fillKeys(frame, keys, single());
    return frame;
}

// {a, b, c} becomes {c, a, b}: the colour of group g moves to group g + 1 on each call.
void PreviewGenerators::rotateLastToFront()
{
    if (!m_palette.isEmpty())
        m_palette.prepend(m_palette.takeLast());
}

void PreviewGenerators::tick(int code, const QVector<ushort> &keys, const QString &iniPath, PreviewTick &out)
{
    if (keys.isEmpty())
        return;
    // With no usable key loaded, the tick only reloads: a failed load stops the preview, a good
    // one draws from the next tick.
    if (isGroupEffect(code) && groupsEmpty(code)) {
        if (!loadEffectConfig(iniPath, code))
            out.stop = true;
        return;
    }
    switch (code) {
    case EffectFixedOn:
        tickFixedOn(keys, out);
        break;
    case EffectRespire:
        tickRespire(keys, out);
        break;
    case EffectRainbow:
        tickRainbow(keys, out);
        break;
    case EffectRaindrops:
        tickRaindrops(out);
        break;
    case EffectStarsTwinkle:
        tickStars(out);
        break;
    case EffectRetroSnake:
        tickSnake(out);
        break;
    case EffectNeonStream:
        tickNeon(out);
        break;
    case EffectSineWave:
        tickSine(out);
        break;
    case EffectRotatingWindmill:
        tickRotating(m_windmillGroups, out);
        break;
    case EffectColorfulWaterfall:
        tickWaterfall(out);
        break;
    case EffectBlossoming:
        tickRotating(m_blossomGroups, out);
        break;
    case EffectSelfDefine:
    case EffectLightOff:
        out.stop = true;
        break;
    default:
        break; // no generator: nothing is drawn
    }
}

void PreviewGenerators::tickFixedOn(const QVector<ushort> &keys, PreviewTick &out)
{
    out.hasFrame = true;
    out.frame = fixedFrame(keys);
    // Luminance 1 to 4 gives alpha 90 to 180.
    out.frameAlpha = uchar((clampedLuminance() + 2) * 30);
    out.pauseMs = FixedOnPauseMs;
}

// Moves the breathing level by 3 and turns at the ends; true when it turned (went past an end).
static bool stepLevel(qint16 &level, bool &direction)
{
    // True on every step landing below 10 or above 180: from 0 upward, 3, 6 and 9 each return
    // true, and 183 turns it down.
    level = qint16(level + (direction ? 3 : -3));
    if (level < 10) {
        direction = true;
        return true;
    }
    if (level > 180) {
        direction = false;
        return true;
    }
    return false;
}

void PreviewGenerators::tickRespire(const QVector<ushort> &keys, PreviewTick &out)
{
    out.pauseFirst = true;
    out.pauseMs = (5 - clampedSpeed()) * 30;
    out.hasFrame = true;
    // The level steps after the frame, so the first frame after a reset uses level 0.
    out.frameAlpha = uchar(floorAlpha(25 * clampedLuminance() - 100 + m_level));
    out.frame = fixedFrame(keys);
    stepLevel(m_level, m_direction);
}

void PreviewGenerators::tickRainbow(const QVector<ushort> &keys, PreviewTick &out)
{
    const QVector<QColor> list = rainbowColours();
    if (m_colourIndex >= list.size())
        m_colourIndex = 0;
    out.pauseFirst = true;
    out.pauseMs = (5 - clampedSpeed()) * 30;
    out.hasFrame = true;
    out.frameAlpha = uchar(floorAlpha(35 * clampedLuminance() - 140 + m_level));
    out.frame = newFrame();
    fillKeys(out.frame, keys, list.at(m_colourIndex));
    if (stepLevel(m_level, m_direction))
        ++m_colourIndex;
}

void PreviewGenerators::tickRaindrops(PreviewTick &out)
{
    const int groupCount = m_raindropGroups.size();
    // Drops are keyed by one byte: groups past the 256th can never get one.
    const int reachable = std::min(groupCount, 256);
    // At most one drop per group: with 3 groups the loop stops at 3 drops.
    while (m_raindrops.size() < MaxRaindrops && m_raindrops.size() < reachable) {
        // The index is cut to a byte: with 300 groups a draw of 299 wraps to 43.
        const uchar j = uchar(m_random.bounded(groupCount));
        if (m_raindrops.contains(j))
            continue;
        RaindropRecord drop;
        if (m_multiColour.load() && !m_palette.isEmpty()) {
            // The front colour goes to the back, so successive drops get successive colours.
            drop.colour = m_palette.first();
            m_palette.append(m_palette.takeFirst());
        } else {
            drop.colour = single();
        }
        drop.keys = m_raindropGroups.at(j);
        m_raindrops.insert(j, drop);
    }

    out.frame = newFrame();
    for (auto it = m_raindrops.begin(); it != m_raindrops.end();) {
        RaindropRecord &drop = it.value();
        const uchar n = uchar(drop.keys.size());
        drop.colours = QVector<QColor>(n, QColor(0, 0, 0));
        const QColor &c = drop.colour;
        // The key at step shows at 70% and the next one fully: a drop over 4 keys is drawn on
        // three ticks and removed on the fourth.
        if (drop.step < n)
            drop.colours[drop.step] = QColor(int(c.red() * 0.7), int(c.green() * 0.7), int(c.blue() * 0.7));
        if (drop.step + 1 < n)
            drop.colours[drop.step + 1] = c;
        ++drop.step;
        if (drop.step == n) {
            it = m_raindrops.erase(it);
            continue;
        }
        for (int i = 0; i < n; ++i) {
            const ushort offset = drop.keys.at(i);
            if (!lightOffsetUsable(offset))
                continue;
            out.frame[offset] = uchar(drop.colours.at(i).red());
            out.frame[offset + 1] = uchar(drop.colours.at(i).green());
            out.frame[offset + 2] = uchar(drop.colours.at(i).blue());
        }
        ++it;
    }
    out.pauseFirst = true;
    out.pauseMs = (5 - clampedSpeed()) * 30;
    out.hasFrame = true;
    out.frameAlpha = uchar((clampedLuminance() + 2) * 30);
}

void PreviewGenerators::tickStars(PreviewTick &out)
{
    out.clearDisp = true;
    // Lit stars are topped up to 35 from candidates not yet lit; this method only adds stars, so a
    // full set is redrawn unchanged.
    if (m_stars.size() < MaxStars) {
        QVector<ushort> free;
        for (ushort offset : m_starCandidates)
            if (lightOffsetUsable(offset) && !m_stars.contains(offset) && !free.contains(offset))
                free.append(offset);
        while (m_stars.size() < MaxStars && !free.isEmpty()) {
            const ushort offset = free.takeAt(int(m_random.bounded(free.size())));
            m_stars.insert(offset, StarRecord{single()});
        }
    }
    out.frame = newFrame();
    for (auto it = m_stars.cbegin(); it != m_stars.cend(); ++it) {
        out.frame[it.key()] = uchar(it->colour.red());
        out.frame[it.key() + 1] = uchar(it->colour.green());
        out.frame[it.key() + 2] = uchar(it->colour.blue());
    }
    out.hasFrame = true;
    out.frameAlpha = StarsAlpha;
    out.pauseMs = (5 - clampedSpeed()) * 30;
}

void PreviewGenerators::tickSnake(PreviewTick &out)
{
    out.hasKeys = true;
    out.keys.clearFirst = true;
    KeyCollector keys(out.keys);
    const QVector<ushort> &path = m_direction ? m_snakePathA : m_snakePathB;
    // Path B's length is cut to a byte: with 300 entries the snake turns once its head reaches
    // index 43; an empty path turns at once.
    const int length = m_direction ? path.size() : (path.size() & 0xFF);
    ++m_snakeHead;
    // The head is listed twice, then the 15 keys behind it; the second entry wins in the
    // collector, so the head takes palette colour 1 and alpha 25 l + 95.
    QVector<int> indices{m_snakeHead};
    for (int i = m_snakeHead; i >= 0 && i >= m_snakeHead - 15; --i)
        indices.append(i);
    const int l = clampedLuminance();
    for (int j = 0; j < indices.size(); ++j) {
        const int index = indices.at(j);
        if (index < 0 || index >= path.size())
            continue; // past the path in use: nothing drawn
        const ushort key = path.at(index);
        if (key == 0)
            continue;
        // The alpha falls 5 per step back: at luminance 4 the tail at j 16 gets 120.
        keys.set(key, m_multiColour.load() ? paletteAt(j) : single(), floorAlpha(25 * l + 100 - 5 * j));
    }
    out.pauseMs = (5 - clampedSpeed()) * 30;
    if (m_snakeHead >= length - 1) {
        m_direction = !m_direction;
        m_snakeHead = -1;
    }
}

void PreviewGenerators::tickNeon(PreviewTick &out)
{
    // The first group moves to the end, so each key set shifts one group on per tick.
    if (!m_neonGroups.isEmpty())
        m_neonGroups.append(m_neonGroups.takeFirst());
    const bool multi = m_multiColour.load();
    if (multi)
        rotateLastToFront();
    out.hasKeys = true;
    KeyCollector keys(out.keys);
    const int l = clampedLuminance();
    for (int g = 0; g < m_neonGroups.size(); ++g) {
        const uchar i = uchar(g);
        const QVector<ushort> &group = m_neonGroups.at(g);
        // Only the first size & 0xFF keys of a group are used: 300 keys give 44.
        const int count = group.size() & 0xFF;
        for (int k = 0; k < count; ++k) {
            // The collector cuts the alpha to a byte: group 3 at luminance 2 gives 160 + 120 + 10
            // = 290, shown as 34.
            if (group.at(k) != 0)
                keys.set(group.at(k), multi ? paletteAt(i) : single(), floorAlpha(160 + 40 * i + 5 * l));
        }
    }
    out.pauseMs = (5 - clampedSpeed()) * 30;
}

void PreviewGenerators::tickSine(PreviewTick &out)
{
    out.hasKeys = true;
    out.keys.clearFirst = true;
    const bool multi = m_multiColour.load();
    if (multi)
        rotateLastToFront();
    KeyCollector keys(out.keys);
    const int l = clampedLuminance();
    for (int c = 0; c < m_sineColumns.size(); ++c) {
        const uchar j = uchar(c);
        const QVector<ushort> &column = m_sineColumns.at(c);
        const int v = column.size() & 0xFF;
        int p = 0;
        // Column 0 moves the lead one step per tick: under 0 it restarts at 1 going up, at the
        // column's size v at v - 4 going down.
        if (j == 0) {
            m_sineLeadPos = qint16(m_sineLeadPos + (m_direction ? 1 : -1));
            if (m_sineLeadPos < 0) {
                m_direction = true;
                m_sineLeadPos = 1;
            } else if (m_sineLeadPos >= v) {
                m_direction = false;
                m_sineLeadPos = qint16(v - 4);
            }
            m_sinePos = m_sineLeadPos;
            p = m_sineLeadPos;
        } else {
            // Odd columns shift the position one step and even ones repeat it: from 3 going up,
            // columns 1, 2, 3 draw at 4, 4, 5.
            if (j % 2 == 1)
                m_sinePos = qint16(m_sinePos + (m_sineDirection ? 1 : -1));
            if (m_sinePos <= 0) {
                m_sineDirection = true;
                m_sinePos = 0;
            } else if (m_sinePos >= v) {
                m_sineDirection = false;
                m_sinePos = qint16(v);
            }
            p = m_sinePos;
        }
        if (p < 0 || p >= v)
            continue; // outside the column: nothing drawn
        const QColor colour = multi ? paletteAt(j) : single();
        // The centre is 30 brighter on odd columns and dims 2 per column; its neighbours get 25 l
        // + 50 below and 25 l above.
        const int centreAlpha = j % 2 == 0 ? floorAlpha(5 * l + 130 - 2 * j) : floorAlpha(5 * l + 160 - 2 * j);
        if (column.at(p) != 0)
            keys.set(column.at(p), colour, centreAlpha);
        if (p >= 1 && column.at(p - 1) != 0)
            keys.set(column.at(p - 1), colour, floorAlpha(25 * l + 50));
        if (p + 1 < v && column.at(p + 1) != 0)
            keys.set(column.at(p + 1), colour, floorAlpha(25 * l));
    }
    // Pauses 115 to 70 ms as speed goes from 1 to 4.
    out.pauseMs = 130 - 15 * clampedSpeed();
}

void PreviewGenerators::tickRotating(const QVector<QVector<ushort>> &groups, PreviewTick &out)
{
    // The palette moves one group on per tick while the groups stay put.
    rotateLastToFront();
    out.hasKeys = true;
    KeyCollector keys(out.keys);
    const int l = clampedLuminance();
    // Each key is given five alphas in turn, 25 l + 80 down to 25 l + 40, and shows the last: the
    // tick sets that one.
    const int lastAlpha = floorAlpha(25 * l + 80 - 10 * 4);
    for (int g = 0; g < groups.size(); ++g) {
        const QColor colour = paletteAt(g);
        for (ushort key : groups.at(g))
            if (key != 0)
                keys.set(key, colour, lastAlpha);
    }
    // Pauses 100 to 10 ms as speed goes from 1 to 4.
    out.pauseMs = 130 - 30 * clampedSpeed();
}

void PreviewGenerators::tickWaterfall(PreviewTick &out)
{
    // Alpha falls 20 per group: at luminance 4, group 0 shows 180, group 5 80, and group 9 the
    // floor of 10.
    rotateLastToFront();
    out.hasKeys = true;
    KeyCollector keys(out.keys);
    const int l = clampedLuminance();
    for (int g = 0; g < m_waterfallGroups.size(); ++g) {
        const QColor colour = paletteAt(g);
        for (ushort key : m_waterfallGroups.at(g))
            if (key != 0)
                keys.set(key, colour, floorAlpha(25 * l + 80 - 20 * g));
    }
    // Pauses 135 to 90 ms as speed goes from 1 to 4.
    out.pauseMs = 15 * (10 - clampedSpeed());
}
