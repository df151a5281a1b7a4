#include "QDottom_Inerwidget.h"

#include <QPainter>
#include <QTimer>

namespace {
const int kStripe = 6;
}

QDottom_Inerwidget::QDottom_Inerwidget(QWidget *parent)
    : QWidget(parent)
{
    // The dialog's colour (its style sheet) shows as a stripe at the panel's left edge.
    setAttribute(Qt::WA_StyledBackground);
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
    const QRect body = rect().adjusted(kStripe, 0, 0, 0);
    painter.setBrush(QColor(32, 34, 36));
    painter.drawRoundedRect(body, 10, 10);
    if (mTimer->isActive()) {
        const QRect bar = QRect(mBar.left(), 0, mBar.width(), height()).intersected(body);
        if (bar.width() > 0) {
            painter.setBrush(QColor(48, 83, 132));
            painter.drawRoundedRect(bar, 10, 10);
        }
    }
}
