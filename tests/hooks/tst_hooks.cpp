/*
 * Tests the key and mouse hooks against a simulated input source. Each test installs a fresh
 * SimInputHooks as the hook back end, injects time-stamped presses, releases and wheel turns, and
 * checks what the hooks signal and whether each event still reaches a window. The data-driven
 * cases spell events as Injected lists and the expected reports as compact strings. They cover
 * intervals, keys or buttons held before installing, clock wraparound and out-of-order stamps. The
 * hooks are singletons that outlive each test, so cleanup puts them back to a known state.
 */
#include "TestSupport.h"

#include "MouseMessages.h"
#include "QEditPage.h"
#include "QKeyHook.h"
#include "QMouseHook.h"
#include "platform/sim/SimInputHooks.h"

#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>

namespace {

// One injected event: kind 'p'/'r' key press/release, 'd'/'u' button down/up (code = X button),
// 'w' wheel (code 1 up, 0 down).
struct Injected
{
    char kind;
    int code;
    // Millisecond stamp on a 32-bit clock that wraps, as the wraparound rows rely on.
    quint32 time;
};

using Reports = QList<QList<QVariant>>;

void inject(SimInputHooks &sim, const QList<Injected> &events)
{
    // The simulator's return values (whether the event reached a window) are ignored here. An
    // unknown kind is skipped.
    for (const Injected &e : events) {
        switch (e.kind) {
        case 'p': sim.pressKey(quint32(e.code), e.time); break;
        case 'r': sim.releaseKey(quint32(e.code), e.time); break;
        case 'd': sim.pressButton(e.code, e.time); break;
        case 'u': sim.releaseButton(e.code, e.time); break;
        case 'w': sim.turnWheel(e.code != 0, e.time); break;
        }
    }
}

// Copies each emission's argument list so it can be compared with a Reports literal in one
// QCOMPARE.
Reports taken(QSignalSpy &spy)
{
    Reports out;
    for (const QList<QVariant> &args : spy)
        out << args;
    return out;
}

} // namespace

// Needed so QTest::addColumn and QFETCH can carry QList<Injected> through QVariant.
Q_DECLARE_METATYPE(QList<Injected>)

// The hooks as the recorder and the create-macro dialog see them, fed by injected events.
class TestHooks : public QObject
{
    Q_OBJECT

private:
    SimInputHooks *sim = nullptr;

private slots:
    // Every test starts with a fresh simulator: no key or button held.
    void init()
    {
        sim = new SimInputHooks(this);
        // The hooks reach their back end through setInputHooks, so this must come before any
        // install.
        setInputHooks(sim);
    }

    void cleanup()
    {
        QKeyHook::instance()->uninstall();
        QMouseHook::instance()->uninstall();
        // The swallow switch survives uninstall, as keySwallowing shows, so it is turned back on
        // here for the next test.
        QKeyHook::instance()->setSwallow(true);
        // Detached before the delete, so nothing keeps pointing at the freed simulator.
        setInputHooks(nullptr);
        delete sim;
        sim = nullptr;
    }

