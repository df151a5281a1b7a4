#include "KeyboardPageFixture.h"

#include "device/QKeyBoradMApMange.h"
#include "lighting/QLightConfigWIdget.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QWindow>

#include "ModalAnswerer.h"
#include "OnShow.h"

#include "device/LinkState.h"
#include "device/QHid_Report_Thread.h"

using namespace KeyboardPageFixture;

// The keyboard's system settings page as a user meets it: the main window at its own size, the
// options picked from their drop-down lists by clicks and turned with the wheel past their ends,
// on the cable and through the receiver, and what the simulated keyboard then holds. The page
// shows what the keyboard holds, also after a write that did not reach it.
class TestSystemPageWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TestInstall> install;
    std::unique_ptr<Hub> hub;

    MainWidget *main() const { return hub->main.get(); }
    QLStyleKeybordTabWidget *page() const { return hub->page(); }
    QKeyBoradConfigSet *system() const { return page()->systemPage(); }
    QWindow *window() const { return main()->windowHandle(); }

    QPoint inWindow(QWidget *widget, const QPoint &local) const { return widget->mapTo(main(), local); }

    void click(QWidget *widget)
    {
        const QPoint at = inWindow(widget, widget->rect().center());
        QCursor::setPos(window()->mapToGlobal(at));
        QTest::mouseMove(window(), at);
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, at);
    }

    bool busy() const { return !main()->mMaskGrayLabel->isHidden() || main()->mWaitingAnimationDlg; }

    // What the keyboard holds at an offset of its configuration image.
    int held(quint32 id, int byte) const { return uchar(hub->device(id)->config()[byte - 8]); }

    quint32 plug(const QString &product, bool receiver)
    {
        const ProductRecord p = KeyboardPageFixture::product(product);
        return hub->sim->plug(receiver ? SimDeviceSetup::kbdReceiver(p, true) : SimDeviceSetup::kbdCable(p));
    }

    // The hub started, its main window shown at its own size.
    void startShown()
    {
        hub->start();
        QVERIFY(QTest::qWaitForWindowExposed(main()));
        QCOMPARE(main()->size(), Hub::WindowSize);
    }

    // Clicks the keyboard's card in the device list and waits until its page is open.
    void clickCard(quint32 id)
    {
        // A read that outlasted the card's wait on the scaled clock is clicked again.
        for (int attempt = 0; attempt < 3 && main()->pageContainer()->currentIndex() != 2; ++attempt) {
            [&] { QVERIFY(QTest::qWaitFor([&] {
                QKeyLableItem *card = hub->api()->deviceCards().value(id).data();
                return card && card->isVisible();
            }, 10000)); }();
            [&] { QVERIFY(hub->settle()); }();
            QKeyLableItem *card = hub->api()->deviceCards().value(id).data();
            if (!card)
                break;
            QPushButton *name = child<QPushButton>(card, "DeviceName");
            const QPoint at = inWindow(name, name->rect().center());
            [&] { QTRY_VERIFY(main()->childAt(at) == name || name->isAncestorOf(main()->childAt(at))); }();
            click(name);
        }
        [&] { QCOMPARE(main()->pageContainer()->currentIndex(), 2); }();
        [&] { QVERIFY(hub->settle()); }();
        [&] { QTRY_VERIFY(!busy()); }();
    }

    // Leaves the keyboard's page with its exit button, back to the device list.
    void leavePage()
    {
        click(child<QPushButton>(page(), "ButExit"));
        [&] { QTRY_COMPARE(main()->pageContainer()->currentIndex(), 0); }();
        [&] { QTRY_VERIFY(!busy()); }();
    }

    // Opens the system settings view of the open keyboard's page with a click on its button.
    void toSystemView()
    {
        QRadioButton *button = child<QRadioButton>(page(), "ButKeyFour");
        [&] { QTRY_VERIFY(!busy()); }();
        click(button);
        [&] { QTRY_VERIFY(system()->isVisible()); }();
        [&] { QTRY_VERIFY(!busy()); }();
    }

    // Opens the box's list with a click and clicks the item.
    void pick(QComboBox *box, int index)
    {
        [&] { QTRY_VERIFY(!busy()); }();
        click(box);
        QAbstractItemView *view = box->view();
        [&] { QTRY_VERIFY(view->isVisible()); }();
        // The list ignores a release that comes as quickly as the second half of a double click.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        QWidget *viewport = view->viewport();
        const QPoint local = view->visualRect(box->model()->index(index, 0)).center();
        QWindow *popup = viewport->window()->windowHandle();
        const QPoint at = viewport->mapTo(viewport->window(), local);
        QTest::mouseMove(popup, at);
        QTest::mouseClick(popup, Qt::LeftButton, Qt::NoModifier, at);
        [&] { QTRY_VERIFY(!view->isVisible()); }();
        [&] { QVERIFY(hub->settle()); }();
    }

    // Wheel notches over a box: positive turns towards the first item.
    void turn(QComboBox *box, int notches)
    {
        const QPoint local = box->rect().center();
        for (int i = 0; i < qAbs(notches); ++i) {
            const QPoint delta(0, notches > 0 ? 120 : -120);
            QWheelEvent wheel(QPointF(local), QPointF(box->mapToGlobal(local)), QPoint(), delta, Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(box, &wheel);
        }
        [&] { QVERIFY(hub->settle()); }();
    }

    int link(quint32 id) const
    {
        const std::shared_ptr<DeviceRecord> record = hub->api()->deviceById(id);
        return record ? int(record->link.load()) : -1;
    }

    // Puts the receiver keyboard to sleep and waits, without handling any event, until the hub's
    // listener has heard it: the window learns of it only afterwards.
    void asleepUnheardByTheWindow(quint32 id)
    {
        hub->device(id)->setOnline(false);
        QElapsedTimer waited;
        waited.start();
        while (link(id) != LinkWirelessOffline && waited.elapsed() < 5000)
            QThread::msleep(1);
    }

    // When the keyboard falls asleep in a change (a positive moment: as that packet of it comes;
    // Middle and Last are counted from a change that went through).
    enum Moment { HeardAsleep = -2, InTheWait = -1, AfterIt = 0, Middle = 1000, Last = 1001 };
    static QString momentName(int moment)
    {
        switch (moment) {
        case HeardAsleep:
            return QStringLiteral("heard just before the click");
        case InTheWait:
            return QStringLiteral("in the wait");
        case AfterIt:
            return QStringLiteral("after it");
        case Middle:
            return QStringLiteral("middle packet");
        case Last:
            return QStringLiteral("last packet");
        default:
            return QStringLiteral("packet %1").arg(moment);
        }
    }

    // Runs `action` from the event loop of the page's next wait: once the busy overlay shows.
    void duringTheNextWait(std::function<void()> action)
    {
        QWidget *overlay = main()->mMaskGrayLabel;
        (new OnShow(overlay, std::move(action)))->setParent(overlay);
    }

    // The packets an option's write, or the factory reset, sends through the receiver.
    static int packets(bool reset) { return reset ? ResetPackets : OptionPackets; }
    static constexpr int OptionPackets = 10;
    static constexpr int ResetPackets = 196;

    // One road of the sweeps below.
    void napRoad(const QString &change, int moment, bool wakes)
    {
        const quint32 id = plug(QStringLiteral("PRD2"), true);
        startShown();
        clickCard(id);
        toSystemView();
        SimDevice *device = hub->device(id);
        const bool reset = change == QLatin1String("factory reset");
        if (reset) {
            // The user's own settings, away from the factory's (5 minutes, lock off).
            pick(system()->sleepCombo(), 8);
            pick(system()->winLockCombo(), 0);
            QCOMPARE(held(id, 32), 255);
            QCOMPARE(held(id, 23), 1);
            // The reset's button stands on the page's own system view.
            click(child<QRadioButton>(page(), "ButSysSet"));
            QTRY_VERIFY(child<QPushButton>(page(), "ButResetConfing")->isVisible());
        }
        QCOMPARE(hub->cacheDiffers(id), QString());

        // What the user heard of the device's work, in order.
        QMutex heardLock;
        QList<int> heard;
        const auto hear = [&](bool, int code) {
            QMutexLocker lock(&heardLock);
            heard << code;
        };
        QList<QMetaObject::Connection> hooks{
            connect(hub->api()->threadsManage(), &QHid_Threads_Manage::ErrorPop, this, hear, Qt::DirectConnection),
            connect(hub->api()->threadsManage()->threadForDevice(id), &QHid_Report_Thread::ErrorPop, this, hear,
                    Qt::DirectConnection)};
        const auto unhook = qScopeGuard([&] {
            for (const QMetaObject::Connection &c : hooks)
                disconnect(c);
        });

        // A nap: as the change is handed to the dispatcher, the window stops until the keyboard has
        // slept through its packet, the hub has given the write up, and the keyboard is heard awake
        // again.
        bool napped = false;
        const auto nap = [&] {
            if (!wakes || napped)
                return;
            napped = true;
            QElapsedTimer waited;
            waited.start();
            const std::shared_ptr<DeviceRecord> record = hub->api()->deviceById(id);
            while ((link(id) != LinkWirelessOffline || record->configRead.load() != 0) && waited.elapsed() < 20000)
                QThread::msleep(1);
            QThread::msleep(50);
            hub->device(id)->setOnline(true);
            while (link(id) != LinkWirelessOnline && waited.elapsed() < 40000)
                QThread::msleep(1);
        };
        hooks << connect(system(), &QKeyBoradConfigSet::KeyBoradConfigPramChange, this, nap)
              << connect(page(), &QLStyleKeybordTabWidget::ResetKeyboradConfig, this, nap);

        const int before = device->received().size();
        if (moment > 0 && moment < Middle)
            device->sleepAfterReports(moment);
        else if (moment == Middle || moment == Last)
            device->sleepAfterReports(moment == Last ? packets(reset) : (packets(reset) + 1) / 2);
        else if (moment == InTheWait)
            duringTheNextWait([this, id] { hub->device(id)->setOnline(false); });

        if (reset) {
            ModalAnswerer confirm;
            confirm.forClass("QDottomMessgDlg").run([&](QWidget *dialog) {
                if (moment == HeardAsleep)
                    asleepUnheardByTheWindow(id);
                QWidget *yes = static_cast<QDottomMessgDlg *>(dialog)->yesButton();
                QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                                  yes->mapTo(dialog, yes->rect().center()));
            });
            click(child<QPushButton>(page(), "ButResetConfing"));
            QTRY_VERIFY(confirm.acted());
        } else {
            QComboBox *box = change == QLatin1String("sleep time")    ? system()->sleepCombo()
                             : change == QLatin1String("report rate") ? system()->reportRateCombo()
                             : change == QLatin1String("Top Speed")   ? system()->topSpeedCombo()
                             : change == QLatin1String("Mac mode")    ? system()->macModeCombo()
                                                                      : system()->winLockCombo();
            const int shown = box->currentIndex();
            const int other = box == system()->sleepCombo()        ? (shown == 8 ? 2 : 8)
                              : box == system()->reportRateCombo() ? (shown == 2 ? 1 : 2)
                                                                   : (shown == 0 ? 1 : 0);
            QTRY_VERIFY(!busy());
            click(box);
            QAbstractItemView *view = box->view();
            QTRY_VERIFY(view->isVisible());
            QTest::qWait(QApplication::doubleClickInterval() + 100);
            if (moment == HeardAsleep)
                asleepUnheardByTheWindow(id);
            QWidget *viewport = view->viewport();
            const QPoint at = viewport->mapTo(viewport->window(), view->visualRect(box->model()->index(other, 0)).center());
            QTest::mouseMove(viewport->window()->windowHandle(), at);
            QTest::mouseClick(viewport->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        }
        QVERIFY(hub->settle(120000));
        const int sent = device->received().size() - before;
        if (moment == AfterIt && qEnvironmentVariableIsSet("VORTAN_COUNT_PACKETS"))
            qInfo("%s: %d packets", qPrintable(change), sent);
        QCOMPARE(napped, wakes);
        QTRY_VERIFY(!busy());
        // A page still open shows what the keyboard holds, and builds on it.
        if (main()->pageContainer()->currentIndex() == 2) {
            QCOMPARE(hub->cacheDiffers(id), QString());
        }

        // Asleep now in every road (a change shorter than the packet count falls asleep after it).
        device->sleepAfterReports(-1);
        if (device->isOnline())
            device->setOnline(false);
        QTRY_COMPARE(link(id), int(LinkWirelessOffline));
        QTRY_COMPARE(main()->pageContainer()->currentIndex(), 0);
        QVERIFY(hub->settle(120000));
        QTRY_VERIFY(!busy());

        if (reset) {
            QMutexLocker lock(&heardLock);
            // A packet lost in a nap may be sent again once the keyboard answers, or the keyboard
            // wake in time for the later steps: a reset told a success last arrived whole (the hub
            // holds the factory images it sent, which the keyboard then holds too).
            const bool factorySettings = held(id, 32) == 10 && held(id, 23) == 0;
            if (moment == AfterIt) {
                QVERIFY(factorySettings);
                QCOMPARE(heard.value(heard.size() - 1, -1), 0);
            }
            if (!heard.isEmpty() && heard.last() == 0) {
                QVERIFY2(factorySettings, "a reset the keyboard did not take was told a success");
                QCOMPARE(hub->cacheDiffers(id), QString());
            }
        }

        device->setOnline(true);
        QTRY_COMPARE(link(id), int(LinkWirelessOnline));
        QTRY_VERIFY(!hub->api()->deviceCards().value(id).isNull() && hub->api()->deviceCards().value(id)->isVisible());
        QVERIFY(hub->settle());
        const std::shared_ptr<DeviceRecord> record = hub->api()->deviceById(id);
        QVERIFY(record);
        // A copy that the next opening reads again may differ; one taken as read may not.
        if (record->configRead.load() != 0)
            QCOMPARE(hub->cacheDiffers(id), QString());

        clickCard(id);
        toSystemView();
        QCOMPARE(hub->cacheDiffers(id), QString());
        const int sleepIndex = QByteArray::fromRawData("\x01\x02\x03\x04\x0a\x14\x1e\x28\xff", 9).indexOf(char(held(id, 32)));
        QCOMPARE(system()->sleepCombo()->currentIndex(), sleepIndex);
        QCOMPARE(system()->winLockCombo()->currentIndex(), held(id, 23) == 1 ? 0 : (held(id, 23) == 0 ? 1 : -1));
        QCOMPARE(system()->topSpeedCombo()->currentIndex(), held(id, 11) == 0 ? 0 : 1);
        QCOMPARE(system()->reportRateCombo()->currentIndex(), held(id, 9) == 1 ? 2 : (held(id, 9) == 2 ? 1 : 0));
        const int ios = hub->api()->modeByteOffset.load();
        QCOMPARE(system()->macModeCombo()->currentIndex(), held(id, ios) == hub->api()->macModeValue.load() ? 0 : 1);
        QVERIFY(!busy());
    }

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall);
        QVERIFY(install->isValid());
        Clock::setScale(0.05);
        setAudioLoopbackFactory([] { return SimAudioLoopback::idle(); });
    }

    void cleanupTestCase()
    {
        setAudioLoopbackFactory(nullptr);
    }

    void init()
    {
        hub.reset(new Hub);
    }

    void cleanup()
    {
        if (hub)
            QCOMPARE(hub->sim->totalErrors(), 0);
        hub.reset();
    }

    void options_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<bool>("receiver");
        QTest::newRow("cable") << "PRD1" << false;
        QTest::newRow("receiver") << "PRD2" << true;
    }

    // Every option picked from its list reaches the keyboard; shown again, the page reads the same.
    // The wheel turned past either end of the sleep list stops at its first or last item, and the
    // keyboard ends on what the box shows.
    void options()
    {
        QFETCH(QString, product);
        QFETCH(bool, receiver);
        const quint32 id = plug(product, receiver);
        startShown();
        clickCard(id);
        toSystemView();
        const int ios = hub->api()->modeByteOffset.load();
        const int mac = hub->api()->macModeValue.load();
        const int win = hub->api()->winModeValue.load();
        struct Option
        {
            QComboBox *box;
            int index;
            int byte;
            int value;
        };
        const QList<Option> options = {
            {system()->sleepCombo(), 8, 32, 255},     {system()->sleepCombo(), 2, 32, 3},
            {system()->reportRateCombo(), 2, 9, 1},   {system()->reportRateCombo(), 1, 9, 2},
            {system()->topSpeedCombo(), 0, 11, 0},    {system()->topSpeedCombo(), 1, 11, 2},
            {system()->macModeCombo(), 0, ios, mac},  {system()->macModeCombo(), 1, ios, win},
            {system()->winLockCombo(), 0, 23, 1},     {system()->winLockCombo(), 1, 23, 0},
        };
        for (const Option &o : options) {
            pick(o.box, o.index);
            QCOMPARE(o.box->currentIndex(), o.index);
            QCOMPARE(held(id, o.byte), o.value);
        }

        turn(system()->sleepCombo(), -12);
        QCOMPARE(system()->sleepCombo()->currentIndex(), 8);
        QCOMPARE(held(id, 32), 255);
        turn(system()->sleepCombo(), 12);
        QCOMPARE(system()->sleepCombo()->currentIndex(), 0);
        QCOMPARE(held(id, 32), 1);

        click(child<QRadioButton>(page(), "ButLight"));
        QTRY_VERIFY(!system()->isVisible());
        toSystemView();
        QCOMPARE(system()->sleepCombo()->currentIndex(), 0);
        QCOMPARE(system()->reportRateCombo()->currentIndex(), 1);
        QCOMPARE(system()->topSpeedCombo()->currentIndex(), 1);
        QCOMPARE(system()->macModeCombo()->currentIndex(), 1);
        QCOMPARE(system()->winLockCombo()->currentIndex(), 1);
    }

    void aWriteThatDoesNotArrive_data()
    {
        QTest::addColumn<bool>("receiver");
        QTest::newRow("receiver keyboard falls asleep") << true;
        QTest::newRow("cable keyboard refuses the report") << false;
    }

    // An option's write reaches nothing: the receiver keyboard falls asleep as it is picked (the
    // page closes), or the cable keyboard refuses the report. Opened again, the page shows what the
    // keyboard holds, not the option that never arrived, and a new pick reaches it.
    void aWriteThatDoesNotArrive()
    {
        QFETCH(bool, receiver);
        const quint32 id = plug(receiver ? QStringLiteral("PRD2") : QStringLiteral("PRD1"), receiver);
        hub->start();
        QVERIFY(QTest::qWaitForWindowExposed(main()));
        clickCard(id);
        toSystemView();
        const int before = held(id, 32);
        const int shown = system()->sleepCombo()->currentIndex();
        const int other = before == 1 ? 8 : 0;
        const int otherValue = before == 1 ? 255 : 1;

        if (receiver)
            hub->device(id)->setOnline(false, false);
        else
            hub->device(id)->failSetFeature(1);
        pick(system()->sleepCombo(), other);
        QCOMPARE(held(id, 32), before);
        if (receiver) {
            QTRY_COMPARE(main()->pageContainer()->currentIndex(), 0);
            QTRY_VERIFY(!busy());
            hub->device(id)->setOnline(true);
        } else {
            QCOMPARE(main()->pageContainer()->currentIndex(), 2);
            click(child<QPushButton>(page(), "ButExit"));
            QTRY_COMPARE(main()->pageContainer()->currentIndex(), 0);
        }
        clickCard(id);
        toSystemView();
        QCOMPARE(system()->sleepCombo()->currentIndex(), shown);
        pick(system()->sleepCombo(), other);
        QCOMPARE(held(id, 32), otherValue);
    }

    // A user of the keyboard alone opens an option's list with Space, and the keyboard is pulled
    // out or falls asleep while the list is open. The list goes with the page; the arrows and Enter
    // typed next pick nothing, and nothing reaches the other keyboard, whose page shows what it holds.
    void aListOpenedFromTheKeysAsTheKeyboardLeaves_data()
    {
        QTest::addColumn<bool>("receiver");
        QTest::newRow("cable keyboard pulled out") << false;
        QTest::newRow("receiver keyboard falls asleep") << true;
    }

    void aListOpenedFromTheKeysAsTheKeyboardLeaves()
    {
        QFETCH(bool, receiver);
        const quint32 other = plug(QStringLiteral("PRD3"), false);
        const quint32 id = receiver ? plug(QStringLiteral("PRD2"), true) : plug(QStringLiteral("PRD1"), false);
        startShown();
        clickCard(id);
        toSystemView();
        main()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main()));
        QPointer<QComboBox> box = system()->sleepCombo();
        for (int i = 0; i < 10 && QApplication::focusWidget() != box; ++i)
            QTest::keyClick(window(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), box.data());
        QTest::keyClick(window(), Qt::Key_Space);
        QTRY_VERIFY(box->view()->isVisible());
        const int otherHeld = held(other, 32);
        const int otherReports = hub->device(other)->received().size();

        if (receiver)
            hub->device(id)->setOnline(false);
        else
            hub->sim->unplug(id);
        QTRY_COMPARE(main()->pageContainer()->currentIndex(), 0);
        QVERIFY(hub->settle());
        QTRY_VERIFY(!busy());
        QVERIFY(!box || !box->view()->isVisible());
        QVERIFY(!QApplication::activePopupWidget());

        for (Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return, Qt::Key_Space}) {
            QWindow *focused = QGuiApplication::focusWindow();
            QTest::keyClick(focused ? focused : window(), key);
            QVERIFY(hub->settle());
        }
        QCOMPARE(main()->pageContainer()->currentIndex(), 0);
        QCOMPARE(hub->device(other)->received().size(), otherReports);

        clickCard(other);
        toSystemView();
        QCOMPARE(held(other, 32), otherHeld);
        QCOMPARE(hub->cacheDiffers(other), QString());
        const int sleepIndex = QByteArray::fromRawData("\x01\x02\x03\x04\x0a\x14\x1e\x28\xff", 9).indexOf(char(otherHeld));
        QCOMPARE(system()->sleepCombo()->currentIndex(), sleepIndex);
    }

    // The receiver keyboard is pulled out inside an option's write: the hub goes back to the device
    // list and hangs on nothing; the cable keyboard opened next shows its own options, and a pick
    // reaches it.
    void unpluggedDuringAWrite()
    {
        const quint32 cable = plug(QStringLiteral("PRD1"), false);
        const quint32 id = plug(QStringLiteral("PRD2"), true);
        hub->start();
        QVERIFY(QTest::qWaitForWindowExposed(main()));
        clickCard(id);
        toSystemView();
        const int other = held(id, 32) == 1 ? 8 : 0;
        QVERIFY(held(cable, 32) != (other == 8 ? 255 : 1));

        hub->device(id)->unplugAfterReports(3);
        pick(system()->sleepCombo(), other);
        QTRY_COMPARE(main()->pageContainer()->currentIndex(), 0);
        QTRY_VERIFY(hub->api()->deviceCards().value(id).isNull());
        QVERIFY(!hub->api()->deviceById(id));
        QTRY_VERIFY(!busy());

        clickCard(cable);
        toSystemView();
        const int sleepShown = system()->sleepCombo()->currentIndex();
        QVERIFY(sleepShown != other);
        pick(system()->winLockCombo(), 0);
        QCOMPARE(held(cable, 23), 1);
        pick(system()->sleepCombo(), other);
        QCOMPARE(held(cable, 32), other == 8 ? 255 : 1);
    }

    // Two keyboards, the second holding a sleep time, Top Speed and Windows-key lock that match no
    // item. Opened after the first, its page shows none of those three boxes filled rather than the
    // first keyboard's values; a pick reaches the second keyboard only. Opened again, it shows what it
    // holds; the first keyboard still shows its own values, and once the first has left, the second
    // again shows none of them.
    void valuesOutsideTheListsAfterAnotherKeyboard()
    {
        ProductRecord first = KeyboardPageFixture::product(QStringLiteral("PRD1"));
        SimDeviceSetup cable = SimDeviceSetup::kbdCable(first);
        cable.config = QByteArray(128, '\0');
        cable.config[9 - 8] = 3;
        cable.config[32 - 8] = char(255);
        cable.config[23 - 8] = 1;
        cable.config[11 - 8] = 2;
        const quint32 a = hub->sim->plug(cable);
        ProductRecord second = KeyboardPageFixture::product(QStringLiteral("PRD2"));
        SimDeviceSetup receiver = SimDeviceSetup::kbdReceiver(second, true);
        receiver.config = QByteArray(128, '\0');
        receiver.config[9 - 8] = 3;
        receiver.config[32 - 8] = 5;
        receiver.config[23 - 8] = 7;
        receiver.config[11 - 8] = 1;
        const quint32 b = hub->sim->plug(receiver);
        startShown();

        clickCard(a);
        toSystemView();
        QCOMPARE(system()->sleepCombo()->currentIndex(), 8);
        QCOMPARE(system()->winLockCombo()->currentIndex(), 0);
        QCOMPARE(system()->topSpeedCombo()->currentIndex(), 1);
        leavePage();

        clickCard(b);
        toSystemView();
        QCOMPARE(system()->sleepCombo()->currentIndex(), -1);
        QCOMPARE(system()->winLockCombo()->currentIndex(), -1);
        QCOMPARE(system()->topSpeedCombo()->currentIndex(), -1);
        QVERIFY(system()->sleepCombo()->currentText().isEmpty());

        pick(system()->sleepCombo(), 2);
        QCOMPARE(held(b, 32), 3);
        QCOMPARE(held(b, 23), 7);
        QCOMPARE(held(b, 11), 1);
        QCOMPARE(held(a, 32), 255);
        leavePage();

        clickCard(b);
        toSystemView();
        QCOMPARE(system()->sleepCombo()->currentIndex(), 2);
        QCOMPARE(system()->winLockCombo()->currentIndex(), -1);
        QCOMPARE(system()->topSpeedCombo()->currentIndex(), -1);
        leavePage();

        clickCard(a);
        toSystemView();
        QCOMPARE(system()->sleepCombo()->currentIndex(), 8);
        QCOMPARE(system()->winLockCombo()->currentIndex(), 0);
        QCOMPARE(system()->topSpeedCombo()->currentIndex(), 1);
        leavePage();

        // The first keyboard leaves before the second is opened again: the boxes still held its values.
        hub->sim->unplug(a);
        QTRY_VERIFY(!hub->api()->deviceById(a));
        QTRY_VERIFY(hub->api()->deviceCards().value(a).isNull());
        clickCard(b);
        toSystemView();
        QCOMPARE(system()->sleepCombo()->currentIndex(), 2);
        QCOMPARE(system()->winLockCombo()->currentIndex(), -1);
        QCOMPARE(system()->topSpeedCombo()->currentIndex(), -1);
    }

    // The first keyboard opened in the hub holds a sleep time, Top Speed and Windows-key lock that
    // match no item. Its page showed "30 s" and "On" twice, the form's first items, which the
    // keyboard never held: those boxes are shown empty. A pick of another option keeps the three
    // values on the keyboard.
    void valuesOutsideTheListsOnTheFirstOpening()
    {
        SimDeviceSetup receiver = SimDeviceSetup::kbdReceiver(KeyboardPageFixture::product(QStringLiteral("PRD2")), true);
        receiver.config = QByteArray(128, '\0');
        receiver.config[9 - 8] = 2;
        receiver.config[32 - 8] = 5;
        receiver.config[23 - 8] = 7;
        receiver.config[11 - 8] = 1;
        const quint32 id = hub->sim->plug(receiver);
        startShown();

        clickCard(id);
        toSystemView();
        QCOMPARE(system()->sleepCombo()->currentIndex(), -1);
        QVERIFY(system()->sleepCombo()->currentText().isEmpty());
        QCOMPARE(system()->winLockCombo()->currentIndex(), -1);
        QCOMPARE(system()->topSpeedCombo()->currentIndex(), -1);
        QCOMPARE(system()->reportRateCombo()->currentIndex(), 1);

        pick(system()->reportRateCombo(), 2);
        QTRY_COMPARE(held(id, 9), 1);
        QCOMPARE(held(id, 32), 5);
        QCOMPARE(held(id, 23), 7);
        QCOMPARE(held(id, 11), 1);
        QCOMPARE(system()->sleepCombo()->currentIndex(), -1);
    }

    // A keyboard whose layout puts the Mac-mode byte outside its configuration data, opened after
    // one that has Mac mode on: its box is off and empty. It stayed greyed on a value: the other
    // keyboard's, or one read at the other layout's offset. Back on the first keyboard, the box
    // shows its value again and a pick reaches it.
    void macModeOutsideTheDataAfterAnotherKeyboard()
    {
        const QString layoutPath = install->filePath(QStringLiteral("Products/PRD3/PRD3_KeyBoed.xml"));
        QFile file(layoutPath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray shipped = file.readAll();
        file.close();
        const auto restore = qScopeGuard([&] {
            QFile out(layoutPath);
            if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
                out.write(shipped);
        });
        QByteArray layout = shipped;
        QVERIFY(layout.contains("<parameterAddrs ios=\"35\""));
        layout.replace("<parameterAddrs ios=\"35\"", "<parameterAddrs ios=\"300\"");
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(layout);
        file.close();

        const quint32 a = plug(QStringLiteral("PRD1"), false);
        const quint32 b = plug(QStringLiteral("PRD3"), false);
        startShown();

        clickCard(a);
        toSystemView();
        pick(system()->macModeCombo(), 0);
        QCOMPARE(held(a, 35), 2);
        leavePage();

        clickCard(b);
        toSystemView();
        QVERIFY(!system()->macModeCombo()->isEnabled());
        QCOMPARE(system()->macModeCombo()->currentIndex(), -1);
        QVERIFY(system()->macModeCombo()->currentText().isEmpty());
        leavePage();

        clickCard(a);
        toSystemView();
        QVERIFY(system()->macModeCombo()->isEnabled());
        QCOMPARE(system()->macModeCombo()->currentIndex(), 0);
        pick(system()->macModeCombo(), 1);
        QCOMPARE(held(a, 35), 0);
    }

    // A slow receiver keyboard is still taking the effects the user clicks through in the lighting
    // view (its overlay is down between the clicks) when an option is picked in the system view.
    // The option is written after the effects: the keyboard ends with the last effect and the
    // option, as the page shows them, and not with the effect the option's write carried from the
    // moment it was picked.
    void anOptionPickedWhileEffectsAreWritten()
    {
        // The clock runs slower here, so that the effects' writes outlast the clicks.
        Clock::setScale(0.2);
        const auto restoreScale = qScopeGuard([] { Clock::setScale(0.05); });
        const quint32 id = plug(QStringLiteral("PRD2"), true);
        hub->start();
        QVERIFY(QTest::qWaitForWindowExposed(main()));
        clickCard(id);
        QKeyBoradMApMange *keys = hub->api()->deviceById(id)->keyMap();
        QVERIFY(keys);

        QLightConfigWIdget *light = page()->lightPage();
        auto *effects = light->findChild<QListWidget *>(QStringLiteral("LightListWidget"));
        QVERIFY(effects && light->isVisible());
        const short before = keys->currentEffectCode();
        QList<int> rows;
        for (int row = 0; row < light->effectCodes().size() && rows.size() < 2; ++row)
            if (light->effectCodes().at(row) != before)
                rows << row;
        QCOMPARE(rows.size(), 2);
        const int last = light->effectCodes().at(rows.last());
        const int rate = held(id, 9) == 1 ? 2 : 1;

        // Every echo comes just inside its time-out.
        hub->device(id)->setReplyDelayMs(900);
        for (int row : rows) {
            QTRY_VERIFY(!busy());
            effects->scrollToItem(effects->item(row));
            const QPoint at = inWindow(effects->viewport(), effects->visualItemRect(effects->item(row)).center());
            QCursor::setPos(window()->mapToGlobal(at));
            QTest::mouseMove(window(), at);
            QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, at);
        }
        toSystemView();
        QVERIFY(!hub->api()->threadsManage()->isIdle()); // the effects are still on their way
        pick(system()->reportRateCombo(), rate == 2 ? 1 : 2);
        QVERIFY(hub->settle(60000));

        QCOMPARE(int(keys->currentEffectCode()), last);
        QCOMPARE(held(id, 9), rate);
        uchar *cached = keys->copyConfigBlock(QKeyBoradMApMange::ConfigLength);
        const QByteArray shown(reinterpret_cast<const char *>(cached) + 8, 128);
        std::free(cached);
        QCOMPARE(hub->device(id)->config().toHex(), shown.toHex());
    }

    // The factory reset is confirmed while a slow receiver keyboard still takes the effects clicked
    // just before, so the reset waits its turn. The user turns to the system view at once to pick an
    // option. That option, sent after the reset, carried every setting from before it: the keyboard
    // went back to its old sleep time and Windows-key lock while the hub showed the factory ones.
    // The reset's overlay is up from the confirmation on; once it is gone the keyboard holds the
    // factory settings, as the page shows them.
    void anOptionPickedWhileAResetWaits_data()
    {
        QTest::addColumn<bool>("leaves");
        QTest::newRow("keyboard stays") << false;
        QTest::newRow("keyboard pulled out before the reset runs") << true;
    }
    void anOptionPickedWhileAResetWaits()
    {
        QFETCH(bool, leaves);
        Clock::setScale(0.2);
        const auto restoreScale = qScopeGuard([] { Clock::setScale(0.05); });
        const quint32 id = plug(QStringLiteral("PRD2"), true);
        startShown();
        clickCard(id);
        toSystemView();
        // The user's own settings, away from the factory's (5 minutes, lock off).
        pick(system()->sleepCombo(), 8);
        pick(system()->winLockCombo(), 0);
        QCOMPARE(held(id, 32), 255);
        QCOMPARE(held(id, 23), 1);

        click(child<QRadioButton>(page(), "ButLight"));
        QLightConfigWIdget *light = page()->lightPage();
        auto *effects = light->findChild<QListWidget *>(QStringLiteral("LightListWidget"));
        QTRY_VERIFY(effects && effects->isVisible());
        // Every echo comes just inside its time-out.
        hub->device(id)->setReplyDelayMs(900);
        for (int row : {3, 4, 5}) {
            QTRY_VERIFY(!busy());
            const QPoint at = inWindow(effects->viewport(), effects->visualItemRect(effects->item(row)).center());
            QCursor::setPos(window()->mapToGlobal(at));
            QTest::mouseMove(window(), at);
            QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, at);
        }
        click(child<QRadioButton>(page(), "ButSysSet"));
        ModalAnswerer confirm;
        confirm.forClass("QDottomMessgDlg").run([](QWidget *dialog) {
            QWidget *yes = static_cast<QDottomMessgDlg *>(dialog)->yesButton();
            QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              yes->mapTo(dialog, yes->rect().center()));
        });
        click(child<QPushButton>(page(), "ButResetConfing"));
        QTRY_VERIFY(confirm.acted());
        QVERIFY(!hub->api()->threadsManage()->isIdle()); // the effects are still on their way
        if (leaves) {
            // The reset that will never run leaves no overlay behind on the device list.
            QVERIFY(busy());
            hub->sim->unplug(id);
            QTRY_COMPARE(main()->pageContainer()->currentIndex(), 0);
            QVERIFY(hub->settle(120000));
            QTRY_VERIFY(!busy());
            QVERIFY(hub->api()->deviceCards().value(id).isNull());
            return;
        }

        // The system view and its report rate box, clicked as a user does: whatever is reached is used.
        click(child<QRadioButton>(page(), "ButKeyFour"));
        QComboBox *rate = system()->reportRateCombo();
        if (system()->isVisible()) {
            click(rate);
            QAbstractItemView *view = rate->view();
            QTest::qWait(QApplication::doubleClickInterval() + 100);
            if (view->isVisible()) {
                QWidget *viewport = view->viewport();
                const QPoint at = viewport->mapTo(viewport->window(),
                                                  view->visualRect(rate->model()->index(2, 0)).center());
                QTest::mouseMove(viewport->window()->windowHandle(), at);
                QTest::mouseClick(viewport->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
            }
        }
        QVERIFY(hub->settle(120000));
        QTRY_VERIFY(!busy());

        QCOMPARE(held(id, 32), 10); // the factory's 5 minutes
        QCOMPARE(held(id, 23), 0);
        QKeyBoradMApMange *keys = hub->api()->deviceById(id)->keyMap();
        uchar *cached = keys->copyConfigBlock(QKeyBoradMApMange::ConfigLength);
        const QByteArray shown(reinterpret_cast<const char *>(cached) + 8, 128);
        std::free(cached);
        QCOMPARE(hub->device(id)->config().toHex(), shown.toHex());

        hub->device(id)->setReplyDelayMs(0);
        click(child<QRadioButton>(page(), "ButLight"));
        QTRY_VERIFY(!system()->isVisible());
        toSystemView();
        QCOMPARE(system()->sleepCombo()->currentIndex(), 4);
        QCOMPARE(system()->winLockCombo()->currentIndex(), 1);
        QCOMPARE(rate->currentIndex(), held(id, 9) == 1 ? 2 : (held(id, 9) == 2 ? 1 : 0));
    }

    // The receiver keyboard falls asleep at each moment of an option's write or of the factory
    // reset: heard by the hub just before the click that makes the change (the window not yet told),
    // inside the reset's wait, as the n-th packet comes (lost with all after it), or just after the
    // change; or it naps: asleep at that packet and awake again before the window has heard. It
    // wakes, and its card is clicked again. Wherever the hub keeps its copy of the keyboard's
    // settings as read, that copy is what the keyboard holds; a page still open, and the reopened
    // page, show what the keyboard holds; the overlay comes down; and a reset that did not arrive
    // whole is not told as a success last.
    void aReceiverKeyboardNappingInAnOption_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("moment"); // see momentName
        QTest::addColumn<bool>("wakes"); // at once, before the window has heard of the sleep
        // An option's write shows no wait; its packet 5 is its middle one.
        for (const char *change : {"sleep time", "report rate", "Top Speed", "Mac mode", "Windows-key lock"}) {
            for (int moment : {int(HeardAsleep), 1, 2, int(Middle), int(Last), int(AfterIt)}) {
                QTest::addRow("%s, %s", change, qPrintable(momentName(moment))) << QString::fromLatin1(change)
                                                                               << moment << false;
                if (moment > 0)
                    QTest::addRow("%s, %s, napping", change, qPrintable(momentName(moment)))
                        << QString::fromLatin1(change) << moment << true;
            }
        }
    }
    void aReceiverKeyboardNappingInAnOption()
    {
        QFETCH(QString, change);
        QFETCH(int, moment);
        QFETCH(bool, wakes);
        napRoad(change, moment, wakes);
    }

    void aReceiverKeyboardNappingInTheReset_data()
    {
        QTest::addColumn<int>("moment"); // see momentName
        QTest::addColumn<bool>("wakes"); // at once, before the window has heard of the sleep
        // Besides the first packets, the middle and the last, each step's first packet: the
        // held settings, the base and DIY colour maps, the key map and macros, the factory settings.
        for (int moment : {int(HeardAsleep), int(InTheWait), 1, 2, 5, 11, 48, 76, int(Middle), 187, int(Last),
                           int(AfterIt)}) {
            QTest::addRow("%s", qPrintable(momentName(moment))) << moment << false;
            if (moment > 0)
                QTest::addRow("%s, napping", qPrintable(momentName(moment))) << moment << true;
        }
    }
    void aReceiverKeyboardNappingInTheReset()
    {
        QFETCH(int, moment);
        QFETCH(bool, wakes);
        napRoad(QStringLiteral("factory reset"), moment, wakes);
    }
};

VORTAN_TEST_MAIN(TestSystemPageWindow)

#include "tst_systempagewindow.moc"
