/*
 * Exercises the key and mouse hooks against a live X server. A second client, XTestDriver, injects
 * keys, buttons and pointer moves, and owns a probe window that counts what reaches it.
 * initTestCase opens that client and its window once. Each test then installs the QKeyHook or
 * QMouseHook singleton, queues events with pauses and flushes them. It compares the hook's signals
 * (press flag, code, milliseconds) with the expected ones, and often also the probe's counts from
 * takeReached. cleanup uninstalls both hooks, restores swallowing, drops grabs and drains the
 * probe counts, so every test starts from the same state.
 */
#include "TestSupport.h"
#include "XTestDriver.h"

#include "MouseMessages.h"
#include "QEditPage.h"
#include "QKeyHook.h"
#include "QMouseHook.h"
#include "platform/linux/InputHooksLinux.h"

#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>

namespace {

// Linux input key codes of the keys the tests press.
enum InputCode {
    KEY_ESC = 1, KEY_1 = 2, KEY_0 = 11, KEY_ENTER = 28, KEY_LEFTCTRL = 29, KEY_A = 30, KEY_GRAVE = 41,
    KEY_LEFTSHIFT = 42, KEY_BACKSLASH = 43, KEY_B = 48, KEY_RIGHTSHIFT = 54, KEY_LEFTALT = 56,
    KEY_SPACE = 57, KEY_F1 = 59, KEY_KP1 = 79, KEY_KP0 = 82, KEY_F12 = 88, KEY_KPENTER = 96,
    KEY_RIGHTCTRL = 97, KEY_SYSRQ = 99, KEY_RIGHTALT = 100, KEY_DELETE = 111, KEY_PAUSE = 119,
    KEY_LEFTMETA = 125, KEY_RIGHTMETA = 126, KEY_COMPOSE = 127,
};

// How much later than the pauses asked for an event may be stamped on a busy machine; never earlier.
constexpr uint kLate = 250;

// One expected hook report: press is true for a key-down, code is the virtual key number the hook
// emits (65 for A, 160 for left Shift), and interval is the milliseconds the report should carry.
struct Timed
{
    bool press;
    uint code;
    // For a press, the time since the previous press (0 for the first); for a release, how long
    // that key was held, as keyTimes derives.
    uint interval;
};

// Renders a spy's reports for failure messages: the arguments of one report are joined by '/' and
// the reports by spaces, so two key reports read "true/65/0 false/65/120".
QString describe(const QList<QList<QVariant>> &reports)
{
    QStringList out;
    for (const QList<QVariant> &r : reports) {
        QStringList args;
        for (const QVariant &v : r)
            args << v.toString();
        out << args.join(QLatin1Char('/'));
    }
    return out.join(QLatin1Char(' '));
}

// Counts the presses of each mouse button that reach a widget.
class PressCounter : public QObject
{
public:
    // Keyed by button; value() on a button never pressed gives 0, which the record-button test
    // relies on for the right button.
    QMap<Qt::MouseButton, int> presses;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            ++presses[static_cast<QMouseEvent *>(event)->button()];
        // Returning false lets the press go on to the widget, so counting does not change what the
        // button does.
        return false;
    }
};

} // namespace

// The hooks on a real X server, driven by XTest from a second client.
class TestHooksX11 : public QObject
{
    Q_OBJECT

private:
    // Created in initTestCase and kept for all tests, since the probe window and its counters live
    // on this connection.
    std::unique_ptr<XTestDriver> x;
    // Screen rectangle of the probe window; tests aim the pointer at its center to act on another
    // client's window.
    const QRect probeGeometry { 900, 500, 300, 200 };

    // Waits for `count` reports and checks each against the expected press, code and interval.
    void expectKeys(QSignalSpy &spy, const QList<Timed> &expected)
    {
        // Polls until as many reports have arrived as expected, failing after 10 s.
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), expected.size(), 10000);
        QTest::qWait(100); // nothing more follows
        // Compared again after the pause, so an extra late report fails instead of going
        // unnoticed.
        QCOMPARE(spy.count(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            const QList<QVariant> &r = spy.at(i);
            const QString what = QStringLiteral("report %1 of %2").arg(i).arg(describe(spy));
            QVERIFY2(r.at(0).toBool() == expected.at(i).press, qPrintable(what));
            QVERIFY2(r.at(1).toUInt() == expected.at(i).code, qPrintable(what));
            const uint interval = r.at(2).toUInt();
            // The lower bound allows 1 ms of rounding below the injected pause and the upper bound
            // allows kLate of delay, so an expected 120 accepts anything from 119 to 370.
            QVERIFY2(interval + 1 >= expected.at(i).interval && interval <= expected.at(i).interval + kLate,
                     qPrintable(what));
        }
    }

