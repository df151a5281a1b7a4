#pragma once

#include <QString>

// Starting the hub with the user's session: an XDG autostart entry
// "$XDG_CONFIG_HOME/autostart/<application name>.desktop" whose Exec runs the hub's executable.
namespace Autostart {

// The entry's path for the running application's name.
QString entryPath();
// Whether the entry exists.
bool isEnabled();
// Writes the entry for `executable` (an absolute path); false when it can't be written.
bool enable(const QString &executable);
// Removes the entry; true when no entry is left.
bool disable();
// The Exec value that runs `executable`: the path in double quotes, escaped by the desktop entry
// rules (quoting rule, then the string rule), "%" doubled so it is never a field code.
QString execValue(const QString &executable);
// The Exec value the existing entry holds (empty when there is none).
QString currentExecValue();
// When an entry exists and runs another executable (the hub was installed elsewhere and the
// settings file came along), rewrites its Exec line for `executable` and keeps every other line.
// True when the entry is right afterwards or there is none.
bool refresh(const QString &executable);

} // namespace Autostart
