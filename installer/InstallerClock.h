#pragma once

// The installer's clock for its fixed waits (the pause before unpacking, the pause before the
// finished state). The installer shares no code with the hub, so it keeps this small copy; tests
// scale it so that the waits shrink while their order stays the same.
namespace InstallerClock {

// 1.0 is real time; 0.01 makes a second last 10 ms.
void setScale(double scale);
double scale();
// `ms` of the installer's time in real milliseconds, at least 1 for a positive `ms`.
int scaledMs(int ms);

// Returns after `ms` of the installer's time and processes the calling thread's events
// meanwhile: a local event loop ended by a timer, so no core spins. Works on any thread.
void waitWithEvents(int ms);

} // namespace InstallerClock
