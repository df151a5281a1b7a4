#include "InputHooksLinux.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QSocketNotifier>

#include <poll.h>

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>

namespace {

// How long installing waits for the server to start recording.
constexpr int kStartTimeoutMs = 3000;

// Linux input key codes (the X keycode minus 8) and the virtual key of the same physical key.
struct KeyPair
{
    unsigned short code;
    unsigned short vk;
};

constexpr KeyPair kKeys[] = {
    { 1, 27 },                                                         // Esc
    { 2, '1' }, { 3, '2' }, { 4, '3' }, { 5, '4' }, { 6, '5' },
    { 7, '6' }, { 8, '7' }, { 9, '8' }, { 10, '9' }, { 11, '0' },
    { 12, 189 }, { 13, 187 }, { 14, 8 }, { 15, 9 },                    // - = Backspace Tab
    { 16, 'Q' }, { 17, 'W' }, { 18, 'E' }, { 19, 'R' }, { 20, 'T' },
    { 21, 'Y' }, { 22, 'U' }, { 23, 'I' }, { 24, 'O' }, { 25, 'P' },
    { 26, 219 }, { 27, 221 }, { 28, 13 }, { 29, 162 },                 // [ ] Enter LCtrl
    { 30, 'A' }, { 31, 'S' }, { 32, 'D' }, { 33, 'F' }, { 34, 'G' },
    { 35, 'H' }, { 36, 'J' }, { 37, 'K' }, { 38, 'L' },
    { 39, 186 }, { 40, 222 }, { 41, 192 }, { 42, 160 }, { 43, 220 },   // ; ' ` LShift backslash
    { 44, 'Z' }, { 45, 'X' }, { 46, 'C' }, { 47, 'V' }, { 48, 'B' },
    { 49, 'N' }, { 50, 'M' },
    { 51, 188 }, { 52, 190 }, { 53, 191 }, { 54, 161 },                // , . / RShift
    { 55, 106 }, { 56, 164 }, { 57, 32 }, { 58, 20 },                  // keypad * LAlt Space Caps
    { 59, 112 }, { 60, 113 }, { 61, 114 }, { 62, 115 }, { 63, 116 },   // F1 to F10
    { 64, 117 }, { 65, 118 }, { 66, 119 }, { 67, 120 }, { 68, 121 },
    { 69, 144 }, { 70, 145 },                                          // NumLock ScrollLock
    { 71, 103 }, { 72, 104 }, { 73, 105 }, { 74, 109 },                // keypad 7 8 9 -
    { 75, 100 }, { 76, 101 }, { 77, 102 }, { 78, 107 },                // keypad 4 5 6 +
    { 79, 97 }, { 80, 98 }, { 81, 99 }, { 82, 96 }, { 83, 110 },       // keypad 1 2 3 0 .
    { 86, 226 },                                                       // the key left of Z
    { 87, 122 }, { 88, 123 },                                          // F11 F12
    { 96, 13 }, { 97, 163 }, { 98, 111 }, { 99, 44 }, { 100, 165 },    // keypad Enter RCtrl / PrtSc RAlt
    { 102, 36 }, { 103, 38 }, { 104, 33 }, { 105, 37 }, { 106, 39 },   // Home Up PgUp Left Right
    { 107, 35 }, { 108, 40 }, { 109, 34 }, { 110, 45 }, { 111, 46 },   // End Down PgDn Ins Del
    { 113, 173 }, { 114, 174 }, { 115, 175 },                          // mute, volume down, up
    { 119, 19 },                                                       // Pause
    { 125, 91 }, { 126, 92 }, { 127, 93 },                             // LWin RWin Menu
    { 163, 176 }, { 164, 179 }, { 165, 177 }, { 166, 178 },            // next, play, previous, stop
    { 183, 124 }, { 184, 125 }, { 185, 126 }, { 186, 127 },            // F13 to F24
    { 187, 128 }, { 188, 129 }, { 189, 130 }, { 190, 131 },
    { 191, 132 }, { 192, 133 }, { 193, 134 }, { 194, 135 },
};

// Errors of a call on the hooks' own connections, caught while the call runs (a grab another
// client holds, a recording context the server refuses). Errors of other connections go on to
// whoever handled them before.
int g_trappedError = 0;
Display *g_trapDisplay = nullptr;
XErrorHandler g_previousHandler = nullptr;

int trapError(Display *display, XErrorEvent *event)
{
    if (display == g_trapDisplay) {
        if (!g_trappedError)
            g_trappedError = event->error_code;
        return 0;
    }
    return g_previousHandler ? g_previousHandler(display, event) : 0;
}

class ErrorTrap
{
public:
    explicit ErrorTrap(Display *display)
    {
        XSync(display, False);
        g_trapDisplay = display;
        g_trappedError = 0;
        g_previousHandler = XSetErrorHandler(trapError);
    }
    // Waits for the server to answer everything sent so far; true when nothing failed.
    bool ok()
    {
        XSync(g_trapDisplay, False);
        return g_trappedError == 0;
    }
    ~ErrorTrap()
    {
        XSync(g_trapDisplay, False);
        XSetErrorHandler(g_previousHandler);
        g_trapDisplay = nullptr;
        g_previousHandler = nullptr;
    }
};

quint32 swapped(quint32 v)
{
    return ((v & 0xffu) << 24) | ((v & 0xff00u) << 8) | ((v >> 8) & 0xff00u) | (v >> 24);
}

void recordCallback(XPointer closure, XRecordInterceptData *data)
{
    auto *hooks = reinterpret_cast<InputHooksLinux *>(closure);
    if (data->category == XRecordStartOfData) {
        hooks->recordingStarted();
    } else if (data->category == XRecordFromServer && data->data && data->data_len * 4 >= sizeof(xEvent)) {
        const auto *event = reinterpret_cast<const xEvent *>(data->data);
        InputHooksLinux::Recorded recorded;
        recorded.type = event->u.u.type & 0x7f;
        recorded.detail = event->u.u.detail;
        recorded.time = quint32(event->u.keyButtonPointer.time);
        if (data->client_swapped)
            recorded.time = swapped(recorded.time);
        if (recorded.type >= KeyPress && recorded.type <= ButtonRelease)
            hooks->takeRecorded(recorded);
    }
    XRecordFreeData(data);
}

} // namespace

