/*
 * Drives a second X connection to the default display. It fakes key and button events through
 * XTest, moves and reads the pointer on the root window, and keeps an override-redirect window
 * whose incoming input events it counts. openWindow stores the window that focusWindow and
 * takeReached then use. grabButtons installs a process-wide error handler only around its own
 * request, so a refused grab shows up as a recorded error code instead of going to the default
 * handler.
 */
#include "XTestDriver.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

// Error code of the last failed request while recordError is installed. Zero means none arrived.
int g_error = 0;

int recordError(Display *, XErrorEvent *event)
{
    // Records the error and returns, instead of letting Xlib's default handler end the process.
    g_error = event->error_code;
    return 0;
}

} // namespace

XTestDriver::XTestDriver()
    : m_display(XOpenDisplay(nullptr))
{
}

XTestDriver::~XTestDriver()
{
    if (m_display)
        XCloseDisplay(m_display);
}

unsigned XTestDriver::keycodeOfSymbol(unsigned long keysym) const
{
    return XKeysymToKeycode(m_display, keysym);
}

void XTestDriver::key(unsigned keycode, bool press, unsigned long pauseMs)
{
    XTestFakeKeyEvent(m_display, keycode, press ? True : False, pauseMs);
}

void XTestDriver::button(unsigned button, bool press, unsigned long pauseMs)
{
    XTestFakeButtonEvent(m_display, button, press ? True : False, pauseMs);
}

void XTestDriver::moveTo(const QPoint &pos)
{
    // Screen -1 means the screen the pointer is on. The sync makes the move land before pointer()
    // reads it or the next faked event follows.
    XTestFakeMotionEvent(m_display, -1, pos.x(), pos.y(), 0);
    XSync(m_display, False);
}

QPoint XTestDriver::pointer() const
{
    Window root = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int x = 0;
    int y = 0;
    unsigned mask = 0;
    XQueryPointer(m_display, DefaultRootWindow(m_display), &root, &child, &rootX, &rootY, &x, &y, &mask);
    // Root coordinates; the window-relative x and y are not used.
    return QPoint(rootX, rootY);
}

void XTestDriver::flush()
{
    XFlush(m_display);
}

bool XTestDriver::openWindow(const QRect &geometry)
{
    XSetWindowAttributes attributes = {};
    // Override-redirect keeps a window manager from reparenting or placing the window, so it
    // appears exactly at the given geometry.
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(m_display, DefaultScreen(m_display));
    attributes.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask
        | PointerMotionMask;
    m_window = XCreateWindow(m_display, DefaultRootWindow(m_display), geometry.x(), geometry.y(),
                             unsigned(geometry.width()), unsigned(geometry.height()), 0, CopyFromParent,
                             InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel | CWEventMask,
                             &attributes);
    XMapRaised(m_display, m_window);
    XSync(m_display, False);
    focusWindow();
    // Drops whatever is already queued, so the next takeReached counts only input sent after
    // opening.
    takeReached();
    return m_window != 0;
}

void XTestDriver::focusWindow()
{
    XSetInputFocus(m_display, m_window, RevertToPointerRoot, CurrentTime);
    XSync(m_display, False);
}

XTestDriver::Reached XTestDriver::takeReached()
{
    Reached reached;
    // The round trip pulls every event the server has already sent into the local queue, so
    // XPending sees them all.
    XSync(m_display, False);
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        // Events for other windows, such as the root window while grabs are held, are consumed
        // without being counted.
        if (event.xany.window != m_window)
            continue;
        switch (event.type) {
        case KeyPress: ++reached.keyPresses; break;
        case KeyRelease: ++reached.keyReleases; break;
        case ButtonPress: ++reached.buttonPresses; break;
        case ButtonRelease: ++reached.buttonReleases; break;
        case MotionNotify: ++reached.motions; break;
        default: break;
        }
    }
    return reached;
}

bool XTestDriver::grabKeyboard()
{
    return XGrabKeyboard(m_display, DefaultRootWindow(m_display), False, GrabModeAsync, GrabModeAsync,
                         CurrentTime) == GrabSuccess;
}

bool XTestDriver::grabButtons()
{
    // Flushes earlier requests first, so their errors are not blamed on the grab.
    XSync(m_display, False);
    g_error = 0;
    XErrorHandler previous = XSetErrorHandler(recordError);
    XGrabButton(m_display, AnyButton, AnyModifier, DefaultRootWindow(m_display), False,
                ButtonPressMask | ButtonReleaseMask, GrabModeAsync, GrabModeAsync, None, None);
    // The grab's error, typically BadAccess when another client already holds a button grab, can
    // only arrive during this round trip, while recordError is still installed.
    XSync(m_display, False);
    XSetErrorHandler(previous);
    return g_error == 0;
}

void XTestDriver::releaseGrabs()
{
    XUngrabKeyboard(m_display, CurrentTime);
    XUngrabButton(m_display, AnyButton, AnyModifier, DefaultRootWindow(m_display));
    XSync(m_display, False);
}
