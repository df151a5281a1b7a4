// The music visualiser's arithmetic: key groups read from the lighting tables file, and each of the
// six music effects from a given spectrum and state to the exact bytes of the key colour frame.
#include "TestSupport.h"

#include "lighting/LightEffectCode.h"
#include "pages/MusicVisualiser.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

using KeyRow = MusicVisualiser::KeyRow;
using KeyGroups = MusicVisualiser::KeyGroups;

// One key's colour as three ints; frameWith casts each one to char, so only its low byte reaches
// the frame.
struct Rgb
{
    int r, g, b;
};

// `count` keys from `first` on, one every 3 bytes, as the shipped layouts place them.
KeyRow keys(int first, int count)
{
    // Offsets step by 3 from first, so keys(8, 5) gives 8, 11, 14, 17, 20, and keys(8 + 3 * i, 1)
    // gives the single key 8 + 3i.
    KeyRow row;
    for (int i = 0; i < count; ++i)
        row.append(ushort(first + 3 * i));
    return row;
}

// A spectrum of `len` bins, zero but where given.
QVector<double> spectrum(int len, const QMap<int, double> &bins, double rest = 0)
{
    // Every bin starts at rest, and then the listed bins overwrite it: spectrum(4, {{2, 5}}) is
    // {0, 0, 5, 0}. Each key must be below len, because s[key] is written without a bounds check.
    QVector<double> s(len, rest);
    for (auto it = bins.cbegin(); it != bins.cend(); ++it)
        s[it.key()] = it.value();
    return s;
}

// Builds the frame a case expects: FrameLength zero bytes, with r, g and b written at offset,
// offset + 1 and offset + 2 for each entry. For example, {8, {1, 2, 3}} sets bytes 8, 9 and 10, so
// each offset + 2 must lie inside the frame.
QByteArray frameWith(const QMap<int, Rgb> &lit)
{
    QByteArray f(MusicVisualiser::FrameLength, '\0');
    for (auto it = lit.cbegin(); it != lit.cend(); ++it) {
        f[it.key()] = char(it.value().r);
        f[it.key() + 1] = char(it.value().g);
        f[it.key() + 2] = char(it.value().b);
    }
    return f;
}

// The frame's lit keys as text, for messages that say which key differs.
QString describe(const QByteArray &frame)
{
    // Lit keys are found byte by byte, not on a fixed grid, so offsets that are not multiples of 3
    // are still reported.
    QStringList out;
    // The loop stops while three bytes remain, so a key is never read past the end of the frame.
    for (int p = 0; p + 2 < frame.size(); ++p)
        if (frame[p] || frame[p + 1] || frame[p + 2]) {
            // The bytes are cast to uchar so that values above 127 print as 128 to 255 and not as
            // negatives.
            out << QStringLiteral("%1:(%2,%3,%4)")
                       .arg(p)
                       .arg(uchar(frame[p]))
                       .arg(uchar(frame[p + 1]))
                       .arg(uchar(frame[p + 2]));
            // With the loop's own ++p this moves on 3 bytes past a lit key. Without it, the key's
            // g and b bytes would be reported again as keys of their own.
            p += 2;
        }
    return out.join(QLatin1Char(' '));
}

// The tables as text: "A[[8,11][14]] E[...]...", empty tables left out.
QString describe(const MusicVisualiser &v)
{
    // One letter per table index, A for index 0. The string has five letters before its
    // terminator.
    static const char names[] = "ABCDE";
    QStringList out;
    for (int t = 0; t < MusicVisualiser::TableCount; ++t) {
        // Empty tables add nothing, so a visualiser with no groups describes as the empty string,
        // which is what several data rows expect.
        if (v.rhythmGroups[t].isEmpty())
            continue;
        QString text = QString(QLatin1Char(names[t]));
        // Each entry gets a bracket, and each row inside it gets its own bracket with comma-joined
        // offsets: one entry with rows {8,11} and {14} in table A gives "A[[8,11][14]]".
        for (const KeyGroups &entry : v.rhythmGroups[t]) {
            text += QLatin1Char('[');
            for (const KeyRow &row : entry) {
                QStringList numbers;
                for (ushort o : row)
                    numbers << QString::number(o);
                text += QLatin1Char('[') + numbers.join(QLatin1Char(',')) + QLatin1Char(']');
            }
            text += QLatin1Char(']');
        }
        out << text;
    }
    return out.join(QLatin1Char(' '));
}

// One drawFrame scenario. setup prepares a fresh visualiser; spectrum and setrhty are the draw's
// inputs; outcome is the expected result; lit lists every key expected to be non-zero; alphas is
// checked only for drawn Audio_dance_Soft frames; after, when set, checks state once the draw has
// run.
struct FrameCase
{
    const char *name;
    std::function<void(MusicVisualiser &)> setup;
    QVector<double> spectrum;
    // Passed unchanged as drawFrame's third argument; the cases use only 0 and 3.
    uchar setrhty;
    MusicVisualiser::Outcome outcome;
    QMap<int, Rgb> lit;                          // every other byte of the frame is 0
    QMap<int, int> alphas;                       // Audio_dance_Soft only
    std::function<void(const MusicVisualiser &)> after; // state that carries over
};

// Prepares one effect: it sets the effect, loads that effect's palette, makes rows the one and
// only entry of the given table, and sets the single colour m, which defaults to {201, 101, 51}.
void single(MusicVisualiser &v, uchar effect, int table, const KeyGroups &rows, Rgb m = {201, 101, 51})
{
    v.musicEffect = effect;
    v.setPalette(effect);
    // The braces wrap rows as one KeyGroups entry, so describe would print it as a single outer
    // bracket.
    v.rhythmGroups[table] = {rows};
    v.musicColor[0] = uchar(m.r);
    v.musicColor[1] = uchar(m.g);
    v.musicColor[2] = uchar(m.b);
}

// Expected frame of the light field effect: every offset in lightFieldOffsets() gets the same
// colour, and every other byte stays 0.
QMap<int, Rgb> lightField(Rgb c)
{
    QMap<int, Rgb> lit;
    for (ushort o : MusicVisualiser::lightFieldOffsets())
        lit.insert(o, c);
    return lit;
}

