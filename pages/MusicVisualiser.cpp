/*
 * Turns captured magnitude spectra into 520-byte key colour frames for six music effects.
 * loadRhythmGroups reads the rows of keys an effect lights from an INI tables file into
 * rhythmGroups, and setPalette fills its colours. drawFrame then checks that the spectrum is long
 * enough, zeroes the frame and hands it to one draw routine per effect. Each routine scales a
 * slice of the spectrum with gain and smoothing, reduces it to a level with audioLevelDb and
 * lights rows or keys to match. frameParity, bandCycle, rowLevels and rowRotation carry motion
 * across frames, while admitsSpectrum and frameSent hold off spectra after each Audio_dance_Soft
 * frame.
 */
#include "MusicVisualiser.h"

#include "lighting/AudioAnalysis.h"
#include "lighting/LightEffectCode.h"

#include <QRegularExpression>
#include <QSettings>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstring>

namespace {

// A row count or level as the effects take it: the low byte of the value truncated towards zero
// (0 for a value an int cannot hold).
uchar lowByte(double x)
{
    // The negated range test also sends NaN to 0. For example, 300.7 truncates to 300, whose low
    // byte is 44.
    if (!(x > -2147483648.0 && x < 2147483648.0))
        return 0;
    return uchar(int(x));
}

bool isMusicEffect(uchar code)
{
    // Treats every code from MusicAudioDanceSoft to MusicBloomingPassion as a music effect;
    // spectrumBins walks the same range.
    return code >= MusicAudioDanceSoft && code <= MusicBloomingPassion;
}

// The key-group table an effect draws from; -1 for an effect without one.
int tableOf(uchar code)
{
    switch (code) {
    case MusicAudioDanceSoft:
    case MusicGurglingStream:
        return MusicVisualiser::TableA;
    case MusicDazzlingRock:
        return MusicVisualiser::TableB;
    case MusicCloudsRise:
        return MusicVisualiser::TableC;
    case MusicBloomingPassion:
        return MusicVisualiser::TableE;
    // MusicLightFieldChange lands here, since it lights lightFieldOffsets rather than a table.
    default:
        return -1;
    }
}

void put(uchar *frame, ushort offset, int r, int g, int b)
{
    // Dropping offset 0 and anything past LastLightOffset keeps offset + 2 inside the frame: 517 +
    // 2 = 519, the last byte.
    if (offset < MusicVisualiser::FirstLightOffset || offset > MusicVisualiser::LastLightOffset)
        return; // no key
    frame[offset] = uchar(r);
    frame[offset + 1] = uchar(g);
    frame[offset + 2] = uchar(b);
}

// A row of the tables file: the quoted value with blanks, CR and LF taken out. A value with
// commas written without quotes reads as a list, which stands for no keys.
QString rowText(QSettings &ini, const QString &key)
{
    const QVariant value = ini.value(key);
    if (value.type() == QVariant::StringList)
        return QString();
    QString text = value.toString();
    // Whitespace anywhere is removed, so "8, 11 ,14" reads as "8,11,14".
    text.remove(QRegularExpression(QStringLiteral("[\\s]")));
    return text;
}

MusicVisualiser::KeyRow parseRow(const QString &text)
{
    MusicVisualiser::KeyRow row;
    if (text.isEmpty())
        return row;
    // Empty parts are kept and parse to 0, so "8,,14" gives {8, 0, 14}: three positions, the
    // middle one with no key.
    for (const QString &part : text.split(QLatin1Char(','), Qt::KeepEmptyParts))
        row.append(MusicVisualiser::parseLightOffset(part));
    return row;
}

} // namespace

ushort MusicVisualiser::parseLightOffset(const QString &text)
{
    bool ok = false;
    // For example, "20" gives 20, while "5" (below the first light offset) and "600" both give 0.
    const uint value = text.trimmed().toUInt(&ok, 10);
    if (!ok || value < uint(FirstLightOffset) || value > uint(LastLightOffset))
        return 0;
    return ushort(value);
}

// ---- key groups and palettes --------------------------------------------------------------------

void MusicVisualiser::clearRhythmGroups()
{
    for (QVector<KeyGroups> &table : rhythmGroups)
        table.clear();
}

