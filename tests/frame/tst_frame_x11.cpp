#include "TestSupport.h"
#include "ModalAnswerer.h"
#include "X11Close.h"

#include "base/CommonHelpers.h"
#include "MainWidget.h"
#include "QDottomMessgDlg.h"
#include "QLeftMenuPop.h"
#include "QTitleWin.h"
#include "QWaitingAnimationDlg.h"
#include "InerWidget.h"
#include "QGlobalSetWidget.h"
#include "TrayIcon.h"
#include "platform/Clock.h"

#include <QLabel>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>

// Under a real X server: one screenshot per view of the frame, for people to look at, and the
// window system's own close.
class TestFrameX11 : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestSupport::TestInstall> install;
    std::unique_ptr<MainWidget> w;

    // The window with the top-level overlays (dialog, spinner) drawn where they stand.
    bool saveComposite(const QString &name, const QList<QWidget *> &overlays = {})
    {
        QPixmap shot = w->grab();
        {
            QPainter painter(&shot);
            for (QWidget *overlay : overlays) {
                if (overlay && overlay->isVisible())
                    painter.drawPixmap(overlay->geometry().topLeft() - w->geometry().topLeft(),
                                       overlay->grab());
            }
        }
        QLabel label;
        label.setAttribute(Qt::WA_TranslucentBackground);
        label.setPixmap(shot);
        label.resize(shot.size());
        return TestSupport::saveScreenshot(&label, name);
    }

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall(
            {QStringLiteral("LingualDir"), QStringLiteral("SysBuild.ini")}));
        QVERIFY(install->isValid());
        QSettings ini(appDirPath() + QStringLiteral("/data.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("system/Languageindex"), 1);
        ini.sync();
        Clock::setScale(0.05);
        w.reset(new MainWidget);
        w->move(40, 40);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QTest::qWait(200);
    }

    void cleanupTestCase()
    {
        w.reset();
    }

    void mainWindow()
    {
        QVERIFY(saveComposite(QStringLiteral("frame_main_window")));
    }

    void menuOpen()
    {
        bool saved = false;
        QTimer::singleShot(400, [&] {
            saved = saveComposite(QStringLiteral("frame_menu_open"));
            leftMenuPopInstance()->exitButton()->click();
        });
        w->titleWidget()->menuButton()->click();
        QVERIFY(saved);
    }

    void settingsPage()
    {
        w->on_TabChangeGlobalSet();
        QTest::qWait(300);
        QVERIFY(saveComposite(QStringLiteral("frame_settings_page")));
        w->on_TabChangeHID_API();
    }

    void messageDialog()
    {
        ModalAnswerer answerer;
        bool saved = false;
        answerer.forClass("QDottomMessgDlg").after(400).run([&](QWidget *d) {
            saved = saveComposite(QStringLiteral("frame_message_dialog"), {d});
            static_cast<QDottomMessgDlg *>(d)->yesButton()->click();
        });
        QVERIFY(w->showMessageBox(QColor(0, 169, 224),
                                  QStringLiteral("Whether to restore default key Settings?"), false));
        QVERIFY(saved);
    }

    // The message dialog stands across the window, a third of its height down and as wide as it,
    // while the screen holds that. A window dragged by its title bar past an edge of the screen
    // used to take the dialog with it: past the right or bottom edge its buttons were out of reach,
    // and a question nobody could answer timed out as "no".
    void messageDialogStaysOnTheScreen_data()
    {
        QTest::addColumn<QPoint>("dragBy");
        QTest::newRow("held by the screen") << QPoint(0, 0);
        QTest::newRow("past the right edge") << QPoint(1360, 0);
        QTest::newRow("past the bottom edge") << QPoint(0, 700);
        QTest::newRow("past the left edge") << QPoint(-600, 0);
    }

    void messageDialogStaysOnTheScreen()
    {
        QFETCH(QPoint, dragBy);
        const QPoint home(40, 40);
        w->move(home);
        QTRY_COMPARE(w->pos(), home);
        QCOMPARE(w->size(), QSize(1100, 904));
        QWidget *title = w->titleWidget()->titleArea();
        const QPoint grip = title->mapTo(w.get(), QPoint(title->width() / 2, 20));
        if (!dragBy.isNull()) {
            QTest::mousePress(w->windowHandle(), Qt::LeftButton, Qt::NoModifier, grip);
            QTest::mouseMove(w->windowHandle(), grip + dragBy);
            QTRY_COMPARE(w->pos(), home + dragBy);
            // The pointer stayed on the grip, which moved with the window.
            QTest::mouseRelease(w->windowHandle(), Qt::LeftButton, Qt::NoModifier, grip);
        }
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();

        ModalAnswerer answerer;
        QRect dialogAt;
        QPoint yesAt;
        answerer.forClass("QDottomMessgDlg").after(300).run([&](QWidget *d) {
            auto *dlg = static_cast<QDottomMessgDlg *>(d);
            dialogAt = dlg->geometry();
            QPushButton *yes = dlg->yesButton();
            yesAt = yes->mapToGlobal(yes->rect().center());
            QTest::mouseClick(dlg->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              yes->mapTo(dlg, yes->rect().center()));
        });
        QVERIFY(w->showMessageBox(QColor(0, 169, 224),
                                  QStringLiteral("Whether to restore default key Settings?"), false));
        QVERIFY(screen.contains(dialogAt));
        QVERIFY(screen.contains(yesAt));
        QCOMPARE(dialogAt.width(), 1100);
        if (dragBy.isNull())
            QCOMPARE(dialogAt.topLeft(), QPoint(home.x(), home.y() + 904 / 3));

        w->move(home);
        QTRY_COMPARE(w->pos(), home);
    }

    void busyOverlay()
    {
        QCursor::setPos(w->geometry().center());
        w->on_Show_busy_Status(true);
        w->on_Show_busy_Status(false);
        QTest::qWait(300);
        QVERIFY(saveComposite(QStringLiteral("frame_busy_overlay"), {w->mWaitingAnimationDlg.data()}));
        w->on_Hide_busy_Status();
    }

    void windowSystemCloseEndsTheHub()
    {
        // With close to the tray on, the window system's close still ends the hub.
        w->mGlobalSetWidget->body()->closeToTray = true;
        QSignalSpy quit(w.get(), &MainWidget::W_Close);
        QVERIFY(sendWindowManagerClose(w->winId()));
        // Accepted at once: the window closes (the hub's event loop ends with its last window).
        QTRY_VERIFY(!w->isVisible());
        QCOMPARE(quit.count(), 1);
        QVERIFY(!trayIconInstance()->systemTrayIcon()->isVisible());
    }
};

VORTAN_TEST_MAIN(TestFrameX11)
#include "tst_frame_x11.moc"
