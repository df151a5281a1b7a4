#include "QLabelThread.h"

QLabelThread::QLabelThread(QObject *parent)
    : QThread(parent)
{
}

QLabelThread::~QLabelThread()
{
    // A running QThread destroyed at exit aborts the process: stop and wait first.
    mRunning = false;
    quit();
    wait();
}

void QLabelThread::run()
{
    // The tick is an animation frame, not a step of a flow: it keeps real time.
    while (mRunning) {
        QThread::msleep(50);
        if (!mRunning)
            break;
        emit Runone();
    }
}

void QLabelThread::on_StateThred()
{
    mRunning = true;
    if (!isRunning())
        start(QThread::InheritPriority);
}

void QLabelThread::on_StopThred()
{
    mRunning = false;
    wait();
    quit();
}
