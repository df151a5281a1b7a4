/*
 * Draws the DPI scale with up to five level points and turns mouse and typed input into level
 * changes. A left press on a point drags it; a left press on the point row adds the first inactive
 * point. Dragging well off the row removes a level on release, a right press picks the current
 * level, and a typed value slides its point there by timer. After each change, m_points is put
 * back in DpiLevels order (active first, by value, coloured by place), so indices in signals and
 * slots refer to that order at the time. Each change reports the active values and ends with
 * DpiChangeEnd.
 */
#include "EditDpiLine.h"
#include "ui_EditDpiLine.h"

#include "DpiLevels.h"
#include "QDpiPoint.h"
#include "base/CommonHelpers.h"
#include "base/QXM_Process.h"
#include "platform/Clock.h"

#include <QLabel>
#include <QLineEdit>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

namespace {
// The active values of the last report, read by the receiver during the emission.
ushort g_reportedValues[DpiLevels::MaxLevels];

// A press within 25 px of a point's position hits it, a press within 15 px above or below the
// point row adds a level, and a drag more than 45 px off the row removes one.
constexpr int HitRadius = 25;
constexpr int AddRowDistance = 15;
constexpr int RemoveDistance = 45;
// The least x distance between two shown levels before their texts go to different heights;
// crowdingDistance can raise it.
constexpr int OverlapDistance = 30;
// DpiChangeEnd after an add or a right press waits 50 ms; the rise lifts the value fields 1 px
// every 10 ms, and the slide moves a point 10 px every 1 ms.
constexpr int EndDelayMs = 50;
constexpr int RiseIntervalMs = 10;
constexpr int SlideIntervalMs = 1;
constexpr int SlideStep = 10;
constexpr int TitleTextId = 257;
const QString kStar = QStringLiteral(":/new/prefix1/Imges/MouseDpiPage/star_fill.png");
const QString kDelete = QStringLiteral(":/new/prefix1/Imges/MouseDpiPage/Delete_48.png");
} // namespace

EditDpiLine::EditDpiLine(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::EditDpiLine)
    , m_riseTimer(new QTimer(this))
    , m_slideTimer(new QTimer(this))
{
    ui->setupUi(this);
    m_deleteIcon = new QLabel(this);
    m_deleteIcon->resize(50, 50);
    m_deleteIcon->setPixmap(QPixmap(kDelete));
    m_deleteIcon->hide();
    m_riseTimer->setInterval(RiseIntervalMs);
    m_slideTimer->setInterval(SlideIntervalMs);
    connect(m_riseTimer, &QTimer::timeout, this, &EditDpiLine::on_outTiemr);
    connect(m_slideTimer, &QTimer::timeout, this, &EditDpiLine::on_SliderTimerOut);

    const QVector<ushort> &values = DpiLevels::defaultValues();
    // The points start with the default values and colours and hidden fields; setPointValues shows
    // the ones in use. Their range is the default axis's until setAxis replaces it.
    for (int i = 0; i < DpiLevels::MaxLevels; ++i) {
        auto *point = new QDpiPoint(this);
        point->setValue(values.at(i));
        point->setColor(DpiLevels::levelColours().at(i));
        point->setRange(m_axis.lowestLevel(), m_axis.highestLevel());
        point->edit()->hide();
        connect(point, &QDpiPoint::inputMove, this, &EditDpiLine::on_inputMovePoint);
        m_points.append(point);
    }
}

EditDpiLine::~EditDpiLine()
{
    delete ui;
}

bool EditDpiLine::setAxis(int maxValue, const QVector<int> &midValues)
{
    // A refused scale is logged with its values, and the old scale, ranges and layout stay as they
    // were.
    if (!m_axis.setAxis(maxValue, midValues)) {
        QStringList mids;
        for (int v : midValues)
            mids << QString::number(v);
        writeLog(QStringLiteral("DPI scale refused, the previous one kept: MaxValue %1, MidValues %2")
                     .arg(maxValue)
                     .arg(logValue(mids.join(QLatin1Char('|')))));
        return false;
    }
    // With maximum 26000 and first middle value 100, the allowed range becomes 100 to 26000.
    for (QDpiPoint *point : qAsConst(m_points))
        point->setRange(m_axis.lowestLevel(), m_axis.highestLevel());
    layoutPoints();
    return true;
}

