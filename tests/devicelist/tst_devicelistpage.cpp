#include "device/Battery.h"
#include "device/HID_API.h"
#include "device/QHidListWidget.h"
#include "device/QHid_Threads_Manage.h"
#include "device/QKeyLableItem.h"
#include "device/files/ProductCatalogue.h"
#include "base/CommonHelpers.h"
#include "frame/MainWidget.h"
#include "frame/QMaskGrayLabel.h"
#include "frame/QWaitingAnimationDlg.h"
#include "frame/QTitleWin.h"
#include "frame/QWaitGifWidget.h"
#include "base/QXM_Process.h"
#include "platform/AudioLoopback.h"
#include "platform/Clock.h"
#include "platform/sim/SimAudioLoopback.h"
#include "platform/sim/SimHidBackend.h"

#include "ModalAnswerer.h"
#include "TestSupport.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTabWidget>
#include <QtTest/QtTest>

#include <memory>

// The device list page on the simulated devices of the shipped catalogue: the cards of every
// link state, arrival and removal, and the roads of a card click into the keyboard and mouse
// pages, with the faults that can meet them.
class TestDeviceListPage : public QObject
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

    static QString text(int id) { return languageTableInstance()->codeById(id); }

    QString log() const
    {
        QFile f(install->filePath("Log.txt"));
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }

    static QKeyLableItem *card(HID_API *api, quint32 id) { return api->deviceCards().value(id).data(); }

    static bool busy(MainWidget *main) { return !main->mMaskGrayLabel->isHidden() || main->mWaitingAnimationDlg; }

    // Presses the left button on a part of a card, as the mouse does.
    static void press(QWidget *target)
    {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    int errors() const { return sim->totalErrors(); }

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall);
        QVERIFY(install->isValid());
        setAppDirPathForTests(install->path());
        catalogue = productCatalogue();
        QVERIFY(!product("PRD1").isEmpty() && !product("PRM1").isEmpty());
        qRegisterMetaType<uchar>("uchar");
        // An output device to capture from: without one, opening a wired keyboard's page stops at
        // the message that music lighting is off.
        setAudioLoopbackFactory([] { return SimAudioLoopback::idle(); });
    }

    void cleanupTestCase()
    {
        setAudioLoopbackFactory(nullptr);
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

    // Each link state as its card shows it; only the sleeping keyboard's card is hidden.
    void cardsForLinkStates()
    {
        const quint32 cable = sim->plug(SimDeviceSetup::kbdCable(product("PRD1")));
        const quint32 receiver = sim->plug(SimDeviceSetup::kbdReceiver(product("PRD2"), true));
        const quint32 asleep = sim->plug(SimDeviceSetup::kbdReceiver(product("PRD4"), false));
        const quint32 mouse = sim->plug(SimDeviceSetup::mouse(product("PRM1")));
        HID_API api;
        api.resize(1148, 699);
        api.show();
        QCOMPARE(api.deviceCards().size(), 4);

        struct Expect {
            quint32 id;
            const char *icon;
            int typeText;
            const char *dot;
            int dotText;
            bool gauge;
            bool hidden;
            QString name;
        };
        const QList<Expect> table = {
            {cable, "icons8_usb_on_25px.png", 300, "#30d500", 331, false, false, "PRD1"},
            {receiver, "icons8_wifi_25px_1.png", 301, "#30d500", 331, true, false, "PRD2"},
            {asleep, "icons8_wifi_25px_1.png", 301, "#F9091F", 332, false, true, "Keyborad"},
            {mouse, "icons8_usb_on_25px.png", 300, "#30d500", 331, false, false, "PRM1"},
        };
        for (const Expect &e : table) {
            QKeyLableItem *c = card(&api, e.id);
            QVERIFY(c);
            QCOMPARE(c->deviceId(), e.id);
            QVERIFY2(c->connectTypeIcon()->styleSheet().contains(QLatin1String(e.icon)), qPrintable(e.name));
            QCOMPARE(c->connectTypeIcon()->text(), text(e.typeText));
            QVERIFY(c->connectIcon()->styleSheet().contains(QLatin1String(e.dot)));
            QCOMPARE(c->connectIcon()->text(), text(e.dotText));
            QCOMPARE(c->batteryGauge()->isHidden(), !e.gauge);
            QCOMPARE(c->isHidden(), e.hidden);
            QCOMPARE(c->nameButton()->text(), e.name);
            QVERIFY(api.threadsManage()->threadForDevice(e.id));
        }
        QCOMPARE(card(&api, receiver)->batteryGauge()->getValue(), 100.0);
        QVERIFY(card(&api, asleep)->dirpath.isEmpty());
        QVERIFY(!api.noDeviceOverlay()->isVisibleTo(&api));
        QVERIFY(api.scrollArea()->isVisibleTo(&api));

        // A keyboard's picture as it is; a mouse's at 60 % until the card is resized.
        const QImage kbd = product("PRD1").smallPicture;
        QVERIFY(!kbd.isNull());
        QCOMPARE(card(&api, cable)->pictureLabel()->pixmap(Qt::ReturnByValue).size(), kbd.size());
        const QImage small = product("PRM1").smallPicture;
        QKeyLableItem *mouseCard = card(&api, mouse);
        mouseCard->On_UpdataProduct();
        QCOMPARE(mouseCard->pictureLabel()->pixmap(Qt::ReturnByValue).size(), QSize(small.width() * 6 / 10, small.height() * 6 / 10));
        mouseCard->resize(mouseCard->size() + QSize(1, 1));
        QCOMPARE(mouseCard->pictureLabel()->pixmap(Qt::ReturnByValue).size(), small.size());

        // Going to sleep: the card asks to be shown a second later and the layout that follows
        // the link event hides it again; waking up shows it with its product and battery.
        QSignalSpy items(card(&api, receiver), &QKeyLableItem::HidItem);
        sim->device(receiver)->setOnline(false);
        QTRY_COMPARE(items.count(), 1);
        QCOMPARE(items.at(0).at(1).toBool(), true);
        QTRY_VERIFY(card(&api, receiver)->isHidden());
        QVERIFY(card(&api, receiver)->batteryGauge()->isHidden());
        QTest::qWait(Clock::scaledMs(1500));
        QVERIFY(card(&api, receiver)->isHidden());

        sim->device(asleep)->setOnline(true);
        QTRY_VERIFY(!card(&api, asleep)->isHidden());
        QTRY_COMPARE(card(&api, asleep)->nameButton()->text(), QStringLiteral("PRD4"));
        QCOMPARE(api.deviceById(asleep)->productDir(), QStringLiteral("PRD4"));
        QCOMPARE(api.deviceById(asleep)->productName(), QStringLiteral("PRD4"));
        QCOMPARE(card(&api, asleep)->connectIcon()->text(), text(331));
        QVERIFY(!card(&api, asleep)->batteryGauge()->isHidden());
        QCOMPARE(errors(), 0);
    }

    // With only a sleeping keyboard the overlay covers the page and follows its size.
    void noDeviceOverlay()
    {
        sim->plug(SimDeviceSetup::kbdReceiver(product("PRD4"), false));
        HID_API api;
        api.resize(1148, 699);
        api.show();
        QWaitGifWidget *overlay = api.noDeviceOverlay();
        QTRY_VERIFY(overlay->isVisible());
        QVERIFY(!api.scrollArea()->isVisible());
        QCOMPARE(overlay->size(), api.size());
        QCOMPARE(overlay->textLabel()->text(), text(150));
        api.resize(900, 500);
        QTRY_COMPARE(overlay->size(), QSize(900, 500));

        languageTableInstance()->setLanguage(1);
        api.on_RefreshLangual();
        QCOMPARE(overlay->textLabel()->text(), languageTableInstance()->codeById(150));
        languageTableInstance()->setLanguage(0);
        api.on_RefreshLangual();
    }

    // A removal closes the gap in the list; plugging back brings the card and the arrival
    // notice; the last removal brings the overlay.
    void arrivalAndRemoval()
    {
        const quint32 first = sim->plug(SimDeviceSetup::kbdCable(product("PRD1")));
        const quint32 middle = sim->plug(SimDeviceSetup::kbdCable(product("PRD3")));
        const quint32 last = sim->plug(SimDeviceSetup::mouse(product("PRM1")));
        HID_API api;
        api.resize(1148, 699);
        QSignalSpy notices(&api, &HID_API::PopMessage);
        const QPoint middlePos = card(&api, middle)->pos();
        QPointer<QKeyLableItem> gone = card(&api, middle);
        QVERIFY(card(&api, last)->x() > middlePos.x());

        sim->unplug(middle);
        QTRY_VERIFY(!gone);
        QCOMPARE(api.listWidget()->cards().size(), 2);
        QCOMPARE(card(&api, last)->pos(), middlePos);
        QCOMPARE(notices.last().at(1).toString(), text(280));

        const quint32 back = sim->plug(SimDeviceSetup::kbdCable(product("PRD3")));
        QTRY_VERIFY(card(&api, back));
        QTRY_COMPARE(notices.last().at(1).toString(), text(279));
        QCOMPARE(notices.last().at(0).toString(), QStringLiteral("PRD3"));
        QCOMPARE(api.listWidget()->cards().last(), static_cast<QWidget *>(card(&api, back)));
        QVERIFY(!card(&api, back)->isHidden());

        for (quint32 id : {first, last, back})
            sim->unplug(id);
        QTRY_VERIFY(api.deviceCards().isEmpty());
        QTRY_VERIFY(api.noDeviceOverlay()->isVisibleTo(&api));
        QVERIFY(!api.scrollArea()->isVisibleTo(&api));
        QCOMPARE(errors(), 0);
    }

    // A click on a cable keyboard reads its configuration on its report thread and opens the
    // keyboard page; the key layout's mode byte reaches the page; a second click reads nothing.
    void keyboardClickOpensPage()
    {
        const quint32 id = sim->plug(SimDeviceSetup::kbdCable(product("PRD1")));
        MainWidget main;
        HID_API *api = main.mHID_API;
        QVERIFY(api && card(api, id));
        QCOMPARE(int(api->modeByteOffset.load()), 8);
        card(api, id)->on_test();
        QCOMPARE(main.pageContainer()->currentIndex(), 2);
        QCOMPARE(main.ProductName, QStringLiteral("PRD1"));
        QVERIFY(!busy(&main));
        QVERIFY(api->HIdAsynThreadCunrrt);
        QCOMPARE(int(api->modeByteOffset.load()), 35);
        QCOMPARE(int(api->macModeValue.load()), 2);

        const QString lines = log();
        const QStringList expected = {
            "QKeyLableItem  GETUSBINSTANCE-> on_ItemList_itemClicked(this,mouseonline,mouseConfig,ReadRetult);",
            " HID_API QKeyLableItem                3514       if(!HIdAsynThreadCunrrt)",
            " HID_API QKeyLableItem                35166       Signal_GrabKeyBoradConfigMaps()",
            " HID_API QKeyLableItem                35173    is_Usb_CLosing = false;",
            "QKeyLableItem GETMAININSTANCE->toKeybordEditPage(dirpath);",
        };
        int at = 0;
        for (const QString &line : expected) {
            // Each line as written, followed by the log's time stamp.
            const int found = lines.indexOf(line + QStringLiteral("   "), at);
            QVERIFY2(found >= 0, qPrintable(line));
            QVERIFY(found == 0 || lines.at(found - 1) == QLatin1Char('\n'));
            at = found;
        }

        main.toDeviceListPage();
        QSignalSpy reads(api, &HID_API::Signal_GrabKeyBoradConfigMaps);
        card(api, id)->on_test();
        QCOMPARE(reads.count(), 0);
        QCOMPARE(main.pageContainer()->currentIndex(), 2);
        QCOMPARE(errors(), 0);
    }

    // A read that fails shows message 329 and opens nothing; the next click asks again (the
    // keyboard is still reachable) and opens the page.
    void failedReadIsTriedAgain()
    {
        const quint32 id = sim->plug(SimDeviceSetup::kbdCable(product("PRD1")));
        MainWidget main;
        HID_API *api = main.mHID_API;
        QSignalSpy reads(api, &HID_API::Signal_GrabKeyBoradConfigMaps);
        sim->device(id)->failGetFeature(1);
        ModalAnswerer answer;
        QString shown;
        answer.forClass("QDottomMessgDlg").run([&](QWidget *d) {
            for (QLabel *label : d->findChildren<QLabel *>())
                shown += label->text();
            d->close();
        });
        card(api, id)->on_test();
        QVERIFY(answer.acted());
        QVERIFY2(shown.contains(text(329)), qPrintable(shown));
        QCOMPARE(main.pageContainer()->currentIndex(), 0);
        QCOMPARE(int(api->deviceById(id)->configRead.load()), 0);
        QVERIFY(!busy(&main));

        card(api, id)->on_test();
        QCOMPARE(reads.count(), 2);
        QCOMPARE(main.pageContainer()->currentIndex(), 2);
    }

    // The press on an offline card, on its body or its picture, only shows the offline notice
    // (twice for the picture, whose press reaches the body too); its name still calls the click,
    // which without a model code shows the notice and asks nothing.
    void offlineCard()
    {
        sim->plug(SimDeviceSetup::kbdCable(product("PRD1")));
        const quint32 asleep = sim->plug(SimDeviceSetup::kbdReceiver(product("PRD4"), false));
        MainWidget main;
        HID_API *api = main.mHID_API;
        QKeyLableItem *c = card(api, asleep);
        QSignalSpy notices(api, &HID_API::PopMessage);
        QSignalSpy reads(api, &HID_API::Signal_GrabKeyBoradConfigMaps);

        press(c->body());
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.at(0).at(0).toString(), QString());
        QCOMPARE(notices.at(0).at(1).toString(), text(299));
        press(c->pictureLabel());
        QCOMPARE(notices.count(), 3);

        QTest::mouseClick(c->nameButton(), Qt::LeftButton);
        QTRY_COMPARE(notices.count(), 4);
        QCOMPARE(notices.last().at(1).toString(), text(299));
        QTest::qWait(Clock::scaledMs(3000));
        QCOMPARE(reads.count(), 0);
        QCOMPARE(main.pageContainer()->currentIndex(), 0);
        QVERIFY(!busy(&main));
        QVERIFY(!log().contains("35166"));

        // A card whose device record is gone behaves as one without a record.
        QKeyLableItem orphan;
        {
            auto record = std::make_shared<DeviceRecord>();
            record->link = LinkWired;
            orphan.setDeviceRecord(record);
        }
        QVERIFY(!orphan.deviceRecord());
        orphan.On_UpdataConnect();
        orphan.On_UpdataProduct();
        orphan.On_UpPowvalue();
        orphan.on_LanguageChange();
        QVERIFY(!orphan.grab().isNull());
        const int before = notices.count();
        press(orphan.body());
        orphan.on_test();
        QCOMPARE(notices.count(), before + 2);
        QCOMPARE(reads.count(), 0);
    }

    // A keyboard that fell asleep after it was recognised: its name calls the click, which
    // waits for nothing and reports the read as failed.
    void sleepingKnownKeyboard()
    {
        const quint32 id = sim->plug(SimDeviceSetup::kbdReceiver(product("PRD2"), true));
        MainWidget main;
        HID_API *api = main.mHID_API;
        sim->device(id)->setOnline(false);
        QTRY_COMPARE(int(api->deviceById(id)->link.load()), 3);
        QSignalSpy reads(api, &HID_API::Signal_GrabKeyBoradConfigMaps);
        for (int click = 0; click < 2; ++click) {
            ModalAnswerer answer;
            answer.forClass("QDottomMessgDlg").run([](QWidget *d) { d->close(); });
            card(api, id)->on_test();
            QVERIFY(answer.acted());
            QCOMPARE(main.pageContainer()->currentIndex(), 0);
            QVERIFY(!busy(&main));
            QTRY_COMPARE(int(api->deviceById(id)->configReadState.load()), int(ConfigReadEnded));
        }
        // The first click makes the key-map buffers and asks once; out of reach, it is not asked again.
        QCOMPARE(reads.count(), 1);
    }

    // A mouse click reads the DPI state and opens the mouse page with it.
    void mouseClickOpensPage()
    {
        const quint32 id = sim->plug(SimDeviceSetup::mouse(product("PRM1")));
        MainWidget main;
        HID_API *api = main.mHID_API;
        bool ok = false;
        api->setCurrentDevice(id);
        const MouseDpiState state = api->readMouseDpiState(QStringLiteral("PRM1"), &ok);
        QVERIFY(ok);
        QVERIFY(!state.levels.isEmpty());

        QSignalSpy notices(api, &HID_API::PopMessage);
        card(api, id)->on_test();
        QCOMPARE(main.pageContainer()->currentIndex(), 1);
        QCOMPARE(main.ProductName, QStringLiteral("PRM1"));
        QCOMPARE(notices.count(), 0);
        QVERIFY(!busy(&main));
        QCOMPARE(errors(), 0);
    }

    // A mouse whose configuration reply fails its checksum, or does not come, is not opened:
    // the notice says the read failed. An offline mouse shows only its offline notice.
    void mouseFaults()
    {
        const quint32 cable = sim->plug(SimDeviceSetup::mouse(product("PRM1")));
        MainWidget main;
        HID_API *api = main.mHID_API;
        QSignalSpy notices(api, &HID_API::PopMessage);

        sim->device(cable)->setBadConfigChecksum(true);
        bool ok = true;
        api->setCurrentDevice(cable);
        api->readMouseDpiState(QStringLiteral("PRM1"), &ok);
        QVERIFY(!ok);
        card(api, cable)->on_test();
        QCOMPARE(main.pageContainer()->currentIndex(), 0);
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.last().at(0).toString(), text(16));
        QCOMPARE(notices.last().at(1).toString(), text(297));
        sim->device(cable)->setBadConfigChecksum(false);

        sim->device(cable)->setStrictReplies(true);
        sim->device(cable)->failGetFeature(-1);
        card(api, cable)->on_test();
        QCOMPARE(notices.count(), 2);
        QCOMPARE(main.pageContainer()->currentIndex(), 0);
        sim->device(cable)->failGetFeature(0);

        // A DPI description that cannot be read: the click shows the read-failure notice, and
        // the log says which file and why.
        const QString dpiFile = install->filePath("Products/PRM1/DpiEditConfig.xml");
        QFile description(dpiFile);
        QVERIFY(description.open(QIODevice::ReadOnly));
        const QByteArray good = description.readAll();
        description.close();
        QVERIFY(description.open(QIODevice::WriteOnly | QIODevice::Truncate));
        description.write(good.left(good.size() / 2));
        description.close();
        card(api, cable)->on_test();
        QCOMPARE(notices.count(), 3);
        QCOMPARE(notices.last().at(1).toString(), text(297));
        QCOMPARE(main.pageContainer()->currentIndex(), 0);
        QVERIFY2(log().contains(dpiFile + QStringLiteral(": refused, not well-formed XML at line ")), qPrintable(log()));
        QVERIFY(description.open(QIODevice::WriteOnly | QIODevice::Truncate));
        description.write(good);
        description.close();

        // The mouse stops answering its link query.
        QKeyLableItem *offline = card(api, cable);
        sim->device(cable)->setOnline(false, false);
        offline->on_test();
        QCOMPARE(notices.count(), 4);
        QCOMPARE(notices.last().at(1).toString(), text(287));
        QCOMPARE(main.pageContainer()->currentIndex(), 0);
        QVERIFY(!busy(&main));
    }

    // While the click waits for the read, the device leaves, or a click on another card makes
    // another device current: nothing opens, nothing is used after its release, the busy
    // overlay goes.
    void changesDuringTheWait_data()
    {
        QTest::addColumn<bool>("unplug");
        QTest::newRow("the device leaves") << true;
        QTest::newRow("another device becomes current") << false;
    }

    void changesDuringTheWait()
    {
        QFETCH(bool, unplug);
        // Long enough a wait that what happens inside it is handled inside it.
        Clock::setScale(0.1);
        const quint32 id = sim->plug(SimDeviceSetup::kbdCable(product("PRD1")));
        const quint32 other = sim->plug(SimDeviceSetup::kbdCable(product("PRD3")));
        MainWidget main;
        HID_API *api = main.mHID_API;
        QPointer<QKeyLableItem> clicked = card(api, id);
        // Runs inside the click's first wait.
        connect(api, &HID_API::Signal_GrabKeyBoradConfigMaps, api, [&] {
            if (unplug)
                sim->unplug(id);
            else
                api->setCurrentDevice(other);
        }, Qt::QueuedConnection);
        clicked->on_test();
        QCOMPARE(main.pageContainer()->currentIndex(), 0);
        QVERIFY(!busy(&main));
        QVERIFY2(log().contains(QStringLiteral("QKeyLableItem open of device %1 abandoned").arg(id)), qPrintable(log()));
        if (unplug) {
            QTRY_VERIFY(!clicked);
            QVERIFY(!api->deviceById(id));
        }
        QVERIFY(!log().contains("toKeybordEditPage(dirpath);"));
    }

    // The three simulated devices of "--simulate" on the page, and one offline card alone.
    void screenshots()
    {
        const quint32 cable = sim->plug(SimDeviceSetup::kbdCable(product("PRD1")));
        const quint32 receiver = sim->plug(SimDeviceSetup::kbdReceiver(product("PRD2"), true));
        sim->plug(SimDeviceSetup::mouse(product("PRM1")));
        // In the window, on its backdrop, as people see it.
        MainWidget main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        HID_API &api = *main.mHID_API;
        QTRY_VERIFY(card(&api, cable)->isVisible());
        sim->device(receiver)->sendBattery(25);
        QTRY_COMPARE(card(&api, receiver)->batteryGauge()->shownValue(), 25.0);
        QVERIFY(TestSupport::saveScreenshot(&main, QStringLiteral("devicelist_three")));

        // The offline card alone: red dot, wifi icon, no gauge, veiled body.
        SimDeviceSetup setup = SimDeviceSetup::kbdReceiver(product("PRD2"), true);
        const quint32 sleeper = sim->plug(setup);
        QTRY_VERIFY(api.deviceById(sleeper));
        sim->device(sleeper)->setOnline(false);
        QTRY_COMPARE(int(api.deviceById(sleeper)->link.load()), 3);
        QKeyLableItem alone;
        alone.setDeviceRecord(api.deviceById(sleeper));
        alone.setDeviceId(sleeper);
        alone.On_UpdataConnect();
        alone.On_UpdataProduct();
        alone.On_UpPowvalue();
        alone.resize(366, 251);
        alone.show();
        QVERIFY(QTest::qWaitForWindowExposed(&alone));
        QCOMPARE(alone.connectIcon()->text(), text(332));
        QVERIFY(alone.connectTypeIcon()->styleSheet().contains("icons8_wifi_25px_1.png"));
        QVERIFY(alone.batteryGauge()->isHidden());
        const QImage veiled = alone.body()->grab().toImage();
        const QColor corner = veiled.pixelColor(veiled.width() - 12, 12);
        QVERIFY2(corner.red() < 21, qPrintable(corner.name())); // darker than the body's own colour
        QVERIFY(TestSupport::saveScreenshot(&alone, QStringLiteral("devicelist_offline_card")));
    }

    void screenshotWithoutDevices()
    {
        MainWidget main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QTRY_VERIFY(main.mHID_API->noDeviceOverlay()->isVisible());
        QCOMPARE(main.mHID_API->noDeviceOverlay()->size(), main.mHID_API->size());
        QVERIFY(TestSupport::saveScreenshot(&main, QStringLiteral("devicelist_none")));
    }

    // The page's own events: a leave closes the hover hint; showing and hiding it shows and
    // hides the title bar's menu button; the key-map request goes on with its layer as a byte.
    void pageEvents()
    {
        sim->plug(SimDeviceSetup::kbdCable(product("PRD1")));
        MainWidget main;
        HID_API *api = main.mHID_API;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QWidget *menuButton = main.titleWidget()->findChild<QWidget *>(QStringLiteral("Titleicon"));
        QVERIFY(menuButton);
        QVERIFY(!menuButton->isHidden());
        main.pageContainer()->setCurrentIndex(3);
        QTRY_VERIFY(menuButton->isHidden());
        main.toDeviceListPage();
        QTRY_VERIFY(!menuButton->isHidden());

        main.showInfotext(QStringLiteral("hint"));
        QVERIFY(main.popup);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(api, &leave);
        QVERIFY(!main.popup);

        // A language change reaches the overlay and the cards' link-type text.
        QKeyLableItem *c = api->deviceCards().first();
        for (int language : {1, 0}) {
            languageTableInstance()->setLanguage(uchar(language));
            emit main.LangualChange();
            QCOMPARE(c->connectTypeIcon()->text(), text(300));
            QCOMPARE(api->noDeviceOverlay()->textLabel()->text(), text(150));
        }

        QSignalSpy keys(api, &HID_API::Signal_KeyBoard_Keys_Chenge);
        api->on_Set_KeyBoard_Keys(QStringLiteral("Base.xml"), 258, true, false, true);
        QCOMPARE(keys.count(), 1);
        QCOMPARE(keys.at(0).at(1).value<uchar>(), uchar(2));
    }

    void keyLayoutParameters_data()
    {
        QTest::addColumn<int>("ios");
        QTest::addColumn<bool>("stored");
        QTest::newRow("first byte of the block") << 8 << true;
        QTest::newRow("last byte of the block") << 135 << true;
        QTest::newRow("inside the header") << 7 << false;
        QTest::newRow("past the block") << 136 << false;
    }

    void keyLayoutParameters()
    {
        QFETCH(int, ios);
        QFETCH(bool, stored);
        HID_API api;
        QCOMPARE(api.setKeyLayoutParameters(quint16(ios), 2, 3), stored);
        QCOMPARE(int(api.modeByteOffset.load()), stored ? ios : 8);
        QCOMPARE(int(api.macModeValue.load()), stored ? 2 : 1);
        QCOMPARE(int(api.winModeValue.load()), stored ? 3 : 0);
        QCOMPARE(log().contains(QStringLiteral("offset %1").arg(ios)), !stored);
    }
};

VORTAN_TEST_MAIN(TestDeviceListPage)
#include "tst_devicelistpage.moc"
