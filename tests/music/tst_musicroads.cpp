// Music lighting on one keyboard while the user goes on to other devices, as a user meets it: the
// main window at its own size, clicks delivered through the window, a cable keyboard's music tab
// running Light_Field_Change on a test sine, a mouse or a second cable keyboard beside it (plugged
// in before, or while the frames flow). The page's exit leads back to the device list and the next
// card clicked makes another device current. Music frames (command 0x08) belong to the keyboard
// whose page runs the music: no other device may receive one, and the capture stops with the page.
#include "TestSupport.h"
#include "WindowRoad.h"

#include "base/CommonHelpers.h"
#include "device/HID_API.h"
#include "device/files/ProductCatalogue.h"
#include "frame/MainWidget.h"
#include "frame/InerWidget.h"
#include "frame/QGlobalSetWidget.h"
#include "frame/QTitleWin.h"
#include "frame/TrayIcon.h"
#include "lighting/AudioMonitor.h"
#include "lighting/LightEffectCode.h"
#include "lighting/QLightConfigWIdget.h"
#include "pages/QLStyleKeybordTabWidget.h"
#include "pages/QMultifunKeyBoard.h"
#include "platform/AudioLoopback.h"
#include "platform/Clock.h"
#include "platform/TrayAvailability.h"
#include "platform/sim/SimAudioLoopback.h"
#include "platform/sim/SimHidBackend.h"

#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>

#include <memory>

using namespace WindowRoad;

