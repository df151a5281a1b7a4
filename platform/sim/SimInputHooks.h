#pragma once

#include "platform/InputHooks.h"

#include <QPoint>
#include <QSet>

// Hooks fed by the caller instead of the window system, for tests and the offscreen roads.
// Injected events are reported exactly as the window system's backend reports them (virtual keys,
// X button numbers, wheel directions, time stamps); whether an event would have reached the windows
// is returned, following the same swallowing rules (a left press over the pass-through area and its
// release go through a swallowing mouse hook; every other button and wheel event is kept).
class SimInputHooks : public InputHooks
{
    Q_OBJECT

public:
    explicit SimInputHooks(QObject *parent = nullptr);

    bool install(Hook hook) override;
    void uninstall(Hook hook) override;
    bool isInstalled(Hook hook) const override;
    bool setSwallow(Hook hook, bool swallow) override;
    bool swallows(Hook hook) const override;
    void setPassThroughArea(AreaProvider area) override;

    // What the window system would refuse: a display without the recording service (installing
    // fails), or input that another program holds (installing or switching on a swallowing hook
    // fails).
    void setRecordingAvailable(bool available);
    void setGrabAvailable(bool available);

    // Each returns whether the event reaches the window under the pointer.
    bool pressKey(quint32 virtualKey, quint32 time);
    bool releaseKey(quint32 virtualKey, quint32 time);
    bool pressButton(int button, quint32 time, const QPoint &pos = QPoint(-1, -1));
    bool releaseButton(int button, quint32 time, const QPoint &pos = QPoint(-1, -1));
    // A notch of the wheel: a press and release of button 4 (up) or 5 (down).
    bool turnWheel(bool up, quint32 time, const QPoint &pos = QPoint(-1, -1));

    // How often each hook was installed (successfully) since the simulator was made.
    int installCount(Hook hook) const { return m_installCount[hook]; }

private:
    bool clickEvent(bool press, int button, quint32 time, const QPoint &pos);
    bool grabbing(Hook hook) const { return m_installed[hook] && m_grabbed[hook]; }

    bool m_installed[2] = { false, false };
    bool m_swallow[2] = { false, false };
    bool m_grabbed[2] = { false, false };
    int m_installCount[2] = { 0, 0 };
    bool m_recordingAvailable = true;
    bool m_grabAvailable = true;
    AreaProvider m_area;
    // Buttons held down, whichever window holds the click.
    QSet<int> m_heldButtons;
    bool m_clickGrabbed = false;
};
