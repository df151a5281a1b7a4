#pragma once

#include "platform/InputHooks.h"

#include <QList>

#include <bitset>

class QSocketNotifier;
struct _XDisplay;

// The hooks on X11 (an X server or XWayland). Input is watched with the RECORD extension on two
// display connections of the hooks' own: the control connection creates the recording context and
// holds the grabs, the data connection carries what the server records. Both are read on the GUI
// thread from socket notifiers, so the signals are emitted on the GUI thread, as direct calls.
//
// X reports physical keys: a keycode is mapped to the Windows virtual key of the same key on a
// US keyboard, whatever the layout (left and right modifiers apart, keypad keys as keypad keys).
// The server repeats a held key as further presses; they are dropped, so a held key is seen as one
// press and one release (a key held since before recording started as none and a release).
//
// Swallowing: the keyboard by an active keyboard grab; the buttons by a synchronous passive grab of
// every button on the root window, where each press is either replayed to the window under the
// pointer (a left press over the pass-through area) or kept, with the rest of that click, from
// every window. The pointer itself is never grabbed between clicks, so it keeps moving.
class InputHooksLinux : public InputHooks
{
    Q_OBJECT

public:
    explicit InputHooksLinux(QObject *parent = nullptr);
    ~InputHooksLinux() override;

    bool install(Hook hook) override;
    void uninstall(Hook hook) override;
    bool isInstalled(Hook hook) const override;
    bool setSwallow(Hook hook, bool swallow) override;
    bool swallows(Hook hook) const override;
    void setPassThroughArea(AreaProvider area) override;

    // The Windows virtual key of an X keycode (evdev numbering + 8, as X servers on Linux use);
    // 0 for a key that has none.
    static quint32 virtualKeyOfKeycode(unsigned keycode);

    // What the recording callback hands over: one key or button event as the server saw it.
    struct Recorded
    {
        int type = 0;       // X event type: key or button, press or release
        unsigned detail = 0; // keycode or button number
        quint32 time = 0;
    };
    void takeRecorded(const Recorded &event);
    void recordingStarted();

private:
    bool openRecording();
    void closeRecording();
    bool grab(Hook hook);
    void ungrab(Hook hook);
    void readData();
    void readControl();
    void deliver();
    void emitRecorded(const Recorded &event);

    _XDisplay *m_control = nullptr;
    _XDisplay *m_data = nullptr;
    unsigned long m_context = 0;
    bool m_started = false;
    QSocketNotifier *m_controlNotifier = nullptr;
    QSocketNotifier *m_dataNotifier = nullptr;

    bool m_installed[2] = { false, false };
    bool m_swallow[2] = { false, false };
    bool m_grabbed[2] = { false, false };
    AreaProvider m_area;

    // Recorded events not yet reported, oldest first.
    QList<Recorded> m_queue;
    // The keys down, by keycode, from the start of the recording on.
    std::bitset<256> m_keysDown;
};
