#include "device/HID_API.h"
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

// Devices that come and go while the device manager waits with events: a device that keeps
// re-enumerating beside a healthy one. Whatever happens, the hub keeps running and ends with one
// card per plugged device.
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

    // A device that re-enumerates every 0.4 s for four seconds beside a keyboard plugged once:
    // the keyboard's card shows within two seconds, and the flapping device's arrivals are
    // handled in order or dropped when it has gone again.
    void flappingDeviceStarvesNoOne()
    {
        Clock::setScale(0.1);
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
};

VORTAN_TEST_MAIN(TestHotplug)
#include "tst_hotplug.moc"