InputHooksLinux::InputHooksLinux(QObject *parent)
    : InputHooks(parent)
{
}

InputHooksLinux::~InputHooksLinux()
{
    m_installed[KeyboardHook] = m_installed[MouseHook] = false;
    closeRecording();
}

quint32 InputHooksLinux::virtualKeyOfKeycode(unsigned keycode)
{
    if (keycode < 8)
        return 0;
    for (const KeyPair &key : kKeys) {
        if (key.code == keycode - 8)
            return key.vk;
    }
    return 0;
}

bool InputHooksLinux::install(Hook hook)
{
    if (m_installed[hook])
        return true;
    const bool opened = !m_control;
    if (opened && !openRecording())
        return false;
    if (m_swallow[hook] && !grab(hook)) {
        if (opened)
            closeRecording();
        return false;
    }
    m_installed[hook] = true;
    return true;
}

void InputHooksLinux::uninstall(Hook hook)
{
    if (!m_installed[hook])
        return;
    m_installed[hook] = false;
    ungrab(hook);
    if (!m_installed[KeyboardHook] && !m_installed[MouseHook])
        closeRecording();
}

bool InputHooksLinux::isInstalled(Hook hook) const
{
    return m_installed[hook];
}

bool InputHooksLinux::setSwallow(Hook hook, bool swallow)
{
    m_swallow[hook] = swallow;
    if (!m_installed[hook])
        return true;
    if (!swallow) {
        ungrab(hook);
        return true;
    }
    return grab(hook);
}

bool InputHooksLinux::swallows(Hook hook) const
{
    return m_swallow[hook];
}

void InputHooksLinux::setPassThroughArea(AreaProvider area)
{
    m_area = std::move(area);
}