    void keySequences_data()
    {
        QTest::addColumn<QList<Injected>>("events");
        QTest::addColumn<QString>("expected"); // "+vk/interval" press, "-vk/interval" release

        QTest::newRow("first press after installing reports 0")
            << QList<Injected> { { 'p', 65, 5000 } } << "+65/0";
        // Trace: the press at 1400 reports 400, counted from the press at 1000. Each release
        // reports its own hold: 1100-1000=100 and 1450-1400=50.
        QTest::newRow("press interval runs from the previous press, not the release")
            << QList<Injected> { { 'p', 65, 1000 }, { 'r', 65, 1100 }, { 'p', 66, 1400 }, { 'r', 66, 1450 } }
            << "+65/0 -65/100 +66/400 -66/50";
        // The repeats at 1500 and 1533 report nothing. The release reports 1600-1000=600, the
        // whole hold.
        QTest::newRow("a held key repeating: one press, one release")
            << QList<Injected> { { 'p', 65, 1000 }, { 'p', 65, 1500 }, { 'p', 65, 1533 }, { 'r', 65, 1600 } }
            << "+65/0 -65/600";
        // The unmatched release is not reported and does not start the clock, so the first press
        // still reads 0.
        QTest::newRow("release of a key held before installing")
            << QList<Injected> { { 'r', 65, 1000 }, { 'p', 66, 1100 } } << "+66/0";
        QTest::newRow("keys overlapping, modifiers left and right")
            << QList<Injected> { { 'p', 160, 1000 }, { 'p', 65, 1050 }, { 'p', 165, 1060 },
                                 { 'r', 65, 1100 }, { 'r', 165, 1150 }, { 'r', 160, 1200 } }
            << "+160/0 +65/50 +165/10 -65/50 -165/90 -160/200";
        QTest::newRow("the clock wrapping around")
            << QList<Injected> { { 'p', 65, 0xFFFFFFF0u }, { 'p', 66, 0x10 }, { 'r', 65, 0x20 } }
            << "+65/0 +66/32 -65/48";
        // The clock reads 0 for one millisecond as it wraps: a time like any other.
        QTest::newRow("a press stamped 0 as the clock wraps")
            << QList<Injected> { { 'p', 65, 0xFFFFFFF0u }, { 'p', 66, 0 }, { 'r', 66, 40 }, { 'p', 67, 300 } }
            << "+65/0 +66/16 -66/40 +67/300";
        QTest::newRow("the first press stamped 0")
            << QList<Injected> { { 'p', 65, 0 }, { 'p', 66, 250 } } << "+65/0 +66/250";
        QTest::newRow("stamps out of order count as no time, not as weeks")
            << QList<Injected> { { 'p', 65, 1000 }, { 'p', 66, 900 }, { 'r', 66, 850 }, { 'r', 65, 1100 },
                                 { 'p', 67, 950 } }
            << "+65/0 +66/0 -66/0 -65/100 +67/50";
    }

    void keySequences()
    {
        QFETCH(QList<Injected>, events);
        QFETCH(QString, expected);
        QKeyHook *hook = QKeyHook::instance();
        QSignalSpy spy(hook, &QKeyHook::HookKeyCodeValue);
        hook->install();
        QVERIFY(hook->isInstalled());
        inject(*sim, events);
        QStringList got;
        for (const QList<QVariant> &args : spy)
            got << QStringLiteral("%1%2/%3").arg(args.at(0).toBool() ? '+' : '-')
                       .arg(args.at(1).toUInt()).arg(args.at(2).toUInt());
        QCOMPARE(got.join(QLatin1Char(' ')), expected);
    }

    void keyHookStartsAfreshAfterUninstall()
    {
        QKeyHook *hook = QKeyHook::instance();
        QSignalSpy spy(hook, &QKeyHook::HookKeyCodeValue);
        hook->install();
        sim->pressKey(65, 1000);
        hook->uninstall();
        QVERIFY(!hook->isInstalled());
        sim->pressKey(66, 1100); // not installed: not reported
        hook->install();
        sim->releaseKey(65, 1200); // held from the last install: forgotten
        sim->pressKey(67, 3000);
        // Key 67 at 3000 reads 0 because the reinstall reset the clock. The release of 65 is
        // dropped because its press belongs to the earlier install.
        QCOMPARE(taken(spy), (Reports { { true, 65u, 0u }, { true, 67u, 0u } }));
    }

    void keyHookSecondInstallDoesNothing()
    {
        QKeyHook *hook = QKeyHook::instance();
        QSignalSpy spy(hook, &QKeyHook::HookKeyCodeValue);
        hook->install();
        sim->pressKey(65, 1000);
        hook->install();
        sim->pressKey(66, 1200);
        QCOMPARE(sim->installCount(InputHooks::KeyboardHook), 1);
        // One report per event: the second install neither connects twice nor forgets the clock.
        QCOMPARE(taken(spy), (Reports { { true, 65u, 0u }, { true, 66u, 200u } }));
        hook->uninstall();
        QVERIFY(!hook->isInstalled());
        QVERIFY(!sim->isInstalled(InputHooks::KeyboardHook));
    }

