#pragma once

#include <QString>

// The user's home folder. Qt takes HOME as it stands and, when it is unset, the root folder, so
// every folder built from it (the default install folder, the desktop, the data, configuration and
// autostart folders) would lie in "/" or below the current folder. Both programs settle HOME first.
namespace UserHome {

// HOME when it is an absolute path; else the home the password database gives this user, as the
// C library and the shell do; else an empty string.
QString path();

// Run at the start of main, before anything reads HOME: when HOME is unset, empty or relative and
// path() finds the home, HOME is set to it (programs started later inherit it). An absolute HOME
// is kept as it stands. False when no home can be found (HOME is then left alone).
bool settle();

} // namespace UserHome
