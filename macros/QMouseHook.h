#pragma once

#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSet>

class InputHooks;
class QWidget;

// The global mouse hook: every button press and release and every wheel notch of the desktop,
// as signals on the GUI thread. While installed it keeps every button and wheel event from the
// windows, except a left click on the macro editor page's record button ("ButTool"), which ends a
// recording; the pointer moves freely. One object for the process, made on first use.
class QMouseHook : public QObject
{
    Q_OBJECT

public:
    static QMouseHook *instance();

    // Installing an installed hook does nothing. A hook that can't be installed stays
    // uninstalled, silently.
    void install();
    // Also forgets the buttons held and the last event: the next install starts afresh.
    void uninstall();
    bool isInstalled() const;

    // The record button's rectangle in the window system's screen pixels, where a left click goes
    // through; empty while the editor page or its button is not shown.
    static QRect recordButtonArea();

signals:
    // Button is the mouse message (WM_LBUTTONDOWN ... WM_XBUTTONUP), SideChain the side button's
    // word for the two side-button messages (XBUTTON1_MOUSEDATA, XBUTTON2_MOUSEDATA), else 0.
    // subtime: for a press, and for any event of a side button, the time since the previous mouse
    // event of any kind (0 for the first after installing); for a release of the left, right or
    // middle button, how long it was held. Milliseconds. The release of a button that went down
    // before installing is not reported.
    void HookMouseValue(uint Button, uint SideChain, uint subtime);
    // A wheel notch; up when turned away from the user. It is swallowed and leaves no step.
    void HookMouseWheel(bool up);

private:
    QMouseHook();
    void onButton(bool press, int button, quint32 time);
    void onWheel(bool up, quint32 time);
    void mouseHookProc(unsigned message, unsigned mouseData, quint32 time);

    QPointer<InputHooks> m_hooks; // set while installed
    QMetaObject::Connection m_buttonConnection;
    QMetaObject::Connection m_wheelConnection;
    // The window system's clock passes 0 as it wraps around: no stamp can stand for "none yet".
    bool m_eventSeen = false;
    quint32 m_lastTime = 0;
    QHash<unsigned, quint32> m_pressed; // button-down message -> time of the press
    // Side buttons seen going down since installing (their word); they are kept apart from
    // m_pressed, whose hold times they don't have.
    QSet<unsigned> m_sideDown;
};
