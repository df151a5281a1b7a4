// Several devices at once in the main window, at its own size, driven by clicks delivered through
// the window: a keyboard on the cable, a keyboard behind its receiver and a mouse, plugged together.
// Roads: the receiver's keyboard falling asleep while its card waits for the configuration read;
// quick clicks on two cards that both wait in the window's queue; a device pulled out at any moment
// of its card's flow and then plugged back and opened; two mice of one product, each written alone;
// two keyboards of one product, each page showing and writing its own keyboard; a device replaced
// at once by another in the hidraw node it left; a keyboard leaving or falling asleep while the window
// is minimised or restored on its page; another device sleeping, waking, leaving or arriving while
// a change made on one device's page is on its way.
#include "TestSupport.h"
#include "WindowRoad.h"

#include "base/CommonHelpers.h"
#include "base/QXM_Process.h"
#include "device/DeviceRecord.h"
#include "device/HID_API.h"
#include "device/LinkState.h"
#include "device/QHidListWidget.h"
#include "device/QKeyBoradMApMange.h"
#include "device/QKeyLableItem.h"
#include "device/files/ProductRecord.h"
#include "frame/MainWidget.h"
#include "frame/QLR_PopWidget.h"
#include "frame/QLeftMenuPop.h"
#include "frame/QTitleWin.h"
#include "frame/QWaitGifWidget.h"
#include "lighting/LightEffectCode.h"
#include "lighting/QBaseEffctThread.h"
#include "lighting/QLightConfigWIdget.h"
#include "lighting/QMouseLightEditPage.h"
#include "pages/QDpiEditPage.h"
#include "pages/QLStyleKeybordTabWidget.h"
#include "pages/QLStyleMouseTabWidget.h"
#include "pages/QKeyBoradConfigSet.h"
#include "pages/QMultifunKeyBoard.h"
#include "pages/QMultifunKeyButton.h"
#include "platform/AudioLoopback.h"
#include "platform/Clock.h"
#include "platform/sim/SimAudioLoopback.h"
#include "platform/sim/SimHidBackend.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

#include <algorithm>
#include <memory>

using namespace WindowRoad;

namespace {

constexpr int PageDeviceList = 0;
constexpr int PageMouse = 1;
constexpr int PageKeyboard = 2;
constexpr int TextReadFailed = 329;
// The mouse page's left button that shows the DPI page.
constexpr int MouseDpiButton = 1;

enum Which { Cable, Receiver, Mouse };

SimDeviceSetup setupOf(Which which)
{
    switch (which) {
    case Cable:
        return SimDeviceSetup::kbdCable(TestSupport::shippedProduct(QStringLiteral("PRD1")));
    case Receiver:
        return SimDeviceSetup::kbdReceiver(TestSupport::shippedProduct(QStringLiteral("PRD2")), true);
    case Mouse:
        break;
    }
    return SimDeviceSetup::mouse(TestSupport::shippedProduct(QStringLiteral("PRM1")));
}

// Runs `what` when `watched` receives an event of `type`, before the widget handles it.
class EventHook : public QObject
{
public:
    EventHook(QObject *watched, QEvent::Type type, std::function<void()> what)
        : m_watched(watched), m_type(type), m_what(std::move(what))
    {
        watched->installEventFilter(this);
    }
    ~EventHook() override
    {
        if (m_watched)
            m_watched->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_watched && event->type() == m_type)
            m_what();
        return false;
    }

private:
    QPointer<QObject> m_watched;
    QEvent::Type m_type;
    std::function<void()> m_what;
};

} // namespace

