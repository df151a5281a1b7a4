/*
 * Draws a leader line from a mouse button to its label and stores the button's default and
 * assigned function and titles. LeaderLineGeometry computes the start, bend and end points from
 * the line's shape and side. on_DispLineAnimation starts a timer that moves animPos from the bend
 * toward the end, and paintEvent draws only the grown part until it arrives. A left press near the
 * start point toggles the selection, the colour setters repaint, and language changes reload the
 * titles from their text ids.
 */
#include "QLineInfo.h"

#include "LeaderLineGeometry.h"
#include "QGradualChangeLine.h"
#include "base/QXM_Process.h"

#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace {
constexpr int AnimationIntervalMs = 3;
constexpr int AnimationStep = 3;
constexpr int PressRadius = 12;
// The text id that marks a switched-off button; QLineLabelHead checks the same value to draw its
// ring.
constexpr quint16 DisabledTextId = 250;
} // namespace

QLineInfo::QLineInfo(QWidget *parent)
    : QWidget(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setInterval(AnimationIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &QLineInfo::on_TimeOut);
    connect(languageTableInstance(), &QXM_Process::LanguageChange, this, &QLineInfo::on_RefreshLangual);
}

void QLineInfo::setLine(const QRect &rect, const QString &title, uchar side, uchar shape, quint16 address,
                        const QString &code)
{
    layoutRect = rect;
    // A QGradualChangeLine parent maps the layout rectangle to its page scale; any other parent
    // takes the rectangle as it is.
    const auto *page = qobject_cast<const QGradualChangeLine *>(parentWidget());
    const QRect shown = page ? page->toPage(rect) : rect;
    // QRect right and bottom are inclusive, hence the +1: a rectangle at x 10 that is 50 wide has
    // right 59, and 59 − 10 + 1 = 50.
    setLine(shown.left(), shown.top(), shown.right() - shown.left() + 1, shown.bottom() - shown.top() + 1, title,
            side, shape, address, code);
}

void QLineInfo::setLine(int x, int y, int width, int height, const QString &title, uchar side, uchar shape,
                        quint16 address, const QString &code)
{
    // The points start with their current values, so they stay unchanged if linePoints returns
    // false.
    LeaderLineGeometry::Points points{startPoint, bendPoint, endPoint};
    if (LeaderLineGeometry::linePoints(shape, side, width, height, &points)) {
        startPoint = points.start;
        bendPoint = points.bend;
        endPoint = points.end;
    }
    setGeometry(x, y, width, height);
    bendSide = side;
    lineShape = shape;
    defaultTitle = title;
    // Both titles restart at `title`. The codes other than the default, the title ids and
    // valueType stay as they were.
    changedTitle = title;
    defaultCode = code;
    sendAddress = address;
}

bool QLineInfo::isDisabledLine() const
{
    // An assigned title id overrides the default one; only when it is 0 does the default id
    // decide.
    return (changedTitleId != 0 ? changedTitleId : defaultTitleId) == DisabledTextId;
}

void QLineInfo::setSelectedColours()
{
    lineColour = QColor(17, 150, 255);
    ringColour = QColor(17, 150, 255);
    ringRadius = 10;
    ringFilled = false;
    ringPenWidth = 2;
    update();
}

void QLineInfo::setIdleColours()
{
    lineColour = QColor(100, 100, 100);
    ringColour = QColor(150, 150, 150);
    ringRadius = 8;
    ringFilled = true;
    ringPenWidth = 1;
    update();
}

void QLineInfo::on_SetLineDarkColor()
{
    lineColour = QColor(120, 120, 120);
    dotColour = QColor(120, 120, 120);
    ringColour = QColor(80, 80, 80);
    update();
}

void QLineInfo::on_SetLineBrightColor()
{
    lineColour = QColor(255, 255, 255);
    dotColour = QColor(255, 255, 255);
    ringColour = QColor(200, 200, 200);
    update();
}

void QLineInfo::on_RefreshLangual()
{
    // The default title follows the language; an assigned function's title too, but a macro line
    // keeps its macro's name, by which the button write finds the macro.
    QXM_Process *texts = languageTableInstance();
    if (defaultTitleId != 0) {
        // This is checked before the default title is replaced, so a title that still showed the
        // old default also takes the new language.
        const bool wasDefault = changedTitle == defaultTitle;
        defaultTitle = texts->codeById(defaultTitleId);
        if (wasDefault && changedTitleId == 0 && valueType == 0)
            changedTitle = defaultTitle;
    }
    // A line with a nonzero valueType, such as a macro line, keeps its changed title.
    if (changedTitleId != 0 && valueType == 0)
        changedTitle = texts->codeById(changedTitleId);
}

