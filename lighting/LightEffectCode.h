#pragma once

#include <QColor>
#include <QString>
#include <QVariant>
#include <QtGlobal>

// The code of a lighting effect: the `NameCode` of an effect of the key layout file, the text id of
// the effect's name, and the key of its section in "rhythmLight.ini". Codes 81 to 98 are the
// keyboard's built-in effects, 168 to 173 (and 98, "off") the music effects.
enum LightEffectCode : uchar {
    EffectFixedOn = 81,
    EffectRespire = 82,
    EffectRainbow = 83,
    EffectFlashAway = 84,
    EffectRaindrops = 85,
    EffectRainbowWheel = 86,
    EffectRipplesShining = 87,
    EffectStarsTwinkle = 88,
    EffectShadowDisappear = 89,
    EffectRetroSnake = 90,
    EffectNeonStream = 91,
    EffectReaction = 92,
    EffectSineWave = 93,
    EffectRotatingWindmill = 94,
    EffectColorfulWaterfall = 95,
    EffectBlossoming = 96,
    EffectSelfDefine = 97,
    EffectLightOff = 98,
    MusicAudioDanceSoft = 168,
    MusicDazzlingRock = 169,
    MusicCloudsRise = 170,
    MusicLightFieldChange = 171,
    MusicGurglingStream = 172,
    MusicBloomingPassion = 173,
};

// The settings of one effect as the lighting page passes them on: the effect, multicolour (1 on,
// 0 off, -1 the effect has none), speed and brightness (1 to 4, -1 none), and the single colour.
struct LightEffectParams
{
    int code = 0;
    int MColour = -1;
    int Speed = -1;
    int Luminance = -1;
    uchar R = 0;
    uchar G = 0;
    uchar B = 0;
};

// A per-key colour frame is a whole keyboard report: the colour of the key whose light offset is
// p lies at bytes p, p + 1, p + 2.
constexpr int KeyColorFrameLength = 520;

// Whether a light offset names a key's colour inside a frame; 0 stands for no key.
inline bool lightOffsetUsable(int offset)
{
    return offset > 0 && offset + 2 < KeyColorFrameLength;
}

namespace LightEffectNames {

// The section of a built-in effect (81 to 98) in "rhythmLight.ini"; empty for any other code.
QString effectSectionName(int code);
// The section of a music effect (98 and 168 to 173); empty for any other code.
QString musicSectionName(int code);

// A music effect's "LabelColorMap" as the settings file gives it: the quoted text "R,G,B" or the
// list an unquoted one reads as. Parts that are missing or not numbers read 0; each part is kept
// within a byte.
QColor labelColour(const QVariant &value);

} // namespace LightEffectNames
