#pragma once

#include <QString>
#include <QUrl>

#include <functional>

// Programs and pages the hub starts. Nothing goes through a command line: a page opens through the
// desktop's URL service, a tool is started directly with its arguments.
namespace Shell {

// Opens a web page in the user's browser; false when the desktop refused.
bool openUrl(const QUrl &url);

// Runs `program` with `argument` as its one argument and waits up to 5 s for its end. True when it
// ran and exited with 0.
bool runTool(const QString &program, const QString &argument);

// Tests record the calls instead of starting anything. Pass empty functions to go back to the
// real services.
void setOpenUrlHandler(std::function<bool(const QUrl &)> handler);
void setRunToolHandler(std::function<bool(const QString &, const QString &)> handler);

} // namespace Shell
