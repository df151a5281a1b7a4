// Music lighting as a new user meets it: a fresh install (the shipped data, untouched), a sound
// server of the test's own playing a sine, a simulated cable keyboard, and the main window at its own
// size driven by clicks delivered through the window: the card, the music tab, one music effect. The
// first pick must light the keyboard: music frames (command 0x08) reach it with keys lit.
#include "PulseTestServer.h"
#include "TestSupport.h"
#include "WindowRoad.h"

#include "base/CommonHelpers.h"
#include "device/HID_API.h"
#include "device/files/ProductCatalogue.h"
#include "frame/MainWidget.h"
#include "lighting/AudioMonitor.h"
#include "lighting/LightEffectCode.h"
#include "lighting/QLightConfigWIdget.h"
#include "pages/QLStyleKeybordTabWidget.h"
#include "pages/QMultifunKeyBoard.h"
#include "platform/AudioLoopback.h"
#include "platform/Clock.h"
#include "platform/sim/SimHidBackend.h"

#include <QListWidget>
#include <QRadioButton>
#include <QSettings>
#include <QTabWidget>

#include <memory>

using namespace WindowRoad;

class TestMusicFirstPick : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TestInstall> install;

    ProductRecord product(const QString &name)
    {
        return TestSupport::shippedProduct(name);
    }

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall);
        QVERIFY(install->isValid());
        // Only the server this test starts, found through its private runtime folder.
        qunsetenv("PULSE_SERVER");
        QVERIFY(!PulseTest::runtimeDir().isEmpty());
        setAudioLoopbackFactory(nullptr);
    }

    void cleanupTestCase() { Clock::setScale(1.0); }

    void firstPickLightsTheKeyboard()
    {
        PulseTest::Server server;
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        PulseTest::Player player;
        // 200 Hz falls on the first band that Audio_dance_Soft reads.
        QVERIFY(player.play(200.0, 60.0));

        Clock::setScale(0.05);
        SimHidBackend sim;
        setHidBackend(&sim);
        setDeviceNotifier(sim.notifier());
        const quint32 id = sim.plug(SimDeviceSetup::kbdCable(product(QStringLiteral("PRD1"))));
        const QString ini = install->filePath(QStringLiteral("Products/PRD1/rhythmLight.ini"));
        const QByteArray shipped = [&] {
            QFile f(ini);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        QVERIFY(!shipped.isEmpty());

        {
            MainWidget main;
            main.resize(1100, 904);
            main.show();
            QVERIFY(QTest::qWaitForWindowExposed(&main));
            // The capture opens with the keyboard page, on its first opening.
            QVERIFY(!audioMonitorInstance());
            // The card: the page opens on the lighting view.
            clickCard(&main, id);
            QCOMPARE(main.pageContainer()->currentIndex(), 2);
            QVERIFY(audioMonitorInstance());
            QLStyleKeybordTabWidget *page = main.mKeybordTabWidget;

            // The music tab, then the first music effect of the list.
            auto *musicTab = page->findChild<QRadioButton *>(QStringLiteral("ButAudionLight"));
            QVERIFY(musicTab && musicTab->isEnabled());
            clickOn(musicTab);
            QTRY_COMPARE(int(page->keyBoard()->pageMode), 2);
            QLightConfigWIdget *light = page->lightPage();
            auto *list = light->findChild<QListWidget *>(QStringLiteral("AudionLightWidget"));
            QTRY_VERIFY(list->isVisible());
            QCOMPARE(light->musicCodes().value(0), uint(MusicAudioDanceSoft));
            const QRect row = list->visualItemRect(list->item(0));
            QVERIFY(list->viewport()->rect().contains(row.center()));
            clickOn(list->viewport(), row.center());
            QCOMPARE(list->currentRow(), 0);

            // Frames reach the keyboard, with keys lit.
            const auto lit = [&] {
                int frames = 0;
                if (SimDevice *device = sim.device(id))
                    for (const SimReport &r : device->received())
                        if (r.kind == SimReport::SetFeature && r.bytes.size() > 8 && uchar(r.bytes.at(1)) == 0x08
                            && r.bytes.mid(8).count('\0') < r.bytes.size() - 8)
                            ++frames;
                return frames;
            };
            QTRY_VERIFY_WITH_TIMEOUT(lit() >= 5, 15000);
            QCOMPARE(sim.totalErrors(), 0);
            // The pick alone saved nothing: the file is as shipped.
            QFile f(ini);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), shipped);
        }
        setDeviceNotifier(nullptr);
        setHidBackend(nullptr);
    }
};

VORTAN_TEST_MAIN(TestMusicFirstPick)
#include "tst_musicfirstpick.moc"
