// The on-screen keyboard as the lighting display and the canvas of per-key painting: the preview's
// frames, the keyboard's stored DIY colours, and the selection rectangle that paints or blacks out
// the keys it touches.

#include "QMultifunKeyBoard.h"

#include "QLStyleKeybordTabWidget.h"
#include "QMultifunKeyButton.h"
#include "base/CommonHelpers.h"
#include "device/DeviceRecord.h"
#include "device/HID_API.h"
#include "device/QKeyBoradMApMange.h"
#include "frame/MainWidget.h"
#include "lighting/LightEffectCode.h"
#include "lighting/PreviewGenerators.h"
#include "lighting/QLightConfigWIdget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <cstdlib>

namespace {

constexpr int LastDiyByte = 391;
constexpr int FirstDiyByte = 8;
constexpr int PaintWaitMs = 100;
constexpr uchar DiyAlpha = 175;
constexpr qint64 ScreenFrameMs = 16;
constexpr qint64 RepaintJitterMs = 3;

const QColor SelectionOutline(0, 0, 0, 200);
const QColor EraseFill(180, 180, 180, 50);
const QColor NoPreviewOverlay(11, 12, 13, 120);

} // namespace

// The keys' part of the board in lighting and music (see placeColourSurface).
class QMultifunKeyBoard::ColourSurface : public QWidget
{
public:
    explicit ColourSurface(QMultifunKeyBoard *board)
        : QWidget(board)
        , m_board(board)
    {
        setObjectName(QStringLiteral("KeyColourSurface"));
        // It paints every pixel of its own: the window leaves what lies under it alone.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // The keys under it take the clicks, the hover and the drops as before.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *event) override { m_board->paintColourSurface(this, event->region()); }

private:
    QMultifunKeyBoard *m_board;
};

bool QMultifunKeyBoard::diyFits(int diypos, int diyNum)
{
    // The map is three blocks of `diyNum` entries (reds, greens, blues): a key's red must lie in
    // the first block, or its colour lands in one byte (no blocks) or in another key's entries.
    return diyNum > 0 && diypos >= FirstDiyByte && diypos < FirstDiyByte + diyNum
        && diypos + 2 * diyNum <= LastDiyByte;
}

uchar QMultifunKeyBoard::diyNumber()
{
    const QLStyleKeybordTabWidget *page = keyboardPageInstance();
    return page ? page->mDiyNum : uchar(126);
}

// ---- what the preview and the lighting page show --------------------------------------------------

void QMultifunKeyBoard::setPageMode(uchar mode)
{
    const bool colours = showsKeyColours(mode);
    if (colours != showsKeyColours(pageMode)) {
        // A key widget whose updates are off is left out when the board repaints: in lighting
        // and music a preview frame repaints the board once rather than every key widget.
        // Turned back on, each key repaints itself.
        for (QMultifunKeyButton *key : qAsConst(m_keyList))
            key->setUpdatesEnabled(!colours);
    }
    const bool changed = colours != showsKeyColours(pageMode);
    pageMode = mode;
    // The popup tells what a key does, which only the key view shows; the pointer may still
    // rest on the key when another view comes by the keys.
    if (mode != 0)
        hideOwnKeyPopup();
    if (!colours)
        m_colourLayer.reset(QSize());
    if (changed)
        placeColourSurface();
    updateBoard();
}

void QMultifunKeyBoard::repaintKeyColour(QMultifunKeyButton *key)
{
    if (!showsKeyColours(pageMode))
        key->update();
    else if (colourSurfaceShown())
        m_colourSurface->update(key->geometry().translated(-m_colourSurface->pos()));
    else
        update(key->geometry());
}

void QMultifunKeyBoard::setKeyColorDeferred(QMultifunKeyButton *key, uchar R, uchar G, uchar B, uchar A)
{
    if (key->color[0] == R && key->color[1] == G && key->color[2] == B && key->color[3] == A)
        return;
    key->color[0] = R;
    key->color[1] = G;
    key->color[2] = B;
    key->color[3] = A;
    const QRect place = key->geometry();
    for (QRect &row : m_dirtyRows) {
        if (row.top() == place.top() && row.height() == place.height()) {
            row |= place;
            return;
        }
    }
    m_dirtyRows.append(place);
}

void QMultifunKeyBoard::scheduleKeyRepaint()
{
    if (m_dirtyRows.isEmpty() || m_repaintTimer.isActive())
        return;
    // The preview hands its frames over once per screen frame; one that comes a little early
    // (the threads' timing jitters) is painted at once rather than after a wake-up of its own.
    const qint64 since = m_sinceRepaint.elapsed();
    if (since >= ScreenFrameMs - RepaintJitterMs)
        flushKeyRepaints();
    else
        m_repaintTimer.start(int(ScreenFrameMs - since));
}

void QMultifunKeyBoard::flushKeyRepaints()
{
    m_sinceRepaint.restart();
    // Painted at once: a frame is applied whole before it is painted, and going round the event
    // loop once more for the paint would cost a wake-up per frame. One rectangle per row of keys
    // around its changed keys: a few plain rectangles clip far more cheaply than the keys' own
    // shapes, and the board under them is one picture; the gaps between the rows, and the rows
    // whose keys kept their colours, are neither copied nor sent to the screen again.
    QRegion area;
    for (const QRect &row : qAsConst(m_dirtyRows))
        area += row;
    m_dirtyRows.clear();
    if (area.isEmpty())
        return;
    // Every key lies inside the surface: it alone paints again, and nothing under it.
    if (colourSurfaceShown())
        m_colourSurface->repaint(area.translated(-m_colourSurface->pos()) & m_colourSurface->rect());
    else
        repaint(area.boundingRect());
}

void QMultifunKeyBoard::applyWholeFrame(const uchar *datas, uchar transparence)
{
    for (QMultifunKeyButton *key : qAsConst(keyButtons)) {
        const int p = key->Effectpos;
        if (datas)
            setKeyColorDeferred(key, datas[p], datas[p + 1], datas[p + 2], transparence);
        else
            setKeyColorDeferred(key, 0, 0, 0, 0);
    }
}

void QMultifunKeyBoard::applyKeyFrame(const PreviewKeyFrame &frame)
{
    if (frame.clearFirst) {
        for (QMultifunKeyButton *key : qAsConst(keyButtons))
            setKeyColorDeferred(key, 0, 0, 0, 0);
    }
    for (const PreviewKeyColour &colour : frame.keys) {
        if (QMultifunKeyButton *key = keyButtons.value(colour.offset))
            setKeyColorDeferred(key, colour.R, colour.G, colour.B, colour.alpha);
    }
}

void QMultifunKeyBoard::on_DispLagEffect(uchar *datas, uchar transparence)
{
    applyWholeFrame(datas, transparence);
    std::free(datas);
    scheduleKeyRepaint();
}

void QMultifunKeyBoard::on_DispKeyFrame(const PreviewKeyFrame &frame)
{
    applyKeyFrame(frame);
    scheduleKeyRepaint();
}

void QMultifunKeyBoard::on_DispTicks(const PreviewTicks &ticks)
{
    for (const PreviewShownTick &tick : ticks) {
        if (tick.clearDisp) {
            for (QMultifunKeyButton *key : qAsConst(keyButtons))
                setKeyColorDeferred(key, 0, 0, 0, 0);
        }
        // An empty frame hides every key.
        if (tick.hasFrame)
            applyWholeFrame(tick.frame.size() >= KeyColorFrameLength
                                ? reinterpret_cast<const uchar *>(tick.frame.constData())
                                : nullptr,
                            tick.frameAlpha);
        if (tick.hasKeys)
            applyKeyFrame(tick.keys);
    }
    scheduleKeyRepaint();
}

void QMultifunKeyBoard::on_DispButtonColor(ushort Buttonid, uchar R, uchar G, uchar B, ushort transparence)
{
    if (QMultifunKeyButton *key = keyButtons.value(Buttonid))
        setKeyColorDeferred(key, R, G, B, uchar(transparence & 0xFF));
    scheduleKeyRepaint();
}

void QMultifunKeyBoard::on_DispDiyEffect(uchar *datas)
{
    if (!datas)
        return;
    const int n = diyNumber();
    for (QMultifunKeyButton *key : qAsConst(keyButtons)) {
        const int p = key->Diypos;
        if (key->diyPaintable)
            key->setKeyColor(datas[p], datas[p + n], datas[p + 2 * n], DiyAlpha);
    }
}

void QMultifunKeyBoard::on_ClearDisp()
{
    for (QMultifunKeyButton *key : qAsConst(keyButtons))
        key->setKeyColor(0, 0, 0, 0);
}

void QMultifunKeyBoard::on_ClearEfeect()
{
    for (QMultifunKeyButton *key : qAsConst(keyButtons))
        key->setKeyColor(0, 0, 0, 255);
}

void QMultifunKeyBoard::on_OPenNotDispInfo(bool op)
{
    dimmed = op;
    if (QLStyleKeybordTabWidget *page = keyboardPageInstance())
        page->on_DispNotEffct(op);
    updateBoard();
}

void QMultifunKeyBoard::on_LightColorChange(uchar R, uchar G, uchar B)
{
    paintColor[0] = R;
    paintColor[1] = G;
    paintColor[2] = B;
    updateBoard();
}

void QMultifunKeyBoard::on_StandardDiy(bool &diy)
{
    diy = paintEnabled;
}

void QMultifunKeyBoard::on_ReSetStandardDiy(bool diy)
{
    paintEnabled = diy;
}

// ---- painting with the selection rectangle ----------------------------------------------------------

void QMultifunKeyBoard::mousePressEvent(QMouseEvent *event)
{
    if (pageMode != 1 || (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The other button pressed while a selection is dragged (a right click during a left drag) is
    // no new selection: it restarted the selection at its own point as an erase, and its release
    // then blacked out the keys dragged over, on the keyboard too, in place of painting them.
    if (pressed && event->button() != selectionButton() && (event->buttons() & selectionButton())) {
        event->accept();
        return;
    }
    eraseMode = event->button() == Qt::RightButton;
    if (paintEnabled) {
        pressPoint[0] = event->pos().x();
        pressPoint[1] = event->pos().y();
        pressed = true;
    }
    // Taken, so that the moves and the release of this press come here.
    event->accept();
}

void QMultifunKeyBoard::mouseMoveEvent(QMouseEvent *event)
{
    if (pageMode != 1 || !pressed) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    rubberBandVisible = true;
    const QPoint press(pressPoint[0], pressPoint[1]);
    const QPoint now = event->pos();
    // The corner with the smaller y starts the rectangle; the width may come out negative.
    const QPoint start = press.y() < now.y() ? press : now;
    const QPoint other = start == now ? press : now;
    rubberBand = QRect(start.x(), start.y(), other.x() - start.x(), other.y() - start.y());
    updateBoard();
    event->accept();
}

QList<QMultifunKeyButton *> QMultifunKeyBoard::keysInRubberBand() const
{
    QList<QMultifunKeyButton *> selected;
    if (rubberBand.isNull())
        return selected;
    // Edges included; a negative width stands for its mirror image.
    const int x1 = qMin(rubberBand.x(), rubberBand.x() + rubberBand.width());
    const int x2 = qMax(rubberBand.x(), rubberBand.x() + rubberBand.width());
    const int y1 = qMin(rubberBand.y(), rubberBand.y() + rubberBand.height());
    const int y2 = qMax(rubberBand.y(), rubberBand.y() + rubberBand.height());
    const auto inside = [&](int x, int y) { return x >= x1 && x <= x2 && y >= y1 && y <= y2; };
    for (QMultifunKeyButton *key : m_keyList) {
        const QRect g = key->geometry();
        if (inside(g.left(), g.top()) || inside(g.right(), g.top()) || inside(g.left(), g.bottom())
            || inside(g.right(), g.bottom()) || inside((g.left() + g.right()) / 2, (g.top() + g.bottom()) / 2))
            selected.append(key);
    }
    return selected;
}

void QMultifunKeyBoard::mouseReleaseEvent(QMouseEvent *event)
{
    // Likewise the other button's release leaves the selection to the button that holds it.
    if (pressed && event->button() != selectionButton() && (event->buttons() & selectionButton())) {
        event->accept();
        return;
    }
    const QLightConfigWIdget *light = lightConfigPageInstance();
    const bool painting = light && light->selectedLightEffect() == EffectSelfDefine;
    const bool button = event->button() == Qt::LeftButton || event->button() == Qt::RightButton;
    QList<QMultifunKeyButton *> selected;
    if (painting && pageMode == 1 && button && pressed) {
        // A key the DIY map has no entries of its own for keeps what it shows: the keyboard
        // would not light it in the colour.
        for (QMultifunKeyButton *key : keysInRubberBand())
            if (key->diyPaintable)
                selected.append(key);
        for (QMultifunKeyButton *key : qAsConst(selected)) {
            if (eraseMode)
                key->setKeyColor(0, 0, 0, 255);
            else
                key->setKeyColor(paintColor[0], paintColor[1], paintColor[2], 255);
        }
    }
    // A release always ends the drag, whatever the effect: a drag left standing would go on
    // drawing a rectangle under the next moves.
    rubberBandVisible = false;
    pressPoint[0] = pressPoint[1] = 0;
    rubberBand = QRect();
    pressed = false;
    event->accept();
    updateBoard();
    if (!selected.isEmpty())
        uploadSelection(selected);
    else if (painting && pageMode == 1 && button)
        hideMainBusy();
}

Qt::MouseButton QMultifunKeyBoard::selectionButton() const
{
    return eraseMode ? Qt::RightButton : Qt::LeftButton;
}

void QMultifunKeyBoard::dropSelection()
{
    if (!pressed && !rubberBandVisible)
        return;
    rubberBandVisible = false;
    pressPoint[0] = pressPoint[1] = 0;
    rubberBand = QRect();
    pressed = false;
    updateBoard();
}

void QMultifunKeyBoard::uploadSelection(const QList<QMultifunKeyButton *> &keys)
{
    HID_API *api = GETUSBINSTANCE();
    const std::shared_ptr<DeviceRecord> device = api ? api->currentDevice() : nullptr;
    QKeyBoradMApMange *cache = device ? device->keyMap() : nullptr;
    uchar *map = cache ? cache->copyDiyColorMap(QKeyBoradMApMange::MapLength) : nullptr;
    if (!map) {
        // No keyboard (or it has gone): nothing is written or sent.
        hideMainBusy();
        return;
    }
    const int n = diyNumber();
    for (const QMultifunKeyButton *key : keys) {
        const int p = key->Diypos;
        if (!key->diyPaintable)
            continue;
        map[p] = key->color[0];
        map[p + n] = key->color[1];
        map[p + 2 * n] = key->color[2];
    }
    // The cache holds the painted keys at once, so the next paint starts from them.
    cache->setDiyColorMap(map, QKeyBoradMApMange::MapLength, false);
    std::free(map);
    const quint32 deviceId = device->deviceId;

    QPointer<QMultifunKeyBoard> self(this);
    showMainBusy();
    waitWithEvents(PaintWaitMs);
    QLStyleKeybordTabWidget *page = self ? keyboardPageInstance() : nullptr;
    if (page)
        page->uploadDiyColorMap(deviceId);
    hideMainBusy();
    if (self)
        updateBoard();
}

void QMultifunKeyBoard::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // With the surface shown every key's colour lies inside it.
    paintBoard(painter, event->rect(), !colourSurfaceShown());
}

void QMultifunKeyBoard::paintBoard(QPainter &painter, const QRect &area, bool keyColours)
{
    if (!m_shownImage.isNull())
        painter.drawImage(area, m_shownImage, area);
    if (pageMode == 1) {
        paintSelection(painter);
        if (dimmed) {
            painter.setPen(QPen());
            painter.setBrush(NoPreviewOverlay);
            painter.drawRoundedRect(rect(), 5, 5);
        }
    }
    // The keys' colours lie over the selection and the veil, as the keys lie over the board.
    if (keyColours && showsKeyColours(pageMode))
        paintKeyColours(painter, area);
}

void QMultifunKeyBoard::paintSelection(QPainter &painter)
{
    if (rubberBandVisible) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(SelectionOutline, 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        painter.setPen(pen);
        painter.setBrush(eraseMode ? EraseFill : QColor(paintColor[0], paintColor[1], paintColor[2], 100));
        painter.drawRect(rubberBand);
    }
}

void QMultifunKeyBoard::paintKeyColours(QPainter &painter, const QRect &area)
{
    if (m_colourLayer.size() != size())
        m_colourLayer.reset(size());
    for (const QMultifunKeyButton *key : qAsConst(m_keyList)) {
        const QRect shape = key->geometry();
        if (shape.intersects(area))
            m_colourLayer.setKey(shape, shownColour(key));
    }
    painter.drawImage(area, m_colourLayer.image(), area);
}

QRgb QMultifunKeyBoard::shownColour(const QMultifunKeyButton *key)
{
    // A black key shows the picture.
    const bool black = int(key->color[0]) + key->color[1] + key->color[2] == 0;
    return black || key->isHidden() ? QRgb(0) : qRgba(key->color[0], key->color[1], key->color[2], key->color[3]);
}

// ---- the keys' part of the board ---------------------------------------------------------------------

bool QMultifunKeyBoard::colourSurfaceShown() const
{
    return m_colourSurface && !m_colourSurface->isHidden();
}

void QMultifunKeyBoard::updateBoard()
{
    update();
    // An opaque child is not painted again with its parent: the window takes it to show its own
    // pixels whatever lies under it.
    if (colourSurfaceShown())
        m_colourSurface->update();
}

void QMultifunKeyBoard::placeColourSurface()
{
    // Where the keys lie on the picture, when the picture is opaque all over it.
    QRect area;
    if (showsKeyColours(pageMode) && !m_shownImage.isNull()) {
        for (const QMultifunKeyButton *key : qAsConst(m_keyList))
            area |= key->geometry();
        area &= m_shownImage.rect();
    }
    if (area.isEmpty() || !m_colourPicture.reset(m_shownImage, area)) {
        m_colourPicture.clear();
        if (m_colourSurface)
            m_colourSurface->hide();
        return;
    }
    if (!m_colourSurface)
        m_colourSurface = new ColourSurface(this);
    m_colourSurface->setGeometry(area);
    m_colourSurface->update(); // a new picture, or the keys at new places
    // Above the keys, which draw nothing here: no sibling over it makes the window paint the
    // board's parents again under each frame.
    m_colourSurface->raise();
    m_colourSurface->show();
}

void QMultifunKeyBoard::paintColourSurface(QWidget *surface, const QRegion &region)
{
    QPainter painter(surface);
    if (pageMode == 1 && (rubberBandVisible || dimmed)) {
        // The selection or the veil lies between the picture and the keys: painted as the board
        // paints, in the board's coordinates.
        painter.translate(-surface->pos());
        paintBoard(painter, region.boundingRect().translated(surface->pos()), true);
        return;
    }
    // Only the keys whose colour changed since the last paint are written again.
    for (int i = 0; i < m_keyList.size(); ++i) {
        const QMultifunKeyButton *key = m_keyList.at(i);
        m_colourPicture.setKey(i, key->geometry(), shownColour(key));
    }
    // A rectangle at a time: clipped to one rectangle the painter copies the rows as they are,
    // where clipped to several it goes pixel run by pixel run.
    const QImage &image = m_colourPicture.image();
    if (region.rectCount() <= 1) {
        painter.drawImage(region.boundingRect(), image, region.boundingRect());
        return;
    }
    for (const QRect &part : region) {
        painter.setClipRect(part);
        painter.drawImage(part, image, part);
    }
}
