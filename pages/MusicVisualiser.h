#pragma once

#include <QColor>
#include <QHash>
#include <QString>
#include <QVector>
#include <QtGlobal>

// The arithmetic of the on-screen keyboard's music mode: each magnitude spectrum the audio monitor
// captures becomes one colour frame for all keys (R, G, B at each key's light offset of a 520-byte
// key colour frame). Six music effects draw in six ways; five light the key groups that the
// product's "rhythmLight.ini" lists, one lights a fixed set of keys.
//
// The class holds the visualiser's settings and the state that carries over from frame to frame;
// it knows no widget and no device, so the board shows and sends what it draws. GUI thread only.
class MusicVisualiser
{
public:
    // One light offset per key of a row or part; 0 stands for no key.
    using KeyRow = QVector<ushort>;
    // One entry of a key-group table: the rows of an effect (or the parts of one row).
    using KeyGroups = QVector<KeyRow>;

    // The key-group tables: A for Audio_dance_Soft and The_gurgling_stream, B for Dazzling_rock,
    // C for Clouds_Rise_and_snow_fly, D unused, E for Blooming_passion (one entry per row).
    enum Table { TableA = 0, TableB, TableC, TableD, TableE, TableCount };

    // What became of a spectrum.
    enum Outcome {
        Released,    // nothing to draw: the spectrum is used up, nothing is shown or sent
        StopCapture, // the running effect has no keys: the capture is to stop
        Drawn,       // the frame holds the effect's colours: show it and send it
    };

    // Light offsets a frame can hold: the first key colour follows the report header, the last
    // one ends at the frame's last byte.
    static constexpr int FirstLightOffset = 8;
    static constexpr int LastLightOffset = 517;
    static constexpr int FrameLength = 520;
    // Alpha of the keys on screen, except for Audio_dance_Soft, which gives its own.
    static constexpr uchar ScreenAlpha = 180;
    // After a frame of Audio_dance_Soft the next spectra are let go for this long.
    static constexpr int DanceHoldMs = 25;
    // The most rows a key-group table holds: the effects count rows in bytes.
    static constexpr int MostRows = 255;
    // The most spectrum bins any effect ever reads: Dazzling_rock reads two bins past its rows.
    // With the groups that loadRhythmGroups reads, spectrumNeeded and spectrumBins never go above it.
    static constexpr int MostSpectrumBins = MostRows + 2;

    // ---- settings handed over by the lighting page's music tab ----
    uchar musicEffect = 0;
    uchar musicColor[3] = {255, 0, 0};
    double gain = 0;
    double smoothing = 0;
    bool multiColor = false;
    bool staticMode = false;
    QVector<QColor> musicPalette;

    // ---- state carried from frame to frame ----
    QVector<KeyGroups> rhythmGroups[TableCount];
    QVector<uchar> rowLevels; // The_gurgling_stream: level per row, newest first
    int bandCycle[3] = {0, 0, 6}; // first, current, last dimmed band of Clouds_Rise_and_snow_fly
    uchar rowRotation = 0;        // frame counter of Blooming_passion
    bool frameParity = false;

    // Reads the key groups of a music effect from the lighting tables file at `iniPath`; any other
    // code (or a file without the effect) leaves every table empty. Offsets are trimmed and kept
    // within the frame: anything else stands for no key.
    void loadRhythmGroups(uchar code, const QString &iniPath);
    void clearRhythmGroups();
    // The effect's palette (empty for effects without one).
    void setPalette(uchar effect);
    // The palette's colour at `index`; black beyond its end.
    QColor paletteColor(int index) const;
    // For the effects with a palette: its last colour moves to the front.
    void rotatePalette();

    // The values that many spectrum bins an effect reads (0 for a code that draws nothing).
    int spectrumNeeded(uchar effect) const;
    // The lowest bins that every music effect reads with the key groups loaded now (the most that
    // spectrumNeeded gives for any of them): what the capture needs to compute. Loading other groups
    // can raise it; it is at least what Audio_dance_Soft reads, whatever is loaded.
    int spectrumBins() const;

    // One frame from spectrum `S` of `len` bins: zeroes `frame` (520 bytes) and draws the current
    // effect into it. For Audio_dance_Soft `alphas` receives each lit key's alpha (keys without one
    // show with 0); the other effects show every key with ScreenAlpha. A spectrum shorter than the
    // effect reads is let go and changes nothing.
    Outcome drawFrame(const double *S, uint len, uchar setrhty, uchar *frame, QHash<ushort, uchar> *alphas);

    // The pace of frames: whether a spectrum arriving at `nowMs` is drawn, and the note of a frame
    // just sent.
    bool admitsSpectrum(qint64 nowMs) const;
    void frameSent(qint64 nowMs);

    // Every value times (1 - k).
    static QVector<double> applyAudioSmoothing(const QVector<double> &values, double k);
    // The light offsets that Light_Field_Change lights.
    static const QVector<ushort> &lightFieldOffsets();
    // A light offset as the tables file writes it: decimal, blanks around it ignored; 0 (no key)
    // when it is not a number or lies outside the frame.
    static ushort parseLightOffset(const QString &text);

private:
    // Gain and smoothing as every effect applies them; `gainValue` is the effect's own factor.
    QVector<double> scaled(QVector<double> v, double gainValue) const;
    QColor singleColour() const { return QColor(musicColor[0], musicColor[1], musicColor[2]); }

    void drawAudioDance(const double *S, uchar *frame, QHash<ushort, uchar> *alphas);
    void drawDazzlingRock(const double *S, uchar *frame);
    void drawCloudsRise(const double *S, uchar *frame);
    void drawLightField(const double *S, uchar *frame);
    void drawGurglingStream(const double *S, uchar *frame);
    void drawBloomingPassion(const double *S, uchar *frame);

    qint64 m_holdUntilMs = -1;
};
