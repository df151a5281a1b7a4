#include "QMultiSelectButton.h"

#include "frame/AppFont.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRadialGradient>

QMultiSelectButton::QMultiSelectButton(QWidget *parent)
    : QRadioButton(parent)
{
    setCheckable(true);
    setText(QStringLiteral("MColor"));
    setAppFont(this, 16);
}

void QMultiSelectButton::enterEvent(QEvent *event)
{
    hovered = true;
    update();
    QRadioButton::enterEvent(event);
}

void QMultiSelectButton::leaveEvent(QEvent *event)
{
    hovered = false;
    update();
    QRadioButton::leaveEvent(event);
}

void QMultiSelectButton::paintEvent(QPaintEvent *)
{
    const int h = height() - 1;
    const qreal r = h / 2.0;
    const int cx = int(r / 2) + 15;

    // A disc darkening outwards: red when checked, grey when not.
    QRadialGradient gradient(QPointF(cx, r), r);
    for (int i = 1; i <= 9; ++i) {
        const qreal stop = i / 10.0;
        const int v = int((1.0 - stop) * 255);
        gradient.setColorAt(stop, isChecked() ? QColor(v, 0, 0) : QColor(v, v, v));
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(QRectF(cx - r, 0, 2 * r, 2 * r));

    painter.setPen(hovered ? QColor(5, 32, 205) : QColor(Qt::white));
    painter.setFont(font());
    painter.drawText(QRectF(cx + r + 5, 0, width(), h), Qt::AlignLeft | Qt::AlignVCenter, text());
}

QRect QMultiSelectButton::drawnRect() const
{
    const int h = height() - 1;
    const qreal r = h / 2.0;
    const int cx = int(r / 2) + 15;
    const qreal right = cx + r + 5 + QFontMetrics(font()).horizontalAdvance(text());
    return QRectF(cx - r, 0, right - (cx - r), 2 * r).toAlignedRect() & rect();
}

// The disc and the text are drawn further right than the radio button's style lays out its own
// indicator and text, so the style's click area ends before the drawn text does: a click on the
// last letters of a caption, which lights up under the pointer, did nothing. What is drawn takes
// a click as well.
bool QMultiSelectButton::hitButton(const QPoint &pos) const
{
    return QRadioButton::hitButton(pos) || drawnRect().contains(pos);
}
