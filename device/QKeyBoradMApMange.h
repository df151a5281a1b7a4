#pragma once

#include "device/files/KeyLayoutRecord.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>

// The per-keyboard cache of the three device images (configuration, per-key DIY colours, effect
// base colours) and the keyboard's lighting-effect table. The report thread fills it from the
// device, the pages read and patch it, and the report builders turn it into the lighting writes,
// patching the cache as they go so that it always holds what was last sent.
//
// Every operation holds the instance's lock while it copies, patches or replaces an image, so a
// reader on another thread never sees half an update. Buffers handed out are malloc'ed and
// zero-filled; the caller frees them with free().
class QKeyBoradMApMange : public QObject
{
    Q_OBJECT

public:
    static constexpr int AreaLength = 1190;
    static constexpr int ConfigLength = 150;
    static constexpr int DiyOffset = 150;
    static constexpr int BaseOffset = 670;
    static constexpr int MapLength = 520;

    QKeyBoradMApMange();
    ~QKeyBoradMApMange() override;

    // The first `len` bytes of the image area (the configuration image, then the DIY image);
    // null for a size outside 1 to 1,190.
    uchar *copyConfigBlock(int len);
    // Replaces the configuration image with the first 150 bytes of `src`; frees `src` when asked.
    void setConfigBlock(uchar *src, int len, bool release);
    // A copy of `len` bytes from the DIY image: null for 420 or less and over 1,040.
    uchar *copyDiyColorMap(int len);
    // Zeroes the DIY (or base) image and copies the first `len` bytes of `src` (at most 520) into
    // it; frees `src` when asked; returns the bytes copied.
    int setDiyColorMap(uchar *src, int len, bool release);
    int setBaseColorMap(uchar *src, int len, bool release);
    // A zeroed buffer of `size` bytes starting with the configuration image; null for 150 or less.
    uchar *copyConfigParams(int size);

    // The cached settings of effect `code`; false when the effect is unknown. Outputs that have
    // no place in the images (no offset, or one outside them) are 0.
    bool readEffectSettings(short code, uchar *speed, uchar *brightness, bool *multiColour, uchar *R, uchar *G,
                            uchar *B);
    // The first effect code (ascending) whose ModelCode is the configuration's current one; -1.
    short currentEffectCode();

    // Loads `Typ_Index`, `DiyNum` and the effect table from the key layout file of product `name`.
    void loadKeyEffects(const QString &name);
    // What loadKeyEffects keeps of a layout: offsets outside the images are logged once here.
    void setKeyEffects(short typIndex, uchar diyNum, const QList<KeyEffectRecord> &effects);

    // The lighting writes (new 520-byte reports); each patches the cache as it builds.
    uchar *buildLightModelReport(short code, int speed, int brightness);
    uchar *buildMultiColourReport(short code, bool on);
    // Null when the effect has no colour (offset 0).
    uchar *buildBaseColorReport(short code, int R, int G, int B);

    short typIndex() const;
    uchar diyNum() const;

private:
    // Clears one 520-byte map of the area and copies at most 520 bytes of `src` into it; frees
    // `src` when `release` is set. Returns the bytes copied.
    int replaceMap(int offset, uchar *src, int len, bool release);
    struct Effect
    {
        short speedOffset = -1;
        short colourOffset = 0;
        short modelCode = 0;
    };
    Effect effectOf(short code) const; // callers hold the lock
    bool typIndexUsable() const;
    static bool speedOffsetUsable(short offset);
    static bool colourOffsetUsable(short offset);
    static uchar *allocZeroed(int size);

    mutable QMutex m_lock;
    uchar m_area[AreaLength];
    short m_typIndex = 17;
    uchar m_diyNum = 126;
    QMap<short, Effect> m_effects;
};
