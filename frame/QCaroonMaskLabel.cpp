#include "QCaroonMaskLabel.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace {
// The overlay is a child of the faded widget, which can delete it: held weakly.
QPointer<QCaroonMaskLabel> g_caroonMask;
}

QCaroonMaskLabel *caroonMaskInstance()
{
    return g_caroonMask.data();
}

void fadeOutWidget(QWidget *widget)
{
    if (!widget)
        return;
    if (!g_caroonMask || g_caroonMask->parentWidget() != widget)
        g_caroonMask = new QCaroonMaskLabel(widget);
    g_caroonMask->start();
}

QCaroonMaskLabel::QCaroonMaskLabel(QWidget *parent)
    : QLabel(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    mTimer = new QTimer(this);
    connect(mTimer, SIGNAL(timeout()), this, SLOT(handleTimeout()));
    hide();
}

QCaroonMaskLabel::~QCaroonMaskLabel()
{
    mTimer->stop();
}

void QCaroonMaskLabel::start()
{
    QWidget *parent = parentWidget();
    mOpacity = 0.25f;
    if (parent) {
        // The snapshot must not contain the overlay itself.
        hide();
        mSnapshot = parent->grab();
        setGeometry(0, 0, parent->width(), parent->height());
    }
    setPixmap(mSnapshot);
    show();
    raise();
    mTimer->start(10);
}

void QCaroonMaskLabel::handleTimeout()
{
    mOpacity -= 0.1f;
    // At 0 the snapshot is invisible: the fade ends on its timer, so it also ends in a window that
    // is not exposed and never paints.
    if (mOpacity <= 0.0f)
        finish();
    else
        update();
}

void QCaroonMaskLabel::finish()
{
    mTimer->stop();
    if (g_caroonMask == this)
        g_caroonMask = nullptr;
    hide();
    // Deleted from the event loop, never inside its own paint.
    deleteLater();
}

void QCaroonMaskLabel::paintEvent(QPaintEvent *)
{
    {
        QPainter painter(this);
        painter.setOpacity(qMax(0.0f, mOpacity));
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(rect(), mSnapshot);
    }
    if (mOpacity <= 0.0f)
        finish();
}

void QCaroonMaskLabel::resizeEvent(QResizeEvent *event)
{
    if (QWidget *parent = parentWidget()) {
        if (size() != parent->size())
            resize(parent->size());
    }
    QLabel::resizeEvent(event);
}