void MusicVisualiser::loadRhythmGroups(uchar code, const QString &iniPath)
{
    // Every table is emptied first, so only the loaded effect's table can hold rows. drawFrame
    // then sees the running effect's table as empty if it differs from the one loaded.
    clearRhythmGroups();
    const int table = tableOf(code);
    if (table < 0)
        return;
    const QString section = LightEffectNames::musicSectionName(code);
    // Clouds_Rise_and_snow_fly cycles its dimmed band from 0 to 5 instead of up to the default 6;
    // the current band is left as it is.
    if (code == MusicCloudsRise) {
        bandCycle[0] = 0;
        bandCycle[2] = 5;
    }
    if (iniPath.isEmpty())
        return; // no product open
    QSettings ini(iniPath, QSettings::IniFormat);
    ini.setIniCodec("utf-8");
    // Caps the row count at MostRows so that byte-sized row counts hold: Index_numble 300 reads
    // 255 rows.
    const int count = qMin(ini.value(section + QStringLiteral("/Index_numble"), 0).toInt(), int(MostRows));
    if (count < 1)
        return;

    KeyGroups rows;
    for (int i = 1; i <= count; ++i) {
        const QString text = rowText(ini, QStringLiteral("%1/RowButton_%2").arg(section).arg(i));
        // Each INI row becomes its own table entry, holding one KeyRow per '|' part;
        // drawBloomingPassion rotates through these entries.
        if (code == MusicBloomingPassion) {
            // Each row is one entry of its parts.
            KeyGroups parts;
            if (!text.isEmpty())
                for (const QString &part : text.split(QLatin1Char('|'), Qt::KeepEmptyParts))
                    parts.append(parseRow(part));
            rhythmGroups[TableE].append(parts);
        } else if (code == MusicAudioDanceSoft) {
            // The row's groups make one row.
            KeyRow row;
            // The '|' groups of a row are joined, so "8,11|14" gives the single row {8, 11, 14}.
            if (!text.isEmpty())
                for (const QString &group : text.split(QLatin1Char('|'), Qt::KeepEmptyParts))
                    row += parseRow(group);
            rows.append(row);
        } else {
            rows.append(parseRow(text));
        }
    }
    // Other effects store all rows as a single entry, which the draw routines read with first().
    if (code != MusicBloomingPassion)
        rhythmGroups[table].append(rows);
    // Starts every row at level 1 so the stream has something to shift.
    if (code == MusicGurglingStream)
        rowLevels = QVector<uchar>(count, 1);
}

void MusicVisualiser::setPalette(uchar effect)
{
    musicPalette.clear();
    static const int dance[][3] = {{255, 0, 10},  {255, 37, 0},  {255, 0, 10},   {255, 103, 0}, {255, 224, 15},
                                   {255, 225, 0}, {197, 255, 0}, {124, 255, 0},  {55, 255, 0},  {0, 255, 2},
                                   {0, 255, 62},  {0, 255, 140}, {0, 255, 221},  {0, 212, 255}, {0, 151, 255},
                                   {0, 71, 255},  {7, 0, 255},   {141, 0, 255}};
    static const int rock[][3] = {{255, 0, 0}, {255, 128, 0}, {255, 255, 0}, {0, 255, 0},
                                  {0, 0, 255}, {0, 255, 255}, {255, 0, 255}};
    static const int clouds[][3] = {{23, 193, 23}, {22, 146, 67}, {22, 101, 113}, {22, 44, 169},
                                    {76, 23, 124}, {110, 21, 77}, {147, 23, 34},  {129, 56, 22},
                                    {94, 102, 23}, {56, 146, 21}, {23, 193, 23},  {23, 147, 68}};
    static const int blooming[][3] = {{255, 0, 0}, {255, 128, 0}, {255, 255, 0},
                                      {0, 255, 0}, {0, 0, 255},   {0, 255, 255}};
    // fill appends count RGB triples. The sizeof division gives each table's own length: 18 for
    // dance, 7 for rock, 12 for clouds and 6 for blooming.
    const auto fill = [this](const int (*colours)[3], size_t count) {
        for (size_t i = 0; i < count; ++i)
            musicPalette.append(QColor(colours[i][0], colours[i][1], colours[i][2]));
    };
    switch (effect) {
    case MusicAudioDanceSoft:
    case MusicGurglingStream:
        fill(dance, sizeof dance / sizeof dance[0]);
        break;
    case MusicDazzlingRock:
        fill(rock, sizeof rock / sizeof rock[0]);
        break;
    case MusicCloudsRise:
        fill(clouds, sizeof clouds / sizeof clouds[0]);
        break;
    case MusicBloomingPassion:
        fill(blooming, sizeof blooming / sizeof blooming[0]);
        break;
    // Any other code leaves the palette empty, so paletteColor returns black for every index.
    default:
        break;
    }
}