void EditDpiLine::setPointValues(const QVector<ushort> &values)
{
    // Every point is turned off first, so a shorter or empty list leaves the rest hidden. Values
    // past the fifth are dropped, and the given order is kept, not sorted.
    for (QDpiPoint *point : qAsConst(m_points)) {
        point->active = false;
        point->edit()->hide();
    }
    for (int i = 0; i < values.size() && i < m_points.size(); ++i) {
        QDpiPoint *point = m_points.at(i);
        point->setValue(values.at(i));
        point->active = true;
        point->edit()->show();
    }
    update();
}

QDpiPoint *EditDpiLine::firstActive() const
{
    for (QDpiPoint *point : m_points) {
        if (point->active)
            return point;
    }
    return nullptr;
}

void EditDpiLine::setCurrentPoint(uchar n)
{
    // n indexes m_points in its current order; an index past the end selects the first active
    // point, or none when no point is active.
    m_currentPoint = n < m_points.size() ? m_points.at(n) : firstActive();
    update();
}

QVector<QDpiPoint *> EditDpiLine::activePoints() const
{
    QVector<QDpiPoint *> out;
    for (QDpiPoint *point : m_points) {
        if (point->active)
            out.append(point);
    }
    return out;
}

void EditDpiLine::layoutPoints()
{
    m_axis.layout(width(), height());
    for (QDpiPoint *point : qAsConst(m_points)) {
        // The point is placed by its left edge, 12.5 px left of its value's x. In remove mode the
        // dragged point's y follows the mouse, so y is left alone.
        point->setX(int(m_axis.valueToX(point->value()) - 12.5));
        if (!m_removeMode)
            point->setY(int(m_axis.pointRow()));
    }
    update();
}

void EditDpiLine::on_windowChange()
{
    layoutPoints();
}

void EditDpiLine::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutPoints();
    // A new width moves the levels nearer together or further apart (the window maximised or
    // restored): without the rule run again, two numbers raised apart on the wide scale stood
    // side by side on the narrow one, running into each other. A rise, drag or slide under way
    // runs the rule when it ends.
    if (!m_riseTimer->isActive() && !changing() && !m_removeMode)
        applyOverlapRule();
}

void EditDpiLine::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    layoutPoints();
    // Each show restarts the rise of the value fields; m_editsLocked stays set until on_outTiemr
    // ends the rise.
    m_riseCounter = 0;
    m_riseTimer->start();
    m_editsLocked = true;
}

void EditDpiLine::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Hidden in the middle of a drag (the mouse left, the window was minimised or went to the
    // tray), the release goes elsewhere or comes to a page that is gone: the drag is dropped.
    cancelDrag();
}

// A drag whose release is not to be taken: the level goes back to the value it had at the press,
// on the scale, and nothing is written.
void EditDpiLine::cancelDrag()
{
    QDpiPoint *point = m_dragPoint;
    // With no held point and no remove mode there is nothing to undo.
    if (!point && !m_removeMode)
        return;
    m_dragPoint = nullptr;
    m_removeMode = false;
    m_moved = false;
    m_deleteIcon->hide();
    if (point) {
        point->setValue(m_dragStartValue);
        point->setLabelLevel(0);
        if (point->active)
            point->edit()->show();
    }
    reportValues();
    layoutPoints();
    applyOverlapRule();
}

void EditDpiLine::on_outTiemr()
{
    ++m_riseCounter;
    for (QDpiPoint *point : qAsConst(m_points)) {
        QLineEdit *edit = point->edit();
        // Each tick lifts every field one pixel further above its point, 0.35 of the field's width
        // left of the point's x.
        edit->move(int(point->x() - 0.35 * edit->width()), point->y() - m_riseCounter);
    }
    // A point size of 25 gives int(1.5 * 25 + 0.5) = 38 ticks, about 380 ms. The overlap rule then
    // sets the heights the fields settle at.
    if (m_riseCounter >= int(1.5 * m_points.last()->size() + 0.5)) {
        m_riseCounter = 0;
        m_riseTimer->stop();
        m_editsLocked = false;
        applyOverlapRule();
    }
    update();
}

int EditDpiLine::crowdingDistance(const QDpiPoint *a, const QDpiPoint *b) const
{
    // Closer than this, the two value texts above the points run into each other (on a short
    // scale levels a few hundred apart are that close).
    const auto textWidth = [](const QDpiPoint *p) {
        return p->edit()->fontMetrics().horizontalAdvance(p->edit()->text());
    };
    // Texts 40 and 50 px wide need 49 px; narrow texts still need the 30 px minimum.
    return std::max(OverlapDistance, (textWidth(a) + textWidth(b)) / 2 + 4);
}

