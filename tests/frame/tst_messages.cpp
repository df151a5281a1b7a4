/*
 * A Qt Test suite that drives one shown MainWidget through its message box, hover hints, corner
 * notices and name prompts. A modal dialog blocks inside showMessageBox or getText, so each test
 * first arms a ModalAnswerer or MessageWatcher. Its callback runs while the dialog is up, copies
 * what it sees into captured locals, then answers, and the assertions run after the blocking call
 * returns. The tests share the window's popup slot (w->popup), its gray mask and the busy overlay.
 * cleanup() empties all three so every test starts with no popup, no notice and no overlay.
 */
#include "TestSupport.h"
#include "MessageWatcher.h"
#include "ModalAnswerer.h"

#include "base/CommonHelpers.h"
#include "MainWidget.h"
#include "QDottomMessgDlg.h"
#include "QDottom_Inerwidget.h"
#include "QInputDialog.h"
#include "QInputDialogCopy.h"
#include "QLR_PopWidget.h"
#include "QMaskGrayLabel.h"
#include "base/QXM_Process.h"
#include "infotext.h"
#include "platform/Clock.h"

#include "device/HID_API.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSettings>

// Stands for a hover handler that removes the hint when the cursor leaves (the device list page).
class LeaveCloser : public QObject
{
public:
    // Counts Leave events so the test can prove the filter really ran and did not just pass
    // silently.
    int leaves = 0;
    // Returns false so the Leave event still reaches the watched widget after the popup has been
    // closed.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Leave) {
            ++leaves;
            // GETMAININSTANCE() is checked, so a Leave event arriving when there is no main window
            // is only counted.
            if (MainWidget *main = GETMAININSTANCE())
                main->closeTransientPopup();
        }
        return false;
    }
};

// All rows share one MainWidget built in initTestCase. Tests rely on cleanup() rather than a new
// window, so anything a test leaves in the popup slot or the overlay would leak into the next one
// unless cleanup() clears it.
class TestMessages : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestSupport::TestInstall> install;
    std::unique_ptr<MainWidget> w;

    // This is the screen rectangle QLR_PopWidget chooses for the current cursor position, which
    // the notice placement tests measure against.
    QRect cursorScreen() { return QLR_PopWidget::screenFor(QCursor::pos()); }