const QVector<FrameCase> &frameCases()
{
    // Built once and read back by index from both drawFrame_data and drawFrame, so a case's
    // position in this list is its identity in the data table.
    static const QVector<FrameCase> cases = {
        // ---- Audio_dance_Soft: every row as high as the first band allows ----
        {"dance: rows driven by the first band",
         [](MusicVisualiser &v) { single(v, MusicAudioDanceSoft, MusicVisualiser::TableA, {keys(8, 5), keys(23, 5)}); },
         spectrum(20, {{0, 1000}, {1, 1000}, {2, 6}}, 30), 0, MusicVisualiser::Drawn,
         // bar 6 / 3 = 2; the parity is set for the frame, so the last key of a row is left out.
         {{8, {180, 90, 45}}, {11, {180, 90, 45}}, {14, {201, 101, 51}},
          {23, {180, 90, 45}}, {26, {180, 90, 45}}, {29, {201, 101, 51}}},
         {{8, 180}, {11, 180}, {14, 180}, {23, 180}, {26, 180}, {29, 180}},
         [](const MusicVisualiser &v) { QCOMPARE(v.frameParity, false); }},
        {"dance: the level caps the bar; palette and fading alphas when the parity was set",
         [](MusicVisualiser &v) {
             // One row of five keys, 8 to 20. The expected frame lights four of them, 8 to 17, and
             // their alphas step down by 15, from 165 to 120.
             single(v, MusicAudioDanceSoft, MusicVisualiser::TableA, {keys(8, 5)});
             // multiColor takes the expected colours from the palette instead of musicColor.
             v.multiColor = true;
             // The parity is set before the frame; the after check expects it still to be set once
             // the frame is drawn.
             v.frameParity = true;
         },
         // bar 60 / 3 = 20, above the level 2.39 + 1: 3 (keys 0 to 3)
         spectrum(20, {{2, 60}}), 3, MusicVisualiser::Drawn,
         {{8, {229, 0, 9}}, {11, {229, 33, 0}}, {14, {255, 0, 10}}, {17, {255, 103, 0}}},
         {{8, 165}, {11, 150}, {14, 135}, {17, 120}},
         [](const MusicVisualiser &v) {
             QCOMPARE(v.frameParity, true);
             QCOMPARE(v.musicPalette.first(), QColor(255, 0, 10)); // setrhty 3: not rotated
         }},
        {"dance: no key and keys outside the frame are skipped",
         [](MusicVisualiser &v) {
             // Zeros in a row are expected to be passed over: only 11 and 14 appear in the
             // expected frame and in the alphas.
             single(v, MusicAudioDanceSoft, MusicVisualiser::TableA, {{0, 11, 0, 14}});
             // Parity set beforehand; the alphas expected here start at 150, not 165 as in the
             // previous case.
             v.frameParity = true;
         },
         spectrum(20, {{2, 30}}, 30), 0, MusicVisualiser::Drawn,
         {{11, {180, 90, 45}}, {14, {201, 101, 51}}}, {{11, 150}, {14, 120}}, nullptr},

        // ---- Dazzling_rock: as many rows as the level, fading ----
        {"rock: level 10 on 10 rows fades row by row",
         [](MusicVisualiser &v) {
             // Ten rows of one key each, at 8, 11, ..., 35.
             KeyGroups rows;
             for (int i = 0; i < 10; ++i)
                 rows.append(keys(8 + 3 * i, 1));
             // The expected colours drop by a tenth of the colour per row: red goes 255, 229, 204,
             // 178 and on down to 25 on the tenth row.
             single(v, MusicDazzlingRock, MusicVisualiser::TableB, rows, {255, 125, 5});
         },
         spectrum(12, {{2, 1000}}), 0, MusicVisualiser::Drawn,
         {{8, {255, 125, 5}}, {11, {229, 112, 4}}, {14, {204, 100, 4}}, {17, {178, 87, 3}}, {20, {153, 75, 3}},
          {23, {127, 62, 2}}, {26, {102, 50, 2}}, {29, {76, 37, 1}}, {32, {51, 25, 1}}, {35, {25, 12, 0}}},
         {},
         [](const MusicVisualiser &v) {
             // After the frame, (255, 0, 255) is expected at the front of the palette, whether or
             // not multicolour was on.
             QCOMPARE(v.musicPalette.first(), QColor(255, 0, 255)); // rotated once, colour or not
             QCOMPARE(v.frameParity, false);
         }},
        {"rock: multicolour takes the second colour after both rotations",
         [](MusicVisualiser &v) {
             KeyGroups rows;
             for (int i = 0; i < 10; ++i)
                 rows.append(keys(8 + 3 * i, 1));
             // With multiColor, the expected key colour is (255, 0, 255), the same palette front
             // that the case above checks after its frame.
             single(v, MusicDazzlingRock, MusicVisualiser::TableB, rows);
             v.multiColor = true;
         },
         spectrum(12, {{2, 1000}}), 0, MusicVisualiser::Drawn,
         {{8, {255, 0, 255}}, {11, {229, 0, 229}}, {14, {204, 0, 204}}, {17, {178, 0, 178}}, {20, {153, 0, 153}},
          {23, {127, 0, 127}}, {26, {102, 0, 102}}, {29, {76, 0, 76}}, {32, {51, 0, 51}}, {35, {25, 0, 25}}},
         {}, nullptr},
        {"rock: a level above the row count leaves every key dark",
         [](MusicVisualiser &v) {
             // Eight one-key rows with a 10-bin spectrum; the case expects an all-zero frame and
             // still the Drawn outcome.
             KeyGroups rows;
             for (int i = 0; i < 8; ++i)
                 rows.append(keys(8 + 3 * i, 1));
             single(v, MusicDazzlingRock, MusicVisualiser::TableB, rows);
         },
         spectrum(10, {{2, 1000}}), 0, MusicVisualiser::Drawn, {}, {}, nullptr},
        {"rock: six rows measure their level as eight",
         [](MusicVisualiser &v) {
             // Six one-key rows. shortSpectraAreDropped expects this effect to need 8 bins with
             // six rows, and the 8-bin spectrum here matches that.
             KeyGroups rows;
             for (int i = 0; i < 6; ++i)
                 rows.append(keys(8 + 3 * i, 1));
             single(v, MusicDazzlingRock, MusicVisualiser::TableB, rows);
             // Multicolour makes the five lit rows use the palette colour (255, 0, 255), fading by
             // 58 per step from 255 down to 23.
             v.multiColor = true;
         },
         // level 4.4: rows 0 to 4, the first in the colour, the others fading
         spectrum(8, {{2, 275.42}}), 0, MusicVisualiser::Drawn,
         {{8, {255, 0, 255}}, {11, {197, 0, 197}}, {14, {139, 0, 139}}, {17, {81, 0, 81}}, {20, {23, 0, 23}}},
         {}, nullptr},
        {"rock: a faint level lights every other key of the first row",
         [](MusicVisualiser &v) {
             // The first row has three keys, 8, 11 and 14; rows 1 to 7 have single keys from 53 to
             // 71. Only 11 is expected lit, in a dimmed colour, and parity is expected to be set
             // afterwards.
             KeyGroups rows = {keys(8, 3)};
             for (int i = 1; i < 8; ++i)
                 rows.append(keys(50 + 3 * i, 1));
             single(v, MusicDazzlingRock, MusicVisualiser::TableB, rows);
         },
         spectrum(10, {{2, 120}}), 0, MusicVisualiser::Drawn, {{11, {67, 33, 17}}}, {},
         [](const MusicVisualiser &v) { QCOMPARE(v.frameParity, true); }},

        // ---- Clouds_Rise_and_snow_fly: each row its own band, a dimmed band rising ----
        {"clouds: rows as high as their bands, rows 1 and 2 dimmed",
         [](MusicVisualiser &v) {
             // Four rows of four keys, with bins 0 to 3 one per row.
             single(v, MusicCloudsRise, MusicVisualiser::TableC, {keys(8, 4), keys(20, 4), keys(32, 4), keys(44, 4)});
             // bandCycle[0] and [2] are set by hand here, as a load would set them (see
             // loadSetsTheEffectsState). The after check expects bandCycle[1] to be 1 once the
             // frame is drawn.
             v.bandCycle[0] = 0;
             // The expected frame dims rows 1 and 2 by 40 per channel, turning 201,101,51 into
             // 161,61,11. cloudsBandCycles checks the same drop, from 100 to 60.
             v.bandCycle[2] = 5;
         },
         spectrum(4, {{0, 25}, {1, 45}, {2, 5}, {3, 100}}), 0, MusicVisualiser::Drawn,
         {{8, {201, 101, 51}}, {11, {201, 101, 51}}, {20, {161, 61, 11}}, {23, {161, 61, 11}}, {26, {161, 61, 11}},
          {32, {161, 61, 11}}, {44, {201, 101, 51}}, {47, {201, 101, 51}}, {50, {201, 101, 51}}, {53, {201, 101, 51}}},
         {},
         [](const MusicVisualiser &v) {
             // The band row that the expected frame dims, together with the row after it.
             QCOMPARE(v.bandCycle[1], 1);
             QCOMPARE(v.frameParity, true);
         }},
        {"clouds: parity lowers every row, multicolour from the rotated palette, gain by the row count",
         [](MusicVisualiser &v) {
             // Same rows and band as the case above, now with the parity set, multicolour on and
             // gain 1.
             single(v, MusicCloudsRise, MusicVisualiser::TableC, {keys(8, 4), keys(20, 4), keys(32, 4), keys(44, 4)});
             v.bandCycle[0] = 0;
             v.bandCycle[2] = 5;
             v.frameParity = true;
             v.multiColor = true;
             // gain 1 multiplies the bins by the row count plus one, which is 5 here, as the
             // comment on the spectrum below works out.
             v.gain = 1;
         },
         // times 5 (4 rows + 1): heights 1.25, 2.25, -0.75, 4 after the parity's 1
         spectrum(4, {{0, 9}, {1, 13}, {2, 1}, {3, 20}}), 0, MusicVisualiser::Drawn,
         {{8, {23, 147, 68}}, {11, {23, 147, 68}}, {20, {0, 153, 0}}, {23, {0, 153, 0}}, {26, {0, 153, 0}},
          {32, {0, 106, 27}},
          {44, {22, 101, 113}}, {47, {22, 101, 113}}, {50, {22, 101, 113}}, {53, {22, 101, 113}}},
         {}, nullptr},

        // ---- Light_Field_Change: one colour on a fixed field ----
        {"light field: the single colour times the level, whatever multicolour says",
         [](MusicVisualiser &v) {
             // The light field needs neither rows nor a palette; it draws on the fixed offsets
             // that lightField uses.
             v.musicEffect = MusicLightFieldChange;
             v.musicColor[0] = 201;
             v.musicColor[1] = 101;
             v.musicColor[2] = 51;
             // Multicolour is on, yet the expected frame is the same single colour as the next
             // case, where it is off.
             v.multiColor = true;
         },
         spectrum(12, {{0, 100}}), 0, MusicVisualiser::Drawn, lightField({218, 242, 254}), {}, nullptr},
        {"light field: gain 0.1 or less leaves the spectrum as it is",
         [](MusicVisualiser &v) {
             v.musicEffect = MusicLightFieldChange;
             v.musicColor[0] = 201;
             v.musicColor[1] = 101;
             v.musicColor[2] = 51;
             // The expected frame matches the base case with gain left unset, which shows that 0.1
             // has no effect.
             v.gain = 0.1;
         },
         spectrum(12, {{0, 100}}), 0, MusicVisualiser::Drawn, lightField({218, 242, 254}), {}, nullptr},
        {"light field: gain multiplies by 13",
         [](MusicVisualiser &v) {
             v.musicEffect = MusicLightFieldChange;
             v.musicColor[0] = 201;
             v.musicColor[1] = 101;
             v.musicColor[2] = 51;
             // Bin 0 at 10 times 13 is 130, and the expected colour differs from that of bin 0 at
             // 100 without gain.
             v.gain = 1;
         },
         spectrum(12, {{0, 10}}), 0, MusicVisualiser::Drawn, lightField({191, 101, 56}), {}, nullptr},
        {"light field: smoothing 5 halves the spectrum",
         [](MusicVisualiser &v) {
             v.musicEffect = MusicLightFieldChange;
             v.musicColor[0] = 201;
             v.musicColor[1] = 101;
             v.musicColor[2] = 51;
             // Expects the same frame as a spectrum of 50 would give without smoothing.
             v.smoothing = 5;
         },
         spectrum(12, {{0, 100}}), 0, MusicVisualiser::Drawn, lightField({124, 193, 100}), {}, nullptr},
        {"light field: smoothing 10 takes the spectrum to zero, never below",
         [](MusicVisualiser &v) {
             v.musicEffect = MusicLightFieldChange;
             v.musicColor[0] = 201;
             v.musicColor[1] = 101;
             v.musicColor[2] = 51;
             // Expects the same frame as the base case of bin 0 at 100, the frame its comment
             // below calls the level of silence.
             v.smoothing = 10;
         },
         // all zero: the level of silence, |0 - 10| = 10
         spectrum(12, {{0, 100}}), 0, MusicVisualiser::Drawn, lightField({218, 242, 254}), {}, nullptr},

        // ---- The_gurgling_stream: levels flowing down the rows ----
        {"stream: the new level enters the first row, the others keep level 1",
         [](MusicVisualiser &v) {
             // Three rows of five keys. Both the stream and Audio_dance_Soft read table A in these
             // cases.
             single(v, MusicGurglingStream, MusicVisualiser::TableA, {keys(8, 5), keys(23, 5), keys(38, 5)});
             // One stored level per row. The new level goes into row 0 and the others move down,
             // so {1, 1, 1} becomes {4, 1, 1}.
             v.rowLevels = {1, 1, 1};
         },
         spectrum(17, {{2, 794.328}}), 0, MusicVisualiser::Drawn,
         {{8, {201, 101, 51}}, {11, {150, 75, 38}}, {14, {100, 50, 25}}, {17, {50, 25, 12}},
          {23, {60, 30, 15}}, {38, {60, 30, 15}}},
         {}, [](const MusicVisualiser &v) { QCOMPARE(v.rowLevels, (QVector<uchar>{4, 1, 1})); }},
        {"stream: levels too short for the rows start again at 1",
         [](MusicVisualiser &v) {
             single(v, MusicGurglingStream, MusicVisualiser::TableA, {keys(8, 5), keys(23, 5), keys(38, 5)});
             // Empty levels are expected to draw the same frame and leave the same levels as {1,
             // 1, 1} did in the case above.
             v.rowLevels.clear();
         },
         spectrum(17, {{2, 794.328}}), 0, MusicVisualiser::Drawn,
         {{8, {201, 101, 51}}, {11, {150, 75, 38}}, {14, {100, 50, 25}}, {17, {50, 25, 12}},
          {23, {60, 30, 15}}, {38, {60, 30, 15}}},
         {}, [](const MusicVisualiser &v) { QCOMPARE(v.rowLevels, (QVector<uchar>{4, 1, 1})); }},
        {"stream: a level between 0.2 and 0.6 counts 1; multicolour halves the palette",
         [](MusicVisualiser &v) {
             // Two rows; the old levels {2, 0} are expected to become {1, 2} after the frame, the
             // new level taking row 0.
             single(v, MusicGurglingStream, MusicVisualiser::TableA, {keys(8, 5), keys(23, 5)});
             v.rowLevels = {2, 0};
             v.multiColor = true;
         },
         spectrum(17, {{2, 120.226}}), 3, MusicVisualiser::Drawn,
         {{8, {127, 0, 5}}, {23, {255, 37, 0}}, {26, {127, 18, 0}}}, {},
         [](const MusicVisualiser &v) { QCOMPARE(v.rowLevels, (QVector<uchar>{1, 2})); }},
        {"stream: a level above 10 counts 1",
         [](MusicVisualiser &v) {
             // One row: the new level 1 replaces the stored 3, and only the row's first key is
             // expected lit.
             single(v, MusicGurglingStream, MusicVisualiser::TableA, {keys(8, 5)});
             v.rowLevels = {3};
         },
         spectrum(17, {{2, 100000}}), 0, MusicVisualiser::Drawn, {{8, {60, 30, 15}}}, {},
         [](const MusicVisualiser &v) { QCOMPARE(v.rowLevels, QVector<uchar>{1}); }},

        // ---- Blooming_passion: a blossom opening with the level ----
        {"blooming: level 5 opens every part, fading",
         [](MusicVisualiser &v) {
             // Table E holds two entries. The first has three parts, {8,11}, {14} and {17,20,23};
             // only it is expected to be drawn, the part colours stepping down from full to 204
             // and 153 red.
             v.musicEffect = MusicBloomingPassion;
             v.setPalette(MusicBloomingPassion);
             v.rhythmGroups[MusicVisualiser::TableE] = {{{8, 11}, {14}, {17, 20, 23}}, {{50}, {53}}};
             v.musicColor[0] = 255;
             v.musicColor[1] = 125;
             // After the frame, rowRotation is expected to be 1; bloomingRotates shows how many
             // frames pass before the drawn entry actually changes.
             v.musicColor[2] = 5;
         },
         spectrum(12, {{0, 500}}), 0, MusicVisualiser::Drawn,
         {{8, {255, 125, 5}}, {11, {255, 125, 5}}, {14, {204, 100, 4}}, {17, {153, 75, 3}}, {20, {153, 75, 3}},
          {23, {153, 75, 3}}},
         {}, [](const MusicVisualiser &v) { QCOMPARE(int(v.rowRotation), 1); }},
        {"blooming: a level near 1 lights the first part in full, multicolour",
         [](MusicVisualiser &v) {
             // One entry of two parts; with a level near 1 only the first part {8, 11} is expected
             // lit.
             v.musicEffect = MusicBloomingPassion;
             v.setPalette(MusicBloomingPassion);
             v.rhythmGroups[MusicVisualiser::TableE] = {{{8, 11}, {14}}};
             // Multicolour takes the expected red (255, 0, 0) from this effect's palette.
             v.multiColor = true;
         },
         spectrum(12, {{0, 75.678}}), 3, MusicVisualiser::Drawn, {{8, {255, 0, 0}}, {11, {255, 0, 0}}}, {}, nullptr},

        // ---- rules of every frame ----
        {"static mode: the spectrum is used up, the frame untouched",
         [](MusicVisualiser &v) {
             // Keys and multicolour are set, so only staticMode explains why nothing is drawn.
             single(v, MusicAudioDanceSoft, MusicVisualiser::TableA, {keys(8, 5)});
             // drawFrame compares the frame with its 0xAA fill when the outcome is Released and
             // staticMode is set, so in this mode not one byte may be written.
             v.staticMode = true;
             // The after check expects the palette front unrotated, even with multicolour on.
             v.multiColor = true;
         },
         spectrum(20, {{2, 60}}), 0, MusicVisualiser::Released, {}, {},
         [](const MusicVisualiser &v) { QCOMPARE(v.musicPalette.first(), QColor(255, 0, 10)); }},
        {"off: nothing drawn, the frame cleared",
         [](MusicVisualiser &v) { v.musicEffect = EffectLightOff; },
         spectrum(20, {{2, 60}}), 0, MusicVisualiser::Released, {}, {}, nullptr},
        {"an effect without keys stops the capture",
         [](MusicVisualiser &v) { v.musicEffect = MusicBloomingPassion; },
         spectrum(20, {{2, 60}}), 0, MusicVisualiser::StopCapture, {}, {}, nullptr},
    };
    // The cases are returned by reference to the function's static vector, so the pointers into it
    // stay valid for the whole run.
    return cases;
}

} // namespace

