/*
 * Opens pages and runs tools through the desktop's URL service or QProcess, unless a test has set
 * a handler. Each call checks its handler first, so setting one redirects every later call until
 * it is cleared.
 */
#include "Shell.h"

#include <QDesktopServices>
#include <QProcess>

namespace Shell {

namespace {

std::function<bool(const QUrl &)> &urlHandler()
{
    static std::function<bool(const QUrl &)> handler;
    return handler;
}

std::function<bool(const QString &, const QString &)> &toolHandler()
{
    static std::function<bool(const QString &, const QString &)> handler;
    return handler;
}

} // namespace

bool openUrl(const QUrl &url)
{
    if (urlHandler())
        return urlHandler()(url);
    if (!url.isValid())
        return false;
    return QDesktopServices::openUrl(url);
}

bool runTool(const QString &program, const QString &argument)
{
    if (toolHandler())
        return toolHandler()(program, argument);
    QProcess process;
    process.setProgram(program);
    process.setArguments({argument});
    process.start();
    if (!process.waitForStarted(5000))
        return false;
    // On a time-out the tool is killed and waited on for up to 1 s more, so it does not outlive
    // the call, and the call fails.
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(1000);
        return false;
    }
    // A crash counts as failure even when the reported exit code is 0.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void setOpenUrlHandler(std::function<bool(const QUrl &)> handler)
{
    urlHandler() = std::move(handler);
}

void setRunToolHandler(std::function<bool(const QString &, const QString &)> handler)
{
    toolHandler() = std::move(handler);
}

} // namespace Shell
