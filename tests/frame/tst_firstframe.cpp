#include "TestSupport.h"
#include "WindowRoad.h"

#include "MainWidget.h"
#include "QGlobalSetWidget.h"
#include "QTitleWin.h"
#include "TrayIcon.h"
#include "InerWidget.h"
#include "base/CommonHelpers.h"
#include "base/QXM_Process.h"
#include "device/Battery.h"
#include "device/HID_API.h"
#include "device/QKeyLableItem.h"
#include "device/files/ProductCatalogue.h"
#include "lighting/AudioMonitor.h"
#include "lighting/QLightConfigWIdget.h"
#include "macros/QEditPage.h"
#include "pages/QLStyleKeybordTabWidget.h"
#include "pages/QLStyleMouseTabWidget.h"
#include "pages/QMultifunKeyBoard.h"
#include "platform/AudioLoopback.h"
#include "platform/Clock.h"
#include "platform/TrayAvailability.h"
#include "platform/sim/SimAudioLoopback.h"
#include "platform/sim/SimHidBackend.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QThread>
#include <QStackedWidget>
#include <QTabWidget>

#include <functional>

Q_DECLARE_METATYPE(std::function<void(MainWidget *)>)

// The hub's window as it first comes up on the devices "--simulate" attaches (a cable keyboard, a
// receiver keyboard and a mouse) and a sleeping keyboard: what the first frame shows is there, and
// what it does not show (the products' large pictures, the pictures of products not attached,
// the tray's icon) is read only once something shows it.
class TestFirstFrame : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TestInstall> install;
    SimHidBackend *sim = nullptr;

    static ProductRecord product(const QString &name)
    {
        return TestSupport::shippedProduct(name);
    }

    static QKeyLableItem *card(MainWidget &main, quint32 id)
    {
        return main.mHID_API->deviceCards().value(id).data();
    }

    using Reach = std::function<void(MainWidget *)>;

    // The page at each index of the container, or null where an index still holds its stand-in.
    static QVector<QWidget *> builtPages(MainWidget &main)
    {
        QVector<QWidget *> pages;
        QTabWidget *tabs = main.pageContainer();
        for (int i = 0; i < tabs->count(); ++i) {
            QWidget *page = tabs->widget(i);
            pages.append(page && page->objectName() != QLatin1String("pageStandIn") ? page : nullptr);
        }
        return pages;
    }

    // The pages the window has built so far, read without building any.
    static QVector<QWidget *> heldPages(MainWidget &main)
    {
        return {main.mHID_API, main.mMouseTabWidget.peek(), main.mKeybordTabWidget.peek(),
                main.mGlobalSetWidget.peek(), main.mEditPage.peek()};
    }

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall);
        QVERIFY(install->isValid());
        setAudioLoopbackFactory([] { return SimAudioLoopback::idle(); });
        TrayAvailability::setOverride(1);
    }

    void cleanupTestCase()
    {
        setAudioLoopbackFactory(nullptr);
        TrayAvailability::setOverride(-1);
    }

    void init()
    {
        Clock::setScale(0.05);
        sim = new SimHidBackend;
        setHidBackend(sim);
        setDeviceNotifier(sim->notifier());
    }

    void cleanup()
    {
        setDeviceNotifier(nullptr);
        setHidBackend(nullptr);
        delete sim;
        sim = nullptr;
        Clock::setScale(1.0);
    }

    void firstFrameReadsOnlyTheShownCardsPictures()
    {
        // Loading the catalogue reads no picture.
        QVERIFY(!product("PRD1").isEmpty());
        const quint32 cable = sim->plug(SimDeviceSetup::kbdCable(product("PRD1")));
        const quint32 receiver = sim->plug(SimDeviceSetup::kbdReceiver(product("PRD2"), true));
        const quint32 mouse = sim->plug(SimDeviceSetup::mouse(product("PRM1")));
        const quint32 asleep = sim->plug(SimDeviceSetup::kbdReceiver(product("PRD4"), false));

        MainWidget main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QCOMPARE(main.pageContainer()->currentWidget(), static_cast<QWidget *>(main.mHID_API));
        for (const quint32 id : {cable, receiver, mouse})
            QVERIFY(card(main, id) && card(main, id)->isVisible());
        QVERIFY(card(main, asleep) && !card(main, asleep)->isVisible());

        // Only the small pictures of the cards on screen have been read; no large one.
        const QStringList shown{"PRD1", "PRD2", "PRM1"};
        for (const ProductRecord &p : productCatalogue()) {
            QVERIFY2(!p.picture.isDecoded(), qPrintable(p.ProductDir));
            QVERIFY2(p.smallPicture.isDecoded() == shown.contains(p.ProductDir), qPrintable(p.ProductDir));
        }
        // A keyboard card shows the picture's own pixels, not a converted copy of them.
        for (const quint32 id : {cable, receiver}) {
            const QKeyLableItem *c = card(main, id);
            const QImage onCard = c->pictureLabel()->pixmap(Qt::ReturnByValue).toImage();
            QCOMPARE(onCard.constBits(), product(c->dirpath).smallPicture.image().constBits());
        }
        // The mouse's shows at 60 % until the card is resized, then at its own size.
        QCOMPARE(card(main, mouse)->pictureLabel()->pixmap(Qt::ReturnByValue).size(),
                 product("PRM1").smallPicture.size());

        // The sleeping keyboard wakes up: its card comes up with its picture, read now.
        QVERIFY(!product("PRD4").smallPicture.isDecoded());
        sim->device(asleep)->setOnline(true);
        QTRY_VERIFY(card(main, asleep) && card(main, asleep)->isVisible());
        QTRY_COMPARE(card(main, asleep)->nameButton()->text(), QStringLiteral("PRD4"));
        QVERIFY(product("PRD4").smallPicture.isDecoded());
        QCOMPARE(card(main, asleep)->pictureLabel()->pixmap(Qt::ReturnByValue).size(),
                 product("PRD4").smallPicture.size());
        QVERIFY(!product("PRD3").smallPicture.isDecoded());
        QCOMPARE(sim->totalErrors(), 0);
    }

    // The pages are built right inside the window; each looks as it does once every widget of
    // the window has been restyled from scratch (as moving a finished page into the window did):
    // no widget kept a style from before the style sheets set after it.
    void pagesLookAsAfterAFullRestyle()
    {
        sim->plug(SimDeviceSetup::kbdCable(product("PRD1")));
        sim->plug(SimDeviceSetup::kbdReceiver(product("PRD2"), true));
        sim->plug(SimDeviceSetup::mouse(product("PRM1")));
        MainWidget main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QTabWidget *tabs = main.pageContainer();
        // A page as it rests: the battery gauges run up to their level first, and the settings
        // page brings back the title bar's menu button a moment after it shows. Both come from
        // timers that a busy machine can hold back for longer than the two grabs below lie apart,
        // so they are waited for by what they show, not by two equal pictures alone.
        auto settled = [&main] {
            const auto gauges = main.findChildren<Battery *>();
            for (Battery *gauge : gauges) {
                if (!QTest::qWaitFor([gauge] { return gauge->shownValue() == gauge->getValue(); }, 5000))
                    return QImage();
            }
            if (main.pageContainer()->currentWidget() == main.mGlobalSetWidget.peek()
                && !QTest::qWaitFor([&main] { return main.titleWidget()->menuButton()->isVisible(); }, 5000))
                return QImage();
            QImage last = main.grab().toImage();
            for (int i = 0; i < 100; ++i) {
                QTest::qWait(20);
                const QImage now = main.grab().toImage();
                if (now == last)
                    return now;
                last = now;
            }
            return QImage();
        };
        QList<QImage> shown;
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            shown.append(settled());
            QVERIFY(!shown.last().isNull());
        }
        QVERIFY(main.styleSheet().isEmpty());
        main.setStyleSheet(QStringLiteral("/* every widget restyled */"));
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QVERIFY2(settled() == shown.at(i), qPrintable(tabs->tabText(i)));
        }
    }

    // The first frame needs the device list only: the mouse page, the keyboard page (with the
    // audio capture it opens) and the macro editor are built when something first reaches them,
    // each at its own index, whichever way it is reached; nothing else is built with it.
    void pagesAreBuiltWhenFirstReached_data()
    {
        QTest::addColumn<Reach>("reach");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("shownPage");
        const auto clickCardOf = [](const char *name) {
            return Reach([name](MainWidget *main) {
                quint32 id = 0;
                QTRY_VERIFY(WindowRoad::windowFree(main));
                const auto cards = main->mHID_API->deviceCards();
                for (auto it = cards.cbegin(); it != cards.cend(); ++it)
                    if (it.value() && it.value()->dirpath == QLatin1String(name))
                        id = it.key();
                QVERIFY(id);
                WindowRoad::clickCard(main, id);
            });
        };
        QTest::newRow("keyboard card clicked") << clickCardOf("PRD1") << 2 << 2;
        QTest::newRow("mouse card clicked") << clickCardOf("PRM1") << 1 << 1;
        QTest::newRow("keyboard page accessor") << Reach([](MainWidget *) { QVERIFY(keyboardPageInstance()); }) << 2 << 0;
        QTest::newRow("board accessor") << Reach([](MainWidget *) { QVERIFY(multifunKeyBoardInstance()); }) << 2 << 0;
        QTest::newRow("lighting page accessor") << Reach([](MainWidget *) { QVERIFY(lightConfigPageInstance()); }) << 2 << 0;
        QTest::newRow("macro editor accessor") << Reach([](MainWidget *) { QVERIFY(editPageInstance()); }) << 4 << 0;
        QTest::newRow("window's mouse page pointer")
            << Reach([](MainWidget *main) { QVERIFY(static_cast<QLStyleMouseTabWidget *>(main->mMouseTabWidget)); }) << 1 << 0;
        QTest::newRow("window's DPI page") << Reach([](MainWidget *main) { QVERIFY(main->dpiEditPage()); }) << 1 << 0;
        QTest::newRow("container switched to the macro editor")
            << Reach([](MainWidget *main) { main->pageContainer()->setCurrentIndex(4); }) << 4 << 4;
        QTest::newRow("container switched to the keyboard page")
            << Reach([](MainWidget *main) { main->pageContainer()->setCurrentIndex(2); }) << 2 << 2;
    }

    void pagesAreBuiltWhenFirstReached()
    {
        QFETCH(Reach, reach);
        QFETCH(int, page);
        QFETCH(int, shownPage);
        sim->plug(SimDeviceSetup::kbdCable(product("PRD1")));
        sim->plug(SimDeviceSetup::mouse(product("PRM1")));
        MainWidget main;
        main.resize(1100, 904);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QTabWidget *tabs = main.pageContainer();
        const QStringList captions{"HIDAPI", "MouseTabWidget", "KeybordTabWidget", "GlobalSetWidget",
                                   "EditkeysDefinition"};
        const auto captionsKept = [&] {
            QStringList now;
            for (int i = 0; i < tabs->count(); ++i)
                now << tabs->tabText(i);
            return now == captions;
        };

        // Up: the device list, and the settings page (it keeps the autostart entry and the close
        // choice from the start); the other indices hold stand-ins; no capture is open.
        QVERIFY(captionsKept());
        const QVector<QWidget *> atStart{main.mHID_API, nullptr, nullptr, main.mGlobalSetWidget.peek(), nullptr};
        QVERIFY(atStart.at(3));
        QCOMPARE(builtPages(main), atStart);
        QCOMPARE(heldPages(main), atStart);
        QVERIFY(!audioMonitorInstance());
        QCOMPARE(tabs->currentIndex(), 0);

        QSignalSpy switches(tabs, &QTabWidget::currentChanged);
        reach(&main);
        if (QTest::currentTestFailed())
            return;

        // The page reached, and only it, is built, at its own index, and the page shown is the one
        // the road leads to, switched to once at most.
        QVector<QWidget *> expected = atStart;
        expected[page] = heldPages(main).at(page);
        QVERIFY(expected.at(page));
        QCOMPARE(builtPages(main), expected);
        QCOMPARE(heldPages(main), expected);
        QVERIFY(captionsKept());
        QCOMPARE(tabs->indexOf(expected.at(page)), page);
        QCOMPARE(tabs->currentIndex(), shownPage);
        QVERIFY(switches.size() <= 1);
        QCOMPARE(expected.at(page)->isVisible(), page == shownPage);
        if (page == shownPage) {
            // Laid out as the page stack lays out its pages.
            QStackedWidget *stack = static_cast<QStackedWidget *>(expected.at(page)->parentWidget());
            QCOMPARE(stack->currentWidget(), expected.at(page));
            QTRY_COMPARE(expected.at(page)->geometry(), stack->contentsRect());
        }
        // The capture comes with the keyboard page.
        QCOMPARE(audioMonitorInstance() != nullptr, page == 2);
        QCOMPARE(sim->totalErrors(), 0);
    }

    // A page built after a language switch shows the language chosen, and a macro file saved in
    // the editor reaches the keyboard page whichever of the two was built first.
    void pageBuiltLateFollowsTheLanguageAndItsPeers_data()
    {
        QTest::addColumn<bool>("editorFirst");
        QTest::newRow("keyboard page first") << false;
        QTest::newRow("macro editor first") << true;
    }

    void pageBuiltLateFollowsTheLanguageAndItsPeers()
    {
        QFETCH(bool, editorFirst);
        MainWidget main;
        main.resize(1100, 904);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        const uchar before = languageIndexFromSetting(QSettings(appDirPath() + QStringLiteral("/data.ini"),
                                                                QSettings::IniFormat)
                                                          .value(QStringLiteral("system/Languageindex")));
        const uchar other = before == 0 ? 1 : 0;
        main.on_setLanuage(other);
        const QString editTime = textById(106);
        QCOMPARE(editTime, languageTableInstance()->codeById(106));

        QEditPage *editor = nullptr;
        QLStyleKeybordTabWidget *keyboard = nullptr;
        if (editorFirst) {
            editor = main.mEditPage;
            keyboard = main.mKeybordTabWidget;
        } else {
            keyboard = main.mKeybordTabWidget;
            editor = main.mEditPage;
        }
        QVERIFY(editor && keyboard);
        auto *editTimeButton = editor->findChild<QAbstractButton *>(QStringLiteral("ButEditTime"));
        QVERIFY(editTimeButton);
        QCOMPARE(editTimeButton->text(), editTime);
        main.on_setLanuage(before);
        QCOMPARE(editTimeButton->text(), textById(106));
        // Connected once, whichever came second (a disconnect says whether there was one).
        QVERIFY(QObject::disconnect(editor, SIGNAL(MacroFileChangge(QString)), keyboard,
                                    SLOT(on_MacroFileChangge(QString))));
        QVERIFY(!QObject::disconnect(editor, SIGNAL(MacroFileChangge(QString)), keyboard,
                                     SLOT(on_MacroFileChangge(QString))));
    }

    // The keyboard leaves while its page is being opened for the first time: the page, built on
    // the way, stays whole and the window goes back to the device list.
    // Widgets are made on the GUI thread only: another thread that reaches a page not built yet
    // (as an input hook's callback may) gets none and builds none; the GUI thread then builds it.
    void anotherThreadBuildsNoPage()
    {
        MainWidget main;
        main.resize(1100, 904);
        QVector<void *> seen;
        QThread *other = QThread::create([&] {
            seen << editPageInstance() << keyboardPageInstance() << multifunKeyBoardInstance()
                 << main.mMouseTabWidget.get();
        });
        other->start();
        QVERIFY(other->wait(5000));
        delete other;
        QCOMPARE(seen, QVector<void *>(4, nullptr));
        QVERIFY(!main.mEditPage.peek() && !main.mKeybordTabWidget.peek() && !main.mMouseTabWidget.peek());
        QVERIFY(editPageInstance());
        QCOMPARE(main.mEditPage.peek(), editPageInstance());
    }

    void keyboardLeavesWhileItsPageIsFirstOpened()
    {
        const quint32 id = sim->plug(SimDeviceSetup::kbdCable(product("PRD1")));
        MainWidget main;
        main.resize(1100, 904);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QKeyLableItem *shown = WindowRoad::shownCard(&main, id);
        QVERIFY(shown);
        QTRY_VERIFY(WindowRoad::windowFree(&main));
        QPointer<QLStyleKeybordTabWidget> page;
        // Unplugged as soon as the page is there, inside the opening's waits.
        QTimer watch;
        watch.setInterval(1);
        connect(&watch, &QTimer::timeout, [&] {
            if (QLStyleKeybordTabWidget *built = main.mKeybordTabWidget.peek()) {
                watch.stop();
                page = built;
                sim->unplug(id);
            }
        });
        watch.start();
        WindowRoad::clickOn(shown->body(), QPoint(shown->body()->width() / 2, 20));
        QTRY_VERIFY_WITH_TIMEOUT(page, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(main.pageContainer()->currentIndex(), 0, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(WindowRoad::windowFree(&main), 10000);
        QVERIFY(page);
        QCOMPARE(main.pageContainer()->widget(2), static_cast<QWidget *>(page.data()));
        QCOMPARE(keyboardPageInstance(), page.data());
        QCOMPARE(sim->totalErrors(), 0);
    }

    // The tray's icon is read when the window first hides to the tray; the menu is there from the
    // start, in the start-up language.
    void trayIconIsReadWhenTheTrayFirstShows()
    {
        sim->plug(SimDeviceSetup::kbdCable(product("PRD1")));
        MainWidget main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        TrayIcon *tray = trayIconInstance();
        QVERIFY(tray->systemTrayIcon()->icon().isNull());
        QCOMPARE(tray->menu()->actions().size(), 2);
        QCOMPARE(tray->menu()->actions().at(0)->text(), QStringLiteral("Drive App"));

        main.mGlobalSetWidget->body()->closeToTray = true;
        QTest::mouseClick(main.titleWidget()->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(!main.isVisible());
        QVERIFY(tray->systemTrayIcon()->isVisible());
        const QIcon expected(QStringLiteral(":/new/prefix1/Imges/appico.png"));
        QCOMPARE(tray->systemTrayIcon()->icon().pixmap(32).toImage(), expected.pixmap(32).toImage());

        // Hidden and shown again, it keeps its icon.
        tray->iconIsActived(QSystemTrayIcon::Trigger);
        QVERIFY(main.isVisible());
        tray->setVisible(false);
        QVERIFY(!tray->systemTrayIcon()->icon().isNull());
        tray->setIcon(QStringLiteral(":/new/prefix1/Imges/appico.png"));
        tray->setVisible(true);
        QCOMPARE(tray->systemTrayIcon()->icon().pixmap(32).toImage(), expected.pixmap(32).toImage());
        tray->setVisible(false);
    }
};

VORTAN_TEST_MAIN(TestFirstFrame)
#include "tst_firstframe.moc"
