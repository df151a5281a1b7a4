#pragma once

#include <QSlider>

// A slider that also reports a quick click as a release, so that a click on the groove takes
// effect on the device like a drag does. It emits the inherited sliderReleased().
//
// Its value reaches the device only through sliderReleased(): so a click that moved the value
// is always reported, and the wheel and the keys, which would move it without a release, leave it
// alone (the wheel goes on to the page).
class QSliderAlter : public QSlider
{
    Q_OBJECT

public:
    // A plain slider; range, step and orientation are set by its user.
    explicit QSliderAlter(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    // Time of the last left-button press, ms since the epoch; 0 for none.
    qint64 pressStamp = 0;
    // The value before that press.
    int valueAtPress = 0;
};
