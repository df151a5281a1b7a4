#pragma once

#include <QObject>
#include <QRunnable>
#include <QString>

#include <functional>

// A function run once on the thread pool; `finsihed` follows from the pool thread when it has
// returned. The pool deletes the task after `run`.
class ThradFunctionTask : public QObject, public QRunnable
{
    Q_OBJECT

public:
    ThradFunctionTask();

    void setTaskFunction(const std::function<void()> &function);
    QString id() const { return m_id; }

    void run() override;

signals:
    void finsihed(QString id);

private:
    std::function<void()> m_function;
    QString m_id;
};
