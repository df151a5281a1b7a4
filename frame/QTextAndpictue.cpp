/*
 * Paints a drag ghost in the layout that mKind chooses: centred white text, or a 30 x 30 picture
 * followed by the text. The setters store the content, size the label from the text's length and
 * repaint.
 */
#include "QTextAndpictue.h"

#include <QPainter>

QTextAndpictue::QTextAndpictue(QWidget *parent)
    : QLabel(parent)
{
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    resize(200, 60);
}

void QTextAndpictue::setDragKind(uchar kind)
{
    mKind = kind;
}

void QTextAndpictue::setDragPixmapText(const QPixmap &picture, const QString &text)
{
    mPixmap = picture;
    mText = text;
    // 15 pixels a character plus 30 for the picture square: a 4-letter text gives 90 x 30.
    resize(15 * int(text.length()) + 30, 30);
    update();
}

void QTextAndpictue::setDragText(const QString &text)
{
    mText = text;
    resize(15 * int(text.length()), 30);
    update();
}

void QTextAndpictue::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A kind other than 0 or 2 paints nothing.
    if (mKind == 0) {
        if (mText.isEmpty())
            return;
        painter.setPen(QPen(Qt::white, 1));
        painter.drawText(rect(), Qt::AlignCenter, mText);
    } else if (mKind == 2) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QRect(0, 0, 30, 30), mPixmap);
        painter.setPen(Qt::white);
        painter.setFont(QFont(QStringLiteral("Arial Black"), 12));
        painter.drawText(QRect(30, 0, width() - 30, height()), Qt::AlignCenter, mText);
    }
}