    void keySwallowing()
    {
        QKeyHook *hook = QKeyHook::instance();
        QVERIFY(sim->pressKey(65, 1000)); // no hook: the window gets it
        QVERIFY(sim->releaseKey(65, 1010));
        hook->install();
        // A false return from the simulator means the event was kept from the window.
        QVERIFY(!sim->pressKey(65, 1100)); // a recording swallows keys
        QVERIFY(!sim->releaseKey(65, 1110));
        // The create-macro dialog: installed, then swallowing off so Esc still reaches it.
        hook->uninstall();
        hook->install();
        hook->setSwallow(false);
        QVERIFY(sim->pressKey(27, 1200));
        // The switch stays as set across installs, until set back.
        hook->uninstall();
        hook->install();
        QVERIFY(sim->pressKey(66, 1300));
        hook->setSwallow(true);
        QVERIFY(!sim->pressKey(67, 1400));
        hook->uninstall();
        QVERIFY(sim->pressKey(68, 1500));
    }

    void failedInstall()
    {
        QKeyHook *keys = QKeyHook::instance();
        QMouseHook *mouse = QMouseHook::instance();
        QSignalSpy keySpy(keys, &QKeyHook::HookKeyCodeValue);
        QSignalSpy mouseSpy(mouse, &QMouseHook::HookMouseValue);

        // No display that shows the input: nothing installed, nothing reported.
        sim->setRecordingAvailable(false);
        keys->install();
        mouse->install();
        QVERIFY(!keys->isInstalled());
        QVERIFY(!mouse->isInstalled());
        sim->pressKey(65, 1000);
        sim->pressButton(1, 1000);
        QVERIFY(keySpy.isEmpty());
        QVERIFY(mouseSpy.isEmpty());

        // Another program holds the input: a swallowing hook can't be installed, a listening one can.
        sim->setRecordingAvailable(true);
        sim->setGrabAvailable(false);
        keys->install();
        mouse->install();
        QVERIFY(!keys->isInstalled());
        QVERIFY(!mouse->isInstalled());
        // A hook that does not swallow needs no grab, so it installs even with the grab
        // unavailable.
        keys->setSwallow(false);
        keys->install();
        QVERIFY(keys->isInstalled());
        sim->pressKey(27, 2000);
        QCOMPARE(keySpy.count(), 1);
    }