QColor MusicVisualiser::paletteColor(int index) const
{
    if (index < 0 || index >= musicPalette.size())
        return QColor(0, 0, 0);
    return musicPalette.at(index);
}

void MusicVisualiser::rotatePalette()
{
    // Rotation moves the last colour to the front: [a, b, c] becomes [c, a, b].
    if (musicPalette.isEmpty() || !isMusicEffect(musicEffect) || musicEffect == MusicLightFieldChange)
        return;
    musicPalette.prepend(musicPalette.takeLast());
}

// ---- frames --------------------------------------------------------------------------------------

int MusicVisualiser::spectrumNeeded(uchar effect) const
{
    const auto rowsOf = [this](int table) {
        return rhythmGroups[table].isEmpty() ? 0 : rhythmGroups[table].first().size();
    };
    // Each count is one past the highest bin the routine reads: dance reads bins 2..19, rock
    // 2..R+1, clouds 0..R-1, light field and blooming 0..11, and the stream 2..16.
    switch (effect) {
    case MusicAudioDanceSoft:
        return 20;
    case MusicDazzlingRock:
        return rowsOf(TableB) + 2;
    case MusicCloudsRise:
        return rowsOf(TableC);
    case MusicLightFieldChange:
    case MusicBloomingPassion:
        return 12;
    case MusicGurglingStream:
        return 17;
    default:
        return 0;
    }
}

int MusicVisualiser::spectrumBins() const
{
    int most = 0;
    // With Dazzling_rock's table at 255 rows this gives 257, which is MostSpectrumBins.
    for (int effect = MusicAudioDanceSoft; effect <= MusicBloomingPassion; ++effect)
        most = qMax(most, spectrumNeeded(uchar(effect)));
    return most;
}

QVector<double> MusicVisualiser::applyAudioSmoothing(const QVector<double> &values, double k)
{
    // Here k is smoothing / 10, so smoothing 4 scales every bin by 0.6.
    QVector<double> out(values.size());
    for (int i = 0; i < values.size(); ++i)
        out[i] = values.at(i) * (1.0 - k);
    return out;
}

// The smoothing slider gives 0 to 10; every effect smooths by a tenth of it, so the spectrum is
// never zeroed or turned negative.
QVector<double> MusicVisualiser::scaled(QVector<double> v, double gainValue) const
{
    // A setting of 0.1 or less skips that step; gain uses the effect's own factor rather than the
    // setting itself.
    if (gain > 0.1)
        v = applyAudioGain(v, gainValue);
    if (smoothing > 0.1)
        v = applyAudioSmoothing(v, smoothing / 10.0);
    return v;
}

MusicVisualiser::Outcome MusicVisualiser::drawFrame(const double *S, uint len, uchar setrhty, uchar *frame,
                                                     QHash<ushort, uchar> *alphas)
{
    // Static mode releases the spectrum and leaves the frame untouched.
    if (staticMode)
        return Released;
    const int table = tableOf(musicEffect);
    // hasKeys holds for Light_Field_Change, which has no table, and for an effect whose table is
    // loaded. The length check therefore guards only effects that will draw.
    const bool hasKeys = table < 0 || !rhythmGroups[table].isEmpty();
    // A spectrum too short for the effect is never read past its end.
    if (isMusicEffect(musicEffect) && hasKeys && (!S || len < uint(spectrumNeeded(musicEffect))))
        return Released;

    // The frame is zeroed before the effect check, so a code that is not a music effect still
    // leaves the frame black while reporting Released.
    std::memset(frame, 0, FrameLength);
    // In multi-colour mode the palette turns once per frame, except when setrhty is 3.
    // Dazzling_rock turns it once more inside its own routine.
    if (multiColor && setrhty != 3)
        rotatePalette();
    if (!isMusicEffect(musicEffect))
        return Released;
    if (!hasKeys)
        return StopCapture;

    // The alphas are cleared only when an effect is about to draw.
    if (alphas)
        alphas->clear();
    switch (musicEffect) {
    case MusicAudioDanceSoft:
        drawAudioDance(S, frame, alphas);
        break;
    case MusicDazzlingRock:
        drawDazzlingRock(S, frame);
        break;
    case MusicCloudsRise:
        drawCloudsRise(S, frame);
        break;
    case MusicLightFieldChange:
        drawLightField(S, frame);
        break;
    case MusicGurglingStream:
        drawGurglingStream(S, frame);
        break;
    case MusicBloomingPassion:
        drawBloomingPassion(S, frame);
        break;
    default:
        break;
    }
    return Drawn;
}