private slots:
    void initTestCase()
    {
        // The install must be valid before the settings file under appDirPath() is written, so a
        // failed install stops the run here.
        install.reset(new TestSupport::TestInstall({QStringLiteral("LingualDir")}));
        QVERIFY(install->isValid());
        QSettings ini(appDirPath() + QStringLiteral("/data.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("system/Languageindex"), 1);
        ini.sync();
        // The clock scale is set once, before any widget exists, so every timed bar, fade and
        // countdown in the run uses the same scale.
        Clock::setScale(0.05);
        w.reset(new MainWidget);
        // A narrow window keeps the countdown short (its bar is as wide as the window).
        w->resize(300, 904);
        w->show();
        // Geometry, focus and window-handle clicks below need a mapped window, so the run waits
        // until it is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }

    // On a screen narrower than the window (a small laptop, a large scale factor) the dialog was
    // as wide as the window from its left edge, so its buttons lay past the screen's right edge.
    void messageDialogFitsANarrowScreen()
    {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // The check only means something when the screen is narrower than the 1100 pixels the
        // window is given next.
        if (area.width() >= 1100)
            QSKIP("needs a screen narrower than the window");
        w->resize(1100, 904);
        // Placing the window at the screen's top-left makes its 1100-pixel width run past the
        // right edge of a narrower screen.
        w->move(area.topLeft());
        QRect dialogAt;
        QPoint yesAt;
        ModalAnswerer answerer;
        // The yes button's centre is recorded in global coordinates before the click. The click
        // goes through the window handle, so it is a real mouse event at that point rather than a
        // direct click() call.
        answerer.forClass("QDottomMessgDlg").run([&](QWidget *d) {
            auto *dlg = static_cast<QDottomMessgDlg *>(d);
            dialogAt = dlg->geometry();
            QPushButton *yes = dlg->yesButton();
            yesAt = yes->mapToGlobal(yes->rect().center());
            QTest::mouseClick(dlg->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              yes->mapTo(dlg, yes->rect().center()));
        });
        const bool answer = w->showMessageBox(QColor(178, 179, 180), QStringLiteral("Wide"), true);
        // The narrow width is restored before any check, because a failing QVERIFY returns early
        // and would otherwise leave a wide window for later tests.
        w->resize(300, 904);
        QVERIFY(answer);
        // The dialog is expected to be exactly as wide as the available area and wholly inside it,
        // with its yes button on screen as well.
        QCOMPARE(dialogAt.width(), area.width());
        QVERIFY(area.contains(dialogAt));
        QVERIFY(area.contains(yesAt));
    }

    void cleanupTestCase()
    {
        // The window is destroyed explicitly at the end of the run instead of with the test
        // object.
        w.reset();
    }

    void cleanup()
    {
        w->closeTransientPopup();
        // mKeepBusy is cleared first; while it is set, on_Hide_busy_Status leaves the overlay up
        // (see keepBusyHoldsTheOverlay).
        w->mKeepBusy = false;
        w->on_Hide_busy_Status();
        // Any corner notice left by a test is deleted so QLR_PopWidget::current() is empty for the
        // next one.
        if (QLR_PopWidget *notice = QLR_PopWidget::current())
            delete notice;
        // The short wait lets deferred deletions and queued events from the test finish before the
        // next one starts.
        QTest::qWait(10);
    }

    void dialogAnswers_data()
    {
        QTest::addColumn<bool>("oneButton");
        QTest::addColumn<int>("how"); // 0 yes button, 1 cancel, 2 Enter, 3 Return
        QTest::addColumn<bool>("answer");
        QTest::newRow("yes") << false << 0 << true;
        QTest::newRow("cancel") << false << 1 << false;
        QTest::newRow("Enter") << false << 2 << true;
        QTest::newRow("Return") << false << 3 << true;
        // The one-button row only tries the yes button, because that dialog's cancel button is
        // hidden.
        QTest::newRow("one button") << true << 0 << true;
    }

    void dialogAnswers()
    {
        QFETCH(bool, oneButton);
        QFETCH(int, how);
        QFETCH(bool, answer);
        ModalAnswerer answerer;
        QString yesText;
        // cancelShown starts true and yesText starts empty, so a callback that never runs makes
        // the comparisons fail rather than pass.
        bool cancelShown = true;
        answerer.forClass("QDottomMessgDlg").run([&](QWidget *d) {
            auto *dlg = static_cast<QDottomMessgDlg *>(d);
            yesText = dlg->yesButton()->text();
            cancelShown = dlg->cancelButton()->isVisibleTo(dlg);
            // Each dialog is expected to run its countdown bar while it is open and to hold the
            // window's popup slot.
            QVERIFY(dlg->panel()->countdownRunning());
            QCOMPARE(w->popup.data(), d);
            switch (how) {
            case 0: dlg->yesButton()->click(); break;
            case 1: dlg->cancelButton()->click(); break;
            // These keys are sent straight to the dialog object. keysTypedIntoTheDialog covers
            // keys sent through the window to the focused widget.
            case 2: QTest::keyClick(dlg, Qt::Key_Enter); break;
            default: QTest::keyClick(dlg, Qt::Key_Return); break;
            }
        });
        const bool result = w->showMessageBox(QColor(0, 169, 224), QStringLiteral("Hello"), oneButton);
        QVERIFY(answerer.acted());
        QCOMPARE(result, answer);
        QCOMPARE(yesText, oneButton ? QStringLiteral("I know") : QStringLiteral("affirm"));
        QCOMPARE(cancelShown, !oneButton);
        // After the answer, the slot is expected to be empty and the gray mask hidden again.
        QVERIFY(!w->popup);
        QVERIFY(!w->mMaskGrayLabel->isVisibleTo(w.get()));
    }

    // Keys as the user types them reach the widget that has the keyboard focus, not the dialog
    // itself: Enter and Return answer yes, any other key leaves the question open.
    void keysTypedIntoTheDialog_data()
    {
        QTest::addColumn<bool>("oneButton");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("answer");
        // The "open" column says whether the dialog is still visible after the key. Open rows end
        // with a cancel click, which gives the answer false.
        QTest::newRow("Return") << false << int(Qt::Key_Return) << false << true;
        QTest::newRow("Enter") << false << int(Qt::Key_Enter) << false << true;
        QTest::newRow("Space") << false << int(Qt::Key_Space) << true << false;
        QTest::newRow("Escape") << false << int(Qt::Key_Escape) << true << false;
        QTest::newRow("Tab, then Space") << false << int(Qt::Key_Tab) << true << false;
        QTest::newRow("one button, Space") << true << int(Qt::Key_Space) << true << false;
        QTest::newRow("one button, Return") << true << int(Qt::Key_Return) << false << true;
    }

    void keysTypedIntoTheDialog()
    {
        QFETCH(bool, oneButton);
        QFETCH(int, key);
        QFETCH(bool, open);
        QFETCH(bool, answer);
        ModalAnswerer answerer;
        bool openAfter = false;
        answerer.forClass("QDottomMessgDlg").run([&](QWidget *d) {
            // A QPointer is used because Return or Enter may close the dialog; after that, dlg
            // reads as null if the widget is gone.
            QPointer<QDottomMessgDlg> dlg = static_cast<QDottomMessgDlg *>(d);
            // The dialog's window must be active so that key events sent to its window handle
            // reach the widget holding focus.
            QVERIFY(QTest::qWaitForWindowActive(dlg));
            QTest::keyClick(dlg->windowHandle(), Qt::Key(key));
            // Tab first moves the focus inside the dialog, then Space is pressed on whatever holds
            // focus; the row expects the dialog to stay open.
            if (key == Qt::Key_Tab && dlg)
                QTest::keyClick(dlg->windowHandle(), Qt::Key_Space);
            // The short wait lets a close triggered by the key be processed before visibility is
            // read.
            QTest::qWait(30);
            openAfter = dlg && dlg->isVisible();
            // A dialog still open after the key is closed with cancel, so showMessageBox can
            // return.
            if (openAfter)
                dlg->cancelButton()->click();
        });
        const bool result = w->showMessageBox(QColor(0, 169, 224), QStringLiteral("Keys"), oneButton);
        QVERIFY(answerer.acted());
        QCOMPARE(openAfter, open);
        QCOMPARE(result, answer);
    }

    void escapeAndOtherKeysLeaveTheDialogOpen()
    {
        ModalAnswerer answerer;
        bool openAfterKeys = false;
        answerer.forClass("QDottomMessgDlg").run([&](QWidget *d) {
            auto *dlg = static_cast<QDottomMessgDlg *>(d);
            // Escape, a letter and Space are all expected to leave the dialog visible. The cancel
            // click afterwards makes the call return false.
            QTest::keyClick(dlg, Qt::Key_Escape);
            QTest::keyClick(dlg, Qt::Key_A);
            QTest::keyClick(dlg, Qt::Key_Space);
            openAfterKeys = dlg->isVisible();
            dlg->cancelButton()->click();
        });
        QVERIFY(!w->showMessageBox(QColor(255, 0, 62), QStringLiteral("Keys"), false));
        QVERIFY(openAfterKeys);
    }

    void unansweredDialogTimesOutWithNo()
    {
        // First a yes, then a dialog nobody answers: its own answer is no.
        ModalAnswerer yes;
        // The first dialog is answered with its yes button, found by the object name But_Yes.
        yes.forClass("QDottomMessgDlg").clickButton(QStringLiteral("But_Yes"));
        QVERIFY(w->showMessageBox(QColor(178, 179, 180), QStringLiteral("First"), false));
        // The timer measures how long the unanswered one-button dialog blocks before it closes
        // itself and returns false.
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!w->showMessageBox(QColor(178, 179, 180), QStringLiteral("Second"), true));
        // 2 pixels per 10 ms over a bar about as wide as the window.
        QVERIFY2(timer.elapsed() >= 1000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(!w->popup);
    }

    void openDialogRefusesASecondAndDeviceMessagesBecomeNotices()
    {
        ModalAnswerer answerer;
        bool second = true;
        QString noticeTitle, noticeText;
        answerer.forClass("QDottomMessgDlg").run([&](QWidget *d) {
            // The nested call happens while the first dialog is up. It is expected to return false
            // at once instead of opening a second dialog.
            second = w->showMessageBox(QColor(0, 169, 224), QStringLiteral("Second"), true);
            // A device message arriving while a dialog is open is expected to become a corner
            // notice titled "failed", not another dialog.
            w->on_CloroMessgBox(QStringLiteral("From the device"));
            // If no notice exists, the strings stay empty and the comparisons below fail.
            if (QLR_PopWidget *notice = QLR_PopWidget::current()) {
                noticeTitle = notice->title();
                noticeText = notice->text();
            }
            static_cast<QDottomMessgDlg *>(d)->yesButton()->click();
        });
        QVERIFY(w->showMessageBox(QColor(0, 169, 224), QStringLiteral("First"), false));
        QVERIFY(!second);
        QCOMPARE(noticeTitle, QStringLiteral("failed"));
        QCOMPARE(noticeText, QStringLiteral("From the device"));
    }

    void messageWinsOverAHint()
    {
        w->showInfotext(QStringLiteral("hint"));
        QPointer<QWidget> hint = w->popup;
        // The hint occupies the popup slot before the message comes.
        QVERIFY(qobject_cast<infotext *>(hint.data()));
        ModalAnswerer answerer;
        answerer.forClass("QDottomMessgDlg").clickButton(QStringLiteral("But_Yes"));
        QVERIFY(w->showMessageBox(QColor(0, 169, 224), QStringLiteral("Wins"), false));
        // The hint may be deleted later from the event loop, so the check retries until the
        // QPointer is null.
        QTRY_VERIFY(!hint);
        // A hint that comes while the dialog is being built gives way when the dialog takes the
        // slot.
        QPointer<QWidget> lateHint;
        // The 5 ms timer fires while showMessageBox is still inside its blocking call, so the late
        // hint arrives during the dialog's setup.
        QTimer::singleShot(5, [&] {
            w->showInfotext(QStringLiteral("late"));
            lateHint = w->popup;
        });
        ModalAnswerer again;
        bool dialogHeldSlot = false;
        again.forClass("QDottomMessgDlg").run([&](QWidget *d) {
            // This records that the dialog, not the late hint, holds the slot at the moment the
            // callback runs.
            dialogHeldSlot = w->popup.data() == d;
            static_cast<QDottomMessgDlg *>(d)->yesButton()->click();
        });
        QVERIFY(w->showMessageBox(QColor(0, 169, 224), QStringLiteral("Again"), false));
        QVERIFY(dialogHeldSlot);
        QTRY_VERIFY(!lateHint);
    }

    void leaveDuringDialogNeverDeletesIt()
    {
        LeaveCloser closer;
        w->mHID_API->installEventFilter(&closer);
        // The cursor is placed over the device list so the Leave event is one the list could
        // really receive.
        QCursor::setPos(w->mHID_API->mapToGlobal(w->mHID_API->rect().center()));
        ModalAnswerer answerer;
        bool alive = false;
        answerer.forClass("QDottomMessgDlg").run([&](QWidget *d) {
            QPointer<QWidget> dlg = d;
            QEvent leave(QEvent::Leave);
            // The Leave runs LeaveCloser, which asks the window to close its transient popup while
            // the message dialog holds the slot.
            QCoreApplication::sendEvent(w->mHID_API, &leave);
            // closeTransientPopup is expected to report true here, yet the dialog must stay alive,
            // visible and in the slot.
            QVERIFY(w->closeTransientPopup());
            // The wait gives any deferred deletion time to happen before the dialog is checked.
            QTest::qWait(20);
            alive = dlg && dlg->isVisible() && w->popup == dlg;
            if (dlg)
                static_cast<QDottomMessgDlg *>(dlg.data())->yesButton()->click();
        });
        QVERIFY(w->showMessageBox(QColor(0, 169, 224), QStringLiteral("Over the list"), false));
        QVERIFY(alive);
        // At least one Leave must have gone through the filter; otherwise the survival check
        // proves nothing.
        QVERIFY(closer.leaves >= 1);
        w->mHID_API->removeEventFilter(&closer);
        // Without a popup it only says true.
        QVERIFY(w->closeTransientPopup());
        QVERIFY(!w->popup);
    }

    // Afterwards the mask is what the busy overlay wants when the dialog closes: as found, or as a
    // busy hold that began or ended while the dialog was up left it. Under the dialog it stays, without
    // text, whatever the overlay asks.
    void maskAfterAMessage_data()
    {
        QTest::addColumn<int>("before"); // 0 none, 1 spinner, 2 download text
        QTest::addColumn<int>("during"); // -1 nothing, 0 hidden, 1 spinner, 2 download text
        QTest::newRow("no overlay") << 0 << -1;
        QTest::newRow("busy") << 1 << -1;
        QTest::newRow("busy with text") << 2 << -1;
        QTest::newRow("busy ends under the dialog") << 1 << 0;
        QTest::newRow("download ends under the dialog") << 2 << 0;
        QTest::newRow("busy begins under the dialog") << 0 << 1;
        QTest::newRow("download begins under the dialog") << 0 << 2;
    }

    void maskAfterAMessage()
    {
        QFETCH(int, before);
        QFETCH(int, during);
        // A value of 1 shows the spinner (argument true) and 2 shows the mask with download text
        // (argument false).
        if (before)
            w->on_Show_busy_Status(before == 1);
        ModalAnswerer answerer;
        // textDuring starts true, so it passes only if the callback really saw the mask without
        // text.
        bool maskDuring = false, textDuring = true;
        answerer.forClass("QDottomMessgDlg").run([&](QWidget *d) {
            // A value of -1 leaves the overlay alone. Otherwise the overlay is hidden or shown
            // while the dialog is up.
            if (during == 0)
                w->on_Hide_busy_Status();
            else if (during > 0)
                w->on_Show_busy_Status(during == 1);
            maskDuring = w->mMaskGrayLabel->isVisibleTo(w.get());
            textDuring = w->mMaskGrayLabel->mShowText;
            static_cast<QDottomMessgDlg *>(d)->yesButton()->click();
        });
        w->showMessageBox(QColor(0, 169, 224), QStringLiteral("Mask"), true);
        QVERIFY(maskDuring);
        QVERIFY(!textDuring);
        // The expected state is the last one asked for. For example, "busy ends under the dialog"
        // gives before 1 and during 0, so after is 0 and the mask must be hidden. "download begins
        // under the dialog" gives before 0 and during 2, so after is 2 and the mask must be
        // visible with text.
        const int after = during < 0 ? before : during;
        QCOMPARE(w->mMaskGrayLabel->isVisibleTo(w.get()), after != 0);
        if (after)
            QCOMPARE(w->mMaskGrayLabel->mShowText, after == 2);
        // The overlay is hidden so the next row starts from no overlay.
        w->on_Hide_busy_Status();
    }

    // A message that arrives while another dialog is being built (a device's message during the first
    // one's build wait) gets its own dialog at once, and the first is shown after it. Each call keeps
    // its own mask state: once both are answered the mask is what the busy overlay wants, whether the
    // overlay was up before, ended under the dialogs, or was never asked for.
    void nestedMessageLeavesTheMaskToTheBusyOverlay_data()
    {
        QTest::addColumn<int>("before"); // 0 none, 1 spinner, 2 download text
        QTest::addColumn<bool>("endsInside"); // the overlay is hidden while the inner dialog is up
        QTest::newRow("no overlay") << 0 << false;
        QTest::newRow("busy") << 1 << false;
        QTest::newRow("busy with text") << 2 << false;
        QTest::newRow("busy ends under the dialogs") << 1 << true;
    }

    void nestedMessageLeavesTheMaskToTheBusyOverlay()
    {
        QFETCH(int, before);
        QFETCH(bool, endsInside);
        if (before)
            w->on_Show_busy_Status(before == 1);
        MessageWatcher watcher;
        bool nested = false, maskUnderInner = false;
        // onShown runs for each dialog the watcher sees. texts.size() == 1 means the inner dialog
        // is the one up, so the overlay ends under it only.
        watcher.onShown = [&] {
            if (endsInside && watcher.texts.size() == 1)
                w->on_Hide_busy_Status();
            // The OR keeps a true seen under the inner dialog, even when the outer dialog later
            // shows.
            maskUnderInner = maskUnderInner || w->mMaskGrayLabel->isVisibleTo(w.get());
        };
        // Fires inside the first dialog's build wait, before it holds the popup slot.
        QTimer::singleShot(0, w.get(), [&] {
            // nested is true only if the popup slot was still empty when the device message came
            // in.
            nested = !w->popup;
            w->on_CloroMessgBox(QStringLiteral("Inner"));
        });
        w->showMessageBox(QColor(178, 179, 180), QStringLiteral("Outer"), true);
        QVERIFY(nested);
        // The inner message must show first and the outer one after it.
        QCOMPARE(watcher.texts, (QStringList{QStringLiteral("Inner"), QStringLiteral("Outer")}));
        QVERIFY(maskUnderInner);
        QVERIFY(!w->popup);
        // For example, before 1 with endsInside false expects a visible mask without text, while
        // endsInside true expects no mask.
        const bool busy = before && !endsInside;
        QCOMPARE(w->mMaskGrayLabel->isVisibleTo(w.get()), busy);
        if (busy)
            QCOMPARE(w->mMaskGrayLabel->mShowText, before == 2);
        // A later message still works and leaves the mask as the overlay wants it.
        ModalAnswerer answerer;
        // A fresh answerer clicks But_Yes on the later dialog, showing that the nested pair left
        // the message path usable.
        answerer.forClass("QDottomMessgDlg").clickButton(QStringLiteral("But_Yes"));
        QVERIFY(w->showMessageBox(QColor(0, 169, 224), QStringLiteral("Later"), false));
        QCOMPARE(w->mMaskGrayLabel->isVisibleTo(w.get()), busy);
        // Hiding the overlay must now also hide the mask; nothing from the dialogs may keep it up.
        w->on_Hide_busy_Status();
        QVERIFY(!w->mMaskGrayLabel->isVisibleTo(w.get()));
    }

    void errorCodes()
    {
        // 0: always the success notice.
        MainWidget::errorMessage(true, 0);
        QVERIFY(QLR_PopWidget::current());
        QCOMPARE(QLR_PopWidget::current()->title(), QStringLiteral("Success"));
        QCOMPARE(QLR_PopWidget::current()->text(), QStringLiteral("Change Success"));
        // Each notice is deleted so the next check reads a fresh QLR_PopWidget::current().
        delete QLR_PopWidget::current();
        // 1 without clog: the failure notice.
        w->on_ErrorMessgeBox(false, 1);
        QVERIFY(QLR_PopWidget::current());
        QCOMPARE(QLR_PopWidget::current()->title(), QStringLiteral("failed"));
        QCOMPARE(QLR_PopWidget::current()->text(),
                 QStringLiteral("If the device is disconnected or hibernated, activate the device"));
        delete QLR_PopWidget::current();
        // 3 with clog: a grey one-button dialog.
        ModalAnswerer answerer;
        QString text, style;
        bool cancelShown = true;
        // Code 3 with clog opens a modal dialog, so its label, style sheet and cancel visibility
        // are captured before it is answered.
        answerer.forClass("QDottomMessgDlg").run([&](QWidget *d) {
            auto *dlg = static_cast<QDottomMessgDlg *>(d);
            text = dlg->messageLabel()->text();
            style = dlg->styleSheet();
            cancelShown = dlg->cancelButton()->isVisibleTo(dlg);
            dlg->yesButton()->click();
        });
        w->on_ErrorMessgeBox(true, 3);
        QVERIFY(answerer.acted());
        QCOMPARE(text, QStringLiteral("Offline, please link"));
        // The grey is recognised by the colour text in the dialog's style sheet.
        QVERIFY(style.contains(QStringLiteral("rgb(178, 179, 180)")));
        QVERIFY(!cancelShown);
        // Codes outside the table, and 4, show nothing.
        w->on_ErrorMessgeBox(true, 4);
        w->on_ErrorMessgeBox(false, 9);
        // Neither call may leave a notice or a popup behind.
        QVERIFY(!QLR_PopWidget::current());
        QVERIFY(!w->popup);
    }

    void hintSizes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QSize>("size");
        // Every row's height is 50. In the widths, each non-CJK character counts 8 pixels with a
        // floor of 40 (7 digits give 56, 12 letters give 96). A character up to U+9FA5 makes the
        // width 65; U+9FA6 counts as Latin again.
        QTest::newRow("3 Latin") << QStringLiteral("abc") << QSize(40, 50);
        QTest::newRow("2 Chinese") << QStringLiteral("中文") << QSize(65, 50);
        QTest::newRow("3 Latin 2 Chinese") << QStringLiteral("abc中文") << QSize(65, 50);
        QTest::newRow("12 Latin") << QStringLiteral("abcdefghijkl") << QSize(96, 50);
        QTest::newRow("digits are not CJK") << QStringLiteral("1234567") << QSize(56, 50);
        QTest::newRow("last CJK code point") << QString(QChar(0x9FA5)) << QSize(65, 50);
        QTest::newRow("past the range") << QString(QChar(0x9FA6)) << QSize(40, 50);
    }

    void hintSizes()
    {
        QFETCH(QString, text);
        QFETCH(QSize, size);
        // The static size rule is checked first, then the hint that showInfotext really puts up.
        QCOMPARE(infotext::hintSize(text), size);
        w->showInfotext(text);
        auto *hint = qobject_cast<infotext *>(w->popup.data());
        QVERIFY(hint);
        // At least that size, and wider where the text in the hint's font needs it.
        QCOMPARE(hint->height(), size.height());
        QVERIFY(hint->width() >= size.width());
        // The hint must be wider than the text as measured in its own font, and its size must
        // equal fittedSize for that text.
        QVERIFY(hint->width() > hint->fontMetrics().horizontalAdvance(text));
        QCOMPARE(hint->size(), hint->fittedSize(text));
        // The middle of its bottom edge at the cursor, unless that would put it off the screen.
        const QPoint cursor = QCursor::pos();
        const QRect area = QGuiApplication::screenAt(cursor)->availableGeometry();
        // The centred place puts the middle of the hint's bottom edge on the cursor. It is used
        // only when that rectangle fits the screen; otherwise the hint must still lie wholly on
        // screen.
        const QPoint centred(cursor.x() - hint->width() / 2, cursor.y() - hint->height());
        if (area.contains(QRect(centred, hint->size())))
            QCOMPARE(hint->pos(), centred);
        else
            QVERIFY(area.contains(hint->geometry()));
        QCOMPARE(hint->pos(), infotext::placeFor(hint->size(), cursor));
        // A second hint while one is up does nothing.
        w->showInfotext(QStringLiteral("other"));
        // The second call must leave the same hint in the slot.
        QCOMPARE(w->popup.data(), static_cast<QWidget *>(hint));
        // The retry waits for the fade-in to reach full alpha before closing, so closing is tested
        // on a fully shown hint.
        QTRY_COMPARE(hint->alpha(), 255);
        w->closeTransientPopup();
        QVERIFY(!w->popup);
    }

    // A hint near a screen edge stays whole on the screen; elsewhere it is centred above the cursor.
    void hintPlaces_data()
    {
        QTest::addColumn<QPoint>("fromCorner");
        QTest::addColumn<QPoint>("offset");
        const QSize hint(120, 50);
        // The offsets are from the cursor to the hint's top-left for a 120x50 hint. The middle row
        // centres it: -60 is half the width and -50 the full height. At 20 from the left, the
        // centred x would be -40 off screen, so the hint is pushed to the edge, giving -20. At 10
        // from the right, the offset is -110 so the right edge stays on screen. At 10 from the
        // top, the y offset is -10.
        QTest::newRow("middle") << QPoint(300, 300) << QPoint(-60, -50);
        QTest::newRow("left edge") << QPoint(20, 300) << QPoint(-20, -50);
        QTest::newRow("on the left edge") << QPoint(0, 300) << QPoint(0, -50);
        QTest::newRow("right edge") << QPoint(-10, 300) << QPoint(-(hint.width() - 10), -50);
        QTest::newRow("top edge") << QPoint(300, 10) << QPoint(-60, -10);
        QTest::newRow("top-left corner") << QPoint(5, 5) << QPoint(-5, -5);
    }

    void hintPlaces()
    {
        QFETCH(QPoint, fromCorner);
        QFETCH(QPoint, offset);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // Negative x counts from the right edge.
        const QPoint cursor(fromCorner.x() < 0 ? area.left() + area.width() + fromCorner.x() : area.left() + fromCorner.x(),
                            area.top() + fromCorner.y());
        const QSize size(120, 50);
        const QPoint at = infotext::placeFor(size, cursor);
        QCOMPARE(at, cursor + offset);
        // Every row must also keep the whole hint inside the available area.
        QVERIFY(area.contains(QRect(at, size)));
    }

    void noticePlacesAndSizes_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("flush");
        // The text is length copies of '8'. A 4-character text gives a 270-wide notice that is not
        // flush; 18 characters stay 270 wide but sit flush; 20 characters widen it to 300.
        QTest::newRow("1600") << 4 << 270 << false;
        QTest::newRow("18 characters") << 18 << 270 << true;
        QTest::newRow("20 characters") << 20 << 300 << true;
    }

    void noticePlacesAndSizes()
    {
        QFETCH(int, length);
        QFETCH(int, width);
        QFETCH(bool, flush);
        const QRect screen = cursorScreen();
        w->showPopMessage(QStringLiteral("DPI"), QString(length, QLatin1Char('8')));
        QLR_PopWidget *notice = QLR_PopWidget::current();
        QVERIFY(notice);
        QCOMPARE(notice->size(), QSize(width, 50));
        if (flush)
            QCOMPARE(notice->pos(),
                     QPoint(screen.right() - width - 9, screen.top() + screen.height() - 50));
        else
            QCOMPARE(notice->pos(), QPoint(screen.right() - 279, screen.bottom() - 109));
        QCOMPARE(notice->title(), QStringLiteral("DPI"));
    }

    void noticeIsReusedAndGoesAway()
    {
        w->showPopMessage(QStringLiteral("DPI"), QStringLiteral("1600"));
        QPointer<QLR_PopWidget> first = QLR_PopWidget::current();
        QTest::qWait(300);
        // After 300 ms the notice is expected to have started shrinking.
        QVERIFY(first->shrink() > 0);
        // A second message while the notice is up must reuse the same widget, take the new text
        // and reset the shrink to 0.
        w->showPopMessage(QStringLiteral("DPI"), QStringLiteral("3200"));
        QCOMPARE(QLR_PopWidget::current(), first.data());
        QCOMPARE(first->text(), QStringLiteral("3200"));
        QCOMPARE(first->shrink(), quint16(0));
        // 270 pixels at 6 per 20 ms tick: gone after about 920 ms.
        QTRY_VERIFY_WITH_TIMEOUT(!first, 3000);
        QVERIFY(!QLR_PopWidget::current());
    }

    void inputDialogStartsEmptyAndCancelGivesNothing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("how"); // 0 confirm, 1 cancel, 2 Escape
        QTest::addColumn<QString>("result");
        QTest::newRow("confirm") << QStringLiteral("Macro 1") << 0 << QStringLiteral("Macro 1");
        QTest::newRow("confirm empty") << QString() << 0 << QString();
        QTest::newRow("cancel") << QStringLiteral("typed") << 1 << QString();
        QTest::newRow("Escape") << QStringLiteral("typed") << 2 << QString();
    }

    void inputDialogStartsEmptyAndCancelGivesNothing()
    {
        QFETCH(QString, typed);
        QFETCH(int, how);
        QFETCH(QString, result);
        ModalAnswerer answerer;
        // startText starts as "?" so the empty check proves the edit was really cleared when the
        // dialog opened.
        QString startText = QStringLiteral("?"), prompt;
        // The prompt dialog is matched by the class name QDialog, and the callback treats it as
        // Vortan::QInputDialog.
        answerer.forClass("QDialog").run([&](QWidget *d) {
            auto *dlg = static_cast<Vortan::QInputDialog *>(d);
            startText = dlg->inputEdit()->text();
            prompt = dlg->promptLabel()->text();
            dlg->inputEdit()->setText(typed);
            if (how == 0)
                dlg->findChild<QPushButton *>(QStringLiteral("But_Confirm"))->click();
            else if (how == 1)
                dlg->findChild<QPushButton *>(QStringLiteral("But_Concel"))->click();
            else
                QTest::keyClick(dlg, Qt::Key_Escape);
        });
        // Cancel and Escape must give an empty string even when text was typed; confirming with an
        // empty field also gives empty.
        QCOMPARE(Vortan::QInputDialog::getText(QStringLiteral("Name?")), result);
        QVERIFY(answerer.acted());
        QVERIFY(startText.isEmpty());
        QCOMPARE(prompt, QStringLiteral("Name?"));
        // The shared prompt instance is expected to keep the object name "QInputDialog".
        QCOMPARE(Vortan::QInputDialog::instance()->objectName(), QStringLiteral("QInputDialog"));
    }

    void inputDialogFollowsLanguageSwitch()
    {
        // The one prompt dialog lives for the whole run: after a switch its buttons speak the new
        // language, like every other text taken from the table.
        QXM_Process *table = languageTableInstance();
        // The fixture runs in English.
        const uchar before = 1;
        const uchar other = 0;
        QStringList seen;
        // The same prompt is opened once per language, and each time the confirm and cancel texts
        // are recorded before cancelling.
        for (const uchar lan : {before, other}) {
            table->setLanguage(lan);
            ModalAnswerer answerer;
            answerer.forClass("QDialog").run([&](QWidget *d) {
                seen << d->findChild<QPushButton *>(QStringLiteral("But_Confirm"))->text()
                     << d->findChild<QPushButton *>(QStringLiteral("But_Concel"))->text();
                d->findChild<QPushButton *>(QStringLiteral("But_Concel"))->click();
            });
            Vortan::QInputDialog::getText(QStringLiteral("Name?"));
            QVERIFY(answerer.acted());
        }
        // The expected texts are ids 1 and 2 read from the table in the other language, after
        // which the fixture language is restored.
        table->setLanguage(other);
        const QStringList expected{table->codeById(1), table->codeById(2)};
        table->setLanguage(before);
        QCOMPARE(seen.size(), 4);
        // The first pair, taken in the fixture language, must differ from the other language's
        // texts, and the second pair must equal them.
        QVERIFY(seen.mid(0, 2) != expected);
        QCOMPARE(seen.mid(2, 2), expected);
    }

    void inputDialogCopy()
    {
        // Confirm with an empty field keeps it open; then a name is taken.
        ModalAnswerer answerer;
        bool openAfterEmptyConfirm = false;
        // The first confirm, with an empty field, must leave the dialog visible; the second
        // confirm, after "Cfg" is typed, closes it.
        answerer.forClass("QInputDialogCopy").run([&](QWidget *d) {
            auto *confirm = d->findChild<QPushButton *>(QStringLiteral("But_Confirm"));
            confirm->click();
            openAfterEmptyConfirm = d->isVisible();
            d->findChild<QLineEdit *>(QStringLiteral("InputEdit"))->setText(QStringLiteral("Cfg"));
            confirm->click();
        });
        {
            // Constructing QInputDialogCopy shows it modally, so the answerer acts during
            // construction and text() holds the result afterwards. Each dialog lives in its own
            // block so it is gone before the next answerer is armed.
            QInputDialogCopy dialog;
            QCOMPARE(dialog.text(), QStringLiteral("Cfg"));
        }
        QVERIFY(openAfterEmptyConfirm);

        ModalAnswerer cancel;
        cancel.forClass("QInputDialogCopy")
            .typeAndClick(QStringLiteral("InputEdit"), QStringLiteral("x"), QStringLiteral("But_Concel"));
        {
            // Typing "x" and then cancelling must leave the result empty.
            QInputDialogCopy dialog;
            QVERIFY(dialog.text().isEmpty());
        }
        ModalAnswerer escape;
        escape.forClass("QInputDialogCopy").run([](QWidget *d) {
            d->findChild<QLineEdit *>(QStringLiteral("InputEdit"))->setText(QStringLiteral("y"));
            QTest::keyClick(d, Qt::Key_Escape);
        });
        {
            // Escape must also leave the result empty, even after "y" was typed.
            QInputDialogCopy dialog;
            QVERIFY(dialog.text().isEmpty());
        }
        QVERIFY(escape.acted());
    }
};

VORTAN_TEST_MAIN(TestMessages)
#include "tst_messages.moc"