    void mouseSequences_data()
    {
        QTest::addColumn<QList<Injected>>("events");
        QTest::addColumn<QString>("expected"); // "message/sideChain/interval", "w+" / "w-" for the wheel

        // Messages are printed in hex as by mouseSequences, for example 201/202 for the left
        // button down and up. The middle field is the side-button word and the last is the
        // interval.
        QTest::newRow("left click")
            << QList<Injected> { { 'd', 1, 1000 }, { 'u', 1, 1080 } } << "201/0/0 202/0/80";
        QTest::newRow("left press after the right click: time since the right release")
            << QList<Injected> { { 'd', 3, 1000 }, { 'u', 3, 1100 }, { 'd', 1, 1250 } }
            << "204/0/0 205/0/100 201/0/150";
        QTest::newRow("middle click")
            << QList<Injected> { { 'd', 2, 1000 }, { 'u', 2, 1010 } } << "207/0/0 208/0/10";
        QTest::newRow("side buttons: their word, and no hold time")
            << QList<Injected> { { 'd', 8, 1000 }, { 'u', 8, 1040 }, { 'd', 9, 1100 }, { 'u', 9, 1300 } }
            << "20b/10000/0 20c/10000/40 20b/20000/60 20c/20000/200";
        QTest::newRow("wheel notches move the clock")
            << QList<Injected> { { 'd', 1, 1000 }, { 'w', 1, 1100 }, { 'w', 0, 1150 }, { 'u', 1, 1200 },
                                 { 'd', 3, 1300 } }
            << "201/0/0 w+ w- 202/0/200 204/0/100";
        QTest::newRow("release of a button held before installing moves the clock")
            << QList<Injected> { { 'u', 1, 1000 }, { 'd', 3, 1100 } } << "204/0/100";
        QTest::newRow("horizontal wheel and unknown buttons are not mouse events")
            << QList<Injected> { { 'd', 1, 1000 }, { 'd', 6, 1050 }, { 'u', 6, 1050 }, { 'd', 10, 1060 },
                                 { 'u', 10, 1070 }, { 'u', 1, 1100 }, { 'd', 3, 1200 } }
            << "201/0/0 202/0/100 204/0/100";
        QTest::newRow("the clock wrapping around")
            << QList<Injected> { { 'd', 1, 0xFFFFFFFFu }, { 'u', 1, 9 } } << "201/0/0 202/0/10";
        QTest::newRow("a release stamped 0 as the clock wraps")
            << QList<Injected> { { 'd', 1, 0xFFFFFFF8u }, { 'u', 1, 0 }, { 'd', 3, 200 } }
            << "201/0/0 202/0/8 204/0/200";
        QTest::newRow("the first event stamped 0")
            << QList<Injected> { { 'd', 8, 0 }, { 'u', 8, 120 } } << "20b/10000/0 20c/10000/120";
        QTest::newRow("stamps out of order count as no time, not as weeks")
            << QList<Injected> { { 'd', 1, 1000 }, { 'd', 3, 990 }, { 'u', 3, 980 }, { 'u', 1, 1050 },
                                 { 'd', 8, 1040 } }
            << "201/0/0 204/0/0 205/0/0 202/0/50 20b/10000/0";
        QTest::newRow("release of a side button held before installing moves the clock")
            << QList<Injected> { { 'u', 8, 1000 }, { 'd', 9, 1100 }, { 'u', 9, 1150 }, { 'u', 9, 1200 },
                                 { 'd', 8, 1300 }, { 'u', 8, 1320 } }
            << "20b/20000/100 20c/20000/50 20b/10000/100 20c/10000/20";
    }

    void mouseSequences()
    {
        QFETCH(QList<Injected>, events);
        QFETCH(QString, expected);
        QMouseHook *hook = QMouseHook::instance();
        QStringList got;
        auto buttons = connect(hook, &QMouseHook::HookMouseValue, this, [&](uint b, uint side, uint t) {
            // Hex formatting matches the message values written in the data rows.
            got << QStringLiteral("%1/%2/%3").arg(b, 0, 16).arg(side, 0, 16).arg(t);
        });
        auto wheel = connect(hook, &QMouseHook::HookMouseWheel, this, [&](bool up) {
            got << (up ? QStringLiteral("w+") : QStringLiteral("w-"));
        });
        hook->install();
        QVERIFY(hook->isInstalled());
        inject(*sim, events);
        // The lambdas capture the local list by reference, and `this` outlives the test. Leaving
        // them connected would let a later emission write into a destroyed object.
        disconnect(buttons);
        disconnect(wheel);
        QCOMPARE(got.join(QLatin1Char(' ')), expected);
    }

    void mouseHookStartsAfreshAfterUninstall()
    {
        QMouseHook *hook = QMouseHook::instance();
        QSignalSpy spy(hook, &QMouseHook::HookMouseValue);
        hook->install();
        hook->install();
        // The second install of the same hook does not install the back end again.
        QCOMPARE(sim->installCount(InputHooks::MouseHook), 1);
        sim->pressButton(3, 1000);
        hook->uninstall();
        hook->install();
        // Its press was before this install: not reported, but it is the first mouse event of this
        // install, so the next press counts from it.
        sim->releaseButton(3, 1100);
        sim->pressButton(1, 5000);
        // The right press reads 0 as the first event of the first install. The left press reads
        // 5000-1100=3900.
        QCOMPARE(taken(spy), (Reports { { WM_RBUTTONDOWN, 0u, 0u }, { WM_LBUTTONDOWN, 0u, 3900u } }));
    }

