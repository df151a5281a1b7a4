#pragma once

#include "device/files/KeyLayoutRecord.h"
#include "device/files/KeyValueInfo.h"
#include "KeyColourLayer.h"
#include "MusicVisualiser.h"

#include <QColor>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QTimer>
#include <QVector>
#include <QWidget>

class AudioMonitor;
class QPainter;
class QMultifunKeyButton;
struct PreviewKeyFrame;
struct PreviewShownTick;
using PreviewTicks = QVector<PreviewShownTick>;

// The picture of the open keyboard on the keyboard page: the product picture with one key button
// laid over each key of the product's key layout. Mode 0 (key assignment) shows per layer which
// function each key carries, takes functions dropped from the function lists and frees keys on a
// right click; mode 1 (lighting) is the canvas of the lighting preview and of per-key painting;
// mode 2 (music) shows the music visualiser and feeds it to a wired keyboard.
//
// One instance, made by the keyboard page's form. The board owns every assignment record of its
// layers. Everything runs on the GUI thread; the preview thread and the audio monitor reach it by
// queued signals only.
class QMultifunKeyBoard : public QWidget
{
    Q_OBJECT

public:
    using KeyLayer = QHash<QString, _KeyValueInfo *>;

    explicit QMultifunKeyBoard(QWidget *parent = nullptr);
    ~QMultifunKeyBoard() override;

    // One key button per layout record; records whose light offset lies outside a colour frame
    // are left out (and logged). The records stay the caller's.
    void buildKeyButtons(const QList<KeyLayoutRecord *> &layout, bool border);
    // The product picture; the board takes its size at the board's scale (0 x 0 when it does not
    // load).
    void setKeyboardImage(QString path);
    // Shows the board at the largest scale, at most 1, at which the picture fits `area` (an empty
    // area: the picture's own size). Picture, keys, selection rectangle, key colours and every
    // hit-test and drop follow it alike, as they all work on the keys' places on the board.
    void fitInto(const QSize &area);
    qreal displayScale() const { return m_scale; }
    // Appends `count` empty layers.
    void addKeyLayers(uchar count);
    // Replaces every layer by those of a key configuration; true when it had two layers or more
    // (layer 0 is then shown).
    bool loadKeyAssignments(QString path);
    // Writes every layer to `path` (the layer argument is not used); false when the file could not
    // be written.
    bool saveKeyAssignments(int layer, QString path);
    // The layer of that index; none beyond the last one.
    KeyLayer *keyLayer(uchar index) const;
    int layerCount() const { return keyLayers.size(); }
    // `keypos` of the key whose object name is `name`; -1 when there is none.
    int keyPosByName(QString name) const;
    // Every assignment of every layer deleted; the layers stay.
    void clearKeyAssignments();
    // Writes every layer, without assignments, to `path`, and only when that succeeded deletes
    // every assignment (as clearKeyAssignments); false, with the board unchanged, when it failed.
    bool saveClearedKeyAssignments(const QString &path);
    // Every assignment and every layer deleted.
    void freeKeyLayers();
    void clearRhythmGroups();
    QList<ushort> keyLightOffsets() const;
    // Every key button in layout order, and one by object name (none when absent).
    const QVector<QMultifunKeyButton *> &keys() const { return m_keyList; }
    QMultifunKeyButton *keyByName(const QString &name) const;

