#include "QSliderAlter.h"

#include <QDateTime>
#include <QMouseEvent>

namespace {
// A click counts when it is released this soon after the press...
constexpr qint64 QuickClickMs = 250;
// ...on the groove's height band.
constexpr int GrooveTop = 6;
constexpr int GrooveBottom = 14;
} // namespace

QSliderAlter::QSliderAlter(QWidget *parent)
    : QSlider(parent)
{
}

void QSliderAlter::mousePressEvent(QMouseEvent *event)
{
    QSlider::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        pressStamp = QDateTime::currentMSecsSinceEpoch();
}

void QSliderAlter::mouseReleaseEvent(QMouseEvent *event)
{
    QSlider::mouseReleaseEvent(event);
    const qint64 since = QDateTime::currentMSecsSinceEpoch() - pressStamp;
    const int y = event->pos().y();
    if (pressStamp > 0 && event->button() == Qt::LeftButton && since >= 0 && since < QuickClickMs
        && y >= GrooveTop && y <= GrooveBottom)
        emit sliderReleased();
    pressStamp = 0;
}