private slots:
    void initTestCase()
    {
        // Every test uses this one driver; failing here stops the whole run.
        x.reset(new XTestDriver);
        QVERIFY(x->isOpen());
        QVERIFY(x->openWindow(probeGeometry));
    }

    void cleanup()
    {
        // Hooks go first, so a test that failed midway cannot leave one installed for the next.
        QKeyHook::instance()->uninstall();
        QMouseHook::instance()->uninstall();
        // Swallowing is the state the tests start from; heldKeyRepeats and
        // heldInputMeansNotInstalled turn it off for a while.
        QKeyHook::instance()->setSwallow(true);
        // Drops any keyboard or button grab the driver took, which would otherwise keep later
        // swallowing installs from succeeding.
        x->releaseGrabs();
        x->focusWindow();
        QTest::qWait(50);
        // Discards whatever has reached the probe so far, so the next test's takeReached counts
        // start from zero.
        x->takeReached();
    }

    // The hooks read keys by position: the server must number them as the Linux input layer does.
    void serverKeyNumbering()
    {
        // If these differ, XTestDriver::keycode would press other keys than the tests name, and
        // every key expectation below would be off.
        QCOMPARE(x->keycodeOfSymbol(0x61 /* a */), XTestDriver::keycode(KEY_A));
        QCOMPARE(x->keycodeOfSymbol(0xffe1 /* Shift_L */), XTestDriver::keycode(KEY_LEFTSHIFT));
        QCOMPARE(x->keycodeOfSymbol(0xffe4 /* Control_R */), XTestDriver::keycode(KEY_RIGHTCTRL));
    }

    // Each Linux key code paired with the virtual key the hook must report for it; both Enter keys
    // give 13, and left and right modifiers get distinct codes (160 and 161 for Shift).
    void physicalKeys()
    {
        const QList<QPair<int, uint>> keys {
            { KEY_A, 65 }, { KEY_B, 66 }, { KEY_1, 49 }, { KEY_0, 48 }, { KEY_ESC, 27 }, { KEY_SPACE, 32 },
            { KEY_ENTER, 13 }, { KEY_KPENTER, 13 }, { KEY_LEFTSHIFT, 160 }, { KEY_RIGHTSHIFT, 161 },
            { KEY_LEFTCTRL, 162 }, { KEY_RIGHTCTRL, 163 }, { KEY_LEFTALT, 164 }, { KEY_RIGHTALT, 165 },
            { KEY_LEFTMETA, 91 }, { KEY_RIGHTMETA, 92 }, { KEY_COMPOSE, 93 }, { KEY_KP1, 97 }, { KEY_KP0, 96 },
            { KEY_F1, 112 }, { KEY_F12, 123 }, { KEY_SYSRQ, 44 }, { KEY_PAUSE, 19 }, { KEY_DELETE, 46 },
            { KEY_GRAVE, 192 }, { KEY_BACKSLASH, 220 },
        };
        QKeyHook *hook = QKeyHook::instance();
        QSignalSpy spy(hook, &QKeyHook::HookKeyCodeValue);
        hook->install();
        QVERIFY(hook->isInstalled());
        QList<Timed> expected;
        // All pauses are zero here, so only press flags and codes are compared below, not
        // intervals.
        for (const auto &key : keys) {
            x->key(XTestDriver::keycode(key.first), true);
            x->key(XTestDriver::keycode(key.first), false);
            expected << Timed { true, key.second, 0 } << Timed { false, key.second, 0 };
        }
        x->flush();
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), expected.size(), 10000);
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(spy.at(i).at(0).toBool(), expected.at(i).press);
            QCOMPARE(spy.at(i).at(1).toUInt(), expected.at(i).code);
        }
    }

    // The pauses build a timeline: a at 0, a up at 120, b at 300, Shift at 370, b up at 410 and
    // Shift up at 440. A press reports the time since the previous press (b: 300 − 0, Shift: 370 −
    // 300). A release reports how long that key was held (b: 410 − 300 = 110, Shift: 440 − 370 =
    // 70).
    void keyTimes()
    {
        QKeyHook *hook = QKeyHook::instance();
        QSignalSpy spy(hook, &QKeyHook::HookKeyCodeValue);
        hook->install();
        QVERIFY(hook->isInstalled());
        const unsigned a = XTestDriver::keycode(KEY_A);
        const unsigned b = XTestDriver::keycode(KEY_B);
        const unsigned shift = XTestDriver::keycode(KEY_LEFTSHIFT);
        // The third argument is the pause in milliseconds before that event.
        x->key(a, true);
        x->key(a, false, 120);
        x->key(b, true, 180);
        x->key(shift, true, 70);
        x->key(b, false, 40);
        x->key(shift, false, 30);
        x->flush();
        expectKeys(spy, { { true, 65, 0 }, { false, 65, 120 }, { true, 66, 300 }, { true, 160, 70 },
                          { false, 66, 110 }, { false, 160, 70 } });
    }

    // A key held past the server's repeat delay: the window gets the repetitions, the hook one
    // press and one release, whether it swallows or not.
    void heldKeyRepeats()
    {
        const unsigned a = XTestDriver::keycode(KEY_A);
        // With no hook installed, A is held for a second so the server's autorepeat fires before
        // the release.
        x->key(a, true);
        x->key(a, false, 1000);
        x->flush();
        // Waits past the 1000 ms hold, so both the repeats and the release have reached the probe
        // window.
        QTest::qWait(1300);
        const XTestDriver::Reached unhooked = x->takeReached();
        QVERIFY2(unhooked.keyPresses > 1, "the server repeats a held key");

        QKeyHook *hook = QKeyHook::instance();
        // Runs once listening and once swallowing; the hook's reports must be the same both times.
        for (const bool swallow : { false, true }) {
            hook->setSwallow(swallow);
            hook->install();
            QVERIFY(hook->isInstalled());
            QSignalSpy spy(hook, &QKeyHook::HookKeyCodeValue);
            x->key(a, true);
            x->key(a, false, 1000);
            x->flush();
            // One press and one release despite the repeats, with the release carrying the full
            // 1000 ms hold.
            expectKeys(spy, { { true, 65, 0 }, { false, 65, 1000 } });
            const XTestDriver::Reached reached = x->takeReached();
            if (swallow) {
                QCOMPARE(reached.keyPresses, 0);
                QCOMPARE(reached.keyReleases, 0);
            } else {
                // While only listening, the repeats still reach the window just as they did with
                // no hook.
                QVERIFY(reached.keyPresses > 1);
            }
            hook->uninstall();
        }

        // Held since before installing: neither its repetitions nor its release are reported, and
        // the next press is the first one.
        QSignalSpy spy(hook, &QKeyHook::HookKeyCodeValue);
        // A is pressed before the hook is installed, so the hook never sees its press.
        x->key(a, true);
        x->flush();
        QTest::qWait(200);
        hook->install();
        QVERIFY(hook->isInstalled());
        // Released after install: this release has no matching press in the hook and must not be
        // reported.
        x->key(a, false, 1000);
        x->key(XTestDriver::keycode(KEY_B), true, 50);
        x->key(XTestDriver::keycode(KEY_B), false, 50);
        x->flush();
        // B's press is reported as the first one, with interval 0, and its release carries the 50
        // ms hold.
        expectKeys(spy, { { true, 66, 0 }, { false, 66, 50 } });
    }

    void buttonsAndWheel()
    {
        QMouseHook *hook = QMouseHook::instance();
        QStringList got;
        // Each button report becomes the message and side word in hex, then the milliseconds in
        // decimal, so it can be split and parsed back below.
        auto buttons = connect(hook, &QMouseHook::HookMouseValue, this, [&](uint b, uint side, uint t) {
            got << QStringLiteral("%1/%2/%3").arg(b, 0, 16).arg(side, 0, 16).arg(t);
        });
        auto wheel = connect(hook, &QMouseHook::HookMouseWheel, this, [&](bool up) {
            got << (up ? QStringLiteral("w+") : QStringLiteral("w-"));
        });
        hook->install();
        QVERIFY(hook->isInstalled());
        // 50,50 lies outside the probe window's rectangle.
        x->moveTo(QPoint(50, 50));
        x->button(1, true);
        x->button(1, false, 80);
        x->button(3, true, 100);
        x->button(3, false, 60);
        x->button(2, true, 50);
        x->button(2, false, 20);
        // Buttons 8 and 9 are expected as XBUTTON1 and XBUTTON2, with their side words.
        x->button(8, true, 40);
        x->button(8, false, 30);
        x->button(9, true, 30);
        x->button(9, false, 200);
        // Buttons 4 and 5 are one wheel notch up and one down, while 6 and 7 produce no report.
        // That is why 14 reports are awaited: ten button reports, two wheel reports and two for
        // the final click.
        x->button(4, true, 10);
        x->button(4, false);
        x->button(5, true, 10);
        x->button(5, false);
        x->button(6, true);
        x->button(6, false);
        x->button(7, true);
        x->button(7, false);
        x->button(1, true, 50);
        x->button(1, false, 10);
        x->flush();
        QTRY_COMPARE_WITH_TIMEOUT(got.size(), 14, 10000);
        // Waits longer, so any late report for buttons 6 or 7 would show up and fail the size
        // check.
        QTest::qWait(100);
        disconnect(buttons);
        disconnect(wheel);

        // message, side-button word, interval or hold time
        const QList<std::tuple<uint, uint, uint>> expected {
            { WM_LBUTTONDOWN, 0, 0 }, { WM_LBUTTONUP, 0, 80 }, { WM_RBUTTONDOWN, 0, 100 },
            { WM_RBUTTONUP, 0, 60 }, { WM_MBUTTONDOWN, 0, 50 }, { WM_MBUTTONUP, 0, 20 },
            { WM_XBUTTONDOWN, XBUTTON1_MOUSEDATA, 40 }, { WM_XBUTTONUP, XBUTTON1_MOUSEDATA, 30 },
            { WM_XBUTTONDOWN, XBUTTON2_MOUSEDATA, 30 }, { WM_XBUTTONUP, XBUTTON2_MOUSEDATA, 200 },
            { 0, 0, 0 }, { 0, 1, 0 }, // the two wheel notches
            { WM_LBUTTONDOWN, 0, 50 }, { WM_LBUTTONUP, 0, 10 },
        };
        QCOMPARE(got.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            const auto [message, side, interval] = expected.at(i);
            const QString what = QStringLiteral("report %1 of %2").arg(i).arg(got.join(QLatin1Char(' ')));
            // A zero message marks a wheel entry, whose side column holds 0 for up (w+) and 1 for
            // down (w-).
            if (message == 0) {
                QVERIFY2(got.at(i) == (side ? QStringLiteral("w-") : QStringLiteral("w+")), qPrintable(what));
                continue;
            }
            const QStringList parts = got.at(i).split(QLatin1Char('/'));
            QVERIFY2(parts.at(0).toUInt(nullptr, 16) == message, qPrintable(what));
            QVERIFY2(parts.at(1).toUInt(nullptr, 16) == side, qPrintable(what));
            const uint t = parts.at(2).toUInt();
            // The same window as in expectKeys: at most 1 ms under the pause and at most kLate
            // over it.
            QVERIFY2(t + 1 >= interval && t <= interval + kLate, qPrintable(what));
        }
    }

    // While recording, keys, clicks and wheel turns are kept from another client's window; the
    // pointer still moves. Without the hooks they reach it.
    void swallowedFromOtherWindows()
    {
        const QPoint inside = probeGeometry.center();
        x->moveTo(inside);
        // One key tap, a left and a right click, and one wheel notch each way, all over the probe
        // window.
        auto typeAndClick = [this] {
            const unsigned b = XTestDriver::keycode(KEY_B);
            x->key(b, true);
            x->key(b, false, 20);
            x->button(1, true, 20);
            x->button(1, false, 20);
            x->button(3, true, 20);
            x->button(3, false, 20);
            x->button(4, true, 20);
            x->button(4, false);
            x->button(5, true, 20);
            x->button(5, false);
            x->flush();
        };

        typeAndClick();
        QTest::qWait(400);
        XTestDriver::Reached reached = x->takeReached();
        // Unhooked baseline: the probe gets the key and four button presses, the two wheel notches
        // included.
        QCOMPARE(reached.keyPresses, 1);
        QCOMPARE(reached.keyReleases, 1);
        QCOMPARE(reached.buttonPresses, 4);
        QCOMPARE(reached.buttonReleases, 4);

        QKeyHook *keys = QKeyHook::instance();
        QMouseHook *mouse = QMouseHook::instance();
        QSignalSpy keySpy(keys, &QKeyHook::HookKeyCodeValue);
        QSignalSpy mouseSpy(mouse, &QMouseHook::HookMouseValue);
        QSignalSpy wheelSpy(mouse, &QMouseHook::HookMouseWheel);
        keys->install();
        mouse->install();
        QVERIFY(keys->isInstalled());
        QVERIFY(mouse->isInstalled());
        typeAndClick();
        // The wheel notches come last, so waiting for them also covers the earlier key and button
        // reports.
        QTRY_COMPARE_WITH_TIMEOUT(wheelSpy.count(), 2, 10000);
        QCOMPARE(keySpy.count(), 2);
        // Four button reports for left and right down and up; the wheel goes only through
        // HookMouseWheel.
        QCOMPARE(mouseSpy.count(), 4);
        // Extra time for anything that slipped past the hooks to reach the probe before it is
        // counted.
        QTest::qWait(100);
        reached = x->takeReached();
        QCOMPARE(reached.keyPresses, 0);
        QCOMPARE(reached.keyReleases, 0);
        QCOMPARE(reached.buttonPresses, 0);
        QCOMPARE(reached.buttonReleases, 0);

        x->moveTo(inside + QPoint(30, 20));
        // Motion is not swallowed: the driver reads the pointer back at the new spot, and the
        // probe sees motion events.
        QCOMPARE(x->pointer(), inside + QPoint(30, 20));
        QTest::qWait(50);
        QVERIFY(x->takeReached().motions > 0);

        keys->uninstall();
        mouse->uninstall();
        // Once both hooks are uninstalled, the same input reaches the probe again, so nothing
        // stays blocked.
        typeAndClick();
        QTest::qWait(400);
        reached = x->takeReached();
        QCOMPARE(reached.keyPresses, 1);
        QCOMPARE(reached.buttonPresses, 4);
    }

    // A left click on the editor page's record button reaches it while recording; nothing else does.
    void recordButtonTakesLeftClicks()
    {
        // A frameless page at a fixed spot, so the button's screen area is known.
        QEditPage page;
        page.setWindowFlags(Qt::FramelessWindowHint);
        page.setGeometry(100, 100, 400, 300);
        auto *button = new QPushButton(QStringLiteral("record"), &page);
        // The test checks that recordButtonArea reports a 60×50 area, this button's size.
        button->setObjectName(QStringLiteral("ButTool"));
        button->setGeometry(300, 20, 60, 50);
        PressCounter counter;
        // Counts the presses actually delivered to the button, which the clicked signal alone
        // cannot show for the right button.
        button->installEventFilter(&counter);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Extra time for the page to settle at its geometry before its area is read.
        QTest::qWait(100);
        const QRect area = QMouseHook::recordButtonArea();
        QCOMPARE(area.size(), QSize(60, 50));
        QSignalSpy clicked(button, &QPushButton::clicked);

        QMouseHook *mouse = QMouseHook::instance();
        QSignalSpy mouseSpy(mouse, &QMouseHook::HookMouseValue);
        mouse->install();
        QVERIFY(mouse->isInstalled());

        x->moveTo(area.center());
        // A right click first, then a left click, both on the button.
        x->button(3, true);
        x->button(3, false, 30);
        x->button(1, true, 30);
        x->button(1, false, 30);
        x->flush();
        QTRY_COMPARE_WITH_TIMEOUT(clicked.count(), 1, 10000);
        // The hook reports all four events, but only the left click is let through to the button.
        QTRY_COMPARE_WITH_TIMEOUT(mouseSpy.count(), 4, 10000);
        QCOMPARE(mouseSpy.at(2).at(0).toUInt(), WM_LBUTTONDOWN);
        QCOMPARE(mouseSpy.at(3).at(0).toUInt(), WM_LBUTTONUP);
        QCOMPARE(counter.presses.value(Qt::RightButton), 0);
        QCOMPARE(counter.presses.value(Qt::LeftButton), 1);

        // Beside the button, on another client's window, a left click is kept.
        x->moveTo(probeGeometry.center());
        // The same left click over the probe window is reported (two more reports) but kept from
        // both the window and the button.
        x->button(1, true);
        x->button(1, false, 30);
        x->flush();
        QTRY_COMPARE_WITH_TIMEOUT(mouseSpy.count(), 6, 10000);
        QTest::qWait(100);
        QCOMPARE(x->takeReached().buttonPresses, 0);
        QCOMPARE(clicked.count(), 1);
        mouse->uninstall();
    }

    // Input another program holds can't be swallowed: the hook is not installed. A hook that only
    // listens still is.
    void heldInputMeansNotInstalled()
    {
        QKeyHook *keys = QKeyHook::instance();
        QMouseHook *mouse = QMouseHook::instance();
        // The driver, as another client, grabs the keyboard first.
        QVERIFY(x->grabKeyboard());
        keys->install();
        // A swallowing install fails while another client holds the keyboard, and isInstalled
        // reflects that.
        QVERIFY(!keys->isInstalled());
        keys->setSwallow(false);
        // With swallowing off, the same install succeeds despite the grab.
        keys->install();
        QVERIFY(keys->isInstalled());
        keys->uninstall();
        // Swallowing is back on for the mouse part below.
        keys->setSwallow(true);

        QVERIFY(x->grabButtons());
        mouse->install();
        QVERIFY(!mouse->isInstalled());
        // Once the grabs are gone, both hooks install, the keyboard one swallowing again.
        x->releaseGrabs();
        mouse->install();
        keys->install();
        QVERIFY(mouse->isInstalled());
        QVERIFY(keys->isInstalled());
    }

    void noDisplayMeansNotInstalled()
    {
        const QByteArray display = qgetenv("DISPLAY");
        // Redirects DISPLAY before the hooks object tries to connect; the test requires install to
        // fail there.
        qputenv("DISPLAY", ":4321");
        InputHooksLinux hooks;
        const bool installed = hooks.install(InputHooks::KeyboardHook);
        // Restored before any check, because a failing QVERIFY returns at once and would leave
        // DISPLAY wrong for the remaining tests.
        qputenv("DISPLAY", display);
        QVERIFY(!installed);
        QVERIFY(!hooks.isInstalled(InputHooks::KeyboardHook));
    }

    // Receivers that end the recording, or wait with events, inside a report.
    void receiversInsideReports()
    {
        QKeyHook *keys = QKeyHook::instance();
        const unsigned a = XTestDriver::keycode(KEY_A);
        const unsigned b = XTestDriver::keycode(KEY_B);
        int reports = 0;
        // This receiver uninstalls the hook inside the first report, so the three queued events
        // after it must produce no further reports.
        auto stop = connect(keys, &QKeyHook::HookKeyCodeValue, this, [&] {
            ++reports;
            keys->uninstall();
        });
        keys->install();
        x->key(a, true);
        x->key(a, false);
        x->key(b, true);
        x->key(b, false);
        x->flush();
        QTRY_COMPARE_WITH_TIMEOUT(reports, 1, 10000);
        // Keeps waiting after the first report, so any report delivered after uninstall would
        // raise the count.
        QTest::qWait(200);
        QCOMPARE(reports, 1);
        QVERIFY(!keys->isInstalled());
        disconnect(stop);

        // Installed again: a fresh clock, and a receiver that waits with events at the first
        // report still gets every event once, in order.
        QSignalSpy spy(keys, &QKeyHook::HookKeyCodeValue);
        bool waited = false;
        // Runs alongside the spy; its nested qWait inside the first report lets the next events
        // arrive while that report is still being handled.
        auto wait = connect(keys, &QKeyHook::HookKeyCodeValue, this, [&] {
            if (!waited) {
                waited = true;
                QTest::qWait(150);
            }
        });
        keys->install();
        x->key(a, true);
        x->key(a, false, 20);
        x->key(b, true, 20);
        x->key(b, false, 20);
        x->flush();
        // B's press at 40 is 20 + 20 after A's press, counted on the new install's clock, and the
        // nested wait loses or doubles no event.
        expectKeys(spy, { { true, 65, 0 }, { false, 65, 20 }, { true, 66, 40 }, { false, 66, 20 } });
        disconnect(wait);
    }
};

VORTAN_TEST_MAIN(TestHooksX11)
#include "tst_hooks_x11.moc"
