/*
 * Draws one command row and turns its mouse input into click and drag signals. A left press emits
 * clicked and resets the drag state, so the first move after it emits DragLeftPress with the drag
 * label and each later move emits DragLeftMove with the global position. A release stores its
 * global position and emits DragLeftRePress with the row's code and text ids. Hovering only
 * recolours the centre text.
 */
#include "QComandeItem.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTextOption>

QComandeItem::QComandeItem(QWidget *parent)
    : QConfigListItemBase(parent)
{
}

QComandeItem::~QComandeItem() = default;

int QComandeItem::itemKind()
{
    return 1;
}

void QComandeItem::enterEvent(QEvent *)
{
    m_hovered = true;
    update();
}

void QComandeItem::leaveEvent(QEvent *)
{
    m_hovered = false;
    update();
}

void QComandeItem::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // A slot connected to clicked may delete the row; the guard stops the second emit and the
        // member writes once that happened.
        QPointer<QComandeItem> self(this);
        emit clicked();
        if (!self)
            return;
        emit clicked(false);
        if (!self)
            return;
        update();
        m_dragging = false;
    } else {
        // Another button moves without starting a drag, so no drag label is shown.
        m_dragging = true;
    }
}

void QComandeItem::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging) {
        emit DragLeftMove(event->globalPos());
    } else {
        m_dragging = true;
        emit DragLeftPress(dragLabel(), QPixmap());
    }
}

void QComandeItem::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    m_releasePos = event->globalPos();
    emit DragLeftRePress(dragLabel(), QPixmap(), m_code, 0, m_liftTextId, m_centTextId);
}

void QComandeItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QTextOption option(Qt::AlignLeft | Qt::AlignVCenter);
    option.setWrapMode(QTextOption::WordWrap);
    if (!m_liftText.isEmpty()) {
        painter.setPen(QPen(Qt::white, 1));
        painter.drawText(QRectF(0, 0, 0.4 * width(), height()), m_liftText, option);
    }
    if (!m_centText.isEmpty()) {
        painter.setPen(QPen(m_hovered ? QColor(Qt::white) : QColor(175, 177, 180), 1));
        // The centre column starts at 45% of the width and is 40% wide: at 200 pixels the left
        // text fills 0 to 80 and the centre text 90 to 170.
        painter.drawText(QRectF(0.45 * width(), 0, 0.4 * width(), height()), m_centText, option);
    }
    drawSeparator(painter);
}
