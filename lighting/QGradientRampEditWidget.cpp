#include "QGradientRampEditWidget.h"

#include <QMouseEvent>

QGradientRampEditWidget::QGradientRampEditWidget(QWidget *parent)
    : QLabel(parent)
{
}

// The events are taken here rather than passed on: a press that a label ignores goes to its
// parent, and with it the mouse grab that makes a release outside the label count.
void QGradientRampEditWidget::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        pressed = true;
    event->accept();
}

void QGradientRampEditWidget::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = event->button() == Qt::LeftButton && pressed;
    pressed = false;
    event->accept();
    if (click)
        emit LeftClick();
}

void QGradientRampEditWidget::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}