void EditDpiLine::applyOverlapRule()
{
    // A level too close to its neighbour takes the other height: with three or more close
    // together (800, 1600, 2600 on a short scale) the raised texts would otherwise meet each
    // other on the upper line. Only shown texts count, from left to right.
    QVector<QDpiPoint *> shown;
    for (QDpiPoint *point : qAsConst(m_points)) {
        if (point->active)
            shown.append(point);
    }
    // Sorted by x, not by m_points order, which matters while a point is dragged past its
    // neighbours.
    std::stable_sort(shown.begin(), shown.end(), [](const QDpiPoint *a, const QDpiPoint *b) { return a->x() < b->x(); });
    if (!shown.isEmpty())
        shown.first()->setLabelLevel(0);
    for (int i = 1; i < shown.size(); ++i) {
        const QDpiPoint *previous = shown.at(i - 1);
        const bool crowded = std::abs(shown.at(i)->x() - previous->x()) < crowdingDistance(shown.at(i), previous);
        // A level is raised only when it crowds its left neighbour and that neighbour sits low, so
        // a close run alternates low, high, low.
        shown.at(i)->setLabelLevel(crowded && previous->labelLevel() == 0 ? 1 : 0);
    }
}

void EditDpiLine::reorderPoints()
{
    QVector<DpiLevels::Point> state;
    for (QDpiPoint *point : qAsConst(m_points))
        state.append(DpiLevels::Point{point->value(), point->active});
    const QVector<int> order = DpiLevels::reorder(state);
    QVector<QDpiPoint *> sorted;
    for (int index : order)
        sorted.append(m_points.at(index));
    // This order is the one written to the mouse and the one list items use. Colours follow the
    // new places, so the lowest level takes the first colour.
    m_points = sorted;
    for (int j = 0; j < m_points.size(); ++j)
        m_points.at(j)->setColor(DpiLevels::levelColours().value(j));
    applyOverlapRule();
    update();
}

void EditDpiLine::reportValues()
{
    // Unused slots are zeroed, so a report of three levels leaves the last two at 0. During a
    // drag, m_points is not yet sorted by value.
    std::fill(std::begin(g_reportedValues), std::end(g_reportedValues), ushort(0));
    int count = 0;
    for (QDpiPoint *point : qAsConst(m_points)) {
        if (point->active && count < DpiLevels::MaxLevels)
            g_reportedValues[count++] = point->value();
    }
    emit RefreshValus(g_reportedValues, uchar(count));
}

void EditDpiLine::endChangeLater(int value)
{
    // A right press passes -1: no value changed.
    Clock::singleShot(EndDelayMs, this, [this, value] { emit DpiChangeEnd(value); });
}

void EditDpiLine::on_RemoveListItem(uchar pindex)
{
    // pindex counts in m_points' current order, in which the active points come first.
    if (pindex >= m_points.size())
        return;
    QDpiPoint *point = m_points.at(pindex);
    // The mouse always keeps one level.
    if (!point->active || activePoints().size() <= 1)
        return;
    point->active = false;
    point->edit()->hide();
    point->setLabelLevel(0);
    if (m_currentPoint == point)
        m_currentPoint = nullptr;
    // The active levels stay first, so list item i keeps standing for the i-th level.
    reorderPoints();
    if (!m_currentPoint)
        m_currentPoint = firstActive();
    reportValues();
    layoutPoints();
}

