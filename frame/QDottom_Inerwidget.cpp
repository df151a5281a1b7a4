#include "QDottom_Inerwidget.h"

#include <QPainter>
#include <QTimer>

QDottom_Inerwidget::QDottom_Inerwidget(QWidget *parent)
    : QWidget(parent)
{
    mTimer = new QTimer(this);
    connect(mTimer, SIGNAL(timeout()), this, SLOT(on_timeout()));
}

QDottom_Inerwidget::~QDottom_Inerwidget()
{
    mTimer->stop();
}

bool QDottom_Inerwidget::countdownRunning() const
{
    return mTimer->isActive();
}

void QDottom_Inerwidget::on_Starte_Animat()
{
    mBar = rect();
    mTimer->start(10);
}

void QDottom_Inerwidget::on_Stop_Animat()
{
    mTimer->stop();
    update();
}

void QDottom_Inerwidget::on_timeout()
{
    // The bar shrinks on the timer, not in paint: a dialog that is never exposed still times out.
    mBar.setRight(mBar.right() - 2);
    mBar.setHeight(height());
    if (mBar.right() - mBar.left() <= 0) {
        mTimer->stop();
        emit end_Animat();
    }
    update();
}

void QDottom_Inerwidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(32, 34, 36));
    painter.drawRoundedRect(rect(), 10, 10);
    if (mTimer->isActive() && mBar.width() > 0) {
        painter.setBrush(QColor(48, 83, 132));
        painter.drawRoundedRect(QRect(mBar.left(), 0, mBar.width(), height()), 10, 10);
    }
}
