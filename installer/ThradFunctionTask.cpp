/*
 * Runs the stored function on a pool thread, then emits the task's UUID id, even when no function
 * was set.
 */
#include "ThradFunctionTask.h"

#include <QUuid>

ThradFunctionTask::ThradFunctionTask() : m_id(QUuid::createUuid().toString())
{
    setAutoDelete(true);
}

void ThradFunctionTask::setTaskFunction(const std::function<void()> &function)
{
    m_function = function;
}

void ThradFunctionTask::run()
{
    if (m_function)
        m_function();
    emit finsihed(m_id);
}
