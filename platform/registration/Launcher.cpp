#include "Launcher.h"

#include <QDebug>
#include <QProcess>

namespace Launcher {

static StartHook &startHook()
{
    static StartHook hook;
    return hook;
}

void setStartHookForTests(StartHook hook)
{
    startHook() = std::move(hook);
}

bool startProgram(const QString &program, const QString &workingDir)
{
    if (startHook())
        return startHook()(program, workingDir);
    qint64 pid = 0;
    const bool started = QProcess::startDetached(program, QStringList(), workingDir, &pid);
    if (!started)
        qDebug() << "cannot start" << program;
    return started;
}

} // namespace Launcher
