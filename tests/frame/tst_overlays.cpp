/*
 * A Qt Test suite for MainWidget's overlays: the gray mask and the spinner dialog of the busy
 * overlay, KeepBusyGuard, the background fade, the title bar, the connect placeholder, widgets
 * that follow a language switch, the drag ghost and the dark veil. One window is shared across
 * tests. cleanup() clears mKeepBusy, hides the busy overlay and switches back to language 1, so
 * each test starts without an overlay and in the fixture language.
 */
#include "TestSupport.h"

#include "base/CommonHelpers.h"
#include "base/KeepBusyGuard.h"
#include "MainWidget.h"
#include "QCaroonMaskLabel.h"
#include "QDarkScreenWidget.h"
#include "QLStylRadioButton.h"
#include "QLabelThread.h"
#include "QMaskGrayLabel.h"
#include "QMlanguageLabel.h"
#include "QTextAndpictue.h"
#include "QTitleWin.h"
#include "QWaitGifWidget.h"
#include "QWaitLabel.h"
#include "QWaitingAnimationDlg.h"
#include "base/QXM_Process.h"
#include "platform/Clock.h"

#include <QCursor>
#include <QLabel>
#include <QPushButton>
#include <QSettings>

class TestOverlays : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestSupport::TestInstall> install;
    std::unique_ptr<MainWidget> w;

    // The check uses visibility relative to the window, so it reflects the mask's own state and
    // does not depend on whether the window itself is shown.
    bool maskShown() { return w->mMaskGrayLabel->isVisibleTo(w.get()); }

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall({QStringLiteral("LingualDir")}));
        QVERIFY(install->isValid());
        QSettings ini(appDirPath() + QStringLiteral("/data.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("system/Languageindex"), 1);
        ini.sync();
        Clock::setScale(0.05);
        w.reset(new MainWidget);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }

    void cleanupTestCase()
    {
        w.reset();
    }

    void cleanup()
    {
        w->mKeepBusy = false;
        w->on_Hide_busy_Status();
        // A test that switched the table to language 0 would otherwise leave later texts in that
        // language.
        languageTableInstance()->setLanguage(1);
        QTest::qWait(10);
    }

    void maskWithTextTwiceThenHide()
    {
        // Argument false shows the mask with text and no spinner. Calling it twice must still need
        // only one hide.
        w->on_Show_busy_Status(false);
        w->on_Show_busy_Status(false);
        QVERIFY(maskShown());
        QVERIFY(w->mMaskGrayLabel->mShowText);
        QVERIFY(!w->mWaitingAnimationDlg);
        w->on_Hide_busy_Status();
        QVERIFY(!maskShown());
        QVERIFY(!w->mWaitingAnimationDlg);
    }

    void spinnerIsSingleAndTextCanJoinIt()
    {
        // The default call shows the spinner without mask text.
        w->on_Show_busy_Status();
        QPointer<QWaitingAnimationDlg> first = w->mWaitingAnimationDlg;
        QVERIFY(first);
        QVERIFY(!w->mMaskGrayLabel->mShowText);
        // Argument true keeps the same spinner. Argument false then adds text to the mask without
        // replacing the spinner.
        w->on_Show_busy_Status(true);
        QCOMPARE(w->mWaitingAnimationDlg, first);
        w->on_Show_busy_Status(false);
        QCOMPARE(w->mWaitingAnimationDlg, first);
        QVERIFY(w->mMaskGrayLabel->mShowText);
        w->on_Hide_busy_Status();
        QVERIFY(!w->mWaitingAnimationDlg);
        // Both tickers have stopped and the spinner goes from the event loop.
        QTRY_VERIFY(!first);
    }

    void keepBusyHoldsTheOverlay()
    {
        w->on_Show_busy_Status(true);
        {
            // While the guard holds mKeepBusy, a hide request must leave both the mask and the
            // spinner up.
            KeepBusyGuard guard(w->mKeepBusy);
            w->on_Hide_busy_Status();
            QVERIFY(maskShown());
            QVERIFY(w->mWaitingAnimationDlg);
        }
        w->on_Hide_busy_Status();
        QVERIFY(!maskShown());
        QVERIFY(!w->mWaitingAnimationDlg);
        // The guard also works from another thread, as the reset task holds it.
        w->on_Show_busy_Status(false);
        std::atomic<bool> held{false}, release{false};
        std::unique_ptr<QThread> worker(QThread::create([&] {
            // The worker takes the guard through the main-window instance and polls release every
            // 5 ms, so the hold lasts until the main thread lets it go.
            KeepBusyGuard guard(GETMAININSTANCE());
            held = true;
            while (!release)
                QThread::msleep(5);
        }));
        worker->start();
        QTRY_VERIFY(held);
        w->on_Hide_busy_Status();
        QVERIFY(maskShown());
        release = true;
        // The bounded wait keeps a stuck worker from hanging the run.
        QVERIFY(worker->wait(5000));
        w->on_Hide_busy_Status();
        QVERIFY(!maskShown());
    }

    void spinnerTurnsAndFollowsThePointer()
    {
        QCursor::setPos(QPoint(300, 200));
        w->on_Show_busy_Status(true);
        QWaitingAnimationDlg *dlg = w->mWaitingAnimationDlg;
        QVERIFY(dlg->thread()->isRunning());
        QVERIFY(dlg->waitLabel()->thread()->isRunning());
        // An angle of at least 30 shows the label's ticker is turning it.
        QTRY_VERIFY(dlg->waitLabel()->angle() >= 30);
        QCursor::setPos(QPoint(500, 400));
        // The spinner is expected to follow the cursor at an offset of 10 pixels right and down.
        QTRY_COMPARE(dlg->pos(), QCursor::pos() + QPoint(10, 10));
        QPointer<QLabelThread> ticker = dlg->thread();
        QPointer<QLabelThread> labelTicker = dlg->waitLabel()->thread();
        w->on_Hide_busy_Status();
        // A ticker may already be deleted, which also counts as stopped.
        QVERIFY(!ticker || !ticker->isRunning());
        QVERIFY(!labelTicker || !labelTicker->isRunning());
    }

    void maskCoversAMaximisedWindow()
    {
        w->on_Show_busy_Status(false);
        w->showMaximized();
        QTest::qWait(20);
        w->mMaskGrayLabel->repaint();
        // The mask must match the backdrop both maximised and restored; each 20 ms wait lets the
        // new window state apply before the comparison.
        QCOMPARE(w->mMaskGrayLabel->size(), w->backdrop()->size());
        w->showNormal();
        QTest::qWait(20);
        w->mMaskGrayLabel->repaint();
        QCOMPARE(w->mMaskGrayLabel->size(), w->backdrop()->size());
    }

    void fadeRunsOnceAndEnds()
    {
        w->fadeOutBackground(300);
        QPointer<QCaroonMaskLabel> fade = caroonMaskInstance();
        QVERIFY(fade);
        QVERIFY(fade->isVisible());
        QCOMPARE(fade->parentWidget(), w->backdrop());
        // A new fade starts at opacity 0.25, covering the backdrop and parented to it.
        QCOMPARE(fade->mOpacity, 0.25f);
        QCOMPARE(fade->size(), w->backdrop()->size());
        // A new fade while one runs restarts the same overlay.
        QTest::qWait(12);
        w->fadeOutBackground(300);
        // A second fade 12 ms later must reuse the overlay and reset its opacity to 0.25. It is
        // then expected to delete itself, after which no instance remains.
        QCOMPARE(caroonMaskInstance(), fade.data());
        QCOMPARE(fade->mOpacity, 0.25f);
        QTRY_VERIFY(!fade);
        QVERIFY(!caroonMaskInstance());
    }

    void fadeOverlayDiesWithItsParent()
    {
        auto *page = new QWidget;
        page->resize(200, 100);
        page->show();
        fadeOutWidget(page);
        QVERIFY(caroonMaskInstance());
        delete page;
        // Deleting the page must clear the fade instance, so no stale pointer remains.
        QVERIFY(!caroonMaskInstance());
    }

    void titleBarCanBeDisabled()
    {
        w->setTitleEnabled(false);
        QVERIFY(!w->titleWidget()->isEnabled());
        w->setTitleEnabled(true);
        QVERIFY(w->titleWidget()->isEnabled());
        // Hiding the title icon is expected to hide the title bar's menu button.
        titleWinInstance()->setTitleiconHidden(true);
        QVERIFY(w->titleWidget()->menuButton()->isHidden());
        titleWinInstance()->setTitleiconHidden(false);
        QVERIFY(!w->titleWidget()->menuButton()->isHidden());
    }

    void placeholderShowsTextAndPulses()
    {
        QWaitGifWidget placeholder;
        QCOMPARE(placeholder.textLabel()->text(), QStringLiteral("Please connect the device"));
        QVERIFY(placeholder.textLabel()->styleSheet().contains(QStringLiteral("255, 255, 255")));
        // The placeholder must have no QWaitLabel children.
        QTRY_COMPARE(placeholder.findChildren<QWaitLabel *>().size(), 0);
        placeholder.show();
        // Once shown, its grey level is expected to climb past 120, with the text colour set as an
        // rgb style.
        QTRY_VERIFY(placeholder.grey() > 120);
        QVERIFY(placeholder.textLabel()->styleSheet().startsWith(QStringLiteral("color: rgb(")));
        // It turns back down after passing 240.
        QTRY_VERIFY_WITH_TIMEOUT(placeholder.grey() >= 242, 3000);
        QTRY_VERIFY_WITH_TIMEOUT(placeholder.grey() < 200, 3000);
        // In language 0 the text must come from id 150 and differ from the English default.
        languageTableInstance()->setLanguage(0);
        placeholder.RefreshLangual();
        QCOMPARE(placeholder.textLabel()->text(), languageTableInstance()->codeById(150));
        QVERIFY(placeholder.textLabel()->text() != QStringLiteral("Please connect the device"));
    }

    void languageWidgetsFollowSwitches()
    {
        QMlanguageLabel own, byId;
        own.setText(QStringLiteral("fixed"));
        // A label given no text id keeps its own text across switches, while textId 250 takes the
        // table's text.
        byId.textId = 250;
        QLStylRadioButton radio;
        radio.setText(QStringLiteral("Keys"));
        radio.textId = 201;
        languageTableInstance()->setLanguage(0);
        emit languageTableInstance()->LanguageChange();
        QCOMPARE(own.text(), QStringLiteral("fixed"));
        QCOMPARE(byId.text(), languageTableInstance()->codeById(250));
        QCOMPARE(radio.text(), languageTableInstance()->codeById(201));
        languageTableInstance()->setLanguage(1);
        emit languageTableInstance()->LanguageChange();
        // Back in language 1, id 250 reads "disabled" and the radio button's id 201 reads "Keys".
        QCOMPARE(byId.text(), QStringLiteral("disabled"));
        QCOMPARE(radio.text(), QStringLiteral("Keys"));
        QCOMPARE(radio.cursor().shape(), Qt::PointingHandCursor);
    }

    void dragGhostSizes()
    {
        QTextAndpictue ghost(w.get());
        // The ghost starts at 200x60. Kind 0 with text becomes 90x30, and kind 2 with a 30x30
        // pixmap plus text becomes 120x30.
        QCOMPARE(ghost.size(), QSize(200, 60));
        ghost.setDragKind(0);
        ghost.setDragText(QStringLiteral("Ctrl+C"));
        QCOMPARE(ghost.size(), QSize(90, 30));
        ghost.setDragKind(2);
        ghost.setDragPixmapText(QPixmap(30, 30), QStringLiteral("Ctrl+C"));
        QCOMPARE(ghost.size(), QSize(120, 30));
        QCOMPARE(ghost.mKind, uchar(2));
        // Painting both kinds, and an empty text, is safe.
        ghost.grab();
        ghost.setDragKind(0);
        ghost.setDragText(QString());
        ghost.grab();
    }

    void veilIsSingleAndRecreated()
    {
        // Hiding with no veil shown must leave no instance.
        QDarkScreenWidget::UnDisp(); // nothing to do
        QVERIFY(!QDarkScreenWidget::instance());
        QWidget page;
        page.resize(320, 240);
        page.show();
        QDarkScreenWidget::Disp(&page);
        QPointer<QDarkScreenWidget> first = QDarkScreenWidget::instance();
        QVERIFY(first && first->isVisible());
        // The veil covers its parent from (0, 0) at the parent's full size, and a second Disp on
        // the same page reuses it.
        QCOMPARE(first->geometry(), QRect(0, 0, 320, 240));
        QDarkScreenWidget::Disp(&page);
        QCOMPARE(QDarkScreenWidget::instance(), first.data());
        QDarkScreenWidget::UnDisp();
        QVERIFY(!QDarkScreenWidget::instance());
        QTRY_VERIFY(!first);
        QDarkScreenWidget::Disp(&page);
        QVERIFY(QDarkScreenWidget::instance());
        // The new veil is either a different object or the old one is already gone.
        QVERIFY(QDarkScreenWidget::instance() != first.data() || !first);
        {
            QWidget other;
            // The veil moves to a short-lived widget. When that widget leaves scope, it is deleted
            // along with its child veil.
            QDarkScreenWidget::UnDisp();
            QDarkScreenWidget::Disp(&other);
        }
        // Its parent took it along: the pointer is not left dangling.
        QVERIFY(!QDarkScreenWidget::instance());
    }
};

VORTAN_TEST_MAIN(TestOverlays)
#include "tst_overlays.moc"
