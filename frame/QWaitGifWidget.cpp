/*
 * Pulses its text label's grey level while shown. Showing restarts a 20 ms timer at grey 50 and
 * rising, each tick moves the level 8 up or down and writes it into the label's style sheet, and
 * hiding stops the timer.
 */
#include "QWaitGifWidget.h"
#include "ui_QWaitGifWidget.h"

#include "AppFont.h"
#include "base/CommonHelpers.h"
#include "base/QXM_Process.h"

#include <QTimer>

QWaitGifWidget::QWaitGifWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::QWaitGifWidget)
{
    ui->setupUi(this);
    mTimer = new QTimer(this);
    connect(mTimer, SIGNAL(timeout()), this, SLOT(on_timerout()));
    setAppFont(ui->label_2, 35);
    RefreshLangual();
    // Only the text is shown: the spinner of the form goes (it deletes itself when closed).
    ui->label->hide();
    ui->label->close();
    ui->label = nullptr;
}

QWaitGifWidget::~QWaitGifWidget()
{
    mTimer->stop();
    delete ui;
}

QLabel *QWaitGifWidget::textLabel() const
{
    return ui->label_2;
}

void QWaitGifWidget::RefreshLangual()
{
    ui->label_2->setText(languageTableInstance()->codeById(150));
}

void QWaitGifWidget::showEvent(QShowEvent *event)
{
    mRising = true;
    mGrey = 50;
    mTimer->start(20);
    QWidget::showEvent(event);
}

void QWaitGifWidget::hideEvent(QHideEvent *event)
{
    mTimer->stop();
    QWidget::hideEvent(event);
}

void QWaitGifWidget::on_timerout()
{
    if (mRising) {
        // A turning tick writes nothing. Traced from 50, the level climbs to 242, turns, falls to
        // 42, then turns again, so the colour stays between 42 and 242.
        if (mGrey > 240) {
            mRising = false;
            return;
        }
        mGrey += 8;
    } else {
        if (mGrey < 50) {
            mRising = true;
            return;
        }
        mGrey -= 8;
    }
    ui->label_2->setStyleSheet(QStringLiteral("color: rgb(%1, %1, %1);").arg(mGrey));
}
