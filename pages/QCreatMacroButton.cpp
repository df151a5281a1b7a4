/*
 * Paints the new-macro button and fades its caption while it is hovered. Enter and leave only set
 * the direction and start the 5 ms timer; each tick moves the grey by 3 until stepGreyLevel stops
 * the timer at 150 or 255.
 */
#include "QCreatMacroButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

QCreatMacroButton::QCreatMacroButton(QWidget *parent)
    : QConfigListItemBase(parent)
    , m_timer(new QTimer(this))
{
    m_timer->setInterval(5);
    connect(m_timer, &QTimer::timeout, this, &QCreatMacroButton::on_timeout);
}

QCreatMacroButton::~QCreatMacroButton() = default;

int QCreatMacroButton::itemKind()
{
    return 5;
}

void QCreatMacroButton::on_timeout()
{
    // From 255 down to 150 takes 35 steps of 3, about 175 ms at the 5 ms interval.
    stepGreyLevel(m_hovered, m_greyLevel, 3, m_timer);
    update();
}

void QCreatMacroButton::enterEvent(QEvent *)
{
    m_hovered = true;
    m_timer->start();
}

void QCreatMacroButton::leaveEvent(QEvent *)
{
    m_hovered = false;
    m_timer->start();
}

void QCreatMacroButton::mousePressEvent(QMouseEvent *event)
{
    // Only a left press counts, and it emits none of the drag signals.
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

void QCreatMacroButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintButtonCaption(painter, m_greyLevel);
}
