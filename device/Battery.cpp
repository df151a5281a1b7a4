/*
 * Keeps a target level (`value`) and a drawn level (`currentValue`) apart. `setValue` clamps the
 * target into the range, emits `valueChanged` and starts a 10 ms timer. On each tick `updateValue`
 * moves the drawn level one `step` towards the target and stops the timer on arrival. `paintEvent`
 * draws the outline first, which computes `batteryRect`, and then the fill inside that rectangle.
 * The fill's colour pair follows the drawn level, so it switches as the fill passes the alarm
 * level.
 */
#include "Battery.h"

#include <QLinearGradient>
#include <QPainter>
#include <QTimer>

#include <algorithm>

Battery::Battery(QWidget *parent)
    : QWidget(parent)
{
    // The fill's walk towards a new level is an animation: real time, not the hub's clock.
    timer = new QTimer(this);
    // With the default step of 5, a walk from 0 to 100 takes 20 ticks, about 200 ms.
    timer->setInterval(10);
    connect(timer, &QTimer::timeout, this, &Battery::updateValue);
}

Battery::~Battery()
{
    timer->stop();
}

bool Battery::animating() const
{
    return timer->isActive();
}

QColor Battery::fillColorStart() const
{
    // The test uses the drawn level, not the target: with an alarm level of 30, a drawn 30 is the
    // alarm pair and a drawn 30.5 is the normal pair.
    return alarmValue >= currentValue ? alarmColorStart : normalColorStart;
}

QColor Battery::fillColorEnd() const
{
    return alarmValue >= currentValue ? alarmColorEnd : normalColorEnd;
}

QSize Battery::sizeHint() const
{
    return QSize(150, 80);
}

QSize Battery::minimumSizeHint() const
{
    return QSize(30, 10);
}

void Battery::clampValue()
{
    // Goes through setValue, so a target pushed back inside the range also animates and emits
    // valueChanged. Example: a range of 0..50 while the target is 80 calls setValue(50).
    if (minValue > value)
        setValue(minValue);
    else if (maxValue < value)
        setValue(maxValue);
}

void Battery::setRange(double min, double max)
{
    // An empty or inverted range is ignored and the old bounds stay.
    if (min >= max)
        return;
    minValue = min;
    maxValue = max;
    clampValue();
    update();
}

void Battery::setRange(int min, int max)
{
    setRange(double(min), double(max));
}

void Battery::setMinValue(double min)
{
    if (min >= maxValue)
        return;
    minValue = min;
    clampValue();
    update();
}

void Battery::setMaxValue(double max)
{
    if (max <= minValue)
        return;
    maxValue = max;
    clampValue();
    update();
}

void Battery::setValue(double v)
{
    // This compares the raw argument before clamping; an out-of-range argument that clamps to the
    // stored target still goes on and only repaints.
    if (v == value)
        return;
    v = std::clamp(v, minValue, maxValue);
    // When the clamped target already equals the drawn level, neither the signal nor the timer
    // fires.
    if (v != currentValue) {
        // A drawn 60 with a target of 20 sets isForward, so the ticks subtract.
        isForward = v < currentValue;
        value = v;
        update();
        emit valueChanged(value);
        // start() restarts a running timer; the direction computed just above applies from the
        // next tick, so a new target in the middle of a walk can reverse it.
        timer->start();
    } else {
        value = v;
        update();
    }
}

void Battery::setValue(int v)
{
    setValue(double(v));
}

void Battery::setAlarmValue(double v)
{
    if (alarmValue == v)
        return;
    alarmValue = v;
    update();
}

void Battery::setAlarmValue(int v)
{
    setAlarmValue(double(v));
}

void Battery::setStep(double v)
{
    if (step == v)
        return;
    step = v;
    update();
}

void Battery::setStep(int v)
{
    setStep(double(v));
}

namespace {
// Returns whether the field changed, so each setter below repaints only on a real change.
template <typename T>
bool store(T &field, const T &v)
{
    if (field == v)
        return false;
    field = v;
    return true;
}
} // namespace

void Battery::setBorderWidth(int v) { if (store(borderWidth, v)) update(); }
void Battery::setBorderRadius(int v) { if (store(borderRadius, v)) update(); }
void Battery::setBgRadius(int v) { if (store(bgRadius, v)) update(); }
void Battery::setHeadRadius(int v) { if (store(headRadius, v)) update(); }
void Battery::setBorderColorStart(const QColor &v) { if (store(borderColorStart, v)) update(); }
void Battery::setBorderColorEnd(const QColor &v) { if (store(borderColorEnd, v)) update(); }
void Battery::setAlarmColorStart(const QColor &v) { if (store(alarmColorStart, v)) update(); }
void Battery::setAlarmColorEnd(const QColor &v) { if (store(alarmColorEnd, v)) update(); }
void Battery::setNormalColorStart(const QColor &v) { if (store(normalColorStart, v)) update(); }
void Battery::setNormalColorEnd(const QColor &v) { if (store(normalColorEnd, v)) update(); }

void Battery::updateValue()
{
    // Each tick moves by step and snaps to the target once it passes it. Example: drawn 0, target
    // 12, step 5 goes 5, 10, then 15 is snapped to 12 and the timer stops.
    if (isForward) {
        currentValue -= step;
        if (currentValue <= value) {
            currentValue = value;
            timer->stop();
        }
    } else {
        currentValue += step;
        if (currentValue >= value) {
            currentValue = value;
            timer->stop();
        }
    }
    update();
}

void Battery::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // The border must be drawn first: it sets batteryRect, which drawBg reads.
    drawBorder(&painter);
    drawBg(&painter);
}

void Battery::drawBorder(QPainter *painter)
{
    painter->save();
    const int headWidth = width() / 15;
    const double b = borderWidth;
    // The rectangle is inset by the border width, the top by 3 more, and the right side leaves
    // width/15 for the head. Example: 150×80 with border 0 gives a head of 10 and a rectangle from
    // (0,3) to (140,80).
    batteryRect = QRectF(QPointF(b, b + 3), QPointF(width() - headWidth, height() - 6 * b));
    QPen pen(borderColorStart);
    pen.setWidthF(b);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(batteryRect, borderRadius, borderRadius);
    painter->restore();
}

void Battery::drawBg(QPainter *painter)
{
    // No fill is drawn while the target sits at the minimum.
    if (value == minValue)
        return;
    painter->save();
    QLinearGradient gradient(QPointF(0, 0), QPointF(0, height()));
    gradient.setColorAt(0.0, fillColorStart());
    gradient.setColorAt(1.0, fillColorEnd());
    // An integer margin: 150×80 gives 4.
    const int m = qMin(width(), height()) / 20;
    // With 150×80 and border 0, the inner width is 140 − 8 = 132, so a drawn 50 puts the right
    // edge at 4 + 132/100·50 = 70.
    const double fillRight = m + (batteryRect.width() - 2 * m) / 100 * currentValue + borderWidth;
    const QRectF rect(batteryRect.topLeft() + QPointF(m, m), QPointF(fillRight, batteryRect.bottom() - m));
    painter->setPen(Qt::NoPen);
    painter->setBrush(gradient);
    painter->drawRoundedRect(rect, bgRadius, bgRadius);
    painter->restore();
}
