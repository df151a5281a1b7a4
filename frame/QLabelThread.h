#pragma once

#include <QThread>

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

signals:
    void Runone();

public slots:
    void on_StateThred();
    void on_StopThred();

protected:
    void run() override;
};
