/*
 * Wraps the process-wide input hooks as one lazily made keyboard hook object that turns raw
 * presses and releases into HookKeyCodeValue signals with timing. install connects keyEvent before
 * installing and keeps m_hooks only on success, so isInstalled reports a working hook.
 * keyboardHookProc tracks held keys in m_pressed, along with the time of the last press.
 */
#include "QKeyHook.h"

#include "HookTime.h"
#include "platform/InputHooks.h"

QKeyHook *QKeyHook::instance()
{
    // Made once and never deleted; every caller shares the same object.
    static QKeyHook *hook = new QKeyHook;
    return hook;
}

QKeyHook::QKeyHook() = default;

void QKeyHook::install()
{
    if (isInstalled())
        return;
    InputHooks *hooks = inputHooks();
    if (!hooks)
        return;
    // The stored swallow choice is applied before the hook goes live, so no key is handled with
    // the wrong setting.
    hooks->setSwallow(InputHooks::KeyboardHook, m_swallow != 0);
    m_connection = connect(hooks, &InputHooks::keyEvent, this, &QKeyHook::keyboardHookProc);
    if (!hooks->install(InputHooks::KeyboardHook)) {
        disconnect(m_connection);
        return;
    }
    m_hooks = hooks;
}

void QKeyHook::uninstall()
{
    if (m_hooks)
        m_hooks->uninstall(InputHooks::KeyboardHook);
    disconnect(m_connection);
    m_hooks = nullptr;
    m_pressSeen = false;
    m_lastPressTime = 0;
    m_pressed.clear();
}

bool QKeyHook::isInstalled() const
{
    return !m_hooks.isNull();
}

void QKeyHook::setSwallow(bool swallow)
{
    m_swallow = swallow ? 1 : 0;
    if (m_hooks)
        m_hooks->setSwallow(InputHooks::KeyboardHook, swallow);
}

void QKeyHook::keyboardHookProc(bool press, quint32 virtualKey, quint32 time)
{
    if (press) {
        // A press of a key already down is the key repeating itself.
        if (m_pressed.contains(virtualKey))
            return;
        // A press at 1000 followed by another at 1250 gives 250; the first press after installing
        // gives 0.
        const quint32 interval = m_pressSeen ? hookInterval(m_lastPressTime, time) : 0;
        m_pressSeen = true;
        m_lastPressTime = time;
        m_pressed.insert(virtualKey, time);
        emit HookKeyCodeValue(true, virtualKey, interval);
        return;
    }
    const auto held = m_pressed.constFind(virtualKey);
    // Releases of keys not in m_pressed are dropped.
    if (held == m_pressed.constEnd())
        return;
    const quint32 holdTime = hookInterval(held.value(), time);
    m_pressed.erase(held);
    emit HookKeyCodeValue(false, virtualKey, holdTime);
}