    // Key assignment (mode 0). `info` passes to the board; false (and `info` deleted) when the
    // layer does not exist.
    bool setKeyAssignment(uchar layer, _KeyValueInfo *info);
    void removeKeyAssignment(uchar layer, _KeyValueInfo *info);
    // Shows the assignments of a layer on the keys.
    void showKeyLayer(int index);
    // An Fn-layer key: its four value bytes are those of the palette's Fn or Fn2 key.
    static bool isFnLayerKey(const _KeyValueInfo &info);
    // Whether a key's DIY entries (red at `diypos`, green and blue one and two blocks of
    // `diyNum` further) lie inside the DIY colour map and in the right blocks.
    static bool diyFits(int diypos, int diyNum);
    // The key under a global position, or none.
    QMultifunKeyButton *keyAt(const QPoint &globalPos) const;
    // 0 key assignment, 1 lighting, 2 music. In lighting and music the board paints the keys'
    // colours itself, in one pass: the key widgets then stay out of painting.
    void setPageMode(uchar mode);
    // Repaints the place of one key's colour (lighting and music), or the key itself.
    void repaintKeyColour(QMultifunKeyButton *key);

    // ---- state (see the class comment) ----
    QVector<KeyLayer *> keyLayers;
    bool paintEnabled = false;
    bool dimmed = false;
    QImage keyboardImage;
    QMultifunKeyButton *dropTarget = nullptr;
    uchar pageMode = 0; // set through setPageMode
    bool rubberBandVisible = false;
    bool pressed = false;
    int pressPoint[2] = {0, 0};
    QRect rubberBand;
    uchar paintColor[3] = {255, 255, 255};
    bool eraseMode = false;
    // The music mode's settings (effect, colour, palette, gain, smoothing, multicolour, static
    // mode), its key groups and the state its effects carry from frame to frame.
    MusicVisualiser music;
    // Gone when there is no sound output, or once something else deleted it.
    QPointer<AudioMonitor> audioMonitor;
    int audioInitResult = -1;
    QHash<ushort, QMultifunKeyButton *> keyButtons;

signals:
    // A music frame for a wired keyboard (the board keeps owning it).
    void Usb_DispAudio(uchar *Buff);

public slots:
    void on_MouseDrawMove(QPoint pos);
    void on_MouseDrawRePress(QPoint pos, _KeyValueInfo info);
    void on_freeButton();
    void on_TabChangeLayerkeyWidget(uchar Layerkeyid);
    void on_PageChange(uchar page);
    void on_CLosingUsb();

    // Lighting display and painting.
    void on_DispLagEffect(uchar *datas, uchar transparence);
    void on_DispKeyFrame(const PreviewKeyFrame &frame);
    // The ticks of one hand-over of the preview, applied in order and painted once.
    void on_DispTicks(const PreviewTicks &ticks);
    void on_DispDiyEffect(uchar *datas);
    void on_DispButtonColor(ushort Buttonid, uchar R, uchar G, uchar B, ushort transparence);
    void on_ClearDisp();
    void on_ClearEfeect();
    void on_OPenNotDispInfo(bool op);
    void on_LightColorChange(uchar R, uchar G, uchar B);
    void on_StandardDiy(bool &diy);
    void on_ReSetStandardDiy(bool diy);

