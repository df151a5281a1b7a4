#include "QSliderAlter.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QWheelEvent>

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
    // The level a gesture started from: a press with no other button held (the middle button
    // sets the level at once, as a held groove steps it).
    if (!(event->buttons() & ~event->button()))
        valueAtPress = value();
    QSlider::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        pressStamp = QDateTime::currentMSecsSinceEpoch();
}

void QSliderAlter::mouseReleaseEvent(QMouseEvent *event)
{
    // A dragged handle reports its own release.
    const bool handleHeld = isSliderDown();
    QSlider::mouseReleaseEvent(event);
    const qint64 since = QDateTime::currentMSecsSinceEpoch() - pressStamp;
    const int y = event->pos().y();
    const bool left = pressStamp > 0 && event->button() == Qt::LeftButton;
    if (left && since >= 0 && since < QuickClickMs && y >= GrooveTop && y <= GrooveBottom)
        emit sliderReleased();
    else if (left && !handleHeld && value() != valueAtPress)
        // A slower click on the groove, or one released off its band, moved the value all the
        // same: unreported, the page would show a level the keyboard does not have.
        emit sliderReleased();
    pressStamp = 0;
}

void QSliderAlter::hideEvent(QHideEvent *event)
{
    QSlider::hideEvent(event);
    // A handle dragged when the slider goes out of sight (the window minimised) gets no release,
    // which is what sends its level: it would go on showing a level the device does not have. It
    // goes back to the level it had, and nothing is reported. So does a groove held down, whose
    // steps would otherwise go on out of sight up to the slider's end.
    pressStamp = 0;
    if (!isSliderDown() && repeatAction() == SliderNoAction)
        return;
    {
        const QSignalBlocker quiet(this);
        setRepeatAction(SliderNoAction);
        setSliderDown(false);
    }
    setValue(valueAtPress);
}

void QSliderAlter::wheelEvent(QWheelEvent *event)
{
    event->ignore();
}

void QSliderAlter::keyPressEvent(QKeyEvent *event)
{
    event->ignore();
}
