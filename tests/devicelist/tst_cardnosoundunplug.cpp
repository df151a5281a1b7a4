// A wired keyboard opened from its card without a sound server, leaving while the "no audio device"
// message is up: the page empties itself back to the device list, answering the message leaves no
// grey behind, and the keyboard plugged again opens at once without the message (it comes once a
// run). Its own program: the message is said once per run, and here the first open must be this one.
#include "TestSupport.h"
#include "WindowRoad.h"

#include "base/CommonHelpers.h"
#include "base/QXM_Process.h"
#include "device/files/ProductCatalogue.h"
#include "lighting/AudioMonitor.h"
#include "pages/QLStyleKeybordTabWidget.h"
#include "pages/QMultifunKeyBoard.h"
#include "platform/AudioLoopback.h"
#include "platform/sim/SimHidBackend.h"

#include <QRadioButton>

#include <memory>

using namespace WindowRoad;

class TestCardNoSoundUnplug : public QObject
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
        // No server answers in the test's own runtime folder.
        qunsetenv("PULSE_SERVER");
        setAudioLoopbackFactory(nullptr);
        Clock::setScale(0.05);
    }

    void cleanupTestCase() { Clock::setScale(1.0); }

    void keyboardLeavesUnderTheMessage()
    {
        SimHidBackend sim;
        setHidBackend(&sim);
        setDeviceNotifier(sim.notifier());
        const quint32 id = sim.plug(SimDeviceSetup::kbdCable(product(QStringLiteral("PRD1"))));
        {
            MainWidget main;
            main.resize(1100, 904);
            main.show();
            QVERIFY(QTest::qWaitForWindowExposed(&main));
            QVERIFY(!audioMonitorInstance());
            WindowWatch watch(&main);
            watch.answerAfter = [&](QDottomMessgDlg *) {
                sim.unplug(id);
                // The removal is handled inside the message's own loop: the card goes, the page
                // empties and the device list comes back behind the dialog.
                QTRY_VERIFY(!main.mHID_API->deviceCards().contains(id));
                QTRY_COMPARE(main.pageContainer()->currentIndex(), 0);
            };
            clickCard(&main, id);
            QCOMPARE(watch.dialogs.size(), 1);
            QCOMPARE(watch.dialogs.at(0).text, languageTableInstance()->codeById(337));
            QVERIFY(!watch.dialogs.at(0).spinner);
            QCOMPARE(main.pageContainer()->currentIndex(), 0);
            QVERIFY(!main.popup);

            // Plugged again: the page opens without the message and takes a click.
            watch.answerAfter = nullptr;
            const quint32 again = sim.plug(SimDeviceSetup::kbdCable(product(QStringLiteral("PRD1"))));
            clickCard(&main, again);
            QCOMPARE(main.pageContainer()->currentIndex(), 2);
            QCOMPARE(watch.dialogs.size(), 1);
            auto *keysView = main.mKeybordTabWidget->findChild<QRadioButton *>(QStringLiteral("ButBora"));
            clickOn(keysView);
            QVERIFY(keysView->isChecked());
            QCOMPARE(int(main.mKeybordTabWidget->keyBoard()->pageMode), 0);
            QCOMPARE(sim.totalErrors(), 0);
        }
        setDeviceNotifier(nullptr);
        setHidBackend(nullptr);
    }
};

VORTAN_TEST_MAIN(TestCardNoSoundUnplug)
#include "tst_cardnosoundunplug.moc"
