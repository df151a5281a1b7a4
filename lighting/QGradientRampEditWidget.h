#pragma once

#include <QLabel>

// A label that reports a completed left click: the shade ramp and the hue strip of the colour
// dialog. The press grabs the mouse, so a release outside the label still counts.
class QGradientRampEditWidget : public QLabel
{
    Q_OBJECT

public:
    explicit QGradientRampEditWidget(QWidget *parent = nullptr);

signals:
    // A left button was pressed on the label and released.
    void LeftClick();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    bool pressed = false;
};
