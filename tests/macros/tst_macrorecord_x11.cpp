#include "MacroTestSupport.h"
#include "TestSupport.h"
#include "XTestDriver.h"

#include "QEditPage.h"
#include "QKeyHook.h"
#include "QMouseHook.h"

#include <QCheckBox>
#include <QRegularExpression>

using MacroTestSupport::describe;

namespace {

// Linux input key codes of the keys pressed.
enum { KEY_A = 30, KEY_B = 48, KEY_LEFTSHIFT = 42, KEY_F1 = 59 };

// How much later than the pause asked for an event may be stamped on a busy machine; never earlier.
constexpr uint kLate = 250;

} // namespace

// A recording through the editor page on a real X server: another client types and clicks through
// XTest with known pauses, and the steps come out with those pauses, kept from the other windows.
class TestMacroRecordX11 : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<XTestDriver> x;
    std::unique_ptr<QEditPage> page;
    const QRect probeGeometry { 1300, 700, 300, 200 };

    QCheckBox *recordButton() const { return page->findChild<QCheckBox *>(QStringLiteral("ButTool")); }

    // Clicks the record button with the left button, as the user does.
    void clickRecordButton()
    {
        const QRect area = QMouseHook::recordButtonArea();
        QVERIFY(!area.isEmpty());
        x->moveTo(area.center());
        QTRY_VERIFY(page->recordButtonHover());
        x->button(1, true);
        x->button(1, false, 30);
        x->flush();
    }

    // Compares the steps with the expected ones, each delay within what a busy machine may add.
    void expectSteps(const QString &expected)
    {
        const QStringList got = describe(page->canvas()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QStringList want = expected.split(QLatin1Char(' '));
        const QString what = describe(page->canvas());
        QCOMPARE(got.size(), want.size());
        for (int i = 0; i < want.size(); ++i) {
            const QStringList g = got.at(i).split(QLatin1Char('/'));
            const QStringList w = want.at(i).split(QLatin1Char('/'));
            QVERIFY2(g.at(0) == w.at(0), qPrintable(what));
            const uint delay = g.at(1).toUInt();
            const uint pause = w.at(1).toUInt();
            QVERIFY2(delay + 1 >= pause && delay <= pause + kLate, qPrintable(what));
        }
    }

private slots:
    void initTestCase()
    {
        x.reset(new XTestDriver);
        QVERIFY(x->isOpen());
        QVERIFY(x->openWindow(probeGeometry));
        page.reset(new QEditPage);
        page->setWindowFlags(Qt::FramelessWindowHint);
        page->setGeometry(0, 0, 1167, 659);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
        page->setMacroName(QStringLiteral("x11"));
        // Measured delays: the standard delay off.
        page->findChild<QCheckBox *>(QStringLiteral("ButCheckSleep"))->click();
        QVERIFY(!page->canvas()->standardDelayOn());
    }

    void cleanupTestCase()
    {
        page.reset();
    }

    void recordKeysAndButtons()
    {
        clickRecordButton();
        QTRY_VERIFY(recordButton()->isChecked());
        QVERIFY(QKeyHook::instance()->isInstalled());
        QVERIFY(QMouseHook::instance()->isInstalled());
        // Only what comes after the click that started the recording counts.
        QTest::qWait(100);
        QCOMPARE(page->canvas()->stepItems().size(), 0);

        x->focusWindow();
        x->moveTo(probeGeometry.center());
        x->takeReached();
        const unsigned a = XTestDriver::keycode(KEY_A);
        const unsigned b = XTestDriver::keycode(KEY_B);
        const unsigned shift = XTestDriver::keycode(KEY_LEFTSHIFT);
        x->key(a, true, 20);
        x->key(a, false, 120);
        x->key(b, true, 180);
        x->key(shift, true, 70);
        x->key(b, false, 40);
        x->key(shift, false, 30);
        x->button(3, true, 50);
        x->button(3, false, 90);
        x->button(4, true, 30); // wheel up: no step
        x->button(4, false);
        x->button(8, true, 60);
        x->button(8, false, 40);
        x->button(5, true, 20); // wheel down: no step
        x->button(5, false);
        x->button(2, true, 70);
        x->button(2, false, 25);
        x->flush();
        QTRY_COMPARE_WITH_TIMEOUT(page->canvas()->stepItems().size(), 12, 10000);
        // The first event of each hook reports 0; a key press the time since the previous key
        // press, a release of a key or of the left, middle and right buttons the hold time, a button
        // press and any side-button event the time since the previous mouse event (wheel notches
        // included).
        expectSteps(QStringLiteral("K+65/0 K-65/120 K+66/300 K+160/70 K-66/110 K-160/70 "
                                   "M+2/0 M-2/90 M+4/60 M-4/40 M+1/70 M-1/25"));
        QTest::qWait(100);
        const XTestDriver::Reached reached = x->takeReached();
        QCOMPARE(reached.keyPresses, 0);
        QCOMPARE(reached.keyReleases, 0);
        QCOMPARE(reached.buttonPresses, 0);
        QCOMPARE(reached.buttonReleases, 0);
        QVERIFY(page->isModified());

        // The click that ends the recording reaches the button and leaves no step.
        clickRecordButton();
        QTRY_VERIFY(!recordButton()->isChecked());
        QVERIFY(!QKeyHook::instance()->isInstalled());
        QVERIFY(!QMouseHook::instance()->isInstalled());
        QTest::qWait(100);
        QCOMPARE(page->canvas()->stepItems().size(), 12);

        // Stopped: keys reach the other windows again and make no step.
        x->moveTo(probeGeometry.center());
        QTest::qWait(100); // the click may have activated the page's window meanwhile
        x->focusWindow();
        QTest::qWait(50);
        x->takeReached();
        x->key(XTestDriver::keycode(KEY_F1), true);
        x->key(XTestDriver::keycode(KEY_F1), false, 20);
        x->flush();
        QTest::qWait(300);
        QCOMPARE(x->takeReached().keyPresses, 1);
        QCOMPARE(page->canvas()->stepItems().size(), 12);
    }

    // The user moves onto the record button and clicks at once, before the window has heard that
    // the pointer came in: the click still ends the recording and leaves no step.
    void quickClickOnRecordButton()
    {
        page->setMacroName(QStringLiteral("x11 quick"));
        for (int round = 0; round < 8; ++round) {
            clickRecordButton();
            QTRY_VERIFY(recordButton()->isChecked());
            x->moveTo(probeGeometry.center());
            QTRY_VERIFY(!page->recordButtonHover());
            QTest::qWait(50);
            x->moveTo(QMouseHook::recordButtonArea().center());
            x->button(1, true);
            x->button(1, false, 20);
            x->flush();
            QTRY_VERIFY_WITH_TIMEOUT(!recordButton()->isChecked(), 10000);
            QVERIFY(!QMouseHook::instance()->isInstalled());
            QTest::qWait(100);
            QCOMPARE(describe(page->canvas()), QString());
            x->moveTo(probeGeometry.center());
            QTRY_VERIFY(!page->recordButtonHover());
        }
    }

    // With the standard delay on, the same presses all take it.
    void standardDelay()
    {
        page->setMacroName(QStringLiteral("x11 standard"));
        page->findChild<QCheckBox *>(QStringLiteral("ButCheckSleep"))->click();
        QVERIFY(page->canvas()->standardDelayOn());
        clickRecordButton();
        QTRY_VERIFY(recordButton()->isChecked());
        QTest::qWait(100);
        x->focusWindow();
        x->moveTo(probeGeometry.center());
        x->key(XTestDriver::keycode(KEY_A), true, 20);
        x->key(XTestDriver::keycode(KEY_A), false, 300);
        x->button(1, true, 10);
        x->button(1, false, 500);
        x->flush();
        QTRY_COMPARE_WITH_TIMEOUT(page->canvas()->stepItems().size(), 4, 10000);
        QCOMPARE(describe(page->canvas()), QStringLiteral("K+65/50 K-65/50 M+0/50 M-0/50"));
        clickRecordButton();
        QTRY_VERIFY(!recordButton()->isChecked());
        QCOMPARE(page->canvas()->stepItems().size(), 4);
    }
};

VORTAN_TEST_MAIN(TestMacroRecordX11)
#include "tst_macrorecord_x11.moc"
