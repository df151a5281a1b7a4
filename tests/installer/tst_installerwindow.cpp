// The installer's window: the folder rule, the progress bar's steps, the frameless window's
// zones, folding, and the install road in process to its finished and failed states.

#include "InstallerTestSupport.h"

#include "BasicWindow.h"
#include "InstallBase.h"
#include "InstallerClock.h"
#include "Launcher.h"
#include "ProgressLabel.h"
#include "Registration.h"
#include "UserHome.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QWidget>
#include <QWindow>
#include <QtTest/QtTest>

#include <pwd.h>
#include <unistd.h>

using namespace InstallerTest;

namespace {

QPushButton *button(QWidget *w, const char *name)
{
    return w->findChild<QPushButton *>(QLatin1String(name));
}

void sendMouse(QWidget *w, QEvent::Type type, const QPoint &local, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, local, w->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

struct StartRecorder
{
    QStringList calls;
    StartRecorder()
    {
        Launcher::setStartHookForTests([this](const QString &program, const QString &dir) {
            calls << program << dir;
            return true;
        });
    }
    ~StartRecorder() { Launcher::setStartHookForTests(Launcher::StartHook()); }
};

} // namespace

class TestInstallerWindow : public QObject
{
    Q_OBJECT

private:
    QString m_payload;
    QString target() const { return homePath() + QStringLiteral("/VORTAN"); }

private slots:
    void initTestCase()
    {
        InstallerClock::setScale(0.01);
        m_payload = isolatedRoot() + QStringLiteral("/payload/VORTAN HUB_setup");
        QVERIFY(writeInstaller(m_payload, samplePayload()));
    }

    void init()
    {
        QDir(target()).removeRecursively();
        QFile::remove(Registration::uninstallRecordPath());
        QFile::remove(Registration::installedFilesPath());
        QDir(homePath() + QStringLiteral("/Desktop")).removeRecursively();
        QDir(homePath() + QStringLiteral("/.local/share/applications")).removeRecursively();
    }