void EditDpiLine::mousePressEvent(QMouseEvent *event)
{
    // Another button pressed while a level is held leaves that drag to a release: dropped here,
    // the level would keep a value it was dragged to that no write ever took to the mouse.
    const bool holding = m_dragPoint && event->button() != Qt::LeftButton && (event->buttons() & Qt::LeftButton);
    // m_moved is kept while a held drag goes on, so its release still emits DpiChangeEnd.
    if (!holding)
        m_moved = false;
    const QPoint pos = event->pos();
    if (event->button() == Qt::LeftButton) {
        for (int i = 0; i < m_points.size(); ++i) {
            QDpiPoint *point = m_points.at(i);
            // Points are tried in list order, so of two overlapping points the earlier one takes
            // the press.
            if (point->active && QLineF(pos, QPoint(point->x(), point->y())).length() < HitRadius) {
                m_dragPoint = point;
                m_dragIndex = uchar(i);
                // cancelDrag restores this value.
                m_dragStartValue = point->value();
                point->setX(int(pos.x() - point->size() / 2));
                update();
                // Ignored, the press also goes on to the parent widget.
                event->ignore();
                return;
            }
        }
        m_dragPoint = nullptr;
        m_axis.layout(width(), height());
        // A level is added only for a press near the row and only while one of the five is
        // inactive.
        if (std::abs(pos.y() - m_axis.pointRow()) < AddRowDistance) {
            for (int i = 0; i < m_points.size(); ++i) {
                QDpiPoint *point = m_points.at(i);
                if (point->active)
                    continue;
                point->active = true;
                point->setX(pos.x());
                point->setY(int(m_axis.pointRow()));
                point->edit()->show();
                const int value = m_axis.xToValue(pos.x());
                point->setValue(ushort(value));
                // PopPoint carries the index before the reorder, and m_dragIndex takes the index
                // after it. At w = 1000 on the default scale, a press at x 310 adds 2000.
                emit PopPoint(uchar(i), ushort(value));
                // The new level takes its place among the others at once: the write 50 ms from
                // now may come while the button is still held, before the release.
                reorderPoints();
                m_dragIndex = uchar(m_points.indexOf(point));
                reportValues();
                update();
                endChangeLater(value);
                break;
            }
        }
        event->ignore();
        return;
    }
    if (event->button() == Qt::RightButton) {
        for (QDpiPoint *point : qAsConst(m_points)) {
            // A right press on a point makes it the current level and starts no drag.
            if (point->active && QLineF(pos, QPoint(point->x(), point->y())).length() < HitRadius) {
                m_currentPoint = point;
                update();
                endChangeLater(-1);
                return;
            }
        }
    }
    if (!holding)
        m_dragPoint = nullptr;
    event->ignore();
}

void EditDpiLine::mouseMoveEvent(QMouseEvent *event)
{
    event->ignore();
    if (event->buttons() == Qt::NoButton)
        return;
    const QPoint pos = event->pos();
    if (m_dragPoint) {
        QDpiPoint *point = m_dragPoint;
        m_axis.layout(width(), height());
        // Remove mode needs the cursor more than 45 px off the row and another active level left;
        // it ends as soon as the cursor comes back.
        const bool far = std::abs(pos.y() - m_axis.pointRow()) > RemoveDistance;
        m_removeMode = far && activePoints().size() > 1;
        const int value = m_axis.xToValue(pos.x());
        // At or past the highest level the point is pinned to the right end; the x set below can
        // still replace this while the cursor lies within the scale.
        if (value >= m_axis.highestLevel()) {
            point->setX(m_axis.right());
            update();
        }
        point->setValue(ushort(value));
        if (!m_removeMode) {
            // m_dragIndex is the index from the press.
            emit DpivalueChange(m_dragIndex, ushort(value));
            point->edit()->show();
            if (pos.x() > m_axis.left() && pos.x() < m_axis.right() + point->size() * 0.1)
                point->setX(int(pos.x() - point->size() / 2));
            for (QDpiPoint *other : qAsConst(m_points)) {
                if (other != point && other->active)
                    other->setLabelLevel(std::abs(other->x() - point->x()) < crowdingDistance(other, point) ? 1 : 0);
            }
            m_deleteIcon->hide();
        } else {
            point->setX(pos.x());
            point->setY(pos.y());
            point->edit()->hide();
            // In remove mode the point follows the cursor freely, and the delete icon sits 10 px
            // right of and below it.
            m_deleteIcon->move(pos + QPoint(10, 10));
            m_deleteIcon->show();
        }
        reportValues();
        m_moved = true;
    }
    // Runs on every move with a button held, drag or not, and settles the heights of all shown
    // levels.
    applyOverlapRule();
    update();
}

void EditDpiLine::mouseReleaseEvent(QMouseEvent *event)
{
    // A release in remove mode turns the level off and emits HidePoint with its index from the
    // press; a removed current level passes the mark to the first active point.
    if (m_removeMode && m_dragPoint) {
        QDpiPoint *point = m_dragPoint;
        point->active = false;
        point->edit()->hide();
        m_deleteIcon->hide();
        m_removeMode = false;
        point->setLabelLevel(0);
        emit HidePoint(m_dragIndex);
        if (m_currentPoint == point)
            m_currentPoint = firstActive();
    }
    m_removeMode = false;
    m_dragPoint = nullptr;
    event->ignore();
    // Every release reorders, reports and snaps the points to their values' x, even without a
    // drag.
    reorderPoints();
    reportValues();
    layoutPoints();
    if (m_moved) {
        m_axis.layout(width(), height());
        m_moved = false;
        // The end value is the level at the release pixel, recomputed from the cursor.
        emit DpiChangeEnd(m_axis.xToValue(event->pos().x()));
    }
}

