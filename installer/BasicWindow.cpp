#include "BasicWindow.h"

#include <QCoreApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QWindow>

BasicWindow::BasicWindow(QWidget *parent) : QDialog(parent)
{
    setWindowIcon(QIcon(QStringLiteral(":/InstallBase/Resources/00069[256x256x8BPP].png")));
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("*{font-family: Microsoft YaHei;}"));
    updateEdgeZones();
    // The pointer's events reach the window's QWindow before any child: see eventFilter.
    QCoreApplication::instance()->installEventFilter(this);
}

bool BasicWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Qt sends every resize of a window with the position it holds for it, and a window manager
    // can leave that position behind: after placing the window it read (0, 0) while the window
    // stood centred, so unfolding the panel threw the window into the screen's corner. The
    // pointer's events carry its place on the screen and in the window as the window system has
    // them; from a press (before it acts: a button that folds the window) or from the pointer
    // passing over the window, Qt learns where the window stands. Moves with a button held are
    // left alone, and so is the pointer passing over after a drag until the next press: the
    // window's last moves may still be on their way, and the pointer would put it back.
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseMove)
        && watched == static_cast<QObject *>(windowHandle())) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (type == QEvent::MouseButtonPress)
            m_movedByDrag = false;
        if (type == QEvent::MouseButtonPress || (mouse->buttons() == Qt::NoButton && !m_movedByDrag)) {
            // From the unrounded positions, and a pixel's difference is left alone: with a
            // fractional scale the rounded ones can differ by one, and the window would creep.
            // The events give the window's own area; pos() is its frame's corner, which lies
            // above and left of it when a window manager frames the window all the same.
            const QPoint standing = (mouse->screenPos() - mouse->localPos()).toPoint();
            if ((standing - geometry().topLeft()).manhattanLength() > 1)
                moveClientTo(standing);
        }
    }
    return QDialog::eventFilter(watched, event);
}

void BasicWindow::onShowClose(bool)
{
    close();
}

void BasicWindow::onShowMin(bool)
{
    showMinimized();
}

void BasicWindow::updateEdgeZones()
{
    const int w = width();
    const int h = height();
    // Inclusive pixel ranges: each band 4 pixels deep, the corners 4 x 4.
    m_zoneRects[TopLeft] = QRect(QPoint(0, 0), QPoint(3, 3));
    m_zoneRects[Top] = QRect(QPoint(4, 0), QPoint(w - 5, 3));
    m_zoneRects[TopRight] = QRect(QPoint(w - 4, 0), QPoint(w - 1, 3));
    m_zoneRects[Right] = QRect(QPoint(w - 4, 4), QPoint(w - 1, h - 5));
    m_zoneRects[BottomRight] = QRect(QPoint(w - 4, h - 4), QPoint(w - 1, h - 1));
    m_zoneRects[Bottom] = QRect(QPoint(4, h - 4), QPoint(w - 5, h - 1));
    m_zoneRects[BottomLeft] = QRect(QPoint(0, h - 4), QPoint(3, h - 1));
    m_zoneRects[Left] = QRect(QPoint(0, 4), QPoint(3, h - 5));
}

int BasicWindow::edgeZoneAt(const QPoint &p) const
{
    static const int order[] = {TopLeft, BottomLeft, TopRight, BottomRight, Left, Right, Top, Bottom};
    for (int zone : order) {
        if (m_zoneRects[zone].contains(p))
            return zone;
    }
    return None;
}

int BasicWindow::updateEdgeCursor(const QPoint &p)
{
    m_zone = edgeZoneAt(p);
    switch (m_zone) {
    case Top:
    case Bottom: setCursor(Qt::SizeVerCursor); break;
    case Right:
    case Left: setCursor(Qt::SizeHorCursor); break;
    case TopLeft:
    case BottomRight: setCursor(Qt::SizeFDiagCursor); break;
    case TopRight:
    case BottomLeft: setCursor(Qt::SizeBDiagCursor); break;
    default: setCursor(Qt::ArrowCursor); break;
    }
    return m_zone;
}

void BasicWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_pressed = true;
        // The window's position is taken from the event, as the window system has it, not from
        // pos() (see eventFilter): the first drag threw the window into the corner.
        m_windowOrigin = event->globalPos() - event->pos();
        m_dragOffset = event->globalPos() - m_windowOrigin;
        m_dragGeometry = QRect(m_windowOrigin, size());
    }
    QWidget::mousePressEvent(event);
}

void BasicWindow::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressed = false;
    updateEdgeZones();
    QWidget::mouseReleaseEvent(event);
}

void BasicWindow::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = event->localPos().toPoint();
    if (!m_pressed) {
        updateEdgeCursor(p);
    } else if (m_zone != None) {
        m_windowOrigin = event->globalPos() - p;
        m_pointer = event->globalPos();
        m_movedByDrag = true;
        resizeByEdge();
    } else {
        m_movedByDrag = true;
        moveClientTo(event->globalPos() - m_dragOffset);
    }
    updateEdgeZones();
    QWidget::mouseMoveEvent(event);
}

void BasicWindow::resizeByEdge()
{
    int left = m_dragGeometry.left();
    int top = m_dragGeometry.top();
    int right = m_dragGeometry.right();
    int bottom = m_dragGeometry.bottom();
    const int x = m_pointer.x();
    const int y = m_pointer.y();
    switch (m_zone) {
    case TopLeft: left = x; top = y; break;
    case Top: top = y; break;
    case TopRight: top = y; right = x; break;
    case Right: right = x; break;
    case BottomRight: right = x; bottom = y; break;
    case Bottom: bottom = y; break;
    case BottomLeft: left = x; bottom = y; break;
    case Left: left = x; break;
    default: break;
    }
    if (right - left + 1 < 1000) {
        left = m_windowOrigin.x();
        right = left + 999;
    }
    if (bottom - top + 1 < 800) {
        top = m_windowOrigin.y();
        bottom = top + 799;
    }
    moveClientTo(QPoint(left, top));
    resize(right - left + 1, bottom - top + 1);
}

void BasicWindow::moveClientTo(const QPoint &topLeft)
{
    // The press and the moves give where the window's own area stands, but move() places the
    // frame's corner: under a window manager that draws a title bar round the window anyway, the
    // window would creep down by the title bar's height at every pass of the pointer and jump so
    // at every press. Without a frame the two corners are one.
    move(topLeft - (geometry().topLeft() - pos()));
}

void BasicWindow::paintEvent(QPaintEvent *)
{
    // A translucent frameless window shows its style-sheet background only when it paints it.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void BasicWindow::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
}

void BasicWindow::hideEvent(QHideEvent *event)
{
    // A window minimised or hidden with the left button held never hears the release: the
    // window system gives the pointer back. The drag ends here, or the next drag with another
    // button, which never moves the window, would move it from the old press point.
    m_pressed = false;
    QDialog::hideEvent(event);
}