// Bars of equal height on every row, as high as the lowest band and the level allow; the first two
// keys of a row a little darker.
void MusicVisualiser::drawAudioDance(const double *S, uchar *frame, QHash<ushort, uchar> *alphas)
{
    // Uses bins 2 to 19 (18 values) with the user gain as the factor; the level is half the
    // magnitude of audioLevelDb.
    const QVector<double> v = scaled(QVector<double>(S + 2, S + 20), gain);
    const double level = std::fabs(audioLevelDb(v)) * 0.5;
    // frameParity is flipped here and flipped back at the end, so this effect leaves it unchanged.
    // Within the frame, the flipped value decides whether each row's last key is skipped and which
    // alpha is used.
    frameParity = !frameParity;
    const bool parity = frameParity;
    const QVector<KeyGroups> &entries = rhythmGroups[TableA];
    for (int g = 0; g < entries.size() && g < v.size(); ++g) {
        for (const KeyRow &row : entries.at(g)) {
            // Entry g takes a third of band g as its bar. For example, v[g] = 10 gives 3; with
            // level 1.5 the cap 2.5 cuts it to 2, lighting keys 0 to 2.
            uchar bar = lowByte(v.at(g) / 3);
            if (bar > level + 1)
                bar = lowByte(level + 1);
            const int n = row.size() - (parity ? 1 : 0);
            for (int k = 0; k < n && k <= bar; ++k) {
                const QColor c = multiColor ? paletteColor(k) : singleColour();
                const double f = k < 2 ? 0.9 : 1.0;
                const ushort offset = row.at(k);
                put(frame, offset, int(c.red() * f), int(c.green() * f), int(c.blue() * f));
                if (alphas && offset >= FirstLightOffset && offset <= LastLightOffset)
                    alphas->insert(offset, parity ? ScreenAlpha : uchar((11 - k) * 15));
            }
        }
    }
    frameParity = !frameParity;
}

// As many rows as the level, fading towards the last one; a faint level flickers the first row.
void MusicVisualiser::drawDazzlingRock(const double *S, uchar *frame)
{
    // drawFrame calls this only when table B is non-empty, so first() has an entry.
    const KeyGroups &rows = rhythmGroups[TableB].first();
    const int R = rows.size();
    rotatePalette();
    QVector<double> v(R);
    for (int j = 0; j < R; ++j)
        v[j] = S[2 + j] * 0.1;
    v = scaled(v, R);
    // The level's mean is taken over eighths of the bands: a keyboard of fewer than 8 rows counts
    // as one eighth, so its level stays finite (it would otherwise be dark whatever it hears).
    QVector<double> measured = v;
    if (measured.size() < 8)
        measured.resize(8);
    double level = std::fabs(audioLevelDb(measured));
    // On parity frames the level drops by one, clamped at 0. Nothing is drawn unless 0 < level ≤
    // R.
    if (frameParity)
        level -= 1;
    if (level < 0)
        level = 0;
    if (!(level > 0 && level <= R))
        return;
    // Multi-colour uses the palette's second colour, after this frame's rotations, for every row.
    const QColor c = musicPalette.size() > 1 ? musicPalette.at(1) : QColor(0, 0, 0);
    const QColor m = singleColour();
    for (int i = 0; i < R && i < level; ++i) {
        for (ushort offset : rows.at(i)) {
            // At a faint level only the first row lights, at a third of the colour. frameParity
            // flips after each key, so alternate keys light.
            if (i == 0 && level <= 1) {
                const QColor &base = multiColor ? c : m;
                if (frameParity)
                    put(frame, offset, base.red() / 3, base.green() / 3, base.blue() / 3);
                frameParity = !frameParity;
            } else if (multiColor && i == 0) {
                put(frame, offset, c.red(), c.green(), c.blue());
            } else {
                const QColor &base = multiColor ? c : m;
                // Row i gets (level - i) / level of the colour: level 4 gives rows at 100%, 75%,
                // 50% and 25%.
                put(frame, offset, int(base.red() / level * (level - i)), int(base.green() / level * (level - i)),
                    int(base.blue() / level * (level - i)));
            }
        }
    }
}

