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
#include <QPainter>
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
