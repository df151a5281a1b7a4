#include "QLabelThread.h"

#include <QDeadlineTimer>

QLabelThread::QLabelThread(QObject *parent)
    : QThread(parent)
{
}

QLabelThread::~QLabelThread()
{
    // A running QThread destroyed at exit aborts the process: stop and wait first.
    halt();
    quit();
    wait();
}

void QLabelThread::halt()
{
    QMutexLocker lock(&mSleepLock);
    mRunning = false;
    mSleepWake.wakeAll();
}

void QLabelThread::run()
{
    // The tick is an animation frame, not a step of a flow: it keeps real time.
    while (mRunning) {
        {
            QMutexLocker lock(&mSleepLock);
            const QDeadlineTimer tick(50, Qt::PreciseTimer);
            while (mRunning && !tick.hasExpired())
                mSleepWake.wait(&mSleepLock, tick);
        }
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
    halt();
    wait();
    quit();
}
