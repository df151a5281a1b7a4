#pragma once

#include "LightEffectCode.h"

#include <QByteArray>
#include <QColor>
#include <QMap>
#include <QMetaType>
#include <QRandomGenerator>
#include <QString>
#include <QVector>

#include <array>
#include <atomic>

class QSettings;

// One key's colour as a tick of the preview leaves it: light offset, colour and display alpha.
struct PreviewKeyColour
{
    ushort offset = 0;
    uchar R = 0;
    uchar G = 0;
    uchar B = 0;
    uchar alpha = 0;
};

// What a tick of a per-key effect shows, handed over as one piece: when `clearFirst` is set every
// key is cleared first; then each listed key takes its colour and alpha (each key once, with the
// last value the tick gave it); keys not listed keep theirs.
struct PreviewKeyFrame
{
    bool clearFirst = false;
    QVector<PreviewKeyColour> keys;
};
Q_DECLARE_METATYPE(PreviewKeyFrame)

// What one tick shows, as a display applies it: first a clear, then a whole frame (empty: every
// key hidden) at one alpha, then a per-key frame.
struct PreviewShownTick
{
    bool clearDisp = false;
    bool hasFrame = false;
    QByteArray frame;
    uchar frameAlpha = 0;
    bool hasKeys = false;
    PreviewKeyFrame keys;
};
// The ticks of one hand-over, in order.
using PreviewTicks = QVector<PreviewShownTick>;
Q_DECLARE_METATYPE(PreviewTicks)

// Everything one tick of an effect produced, and how long the effect rests after (or before) it.
struct PreviewTick
{
    bool clearDisp = false;   // clear the keys before the frame
    bool hasFrame = false;    // a whole frame (`frame` may be null: every key hidden)
    uchar *frame = nullptr;   // malloc'ed KeyColorFrameLength bytes, owned by whoever takes it
    uchar frameAlpha = 0;
    bool hasKeys = false;     // a per-key frame
    PreviewKeyFrame keys;
    int pauseMs = 0;
    bool pauseFirst = false;  // the effect rests before its output is shown
    bool stop = false;        // the preview has to end (nothing to show and nothing to load)

    PreviewTick() = default;
    PreviewTick(const PreviewTick &) = delete;
    PreviewTick &operator=(const PreviewTick &) = delete;
    ~PreviewTick();
    // Hands the frame over: the tick no longer frees it.
    uchar *takeFrame();
};

// The animated previews of the keyboard's built-in effects: the per-effect state (palette, key
// groups read from "rhythmLight.ini", drops, stars, levels and positions) and one tick of each
// effect. It knows no thread and no widget: the preview thread owns one and runs its ticks, a
// benchmark or a test can run them directly.
class PreviewGenerators
{
public:
    PreviewGenerators();
    ~PreviewGenerators();
    PreviewGenerators(const PreviewGenerators &) = delete;
    PreviewGenerators &operator=(const PreviewGenerators &) = delete;

    // The settings of the effect being previewed. Speed and brightness are kept to 1..4, which
    // every pause and alpha formula assumes.
    void setParams(bool multiColour, int speed, int luminance, uchar R, uchar G, uchar B);
    void setSpeedLuminance(int speed, int luminance);
    int speed() const { return m_speed.load(); }
    int luminance() const { return m_luminance.load(); }

    // The per-effect resets of an effect change (levels, positions, palette).
    void resetForEffect(int code);

    // Frees every group, path, candidate, drop, star and the standard colour map; the palette
    // stays.
    void freeData();
    // Frees the data, then reads the effect's groups from the file at `iniPath`. False when the
    // effect has no preview there.
    bool loadEffectConfig(const QString &iniPath, int code);
    bool readEffectGroups(const QString &iniPath, int code);
    // Reads "STANDARMCOLOURMAP/Buffs" once; later calls keep the map already read.
    void loadStandardColorMap(QSettings &settings);

    // Whether an effect previews from key groups, and whether those groups hold no key at all.
    static bool isGroupEffect(int code);
    bool groupsEmpty(int code) const;