bool QLineInfo::growsAlongX() const
{
    // Shapes 1, 2, 5 and 6 grow horizontally; 3, 4, 7 and 8 grow vertically.
    return lineShape == 1 || lineShape == 2 || lineShape == 5 || lineShape == 6;
}

bool QLineInfo::growsForward() const
{
    // Shapes 2, 4, 6 and 8 grow toward larger coordinates; 1, 3, 5 and 7 grow toward smaller ones.
    return lineShape == 2 || lineShape == 6 || lineShape == 4 || lineShape == 8;
}

int QLineInfo::animationEnd() const
{
    return growsAlongX() ? endPoint.x() : endPoint.y();
}

void QLineInfo::on_DispLineAnimation()
{
    animating = true;
    animPos = growsAlongX() ? bendPoint.x() : bendPoint.y();
    m_timer->start();
}

void QLineInfo::on_TimeOut()
{
    // A line of no known shape has nothing to grow: its timer stops at once.
    if (lineShape < 1 || lineShape > 8) {
        animating = false;
        m_timer->stop();
        update();
        return;
    }
    // Example: shape 2 with bend x 10 and end x 17 moves to 13, then 16, then 19. At 19 it counts
    // as reached and is clamped to 17. An end already behind the start stops on the first tick.
    const int end = animationEnd();
    bool reached;
    if (growsForward()) {
        if (end > animPos)
            animPos += AnimationStep;
        reached = animPos >= end;
    } else {
        if (end < animPos)
            animPos -= AnimationStep;
        reached = animPos <= end;
    }
    if (reached) {
        animPos = end;
        animating = false;
        m_timer->stop();
    }
    update();
}

void QLineInfo::enterEvent(QEvent *)
{
    emit enterWidget(this);
}

void QLineInfo::leaveEvent(QEvent *)
{
    emit leaveWidget(this);
}

void QLineInfo::mousePressEvent(QMouseEvent *event)
{
    // An ignored press goes on to the parent. Only a left press within 12 px of the ring counts.
    if (event->button() != Qt::LeftButton || QLineF(event->pos(), startPoint).length() > PressRadius) {
        event->ignore();
        return;
    }
    // The assignment stays as it is: only "Default key" puts the default function back.
    pressed = !pressed;
    // The selection-manage signal goes first, then the new pressed state.
    emit LineInfo_select_Manage(this);
    emit SetLineSelectstatic(this, pressed);
}

void QLineInfo::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Each pen also sets the brush, so the end dot and the inner dot are drawn filled.
    const auto linePen = [&](const QColor &colour) {
        painter.setPen(QPen(colour, 0.8));
        painter.setBrush(colour);
    };
    const auto rings = [&]() {
        painter.setPen(QPen(ringColour, ringPenWidth));
        painter.setBrush(ringFilled ? QBrush(ringColour) : QBrush(Qt::NoBrush));
        painter.drawEllipse(QPointF(startPoint), ringRadius, ringRadius);
        painter.setPen(QPen(dotColour, 0.8));
        painter.setBrush(dotColour);
        painter.drawEllipse(QPointF(startPoint), 6, 6);
        linePen(lineColour);
        painter.drawEllipse(QPointF(endPoint), 2, 2);
    };
    if (!animating) {
        linePen(lineColour);
        painter.drawLine(startPoint, bendPoint);
        painter.drawLine(bendPoint, endPoint);
        rings();
        return;
    }
    // While animating, shapes 5 to 8 show the whole start-to-bend segment, but shapes 1 to 4 show
    // only the part growing from the bend.
    if (lineShape >= 5 && lineShape <= 8) {
        linePen(lineColour);
        painter.drawLine(startPoint, bendPoint);
    }
    rings();
    // A shape outside 1 to 8 shows only the rings while it animates.
    if (lineShape < 1 || lineShape > 8)
        return;
    linePen(lineColour);
    // The moving end takes animPos on the axis of growth and the end point's coordinate on the
    // other axis.
    const QPoint moving = growsAlongX() ? QPoint(animPos, endPoint.y()) : QPoint(endPoint.x(), animPos);
    painter.drawLine(bendPoint, moving);
}