class TestSeveralDevices : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TestInstall> install;
    std::unique_ptr<SimHidBackend> sim;
    std::unique_ptr<MainWidget> main;
    quint32 ids[3] = {0, 0, 0};

    HID_API *api() const { return main->mHID_API; }
    int currentPage() const { return main->pageContainer()->currentIndex(); }
    quint32 currentId() const { return api()->currentDevice() ? api()->currentDevice()->deviceId : 0; }

    QString log() const
    {
        QFile f(install->filePath(QStringLiteral("Log.txt")));
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }

    void showWindow()
    {
        main.reset(new MainWidget);
        main->resize(1100, 904);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    }

    // The three devices plugged, the window shown with their three cards.
    void startHub()
    {
        for (Which w : {Cable, Receiver, Mouse})
            ids[w] = sim->plug(setupOf(w));
        showWindow();
        for (quint32 id : ids)
            QVERIFY(shownCard(main.get(), id));
    }

    QPoint cardPoint(quint32 id) const
    {
        QKeyLableItem *card = api()->deviceCards().value(id).data();
        return card ? card->body()->mapTo(main.get(), QPoint(card->body()->width() / 2, 20)) : QPoint();
    }

    // The card's flow has run out: its waits, the page load, a message and its closing wait.
    void settle()
    {
        QTest::qWait(Clock::scaledMs(5000));
        QTRY_VERIFY_WITH_TIMEOUT(windowFree(main.get()), 15000);
    }

    // An unchecked report-rate choice of the mouse page's DPI page, clicked; the write is over
    // when this returns.
    void clickOtherReportRate()
    {
        QLStyleMouseTabWidget *page = main->mMouseTabWidget;
        clickOn(page->leftButtons()->button(MouseDpiButton));
        QTRY_VERIFY(windowFree(main.get()));
        QAbstractButton *rate = nullptr;
        for (QAbstractButton *b : page->dpiPage()->ReportButtons.buttons())
            if (!b->isChecked() && b->isVisible())
                rate = b;
        QVERIFY(rate);
        clickOn(rate);
        QTRY_VERIFY(windowFree(main.get()));
    }

    void backToTheList()
    {
        if (currentPage() == PageMouse)
            clickOn(main->mMouseTabWidget->findChild<QPushButton *>(QStringLiteral("ButExit")));
        else if (currentPage() == PageKeyboard)
            clickOn(main->mKeybordTabWidget->findChild<QPushButton *>(QStringLiteral("ButExit")));
        QTRY_COMPARE(currentPage(), PageDeviceList);
        QTRY_VERIFY(windowFree(main.get()));
    }

    static int reportsOf(SimDevice *device, SimReport::Kind kind)
    {
        int n = 0;
        for (const SimReport &r : device->received())
            if (r.kind == kind)
                ++n;
        return n;
    }

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall);
        QVERIFY(install->isValid());
        qunsetenv("PULSE_SERVER");
        QSettings ini(appDirPath() + QStringLiteral("/data.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("system/Languageindex"), 1);
    }

    void init()
    {
        openRoad(sim);
        QFile::remove(install->filePath(QStringLiteral("Log.txt")));
    }

    void cleanup()
    {
        if (sim)
            QCOMPARE(sim->totalErrors(), 0);
        closeRoad(main, sim);
    }

    // The keyboard behind the receiver falls asleep while its card waits for the configuration
    // read. Its link event closes the pages of the current device; the card then does not open the
    // keyboard page for a keyboard that takes nothing, but says the read failed, as it does when
    // the keyboard was asleep before the read. Once awake it opens as usual.
    void keyboardFallsAsleepDuringTheCardWait_data()
    {
        QTest::addColumn<int>("atMs");
        QTest::newRow("before the read") << 0;
        QTest::newRow("in the middle of the wait") << 1000;
        QTest::newRow("at the end of the wait") << 1900;
    }

    void keyboardFallsAsleepDuringTheCardWait()
    {
        QFETCH(int, atMs);
        // The timer that brings the sleep is due inside the card's wait, but the wait ends on its
        // own clock: a loaded machine can hold the GUI thread past that end before the timer fires.
        // The page has then been opened and the late sleep closes it, another road. Such a run is
        // tried again, with the hub started afresh, a few times at most.
        bool insideTheWait = false;
        std::unique_ptr<WindowWatch> watchHolder;
        for (int attempt = 0; attempt < 5 && !insideTheWait; ++attempt) {
            if (attempt > 0) {
                QCOMPARE(sim->totalErrors(), 0);
                watchHolder.reset();
                closeRoad(main, sim);
                openRoad(sim);
                QFile::remove(install->filePath(QStringLiteral("Log.txt")));
            }
            startHub();
            SimDevice *keyboard = sim->device(ids[Receiver]);
            watchHolder.reset(new WindowWatch(main.get()));
            // The hub hears of the sleep through the keyboard's report thread; the timer waits until
            // it has, so that the sleep is known inside the card's wait however busy the machine is.
            const quint32 id = ids[Receiver];
            QTimer::singleShot(Clock::scaledMs(atMs), Qt::PreciseTimer, sim->notifier(),
                               [this, keyboard, id, &insideTheWait] {
                // The card opens the page right after its wait, with this line.
                insideTheWait = !log().contains(QStringLiteral("toKeybordEditPage(dirpath);"));
                keyboard->setOnline(false);
                QElapsedTimer heard;
                heard.start();
                for (;;) {
                    const std::shared_ptr<DeviceRecord> record = api() ? api()->deviceById(id) : nullptr;
                    if (!record || record->link.load() == LinkWirelessOffline || heard.elapsed() > 5000)
                        break;
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                    QThread::msleep(1);
                }
            });
            QTest::mouseClick(main->windowHandle(), Qt::LeftButton, Qt::NoModifier, cardPoint(ids[Receiver]));
            settle();
        }
        QVERIFY2(insideTheWait, "the sleep never came inside the card's wait");
        WindowWatch &watch = *watchHolder;
        SimDevice *keyboard = sim->device(ids[Receiver]);

        QCOMPARE(currentPage(), PageDeviceList);
        QCOMPARE(watch.dialogs.size(), 1);
        QCOMPARE(watch.dialogs.at(0).text, languageTableInstance()->codeById(TextReadFailed));
        QCOMPARE(watch.dialogs.at(0).page, PageDeviceList);
        QVERIFY(!log().contains(QStringLiteral("toKeybordEditPage(dirpath);")));
        QVERIFY(api()->deviceCards().value(ids[Receiver])->isHidden());

        // Awake again, the card comes back and opens the page; the keyboard is asked for its
        // configuration when the earlier read did not finish.
        keyboard->setOnline(true);
        clickCard(main.get(), ids[Receiver]);
        QCOMPARE(currentPage(), PageKeyboard);
        QCOMPARE(main->productName(), QStringLiteral("PRD2"));
        QCOMPARE(currentId(), ids[Receiver]);
        QVERIFY(log().contains(QStringLiteral("toKeybordEditPage(dirpath);")));
        QCOMPARE(watch.dialogs.size(), 1);
    }

    // The keyboard behind the receiver falls asleep (or leaves) while its page is emptied before it
    // is loaded: the emptying stops the preview, which waits with events, and the keyboard's link
    // event or removal closes its pages inside that wait. The page then loaded nothing more; it used
    // to be filled out of sight for the sleeping keyboard and its preview ran on the hidden board.
    void keyboardLeavesWhileItsPageIsEmptied_data()
    {
        QTest::addColumn<bool>("unplug");
        QTest::newRow("asleep") << false;
        QTest::newRow("unplugged") << true;
    }

    void keyboardLeavesWhileItsPageIsEmptied()
    {
        QFETCH(bool, unplug);
        startHub();
        QTRY_VERIFY(windowFree(main.get()));
        const quint32 id = ids[Receiver];
        SimDevice *keyboard = sim->device(id);
        QLStyleKeybordTabWidget *page = main->mKeybordTabWidget;
        QVERIFY(page);
        WindowWatch watch(main.get());
        // At the first emptying of the page, the one that opens it: the hub hears of the sleep or
        // the removal before the emptying goes on, however busy the machine is.
        bool done = false;
        // Ends the hook with this road: the window closes after it, and empties the page once more.
        QObject hookScope;
        connect(page, &QLStyleKeybordTabWidget::KeybortCleartabs, &hookScope, [&] {
            if (done)
                return;
            done = true;
            if (unplug)
                sim->unplug(id);
            else
                keyboard->setOnline(false);
            QElapsedTimer heard;
            heard.start();
            for (;;) {
                const std::shared_ptr<DeviceRecord> record = api()->deviceById(id);
                if (!record || api()->currentDevice() != record || record->link.load() == LinkWirelessOffline
                    || heard.elapsed() > 5000)
                    break;
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                QThread::msleep(1);
            }
            // The emptying's own wait, in which the event is handled.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QTest::qWait(Clock::scaledMs(200));
        });
        QTest::mouseClick(main->windowHandle(), Qt::LeftButton, Qt::NoModifier, cardPoint(id));
        settle();
        QVERIFY(done);
        QCOMPARE(currentPage(), PageDeviceList);
        QVERIFY(!page->isVisible());
        // Long enough for a preview started for the hidden page to be under way.
        QTest::qWait(Clock::scaledMs(1000) + 100);
        QVERIFY(!effectThreadInstance()->isRunning());

        // Awake (or plugged) again, the keyboard opens as usual and the preview runs on its page.
        quint32 back = id;
        if (unplug)
            back = sim->plug(setupOf(Receiver));
        else
            keyboard->setOnline(true);
        clickCard(main.get(), back);
        QCOMPARE(currentPage(), PageKeyboard);
        QCOMPARE(currentId(), back);
        QTRY_VERIFY(effectThreadInstance()->isRunning());
    }

    // Two quick clicks on two cards both wait in the window's queue before the first is handled
    // (the busy overlay is not up yet to take the second): the device of the second card ends
    // current, its page shows its own product, and the window is left free.
    void quickClicksOnTwoCards_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::newRow("cable keyboard, then mouse") << int(Cable) << int(Mouse);
        QTest::newRow("mouse, then cable keyboard") << int(Mouse) << int(Cable);
        QTest::newRow("cable keyboard, then receiver keyboard") << int(Cable) << int(Receiver);
        QTest::newRow("receiver keyboard, then cable keyboard") << int(Receiver) << int(Cable);
        QTest::newRow("the mouse twice") << int(Mouse) << int(Mouse);
        QTest::newRow("the cable keyboard twice") << int(Cable) << int(Cable);
        QTest::newRow("the receiver keyboard twice") << int(Receiver) << int(Receiver);
    }

    void quickClicksOnTwoCards()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        startHub();
        QTRY_VERIFY(windowFree(main.get()));
        // The second card's wait for its keyboard's configuration covers both reads, one after the
        // other on the one dispatcher, each with its product's key layout parsed: real work that the
        // clock does not shorten. At the twentyfold speed the wait's 10 s are half a second, which
        // a loaded machine running the sanitizer build has outlasted (the card then says the read
        // failed); the clicks run at a fifth.
        Clock::setScale(0.2);
        QWindow *window = main->windowHandle();
        for (int which : {first, second}) {
            const QPoint at = cardPoint(ids[which]);
            QCoreApplication::postEvent(window, new QMouseEvent(QEvent::MouseButtonPress, at, window->mapToGlobal(at),
                                                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
            QCoreApplication::postEvent(window, new QMouseEvent(QEvent::MouseButtonRelease, at, window->mapToGlobal(at),
                                                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        }
        settle();
        QCOMPARE(currentId(), ids[second]);
        QCOMPARE(currentPage(), second == Mouse ? PageMouse : PageKeyboard);
        QCOMPARE(main->productName(), api()->currentDevice()->productDir());
        // The page is opened once, by the flow of the click handled last: the earlier click's flow,
        // which waited meanwhile, does not open it again over the page the user now has.
        QCOMPARE(log().count(QStringLiteral("toKeybordEditPage(dirpath);")), second == Mouse ? 0 : 1);
        if (second == Mouse) {
            // The page writes to the mouse.
            sim->device(ids[Mouse])->clearRecords();
            clickOtherReportRate();
            QVERIFY(reportsOf(sim->device(ids[Mouse]), SimReport::SetFeature) > 0);
        }
    }

    // A keyboard's read ends before its card's wait does and lifts the busy overlay, so the user
    // can take the slide-in menu to the settings page while the card still waits. The card then
    // leaves the user there: the keyboard page opened over the settings page with the menu button
    // still up on it (its exit never ran when the menu led back to the list).
    void settingsChosenWhileTheCardWaits_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("cable keyboard") << int(Cable);
        QTest::newRow("receiver keyboard") << int(Receiver);
    }

    void settingsChosenWhileTheCardWaits()
    {
        QFETCH(int, which);
        startHub();
        QTRY_VERIFY(windowFree(main.get()));
        // At the real pace the card's wait outlasts the read by far.
        Clock::setScale(1.0);
        const quint32 id = ids[which];
        QPushButton *menuButton = main->titleWidget()->menuButton();
        bool menuClicked = false;
        bool settingsClicked = false;
        QTimer menuOpened;
        menuOpened.setInterval(5);
        connect(&menuOpened, &QTimer::timeout, this, [&] {
            QLeftMenuPop *menu = leftMenuPopInstance();
            if (!menu || menu->width() < 300)
                return;
            menuOpened.stop();
            settingsClicked = true;
            clickOn(menu->settingButton());
        });
        QTimer readOver;
        readOver.setInterval(5);
        connect(&readOver, &QTimer::timeout, this, [&] {
            const std::shared_ptr<DeviceRecord> device = api()->currentDevice();
            if (!device || device->deviceId != id || device->configRead.load() == 0 || !windowFree(main.get())
                || !menuButton->isVisible())
                return;
            readOver.stop();
            menuClicked = true;
            menuOpened.start();
            clickOn(menuButton);
        });
        readOver.start();
        QWindow *window = main->windowHandle();
        const QPoint at = cardPoint(id);
        QCoreApplication::postEvent(window, new QMouseEvent(QEvent::MouseButtonPress, at, window->mapToGlobal(at),
                                                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(window, new QMouseEvent(QEvent::MouseButtonRelease, at, window->mapToGlobal(at),
                                                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        QTRY_VERIFY_WITH_TIMEOUT(settingsClicked, 10000);
        QVERIFY(menuClicked);
        Clock::setScale(0.05);
        settle();
        QCOMPARE(currentPage(), int(GlobalSetPageId));
        QCOMPARE(log().count(QStringLiteral("toKeybordEditPage(dirpath);")), 0);
        QVERIFY(log().contains(QStringLiteral("open of device %1 abandoned").arg(id)));

        // The menu leads home, and the card opens its page as ever.
        QTimer homeShown;
        homeShown.setInterval(5);
        connect(&homeShown, &QTimer::timeout, this, [&] {
            QLeftMenuPop *menu = leftMenuPopInstance();
            if (!menu || menu->width() < 300)
                return;
            homeShown.stop();
            clickOn(menu->homeButton());
        });
        homeShown.start();
        clickOn(menuButton);
        QTRY_COMPARE(currentPage(), PageDeviceList);
        clickCard(main.get(), id);
        QCOMPARE(currentPage(), PageKeyboard);
        QCOMPARE(currentId(), id);
        QVERIFY(!menuButton->isVisible());
    }

    // A device pulled out at any moment of its card's flow (the reads, the card's wait, the page
    // load, the closing wait) leaves the window on the device list and free; plugged back, it opens.
    // A keyboard leaving or falling asleep while the window is minimised or restored on its page.
    // Qt hides or shows the window's children going over a copy of each child list, and the
    // keyboard page's preview waits with events in its hide and show handling: the device's
    // removal or link event empties the page there, and the function lists went with their drag
    // labels, children of the window itself, which Qt then read after they had gone (a crash on
    // restoring now and then). The window's children outlive that pass, and the hub ends on the
    // device list with what is still there.
    void keyboardLeavesInsideTheWindowsHideOrShow_data()
    {
        QTest::addColumn<bool>("restoring");
        QTest::addColumn<int>("which");
        QTest::addColumn<bool>("sleeps");
        for (bool restoring : {false, true}) {
            const char *when = restoring ? "restoring" : "minimising";
            QTest::addRow("cable keyboard pulled out, %s", when) << restoring << int(Cable) << false;
            QTest::addRow("receiver keyboard pulled out, %s", when) << restoring << int(Receiver) << false;
            QTest::addRow("receiver keyboard falls asleep, %s", when) << restoring << int(Receiver) << true;
        }
    }

    void keyboardLeavesInsideTheWindowsHideOrShow()
    {
        QFETCH(bool, restoring);
        QFETCH(int, which);
        QFETCH(bool, sleeps);
        startHub();
        const quint32 id = ids[which];
        clickCard(main.get(), id);
        QCOMPARE(currentPage(), PageKeyboard);
        QCOMPARE(currentId(), id);
        if (restoring) {
            main->setWindowState(Qt::WindowMinimized);
            QTRY_VERIFY(main->isMinimized());
            QTRY_VERIFY(windowFree(main.get()));
        }

        // The device goes as the lighting page hears of the hide or show, and the hub has dealt with
        // it before Qt goes on with the window's other children.
        SimHidBackend *simulator = sim.get();
        bool gone = false;
        bool pageClosedInside = false;
        const auto leave = [&] {
            if (sleeps)
                simulator->device(id)->setOnline(false);
            else
                simulator->unplug(id);
            QElapsedTimer waited;
            waited.start();
            while (currentPage() != PageDeviceList && waited.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            pageClosedInside = currentPage() == PageDeviceList;
        };
        EventHook hook(main->mKeybordTabWidget->lightPage(), restoring ? QEvent::Show : QEvent::Hide, [&] {
            if (!gone) {
                gone = true;
                leave();
            }
        });
        bool inside = true;
        int goneInside = 0;
        QObject watching; // the watch ends with this road
        for (QObject *child : main->children())
            connect(child, &QObject::destroyed, &watching, [&] { goneInside += inside ? 1 : 0; });
        main->setWindowState(restoring ? Qt::WindowNoState : Qt::WindowMinimized);
        inside = false;
        QVERIFY(gone);
        QVERIFY(pageClosedInside);
        QCOMPARE(goneInside, 0);

        if (!restoring)
            main->setWindowState(Qt::WindowNoState);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        QTRY_VERIFY_WITH_TIMEOUT(windowFree(main.get()), 15000);
        QCOMPARE(currentPage(), PageDeviceList);
        if (sleeps) {
            QTRY_VERIFY(api()->deviceCards().value(id) && api()->deviceCards().value(id)->isHidden());
        } else {
            QCOMPARE(currentId(), quint32(0));
            QTRY_VERIFY(!api()->deviceCards().value(id));
        }
        for (quint32 other : ids)
            if (other != id)
                QVERIFY(api()->deviceCards().value(other) && api()->deviceCards().value(other)->isVisible());
    }

    void pulledOutDuringItsCardsFlow_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<int>("atMs");
        const char *names[] = {"cable keyboard", "receiver keyboard", "mouse"};
        for (int which : {int(Cable), int(Receiver), int(Mouse)})
            for (int at : {0, 20, 600, 2050, 2300, 3100})
                QTest::newRow(qPrintable(QStringLiteral("%1 at %2 ms").arg(QLatin1String(names[which])).arg(at)))
                    << which << at;
    }

    void pulledOutDuringItsCardsFlow()
    {
        QFETCH(int, which);
        QFETCH(int, atMs);
        startHub();
        const quint32 id = ids[which];
        WindowWatch watch(main.get());
        SimHidBackend *simulator = sim.get();
        QTimer::singleShot(Clock::scaledMs(atMs), simulator->notifier(), [simulator, id] { simulator->unplug(id); });
        QTest::mouseClick(main->windowHandle(), Qt::LeftButton, Qt::NoModifier, cardPoint(id));
        settle();
        QCOMPARE(currentPage(), PageDeviceList);
        QCOMPARE(currentId(), quint32(0));
        QTRY_VERIFY(!api()->deviceCards().value(id));
        // The other two are still there and shown.
        for (quint32 other : ids)
            if (other != id)
                QVERIFY(api()->deviceCards().value(other) && api()->deviceCards().value(other)->isVisible());

        const quint32 back = sim->plug(setupOf(Which(which)));
        clickCard(main.get(), back);
        QCOMPARE(currentPage(), which == Mouse ? PageMouse : PageKeyboard);
        QCOMPARE(currentId(), back);
    }

    // A device pulled out and another of its product plugged at once into the hidraw node it
    // left, while the first one's page is open or while its card waits for its reads: the hub
    // follows the node's new device (its own id), shows its card alone and writes to it.
    void replugIntoTheSameNode_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<int>("atMs"); // into the card's flow; -1: with the page open
        const char *names[] = {"cable keyboard", "receiver keyboard", "mouse"};
        for (int which : {int(Cable), int(Receiver), int(Mouse)}) {
            QTest::addRow("%s, page open", names[which]) << which << -1;
            QTest::addRow("%s, in the card's wait", names[which]) << which << 1000;
        }
    }

    void replugIntoTheSameNode()
    {
        QFETCH(int, which);
        QFETCH(int, atMs);
        SimDeviceSetup setup = setupOf(Which(which));
        setup.pathStyle = SimDeviceSetup::HidrawPath;
        setup.path = QStringLiteral("/dev/hidraw7");
        for (Which w : {Cable, Receiver, Mouse})
            ids[w] = w == which ? sim->plug(setup) : sim->plug(setupOf(w));
        showWindow();
        for (quint32 id : ids)
            QVERIFY(shownCard(main.get(), id));
        const quint32 old = ids[which];
        quint32 fresh = 0;
        SimHidBackend *simulator = sim.get();
        const auto replug = [simulator, old, setup, &fresh] {
            simulator->unplug(old);
            fresh = simulator->plug(setup);
        };
        if (atMs < 0) {
            clickCard(main.get(), old);
            QCOMPARE(currentId(), old);
            replug();
        } else {
            QTimer::singleShot(Clock::scaledMs(atMs), simulator->notifier(), replug);
            QTest::mouseClick(main->windowHandle(), Qt::LeftButton, Qt::NoModifier, cardPoint(old));
        }
        settle();
        QVERIFY(fresh != 0 && fresh != old);
        QVERIFY(shownCard(main.get(), fresh));
        QCOMPARE(currentPage(), PageDeviceList);
        QVERIFY(!api()->deviceById(old));
        QVERIFY(!api()->deviceCards().value(old));
        QCOMPARE(api()->deviceCards().size(), 3);

        clickCard(main.get(), fresh);
        QCOMPARE(currentId(), fresh);
        QCOMPARE(currentPage(), which == Mouse ? PageMouse : PageKeyboard);
        for (quint32 id : ids)
            sim->device(id)->clearRecords();
        sim->device(fresh)->clearRecords();
        if (which == Mouse) {
            clickOtherReportRate();
        } else {
            QLightConfigWIdget *light = main->mKeybordTabWidget->lightPage();
            auto *effects = light->findChild<QListWidget *>(QStringLiteral("LightListWidget"));
            const int row = light->effectCodes().indexOf(uchar(EffectSelfDefine));
            QVERIFY(row >= 0);
            effects->scrollToItem(effects->item(row));
            clickOn(effects->viewport(), effects->visualItemRect(effects->item(row)).center());
            QTRY_VERIFY(windowFree(main.get()));
        }
        QTRY_VERIFY(!sim->device(fresh)->received().isEmpty());
        for (quint32 id : ids)
            QCOMPARE(sim->device(id)->received().size(), 0);
    }

    // Two mice and two keyboards of one product each: every card opens its own device, and a
    // setting written on the mouse page reaches the mouse that was opened and no other.
    void twoDevicesOfOneProduct()
    {
        const quint32 mouse1 = sim->plug(setupOf(Mouse));
        const quint32 mouse2 = sim->plug(setupOf(Mouse));
        const quint32 keyboard1 = sim->plug(setupOf(Cable));
        const quint32 keyboard2 = sim->plug(setupOf(Cable));
        showWindow();
        for (quint32 id : {mouse1, mouse2, keyboard1, keyboard2, mouse1, keyboard2}) {
            QVERIFY(shownCard(main.get(), id));
            clickCard(main.get(), id);
            QCOMPARE(currentId(), id);
            const bool isMouse = id == mouse1 || id == mouse2;
            QCOMPARE(currentPage(), isMouse ? PageMouse : PageKeyboard);
            if (isMouse) {
                for (quint32 m : {mouse1, mouse2})
                    sim->device(m)->clearRecords();
                clickOtherReportRate();
                const quint32 other = id == mouse1 ? mouse2 : mouse1;
                QVERIFY(reportsOf(sim->device(id), SimReport::SetFeature) > 0);
                QCOMPARE(sim->device(other)->received().size(), 0);
            }
            backToTheList();
        }
    }

    // Thirteen keyboards fill more rows than the list shows; the user scrolls down with the wheel
    // to the last row, and then most of them leave (pulled out, or asleep behind their receivers),
    // or all leave and one comes back. The list keeps its height, but the cards still there must be
    // in view, where a click opens them, not above an empty page with no overlay either.
    void manyCardsScrolledDownThenMostLeave_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("pulled out") << 0;
        QTest::newRow("asleep") << 1;
        QTest::newRow("all pulled out, one plugged back") << 2;
    }

    void manyCardsScrolledDownThenMostLeave()
    {
        QFETCH(int, how);
        QList<quint32> staying;
        QList<quint32> leaving;
        for (int i = 0; i < 3; ++i)
            staying << sim->plug(setupOf(Cable));
        for (int i = 0; i < 10; ++i)
            leaving << sim->plug(how == 1 ? setupOf(Receiver) : setupOf(Cable));
        showWindow();
        for (quint32 id : staying + leaving)
            QVERIFY(shownCard(main.get(), id));

        QScrollArea *area = api()->scrollArea();
        QWidget *viewport = area->viewport();
        const auto inView = [&](quint32 id) {
            QKeyLableItem *card = api()->deviceCards().value(id).data();
            return card && card->isVisible()
                   && viewport->rect().intersects(QRect(card->mapTo(viewport, QPoint(0, 0)), card->size()));
        };
        // Down to the last row with the wheel, over the list, delivered to the window.
        QTRY_VERIFY(windowFree(main.get()));
        QWindow *window = main->windowHandle();
        const QPoint over = viewport->mapTo(main.get(), viewport->rect().center());
        QTest::mouseMove(window, over);
        QVERIFY(area->verticalScrollBar()->maximum() > 0);
        for (int i = 0; i < 20 && area->verticalScrollBar()->value() < area->verticalScrollBar()->maximum(); ++i) {
            // As the window system delivers one (spontaneous: only those go on from the widget under
            // the pointer to its parents, the list's scroll area among them).
            QWheelEvent wheel(QPointF(over), QPointF(main->mapToGlobal(over)), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QSpontaneKeyEvent::setSpontaneous(&wheel);
            qApp->notify(window, &wheel);
            QApplication::processEvents();
        }
        QCOMPARE(area->verticalScrollBar()->value(), area->verticalScrollBar()->maximum());
        QVERIFY(inView(leaving.last()));
        QVERIFY(!inView(staying.first()));

        for (quint32 id : leaving) {
            if (how == 1)
                sim->device(id)->setOnline(false);
            else
                sim->unplug(id);
        }
        if (how == 2) {
            for (quint32 id : staying)
                sim->unplug(id);
            QTRY_VERIFY(api()->deviceCards().isEmpty());
            QTRY_VERIFY(api()->noDeviceOverlay()->isVisible());
            staying = {sim->plug(setupOf(Cable))};
            QVERIFY(shownCard(main.get(), staying.first()));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(std::none_of(leaving.cbegin(), leaving.cend(), inView), 10000);
        }
        for (quint32 id : staying)
            QTRY_VERIFY2(inView(id), "a card of a device still there is out of view");
        QVERIFY(!api()->noDeviceOverlay()->isVisible());

        // And a click where the user sees it opens it.
        clickCard(main.get(), staying.last());
        QCOMPARE(currentPage(), PageKeyboard);
        QCOMPARE(currentId(), staying.last());
    }

    // Two keyboards of one product, the second on the cable or behind its receiver, holding other
    // per-key colours and system settings. The effect, colours and settings each page shows are
    // its own keyboard's, and a change made on one page reaches that keyboard alone: the product's
    // files are shared, what the keyboards hold is not.
    void twoKeyboardsOfOneProductShowTheirOwn_data()
    {
        QTest::addColumn<bool>("receiver");
        QTest::newRow("two on the cable") << false;
        QTest::newRow("one behind its receiver") << true;
    }

    void twoKeyboardsOfOneProductShowTheirOwn()
    {
        QFETCH(bool, receiver);
        const ProductRecord product = TestSupport::shippedProduct(QStringLiteral("PRD1"));
        const quint32 k1 = sim->plug(SimDeviceSetup::kbdCable(product));
        const quint32 k2 = sim->plug(receiver ? SimDeviceSetup::kbdReceiver(product, true)
                                              : SimDeviceSetup::kbdCable(product));
        // Sleep time (image byte 32), Windows-key lock (23) and report rate (9), and every DIY byte.
        const struct
        {
            quint32 id;
            char sleep, lock, rate, diy;
            int sleepIndex, lockIndex, rateIndex;
        } held[] = {{k1, 10, 1, 1, 0x11, 4, 0, 2}, {k2, 30, 0, 2, 0x22, 6, 1, 1}};
        for (const auto &h : held) {
            QByteArray config = sim->device(h.id)->config();
            config[32 - 8] = h.sleep;
            config[23 - 8] = h.lock;
            config[9 - 8] = h.rate;
            sim->device(h.id)->setConfig(config);
            sim->device(h.id)->setDiy(QByteArray(384, h.diy));
        }
        showWindow();
        QLStyleKeybordTabWidget *page = main->mKeybordTabWidget;
        QLightConfigWIdget *light = page->lightPage();
        auto *board = page->findChild<QMultifunKeyBoard *>(QStringLiteral("KeyBoardWidget_Pro"));
        auto *settings = page->findChild<QKeyBoradConfigSet *>();
        QVERIFY(light && board && settings);
        const auto pickEffect = [&](int code) {
            auto *effects = light->findChild<QListWidget *>(QStringLiteral("LightListWidget"));
            const int row = light->effectCodes().indexOf(uchar(code));
            QVERIFY(row >= 0);
            effects->scrollToItem(effects->item(row));
            clickOn(effects->viewport(), effects->visualItemRect(effects->item(row)).center());
            QTRY_VERIFY(windowFree(main.get()));
            QCOMPARE(int(light->selectedLightEffect()), code);
        };
        const auto shownDiy = [&] { return board->keyByName(QStringLiteral("KEY_F1"))->buttonColor(); };
        const auto checkSettings = [&](int which) {
            clickOn(page->findChild<QRadioButton *>(QStringLiteral("ButKeyFour")));
            QTRY_VERIFY(settings->isVisible());
            QTRY_VERIFY(windowFree(main.get()));
            QCOMPARE(settings->sleepCombo()->currentIndex(), held[which].sleepIndex);
            QCOMPARE(settings->winLockCombo()->currentIndex(), held[which].lockIndex);
            QCOMPARE(settings->reportRateCombo()->currentIndex(), held[which].rateIndex);
        };

        clickCard(main.get(), k1);
        QCOMPARE(currentId(), k1);
        const int firstEffect = light->selectedLightEffect();
        QVERIFY(firstEffect != EffectSelfDefine);
        const QByteArray k2Config = sim->device(k2)->config();
        pickEffect(EffectSelfDefine);
        QTRY_VERIFY(sim->device(k1)->config() != k2Config);
        QTRY_COMPARE(shownDiy(), QColor(0x11, 0x11, 0x11));
        checkSettings(0);
        backToTheList();
        QCOMPARE(sim->device(k2)->config(), k2Config);

        sim->device(k1)->clearRecords();
        clickCard(main.get(), k2);
        QCOMPARE(currentId(), k2);
        QCOMPARE(int(light->selectedLightEffect()), firstEffect);
        checkSettings(1);
        clickOn(page->findChild<QRadioButton *>(QStringLiteral("ButLight")));
        QTRY_VERIFY(light->isVisible());
        pickEffect(EffectSelfDefine);
        QTRY_COMPARE(shownDiy(), QColor(0x22, 0x22, 0x22));
        backToTheList();
        QCOMPARE(sim->device(k1)->received().size(), 0);

        clickCard(main.get(), k1);
        QCOMPARE(int(light->selectedLightEffect()), int(EffectSelfDefine));
        QTRY_COMPARE(shownDiy(), QColor(0x11, 0x11, 0x11));
    }

    // While one keyboard's card waits for its configuration read, another keyboard of the same
    // product falls asleep or is pulled out: the first one's page opens all the same, and writes to
    // its keyboard.
    void otherKeyboardLeavesInsideTheCardWait_data()
    {
        QTest::addColumn<int>("atMs");
        QTest::addColumn<bool>("unplug");
        for (int at : {0, 1000, 2300}) {
            QTest::addRow("asleep at %d ms", at) << at << false;
            QTest::addRow("pulled out at %d ms", at) << at << true;
        }
    }

    void otherKeyboardLeavesInsideTheCardWait()
    {
        QFETCH(int, atMs);
        QFETCH(bool, unplug);
        const ProductRecord product = TestSupport::shippedProduct(QStringLiteral("PRD1"));
        const quint32 k1 = sim->plug(SimDeviceSetup::kbdCable(product));
        const quint32 k2 = sim->plug(SimDeviceSetup::kbdReceiver(product, true));
        showWindow();
        QVERIFY(shownCard(main.get(), k1));
        QVERIFY(shownCard(main.get(), k2));
        QTRY_VERIFY(windowFree(main.get()));
        WindowWatch watch(main.get());
        SimHidBackend *simulator = sim.get();
        QTimer::singleShot(Clock::scaledMs(atMs), simulator->notifier(), [simulator, k2, unplug] {
            if (unplug)
                simulator->unplug(k2);
            else
                simulator->device(k2)->setOnline(false);
        });
        QTest::mouseClick(main->windowHandle(), Qt::LeftButton, Qt::NoModifier, cardPoint(k1));
        settle();
        QCOMPARE(watch.dialogs.size(), 0);
        QCOMPARE(currentPage(), PageKeyboard);
        QCOMPARE(currentId(), k1);
        QLightConfigWIdget *light = main->mKeybordTabWidget->lightPage();
        auto *effects = light->findChild<QListWidget *>(QStringLiteral("LightListWidget"));
        const int row = light->effectCodes().indexOf(uchar(EffectSelfDefine));
        QVERIFY(row >= 0);
        sim->device(k1)->clearRecords();
        effects->scrollToItem(effects->item(row));
        clickOn(effects->viewport(), effects->visualItemRect(effects->item(row)).center());
        QTRY_VERIFY(windowFree(main.get()));
        QTRY_VERIFY(reportsOf(sim->device(k1), SimReport::SetFeature) > 0);
    }

    // Two mice of one product: the first runs Neon to the right ("right to left", digit 2), the
    // second has its lighting off and Neon to the left (digit 1). On the second mouse's lighting
    // page, after a click on Neon, no direction of the first mouse shows, and a brightness change
    // leaves the second mouse's direction as it is. (The first mouse's direction stayed checked:
    // the page showed it for the second mouse, and the brightness write put it there.)
    void twoMiceKeepTheirOwnLightingDirection()
    {
        const quint32 first = sim->plug(setupOf(Mouse));
        const quint32 second = sim->plug(setupOf(Mouse));
        const auto setLighting = [this](quint32 id, char mode, char direction) {
            QByteArray config = sim->device(id)->mouseConfig();
            config[50] = mode;      // the running mode: 1 Neon, 5 off
            config[53] = direction; // Neon's direction digit (high), its low digit kept on writes
            sim->device(id)->setMouseConfig(config);
        };
        setLighting(first, 0x01, 0x27);
        setLighting(second, 0x05, 0x13);
        const QByteArray firstConfig = sim->device(first)->mouseConfig();
        showWindow();

        const auto openLighting = [this](quint32 id) {
            clickCard(main.get(), id);
            QCOMPARE(currentId(), id);
            QCOMPARE(currentPage(), PageMouse);
            clickOn(main->mMouseTabWidget->leftButtons()->button(2));
            QTRY_VERIFY(windowFree(main.get()));
            QVERIFY(main->mMouseTabWidget->lightPage()->isVisible());
        };
        QMouseLightEditPage *light = main->mMouseTabWidget->lightPage();
        auto *modes = light->findChild<QListWidget *>(QStringLiteral("listWidget"));
        auto *toLeft = light->findChild<QAbstractButton *>(QStringLiteral("DirectionButton_1"));
        auto *toRight = light->findChild<QAbstractButton *>(QStringLiteral("DirectionButton_2"));
        auto *brightness = light->findChild<QSlider *>(QStringLiteral("SliderLuminance"));

        openLighting(first);
        const int neon = light->lightModeIds().indexOf(180);
        QVERIFY(neon >= 0);
        QCOMPARE(modes->currentRow(), neon);
        QVERIFY(toRight->isVisible() && toRight->isChecked());
        backToTheList();

        openLighting(second);
        QCOMPARE(modes->currentRow(), light->lightModeIds().indexOf(98));
        sim->device(second)->clearRecords();
        clickOn(modes->viewport(), modes->visualItemRect(modes->item(neon)).center());
        QTRY_VERIFY(windowFree(main.get()));
        QCOMPARE(modes->currentRow(), neon);
        QCOMPARE(int(uchar(sim->device(second)->mouseConfig().at(50))), 0x01);
        QVERIFY(toLeft->isVisible() && toRight->isVisible());
        QVERIFY(!toRight->isChecked());

        // The brightness handle dragged to the other end of its groove and released.
        QVERIFY(brightness->isVisible());
        QStyleOptionSlider option;
        option.initFrom(brightness);
        option.orientation = brightness->orientation();
        option.minimum = brightness->minimum();
        option.maximum = brightness->maximum();
        option.sliderPosition = option.sliderValue = brightness->value();
        const QRect handle =
            brightness->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, brightness);
        const bool down = brightness->value() > brightness->minimum() + 100;
        const QPoint from = brightness->mapTo(main.get(), handle.center());
        const QPoint to = brightness->mapTo(main.get(), QPoint(down ? 0 : brightness->width() - 1, handle.center().y()));
        QWindow *window = main->windowHandle();
        QTest::mouseMove(window, from);
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(window, (from + to) / 2);
        QTest::mouseMove(window, to);
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, to);
        QTRY_VERIFY(windowFree(main.get()));
        const QByteArray after = sim->device(second)->mouseConfig();
        QCOMPARE(int(uchar(after.at(52)) & 0x0F), brightness->value() / 100 - 1);
        QCOMPARE(int(uchar(after.at(53))), 0x13);
        QCOMPARE(sim->device(first)->mouseConfig(), firstConfig);
    }

    // The page of one device is open and a change made there is on its way when another device's
    // link changes: a keyboard behind its receiver falls asleep, naps, wakes, two of them sleep and
    // wake in turn, a device is pulled out or another of the written one's product is plugged in.
    // The event comes at a chosen report of the write. The page stays with its device, the write
    // reaches that device whole and no other device is sent anything, and back on the list every
    // card shows its device's link, in the order the devices came.
    void anotherDeviceChangesInsideAWrite_data()
    {
        QTest::addColumn<int>("written");
        QTest::addColumn<int>("road");
        QTest::addColumn<int>("atReport");
        const char *names[] = {"cable keyboard", "receiver keyboard", "mouse"};
        const char *roads[] = {"another receiver keyboard falls asleep", "another receiver keyboard naps",
                               "another receiver keyboard wakes", "another device pulled out",
                               "one more of its product plugged in", "two receiver keyboards sleep and wake in turn",
                               "the receiver keyboard of its product falls asleep"};
        // The cable keyboard takes an effect in one report, the receiver in several packets, the
        // mouse's report rate in a query, a read and a write.
        const QVector<QVector<int>> reports = {{1}, {1, 4}, {1, 2}};
        for (int written : {int(Cable), int(Receiver), int(Mouse)})
            for (int road = 0; road < 7; ++road)
                for (int at : reports.at(written))
                    if (road != 6 || written == Receiver)
                        QTest::addRow("%s, %s, at report %d", names[written], roads[road], at) << written << road << at;
    }

    void anotherDeviceChangesInsideAWrite()
    {
        QFETCH(int, written);
        QFETCH(int, road);
        QFETCH(int, atReport);
        for (Which w : {Cable, Receiver, Mouse})
            ids[w] = sim->plug(setupOf(w));
        // Another product's keyboard behind a receiver of its own, asleep for the road that wakes
        // it, and a second receiver keyboard of the receiver keyboard's product.
        const quint32 other =
            sim->plug(SimDeviceSetup::kbdReceiver(TestSupport::shippedProduct(QStringLiteral("PRD4")), road != 2));
        const quint32 sameProduct = sim->plug(setupOf(Receiver));
        showWindow();
        for (quint32 id : ids)
            QVERIFY(shownCard(main.get(), id));
        const quint32 id = ids[written];
        clickCard(main.get(), id);
        QCOMPARE(currentId(), id);
        const int page = written == Mouse ? PageMouse : PageKeyboard;
        QCOMPARE(currentPage(), page);
        QTRY_VERIFY(windowFree(main.get()));

        WindowWatch watch(main.get());
        SimHidBackend *simulator = sim.get();
        const quint32 pulled = ids[written == Cable ? Mouse : Cable];
        const quint32 napping = road == 6 ? sameProduct : other;
        quint32 plugged = 0;
        bool came = false;
        QObject scope; // the plug is done on the GUI thread, after this road's hook has returned
        SimDevice *device = sim->device(id);
        // At that report of the write (on the thread that sends it), the other device's change.
        device->setUnplugRequest([&came, &scope, &plugged, simulator, road, written, other, napping, sameProduct,
                                  pulled](quint32) {
            came = true;
            SimDevice *a = simulator->device(napping);
            switch (road) {
            case 0:
                a->setOnline(false);
                break;
            case 1:
                a->setOnline(false);
                a->setOnline(true);
                break;
            case 2:
                a->setOnline(true);
                break;
            case 3:
                simulator->unplug(pulled);
                break;
            case 4:
                QMetaObject::invokeMethod(&scope, [simulator, &plugged, written] {
                    plugged = simulator->plug(setupOf(Which(written)));
                }, Qt::QueuedConnection);
                break;
            case 5:
                for (int i = 0; i < 4; ++i) {
                    simulator->device(other)->setOnline(i % 2 != 0);
                    QThread::msleep(3);
                    simulator->device(sameProduct)->setOnline(i % 2 != 0);
                    QThread::msleep(3);
                }
                break;
            case 6:
                a->setOnline(false);
                break;
            }
        });
        const QList<quint32> all = {ids[Cable], ids[Receiver], ids[Mouse], other, sameProduct};
        for (quint32 d : all)
            sim->device(d)->clearRecords();
        const QByteArray mouseBefore = sim->device(ids[Mouse])->mouseConfig();
        device->unplugAfterReports(atReport);

        QLightConfigWIdget *light = main->mKeybordTabWidget->lightPage();
        if (written == Mouse) {
            clickOtherReportRate();
        } else {
            auto *effects = light->findChild<QListWidget *>(QStringLiteral("LightListWidget"));
            const int row = light->effectCodes().indexOf(uchar(EffectSelfDefine));
            QVERIFY(row >= 0);
            effects->scrollToItem(effects->item(row));
            clickOn(effects->viewport(), effects->visualItemRect(effects->item(row)).center());
        }
        settle();
        QVERIFY(came);
        QCOMPARE(watch.dialogs.size(), 0);
        QCOMPARE(currentPage(), page);
        QCOMPARE(currentId(), id);
        if (written == Mouse) {
            QVERIFY(sim->device(id)->mouseConfig() != mouseBefore);
        } else {
            QCOMPARE(int(light->selectedLightEffect()), int(EffectSelfDefine));
            const std::shared_ptr<DeviceRecord> record = api()->deviceById(id);
            QVERIFY(record && record->keyMap());
            QCOMPARE(int(record->keyMap()->currentEffectCode()), int(EffectSelfDefine));
            // The effect byte the keyboard holds is the one the hub's copy holds.
            uchar *block = record->keyMap()->copyConfigBlock(QKeyBoradMApMange::MapLength);
            QVERIFY(block);
            const QByteArray cached(reinterpret_cast<const char *>(block) + 8, 128);
            free(block);
            QCOMPARE(sim->device(id)->config().toHex(), cached.toHex());
        }
        for (quint32 d : all) {
            // A keyboard that wakes without its code is asked for it; nothing else goes out.
            if (d == id || !sim->device(d)->isPlugged())
                continue;
            for (const SimReport &r : sim->device(d)->received())
                QVERIFY2(r.bytes.size() > 1 && uchar(r.bytes.at(1)) == 0x05,
                         qPrintable(QStringLiteral("device %1 was sent %2").arg(d).arg(QString::fromLatin1(r.bytes.left(8).toHex(' ')))));
        }

        backToTheList();
        if (plugged)
            QVERIFY(shownCard(main.get(), plugged));
        quint32 before = 0;
        for (QWidget *widget : api()->listWidget()->cards()) {
            auto *card = qobject_cast<QKeyLableItem *>(widget);
            QVERIFY(card && card->deviceId() > before);
            before = card->deviceId();
            const std::shared_ptr<DeviceRecord> record = api()->deviceById(card->deviceId());
            QVERIFY(record);
            const uchar link = record->link.load();
            QTRY_COMPARE(card->isVisible(), link == LinkWired || link == LinkWirelessOnline);
            const SimDevice *simulated = sim->device(card->deviceId());
            if (simulated->isReceiver())
                QCOMPARE(link == LinkWirelessOnline, simulated->isOnline());
        }
        QCOMPARE(api()->listWidget()->cards().size(), road == 3 ? 4 : road == 4 ? 6 : 5);
    }
};

VORTAN_TEST_MAIN(TestSeveralDevices)
#include "tst_severaldevices.moc"
