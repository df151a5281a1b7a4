/*
 * Shared behaviour of a macro step widget: a fixed 50-pixel height, selection that repaints, a
 * hover fade driven by a 20 ms timer, an arrow painted with the fade's alpha, and the forwarding
 * of drags. A move with a button held starts a drag on the first move and forwards later moves.
 * The release hands the drop to the canvas. Drags only go to a parent named "EditValueWidget";
 * otherwise the events go to QWidget.
 */
#include "QEditMacroItemBase.h"

#include "QEditMacroPage_Iner.h"
#include "QEditPage.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

QEditMacroItemBase::QEditMacroItemBase(QWidget *parent)
    : QWidget(parent)
{
    setMinimumHeight(50);
    setMaximumHeight(50);
    setMinimumWidth(50);
    // The canvas hides and closes a step it removes; closing deletes it once control is back in
    // the event loop, so a step may remove itself from inside its own handlers.
    setAttribute(Qt::WA_DeleteOnClose);
}

QEditMacroItemBase::~QEditMacroItemBase() = default;

void QEditMacroItemBase::setValues(QString, int, int, int)
{
}

void QEditMacroItemBase::SetCheck(bool Check)
{
    mSelected = Check;
    update();
}

void QEditMacroItemBase::startHoverFade()
{
    // A fade already running, or edit-time mode, leaves the step as it is.
    if (mFadeTimer || QEditPage::editTimeMode())
        return;
    mFadeAlpha = 100;
    mFadeTimer = new QTimer(this);
    mFadeTimer->setInterval(20);
    connect(mFadeTimer, SIGNAL(timeout()), this, SLOT(on_timeout()));
    mFadeTimer->start();
}

void QEditMacroItemBase::hoverFadeTick()
{
    update();
    // Starting at 100 and adding 5 per tick, alpha reaches 260 on the 32nd tick. It is then
    // clamped to 255, the largest alpha a color takes, and the timer goes away.
    mFadeAlpha += 5;
    if (mFadeAlpha < 256)
        return;
    mFadeAlpha = 255;
    update();
    if (mFadeTimer) {
        mFadeTimer->disconnect();
        mFadeTimer->deleteLater();
        mFadeTimer = nullptr;
    }
}

void QEditMacroItemBase::paintArrow(QPainter &painter) const
{
    const int w = width();
    const int h = height();
    const int cx = w / 2;
    QPen pen(QColor(180, 180, 180, mFadeAlpha));
    pen.setWidthF(0.1);
    painter.setPen(pen);
    painter.setBrush(mSelected ? QColor(0, 169, 224, mFadeAlpha) : QColor(253, 254, 255, mFadeAlpha));
    QPolygon arrow;
    // For a 50-pixel step, a press arrow has its tip at y 50 and its base at 45. A release arrow
    // has its tip at 0 and its base at 7 (0.15 × 50 = 7.5, truncated).
    if (mPress)
        arrow << QPoint(cx, h) << QPoint(cx - 10, int(0.9 * h)) << QPoint(cx + 10, int(0.9 * h));
    else
        arrow << QPoint(cx, 0) << QPoint(cx - 10, int(0.15 * h)) << QPoint(cx + 10, int(0.15 * h));
    painter.drawPolygon(arrow);
}

QEditMacroPage_Iner *QEditMacroItemBase::canvas() const
{
    return qobject_cast<QEditMacroPage_Iner *>(parentWidget());
}

QEditMacroPage_Iner *QEditMacroItemBase::dragCanvas() const
{
    QWidget *parent = parentWidget();
    if (!parent || parent->objectName() != QLatin1String("EditValueWidget"))
        return nullptr;
    return qobject_cast<QEditMacroPage_Iner *>(parent);
}

void QEditMacroItemBase::mouseMoveEvent(QMouseEvent *event)
{
    QEditMacroPage_Iner *target = event->buttons() != Qt::NoButton ? dragCanvas() : nullptr;
    if (!target) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // The first move makes the canvas create the dragged picture; later moves only move it.
    if (!mDragging) {
        mDragging = true;
        target->PluginPressEvent(this);
    } else {
        target->PluginMoveEvent(event);
    }
}

void QEditMacroItemBase::mouseReleaseEvent(QMouseEvent *event)
{
    QEditMacroPage_Iner *target = dragCanvas();
    if (!target) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    target->PluginRepressEvent(event);
    // Cleared so that the next move with a button held starts a new drag.
    mDragging = false;
}

void QEditMacroItemBase::pressEventStep(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        emit Rightchec(this);
        return;
    }
    // A new press starts a new drag, also after one whose release went elsewhere.
    mDragging = false;
    // setCurrentItem unchecks the previous current step before this one toggles.
    if (QEditMacroPage_Iner *owner = canvas())
        owner->setCurrentItem(this);
    SetCheck(!mSelected);
}
