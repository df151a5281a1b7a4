#pragma once

#include "QEditMacroItemBase.h"

// A mouse-button step: a mouse with the button lit, under an arrow down for a press or over an
// arrow up for a release. The side buttons show their number on the mouse.
class QMouseKeyItem : public QEditMacroItemBase
{
    Q_OBJECT

public:
    explicit QMouseKeyItem(QWidget *parent = nullptr);

    int ClassTyp() const override { return 1; }
    // code: the button index (0 left, 1 middle, 2 right, 3 and 4 the side buttons XBUTTON2 and
    // XBUTTON1); text is not used.
    void setValues(QString text, int press, int code, int delay) override;
    QEditMacroItemBase *clone() const override;
    uchar buttonIndex() const { return mButton; }

public slots:
    void on_timeout();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    uchar mButton = 0;
};