    // Music visualiser (see QMultifunKeyBoard_Music.cpp).
    void on_AudionBuff_double(double *buff, uint len, uchar setrhty);
    void on_AudionClearBuff();
    void on_NoAudionBuff();
    void on_SetAudioEffectModel(uchar EffectModel);
    void on_ReSetRhythRectAndConfig(uchar RhythLightModel);
    void on_tabKeyBoardColor(uchar EffectModel);
    void on_AudionLightColorChange(uchar R, uchar G, uchar B);
    void on_setMoreAudionColor(bool more);
    void on_setAudionGian(double value);
    void on_setAudionSmooth(double value);
    void on_SettabStatic(bool Static);
    void on_ResetAudionGrabTime(uint time);
    void on_DispLagEffect_Audion(uchar *datas, QHash<ushort, uchar> lum);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // The preview's clear; with the painted effect shown the keys take the keyboard's colours again.
    void previewCleared();
    // Takes away the key popup of the keyboard page this board is on.
    void hideOwnKeyPopup();
    // Ends a selection being dragged without painting it.
    void dropSelection();
    // The button whose drag the selection is: right for an erase, left for painting.
    Qt::MouseButton selectionButton() const;
    // Whether the key-map entry at `keypos` shares a byte with one of `entries` or with a built key's.
    bool keyPosTaken(int keypos, const QVector<int> &entries) const;
    // Whether a paintable key built so far has its red at `diypos` of the DIY map.
    bool diyPosTaken(int diypos) const;
    void connectLighting();
    void connectAudio();
    void deleteLayers(bool keepLayers);
    static KeyLayer *copyLayer(const KeyAssignmentLayer &layer);
    // The keys a selection rectangle touches (a corner or the centre inside it, edges included).
    QList<QMultifunKeyButton *> keysInRubberBand() const;
    static uchar diyNumber();
    // Writes the painted keys into the current keyboard's DIY map and sends it.
    void uploadSelection(const QList<QMultifunKeyButton *> &keys);
    // Key colours change often while the preview runs: the keys are repainted at most once per
    // screen frame. A frame sets its keys' colours, then schedules the repaint.
    void setKeyColorDeferred(QMultifunKeyButton *key, uchar R, uchar G, uchar B, uchar A);
    void applyWholeFrame(const uchar *datas, uchar transparence);
    void applyKeyFrame(const PreviewKeyFrame &frame);
    void scheduleKeyRepaint();
    void flushKeyRepaints();
    static bool showsKeyColours(uchar mode) { return mode == 1 || mode == 2; }
    // What the board shows in `area` (board coordinates): the picture, the selection rectangle and
    // the no-preview veil, and the keys' colours over them when `keyColours` is set.
    void paintBoard(QPainter &painter, const QRect &area, bool keyColours);
    void paintKeyColours(QPainter &painter, const QRect &area);
    void paintSelection(QPainter &painter);
    // The colour a key shows: none (transparent) for a black or hidden key.
    static QRgb shownColour(const QMultifunKeyButton *key);
    // In lighting and music, the part of the board that holds the keys is shown by an opaque child
    // of its own, above the keys and transparent for the pointer, from the picture with the keys'
    // colours composed over it: a preview frame repaints that child alone, and the window paints
    // nothing under it. None where the picture is not opaque around the keys: the board then
    // paints the colours itself.
    class ColourSurface;
    void placeColourSurface();
    bool colourSurfaceShown() const;
    // Repaints the whole board, the keys' part included (in place of update()).
    void updateBoard();
    void paintColourSurface(QWidget *surface, const QRegion &region);
    // The board's scale from the picture and the area it was fitted into; the board's size, the
    // picture it shows and every key's place follow from it.
    void applyScale(bool force);
    QRect scaled(const QRect &layout) const;
    void placeKey(QMultifunKeyButton *key) const;

    // The music visualiser's own helpers.
    void loadRhythmGroups(uchar code);
    // Whether the music tab has music lighting switched on with a music effect chosen.
    bool musicSwitchedOn() const;

    QVector<QMultifunKeyButton *> m_keyList; // every key, in layout order
    QSize m_fitArea;      // where the board is to fit; none: the picture's own size
    qreal m_scale = 1;    // of the picture and the keys' places, at most 1
    QImage m_shownImage;  // the picture at the board's scale, as painted
    // Around the keys whose colour changed since the last repaint, one rectangle per row of keys
    // (the keys of one top and height).
    QVector<QRect> m_dirtyRows;
    KeyColourLayer m_colourLayer; // the keys' colours alone, where something lies under them
    KeyColourPicture m_colourPicture; // the picture with the keys' colours, as the surface shows it
    ColourSurface *m_colourSurface = nullptr; // a child; created on first use
    QTimer m_repaintTimer;
    QElapsedTimer m_sinceRepaint;
    bool m_closingUsb = false;
    // Counts the page changes, so that one whose wait saw a later one can leave the keys and the
    // capture to it.
    quint64 m_pageChanges = 0;
};

// The on-screen keyboard, once constructed; null before and after.
QMultifunKeyBoard *multifunKeyBoardInstance();
