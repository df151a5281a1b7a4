#pragma once

#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

class InputHooks;

// The global keyboard hook: every key press and release of the desktop, whichever window has the
// focus, as a signal on the GUI thread. While it swallows (the default), no window receives the
// keys. One object for the process, made on first use.
class QKeyHook : public QObject
{
    Q_OBJECT

public:
    static QKeyHook *instance();

    // Installing an installed hook does nothing. A hook that can't be installed (no display that
    // shows the input, or keys another program holds) stays uninstalled, silently.
    void install();
    // Also forgets the keys held and the last press: the next install starts afresh.
    void uninstall();
    bool isInstalled() const;
    // Kept across installs.
    void setSwallow(bool swallow);

signals:
    // Press: the time since the previous reported press (0 for the first press after installing),
    // whatever was released in between. Release: how long the key was held. Automatic repetition
    // and the release of a key that went down before installing are not reported. Keycode is the
    // Windows virtual key; times in milliseconds.
    void HookKeyCodeValue(bool Press, uint Keycode, uint subtime);

private:
    QKeyHook();
    void keyboardHookProc(bool press, quint32 virtualKey, quint32 time);

    QPointer<InputHooks> m_hooks; // set while installed
    QMetaObject::Connection m_connection;
    // The window system's clock passes 0 as it wraps around: no stamp can stand for "none yet".
    bool m_pressSeen = false;
    quint32 m_lastPressTime = 0;
    QHash<quint32, quint32> m_pressed; // key held down -> time of its press
    quint8 m_swallow = 1;
};