bool InputHooksLinux::openRecording()
{
    m_control = XOpenDisplay(nullptr);
    m_data = m_control ? XOpenDisplay(nullptr) : nullptr;
    int major = 0;
    int minor = 0;
    if (!m_data || !XRecordQueryVersion(m_control, &major, &minor)) {
        closeRecording();
        return false;
    }

    XRecordRange *range = XRecordAllocRange();
    if (!range) {
        closeRecording();
        return false;
    }
    range->device_events.first = KeyPress;
    range->device_events.last = ButtonRelease;
    XRecordClientSpec clients = XRecordAllClients;
    bool created = false;
    {
        ErrorTrap trap(m_control);
        m_context = XRecordCreateContext(m_control, 0, &clients, 1, &range, 1);
        created = m_context && trap.ok();
    }
    XFree(range);
    if (!created) {
        m_context = 0;
        closeRecording();
        return false;
    }

    // The keys down now: their repetitions and releases will be recorded without their presses.
    char keymap[32] = {};
    XQueryKeymap(m_control, keymap);
    m_keysDown.reset();
    for (int keycode = 0; keycode < 256; ++keycode)
        m_keysDown[size_t(keycode)] = (keymap[keycode / 8] >> (keycode % 8)) & 1;

    // Recording runs once the server has answered on the data connection; events until then
    // would be lost, so installing waits for that first answer.
    m_started = false;
    if (!XRecordEnableContextAsync(m_data, m_context, recordCallback, reinterpret_cast<XPointer>(this))) {
        closeRecording();
        return false;
    }
    XFlush(m_data);
    QElapsedTimer clock;
    clock.start();
    while (!m_started && clock.elapsed() < kStartTimeoutMs) {
        XRecordProcessReplies(m_data);
        if (m_started)
            break;
        pollfd fd { ConnectionNumber(m_data), POLLIN, 0 };
        poll(&fd, 1, 50);
    }
    if (!m_started) {
        closeRecording();
        return false;
    }

    m_dataNotifier = new QSocketNotifier(ConnectionNumber(m_data), QSocketNotifier::Read, this);
    connect(m_dataNotifier, &QSocketNotifier::activated, this, [this] { readData(); });
    m_controlNotifier = new QSocketNotifier(ConnectionNumber(m_control), QSocketNotifier::Read, this);
    connect(m_controlNotifier, &QSocketNotifier::activated, this, [this] { readControl(); });
    // What the waits above already read sits in the connections' buffers, where no notifier sees
    // it; it is reported from the event loop, after installing returned.
    QMetaObject::invokeMethod(this, [this] { readData(); }, Qt::QueuedConnection);
    return true;
}

void InputHooksLinux::closeRecording()
{
    m_queue.clear();
    m_grabbed[KeyboardHook] = m_grabbed[MouseHook] = false;
    // This can run inside a notifier's own signal: the notifiers go once control is back.
    for (QSocketNotifier **notifier : { &m_dataNotifier, &m_controlNotifier }) {
        if (*notifier) {
            (*notifier)->setEnabled(false);
            (*notifier)->deleteLater();
            *notifier = nullptr;
        }
    }
    if (m_control && m_context) {
        XRecordDisableContext(m_control, m_context);
        XRecordFreeContext(m_control, m_context);
        XSync(m_control, False);
        // The end of the recorded data arrives on the data connection before the answer to this
        // round trip; reading it lets the recording library release its reply handler.
        if (m_data && m_started)
            XSync(m_data, False);
        m_queue.clear();
    }
    m_context = 0;
    m_started = false;
    if (m_data)
        XCloseDisplay(m_data);
    m_data = nullptr;
    // Closing the control connection also ends any grab it still held.
    if (m_control)
        XCloseDisplay(m_control);
    m_control = nullptr;
}