    void brandFolder_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("expected");
        QTest::newRow("root") << "/" << "/VORTAN";
        QTest::newRow("plain") << "/home/u/apps" << "/home/u/apps/VORTAN";
        QTest::newRow("part VORTAN") << "/home/u/VORTAN/x" << "/home/u/VORTAN/x";
        QTest::newRow("other case") << "/home/u/vortan" << "/home/u/vortan/VORTAN";
        QTest::newRow("prefix only") << "/home/u/VORTANS" << "/home/u/VORTANS/VORTAN";
        QTest::newRow("doubled separators") << "/home//u/" << "/home/u/VORTAN";
    }
    void brandFolder()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, expected);
        QCOMPARE(InstallBase::appendBrandFolder(chosen), expected);
    }

    void progressSteps()
    {
        ProgressLabel bar;
        bar.resize(777, 40);
        QSignalSpy finished(&bar, &ProgressLabel::signalLoadFinished);

        bar.setProgress(0.1);
        int steps = 0;
        while (bar.isStepping()) {
            bar.updateGraph();
            ++steps;
        }
        QCOMPARE(steps, 4); // three steps of 0.04, then the tick that stops
        QVERIFY(qAbs(bar.currentProgress() - 0.12) < 1e-9);

        // Reports faster than the bar: it creeps on to the latest without stopping between.
        bar.setProgress(0.3);
        bar.updateGraph();
        bar.setProgress(0.6);
        while (bar.isStepping())
            bar.updateGraph();
        QVERIFY(bar.currentProgress() >= 0.6 && bar.currentProgress() < 0.64);
        QCOMPARE(finished.size(), 0);

        // A lower target only stops it; the fill never moves back.
        const double reached = bar.currentProgress();
        bar.setProgress(0.2);
        bar.updateGraph();
        QVERIFY(!bar.isStepping());
        QCOMPARE(bar.currentProgress(), reached);

        bar.setProgress(1.0);
        while (bar.isStepping())
            bar.updateGraph();
        QCOMPARE(bar.currentProgress(), 1.0);
        QCOMPARE(finished.size(), 1);
        // A full bar told 1.0 again says so again at the next tick.
        bar.setProgress(1.0);
        bar.updateGraph();
        QCOMPARE(finished.size(), 2);
    }

    void edgeZones_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("zone");
        QTest::newRow("top-left corner") << QPoint(3, 3) << int(BasicWindow::TopLeft);
        QTest::newRow("top") << QPoint(4, 0) << int(BasicWindow::Top);
        QTest::newRow("top-right") << QPoint(296, 3) << int(BasicWindow::TopRight);
        QTest::newRow("right") << QPoint(299, 100) << int(BasicWindow::Right);
        QTest::newRow("bottom-right") << QPoint(299, 199) << int(BasicWindow::BottomRight);
        QTest::newRow("bottom") << QPoint(150, 196) << int(BasicWindow::Bottom);
        QTest::newRow("bottom-left") << QPoint(0, 196) << int(BasicWindow::BottomLeft);
        QTest::newRow("left") << QPoint(3, 4) << int(BasicWindow::Left);
        QTest::newRow("inside") << QPoint(4, 4) << int(BasicWindow::None);
    }
    void edgeZones()
    {
        QFETCH(QPoint, point);
        QFETCH(int, zone);
        BasicWindow w;
        w.resize(300, 200);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The zones follow the size after a release.
        sendMouse(&w, QEvent::MouseButtonRelease, QPoint(100, 100), Qt::LeftButton, Qt::NoButton);
        QCOMPARE(w.edgeZoneAt(point), zone);
    }

    void dragMovesAndEdgeResizes()
    {
        BasicWindow w;
        w.setGeometry(100, 100, 300, 200);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        sendMouse(&w, QEvent::MouseButtonRelease, QPoint(1, 1), Qt::LeftButton, Qt::NoButton);

        // A left drag that starts on a border band moves the window while no zone was found.
        sendMouse(&w, QEvent::MouseButtonPress, QPoint(299, 100), Qt::LeftButton, Qt::LeftButton);
        QVERIFY(w.isPressed());
        sendMouse(&w, QEvent::MouseMove, QPoint(309, 120), Qt::NoButton, Qt::LeftButton);
        QTRY_COMPARE(w.pos(), QPoint(110, 120));
        sendMouse(&w, QEvent::MouseButtonRelease, QPoint(309, 120), Qt::LeftButton, Qt::NoButton);
        QVERIFY(!w.isPressed());

        // A move with the right button over the right band finds zone 4 ...
        sendMouse(&w, QEvent::MouseButtonPress, QPoint(298, 100), Qt::RightButton, Qt::RightButton);
        QVERIFY(!w.isPressed());
        sendMouse(&w, QEvent::MouseMove, QPoint(298, 100), Qt::NoButton, Qt::RightButton);
        QCOMPARE(w.edgeZone(), int(BasicWindow::Right));
        QCOMPARE(w.cursor().shape(), Qt::SizeHorCursor);
        sendMouse(&w, QEvent::MouseButtonRelease, QPoint(298, 100), Qt::RightButton, Qt::NoButton);
        // ... so the next left drag, wherever it starts, resizes the right edge; too narrow and
        // too low become 1000 x 800 at the window's place.
        sendMouse(&w, QEvent::MouseButtonPress, QPoint(50, 50), Qt::LeftButton, Qt::LeftButton);
        sendMouse(&w, QEvent::MouseMove, QPoint(60, 50), Qt::NoButton, Qt::LeftButton);
        QTRY_COMPARE(w.size(), QSize(1000, 800));
        QCOMPARE(w.pos(), QPoint(110, 120));
    }

    // Under a window manager the position Qt last heard of can lag behind where the manager put
    // the window: right after the start it read (0, 0) while the window stood centred, and the
    // first drag threw the window into the screen's corner (a resize with a zone found before, to
    // the corner's column). Events carry the window system's own positions: the pointer at global
    // (700, 300) over the window's point (146, 90) means the window stands at (554, 210).
    void dragFollowsWhereTheWindowSystemHasTheWindow()
    {
        InstallBase w(nullptr, m_payload);
        w.move(0, 0); // what Qt believes
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.pos(), QPoint(0, 0));
        const QPoint standing(554, 210); // where the window system has it
        const auto at = [&](const QPoint &local) { return standing + local; };
        const auto send = [&](QEvent::Type type, const QPoint &local, const QPoint &global, Qt::MouseButton button,
                              Qt::MouseButtons buttons) {
            QMouseEvent event(type, local, global, button, buttons, Qt::NoModifier);
            QApplication::sendEvent(&w, &event);
        };

        const QPoint onAnimation(146, 90);
        send(QEvent::MouseButtonPress, onAnimation, at(onAnimation), Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, onAnimation, at(onAnimation) + QPoint(10, 5), Qt::NoButton, Qt::LeftButton);
        QTRY_COMPARE(w.pos(), standing + QPoint(10, 5));
        send(QEvent::MouseButtonRelease, onAnimation, at(onAnimation) + QPoint(10, 5), Qt::LeftButton, Qt::NoButton);
        // The pointer passing over right after, in an event from before the window's last move
        // was carried out, does not put the window back.
        QMouseEvent late(QEvent::MouseMove, QPoint(300, 300), standing + QPoint(300, 300), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(w.windowHandle(), &late);
        QCOMPARE(w.pos(), standing + QPoint(10, 5));

        // The same with a zone found by a right-button move over the right band: the left drag
        // widens the window to 1000 at its own place.
        w.move(0, 0);
        QTRY_COMPARE(w.pos(), QPoint(0, 0));
        const QPoint rightBand(w.width() - 2, 200);
        send(QEvent::MouseButtonPress, rightBand, at(rightBand), Qt::RightButton, Qt::RightButton);
        send(QEvent::MouseMove, rightBand, at(rightBand), Qt::NoButton, Qt::RightButton);
        QCOMPARE(w.edgeZone(), int(BasicWindow::Right));
        send(QEvent::MouseButtonRelease, rightBand, at(rightBand), Qt::RightButton, Qt::NoButton);
        send(QEvent::MouseButtonPress, onAnimation, at(onAnimation), Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, onAnimation + QPoint(20, 0), at(onAnimation) + QPoint(20, 0), Qt::NoButton,
             Qt::LeftButton);
        QTRY_COMPARE(w.width(), 1000);
        QCOMPARE(w.height(), 580);
        QCOMPARE(w.pos(), standing);
        send(QEvent::MouseButtonRelease, onAnimation, at(onAnimation) + QPoint(20, 0), Qt::LeftButton, Qt::NoButton);
    }

    // Every resize of a window goes out with the position Qt holds for it, so with that position
    // left at (0, 0) a press on "自定义选项" unfolded the panel with the window thrown into the
    // screen's corner, and so did the fold. The pointer's events now tell Qt where the window
    // system has the window: a press before it acts, and the pointer passing over the window, so
    // that the keyboard's Space on the button keeps the window in place too.
    void unfoldingKeepsTheWindowWhereItStands()
    {
        InstallBase w(nullptr, m_payload);
        w.move(0, 0); // what Qt believes
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QWindow *win = w.windowHandle();
        const QPoint standing(554, 210); // where the window system has it
        const auto send = [&](QEvent::Type type, const QPoint &inWindow, Qt::MouseButton button,
                              Qt::MouseButtons buttons) {
            QMouseEvent event(type, inWindow, standing + inWindow, button, buttons, Qt::NoModifier);
            QApplication::sendEvent(win, &event);
        };
        const auto believe = [&](const QPoint &p) {
            w.move(p);
            QTRY_COMPARE(w.pos(), p);
        };
        QPushButton *custom = button(&w, "customBtn");
        const QPoint onCustom = custom->geometry().center();

        send(QEvent::MouseButtonPress, onCustom, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, onCustom, Qt::LeftButton, Qt::NoButton);
        QTRY_COMPARE(w.height(), 700);
        QCOMPARE(w.pos(), standing);
        QTRY_VERIFY(w.findChild<QWidget *>("customWidget")->isVisible());

        believe(QPoint(0, 0));
        const QPoint onCustomUnfolded = custom->geometry().center();
        send(QEvent::MouseButtonPress, onCustomUnfolded, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, onCustomUnfolded, Qt::LeftButton, Qt::NoButton);
        QTRY_COMPARE(w.height(), 580);
        QCOMPARE(w.pos(), standing);

        // The pointer passes over the animation; then the keyboard unfolds the panel.
        believe(QPoint(0, 0));
        send(QEvent::MouseMove, QPoint(300, 200), Qt::NoButton, Qt::NoButton);
        custom->setFocus();
        QTest::keyClick(custom, Qt::Key_Space);
        QTRY_COMPARE(w.height(), 700);
        QCOMPARE(w.pos(), standing);
    }

    // Minimised with the left button held (under a window manager), the window never hears the
    // release: X drops the pointer grab and the release goes elsewhere. The drag used to stay on,
    // so after the restore a drag with the right or middle button, which never moves the window,
    // moved it by the old press point.
    void aDragCutShortByMinimising()
    {
        InstallBase w(nullptr, m_payload);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QWindow *win = w.windowHandle();
        const QPoint onAnimation = w.findChild<QWidget *>("m_pgifLabel")->geometry().center();
        const QPoint start = w.pos();
        QTest::mousePress(win, Qt::LeftButton, Qt::NoModifier, onAnimation);
        QTest::mouseMove(win, onAnimation + QPoint(10, 5));
        QTRY_COMPARE(w.pos(), start + QPoint(10, 5));

        w.setWindowState(Qt::WindowMinimized);
        QTRY_VERIFY(w.isMinimized());
        QCoreApplication::processEvents();
        {
            QWindow other;
            other.setGeometry(0, 0, 50, 50);
            other.show();
            QTest::mouseRelease(&other, Qt::LeftButton, Qt::NoModifier, QPoint(25, 25));
        }
        w.setWindowState(Qt::WindowNoState);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(!w.isPressed());
        const QPoint restored = w.pos();

        const QPoint elsewhere = onAnimation + QPoint(100, 60);
        for (Qt::MouseButton other : {Qt::RightButton, Qt::MiddleButton}) {
            QTest::mousePress(win, other, Qt::NoModifier, elsewhere);
            QTest::mouseMove(win, elsewhere + QPoint(40, 20));
            QCoreApplication::processEvents();
            QCOMPARE(w.pos(), restored);
            QTest::mouseRelease(win, other, Qt::NoModifier, elsewhere + QPoint(40, 20));
        }
        // A left drag moves it as before.
        QTest::mousePress(win, Qt::LeftButton, Qt::NoModifier, onAnimation);
        QTest::mouseMove(win, onAnimation + QPoint(20, 0));
        QTRY_COMPARE(w.pos(), restored + QPoint(20, 0));
        QTest::mouseRelease(win, Qt::LeftButton, Qt::NoModifier, onAnimation + QPoint(20, 0));
        QVERIFY(!w.isPressed());
    }

    // A window manager that ignores the frameless hint draws its title bar round the window. The
    // window then crept down by the title bar's height at every pass of the pointer (running off
    // the screen on the way to the install button) and jumped so at every press. Here the
    // platform's own frame stands for the manager's.
    void aFrameDrawnByTheWindowManager()
    {
        InstallBase w(nullptr, m_payload);
        w.setWindowFlags(w.windowFlags() & ~Qt::FramelessWindowHint);
        w.move(200, 150);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QWindow *win = w.windowHandle();
        const QPoint frame = w.geometry().topLeft() - w.pos();
        QVERIFY2(frame.manhattanLength() > 1, "the platform draws no frame");
        const QPoint start = w.geometry().topLeft();

        for (const QPoint &p : {QPoint(300, 200), QPoint(310, 205), QPoint(320, 210), QPoint(330, 215)})
            QTest::mouseMove(win, p);
        QCoreApplication::processEvents();
        QCOMPARE(w.geometry().topLeft(), start);

        // A left drag moves it by the pointer's way, no more.
        const QPoint onAnimation = w.findChild<QWidget *>("m_pgifLabel")->geometry().center();
        QTest::mousePress(win, Qt::LeftButton, Qt::NoModifier, onAnimation);
        QCoreApplication::processEvents();
        QCOMPARE(w.geometry().topLeft(), start);
        QTest::mouseMove(win, onAnimation + QPoint(10, 5));
        QTRY_COMPARE(w.geometry().topLeft(), start + QPoint(10, 5));
        // The window followed, so the pointer is over the same point of it.
        QTest::mouseRelease(win, Qt::LeftButton, Qt::NoModifier, onAnimation);
        const QPoint moved = start + QPoint(10, 5);
        QTest::mouseMove(win, onAnimation + QPoint(40, 20));
        QCoreApplication::processEvents();
        QCOMPARE(w.geometry().topLeft(), moved);

        // With a zone found by a right-button move over the right band, a left drag widens the
        // window to 1000 where it stands.
        const QPoint rightBand(w.width() - 2, 200);
        QTest::mousePress(win, Qt::RightButton, Qt::NoModifier, rightBand);
        QTest::mouseMove(win, rightBand + QPoint(0, 10));
        QCOMPARE(w.edgeZone(), int(BasicWindow::Right));
        QTest::mouseRelease(win, Qt::RightButton, Qt::NoModifier, rightBand + QPoint(0, 10));
        QTest::mousePress(win, Qt::LeftButton, Qt::NoModifier, onAnimation);
        QTest::mouseMove(win, onAnimation + QPoint(20, 0));
        QTRY_COMPARE(w.width(), 1000);
        QCOMPARE(w.geometry().topLeft(), moved);
        QTest::mouseRelease(win, Qt::LeftButton, Qt::NoModifier, onAnimation + QPoint(20, 0));
    }

    void foldAndUnfold()
    {
        InstallBase w(nullptr, m_payload);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.size(), QSize(793, 580));
        QCOMPARE(w.windowTitle(), QStringLiteral("ZudUvezaRareva"));
        QCOMPARE(w.findChild<QWidget *>("pathEdit")->property("text").toString(), target());
        QWidget *panel = w.findChild<QWidget *>("customWidget");
        QPushButton *custom = button(&w, "customBtn");
        QCOMPARE(custom->pos(), QPoint(510, 543));
        QVERIFY(!panel->isVisible());

        QTest::mouseClick(custom, Qt::LeftButton);
        QTRY_COMPARE(w.height(), 700);
        QTRY_VERIFY(panel->isVisible());
        QCOMPARE(custom->pos(), QPoint(510, 663));

        // Folding hides the panel at once; a press during the fold turns back towards 700.
        QTest::mouseClick(custom, Qt::LeftButton);
        QVERIFY(!panel->isVisible());
        QTRY_COMPARE(w.height(), 580);
        QVERIFY(!panel->isVisible());
    }

    // Started with HOME unset, empty or relative, the installer offered "//VORTAN" (or a folder
    // below wherever it was started) and put its shortcuts and record there; it now takes the home
    // the password database gives, as the shell does. An absolute HOME is kept as it stands.
    void defaultFolderFollowsTheUsersHome_data()
    {
        QTest::addColumn<bool>("set");
        QTest::addColumn<QByteArray>("home");
        QTest::addColumn<bool>("kept");
        QTest::newRow("unset") << false << QByteArray() << false;
        QTest::newRow("empty") << true << QByteArray() << false;
        QTest::newRow("relative") << true << QByteArray("home") << false;
        QTest::newRow("dot relative") << true << QByteArray("./home/u") << false;
        QTest::newRow("absolute") << true << QByteArray("/srv/people/u") << true;
    }
    void defaultFolderFollowsTheUsersHome()
    {
        QFETCH(bool, set);
        QFETCH(QByteArray, home);
        QFETCH(bool, kept);
        const struct passwd *entry = ::getpwuid(::geteuid());
        QVERIFY(entry && entry->pw_dir && entry->pw_dir[0] == '/');
        const QString listed = QFile::decodeName(entry->pw_dir);
        const QString expectedHome = kept ? QFile::decodeName(home) : listed;

        const QByteArray saved = qgetenv("HOME");
        if (set)
            qputenv("HOME", home);
        else
            qunsetenv("HOME");
        const QString found = UserHome::path();
        const bool settled = UserHome::settle();
        const QString homeAfter = QFile::decodeName(qgetenv("HOME"));
        QString offered;
        {
            InstallBase w(nullptr, m_payload);
            offered = w.findChild<QWidget *>("pathEdit")->property("text").toString();
        }
        qputenv("HOME", saved);

        QCOMPARE(offered, expectedHome + QStringLiteral("/VORTAN"));
        QCOMPARE(found, expectedHome);
        QVERIFY(settled);
        QCOMPARE(homeAfter, expectedHome);
    }

    void enterPressesTheInstallButton()
    {
        // The keyboard reaches the window's main button, never the title bar's.
        StartRecorder starts;
        InstallBase w(nullptr, m_payload);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QPushButton *installBtn = button(&w, "installBtn");
        QTest::keyClick(&w, Qt::Key_Return);
        QVERIFY(!(w.windowState() & Qt::WindowMinimized));
        QVERIFY(w.isVisible());
        QVERIFY(w.isBusy());
        QTRY_VERIFY_WITH_TIMEOUT(installBtn->isVisible(), 20000);
        QVERIFY(!w.hasFailed());
        QVERIFY(starts.calls.isEmpty());
        QTest::keyClick(&w, Qt::Key_Return);
        QCOMPARE(starts.calls, QStringList() << target() + QStringLiteral("/VORTAN HUB") << target());
        QVERIFY(!w.isVisible());
    }

    void installRoadToTheFinish()
    {
        // A previous installation elsewhere under another executable name, with its shortcuts.
        const QString old = isolatedRoot() + QStringLiteral("/old/VORTAN");
        QVERIFY(writeFile(old + QStringLiteral("/Old Hub"), sampleProgram()));
        QVERIFY(writeFile(old + QStringLiteral("/Products/PRD1/moidefConfig/m.bin"), "macro"));
        Registration::UninstallRecord r;
        r.installPath = old;
        r.exeName = QStringLiteral("Old Hub");
        QVERIFY(Registration::writeUninstallRecord(r));
        QVERIFY(QDir().mkpath(homePath() + QStringLiteral("/Desktop")));
        QVERIFY(Registration::writeDesktopShortcut(r.exeName, "Old", old + "/Old Hub", old, QString()));
        QVERIFY(Registration::writeStartMenuShortcut(r.exeName, "Old", old + "/Old Hub", old, QString()));

        InstallBase w(nullptr, m_payload);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QPushButton *installBtn = button(&w, "installBtn");
        QCOMPARE(installBtn->text(), QStringLiteral("立即安装"));
        QTest::mouseClick(installBtn, Qt::LeftButton);

        QVERIFY(w.isBusy());
        QVERIFY(!installBtn->isVisible());
        QVERIFY(!button(&w, "customBtn")->isVisible());
        ProgressLabel *bar = w.progressLabel();
        QVERIFY(bar && bar->isVisible());
        QCOMPARE(bar->geometry(), QRect(8, 532, 777, 40));
        // Closing is ignored while the installation is replaced; minimising still works.
        QTest::mouseClick(button(&w, "sysClose"), Qt::LeftButton);
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(w.isVisible());

        QTRY_VERIFY_WITH_TIMEOUT(installBtn->isVisible(), 20000);
        QVERIFY(!w.isBusy());
        QVERIFY(!w.hasFailed());
        QCOMPARE(installBtn->text(), QStringLiteral("安装完成"));
        QCOMPARE(installBtn->pos(), QPoint(270, 500));
        QVERIFY(installBtn->property("installover").toBool());
        QVERIFY(!bar->isVisible());
        QCOMPARE(bar->stateText(), QStringLiteral("安装完成"));

        // The record names the new installation; the old one and its shortcuts are gone.
        Registration::UninstallRecord record;
        QVERIFY(Registration::readUninstallRecord(record));
        QCOMPARE(record.installPath, target());
        QCOMPARE(record.exeName, QStringLiteral("VORTAN HUB"));
        QCOMPARE(record.displayName, QStringLiteral("VORTAN HUB"));
        QCOMPARE(record.displayIcon, target() + QStringLiteral("/VORTANlogo.png"));
        QCOMPARE(record.displayVersion, QStringLiteral("1.1.0.1"));
        QCOMPARE(record.publisher, QStringLiteral("VORTAN"));
        QCOMPARE(record.uninstallString, QLatin1Char('"') + target() + QStringLiteral("/UnInstall\""));
        // The old install kept no list of its files: only its program went; the macro stays there
        // and went with the user as well.
        QCOMPARE(snapshot(old).keys(), QStringList() << "Products/" << "Products/PRD1/" << "Products/PRD1/moidefConfig/"
                                                     << "Products/PRD1/moidefConfig/m.bin");
        QCOMPARE(readFile(target() + QStringLiteral("/Products/PRD1/moidefConfig/m.bin")), QByteArray("macro"));
        // This install's list is kept beside the record, for the next one.
        QStringList listed;
        QVERIFY(Registration::readInstalledFiles(target(), listed));
        QStringList payload;
        for (const PayloadFile &f : samplePayload())
            payload << f.name;
        listed.sort();
        payload.sort();
        QCOMPARE(listed, payload);
        QVERIFY(!QFileInfo::exists(homePath() + QStringLiteral("/Desktop/Old Hub.desktop")));
        QVERIFY(!QFileInfo::exists(Registration::startMenuFolder() + QStringLiteral("/Old Hub.desktop")));
        QVERIFY(QFileInfo(homePath() + QStringLiteral("/Desktop/VORTAN HUB.desktop")).isFile());
        QVERIFY(QFileInfo(Registration::startMenuFolder() + QStringLiteral("/VORTAN HUB.desktop")).isFile());

        // The finish press starts the installed hub and closes the installer.
        StartRecorder starts;
        QTest::mouseClick(installBtn, Qt::LeftButton);
        QCOMPARE(starts.calls, QStringList() << target() + QStringLiteral("/VORTAN HUB") << target());
        QVERIFY(!w.isVisible());
    }

    void noShortcutsWhenBothBoxesAreCleared()
    {
        QVERIFY(QDir().mkpath(homePath() + QStringLiteral("/Desktop")));
        InstallBase w(nullptr, m_payload);
        w.show();
        w.findChild<QCheckBox *>("shortcutCheck")->setChecked(false);
        w.findChild<QCheckBox *>("quickRunCheck")->setChecked(false);
        QTest::mouseClick(button(&w, "installBtn"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(button(&w, "installBtn")->isVisible(), 20000);
        QVERIFY(!w.hasFailed());
        QVERIFY(QFileInfo::exists(Registration::uninstallRecordPath()));
        QVERIFY(QDir(homePath() + QStringLiteral("/Desktop")).isEmpty());
        QVERIFY(!QFileInfo::exists(Registration::startMenuFolder()));
    }

    // A registration step that cannot write its file leaves a working installation: the window
    // still finishes and its button starts the hub, but what is missing is said under the button
    // instead of a bare "安装完成". A home without a desktop folder gets no desktop shortcut by
    // design, and that is no failure.
    void registrationThatFailsIsSaid_data()
    {
        QTest::addColumn<QString>("blocked");
        QTest::addColumn<QString>("said"); // empty: the plain finished state
        QTest::newRow("all written") << "" << "";
        QTest::newRow("no desktop folder") << "no desktop" << "";
        QTest::newRow("desktop entry unwritable") << "desktop" << "安装完成，未能写入：桌面快捷方式";
        QTest::newRow("applications folder unwritable") << "menu" << "安装完成，未能写入：开始菜单快捷方式";
        QTest::newRow("uninstall record unwritable") << "record" << "安装完成，未能写入：卸载记录";
        QTest::newRow("record and menu") << "record menu" << "安装完成，未能写入：卸载记录、开始菜单快捷方式";
    }
    void registrationThatFailsIsSaid()
    {
        QFETCH(QString, blocked);
        QFETCH(QString, said);
        // The tests run as any user, root included: a thing where a file has to go blocks the write
        // where taking rights would not.
        const QString desktop = homePath() + QStringLiteral("/Desktop");
        if (!blocked.contains(QLatin1String("no desktop")))
            QVERIFY(QDir().mkpath(desktop));
        if (blocked.contains(QLatin1String("desktop")) && !blocked.contains(QLatin1String("no desktop")))
            QVERIFY(writeFile(desktop + QStringLiteral("/VORTAN HUB.desktop/keep"), "x"));
        if (blocked.contains(QLatin1String("menu")))
            QVERIFY(writeFile(Registration::startMenuFolder(), "not a folder"));
        const QString record = Registration::uninstallRecordPath();
        if (blocked.contains(QLatin1String("record")))
            QVERIFY(writeFile(record + QStringLiteral("/keep"), "x"));

        StartRecorder starts;
        InstallBase w(nullptr, m_payload);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QPushButton *installBtn = button(&w, "installBtn");
        QTest::mouseClick(installBtn, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(installBtn->isVisible(), 20000);
        QVERIFY(!w.hasFailed());
        QVERIFY(!w.isBusy());
        QCOMPARE(installBtn->text(), QStringLiteral("安装完成"));
        QVERIFY(installBtn->property("installover").toBool());
        QVERIFY(QFileInfo(target() + QStringLiteral("/VORTAN HUB")).isFile());
        ProgressLabel *bar = w.progressLabel();
        if (said.isEmpty()) {
            QVERIFY(!bar->isVisible());
            QCOMPARE(bar->stateText(), QStringLiteral("安装完成"));
        } else {
            QVERIFY(bar->isVisible());
            QCOMPARE(bar->stateText(), said);
            // Seen: the line lies in the window, under the button, not on it.
            QVERIFY(w.rect().contains(bar->geometry()));
            QVERIFY(w.childAt(installBtn->geometry().center()) == installBtn
                    || installBtn->isAncestorOf(w.childAt(installBtn->geometry().center())));
            QVERIFY(w.childAt(bar->geometry().center()) == bar);
        }
        // What was not blocked was written.
        QCOMPARE(QFileInfo(desktop + QStringLiteral("/VORTAN HUB.desktop")).isFile(),
                 !blocked.contains(QLatin1String("desktop")));
        QCOMPARE(QFileInfo(Registration::startMenuFolder() + QStringLiteral("/VORTAN HUB.desktop")).isFile(),
                 !blocked.contains(QLatin1String("menu")));
        QCOMPARE(QFileInfo(record).isFile(), !blocked.contains(QLatin1String("record")));

        // The finish press starts the installed hub all the same.
        QTest::mouseClick(installBtn, Qt::LeftButton);
        QCOMPARE(starts.calls, QStringList() << target() + QStringLiteral("/VORTAN HUB") << target());

        QDir(desktop).removeRecursively();
        QFile::remove(Registration::startMenuFolder());
        QDir(record).removeRecursively();
    }

    void damagedPayloadEndsInTheFailedState_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("previous"); // a working installation is there already
        QTest::newRow("trailer no longer ends the file") << "trailer" << false;
        QTest::newRow("trailer damaged over an installation") << "trailer" << true;
        // A refused payload is a failure, never "安装完成": the working hub stays.
        QTest::newRow("hub is a link") << "hub link" << true;
        QTest::newRow("hub for another machine") << "hub machine" << true;
    }
    void damagedPayloadEndsInTheFailedState()
    {
        QFETCH(QString, damage);
        QFETCH(bool, previous);
        if (previous) {
            InstallBase first(nullptr, m_payload);
            first.show();
            QTest::mouseClick(button(&first, "installBtn"), Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(button(&first, "installBtn")->isVisible(), 20000);
            QVERIFY(!first.hasFailed());
        }
        const QString damaged = isolatedRoot() + QStringLiteral("/damaged");
        if (damage == QLatin1String("trailer")) {
            QByteArray bytes = readFile(m_payload);
            bytes.append('x'); // the trailer no longer ends the file
            QVERIFY(writeFile(damaged, bytes));
        } else {
            QList<PayloadFile> files = samplePayload();
            for (PayloadFile &f : files) {
                if (f.name != QLatin1String("VORTAN HUB"))
                    continue;
                if (damage == QLatin1String("hub link"))
                    f = {f.name, QByteArray("/bin/sh"), f.permissions, true};
                else
                    f.data[18] = char(f.data.at(18) ^ 0x40);
            }
            QVERIFY(writeInstaller(damaged, files));
        }
        const auto before = snapshot(homePath());

        StartRecorder starts;
        InstallBase w(nullptr, damaged);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QPushButton *installBtn = button(&w, "installBtn");
        QTest::mouseClick(installBtn, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(w.hasFailed(), 20000);
        QVERIFY(!w.isBusy());
        QVERIFY(w.progressLabel()->isVisible());
        QCOMPARE(w.progressLabel()->stateText(), QStringLiteral("安装失败"));
        QVERIFY(installBtn->isVisible());
        QCOMPARE(installBtn->text(), QStringLiteral("关闭"));
        QVERIFY(!installBtn->property("installover").toBool());
        // Nothing changed: no record, list or shortcut written, the installation as it was.
        QCOMPARE(snapshot(homePath()), before);
        QCOMPARE(QFileInfo::exists(Registration::uninstallRecordPath()), previous);
        QCOMPARE(QFileInfo::exists(target()), previous);

        QTest::mouseClick(installBtn, Qt::LeftButton);
        QVERIFY(!w.isVisible());
        QVERIFY(starts.calls.isEmpty());
        QFile::remove(damaged);
    }
};

INSTALLER_TEST_MAIN(TestInstallerWindow)
#include "tst_installerwindow.moc"