// Each row as high as its own band, with a dimmed band rising one row per frame.
void MusicVisualiser::drawCloudsRise(const double *S, uchar *frame)
{
    const KeyGroups &rows = rhythmGroups[TableC].first();
    const int R = rows.size();
    QVector<double> v(R);
    for (int j = 0; j < R; ++j)
        v[j] = S[j] * 0.1;
    v = scaled(v, R);
    // bandCycle[1] steps up to bandCycle[2], then resets to bandCycle[0]: with 0 and 5 it runs 1,
    // 2, 3, 4, 5, 0, 1 and so on.
    if (bandCycle[1] < bandCycle[2])
        ++bandCycle[1];
    else
        bandCycle[1] = bandCycle[0];
    const int band = bandCycle[1];
    for (int i = 0; i < R; ++i) {
        // Height is half the band, minus one on parity frames, truncated. Keys 0 to height light,
        // so height 0 still lights the first key and a negative height lights none.
        const double height = std::trunc(v.at(i) * 0.5 - (frameParity ? 1 : 0));
        const QColor c = multiColor ? paletteColor(i) : singleColour();
        // The current band and the row above it lose 40 per component, clamped at 0.
        const bool dimmed = i == band || i == band + 1;
        const int r = dimmed ? qMax(0, c.red() - 40) : c.red();
        const int g = dimmed ? qMax(0, c.green() - 40) : c.green();
        const int b = dimmed ? qMax(0, c.blue() - 40) : c.blue();
        const KeyRow &row = rows.at(i);
        for (int k = 0; k < row.size() && k <= height; ++k)
            put(frame, row.at(k), r, g, b);
    }
    frameParity = !frameParity;
}

const QVector<ushort> &MusicVisualiser::lightFieldOffsets()
{
    // Built once: offsets 8, 11, … 344 (113 keys in three-byte steps), minus the thirteen in left,
    // which leaves 100.
    static const QVector<ushort> offsets = [] {
        static const ushort left[] = {77, 95, 131, 149, 218, 221, 233, 236, 239, 263, 266, 269, 341};
        QVector<ushort> out;
        for (int n = 0; n <= 112; ++n) {
            const ushort offset = ushort(8 + 3 * n);
            if (std::find(std::begin(left), std::end(left), offset) == std::end(left))
                out.append(offset);
        }
        return out;
    }();
    return offsets;
}

// One colour on a fixed field of keys, as bright as the level.
void MusicVisualiser::drawLightField(const double *S, uchar *frame)
{
    // Uses bins 0..11 with gain factor 12. Each musicColor component times the level is cut to its
    // low byte, so 255 × 1.2 = 306 gives 50.
    const QVector<double> v = scaled(QVector<double>(S, S + 12), 12);
    const double level = std::fabs(audioLevelDb(v));
    const uchar r = lowByte(musicColor[0] * level);
    const uchar g = lowByte(musicColor[1] * level);
    const uchar b = lowByte(musicColor[2] * level);
    for (ushort offset : lightFieldOffsets())
        put(frame, offset, r, g, b);
}

