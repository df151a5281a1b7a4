/*
 * Implements the key step block. setValues stores the press flag, name, code and delay and sizes
 * the block. clone copies it for reuse. paintEvent draws the arrow and a rounded box with the
 * name, faded by mFadeAlpha.
 */
#include "QKeyValueItem.h"

#include <QMouseEvent>
#include <QPainter>

QKeyValueItem::QKeyValueItem(QWidget *parent)
    : QEditMacroItemBase(parent)
{
}

void QKeyValueItem::setValues(QString text, int press, int code, int delay)
{
    mPress = press != 0;
    mText = text;
    mCode = uint(code);
    mDelay = uint(delay);
    // Short names fit the smallest step; longer ones widen it.
    resize(text.size() >= 4 ? 5 * text.size() + 35 : 35, 35);
    clearFocus();
}

QEditMacroItemBase *QKeyValueItem::clone() const
{
    auto *copy = new QKeyValueItem;
    copy->mText = mText;
    copy->mPress = mPress;
    copy->mDelay = mDelay;
    copy->resize(size());
    return copy;
}

void QKeyValueItem::on_timeout()
{
    hoverFadeTick();
}

void QKeyValueItem::mousePressEvent(QMouseEvent *event)
{
    pressEventStep(event);
}

void QKeyValueItem::enterEvent(QEvent *event)
{
    startHoverFade();
    QEditMacroItemBase::enterEvent(event);
}

void QKeyValueItem::leaveEvent(QEvent *event)
{
    startHoverFade();
    QEditMacroItemBase::leaveEvent(event);
}

void QKeyValueItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintArrow(painter);

    const int w = width();
    const int h = height();
    // The box sits at the top for a press and lower for a release; at height 35 a release box
    // starts at y 8.05 and is 24.5 high.
    const QRectF box(5, mPress ? 5 : 0.23 * h, w - 10, 0.7 * h);
    QPen pen(mSelected ? QColor(0, 169, 224, mFadeAlpha) : QColor(178, 179, 180, mFadeAlpha));
    pen.setWidthF(0.1);
    painter.setPen(pen);
    // A selected step keeps a fixed dark fill; only the unselected fill and the pen fade with
    // mFadeAlpha.
    painter.setBrush(mSelected ? QColor(0, 34, 45, 180) : QColor(252, 1, 0, mFadeAlpha));
    painter.drawRoundedRect(box, 5, 5);

    QFont font = painter.font();
    font.setPointSize(10);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, mText);
}