    // One tick of effect `code` over the keys with light offsets `keys`. A group effect whose groups
    // are empty reloads them from `iniPath` first, and asks to stop when that fails.
    void tick(int code, const QVector<ushort> &keys, const QString &iniPath, PreviewTick &out);

    // State, for tests and the benchmark.
    const QVector<QColor> &palette() const { return m_palette; }
    const uchar *standardMap() const { return m_standardMap; }
    const QVector<QVector<ushort>> &groups(int code) const;
    const QVector<ushort> &snakePath(bool first) const { return first ? m_snakePathA : m_snakePathB; }
    const QVector<ushort> &starCandidates() const { return m_starCandidates; }
    int raindropCount() const { return m_raindrops.size(); }
    int starCount() const { return m_stars.size(); }
    qint16 level() const { return m_level; }
    int colourIndex() const { return m_colourIndex; }
    qint16 snakeHead() const { return m_snakeHead; }

    static QVector<QColor> eighteenColours();
    static QVector<QColor> rainbowColours();

private:
    struct RaindropRecord
    {
        uchar step = 0;
        QVector<ushort> keys;
        QVector<QColor> colours;
        QColor colour = QColor(255, 0, 0);
    };
    struct StarRecord
    {
        QColor colour;
    };

    // Collects the per-key output of a tick, one entry per key, the last value winning.
    class KeyCollector
    {
    public:
        explicit KeyCollector(PreviewKeyFrame &frame);
        ~KeyCollector();
        void set(int offset, const QColor &colour, int alpha);

    private:
        PreviewKeyFrame &m_frame;
        std::array<short, KeyColorFrameLength> m_slot;
    };

    QColor single() const;
    QColor paletteAt(int index) const;
    int clampedSpeed() const;
    int clampedLuminance() const;
    static uchar *newFrame();
    void fillKeys(uchar *frame, const QVector<ushort> &keys, const QColor &colour) const;
    uchar *fixedFrame(const QVector<ushort> &keys) const;
    void rotateLastToFront();
    static QVector<QVector<ushort>> readGroups(QSettings &settings, const QString &section, int count,
                                               bool keysOnce = false);
    static QVector<ushort> readRow(const QString &value);
    static QVector<ushort> eachOnce(const QVector<ushort> &row);

    void tickFixedOn(const QVector<ushort> &keys, PreviewTick &out);
    void tickRespire(const QVector<ushort> &keys, PreviewTick &out);
    void tickRainbow(const QVector<ushort> &keys, PreviewTick &out);
    void tickRaindrops(PreviewTick &out);
    void tickStars(PreviewTick &out);
    void tickSnake(PreviewTick &out);
    void tickNeon(PreviewTick &out);
    void tickSine(PreviewTick &out);
    void tickRotating(const QVector<QVector<ushort>> &groups, PreviewTick &out);
    void tickWaterfall(PreviewTick &out);

    std::atomic<bool> m_multiColour{false};
    std::atomic<int> m_speed{1};
    std::atomic<int> m_luminance{1};
    std::atomic<uchar> m_red{0};
    std::atomic<uchar> m_green{0};
    std::atomic<uchar> m_blue{0};

    QVector<QColor> m_palette;
    uchar *m_standardMap = nullptr;
    QVector<QVector<ushort>> m_raindropGroups;
    QVector<QVector<ushort>> m_neonGroups;
    QVector<QVector<ushort>> m_sineColumns;
    QVector<QVector<ushort>> m_windmillGroups;
    QVector<QVector<ushort>> m_waterfallGroups;
    QVector<QVector<ushort>> m_blossomGroups;
    QVector<ushort> m_snakePathA;
    QVector<ushort> m_snakePathB;
    QVector<ushort> m_starCandidates;
    QMap<uchar, RaindropRecord> m_raindrops;
    QMap<ushort, StarRecord> m_stars;
    qint16 m_level = 180;
    bool m_direction = true;
    uchar m_colourIndex = 0;
    qint16 m_snakeHead = 0;
    qint16 m_sinePos = -1;
    qint16 m_sineLeadPos = -1;
    bool m_sineDirection = true;
    QRandomGenerator m_random;
};
