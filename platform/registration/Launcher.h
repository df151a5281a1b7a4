#pragma once

#include <QString>
#include <functional>

// Starts a program as its own process, detached from the caller. The installer starts the
// installed hub through it: a program is run, never opened as a document.
namespace Launcher {

// Starts `program` with no arguments, `workingDir` as its working folder. True when it started.
bool startProgram(const QString &program, const QString &workingDir);

// Tests replace the real start with a recorder; an empty function restores it.
using StartHook = std::function<bool(const QString &program, const QString &workingDir)>;
void setStartHookForTests(StartHook hook);

} // namespace Launcher