// Reads and writes MusicVisualiser's fields directly in order to set state and check it. Every ini
// file goes into one temporary directory that lives as long as this object.
class TestMusicVisualiser : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // Every call writes the same file name and truncates it, so each load reads only the latest
    // text. An empty path is returned when the file cannot be opened.
    QString writeIni(const QByteArray &text)
    {
        const QString path = dir.filePath(QStringLiteral("rhythmLight.ini"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QString();
        f.write(text);
        // QFile closes when it goes out of scope here, so the text is written before the caller
        // hands the path to loadRhythmGroups.
        return path;
    }

private slots:
    // Each row gives an effect code, the ini text to load for it, and the describe() text expected
    // from all five tables afterwards.
    void loadRhythmGroups_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("tables");

        // For this effect, '|' inside a row does not split it: "8,11|14" and "17|20,23" become one
        // entry of two rows with three keys each.
        QTest::newRow("dance: groups of a row make one row")
            << int(MusicAudioDanceSoft)
            << QByteArray("[Audio_dance_Soft]\r\nIndex_numble=2\r\nRowButton_1=\"8,11|14\"\r\n"
                          "RowButton_2=\"17|20,23\"\r\n")
            << "A[[8,11,14][17,20,23]]";
        // The \\r\\n is a literal backslash-r backslash-n inside the quoted list. With the blanks
        // and the leading zero, it still reads 8, 11, 14; an unquoted single number is read as
        // well.
        QTest::newRow("rock: blanks and line breaks in a quoted list, leading zeros")
            << int(MusicDazzlingRock)
            << QByteArray("[Dazzling_rock]\r\nIndex_numble=2\r\nRowButton_1=\"08, 11,\\r\\n 14\"\r\n"
                          "RowButton_2=140\r\n")
            << "B[[8,11,14][140]]";
        // Every item keeps its place in the row, and those that are not frame offsets read as 0:
        // here 5, x, the empty item, 518 and 65544. Both 0 and 517 are kept as they are.
        QTest::newRow("clouds: no key for what is not an offset of the frame")
            << int(MusicCloudsRise)
            << QByteArray("[Clouds_Rise_and_snow_fly]\r\nIndex_numble=1\r\nRowButton_1=\"0,5,8,x,,517,518,65544\"\r\n")
            << "C[[0,0,8,0,0,517,0,0]]";
        // The unquoted "8,11" gives an empty row that still occupies row 1, while the quoted "14"
        // is read.
        QTest::newRow("stream: a list written without quotes has no keys")
            << int(MusicGurglingStream)
            << QByteArray("[The_gurgling_stream]\r\nIndex_numble=2\r\nRowButton_1=8,11\r\nRowButton_2=\"14\"\r\n")
            << "A[[][14]]";
        // For blooming, each RowButton becomes its own entry, and '|' splits it into parts:
        // "8|11,14" gives [8] and [11,14].
        QTest::newRow("blooming: one entry per row, of its parts")
            << int(MusicBloomingPassion)
            << QByteArray("[Blooming_passion]\r\nIndex_numble=2\r\nRowButton_1=\"8|11,14\"\r\nRowButton_2=\"17\"\r\n")
            << "E[[8][11,14]][[17]]";
        // With Index_numble 0, the RowButton_1 line is never read.
        QTest::newRow("a section of no rows loads nothing")
            << int(MusicDazzlingRock) << QByteArray("[Dazzling_rock]\r\nIndex_numble=0\r\nRowButton_1=\"8\"\r\n")
            << "";
        // A RowButton line that is absent gives an empty row in its place, which keeps row 2 at
        // index 1.
        QTest::newRow("missing rows read as none")
            << int(MusicCloudsRise) << QByteArray("[Clouds_Rise_and_snow_fly]\r\nIndex_numble=2\r\nRowButton_2=\"8\"\r\n")
            << "C[[][8]]";
        // The light field has no table of its own, so its section loads nothing.
        QTest::newRow("the light field reads no rows")
            << int(MusicLightFieldChange) << QByteArray("[Light_Field_Change]\r\nIndex_numble=1\r\nRowButton_1=All\r\n")
            << "";
        QTest::newRow("off reads nothing") << int(EffectLightOff) << QByteArray("[LIGHT_OFF]\r\nIndex_numble=1\r\n")
                                           << "";
    }

    void loadRhythmGroups()
    {
        // The table filled in at TableD before the load lets the expected text show that a load
        // clears tables it does not fill.
        QFETCH(int, code);
        QFETCH(QByteArray, ini);
        QFETCH(QString, tables);
        MusicVisualiser v;
        v.rhythmGroups[MusicVisualiser::TableD] = {{{8}}}; // emptied by every load
        v.loadRhythmGroups(uchar(code), writeIni(ini));
        QCOMPARE(describe(v), tables);
    }

    // What a load does besides the groups: the stream's levels, the clouds' band; and a missing file.
    void loadSetsTheEffectsState()
    {
        // bandCycle[1] is set first so that the check below shows a load leaves it alone.
        MusicVisualiser v;
        v.bandCycle[1] = 3;
        // One clouds row is enough; the load is expected to set bandCycle[0] to 0 and bandCycle[2]
        // to 5.
        v.loadRhythmGroups(MusicCloudsRise, writeIni("[Clouds_Rise_and_snow_fly]\r\nIndex_numble=1\r\nRowButton_1=8\r\n"));
        QCOMPARE(v.bandCycle[0], 0);
        QCOMPARE(v.bandCycle[1], 3);
        QCOMPARE(v.bandCycle[2], 5);

        // With three rows declared, rowLevels is expected to hold one level of 1 per row.
        v.loadRhythmGroups(MusicGurglingStream,
                           writeIni("[The_gurgling_stream]\r\nIndex_numble=3\r\nRowButton_1=8\r\n"));
        QCOMPARE(v.rowLevels, (QVector<uchar>{1, 1, 1}));

        // A path with no file behind it empties every table, including those filled by the loads
        // above, and the load does not create the file.
        v.loadRhythmGroups(MusicAudioDanceSoft, dir.filePath(QStringLiteral("none.ini")));
        QCOMPARE(describe(v), QString());
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("none.ini"))));
    }

    // A file that claims more rows than an effect can count reads no more than 255.
    void rowCountIsBounded()
    {
        MusicVisualiser v;
        // Index_numble is far above 255. Rows past RowButton_1 have no line and read as empty, but
        // they are still counted up to 255.
        v.loadRhythmGroups(MusicDazzlingRock, writeIni("[Dazzling_rock]\r\nIndex_numble=2000000000\r\nRowButton_1=8\r\n"));
        QCOMPARE(v.rhythmGroups[MusicVisualiser::TableB].first().size(), 255);
    }

    void palettes()
    {
        // Palette sizes per effect code; the light field and off have none.
        MusicVisualiser v;
        const QVector<QPair<int, int>> sizes = {{MusicAudioDanceSoft, 18}, {MusicDazzlingRock, 7},
                                                {MusicCloudsRise, 12},     {MusicLightFieldChange, 0},
                                                {MusicGurglingStream, 18}, {MusicBloomingPassion, 6},
                                                {EffectLightOff, 0}};
        for (const auto &s : sizes) {
            v.setPalette(uchar(s.first));
            QCOMPARE(v.musicPalette.size(), s.second);
        }
        // The palette is built again before its last colour is checked, since the loop ended on
        // EffectLightOff.
        v.setPalette(MusicCloudsRise);
        QCOMPARE(v.musicPalette.last(), QColor(23, 147, 68));
        // An index equal to the size, 12, or below 0, -1, gives black instead of reading out of
        // range.
        QCOMPARE(v.paletteColor(12), QColor(0, 0, 0));
        QCOMPARE(v.paletteColor(-1), QColor(0, 0, 0));
        // Rotation only for the effects with a palette of their own.
        v.musicEffect = MusicLightFieldChange;
        // With the light field as the current effect, rotating leaves the clouds palette as it
        // was, so its first colour is still (23, 193, 23).
        v.rotatePalette();
        QCOMPARE(v.musicPalette.first(), QColor(23, 193, 23));
        v.musicEffect = MusicCloudsRise;
        // With clouds current, the last colour (23, 147, 68) moves to the front and the old first
        // moves to index 1.
        v.rotatePalette();
        QCOMPARE(v.musicPalette.first(), QColor(23, 147, 68));
        QCOMPARE(v.musicPalette.at(1), QColor(23, 193, 23));
    }

    void drawFrame_data()
    {
        // Only the case index goes through QTest's data table; drawFrame reads the case itself
        // back from frameCases().
        QTest::addColumn<int>("index");
        for (int i = 0; i < frameCases().size(); ++i)
            QTest::newRow(frameCases().at(i).name) << i;
    }

    void drawFrame()
    {
        QFETCH(int, index);
        // Each case runs on a new visualiser, so no state carries over between cases.
        const FrameCase &c = frameCases().at(index);
        MusicVisualiser v;
        c.setup(v);
        // The frame is filled with 0xAA, and the expected frames are zero everywhere a key is not
        // lit, so every byte left unwritten shows up as a difference.
        QByteArray frame(MusicVisualiser::FrameLength, char(0xAA));
        QHash<ushort, uchar> alphas;
        // The spectrum's own size is passed as its length, so each case's spectrum length is
        // exactly what that effect receives.
        const MusicVisualiser::Outcome outcome = v.drawFrame(c.spectrum.constData(), uint(c.spectrum.size()),
                                                             c.setrhty, reinterpret_cast<uchar *>(frame.data()), &alphas);
        QCOMPARE(int(outcome), int(c.outcome));
        // Only a Released static-mode frame keeps its fill. Off and StopCapture cases expect an
        // all-zero frame, since their lit maps are empty.
        const QByteArray expected = c.outcome == MusicVisualiser::Released && v.staticMode
                                        ? QByteArray(MusicVisualiser::FrameLength, char(0xAA))
                                        : frameWith(c.lit);
        // The described text is compared first, so a failure names the keys that differ; the byte
        // comparison after it catches anything describe skips.
        QCOMPARE(describe(frame), describe(expected));
        QCOMPARE(frame, expected);
        // Alphas are compared only for drawn Audio_dance_Soft frames; the map filled by other
        // effects is not checked.
        if (v.musicEffect == MusicAudioDanceSoft && outcome == MusicVisualiser::Drawn) {
            QHash<ushort, uchar> want;
            for (auto it = c.alphas.cbegin(); it != c.alphas.cend(); ++it)
                want.insert(ushort(it.key()), uchar(it.value()));
            QCOMPARE(alphas, want);
        }
        if (c.after)
            c.after(v);
    }

    // A spectrum one bin shorter than an effect reads is let go whole: no frame, no state change.
    void shortSpectraAreDropped_data()
    {
        QTest::addColumn<int>("effect");
        QTest::addColumn<int>("needed");
        QTest::newRow("dance") << int(MusicAudioDanceSoft) << 20;
        QTest::newRow("rock, 6 rows") << int(MusicDazzlingRock) << 8;
        QTest::newRow("clouds, 6 rows") << int(MusicCloudsRise) << 6;
        QTest::newRow("light field") << int(MusicLightFieldChange) << 12;
        QTest::newRow("stream") << int(MusicGurglingStream) << 17;
        QTest::newRow("blooming") << int(MusicBloomingPassion) << 12;
    }

    void shortSpectraAreDropped()
    {
        QFETCH(int, effect);
        QFETCH(int, needed);
        MusicVisualiser v;
        v.musicEffect = uchar(effect);
        v.setPalette(uchar(effect));
        v.multiColor = true;
        // Six rows of five keys, starting at 8, 23, 38, 53, 68 and 83, with no key shared between
        // rows.
        KeyGroups rows;
        for (int i = 0; i < 6; ++i)
            rows.append(keys(8 + 15 * i, 5));
        // Tables A, B and C each get the six rows as one entry, and E gets each row as an entry of
        // its own, so every effect has keys to draw.
        for (int t : {MusicVisualiser::TableA, MusicVisualiser::TableB, MusicVisualiser::TableC})
            v.rhythmGroups[t] = {rows};
        for (const KeyRow &row : rows)
            v.rhythmGroups[MusicVisualiser::TableE].append(KeyGroups{row});
        // Levels and the band are set as a load would set them, so the draw below does not stop
        // for lack of state.
        v.rowLevels = QVector<uchar>(6, 1);
        v.bandCycle[2] = 5;
        // The data row's count is checked against spectrumNeeded before it is used as the length.
        QCOMPARE(v.spectrumNeeded(uchar(effect)), needed);

        const QVector<double> s(needed, 400.0);
        QByteArray frame(MusicVisualiser::FrameLength, char(0x55));
        auto *bytes = reinterpret_cast<uchar *>(frame.data());
        // The palette is copied so the check after the short draw can show it was not rotated.
        const QVector<QColor> palette = v.musicPalette;
        // One bin short: Released, with frame, palette, parity and levels all unchanged.
        QCOMPARE(int(v.drawFrame(s.constData(), uint(needed - 1), 0, bytes, nullptr)), int(MusicVisualiser::Released));
        QCOMPARE(frame, QByteArray(MusicVisualiser::FrameLength, char(0x55)));
        QCOMPARE(v.musicPalette, palette);
        QCOMPARE(v.frameParity, false);
        QCOMPARE(v.rowLevels, QVector<uchar>(6, 1));
        // A null spectrum of length 0 is let go in the same way.
        QCOMPARE(int(v.drawFrame(nullptr, 0, 0, bytes, nullptr)), int(MusicVisualiser::Released));

        // With exactly the needed length the same state draws, and with multicolour on something
        // is expected in the frame.
        QCOMPARE(int(v.drawFrame(s.constData(), uint(needed), 0, bytes, nullptr)), int(MusicVisualiser::Drawn));
        QVERIFY(frame != QByteArray(MusicVisualiser::FrameLength, char(0x55)));
        QCOMPARE(frame.left(8), QByteArray(8, '\0')); // the header is never drawn on
    }

    // The capture computes only the lowest spectrumBins() bins. With any groups a file can give:
    // every effect reads nothing at or past the bins spectrumNeeded names (its frame stays the same
    // whatever lies there, and a spectrum of exactly spectrumBins() values is enough),
    // spectrumBins() covers every effect, and none of it goes above MostSpectrumBins.
    void noEffectReadsPastTheCapturedBins_data()
    {
        // bins is the expected spectrumBins(). In these rows it is at least 20; rock's is rows + 2
        // once that passes 20, with rows counted up to 255; and clouds' is the row count.
        QTest::addColumn<int>("code"); // the effect whose groups are loaded; 0 none
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("bins");
        QTest::newRow("nothing loaded") << 0 << 0 << 20;
        QTest::newRow("dance, 6 rows") << int(MusicAudioDanceSoft) << 6 << 20;
        QTest::newRow("rock, 6 rows") << int(MusicDazzlingRock) << 6 << 20;
        QTest::newRow("rock, 18 rows") << int(MusicDazzlingRock) << 18 << 20;
        QTest::newRow("rock, 19 rows") << int(MusicDazzlingRock) << 19 << 21;
        QTest::newRow("rock, 40 rows") << int(MusicDazzlingRock) << 40 << 42;
        QTest::newRow("rock, the most rows") << int(MusicDazzlingRock) << 255 << 257;
        QTest::newRow("rock, more rows than counted") << int(MusicDazzlingRock) << 400 << 257;
        QTest::newRow("clouds, 21 rows") << int(MusicCloudsRise) << 21 << 21;
        QTest::newRow("clouds, the most rows") << int(MusicCloudsRise) << 255 << 255;
        QTest::newRow("stream, 6 rows") << int(MusicGurglingStream) << 6 << 20;
        QTest::newRow("blooming, 40 rows") << int(MusicBloomingPassion) << 40 << 20;
    }

    void noEffectReadsPastTheCapturedBins()
    {
        QFETCH(int, code);
        QFETCH(int, rows);
        QFETCH(int, bins);
        MusicVisualiser v;
        if (code) {
            // Audio_dance_Soft and blooming get a '|' before the seventh key, so their rows split
            // into parts.
            const bool parts = code == MusicAudioDanceSoft || code == MusicBloomingPassion;
            QByteArray ini = "[" + LightEffectNames::musicSectionName(uchar(code)).toUtf8() + "]\r\nIndex_numble=" +
                             QByteArray::number(rows) + "\r\n";
            for (int i = 1; i <= rows; ++i) {
                // Keys stay on 8 + 3k with k below 170, from 8 up to 515. For row 1, p = 0 gives 8
                // + 3 * 3 = 17, and the row runs 17, 20, ..., 50.
                const auto key = [i](int p) { return QByteArray::number(8 + 3 * ((i * 3 + p) % 170)); };
                QByteArray row;
                for (int p = 0; p < 12; ++p)
                    row += (p == 0 ? "" : p == 6 && parts ? "|" : ",") + key(p);
                ini += "RowButton_" + QByteArray::number(i) + "=\"" + row + "\"\r\n";
            }
            v.loadRhythmGroups(uchar(code), writeIni(ini));
        }
        QCOMPARE(v.spectrumBins(), bins);
        QVERIFY(bins <= MusicVisualiser::MostSpectrumBins);

        for (int effect = MusicAudioDanceSoft; effect <= MusicBloomingPassion; ++effect) {
            const QByteArray name = QByteArray::number(effect);
            // Each effect draws from a copy of the loaded visualiser, so one effect's draw does
            // not change what the next one starts from.
            MusicVisualiser w = v;
            w.musicEffect = uchar(effect);
            w.setPalette(uchar(effect));
            // Multicolour alternates with the effect code, so both colour paths are exercised
            // across the effects.
            w.multiColor = effect % 2;
            // A non-zero green makes the single-colour keys show in the frame.
            w.musicColor[1] = 90;
            const int needed = w.spectrumNeeded(uchar(effect));
            QVERIFY2(needed <= bins, name.constData());
            // A middling sound in what the effect may read, which lights part of each row (12 keys)
            // so that any bin read more shows in the frame; past it, nothing or a loud tone.
            QVector<double> quiet(MusicVisualiser::MostSpectrumBins + 8, 0.0);
            for (int i = 0; i < needed; ++i)
                quiet[i] = 30.0;
            QVector<double> loud = quiet;
            for (int i = needed; i < loud.size(); ++i)
                loud[i] = 1e7;
            // Exactly bins values on the heap, so that a read past the captured bins leaves the
            // allocation.
            std::unique_ptr<double[]> exact(new double[size_t(bins)]);
            std::copy(quiet.constBegin(), quiet.constBegin() + bins, exact.get());

            QByteArray frames[3];
            QHash<ushort, uchar> alphas[3];
            int outcomes[3];
            const double *spectra[3] = {quiet.constData(), loud.constData(), exact.get()};
            for (int i = 0; i < 3; ++i) {
                // Each spectrum draws from a copy of w, so palette rotation, parity and levels
                // from one draw do not reach the next.
                MusicVisualiser copy = w;
                frames[i] = QByteArray(MusicVisualiser::FrameLength, '\0');
                outcomes[i] = copy.drawFrame(spectra[i], uint(bins), 0, reinterpret_cast<uchar *>(frames[i].data()),
                                             &alphas[i]);
            }
            // Effects that have keys under this load: the loaded effect itself, the light field on
            // its fixed offsets, and Audio_dance_Soft and the stream, which share table A.
            const bool ownKeys = effect == code || effect == MusicLightFieldChange ||
                                 (effect == MusicGurglingStream && code == MusicAudioDanceSoft) ||
                                 (effect == MusicAudioDanceSoft && code == MusicGurglingStream);
            // Without this check, an effect that draws nothing at all would pass the comparisons
            // below trivially.
            if (ownKeys)
                QVERIFY2(outcomes[0] == MusicVisualiser::Drawn && frames[0] != QByteArray(MusicVisualiser::FrameLength, '\0'),
                         name.constData());
            // The loud tail and the exact-length copy must draw exactly what the quiet spectrum
            // drew, in outcome, bytes and alphas.
            for (int i = 1; i < 3; ++i) {
                QVERIFY2(outcomes[i] == outcomes[0], name.constData());
                QVERIFY2(frames[i] == frames[0], qPrintable(name + ": " + describe(frames[i]) + " / " + describe(frames[0])));
                QVERIFY2(alphas[i] == alphas[0], name.constData());
            }
        }
    }

    // Clouds after loading: the dimmed band climbs 1, 2, 3, 4, 5 and starts again at 0.
    void cloudsBandCycles()
    {
        MusicVisualiser v;
        // Seven rows of one key each, at 8 to 26. Loading also sets the band state that the draws
        // below advance.
        v.loadRhythmGroups(MusicCloudsRise, writeIni("[Clouds_Rise_and_snow_fly]\r\nIndex_numble=7\r\n"
                                                     "RowButton_1=8\r\nRowButton_2=11\r\nRowButton_3=14\r\n"
                                                     "RowButton_4=17\r\nRowButton_5=20\r\nRowButton_6=23\r\n"
                                                     "RowButton_7=26\r\n"));
        v.musicEffect = MusicCloudsRise;
        // Only red is set, so each key's first byte, 100 or the dimmed 60, is all the loop checks.
        v.musicColor[0] = 100;
        const QVector<double> s(7, 20.0); // every row lights its one key
        QVector<int> bands;
        QByteArray frame(MusicVisualiser::FrameLength, '\0');
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(int(v.drawFrame(s.constData(), 7, 0, reinterpret_cast<uchar *>(frame.data()), nullptr)),
                     int(MusicVisualiser::Drawn));
            // The band is read after each draw: it runs 1 to 5 and then wraps to 0. With the band
            // at 5, rows 5 and 6, the last row, are dimmed.
            bands << v.bandCycle[1];
            // Exactly the band's two rows are dimmed.
            for (int row = 0; row < 7; ++row)
                QCOMPARE(int(uchar(frame[8 + 3 * row])), row == bands.last() || row == bands.last() + 1 ? 60 : 100);
        }
        QCOMPARE(bands, (QVector<int>{1, 2, 3, 4, 5, 0, 1}));
    }

    // The stream: each frame's level moves one row further.
    void streamLevelsFlow()
    {
        MusicVisualiser v;
        // Three rows of four keys; the load sets rowLevels to {1, 1, 1}.
        v.loadRhythmGroups(MusicGurglingStream, writeIni("[The_gurgling_stream]\r\nIndex_numble=3\r\n"
                                                         "RowButton_1=\"8,11,14,17\"\r\nRowButton_2=\"20,23,26,29\"\r\n"
                                                         "RowButton_3=\"32,35,38,41\"\r\n"));
        v.musicEffect = MusicGurglingStream;
        QByteArray frame(MusicVisualiser::FrameLength, '\0');
        const auto draw = [&](double bin2) {
            const QVector<double> s = spectrum(17, {{2, bin2}});
            v.drawFrame(s.constData(), 17, 0, reinterpret_cast<uchar *>(frame.data()), nullptr);
        };
        draw(794.328); // level 4.5: 4
        draw(1258.93); // level 5.5: 5
        draw(0.5);     // level 1.5: 1
        // Each draw puts its level in row 0 and moves the others down one row: {4,1,1}, then
        // {5,4,1}, then {1,5,4}.
        QCOMPARE(v.rowLevels, (QVector<uchar>{1, 5, 4}));
    }

    // Blooming: the drawn entry moves to the next one after the twelfth frame, then every eleventh.
    void bloomingRotates()
    {
        MusicVisualiser v;
        v.musicEffect = MusicBloomingPassion;
        // Three entries of one key each, so the key that is lit shows which entry was drawn.
        v.rhythmGroups[MusicVisualiser::TableE] = {{{8}}, {{11}}, {{14}}};
        const QVector<double> s = spectrum(12, {{0, 500}});
        QByteArray frame(MusicVisualiser::FrameLength, '\0');
        QString drawn;
        for (int i = 0; i < 24; ++i) {
            v.drawFrame(s.constData(), 12, 0, reinterpret_cast<uchar *>(frame.data()), nullptr);
            // The frame is not cleared between draws; the checks rely on each draw rewriting it.
            drawn += frame[8] ? QLatin1Char('a') : frame[11] ? QLatin1Char('b') : QLatin1Char('c');
        }
        // Twelve frames of entry a, then eleven of b, and the twenty-fourth frame moves on to c.
        QCOMPARE(drawn, QStringLiteral("aaaaaaaaaaaabbbbbbbbbbbc"));
    }

    // After a frame of Audio_dance_Soft the next 25 ms of spectra are let go; other effects draw
    // every spectrum.
    void danceHoldsForTwentyFiveMs()
    {
        MusicVisualiser v;
        // Before any frame has been sent, a spectrum is admitted.
        QVERIFY(v.admitsSpectrum(0));
        v.musicEffect = MusicAudioDanceSoft;
        v.frameSent(1000);
        // Spectra are refused from 1000 through 1024 ms and admitted again from 1025, 25 ms after
        // the frame was sent.
        QVERIFY(!v.admitsSpectrum(1000));
        QVERIFY(!v.admitsSpectrum(1024));
        QVERIFY(v.admitsSpectrum(1025));
        v.musicEffect = MusicDazzlingRock;
        v.frameSent(2000);
        // With another effect, a spectrum at the very moment a frame is sent is still admitted.
        QVERIFY(v.admitsSpectrum(2000));
    }
};

// The class declares Q_OBJECT in this .cpp, so the moc output for it is included after it.
VORTAN_TEST_MAIN(TestMusicVisualiser)
#include "tst_musicvisualiser.moc"
