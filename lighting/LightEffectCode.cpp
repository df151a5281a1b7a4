/*
 * Maps effect codes to their sections in the settings file and reads a music effect's label
 * colour; the name table needs codes 81 to 98 without a gap.
 */
#include "LightEffectCode.h"

#include <QStringList>

namespace LightEffectNames {

QString effectSectionName(int code)
{
    // The entry for a code sits at code - 81: 90 gives index 9, RETRO_SNAKE.
    static const char *const names[] = {
        "FIXED_ON",         "RESPIRE",         "RAINBOW",       "FLASH_AWAY",  "RAINDROPS",
        "RAINBOW_WHEEL",    "RIPPLES_SHINING", "STARS_TWINKLE", "SHADOW_DISAPPEAR",
        "RETRO_SNAKE",      "NEON_STREAM",     "REACTION",      "SINE_WAVE",   "ROTATING_WINDMILL",
        "COLORFUL_WATERFALL", "BLOSSOMING",    "SELF_DEFINE",   "LIGHT_OFF",
    };
    // Any other code would index past the table.
    if (code < EffectFixedOn || code > EffectLightOff)
        return QString();
    return QString::fromLatin1(names[code - EffectFixedOn]);
}

QString musicSectionName(int code)
{
    switch (code) {
    case EffectLightOff:
        return QStringLiteral("LIGHT_OFF");
    case MusicAudioDanceSoft:
        return QStringLiteral("Audio_dance_Soft");
    case MusicDazzlingRock:
        return QStringLiteral("Dazzling_rock");
    case MusicCloudsRise:
        return QStringLiteral("Clouds_Rise_and_snow_fly");
    case MusicLightFieldChange:
        return QStringLiteral("Light_Field_Change");
    case MusicGurglingStream:
        return QStringLiteral("The_gurgling_stream");
    case MusicBloomingPassion:
        return QStringLiteral("Blooming_passion");
    default:
        return QString();
    }
}

QColor labelColour(const QVariant &value)
{
    // QSettings reads an unquoted R,G,B as a list; a quoted one arrives as one string and is split
    // here, with empty parts kept in place.
    const QStringList parts = value.type() == QVariant::StringList
                                  ? value.toStringList()
                                  : value.toString().split(QLatin1Char(','), Qt::KeepEmptyParts);
    int rgb[3] = {0, 0, 0};
    // Only three parts count: "300, x" gives (255, 0, 0), with 300 bounded to 255, x failing
    // toInt, and the missing blue staying 0.
    for (int i = 0; i < 3 && i < parts.size(); ++i)
        rgb[i] = qBound(0, parts.at(i).trimmed().toInt(), 255);
    return QColor(rgb[0], rgb[1], rgb[2]);
}

} // namespace LightEffectNames
