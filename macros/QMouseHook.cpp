#include "QMouseHook.h"

#include "HookTime.h"
#include "MouseMessages.h"
#include "QEditPage.h"
#include "platform/InputHooks.h"

#include <QScreen>
#include <QWidget>

QMouseHook *QMouseHook::instance()
{
    static QMouseHook *hook = new QMouseHook;
    return hook;
}

QMouseHook::QMouseHook() = default;

QRect QMouseHook::recordButtonArea()
{
    QEditPage *page = editPageInstance();
    QWidget *button = page ? page->findChild<QWidget *>(QStringLiteral("ButTool")) : nullptr;
    if (!button || !button->isVisible() || button->window()->isMinimized())
        return QRect();
    const QRect logical(button->mapToGlobal(QPoint(0, 0)), button->size());
    QScreen *screen = button->screen();
    if (!screen)
        return logical;
    // Qt keeps each screen's origin and scales the rest by the screen's pixel ratio.
    const qreal ratio = screen->devicePixelRatio();
    const QPoint origin = screen->geometry().topLeft();
    const QPointF topLeft = QPointF(origin) + QPointF(logical.topLeft() - origin) * ratio;
    return QRectF(topLeft, QSizeF(logical.size()) * ratio).toAlignedRect();
}

void QMouseHook::install()
{
    if (isInstalled())
        return;
    InputHooks *hooks = inputHooks();
    if (!hooks)
        return;
    hooks->setSwallow(InputHooks::MouseHook, true);
    hooks->setPassThroughArea(&QMouseHook::recordButtonArea);
    m_buttonConnection = connect(hooks, &InputHooks::buttonEvent, this, &QMouseHook::onButton);
    m_wheelConnection = connect(hooks, &InputHooks::wheelEvent, this, &QMouseHook::onWheel);
    if (!hooks->install(InputHooks::MouseHook)) {
        disconnect(m_buttonConnection);
        disconnect(m_wheelConnection);
        return;
    }
    m_hooks = hooks;
}

void QMouseHook::uninstall()
{
    if (m_hooks)
        m_hooks->uninstall(InputHooks::MouseHook);
    disconnect(m_buttonConnection);
    disconnect(m_wheelConnection);
    m_hooks = nullptr;
    m_eventSeen = false;
    m_lastTime = 0;
    m_pressed.clear();
    m_sideDown.clear();
}

bool QMouseHook::isInstalled() const
{
    return !m_hooks.isNull();
}

void QMouseHook::onButton(bool press, int button, quint32 time)
{
    switch (button) {
    case 1:
        mouseHookProc(press ? WM_LBUTTONDOWN : WM_LBUTTONUP, 0, time);
        break;
    case 2:
        mouseHookProc(press ? WM_MBUTTONDOWN : WM_MBUTTONUP, 0, time);
        break;
    case 3:
        mouseHookProc(press ? WM_RBUTTONDOWN : WM_RBUTTONUP, 0, time);
        break;
    case 8:
        mouseHookProc(press ? WM_XBUTTONDOWN : WM_XBUTTONUP, XBUTTON1_MOUSEDATA, time);
        break;
    case 9:
        mouseHookProc(press ? WM_XBUTTONDOWN : WM_XBUTTONUP, XBUTTON2_MOUSEDATA, time);
        break;
    default:
        // Buttons with no mouse message are not reported.
        break;
    }
}

void QMouseHook::onWheel(bool up, quint32 time)
{
    mouseHookProc(WM_MOUSEWHEEL, up ? 120u : unsigned(-120), time);
}

void QMouseHook::mouseHookProc(unsigned message, unsigned mouseData, quint32 time)
{
    if (message < WM_LBUTTONDOWN || message > WM_XBUTTONUP)
        return;
    // Every button and wheel event moves the clock on, also those reported below as nothing.
    const quint32 interval = m_eventSeen ? hookInterval(m_lastTime, time) : 0;
    m_eventSeen = true;
    m_lastTime = time;

    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        if (m_pressed.contains(message))
            return;
        m_pressed.insert(message, time);
        emit HookMouseValue(message, 0, interval);
        return;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
        // A button that went down before installing is not reported going up.
        const auto held = m_pressed.constFind(message - 1);
        if (held == m_pressed.constEnd())
            return;
        const quint32 holdTime = hookInterval(held.value(), time);
        m_pressed.erase(held);
        emit HookMouseValue(message, 0, holdTime);
        return;
    }
    case WM_XBUTTONDOWN:
        m_sideDown.insert(mouseData);
        emit HookMouseValue(message, mouseData, interval);
        return;
    case WM_XBUTTONUP:
        // Like the other buttons, a side button that went down before installing is not reported
        // going up: a recording started with it held would begin with a release never pressed.
        if (!m_sideDown.remove(mouseData))
            return;
        emit HookMouseValue(message, mouseData, interval);
        return;
    case WM_MOUSEWHEEL:
        emit HookMouseWheel(qint32(mouseData) > 0);
        return;
    default:
        // Double clicks are never reported as such.
        return;
    }
}
