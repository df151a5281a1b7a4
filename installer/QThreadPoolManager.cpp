/*
 * Wraps Qt's global thread pool in a lazily created singleton whose constructor caps the pool at
 * five threads.
 */
#include "QThreadPoolManager.h"

#include <QMutex>
#include <QMutexLocker>
#include <QThreadPool>

#include <memory>

QThreadPoolManager *QThreadPoolManager::instance()
{
    static QMutex mutex;
    static std::unique_ptr<QThreadPoolManager> manager;
    QMutexLocker lock(&mutex);
    if (!manager)
        manager.reset(new QThreadPoolManager);
    return manager.get();
}

QThreadPoolManager::QThreadPoolManager()
{
    QThreadPool::globalInstance()->setMaxThreadCount(5);
}

void QThreadPoolManager::addTask(QRunnable *task)
{
    // Runs at priority 0; the pool takes the runnable and deletes it afterwards when its
    // autoDelete is set.
    QThreadPool::globalInstance()->start(task, 0);
}
