#pragma once

#include <QPoint>
#include <QRect>

struct _XDisplay;

// A second X client for the tests: it types and clicks through XTest (each event after a pause
// the server itself waits, so the pauses show in the events' time stamps), and it owns a plain
// window that counts what reaches it.
class XTestDriver
{
public:
    XTestDriver();
    ~XTestDriver();
    bool isOpen() const { return m_display != nullptr; }

    // The keycode of a Linux input key code on an X server with evdev key codes.
    static unsigned keycode(int inputCode) { return unsigned(inputCode + 8); }
    // What the server's keymap gives for a key symbol (to check the numbering above).
    unsigned keycodeOfSymbol(unsigned long keysym) const;

    void key(unsigned keycode, bool press, unsigned long pauseMs = 0);
    void button(unsigned button, bool press, unsigned long pauseMs = 0);
    void moveTo(const QPoint &pos);
    QPoint pointer() const;
    void flush();

    // A window of its own at `geometry`, shown, with the keyboard focus.
    bool openWindow(const QRect &geometry);
    void focusWindow();
    // Events that reached the window since the last call.
    struct Reached
    {
        int keyPresses = 0;
        int keyReleases = 0;
        int buttonPresses = 0;
        int buttonReleases = 0;
        int motions = 0;
    };
    Reached takeReached();

    // Holds the keyboard, or a press of every button on the root window, as another program
    // (a menu, a window manager) would.
    bool grabKeyboard();
    bool grabButtons();
    void releaseGrabs();

private:
    _XDisplay *m_display = nullptr;
    unsigned long m_window = 0;
};
