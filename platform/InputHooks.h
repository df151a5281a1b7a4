#pragma once

#include <QObject>
#include <QRect>

#include <functional>

// Global keyboard and mouse hooks: every key and button of the user's desktop, whichever window
// has the focus, reported on the GUI thread. Keys carry their Windows virtual-key code (left and
// right modifiers apart, automatic repetition already folded away), buttons their X button number
// (1 left, 2 middle, 3 right, 8 and 9 the two side buttons), wheel notches their direction; every
// event carries the window system's time stamp in milliseconds.
//
// Each hook can swallow what it sees: a swallowing keyboard hook keeps every key from the windows;
// a swallowing mouse hook keeps every button press, release and wheel notch from the windows except
// a left press (and its release) over the pass-through area, and never stops the pointer moving.
// A hook that cannot see or cannot swallow what it must is not installed.
class InputHooks : public QObject
{
    Q_OBJECT

public:
    enum Hook { KeyboardHook, MouseHook };

    // Where a left press goes through a swallowing mouse hook, in the window system's screen
    // pixels; asked at every press, so it follows the area as it moves. Empty = nowhere.
    using AreaProvider = std::function<QRect()>;

    using QObject::QObject;
    ~InputHooks() override = default;

    // False, and the hook stays uninstalled, when the input can't be watched (no display, no
    // recording service) or swallowing was asked and the input can't be taken. Installing an
    // installed hook does nothing and returns true.
    virtual bool install(Hook hook) = 0;
    virtual void uninstall(Hook hook) = 0;
    virtual bool isInstalled(Hook hook) const = 0;

    // Switches swallowing of one hook; takes effect at once on an installed hook, else at install.
    // False when an installed hook could not start swallowing (it stays installed, not swallowing,
    // and tries again at its next install).
    virtual bool setSwallow(Hook hook, bool swallow) = 0;
    // The switch as last set (initially off).
    virtual bool swallows(Hook hook) const = 0;

    virtual void setPassThroughArea(AreaProvider area) = 0;

signals:
    void keyEvent(bool press, quint32 virtualKey, quint32 time);
    void buttonEvent(bool press, int button, quint32 time);
    void wheelEvent(bool up, quint32 time);
};

// The hooks picked at start-up: those set with setInputHooks, else the window system's (made on
// first use, owned by the application; null without an application object).
InputHooks *inputHooks();
// Tests put their injected-events backend here; null goes back to the window system's.
void setInputHooks(InputHooks *hooks);
