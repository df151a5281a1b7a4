#pragma once

#include <functional>

// A request from outside to end the hub: the session ending (SIGTERM, SIGHUP) or Ctrl+C in the
// terminal that started it (SIGINT). Left to their default action these signals end the process at
// once, in the middle of whatever a device is being sent. Once installed, each such signal calls
// `onRequest` on the GUI thread instead, so the hub can end as its own exit does. A second signal of
// the same kind takes its default action again: whoever insists is not held up by device work.
// A signal that was ignored when the hub started (nohup) stays ignored.
namespace EndRequests {

// Call from the GUI thread after the application object exists. Replaces an earlier installation.
void install(std::function<void()> onRequest);
// Puts back what the signals did before and forgets the request handler.
void uninstall();

} // namespace EndRequests
