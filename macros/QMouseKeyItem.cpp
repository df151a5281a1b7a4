/*
 * Implements the mouse-button step block. setValues keeps the press flag, button index and delay
 * in a fixed 35 by 35 block, and clone copies them. paintEvent draws the arrow and a mouse picture
 * chosen by button and selection, and adds a number for the side buttons.
 */
#include "QMouseKeyItem.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

QMouseKeyItem::QMouseKeyItem(QWidget *parent)
    : QEditMacroItemBase(parent)
{
}

void QMouseKeyItem::setValues(QString, int press, int code, int delay)
{
    mPress = press != 0;
    // Only the low byte is kept, so a code of 258 stores 2.
    mButton = uchar(code & 0xFF);
    mDelay = uint(delay);
    resize(35, 35);
    clearFocus();
}

QEditMacroItemBase *QMouseKeyItem::clone() const
{
    auto *copy = new QMouseKeyItem;
    copy->mText = mText;
    copy->mPress = mPress;
    copy->mButton = mButton;
    copy->mDelay = mDelay;
    copy->resize(size());
    return copy;
}

void QMouseKeyItem::on_timeout()
{
    hoverFadeTick();
}

void QMouseKeyItem::mousePressEvent(QMouseEvent *event)
{
    pressEventStep(event);
}

void QMouseKeyItem::enterEvent(QEvent *event)
{
    startHoverFade();
    QEditMacroItemBase::enterEvent(event);
}

void QMouseKeyItem::leaveEvent(QEvent *event)
{
    startHoverFade();
    QEditMacroItemBase::leaveEvent(event);
}

void QMouseKeyItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    paintArrow(painter);

    const int w = width();
    const int h = height();
    QString name = QStringLiteral("Mouse_Mid");
    // Only 0 and 2 have pictures of their own; the middle and both side buttons share the middle
    // one.
    if (mButton == 0)
        name = QStringLiteral("Mouse_Lift");
    else if (mButton == 2)
        name = QStringLiteral("Mouse_Right");
    // The _hv image is drawn for a selected step, _nv otherwise.
    const QString image = QStringLiteral(":/new/prefix1/Imges/QEditkeysDefinition/") + name
        + (mSelected ? QStringLiteral("_hv.png") : QStringLiteral("_nv.png"));
    const QRectF target(5, mPress ? 5 : 0.23 * h - 3, w - 10, 0.77 * h);
    // An mFadeAlpha of 250 draws the picture fully opaque; lower values make the hover fade.
    painter.setOpacity(mFadeAlpha / 250.0);
    const QPixmap picture(image);
    painter.drawPixmap(target, picture, QRectF(picture.rect()));
    painter.setOpacity(1.0);

    // The side buttons show their index plus one, 4 or 5, on the mouse.
    if (mButton == 3 || mButton == 4) {
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(QFont(QStringLiteral("Arial Black"), 10));
        painter.setPen(Qt::white);
        // In a 35 by 35 press block the target starts at x 5 and is 25 wide, so the text starts
        // near x 13.6 with its baseline near y 26.6.
        painter.drawText(QPointF((target.x() + target.width()) / 2.2, target.top() + 0.8 * target.height()),
                         QString::number(mButton + 1));
    }
}
