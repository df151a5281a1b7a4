#pragma once

// What the roads through the real main window share: clicks delivered through a window, as the window
// system delivers a person's, and a watch over what the window shows while the hub's flows run their
// nested loops.

#include "device/HID_API.h"
#include "device/QKeyLableItem.h"
#include "frame/MainWidget.h"
#include "frame/QCaroonMaskLabel.h"
#include "frame/QDottomMessgDlg.h"
#include "frame/QLR_PopWidget.h"
#include "frame/QMaskGrayLabel.h"
#include "frame/QWaitingAnimationDlg.h"
#include "platform/AudioLoopback.h"
#include "platform/Clock.h"
#include "platform/DeviceNotifier.h"
#include "platform/HidBackend.h"
#include "platform/sim/SimAudioLoopback.h"
#include "platform/sim/SimHidBackend.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVector>
#include <QtTest/QtTest>

#include <functional>
#include <memory>

namespace WindowRoad {

// A left click at a point of a widget, delivered to the widget's window as the window system would:
// whatever lies on top there (a mask, say) gets it, and nothing gets it while a modal dialog blocks
// the window.
inline void clickOn(QWidget *widget, QPoint at = QPoint(-1, -1))
{
    QVERIFY(widget);
    if (at == QPoint(-1, -1))
        at = widget->rect().center();
    QWidget *top = widget->window();
    QVERIFY(top->windowHandle());
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, widget->mapTo(top, at));
}

// What the window shows the user, sampled every few milliseconds whatever nested loop is running:
// each message dialog (its text, and whether the busy spinner was still up under it), answered with a
// click on its button once `answerAfter` has run (which may unplug a device, say).
class WindowWatch : public QObject
{
public:
    struct Seen
    {
        QString text;
        bool spinner = false;
        int page = -1;
    };
    QVector<Seen> dialogs;
    std::function<void(QDottomMessgDlg *)> answerAfter;
    // Called while a dialog is being built (before it is shown), once per dialog.
    std::function<void()> whileBuilding;

    explicit WindowWatch(MainWidget *main)
        : m_main(main)
    {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start();
    }

private:
    void poll()
    {
        if (!m_main)
            return;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QDottomMessgDlg *>(top);
            // Hidden and never answered: still being built. An answered one is hidden as it goes,
            // and a poll that a busy machine held back until then must not take it for a new one.
            if (!dialog || m_building.contains(dialog) || m_answered.contains(dialog) || dialog->isVisible())
                continue;
            m_building.append(dialog);
            if (whileBuilding)
                whileBuilding();
        }
        auto *dialog = qobject_cast<QDottomMessgDlg *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || m_answered.contains(dialog))
            return;
        m_answered.append(dialog);
        dialogs.append({dialog->messageLabel()->text(), !m_main->mWaitingAnimationDlg.isNull(),
                        m_main->pageContainer()->currentIndex()});
        QPointer<QDottomMessgDlg> held(dialog);
        // Answered from the event loop, not from inside this poll: the answer waits with events.
        QTimer::singleShot(0, this, [this, held] {
            if (held && answerAfter)
                answerAfter(held.data());
            if (held)
                clickOn(held->yesButton());
        });
    }

    QPointer<MainWidget> m_main;
    QTimer m_timer;
    QVector<QPointer<QDottomMessgDlg>> m_answered;
    QVector<QPointer<QDottomMessgDlg>> m_building;
};

// Nothing in the way of a click: no busy mask or spinner, no dialog, no page-change fade over the
// content.
inline bool windowFree(MainWidget *main)
{
    for (QCaroonMaskLabel *fade : main->backdrop()->findChildren<QCaroonMaskLabel *>())
        if (fade->isVisible())
            return false;
    return main->mMaskGrayLabel->isHidden() && !main->mWaitingAnimationDlg && !QApplication::activeModalWidget();
}

// The card of a device once its arrival has been handled and it is shown; null when it is not.
inline QKeyLableItem *shownCard(MainWidget *main, quint32 id)
{
    QKeyLableItem *card = nullptr;
    const bool shown = QTest::qWaitFor([&] {
        card = main->mHID_API->deviceCards().value(id).data();
        return card && card->isVisible();
    }, 10000);
    return shown ? card : nullptr;
}

// Clicks a card's body once nothing is in the way and lets the card's whole flow run (its read wait,
// the page load, a message and its closing wait) until nothing is in the way again.
inline void clickCard(MainWidget *main, quint32 id)
{
    QKeyLableItem *card = shownCard(main, id);
    QVERIFY2(card, "the card is not shown");
    QTRY_VERIFY(windowFree(main));
    clickOn(card->body(), QPoint(card->body()->width() / 2, 20));
    QTest::qWait(Clock::scaledMs(3500));
    QTRY_VERIFY_WITH_TIMEOUT(windowFree(main), 15000);
}

// Starts a road: the hub's clock at the test's pace, a silent sound source, and the simulated devices
// in place of the attached ones (none plugged yet).
inline void openRoad(std::unique_ptr<SimHidBackend> &sim, double clockScale = 0.05)
{
    Clock::setScale(clockScale);
    setAudioLoopbackFactory([] { return SimAudioLoopback::idle(); });
    sim.reset(new SimHidBackend);
    setHidBackend(sim.get());
    setDeviceNotifier(sim->notifier());
}

// Ends a road: the window and a notice left up go, the simulated devices are unplugged from the hub
// and the clock runs at its own pace again (the road's own checks come before).
inline void closeRoad(std::unique_ptr<MainWidget> &main, std::unique_ptr<SimHidBackend> &sim)
{
    main.reset();
    if (QLR_PopWidget *notice = QLR_PopWidget::current())
        delete notice;
    setDeviceNotifier(nullptr);
    setHidBackend(nullptr);
    sim.reset();
    setAudioLoopbackFactory(nullptr);
    Clock::setScale(1.0);
}

} // namespace WindowRoad