class TestMusicRoads : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TestInstall> install;

    static ProductRecord product(const QString &name) { return TestSupport::shippedProduct(name); }

    // The music frames a device received.
    static int musicFrames(SimHidBackend &sim, quint32 id)
    {
        int count = 0;
        if (SimDevice *device = sim.device(id))
            for (const SimReport &r : device->received())
                if (r.kind == SimReport::SetFeature && r.bytes.size() > 8 && uchar(r.bytes.at(1)) == 0x08
                    && uchar(r.bytes.at(6)) == (378 & 0xFF) && uchar(r.bytes.at(7)) == (378 >> 8))
                    ++count;
        return count;
    }

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall);
        QVERIFY(install->isValid());
        setAudioLoopbackFactory([] { return SimAudioLoopback::sine(1000.0); });
    }

    void cleanupTestCase()
    {
        TrayAvailability::setOverride(-1);
        setAudioLoopbackFactory(nullptr);
        Clock::setScale(1.0);
    }

    // Music runs on the first keyboard's page; back on the device list, the user opens the mouse
    // or the second keyboard. That device must get no music frame.
    void framesStayWithTheMusicKeyboard_data()
    {
        QTest::addColumn<bool>("mouse");
        QTest::addColumn<bool>("arrivesDuringMusic");
        QTest::newRow("the mouse opened next") << true << false;
        QTest::newRow("another keyboard opened next") << false << false;
        QTest::newRow("the mouse plugged in during the music") << true << true;
        QTest::newRow("another keyboard plugged in during the music") << false << true;
    }

    void framesStayWithTheMusicKeyboard()
    {
        QFETCH(bool, mouse);
        QFETCH(bool, arrivesDuringMusic);
        const QString ini = install->filePath(QStringLiteral("Products/PRD1/rhythmLight.ini"));
        {
            QSettings s(ini, QSettings::IniFormat);
            s.setIniCodec("utf-8");
            s.setValue(QStringLiteral("AudioParam/OPen"), true);
            s.setValue(QStringLiteral("Light_Field_Change/LabelColorMap"), QStringLiteral("10,10,10"));
            s.setValue(QStringLiteral("Light_Field_Change/GrabAudioTime"), 20);
        }

        Clock::setScale(0.05);
        SimHidBackend sim;
        setHidBackend(&sim);
        setDeviceNotifier(sim.notifier());
        const quint32 music = sim.plug(SimDeviceSetup::kbdCable(product(QStringLiteral("PRD1"))));
        const auto plugOther = [&] {
            return mouse ? sim.plug(SimDeviceSetup::mouse(product(QStringLiteral("PRM1"))))
                         : sim.plug(SimDeviceSetup::kbdCable(product(QStringLiteral("PRD3"))));
        };
        quint32 other = arrivesDuringMusic ? 0 : plugOther();
        {
            MainWidget main;
            main.resize(1100, 904);
            main.show();
            QVERIFY(QTest::qWaitForWindowExposed(&main));
            clickCard(&main, music);
            QCOMPARE(main.pageContainer()->currentIndex(), 2);
            QLStyleKeybordTabWidget *page = main.mKeybordTabWidget;
            auto *musicTab = page->findChild<QRadioButton *>(QStringLiteral("ButAudionLight"));
            QVERIFY(musicTab && musicTab->isEnabled());
            clickOn(musicTab);
            QTRY_COMPARE(int(page->keyBoard()->pageMode), 2);
            QLightConfigWIdget *light = page->lightPage();
            auto *list = light->findChild<QListWidget *>(QStringLiteral("AudionLightWidget"));
            QTRY_VERIFY(list->isVisible());
            const int row = light->musicCodes().indexOf(uint(MusicLightFieldChange));
            QVERIFY(row >= 0);
            list->scrollToItem(list->item(row));
            clickOn(list->viewport(), list->visualItemRect(list->item(row)).center());
            QCOMPARE(list->currentRow(), row);
            QTRY_VERIFY_WITH_TIMEOUT(musicFrames(sim, music) >= 5, 15000);
            if (arrivesDuringMusic) {
                // The newcomer is registered while the frames flow; they go on to the music keyboard.
                other = plugOther();
                QTRY_VERIFY_WITH_TIMEOUT(!main.mHID_API->deviceCards().value(other).isNull(), 10000);
                const int before = musicFrames(sim, music);
                QTRY_VERIFY_WITH_TIMEOUT(musicFrames(sim, music) >= before + 5, 15000);
                QCOMPARE(musicFrames(sim, other), 0);
            }

            // The page's own way back to the device list: no page needs the capture any more.
            QTRY_VERIFY(windowFree(&main));
            clickOn(page->findChild<QPushButton *>(QStringLiteral("ButExit")));
            QTRY_COMPARE(main.pageContainer()->currentIndex(), 0);
            QTRY_VERIFY(!audioMonitorInstance() || !audioMonitorInstance()->isGrabbing());
            clickCard(&main, other);
            QTRY_COMPARE_WITH_TIMEOUT(main.pageContainer()->currentIndex(), mouse ? 1 : 2, 15000);
            // Frames already on their way have arrived; any still produced would arrive here.
            QTest::qWait(Clock::scaledMs(4000));
            QCOMPARE(musicFrames(sim, other), 0);
            QCOMPARE(sim.totalErrors(), 0);
        }
        setDeviceNotifier(nullptr);
        setHidBackend(nullptr);
    }
    // Hidden to the tray, the hub goes on lighting the keyboard; the keyboard leaves while the
    // window is hidden, and the window comes back from the tray on the device list with the
    // capture stopped and nothing more sent.
    void keyboardLeavesWhileHiddenInTheTray()
    {
        const QString ini = install->filePath(QStringLiteral("Products/PRD1/rhythmLight.ini"));
        {
            QSettings s(ini, QSettings::IniFormat);
            s.setIniCodec("utf-8");
            s.setValue(QStringLiteral("AudioParam/OPen"), true);
            s.setValue(QStringLiteral("Light_Field_Change/LabelColorMap"), QStringLiteral("10,10,10"));
            s.setValue(QStringLiteral("Light_Field_Change/GrabAudioTime"), 20);
        }
        TrayAvailability::setOverride(1);
        Clock::setScale(0.05);
        SimHidBackend sim;
        setHidBackend(&sim);
        setDeviceNotifier(sim.notifier());
        const quint32 music = sim.plug(SimDeviceSetup::kbdCable(product(QStringLiteral("PRD1"))));
        {
            MainWidget main;
            main.resize(1100, 904);
            main.show();
            QVERIFY(QTest::qWaitForWindowExposed(&main));
            main.mGlobalSetWidget->body()->closeToTray = true;
            clickCard(&main, music);
            QCOMPARE(main.pageContainer()->currentIndex(), 2);
            QLStyleKeybordTabWidget *page = main.mKeybordTabWidget;
            clickOn(page->findChild<QRadioButton *>(QStringLiteral("ButAudionLight")));
            QTRY_COMPARE(int(page->keyBoard()->pageMode), 2);
            QLightConfigWIdget *light = page->lightPage();
            auto *list = light->findChild<QListWidget *>(QStringLiteral("AudionLightWidget"));
            QTRY_VERIFY(list->isVisible());
            const int row = light->musicCodes().indexOf(uint(MusicLightFieldChange));
            list->scrollToItem(list->item(row));
            clickOn(list->viewport(), list->visualItemRect(list->item(row)).center());
            QTRY_VERIFY_WITH_TIMEOUT(musicFrames(sim, music) >= 5, 15000);

            QTRY_VERIFY(windowFree(&main));
            clickOn(main.titleWidget()->closeButton());
            QTRY_VERIFY(!main.isVisible());
            // Hidden, the music goes on reaching the keyboard.
            const int before = musicFrames(sim, music);
            QTRY_VERIFY_WITH_TIMEOUT(musicFrames(sim, music) >= before + 5, 15000);

            sim.unplug(music);
            QTest::qWait(Clock::scaledMs(3000));
            trayIconInstance()->iconIsActived(QSystemTrayIcon::Trigger);
            QTRY_VERIFY(main.isVisible());
            QTRY_COMPARE_WITH_TIMEOUT(main.pageContainer()->currentIndex(), 0, 10000);
            QTRY_VERIFY(!audioMonitorInstance() || !audioMonitorInstance()->isGrabbing());
            trayIconInstance()->setVisible(false);
        }
        setDeviceNotifier(nullptr);
        setHidBackend(nullptr);
    }

    // Something lands while the board still changes into its music mode: the user's click back on
    // the backlight tab (the backlight tab shows, so the capture must end up stopped: it would
    // otherwise run on, hidden, and its silence clear would blank the backlight keys), or the
    // keyboard pulled out (the window is back on the device list, and no capture may be left
    // running for a page that is gone).
    void somethingWithinTheMusicTabsChange_data()
    {
        QTest::addColumn<bool>("unplug");
        QTest::newRow("backlight tab clicked") << false;
        QTest::newRow("keyboard pulled out") << true;
    }

    void somethingWithinTheMusicTabsChange()
    {
        QFETCH(bool, unplug);
        const QString ini = install->filePath(QStringLiteral("Products/PRD1/rhythmLight.ini"));
        {
            QSettings s(ini, QSettings::IniFormat);
            s.setIniCodec("utf-8");
            s.setValue(QStringLiteral("AudioParam/OPen"), true);
            s.setValue(QStringLiteral("Light_Field_Change/GrabAudioTime"), 20);
        }
        Clock::setScale(0.05);
        SimHidBackend sim;
        setHidBackend(&sim);
        setDeviceNotifier(sim.notifier());
        const quint32 music = sim.plug(SimDeviceSetup::kbdCable(product(QStringLiteral("PRD1"))));
        {
            MainWidget main;
            main.resize(1100, 904);
            main.show();
            QVERIFY(QTest::qWaitForWindowExposed(&main));
            clickCard(&main, music);
            QCOMPARE(main.pageContainer()->currentIndex(), 2);
            QLStyleKeybordTabWidget *page = main.mKeybordTabWidget;
            auto *musicTab = page->findChild<QRadioButton *>(QStringLiteral("ButAudionLight"));
            auto *backlightTab = page->findChild<QRadioButton *>(QStringLiteral("ButBaseLight"));
            QVERIFY(musicTab && musicTab->isEnabled() && backlightTab);
            // Music chosen once, then the backlight tab: the next music tab click starts the capture.
            clickOn(musicTab);
            QTRY_COMPARE(int(page->keyBoard()->pageMode), 2);
            QLightConfigWIdget *light = page->lightPage();
            auto *list = light->findChild<QListWidget *>(QStringLiteral("AudionLightWidget"));
            QTRY_VERIFY(list->isVisible());
            const int row = light->musicCodes().indexOf(uint(MusicLightFieldChange));
            QVERIFY(row >= 0);
            list->scrollToItem(list->item(row));
            clickOn(list->viewport(), list->visualItemRect(list->item(row)).center());
            QTRY_VERIFY_WITH_TIMEOUT(musicFrames(sim, music) >= 3, 15000);

            QTRY_VERIFY(windowFree(&main));
            clickOn(backlightTab);
            QTRY_COMPARE(int(page->keyBoard()->pageMode), 1);
            QTRY_VERIFY(!audioMonitorInstance()->isGrabbing());
            QTRY_VERIFY(windowFree(&main));

            // Queued when the music mode is asked for, so it arrives inside the board's wait for
            // that change, whatever the clock's pace.
            bool done = false;
            QMetaObject::Connection inside = connect(
                light, &QLightConfigWIdget::PageChange, this,
                [&](uchar mode) {
                    if (mode != 2 || done)
                        return;
                    done = true;
                    if (unplug)
                        sim.unplug(music);
                    else
                        clickOn(backlightTab);
                },
                Qt::QueuedConnection);
            clickOn(musicTab);
            QTRY_VERIFY(done);
            disconnect(inside);
            if (unplug) {
                QTRY_COMPARE_WITH_TIMEOUT(main.pageContainer()->currentIndex(), 0, 10000);
                QTest::qWait(Clock::scaledMs(2000));
                QCOMPARE(main.pageContainer()->currentIndex(), 0);
                QVERIFY(!audioMonitorInstance() || !audioMonitorInstance()->isGrabbing());
            } else {
                QTRY_VERIFY(windowFree(&main));
                QTest::qWait(Clock::scaledMs(2000));
                QVERIFY(backlightTab->isChecked());
                QCOMPARE(int(page->keyBoard()->pageMode), 1);
                QVERIFY(!audioMonitorInstance()->isGrabbing());
                // Nothing more reaches the keyboard from the music either.
                const int frames = musicFrames(sim, music);
                QTest::qWait(Clock::scaledMs(2000));
                QCOMPARE(musicFrames(sim, music), frames);
            }
            QCOMPARE(sim.totalErrors(), 0);
        }
        setDeviceNotifier(nullptr);
        setHidBackend(nullptr);
    }
};

VORTAN_TEST_MAIN(TestMusicRoads)
#include "tst_musicroads.moc"
