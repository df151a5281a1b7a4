#include "QAnimationEffectsLable.h"

#include "base/CommonHelpers.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QWindow>

// Made on the first call with no parent; every later call returns the same label.
QAnimationEffectsLable *animationEffectsInstance()
{
    // Lives until the process ends.
    static QAnimationEffectsLable *label = nullptr;
    if (!label)
        label = new QAnimationEffectsLable;
    return label;
}

QAnimationEffectsLable::QAnimationEffectsLable()
    : QLabel(nullptr)
{
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setScaledContents(true);
    mAnimation = new QPropertyAnimation(this, "geometry", this);
}

void QAnimationEffectsLable::paintEvent(QPaintEvent *event)
{
    // The snapshot is drawn to the label's size by the painter at each frame of the flight: the
    // label's own scaled contents would go through Qt's threaded smooth scaling (see PictureWork.h).
    const QPixmap snapshot = pixmap(Qt::ReturnByValue);
    if (snapshot.isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(contentsRect(), snapshot);
}

// Fallback order: the screen holding the cursor, the window handle's screen, the screen at the
// window's centre, then the primary screen; an empty rect when there is none.
QRect QAnimationEffectsLable::targetScreenRect(QWidget *window, const QPoint &cursor)
{
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen->geometry().contains(cursor))
            return screen->geometry();
    }
    QScreen *own = nullptr;
    if (window && window->windowHandle())
        own = window->windowHandle()->screen();
    if (!own && window)
        own = QGuiApplication::screenAt(window->geometry().center());
    if (!own)
        own = QGuiApplication::primaryScreen();
    return own ? own->geometry() : QRect();
}

void QAnimationEffectsLable::playMinimize(QWidget *window)
{
    if (!window)
        return;
    // Grabbed before minimising; mSavedRect keeps the geometry that playRestore flies back to.
    const QPixmap snapshot = window->grab();
    mSavedRect = window->geometry();
    setGeometry(mSavedRect);
    setPixmap(snapshot);
    // The platform's own minimise animation plays on an invisible window.
    window->setWindowOpacity(0);
    window->showMinimized();
    window->setWindowOpacity(1);
    show();
    mAnimationMode = 6;
    mScreenRect = targetScreenRect(window, QCursor::pos());
    mAnimation->stop();
    mAnimation->setDuration(220);
    mAnimation->setLoopCount(1);
    mAnimation->setStartValue(geometry());
    // One pixel past the bottom-right corner, so the end rect lies off screen: for a 1920x1080
    // screen at the origin it starts at (1920,1080).
    mAnimation->setEndValue(QRect(mScreenRect.bottomRight() + QPoint(1, 1), QSize(100, 100)));
    mAnimation->start();
    // Hides 80 ms after the 220 ms flight ends.
    QTimer::singleShot(300, this, &QWidget::hide);
}

void QAnimationEffectsLable::playRestore(QWidget *window)
{
    show();
    mAnimationMode = 5;
    mAnimation->stop();
    mAnimation->setDuration(250);
    mAnimation->setLoopCount(1);
    mAnimation->setStartValue(geometry());
    mAnimation->setEndValue(mSavedRect);
    mAnimation->start();
    // Waits 300 ms, longer than the 250 ms flight, so the label lands before the window reappears.
    waitWithEvents(300);
    hide();
    if (window)
        window->show();
}