void EditDpiLine::on_inputMovePoint(QObject *child, ushort val)
{
    auto *sender = qobject_cast<QDpiPoint *>(child);
    const int index = m_points.indexOf(sender);
    if (index < 0)
        return;
    for (QDpiPoint *point : qAsConst(m_points)) {
        // A value already held by an active level, the sender's own included, is refused: the
        // sender takes its own value again and nothing is emitted.
        if (point->active && point->value() == val) {
            sender->setValue(sender->value());
            return;
        }
    }
    m_axis.layout(width(), height());
    m_slideTarget = m_axis.valueToX(val);
    // The new value is emitted and set at once; only the point's x moves step by step.
    emit DpivalueChange(uchar(index), val);
    m_slidePoint = sender;
    m_slideX = sender->x();
    sender->setLabelLevel(0);
    sender->setValue(val);
    m_slideTimer->start();
}

void EditDpiLine::on_SliderTimerOut()
{
    QDpiPoint *point = m_slidePoint;
    if (!point) {
        m_slideTimer->stop();
        return;
    }
    // Once the point is within 10 px of the target, it snaps to its exact x. Neighbours rise while
    // the moving point is within their crowding distance.
    if (std::abs(m_slideX - m_slideTarget) >= SlideStep) {
        m_slideX += m_slideX < m_slideTarget ? SlideStep : -SlideStep;
        for (QDpiPoint *other : qAsConst(m_points)) {
            if (other != point && other->active)
                other->setLabelLevel(std::abs(other->x() - m_slideX) < crowdingDistance(other, point) ? 1 : 0);
        }
        point->setX(m_slideX - 15);
        update();
        return;
    }
    m_slideTimer->stop();
    m_axis.layout(width(), height());
    point->setX(int(m_axis.valueToX(point->value()) - point->size() / 2.0));
    m_slidePoint = nullptr;
    // The point takes its place in value order, and the list is reported, only when the slide
    // ends.
    reorderPoints();
    reportValues();
    emit DpiChangeEnd(point->value());
}

void EditDpiLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn from a fresh layout for the current size.
    m_axis.layout(width(), height());
    const int w = width();
    const int h = height();
    const int row = m_axis.row();

    painter.setPen(QPen(QColor(57, 57, 57), 4));
    painter.drawLine(m_axis.middleSegment());
    painter.setPen(QPen(QColor(67, 67, 67), 4));
    painter.drawLine(m_axis.upperSegment());

    QFont font(QStringLiteral("Arial"), 9);
    font.setWeight(75);
    painter.setFont(font);
    const int labelTop = int(0.02 * h + row);
    const QVector<ushort> &middle = m_axis.middleValues();
    // Middle ticks are spaced evenly by middleStep, each labelled below the line.
    for (int i = 0; i < middle.size(); ++i) {
        const int x = int(i * m_axis.middleStep() + m_axis.left());
        painter.setPen(QPen(QColor(136, 136, 136), 2.5));
        painter.drawLine(x, row - 2, x, row + 4);
        painter.drawText(QRect(x - 20, labelTop, 40, 25), Qt::AlignCenter, QString::number(middle.at(i)));
    }
    const QVector<ushort> &upper = m_axis.upperValues();
    for (int i = 0; i < upper.size(); ++i) {
        const int x = int(i * m_axis.upperStep() + m_axis.middleEnd());
        painter.setPen(QPen(QColor(0, 0, 255), 2.5));
        painter.drawLine(x, row - 2, x, row + 4);
        // Of the upper ticks only the last is labelled, its text starting at the tick.
        if (i == upper.size() - 1)
            painter.drawText(QRect(x, labelTop, 40, 25), Qt::AlignCenter, QString::number(upper.at(i)));
    }

    for (QDpiPoint *point : qAsConst(m_points)) {
        // Outside remove mode every point goes back onto the row before it is drawn.
        if (!m_removeMode)
            point->setY(int(m_axis.pointRow()));
        point->on_DispCorr(&painter);
    }

    const QRect titleBox((w - 500) / 2, int(0.7 * h), 500, 150);
    painter.setPen(QPen(QColor(238, 239, 240), 2));
    painter.setFont(QFont());
    painter.drawText(titleBox, Qt::AlignCenter, languageTableInstance()->codeById(TitleTextId));
    // The star in the title box is drawn again on the current point to mark it.
    m_starRect = QRect(titleBox.left() + 250, int(titleBox.top() + 112.5), 25, 25);
    const QPixmap star(kStar);
    painter.drawPixmap(m_starRect, star);
    if (m_currentPoint)
        painter.drawPixmap(QRect(m_currentPoint->x(), m_currentPoint->y(), 25, 25), star);
}