// Levels flow from the first row to the last, one row per frame.
void MusicVisualiser::drawGurglingStream(const double *S, uchar *frame)
{
    const KeyGroups &rows = rhythmGroups[TableA].first();
    const int R = rows.size();
    // Uses bins 2..16 (15 values) with a gain factor of five times the user gain.
    QVector<double> v(15);
    for (int j = 2; j <= 16; ++j)
        v[j - 2] = S[j] * 0.1;
    v = scaled(v, gain * 5);
    const double level = std::fabs(audioLevelDb(v)) * 0.5;
    uchar n = 1;
    // A level strictly between 0.2 and 0.6 lights one key. Otherwise the integer part is used,
    // with anything above 10 reset to 1: 3.7 gives 3, 12 gives 1 and 0.1 gives 0.
    if (!(level > 0.2 && level < 0.6)) {
        n = lowByte(level);
        if (n > 10)
            n = 1;
    }
    // The levels come with the groups; groups read for another effect bring none.
    if (rowLevels.size() < R)
        rowLevels = QVector<uchar>(R, 1);
    // The newest level enters at the front and the oldest drops off the end, so row r shows the
    // level from r frames earlier.
    if (!rowLevels.isEmpty())
        rowLevels.removeLast();
    rowLevels.prepend(n);

    const QColor m = singleColour();
    for (int r = 0; r < R; ++r) {
        const int h = rowLevels.at(r);
        const QColor c = multiColor ? paletteColor(r) : m;
        const KeyRow &row = rows.at(r);
        for (int i = 0; i < h && i < row.size(); ++i) {
            int out[3];
            const int comps[3] = {c.red(), c.green(), c.blue()};
            for (int x = 0; x < 3; ++x) {
                // A single key lights at half the colour in multi-colour mode, or 30% otherwise.
                // Taller rows fade linearly: h 4 gives 100%, 75%, 50% and 25%.
                if (h == 1)
                    out[x] = multiColor ? int(comps[x] * 0.5) : int(comps[x] * 0.3);
                else
                    out[x] = int(float(comps[x]) / float(h) * float(h - i));
            }
            put(frame, row.at(i), out[0], out[1], out[2]);
        }
    }
}

// A blossom opening as far as the level goes; every eleventh frame the next one.
void MusicVisualiser::drawBloomingPassion(const double *S, uchar *frame)
{
    QVector<double> v(12);
    // Uses bins 0..11 at a fifth each, with gain factor 15.
    for (int j = 0; j < 12; ++j)
        v[j] = S[j] * 0.2;
    v = scaled(v, 15);
    double level = std::fabs(audioLevelDb(v)) * 0.5;
    // Parity frames lower the level by one, and a level between 0.6 and 1.3 becomes exactly 1. The
    // absolute value then turns a small negative result such as 0.4 - 1 = -0.6 back into 0.6.
    if (frameParity)
        level -= 1;
    if (level > 0.6 && level < 1.3)
        level = 1;
    level = std::fabs(level);

    QVector<KeyGroups> &entries = rhythmGroups[TableE];
    // drawFrame ensures table E is non-empty. The entry is copied before any rotation, so this
    // frame still draws the current blossom.
    const KeyGroups entry = entries.first();
    // rowRotation counts up to 11, then the first entry moves to the back and the count restarts,
    // so the blossom changes every eleven frames.
    if (rowRotation > 10) {
        entries.append(entries.takeFirst());
        rowRotation = 0;
    }
    ++rowRotation;
    if (!(level > 0))
        return;
    for (int i = 0; i < entry.size() && i < level; ++i) {
        const QColor c = multiColor ? paletteColor(i) : singleColour();
        for (ushort offset : entry.at(i))
            put(frame, offset, int(c.red() / level * (level - i)), int(c.green() / level * (level - i)),
                int(c.blue() / level * (level - i)));
    }
}

// ---- pace ----------------------------------------------------------------------------------------

bool MusicVisualiser::admitsSpectrum(qint64 nowMs) const
{
    // -1 means there is no hold, so every spectrum is admitted.
    return m_holdUntilMs < 0 || nowMs >= m_holdUntilMs;
}

void MusicVisualiser::frameSent(qint64 nowMs)
{
    // Only Audio_dance_Soft sets a hold: a frame sent at 1000 ms holds spectra until 1025 ms, and
    // any other effect clears the hold.
    m_holdUntilMs = musicEffect == MusicAudioDanceSoft ? nowMs + DanceHoldMs : -1;
}
