#include "TestSupport.h"

#include "MainWidget.h"
#include "QGlobalSetWidget.h"
#include "QTitleWin.h"
#include "TrayIcon.h"
#include "InerWidget.h"
#include "base/CommonHelpers.h"
#include "device/HID_API.h"
#include "device/QKeyLableItem.h"
#include "device/files/ProductCatalogue.h"
#include "platform/AudioLoopback.h"
#include "platform/Clock.h"
#include "platform/TrayAvailability.h"
#include "platform/sim/SimAudioLoopback.h"
#include "platform/sim/SimHidBackend.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>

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
        for (const ProductRecord &p : productCatalogue())
            if (p.ProductName == name)
                return p;
        return ProductRecord();
    }

    static QKeyLableItem *card(MainWidget &main, quint32 id)
    {
        return main.mHID_API->deviceCards().value(id).data();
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
        // A page as it rests: the battery gauges run up to their level first.
        auto settled = [&main] {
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
