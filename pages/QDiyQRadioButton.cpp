/*
 * Draws a layer tab by hand. The bottom fifth of the button is a bar coloured by state, and the
 * top four fifths hold the caption, white when checked and grey otherwise. Hover is tracked only
 * so the bar can be repainted.
 */
#include "QDiyQRadioButton.h"

#include <QPainter>

QDiyQRadioButton::QDiyQRadioButton(QWidget *parent)
    : QRadioButton(parent)
{
}

QDiyQRadioButton::~QDiyQRadioButton() = default;

void QDiyQRadioButton::enterEvent(QEvent *event)
{
    // The flag is set before update() so the repaint sees it; the base handler still runs after.
    m_hover = true;
    update();
    QRadioButton::enterEvent(event);
}

void QDiyQRadioButton::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QRadioButton::leaveEvent(event);
}

void QDiyQRadioButton::paintEvent(QPaintEvent *)
{
    const int w = width();
    const int h = height();
    // Both parts are truncated separately. Example: h = 31 gives a bar from 24 with height 6, so
    // the bottom pixel row stays unpainted; h = 30 fills exactly.
    const int barTop = int(0.8 * h);
    const int barHeight = int(0.2 * h);

    QPainter painter(this);
    painter.setPen(Qt::NoPen);
    QColor bar(0, 180, 0);
    // Checked wins over hover: a checked tab stays red under the pointer.
    if (isChecked())
        bar = QColor(230, 0, 0);
    else if (m_hover)
        bar = QColor(0, 230, 0);
    painter.setBrush(bar);
    painter.drawRect(0, barTop, w, barHeight);

    painter.setPen(isChecked() ? QColor(255, 255, 255) : QColor(180, 180, 180));
    painter.drawText(QRect(0, 0, w, barTop), Qt::AlignCenter, text());
}
