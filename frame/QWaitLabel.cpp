/*
 * Turns a picture about the label's centre. Each Runone signal of the QLabelThread adds 10 degrees
 * to mAngle and repaints, showing starts the thread, and hiding, closing and destruction each call
 * on_Kill.
 */
#include "QWaitLabel.h"

#include "QLabelThread.h"
#include "base/PictureWork.h"

#include <QPainter>
#include <QPixmap>

QWaitLabel::QWaitLabel(QWidget *parent)
    : QLabel(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    mThread = new QLabelThread(this);
    connect(mThread, SIGNAL(Runone()), this, SLOT(on_run()));
}

QWaitLabel::~QWaitLabel()
{
    on_Kill();
}

void QWaitLabel::on_run()
{
    mAngle += 10;
    update();
}

void QWaitLabel::on_Kill()
{
    mThread->halt();
    mThread->wait(1000);
    mThread->quit();
}

void QWaitLabel::paintEvent(QPaintEvent *)
{
    // Made by the painter rather than by QPixmap's own loading (see PictureWork.h).
    static const QPixmap picture =
        QPixmap::fromImage(premultipliedPicture(QImage(QStringLiteral(":/new/prefix1/Imges/HID_API/Wait1_480px.png"))));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Translating to the centre, rotating, then translating back turns the drawing about the
    // label's middle rather than its top-left corner.
    const QPointF centre = QRectF(rect()).center();
    painter.translate(centre);
    painter.rotate(mAngle);
    painter.translate(-centre);
    painter.drawPixmap(rect(), picture);
}

void QWaitLabel::closeEvent(QCloseEvent *event)
{
    on_Kill();
    QLabel::closeEvent(event);
}

void QWaitLabel::showEvent(QShowEvent *event)
{
    mThread->mRunning = true;
    // The thread is started only when it isn't running already, so showing the label again does
    // not start it twice.
    if (!mThread->isRunning())
        mThread->start(QThread::InheritPriority);
    QLabel::showEvent(event);
}

void QWaitLabel::hideEvent(QHideEvent *event)
{
    on_Kill();
    QLabel::hideEvent(event);
}
