#pragma once

// Asks the X server's window `window` to close the way a window manager does (WM_DELETE_WINDOW),
// so the hub receives the window system's own close. False without an X display.
bool sendWindowManagerClose(unsigned long window);