    // While recording, only a left click on the editor page's record button reaches a window.
    void recordButtonPassesLeftClicks()
    {
        auto *page = new QEditPage;
        page->resize(400, 300);
        auto *button = new QPushButton(page);
        // recordButtonArea finds the button by this object name: the area below matches its global
        // rectangle.
        button->setObjectName(QStringLiteral("ButTool"));
        button->setGeometry(300, 20, 50, 50);
        page->move(100, 80);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        const QRect area = QMouseHook::recordButtonArea();
        QCOMPARE(area, QRect(button->mapToGlobal(QPoint(0, 0)), QSize(50, 50)));
        const QPoint onButton = area.center();
        const QPoint elsewhere = area.center() + QPoint(0, 100);

        QMouseHook *hook = QMouseHook::instance();
        QSignalSpy spy(hook, &QMouseHook::HookMouseValue);
        QSignalSpy wheelSpy(hook, &QMouseHook::HookMouseWheel);
        hook->install();
        QVERIFY(sim->pressButton(1, 1000, onButton));
        QVERIFY(sim->releaseButton(1, 1050, onButton));
        QVERIFY(!sim->pressButton(3, 1100, onButton));
        QVERIFY(!sim->releaseButton(3, 1150, onButton));
        QVERIFY(!sim->pressButton(1, 1200, elsewhere));
        QVERIFY(!sim->releaseButton(1, 1250, elsewhere));
        QVERIFY(!sim->turnWheel(true, 1300, onButton));
        QVERIFY(!sim->pressButton(8, 1400, onButton));
        QVERIFY(!sim->releaseButton(8, 1450, onButton));
        // Everything is reported, passed or kept.
        QCOMPARE(spy.count(), 8);
        QCOMPARE(wheelSpy.count(), 1);

        // The button hidden, then the page gone: no place lets a click through any more.
        button->hide();
        QVERIFY(QMouseHook::recordButtonArea().isEmpty());
        QVERIFY(!sim->pressButton(1, 1500, onButton));
        QVERIFY(!sim->releaseButton(1, 1550, onButton));
        button->show();
        QVERIFY(sim->pressButton(1, 1600, onButton));
        QVERIFY(sim->releaseButton(1, 1650, onButton));
        delete page;
        QVERIFY(QMouseHook::recordButtonArea().isEmpty());
        QVERIFY(!sim->pressButton(1, 1700, onButton));
        QVERIFY(!sim->releaseButton(1, 1750, onButton));

        hook->uninstall();
        // With the hook gone, clicks anywhere reach windows again.
        QVERIFY(sim->pressButton(3, 1800, elsewhere));
        QVERIFY(sim->releaseButton(3, 1850, elsewhere));
    }

    // A receiver that stops the recording at the first event (the step limit): nothing more is
    // reported, and the next recording starts afresh.
    void receiverUninstallsInsideTheSignal()
    {
        QKeyHook *keys = QKeyHook::instance();
        QMouseHook *mouse = QMouseHook::instance();
        int reports = 0;
        auto stop = [&] {
            ++reports;
            keys->uninstall();
            mouse->uninstall();
        };
        auto a = connect(keys, &QKeyHook::HookKeyCodeValue, this, stop);
        auto b = connect(mouse, &QMouseHook::HookMouseValue, this, stop);
        keys->install();
        mouse->install();
        sim->pressKey(65, 1000);
        sim->pressButton(1, 1010);
        sim->releaseKey(65, 1020);
        // The key press is the only report: its receiver uninstalled both hooks, so the button
        // press and the key release that follow are not signalled.
        QCOMPARE(reports, 1);
        QVERIFY(!keys->isInstalled());
        QVERIFY(!mouse->isInstalled());
        disconnect(a);
        disconnect(b);
    }
};

VORTAN_TEST_MAIN(TestHooks)
#include "tst_hooks.moc"
