#pragma once

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

// A 50 ms ticker for the busy spinner: its thread only sleeps and emits Runone(), which reaches
// the GUI thread queued.
class QLabelThread : public QThread
{
    Q_OBJECT

public:
    explicit QLabelThread(QObject *parent = nullptr);
    ~QLabelThread() override;

    std::atomic<bool> mRunning{false};

    // Running flag off, and the tick's sleep woken: the thread then ends at once, so that
    // whoever waits for it (every hide of the busy overlay) is not held up by the rest of a tick.
    void halt();

signals:
    void Runone();

public slots:
    void on_StateThred();
    void on_StopThred();

protected:
    void run() override;

private:
    QMutex mSleepLock;
    QWaitCondition mSleepWake;
};
