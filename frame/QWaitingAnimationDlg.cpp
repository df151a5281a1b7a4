/*
 * A frameless, translucent, always-on-top tool window that follows the pointer: each Runone signal
 * of its QLabelThread moves it just below and right of the cursor. Showing and hiding emit signals
 * connected to the thread's on_StateThred and on_StopThred slots, and destruction stops the thread
 * before it frees the form.
 */
#include "QWaitingAnimationDlg.h"
#include "ui_QWaitingAnimationDlg.h"

#include "QLabelThread.h"

#include <QCursor>

QWaitingAnimationDlg::QWaitingAnimationDlg(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::QWaitingAnimationDlg)
{
    ui->setupUi(this);
    mThread = new QLabelThread(this);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    connect(mThread, SIGNAL(Runone()), this, SLOT(on_timeout()));
    connect(this, SIGNAL(beginThrerad()), mThread, SLOT(on_StateThred()));
    connect(this, SIGNAL(EndThrerad()), mThread, SLOT(on_StopThred()));
}

QWaitingAnimationDlg::~QWaitingAnimationDlg()
{
    mThread->halt();
    mThread->quit();
    mThread->wait();
    delete ui;
}

QWaitLabel *QWaitingAnimationDlg::waitLabel() const
{
    return ui->label;
}

void QWaitingAnimationDlg::on_timeout()
{
    // With the cursor at (200, 300), the window's corner goes to (210, 310).
    move(QCursor::pos() + QPoint(10, 10));
}

void QWaitingAnimationDlg::showEvent(QShowEvent *event)
{
    emit beginThrerad();
    QDialog::showEvent(event);
}

void QWaitingAnimationDlg::hideEvent(QHideEvent *event)
{
    emit EndThrerad();
    QDialog::hideEvent(event);
}
