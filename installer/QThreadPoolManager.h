#pragma once

#include <QObject>

class QRunnable;

// The process-wide door to Qt's global thread pool.
class QThreadPoolManager : public QObject
{
    Q_OBJECT

public:
    static QThreadPoolManager *instance();
    void addTask(QRunnable *task);

private:
    QThreadPoolManager();
};