bool InputHooksLinux::grab(Hook hook)
{
    if (m_grabbed[hook])
        return true;
    if (!m_control)
        return false;
    const Window root = DefaultRootWindow(m_control);
    bool ok = false;
    if (hook == KeyboardHook) {
        ok = XGrabKeyboard(m_control, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    } else {
        ErrorTrap trap(m_control);
        XGrabButton(m_control, AnyButton, AnyModifier, root, False, ButtonPressMask | ButtonReleaseMask,
                    GrabModeSync, GrabModeAsync, None, None);
        ok = trap.ok();
        if (!ok)
            XUngrabButton(m_control, AnyButton, AnyModifier, root);
    }
    XFlush(m_control);
    m_grabbed[hook] = ok;
    // The round trips may have read grabbed events into the connection's buffer.
    QMetaObject::invokeMethod(this, [this] { readControl(); }, Qt::QueuedConnection);
    return ok;
}

void InputHooksLinux::ungrab(Hook hook)
{
    if (!m_grabbed[hook] || !m_control)
        return;
    m_grabbed[hook] = false;
    const Window root = DefaultRootWindow(m_control);
    if (hook == KeyboardHook) {
        XUngrabKeyboard(m_control, CurrentTime);
    } else {
        XUngrabButton(m_control, AnyButton, AnyModifier, root);
        // A click in progress keeps its grab until the button goes up; end it now.
        XAllowEvents(m_control, AsyncPointer, CurrentTime);
        XUngrabPointer(m_control, CurrentTime);
    }
    XFlush(m_control);
}

void InputHooksLinux::recordingStarted()
{
    m_started = true;
}

void InputHooksLinux::takeRecorded(const Recorded &event)
{
    m_queue.append(event);
}

void InputHooksLinux::readData()
{
    if (!m_data)
        return;
    // The callback only queues: what a receiver does (uninstall, a modal dialog) must not run
    // inside the library's reply processing.
    XRecordProcessReplies(m_data);
    deliver();
}

void InputHooksLinux::readControl()
{
    // The control connection receives what the grabs take: key events (dropped: that is the
    // swallowing) and the presses of the passive button grab, each of which waits, with the
    // pointer frozen, for the decision to replay it to its window or keep it.
    while (m_control && XPending(m_control) > 0) {
        XEvent event;
        XNextEvent(m_control, &event);
        if (event.type != ButtonPress)
            continue;
        bool pass = !m_grabbed[MouseHook];
        if (!pass && event.xbutton.button == Button1 && m_area) {
            const QRect area = m_area();
            pass = area.contains(event.xbutton.x_root, event.xbutton.y_root);
        }
        if (!m_control)
            break;
        XAllowEvents(m_control, pass ? ReplayPointer : AsyncPointer, event.xbutton.time);
        XFlush(m_control);
    }
}

void InputHooksLinux::deliver()
{
    // Every report may call back into the hooks (uninstall, a nested event loop that delivers
    // too), so each event leaves the queue before it is reported and the queue is looked at anew.
    while (!m_queue.isEmpty()) {
        const Recorded event = m_queue.takeFirst();
        if (event.type == KeyPress || event.type == KeyRelease) {
            // The server repeats a held key as further presses: only the first is a press.
            const size_t keycode = event.detail & 0xffu;
            const bool wasDown = m_keysDown[keycode];
            m_keysDown[keycode] = event.type == KeyPress;
            if (event.type == KeyPress && wasDown)
                continue;
        }
        emitRecorded(event);
    }
}

void InputHooksLinux::emitRecorded(const Recorded &event)
{
    switch (event.type) {
    case KeyPress:
    case KeyRelease:
        if (m_installed[KeyboardHook]) {
            if (const quint32 vk = virtualKeyOfKeycode(event.detail))
                emit keyEvent(event.type == KeyPress, vk, event.time);
        }
        break;
    case ButtonPress:
    case ButtonRelease:
        if (!m_installed[MouseHook])
            break;
        if (event.detail == 4 || event.detail == 5) {
            // Buttons 4 and 5 are the wheel's notches; their releases carry nothing.
            if (event.type == ButtonPress)
                emit wheelEvent(event.detail == 4, event.time);
        } else if (event.detail != 6 && event.detail != 7) {
            // 6 and 7 are the horizontal wheel, which no one reports.
            emit buttonEvent(event.type == ButtonPress, int(event.detail), event.time);
        }
        break;
    default:
        break;
    }
}
