// A keyboard behind its receiver that is asleep when the hub starts is registered without a model
// code; it tells its code when it wakes. Roads through the main window at its own size: a keyboard
// that wakes with a code the catalogue does not know, or with a code of zeros, has no page to
// open, whether its card's body or its name is clicked; one that answers zeros first and its real
// code at the next wake opens its own page then.
#include "../frame/WindowRoad.h"
#include "TestSupport.h"

#include "base/CommonHelpers.h"
#include "base/QXM_Process.h"
#include "device/DeviceRecord.h"
#include "device/HID_API.h"
#include "device/LinkState.h"
#include "device/QKeyLableItem.h"
#include "device/files/ProductRecord.h"
#include "frame/MainWidget.h"
#include "platform/sim/SimAudioLoopback.h"

#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>

using namespace WindowRoad;

namespace {
constexpr int PageDeviceList = 0;
constexpr int PageKeyboard = 2;
constexpr int TextOfflineLink = 299;
} // namespace

class TestCardWakingCode : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TestInstall> install;
    std::unique_ptr<SimHidBackend> sim;
    std::unique_ptr<MainWidget> main;

    HID_API *api() const { return main->mHID_API; }
    int currentPage() const { return main->pageContainer()->currentIndex(); }

    // The hub started on the receiver of PRD2 with its keyboard asleep; the keyboard then wakes
    // and answers `code` when it is asked for it.
    quint32 startAsleepThenWake(const QByteArray &code)
    {
        const quint32 id =
            sim->plug(SimDeviceSetup::kbdReceiver(TestSupport::shippedProduct(QStringLiteral("PRD2")), false));
        main.reset(new MainWidget);
        main->resize(1100, 904);
        main->show();
        if (!QTest::qWaitForWindowExposed(main.get()))
            return 0;
        sim->device(id)->setModelCode(code);
        wake(id);
        return id;
    }

    // The keyboard wakes and the hub has asked it for its code and had its answer.
    void wake(quint32 id)
    {
        SimDevice *keyboard = sim->device(id);
        keyboard->clearRecords();
        keyboard->setOnline(true);
        QTRY_COMPARE(int(api()->deviceById(id)->link.load()), int(LinkWirelessOnline));
        QTRY_VERIFY_WITH_TIMEOUT(askedForCode(keyboard) && keyboard->pendingInput() == 0, 10000);
        QTest::qWait(Clock::scaledMs(500));
    }

    static bool askedForCode(SimDevice *keyboard)
    {
        for (const SimReport &r : keyboard->received())
            if (r.kind == SimReport::Output && r.bytes.size() > 1 && uchar(r.bytes.at(1)) == 0x05)
                return true;
        return false;
    }

    // Clicks on the card's body and on its name: each says the keyboard is not linked, and nothing
    // is read from it or opened.
    void clicksOpenNothing(quint32 id)
    {
        QKeyLableItem *card = shownCard(main.get(), id);
        QVERIFY(card);
        QSignalSpy notices(api(), &HID_API::PopMessage);
        QSignalSpy reads(api(), &HID_API::Signal_GrabKeyBoradConfigMaps);
        SimDevice *keyboard = sim->device(id);
        keyboard->clearRecords();
        QTRY_VERIFY(windowFree(main.get()));
        clickOn(card->body(), QPoint(card->body()->width() / 2, 20));
        QTRY_VERIFY(notices.count() >= 1);
        const int afterBody = notices.count();
        clickOn(card->nameButton());
        QTRY_COMPARE(notices.count(), afterBody + 1);
        for (const QList<QVariant> &n : qAsConst(notices))
            QCOMPARE(n.at(1).toString(), languageTableInstance()->codeById(TextOfflineLink));
        QTest::qWait(Clock::scaledMs(3500));
        QTRY_VERIFY_WITH_TIMEOUT(windowFree(main.get()), 15000);
        QCOMPARE(currentPage(), PageDeviceList);
        QCOMPARE(reads.count(), 0);
        QVERIFY(keyboard->received().isEmpty());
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
    }

    void cleanup()
    {
        if (sim)
            QCOMPARE(sim->totalErrors(), 0);
        closeRoad(main, sim);
    }

    void codeNamingNoProduct_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::newRow("a code the catalogue does not know") << QByteArray::fromHex("112233445566");
        QTest::newRow("zeros") << QByteArray(6, '\0');
    }

    void codeNamingNoProduct()
    {
        QFETCH(QByteArray, code);
        const quint32 id = startAsleepThenWake(code);
        QVERIFY(id);
        clicksOpenNothing(id);
        QVERIFY(api()->deviceById(id)->productName().isEmpty());
    }

    // Zeros are no code: the keyboard is asked again when it next wakes, and its real code then
    // opens its page.
    void zerosFirstThenItsCode()
    {
        const quint32 id = startAsleepThenWake(QByteArray(6, '\0'));
        QVERIFY(id);
        SimDevice *keyboard = sim->device(id);
        keyboard->setOnline(false);
        QTRY_COMPARE(int(api()->deviceById(id)->link.load()), int(LinkWirelessOffline));
        keyboard->setModelCode(SimDeviceSetup::modelCodeBytes(QStringLiteral("0A1B2C3D4E60")));
        wake(id);
        QCOMPARE(api()->deviceById(id)->modelCode(), QStringLiteral("0a1b2c3d4e60"));
        QTRY_COMPARE(api()->deviceCards().value(id)->dirpath, QStringLiteral("PRD2"));
        clickCard(main.get(), id);
        QCOMPARE(currentPage(), PageKeyboard);
        QCOMPARE(main->productName(), QStringLiteral("PRD2"));
    }
};

QTEST_MAIN(TestCardWakingCode)
#include "tst_cardwakingcode.moc"
