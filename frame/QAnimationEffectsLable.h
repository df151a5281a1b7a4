#pragma once

#include <QLabel>
#include <QRect>

class QPropertyAnimation;

// Replaces the platform's minimise and restore animations: a snapshot of the window flies to the
// bottom-right corner of the screen and back.
class QAnimationEffectsLable : public QLabel
{
    Q_OBJECT

public:
    void playMinimize(QWidget *window);
    void playRestore(QWidget *window);

    uchar mAnimationMode = 0;
    QRect mScreenRect;
    QRect mSavedRect;
    QPropertyAnimation *animation() const { return mAnimation; }

    // The geometry of the screen the minimise flies to: the first that holds the cursor, else
    // the window's own screen.
    static QRect targetScreenRect(QWidget *window, const QPoint &cursor);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QAnimationEffectsLable();
    friend QAnimationEffectsLable *animationEffectsInstance();

    QPropertyAnimation *mAnimation = nullptr;
};

QAnimationEffectsLable *animationEffectsInstance();
