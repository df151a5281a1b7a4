#include "device/HID_API.h"
#include "frame/MainWidget.h"
#include "device/QHidListWidget.h"
#include "device/QKeyLableItem.h"
#include "device/files/ProductCatalogue.h"
#include "base/CommonHelpers.h"
#include "platform/Clock.h"
#include "platform/sim/SimHidBackend.h"

#include "TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>
#include <QtTest/QtTest>

#include <functional>

// Devices that come and go while the device manager waits with events: a device that leaves
// inside the wait of its own card, a device that keeps re-enumerating beside a healthy one, and a
// seeded storm of plugs, removals, link and battery events and card presses. Whatever happens,
// the hub keeps running and ends with one card per plugged device.
class TestHotplug : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TestInstall> install;
    SimHidBackend *sim = nullptr;
    QList<ProductRecord> catalogue;

    ProductRecord product(const QString &name) const
    {
        for (const ProductRecord &p : catalogue)
            if (p.ProductName == name)
                return p;
        return ProductRecord();
    }

    QString log() const
    {
        QFile f(install->filePath("Log.txt"));
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }

    // Hub time since `timer` started.
    static qint64 hubMs(const QElapsedTimer &timer)
    {
        return qint64(double(timer.elapsed()) / Clock::scale());
    }

    // Every plugged device has exactly one live card with its record, and no card is left
    // without a device, in the map and in the list.
    static QString cardsMatch(HID_API &api, const QList<quint32> &plugged)
    {
        const QSet<quint32> want(plugged.cbegin(), plugged.cend());
        const QList<quint32> keys = api.deviceCards().keys();
        const QSet<quint32> cards(keys.cbegin(), keys.cend());
        if (cards != want)
            return QStringLiteral("cards %1, plugged %2").arg(keys.size()).arg(plugged.size());
        const QList<quint32> deviceKeys = api.devices().keys();
        if (QSet<quint32>(deviceKeys.cbegin(), deviceKeys.cend()) != want)
            return QStringLiteral("records %1, plugged %2").arg(deviceKeys.size()).arg(plugged.size());
        for (auto it = api.deviceCards().cbegin(); it != api.deviceCards().cend(); ++it) {
            QKeyLableItem *card = it.value().data();
            if (!card)
                return QStringLiteral("card of %1 deleted but listed").arg(it.key());
            if (card->deviceId() != it.key() || card->deviceRecord() != api.deviceById(it.key()))
                return QStringLiteral("card of %1 shows another device").arg(it.key());
        }
        if (api.listWidget()->cards().size() != plugged.size())
            return QStringLiteral("list holds %1 cards, plugged %2").arg(api.listWidget()->cards().size()).arg(plugged.size());
        return QString();
    }

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall({"YProduct.xml", "LingualDir", "Products"}));
        QVERIFY(install->isValid());
        setAppDirPathForTests(install->path());
        catalogue = productCatalogue();
        QVERIFY(!product("PRD1").isEmpty() && !product("PRM1").isEmpty());
        qRegisterMetaType<uchar>("uchar");
    }

    void init()
    {
        Clock::setScale(0.05);
        sim = new SimHidBackend;
        setHidBackend(sim);
        setDeviceNotifier(sim->notifier());
        QFile::remove(install->filePath("Log.txt"));
    }

    void cleanup()
    {
        setDeviceNotifier(nullptr);
        setHidBackend(nullptr);
        delete sim;
        Clock::setScale(1.0);
    }

    // A receiver whose keyboard is switched off, pulled out at a sweep of delays after it was
    // plugged: before its arrival is handled (the arrival is dropped), and across the second
    // that its new card waits before it shows itself (the card and the record go; the loop that
    // built the card must not go on with either).
    void pullDuringTheCardsWait_data()
    {
        QTest::addColumn<int>("pullMs");
        QTest::newRow("before the arrival is handled") << 200;
        for (int ms = 1050; ms <= 2000; ms += 95)
            QTest::newRow(qPrintable(QStringLiteral("%1 ms").arg(ms))) << ms;
    }

    void pullDuringTheCardsWait()
    {
        QFETCH(int, pullMs);
        HID_API api;
        QSignalSpy notices(&api, &HID_API::PopMessage);
        const quint32 healthy = sim->plug(SimDeviceSetup::kbdCable(product("PRD1")));
        QTRY_VERIFY(api.deviceCards().value(healthy));
        const quint32 id = sim->plug(SimDeviceSetup::kbdReceiver(product("PRD2"), false));
        Clock::singleShot(pullMs, this, [this, id] { sim->unplug(id); });
        QTRY_VERIFY(log().contains(QStringLiteral("on_usb_Output(%1,").arg(id)));
        // Let everything that was waiting unwind.
        QTest::qWait(Clock::scaledMs(3000));
        QVERIFY(!api.deviceById(id));
        QVERIFY(!api.deviceCards().contains(id));
        QCOMPARE(cardsMatch(api, {healthy}), QString());
        if (pullMs < 1000) {
            QVERIFY(!log().contains(QStringLiteral("on_usb_Input(%1,").arg(id)));
            QCOMPARE(notices.count(), 1); // the healthy keyboard's arrival only
        }
        QCOMPARE(sim->totalErrors(), 0);
    }

    // A device that re-enumerates every 0.4 s for four seconds beside a keyboard plugged once:
    // the keyboard's card shows within two seconds, and the flapping device's arrivals are
    // handled in order or dropped when it has gone again.
    void flappingDeviceStarvesNoOne()
    {
        // Slow enough a clock that a loaded machine's own delays stay small beside two seconds.
        Clock::setScale(0.25);
        HID_API api;
        api.resize(1148, 699);
        const ProductRecord flaky = product("PRD3");
        quint32 flapping = sim->plug(SimDeviceSetup::kbdCable(flaky));
        int toggles = 0;
        std::function<void()> flap = [&] {
            if (sim->device(flapping)->isPlugged())
                sim->unplug(flapping);
            else
                flapping = sim->plug(SimDeviceSetup::kbdCable(flaky));
            if (++toggles < 10)
                Clock::singleShot(400, this, flap);
        };
        Clock::singleShot(400, this, flap);

        // The keyboard comes in between two flaps; everything runs from timers, inside whatever
        // wait the hub is in, and a poll notes when its card is there.
        QElapsedTimer since;
        quint32 healthy = 0;
        qint64 shownAfter = -1;
        Clock::singleShot(600, this, [&] {
            since.start();
            healthy = sim->plug(SimDeviceSetup::kbdCable(product("PRD1")));
        });
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (healthy && shownAfter < 0 && api.deviceCards().value(healthy))
                shownAfter = hubMs(since);
        });
        poll.start(1);
        QTRY_VERIFY_WITH_TIMEOUT(shownAfter >= 0, 30000);
        QVERIFY2(shownAfter <= 2000, qPrintable(QStringLiteral("card after %1 ms").arg(shownAfter)));

        QTRY_VERIFY_WITH_TIMEOUT(toggles >= 10, 30000);
        QTest::qWait(Clock::scaledMs(2500));
        QCOMPARE(cardsMatch(api, sim->pluggedIds()), QString());
        QCOMPARE(sim->totalErrors(), 0);
    }

    // Seeded storms: plugs and removals of cable and receiver keyboards and mice, link and
    // battery events, and presses on cards, every 5 to 200 ms for some seconds of hub time. No
    // crash, no hang, and at the end one card per plugged device.
    void storm_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<bool>("withMain");
        QTest::addColumn<int>("actions");
        for (quint32 seed : {1u, 7u, 19u})
            QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(seed))) << seed << false << 120;
        // In the whole window a press opens the keyboard or mouse page, and a device that leaves
        // clears it; shorter, as the pages load their product each time.
        QTest::newRow("seed 11, in the window") << 11u << true << 60;
    }

    void storm()
    {
        QFETCH(quint32, seed);
        QFETCH(bool, withMain);
        QFETCH(int, actions);
        Clock::setScale(0.02);
        QRandomGenerator random(seed);
        std::unique_ptr<MainWidget> main;
        std::unique_ptr<HID_API> own;
        if (withMain) {
            main.reset(new MainWidget);
            main->show();
        } else {
            own.reset(new HID_API);
            own->resize(1148, 699);
            own->show();
        }
        HID_API &api = withMain ? *main->mHID_API : *own;
        // Message dialogs of failed reads are answered at once.
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [] {
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        });
        closer.start(5);

        const QList<SimDeviceSetup> kinds = {
            SimDeviceSetup::kbdCable(product("PRD1")),
            SimDeviceSetup::kbdReceiver(product("PRD2"), true),
            SimDeviceSetup::kbdReceiver(product("PRD4"), false),
            SimDeviceSetup::mouse(product("PRM1")),
        };
        const auto receivers = [&] {
            QList<quint32> out;
            for (quint32 id : sim->pluggedIds())
                if (sim->device(id)->isReceiver())
                    out.append(id);
            return out;
        };

        // Some seconds of hub time, however slow the machine.
        bool done = false;
        int taken = 0;
        std::function<void()> step = [&] {
            if (++taken > actions) {
                done = true;
                return;
            }
            const QList<quint32> plugged = sim->pluggedIds();
            const int what = random.bounded(100);
            if (what < 22 && plugged.size() < 8) {
                sim->plug(kinds.at(random.bounded(kinds.size())));
            } else if (what < 40 && !plugged.isEmpty()) {
                sim->unplug(plugged.at(random.bounded(plugged.size())));
            } else if (what < 60 && !receivers().isEmpty()) {
                SimDevice *device = sim->device(receivers().at(random.bounded(receivers().size())));
                device->setOnline(!device->isOnline());
            } else if (what < 75 && !receivers().isEmpty()) {
                sim->device(receivers().at(random.bounded(receivers().size())))->sendBattery(uchar(random.bounded(101)));
            } else if (!api.deviceCards().isEmpty()) {
                const QList<QPointer<QKeyLableItem>> cards = api.deviceCards().values();
                if (QKeyLableItem *card = cards.at(random.bounded(cards.size())).data()) {
                    if (random.bounded(2)) {
                        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                                          Qt::NoModifier);
                        QApplication::sendEvent(card->body(), &press);
                    } else {
                        card->nameButton()->click();
                    }
                }
            }
            Clock::singleShot(5 + random.bounded(196), this, step);
        };
        Clock::singleShot(5, this, step);

        QTRY_VERIFY_WITH_TIMEOUT(done, 120000);
        // Quiet: every wait of the storm has ended and every notification has been handled.
        QTRY_COMPARE_WITH_TIMEOUT(cardsMatch(api, sim->pluggedIds()), QString(), 60000);
        QTest::qWait(Clock::scaledMs(15000));
        QCOMPARE(cardsMatch(api, sim->pluggedIds()), QString());
        qInfo("seed %u: %d devices plugged at the end", seed, int(sim->pluggedIds().size()));
    }
};

VORTAN_TEST_MAIN(TestHotplug)
#include "tst_hotplug.moc"
