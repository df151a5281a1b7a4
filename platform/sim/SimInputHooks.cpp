/*
 * Simulates the window system's input hooks from calls made by the caller. install, uninstall and
 * setSwallow keep an installed, a swallow and a grabbed flag per hook. The inject calls emit the
 * InputHooks signals only while the matching hook is installed, and return whether the event
 * reaches the window, judged from the grabbed state. For the mouse, the first press of a click
 * decides where every button goes until all are released. setRecordingAvailable and
 * setGrabAvailable make later installs or swallow switches fail.
 */
#include "SimInputHooks.h"

SimInputHooks::SimInputHooks(QObject *parent)
    : InputHooks(parent)
{
}

bool SimInputHooks::install(Hook hook)
{
    // A second install of an installed hook succeeds without counting again.
    if (m_installed[hook])
        return true;
    // A swallowing hook also needs the grab, so without it the install fails and nothing is
    // installed.
    if (!m_recordingAvailable || (m_swallow[hook] && !m_grabAvailable))
        return false;
    m_installed[hook] = true;
    m_grabbed[hook] = m_swallow[hook];
    ++m_installCount[hook];
    return true;
}

void SimInputHooks::uninstall(Hook hook)
{
    m_installed[hook] = false;
    m_grabbed[hook] = false;
}

bool SimInputHooks::isInstalled(Hook hook) const
{
    return m_installed[hook];
}

bool SimInputHooks::setSwallow(Hook hook, bool swallow)
{
    m_swallow[hook] = swallow;
    // The wish is stored even for a hook that is not installed, so a later install uses it.
    if (!m_installed[hook])
        return true;
    // Like the window system's hooks: an installed hook whose input another program holds stays
    // installed without swallowing.
    m_grabbed[hook] = swallow && m_grabAvailable;
    // Only switching an installed hook on while the grab is unavailable returns false; switching
    // off always succeeds.
    return m_grabbed[hook] == swallow;
}

bool SimInputHooks::swallows(Hook hook) const
{
    return m_swallow[hook];
}

void SimInputHooks::setPassThroughArea(AreaProvider area)
{
    m_area = std::move(area);
}

void SimInputHooks::setRecordingAvailable(bool available)
{
    m_recordingAvailable = available;
}

void SimInputHooks::setGrabAvailable(bool available)
{
    m_grabAvailable = available;
}

bool SimInputHooks::pressKey(quint32 virtualKey, quint32 time)
{
    // Keys are kept from the windows only while the keyboard hook is installed and holds its grab.
    const bool reaches = !grabbing(KeyboardHook);
    if (m_installed[KeyboardHook])
        emit keyEvent(true, virtualKey, time);
    return reaches;
}

bool SimInputHooks::releaseKey(quint32 virtualKey, quint32 time)
{
    const bool reaches = !grabbing(KeyboardHook);
    if (m_installed[KeyboardHook])
        emit keyEvent(false, virtualKey, time);
    return reaches;
}

bool SimInputHooks::pressButton(int button, quint32 time, const QPoint &pos)
{
    return clickEvent(true, button, time, pos);
}

bool SimInputHooks::releaseButton(int button, quint32 time, const QPoint &pos)
{
    return clickEvent(false, button, time, pos);
}

bool SimInputHooks::turnWheel(bool up, quint32 time, const QPoint &pos)
{
    const int button = up ? 4 : 5;
    const bool reaches = clickEvent(true, button, time, pos);
    // The release's result is dropped: the press already decided where the whole notch goes.
    clickEvent(false, button, time, pos);
    return reaches;
}

bool SimInputHooks::clickEvent(bool press, int button, quint32 time, const QPoint &pos)
{
    // The first press of a click decides where the whole click goes, as the server's button grab
    // does: to the hooks (kept from the windows) or to the window under the pointer.
    if (press && m_heldButtons.isEmpty()) {
        m_clickGrabbed = grabbing(MouseHook);
        // Example: a swallowing mouse hook is installed and a left press lands inside the
        // pass-through area, so the press and its release reach the window; a right press there is
        // kept.
        if (m_clickGrabbed && button == 1 && m_area && m_area().contains(pos))
            m_clickGrabbed = false;
    }
    const bool reaches = !m_clickGrabbed;
    if (press)
        m_heldButtons.insert(button);
    else
        m_heldButtons.remove(button);
    // Cleared with the last release, so the next first press decides anew.
    if (m_heldButtons.isEmpty())
        m_clickGrabbed = false;

    if (m_installed[MouseHook]) {
        if (button == 4 || button == 5) {
            // A wheel notch is reported once, on its press; buttons 6 and 7 are not reported at
            // all, though their reach is still returned.
            if (press)
                emit wheelEvent(button == 4, time);
        } else if (button != 6 && button != 7) {
            emit buttonEvent(press, button, time);
        }
    }
    return reaches;
}
