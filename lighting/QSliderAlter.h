#pragma once

#include <QSlider>

// A slider that also reports a quick click as a release, so that a click on the groove takes
// effect on the keyboard like a drag does. It emits the inherited sliderReleased().
class QSliderAlter : public QSlider
{
    Q_OBJECT

public:
    // A plain slider; range, step and orientation are set by its user.
    explicit QSliderAlter(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // Time of the last left-button press, ms since the epoch; 0 for none.
    qint64 pressStamp = 0;
};
