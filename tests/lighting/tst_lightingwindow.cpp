// The keyboard lighting page as a user meets it: the main window at its own size, mouse and key
// input delivered to the window, and the lighting the simulated keyboard then holds, on the cable
// and through the receiver.
#include "../kbdpage/KeyboardPageFixture.h"
#include "ModalAnswerer.h"
#include "OnShow.h"

#include "device/files/By_KeyBord_Key_Info_toXml.h"
#include "frame/InerWidget.h"
#include "frame/QCaroonMaskLabel.h"
#include "frame/QGlobalSetWidget.h"
#include "frame/QTitleWin.h"
#include "frame/TrayIcon.h"
#include "lighting/QBaseEffctThread.h"
#include "lighting/QEditColourDialog.h"
#include "lighting/QLightConfigWIdget.h"
#include "device/LinkState.h"
#include "device/QKeyBoradMApMange.h"
#include "platform/TrayAvailability.h"

#include <QLineEdit>
#include <QListWidget>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSlider>
#include <QStyleOptionSlider>
#include <QSettings>
#include <QWindow>

using namespace KeyboardPageFixture;

class TestLightingWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TestInstall> install;
    std::unique_ptr<Hub> hub;

    MainWidget *main() const { return hub->main.get(); }
    QLStyleKeybordTabWidget *page() const { return hub->page(); }
    QLightConfigWIdget *light() const { return page()->lightPage(); }
    QEditColourDialog *colours() const { return child<QEditColourDialog>(light(), "ColourWidget_Back"); }
    QWindow *window() const { return main()->windowHandle(); }
    bool busy() const { return !main()->mMaskGrayLabel->isHidden() || main()->mWaitingAnimationDlg; }

    // ---- input on the window ----------------------------------------------------------------------

    QPoint inWindow(QWidget *widget, const QPoint &local) const { return widget->mapTo(main(), local); }

    void click(QWidget *widget, QPoint local = QPoint())
    {
        if (local.isNull())
            local = widget->rect().center();
        const QPoint at = inWindow(widget, local);
        QCursor::setPos(window()->mapToGlobal(at));
        QTest::mouseMove(window(), at);
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, at);
    }

    // A key pressed and released, delivered to the window, which hands it to its focus widget as
    // the platform does. (The test library's own key clicks on a window drop one that comes while
    // it still delivers another.)
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = QString())
    {
        QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(window(), &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
        QCoreApplication::sendEvent(window(), &up);
    }

    void type(const QString &text)
    {
        for (QChar c : text)
            press(Qt::Key(c.toUpper().unicode()), Qt::NoModifier, QString(c));
    }

    // The busy animation takes the activation on this platform while it runs; a window manager
    // hands it back to the main window afterwards, and with it the keyboard focus it had.
    void activate()
    {
        main()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main()));
    }

    // Runs `action` from the event loop of the page's next wait: once the busy overlay shows. The
    // watcher lives as long as the overlay.
    void duringTheNextWait(std::function<void()> action)
    {
        QWidget *overlay = main()->mMaskGrayLabel;
        (new OnShow(overlay, std::move(action)))->setParent(overlay);
    }

    // Waits until every request reached the keyboard and the page let the user go on.
    void settle()
    {
        QVERIFY(hub->settle());
        QTRY_VERIFY(!busy());
    }

    // ---- opening the keyboard --------------------------------------------------------------------

    quint32 openByClick(const QString &product, bool receiver)
    {
        const ProductRecord p = KeyboardPageFixture::product(product);
        const quint32 id = hub->sim->plug(receiver ? SimDeviceSetup::kbdReceiver(p, true) : SimDeviceSetup::kbdCable(p));
        hub->start();
        [&] { QVERIFY(QTest::qWaitForWindowExposed(main())); }();
        [&] { QCOMPARE(main()->size(), Hub::WindowSize); }();
        // As Hub::open: a read that outlasted the card's wait on the scaled clock is clicked again.
        for (int attempt = 0; attempt < 3 && main()->pageContainer()->currentIndex() != 2; ++attempt) {
            [&] { QVERIFY(QTest::qWaitFor([&] { return !hub->api()->deviceCards().value(id).isNull(); }, 10000)); }();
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
        [&] { settle(); }();
        return id;
    }

    void chooseEffect(int code)
    {
        auto *effects = child<QListWidget>(light(), "LightListWidget");
        const int row = light()->effectCodes().indexOf(uchar(code));
        QVERIFY(row >= 0);
        effects->scrollToItem(effects->item(row));
        click(effects->viewport(), effects->visualItemRect(effects->item(row)).center());
        settle();
        QCOMPARE(int(light()->selectedLightEffect()), code);
    }

    // ---- what the keyboard holds -----------------------------------------------------------------

    // PRD1 opened by a click on its card, `effect` chosen, and the multicolour button; RESPIRE's record
    // says where the keyboard keeps its multicolour flag.
    struct MulticolourRoad
    {
        quint32 id;
        KeyEffectRecord respire;
        QPushButton *button;
    };
    MulticolourRoad openForMulticolour(bool receiver, int effect)
    {
        const QString product = QStringLiteral("PRD1");
        const quint32 id = openByClick(product, receiver);
        chooseEffect(effect);
        return {id, effectOf(product, 82), child<QPushButton>(colours(), "MColorButton")};
    }

    // The multicolour flag of an effect, as the keyboard holds it in its configuration.
    uchar multicolourFlag(quint32 id, const KeyEffectRecord &effect) const
    {
        return uchar(hub->device(id)->config().at(effect.luminance_Speedindex - 7)) & 0x0F;
    }

    KeyEffectRecord effectOf(const QString &product, int code) const
    {
        QMap<uchar, KeyEffectRecord> effects;
        QString a, b, c, d, e;
        short typ = 0;
        uchar diy = 0, model = 0;
        auto keys = By_KeyBord_Key_Info_toXml().readKeyboardLayout(
            install->filePath(QStringLiteral("Products/%1/%1_KeyBoed.xml").arg(product)), &a, &b, &c, &d, &e, &typ,
            &effects, &diy, &model);
        By_KeyBord_Key_Info_toXml::freeKeyLayoutMap(keys);
        return effects.value(uchar(code));
    }

    // The effect's colour in the keyboard's base colour map.
    QColor keyboardColour(quint32 id, const KeyEffectRecord &effect) const
    {
        const QByteArray base = hub->device(id)->base();
        const int at = effect.Colour_Index - 8;
        return QColor(uchar(base.at(at)), uchar(base.at(at + 1)), uchar(base.at(at + 2)));
    }

    // ---- the hub's copy of the keyboard's lighting -------------------------------------------------

    // The listed effect the keyboard runs (-1: none of them).
    // Where a slider's handle stands, in the slider.
    static QRect sliderHandle(QSlider *slider)
    {
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.orientation = slider->orientation();
        option.minimum = slider->minimum();
        option.maximum = slider->maximum();
        option.sliderPosition = option.sliderValue = slider->value();
        return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    }

    // A left drag in the window from one point to another, in four moves.
    void dragInWindow(const QPoint &from, const QPoint &to)
    {
        QCursor::setPos(window()->mapToGlobal(from));
        QTest::mouseMove(window(), from);
        QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(window(), from + (to - from) * step / 4);
        QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, to);
    }

    // The factory reset on the settings view, its question answered yes with a click.
    void resetConfirmed()
    {
        ModalAnswerer confirm;
        confirm.forClass("QDottomMessgDlg").run([](QWidget *dialog) {
            QWidget *yes = static_cast<QDottomMessgDlg *>(dialog)->yesButton();
            QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              yes->mapTo(dialog, yes->rect().center()));
        });
        click(child<QPushButton>(page(), "ButResetConfing"));
        QTRY_VERIFY(confirm.acted());
        settle();
    }

    // Opens the keyboard's page by a click on its card's name, as a user does once the card is
    // there (a click the card's own wait swallows is repeated).
    void reopenByItsCard(quint32 id)
    {
        for (int attempt = 0; attempt < 3 && main()->pageContainer()->currentIndex() != 2; ++attempt) {
            QVERIFY(QTest::qWaitFor([&] { return !hub->api()->deviceCards().value(id).isNull(); }, 10000));
            settle();
            QKeyLableItem *card = hub->api()->deviceCards().value(id).data();
            QVERIFY(card);
            QPushButton *name = child<QPushButton>(card, "DeviceName");
            const QPoint at = inWindow(name, name->rect().center());
            QTRY_VERIFY(main()->childAt(at) == name || name->isAncestorOf(main()->childAt(at)));
            click(name);
        }
        QCOMPARE(main()->pageContainer()->currentIndex(), 2);
    }

    int keyboardEffect(quint32 id, const QString &product) const
    {
        const uchar running = uchar(hub->device(id)->config().at(17 + 1 - 8));
        for (uchar code : light()->effectCodes()) {
            if (uchar(effectOf(product, code).ModelCode) == running)
                return code;
        }
        return -1;
    }

    // When the keyboard falls asleep in a lighting change (a positive moment: as that packet of it
    // comes).
    enum Moment { HeardAsleep = -2, InTheWait = -1, AfterIt = 0 };
    static QString momentName(int moment)
    {
        switch (moment) {
        case HeardAsleep:
            return QStringLiteral("heard just before the click");
        case InTheWait:
            return QStringLiteral("in the wait");
        case AfterIt:
            return QStringLiteral("after it");
        default:
            return QStringLiteral("packet %1").arg(moment);
        }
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

    // A second colour picked while the page still waits to send the first (an arrow key held on
    // the preset colours, a second value typed and entered quickly) is the one the panel and the
    // preview show; the keyboard ends up with it too, not with the first, which was sent last.
    void theKeyboardGetsTheColourShown_data()
    {
        QTest::addColumn<bool>("receiver");
        QTest::addColumn<QString>("road");
        for (bool receiver : {false, true}) {
            const char *link = receiver ? "receiver" : "cable";
            QTest::addRow("%s, arrow keys on the presets", link) << receiver << "arrows";
            QTest::addRow("%s, values entered in a field", link) << receiver << "fields";
        }
    }
    void theKeyboardGetsTheColourShown()
    {
        QFETCH(bool, receiver);
        QFETCH(QString, road);
        const QString product = QStringLiteral("PRD1");
        const quint32 id = openByClick(product, receiver);
        chooseEffect(82);
        const KeyEffectRecord respire = effectOf(product, 82);
        QVERIFY(respire.Colour_Index >= 8);
        QSignalSpy preview(light(), &QLightConfigWIdget::ChangLightModel);

        QColor first, second;
        if (road == QLatin1String("arrows")) {
            // Red picked by a click, then Right held: the first repeat picks orange and, while
            // the page waits with it, the next ones move the focus on and pick yellow (a radio
            // button moves the choice only from the checked one).
            click(child<QRadioButton>(colours(), "BiyColor_1"), QPoint(5, 5));
            settle();
            activate();
            QCOMPARE(keyboardColour(id, respire), QColor(255, 0, 0));
            first = QColor(255, 114, 0);
            second = QColor(255, 240, 5);
            // The main window keeps the keyboard meanwhile, as on a plain X server where it
            // follows the pointer.
            duringTheNextWait([this] {
                activate();
                press(Qt::Key_Right);
                press(Qt::Key_Right);
            });
            press(Qt::Key_Right);
        } else {
            auto *red = child<QLineEdit>(colours(), "RedLable");
            click(red);
            press(Qt::Key_A, Qt::ControlModifier);
            type(QStringLiteral("10"));
            first = colours()->currentColour();
            first.setRed(10);
            second = first;
            second.setRed(200);
            duringTheNextWait([this] {
                press(Qt::Key_A, Qt::ControlModifier);
                type(QStringLiteral("200"));
                press(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            });
            press(Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        }
        settle();
        QCOMPARE(colours()->currentColour(), second);
        QCOMPARE(colours()->hexColourText(), second.name().toUpper());
        QVERIFY(!preview.isEmpty());
        const QVariantList shown = preview.last();
        QCOMPARE(QColor(shown.at(4).value<uchar>(), shown.at(5).value<uchar>(), shown.at(6).value<uchar>()), second);
        QCOMPARE(keyboardColour(id, respire), second);
        QVERIFY(second != first);
    }

    // The multicolour button tapped twice with the keyboard, the second tap while the page still
    // waits with the first: the keyboard ends with the flag the button shows.
    void theKeyboardGetsTheMulticolourShown_data()
    {
        QTest::addColumn<bool>("receiver");
        QTest::addColumn<bool>("startOn");
        for (bool receiver : {false, true}) {
            const char *link = receiver ? "receiver" : "cable";
            QTest::addRow("%s, off and on again", link) << receiver << true;
            QTest::addRow("%s, on and off again", link) << receiver << false;
        }
    }
    void theKeyboardGetsTheMulticolourShown()
    {
        QFETCH(bool, receiver);
        QFETCH(bool, startOn);
        const MulticolourRoad road = openForMulticolour(receiver, 82);
        const quint32 id = road.id;
        const KeyEffectRecord &respire = road.respire;
        QVERIFY(respire.luminance_Speedindex >= 8);
        const auto keyboardFlag = [&] { return multicolourFlag(id, respire); };
        QPushButton *multi = road.button;
        QVERIFY(multi->isEnabled() && !multi->isChecked());
        // A click gives the button the keyboard focus (and turns multicolour on); a second one, when
        // asked, turns it off again.
        click(multi);
        settle();
        if (!startOn) {
            click(multi);
            settle();
        }
        activate();
        QCOMPARE(multi->isChecked(), startOn);
        QCOMPARE(keyboardFlag(), startOn ? 7 : 0);

        // A tap is a press and a release; the button toggles on the release. The second tap comes
        // once the first has put up the busy overlay.
        duringTheNextWait([this] {
            activate();
            press(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        });
        press(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        settle();
        QCOMPARE(multi->isChecked(), startOn);
        QCOMPARE(keyboardFlag(), startOn ? 7 : 0);
    }

    // A colour picked on the shade ramp, and the multicolour button (which kept the keyboard focus,
    // as the ramp takes none) switched on with Space while the page still waits to send that
    // colour: the keyboard ends with multicolour on, as the button and the preview show. The
    // colour, sent after the switch, turned multicolour off on the keyboard again.
    void multicolourSwitchedOnInsideAColourWait_data()
    {
        QTest::addColumn<bool>("receiver");
        QTest::newRow("cable") << false;
        QTest::newRow("receiver") << true;
    }
    void multicolourSwitchedOnInsideAColourWait()
    {
        QFETCH(bool, receiver);
        const MulticolourRoad road = openForMulticolour(receiver, 82);
        const quint32 id = road.id;
        const KeyEffectRecord &respire = road.respire;
        QVERIFY(respire.luminance_Speedindex >= 8 && respire.Colour_Index >= 8);
        const auto keyboardFlag = [&] { return multicolourFlag(id, respire); };
        QPushButton *multi = road.button;
        // Two clicks: on and off again, the button keeping the keyboard focus.
        click(multi);
        settle();
        click(multi);
        settle();
        activate();
        QVERIFY(!multi->isChecked() && multi->hasFocus());
        QCOMPARE(keyboardFlag(), 0);
        const QColor before = keyboardColour(id, respire);
        QSignalSpy preview(light(), &QLightConfigWIdget::ChangLightModel);

        duringTheNextWait([this] {
            activate();
            press(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        });
        click(child<QWidget>(colours(), "GradientRampEdit"), QPoint(40, 40));
        settle();
        QVERIFY(multi->isChecked());
        QCOMPARE(keyboardFlag(), 7);
        QVERIFY(!preview.isEmpty());
        QCOMPARE(preview.last().at(1).toInt(), 1);
        // The pick itself is kept on the page (and saved); what the keyboard shows is its
        // multicolour, as after any pick with the button on.
        QVERIFY(colours()->currentColour() != before);
    }

    // An effect clicked in the list (which takes no focus, so the multicolour button keeps it) and
    // Space pressed on the button while the page waits with the click: the page stays, and the
    // button, the preview and the keyboard end with multicolour on. The click handed the focus to
    // the page's exit button, so Space left the page; and the preview was restarted with the
    // settings from before the wait.
    void multicolourSwitchedInsideAnEffectClick_data()
    {
        QTest::addColumn<bool>("receiver");
        QTest::addColumn<int>("wait");
        for (bool receiver : {false, true}) {
            const char *link = receiver ? "receiver" : "cable";
            QTest::addRow("%s, first wait", link) << receiver << 1;
            QTest::addRow("%s, settling wait", link) << receiver << 2;
        }
    }
    void multicolourSwitchedInsideAnEffectClick()
    {
        QFETCH(bool, receiver);
        QFETCH(int, wait);
        const MulticolourRoad road = openForMulticolour(receiver, 81);
        const quint32 id = road.id;
        const KeyEffectRecord &respire = road.respire;
        QVERIFY(respire.luminance_Speedindex >= 8);
        const auto keyboardFlag = [&] { return multicolourFlag(id, respire); };
        QPushButton *multi = road.button;
        click(multi);
        settle();
        click(multi);
        settle();
        activate();
        QVERIFY(!multi->isChecked() && multi->hasFocus());
        QSignalSpy preview(light(), &QLightConfigWIdget::ChangLightModel);

        auto *effects = child<QListWidget>(light(), "LightListWidget");
        const int row = light()->effectCodes().indexOf(uchar(82));
        QVERIFY(row >= 0);
        // The click's waits: 100 ms, then 300 ms once the effect went out. Space comes in the
        // chosen one.
        QTimer spacer;
        bool pressed = false;
        spacer.setInterval(1);
        connect(&spacer, &QTimer::timeout, this, [&] {
            if (pressed || !busy())
                return;
            const bool sent = !hub->device(id)->received().isEmpty();
            if ((wait == 1 && !sent) || (wait == 2 && sent)) {
                pressed = true;
                activate();
                press(Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
            }
        });
        hub->device(id)->clearRecords();
        spacer.start();
        click(effects->viewport(), effects->visualItemRect(effects->item(row)).center());
        settle();
        spacer.stop();
        QVERIFY(pressed);
        // The page is still open, the button kept the focus (it went to the page's exit button,
        // which Space then pressed) and took the Space.
        QCOMPARE(main()->pageContainer()->currentIndex(), 2);
        QVERIFY(multi->hasFocus());
        QVERIFY(multi->isChecked());
        QCOMPARE(int(light()->selectedLightEffect()), 82);
        QCOMPARE(keyboardFlag(), 7);
        QVERIFY(!preview.isEmpty());
        QCOMPARE(preview.last().at(0).toInt(), 82);
        QCOMPARE(preview.last().at(1).toInt(), 1);
    }

    // The keyboard leaves, or behind its receiver falls asleep, just as the window is minimised or
    // restored (the news already queued when the lighting page is hidden or shown): no widget of the window is deleted inside the
    // minimise or restore. The page's show and hide drove the preview, whose stop waits with events,
    // inside Qt's walk over copies of the widgets' child lists; the keyboard's removal ran in that
    // wait and deleted the page's tab buttons still on those lists, which Qt then read (a crash
    // seen after restores).
    void keyboardLeavesAsTheWindowIsMinimisedOrRestored_data()
    {
        QTest::addColumn<bool>("receiver");
        QTest::addColumn<bool>("asleep");
        QTest::addColumn<bool>("restore");
        const struct { bool receiver; bool asleep; const char *how; } roads[] = {
            {false, false, "cable, unplugged"}, {true, false, "receiver, unplugged"}, {true, true, "receiver, asleep"}};
        for (const auto &road : roads) {
            QTest::addRow("%s, minimised", road.how) << road.receiver << road.asleep << false;
            QTest::addRow("%s, restored", road.how) << road.receiver << road.asleep << true;
        }
    }
    void keyboardLeavesAsTheWindowIsMinimisedOrRestored()
    {
        QFETCH(bool, receiver);
        QFETCH(bool, asleep);
        QFETCH(bool, restore);
        const quint32 id = openByClick(QStringLiteral("PRD1"), receiver);
        chooseEffect(82);
        if (restore) {
            main()->setWindowState(Qt::WindowMinimized);
            QTRY_VERIFY(main()->isMinimized());
            QCoreApplication::processEvents();
        }

        class UnplugOn : public QObject
        {
        public:
            std::function<void()> action;
            QEvent::Type type = QEvent::None;
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == type && action) {
                    const std::function<void()> run = std::move(action);
                    action = nullptr;
                    run();
                }
                return false;
            }
        } unplugOn;
        unplugOn.type = restore ? QEvent::Show : QEvent::Hide;
        unplugOn.action = [this, id, asleep] {
            if (asleep)
                hub->device(id)->setOnline(false);
            else
                hub->sim->unplug(id);
        };
        light()->installEventFilter(&unplugOn);
        const auto removeFilter = qScopeGuard([&] { light()->removeEventFilter(&unplugOn); });

        QVector<QPointer<QWidget>> widgets;
        for (QWidget *w : main()->findChildren<QWidget *>())
            widgets.append(w);
        if (restore) {
            main()->setWindowState(Qt::WindowNoState);
            main()->show();
        } else {
            main()->setWindowState(Qt::WindowMinimized);
        }
        QVERIFY(!unplugOn.action); // the removal was queued inside the show or hide
        QCOMPARE(std::count(widgets.begin(), widgets.end(), nullptr), 0);

        // Afterwards the keyboard's removal (or sleep) runs as always.
        if (!asleep)
            QTRY_VERIFY(!hub->api()->deviceById(id));
        QTRY_COMPARE(main()->pageContainer()->currentIndex(), 0);
        QTRY_VERIFY(!busy());
        if (!restore) {
            main()->setWindowState(Qt::WindowNoState);
            main()->show();
            QVERIFY(QTest::qWaitForWindowExposed(main()));
        }
        QTRY_VERIFY(hub->api()->threadsManage()->isIdle());
    }

    // The keyboard leaves while the page waits to send a picked colour or the multicolour switch:
    // the wait ends, the page lets the user go on, and the keyboard page closes as on any removal.
    void keyboardLeavesDuringAPick_data()
    {
        QTest::addColumn<bool>("receiver");
        QTest::addColumn<QString>("control");
        for (bool receiver : {false, true}) {
            const char *link = receiver ? "receiver" : "cable";
            QTest::addRow("%s, preset colour", link) << receiver << "BiyColor_4";
            QTest::addRow("%s, multicolour", link) << receiver << "MColorButton";
        }
    }
    void keyboardLeavesDuringAPick()
    {
        QFETCH(bool, receiver);
        QFETCH(QString, control);
        const quint32 id = openByClick(QStringLiteral("PRD1"), receiver);
        chooseEffect(82);
        auto *button = colours()->findChild<QAbstractButton *>(control);
        QVERIFY(button);
        duringTheNextWait([this, id] { hub->sim->unplug(id); });
        click(button, QPoint(5, 5));
        QTRY_VERIFY(!hub->api()->deviceById(id));
        QTRY_VERIFY(!busy());
        QTRY_COMPARE(main()->pageContainer()->currentIndex(), 0);
        QTRY_VERIFY(hub->api()->threadsManage()->isIdle());
    }

    // The keyboard leaves (or, behind its receiver, falls asleep) while the page waits to send an
    // effect picked in the list, a colour or the multicolour switch: the page goes with it and its
    // preview rests, as whenever the page is hidden. The change restarted the preview after its
    // wait, animating a board no one saw until the next keyboard opened.
    void previewRestsWhenTheKeyboardLeavesInAWait_data()
    {
        QTest::addColumn<bool>("receiver");
        QTest::addColumn<bool>("asleep");
        QTest::addColumn<QString>("control");
        const struct { bool receiver; bool asleep; const char *how; } roads[] = {
            {false, false, "cable, unplugged"}, {true, false, "receiver, unplugged"}, {true, true, "receiver, asleep"}};
        for (const auto &road : roads) {
            QTest::addRow("%s, effect row", road.how) << road.receiver << road.asleep << "LightListWidget";
            QTest::addRow("%s, preset colour", road.how) << road.receiver << road.asleep << "BiyColor_4";
            QTest::addRow("%s, multicolour", road.how) << road.receiver << road.asleep << "MColorButton";
        }
    }
    void previewRestsWhenTheKeyboardLeavesInAWait()
    {
        QFETCH(bool, receiver);
        QFETCH(bool, asleep);
        QFETCH(QString, control);
        const quint32 id = openByClick(QStringLiteral("PRD1"), receiver);
        chooseEffect(82);
        QTRY_VERIFY(effectThreadInstance()->isRunning());
        duringTheNextWait([this, id, asleep] {
            if (asleep)
                hub->device(id)->setOnline(false);
            else
                hub->sim->unplug(id);
        });
        if (control == QLatin1String("LightListWidget")) {
            auto *effects = child<QListWidget>(light(), "LightListWidget");
            const int rainbow = light()->effectCodes().indexOf(uchar(83));
            click(effects->viewport(), effects->visualItemRect(effects->item(rainbow)).center());
        } else {
            click(colours()->findChild<QAbstractButton *>(control), QPoint(5, 5));
        }
        if (!asleep)
            QTRY_VERIFY(!hub->api()->deviceById(id));
        QTRY_VERIFY(!busy());
        QTRY_COMPARE(main()->pageContainer()->currentIndex(), 0);
        QTRY_VERIFY(hub->api()->threadsManage()->isIdle());
        // Long enough for a restarted preview to be under way.
        QTest::qWait(Clock::scaledMs(1000) + 100);
        QVERIFY(!light()->isVisible());
        QCOMPARE(int(effectThreadInstance()->effectCode()), int(EffectLightOff));
        QVERIFY(!effectThreadInstance()->isRunning());
    }

    // The reset is asked for on the settings view, where the lighting page and the board are out of
    // sight; once it has run, the lighting page follows the keyboard's effect. That restarted the
    // preview there and then, and it animated the hidden board for as long as the user stayed away
    // (with the hub in the tray, for good). It rests until the lighting view comes back, and then
    // shows the effect the keyboard runs.
    void previewRestsAfterAResetOutOfSight_data()
    {
        QTest::addColumn<bool>("receiver");
        QTest::newRow("cable") << false;
        QTest::newRow("receiver") << true;
    }
    void previewRestsAfterAResetOutOfSight()
    {
        QFETCH(bool, receiver);
        openByClick(QStringLiteral("PRD1"), receiver);
        chooseEffect(83);
        QTRY_VERIFY(effectThreadInstance()->isRunning());
        click(child<QRadioButton>(page(), "ButSysSet"));
        settle();
        QTRY_VERIFY(!effectThreadInstance()->isRunning());

        resetConfirmed();
        QTRY_VERIFY(hub->api()->threadsManage()->isIdle());
        // Long enough for a restarted preview to be under way.
        QTest::qWait(Clock::scaledMs(1000) + 100);
        QVERIFY(!light()->isVisible());
        QVERIFY(!effectThreadInstance()->isRunning());
        QCOMPARE(int(effectThreadInstance()->effectCode()), int(EffectLightOff));

        click(child<QRadioButton>(page(), "ButLight"));
        settle();
        QVERIFY(light()->isVisible());
        QTRY_COMPARE(int(effectThreadInstance()->effectCode()), int(light()->selectedLightEffect()));
        QTRY_VERIFY(effectThreadInstance()->isRunning());
    }

    // The reset is asked for while the lighting view was left on its music tab. Once it has run,
    // the backlight tab is to show the keyboard's factory lighting: its effect was selected there,
    // but the effect's colour and levels were read into the music tab, so the backlight tab kept
    // the colour and brightness of before the reset (the preview showing them) while the keyboard
    // ran the factory ones, and the next slider release sent that old brightness back.
    void aResetMadeFromTheMusicTabShowsTheFactoryLighting()
    {
        const QString product = QStringLiteral("PRD1");
        const quint32 id = openByClick(product, false);
        chooseEffect(82);
        click(child<QRadioButton>(colours(), "BiyColor_7"), QPoint(5, 5));
        settle();
        auto *brightness = child<QSlider>(light(), "Back_Slider_Lumin");
        const QPoint handle = brightness->mapTo(main(), sliderHandle(brightness).center());
        dragInWindow(handle, brightness->mapTo(main(), QPoint(0, handle.y() - brightness->mapTo(main(), QPoint()).y())));
        settle();
        QCOMPARE(colours()->currentColour(), QColor(0, 0, 255));
        QCOMPARE(brightness->value(), 10);
        QCOMPARE(keyboardColour(id, effectOf(product, 82)), QColor(0, 0, 255));

        click(child<QRadioButton>(page(), "ButAudionLight"));
        settle();
        click(child<QRadioButton>(page(), "ButSysSet"));
        settle();
        resetConfirmed();
        QTRY_VERIFY(hub->api()->threadsManage()->isIdle());
        QCOMPARE(hub->cacheDiffers(id), QString());

        click(child<QRadioButton>(page(), "ButLight"));
        settle();
        click(child<QRadioButton>(page(), "ButBaseLight"));
        settle();
        const int code = light()->selectedLightEffect();
        QCOMPARE(code, keyboardEffect(id, product));
        uchar speed = 0, level = 0, R = 0, G = 0, B = 0;
        bool multi = false;
        QVERIFY(hub->api()->deviceById(id)->keyMap()->readEffectSettings(short(code), &speed, &level, &multi, &R, &G, &B));
        if (colours()->isColourEditEnabled())
            QCOMPARE(colours()->currentColour(), keyboardColour(id, effectOf(product, code)));
        if (!brightness->isHidden())
            QCOMPARE(brightness->value(), level * 10);
        QVERIFY(!(colours()->isColourEditEnabled() && colours()->currentColour() == QColor(0, 0, 255)
                  && brightness->value() == 10));
        // The preview shows the same.
        QTRY_COMPARE(int(effectThreadInstance()->effectCode()), code);

        // A speed change leaves the keyboard's brightness as the reset made it.
        auto *speedSlider = child<QSlider>(light(), "Backlight_Slider");
        if (speedSlider->isEnabled() && !brightness->isHidden()) {
            const QPoint from = speedSlider->mapTo(main(), sliderHandle(speedSlider).center());
            dragInWindow(from, speedSlider->mapTo(main(), QPoint(speedSlider->width() - 1, sliderHandle(speedSlider).center().y())));
            settle();
            uchar newSpeed = 0, newLevel = 0;
            QVERIFY(hub->api()->deviceById(id)->keyMap()->readEffectSettings(short(code), &newSpeed, &newLevel, &multi, &R, &G, &B));
            QVERIFY(newSpeed != speed);
            QCOMPARE(int(newLevel), int(level));
            QCOMPARE(hub->cacheDiffers(id), QString());
        }
    }

    // The user leaves the page and clicks the keyboard's card again at once: the click lands in the
    // wait of the preview's stop while the page is being emptied, and the card's own wait opens the
    // page inside it. The emptying then went on with the keys the new page had just built: the page
    // came back with no keys at all, its picture unlit, nothing to click or drop a function on.
    void aCardClickedInThePreviewsStopKeepsTheNewKeys()
    {
        const quint32 id = openByClick(QStringLiteral("PRD1"), false);
        const int steady = light()->effectCodes().value(0);
        chooseEffect(steady);
        settle();
        const QStringList names{QStringLiteral("KEY_ESC"), QStringLiteral("KEY_F1"), QStringLiteral("KEY_A")};
        const auto lit = [&] {
            for (const QString &name : names) {
                QMultifunKeyButton *key = hub->board()->keyByName(name);
                if (!key || key->buttonColor() == QColor(Qt::black))
                    return false;
            }
            return true;
        };
        QTRY_VERIFY(lit());
        const int keys = hub->board()->findChildren<QMultifunKeyButton *>().size();
        QVERIFY(keys > 0);

        // At the real pace: the rest is then long enough for the exit's fade (on real time) to end
        // in it, and the card takes the click as a user's.
        Clock::setScale(1.0);
        const auto scaledAgain = qScopeGuard([] { Clock::setScale(0.05); });
        bool clicked = false;
        QTimer clicker;
        clicker.setInterval(5);
        connect(&clicker, &QTimer::timeout, main(), [&] {
            if (caroonMaskInstance())
                return; // the exit's fade takes clicks until it ends
            clicker.stop();
            clicked = true;
            QKeyLableItem *card = hub->api()->deviceCards().value(id).data();
            QVERIFY(card);
            click(child<QPushButton>(card, "DeviceName"));
        });
        const QMetaObject::Connection inTheRest
            = connect(effectThreadInstance(), &QBaseEffctThread::ClearDisp, main(), [&] {
                  if (!clicked && !clicker.isActive() && main()->pageContainer()->currentIndex() == 0)
                      clicker.start();
              });
        const auto unhook = qScopeGuard([&] { disconnect(inTheRest); });
        click(child<QPushButton>(page(), "ButExit"));
        QTRY_VERIFY(clicked);
        QTRY_COMPARE(main()->pageContainer()->currentIndex(), 2);
        settle();
        QVERIFY(light()->isVisible());
        QTRY_COMPARE(hub->board()->findChildren<QMultifunKeyButton *>().size(), keys);
        QCOMPARE(light()->effectCodes().value(child<QListWidget>(light(), "LightListWidget")->currentRow()), steady);
        // Long enough for the rest and the new preview to be over.
        QTest::qWait(Clock::scaledMs(1000) + 100);
        QTRY_VERIFY(lit());
    }

    // The hub goes to the tray (its close button, with closing to the tray chosen) while a keyboard
    // opens: the page loads the keyboard out of sight, and its preview waits for the window to
    // come back rather than animate a board nobody sees.
    void previewWaitsForTheWindowWhileAKeyboardOpens()
    {
        TrayAvailability::setOverride(1);
        const auto restore = qScopeGuard([] {
            TrayAvailability::setOverride(-1);
            if (trayIconInstance())
                trayIconInstance()->setVisible(false);
        });
        const quint32 id = hub->sim->plug(SimDeviceSetup::kbdCable(product(QStringLiteral("PRD1"))));
        hub->start();
        QVERIFY(QTest::qWaitForWindowExposed(main()));
        QCOMPARE(main()->size(), Hub::WindowSize);
        main()->mGlobalSetWidget->body()->closeToTray = true;
        QVERIFY(QTest::qWaitFor([&] { return !hub->api()->deviceCards().value(id).isNull(); }, 10000));
        QVERIFY(hub->settle());
        QPushButton *name = child<QPushButton>(hub->api()->deviceCards().value(id).data(), "DeviceName");
        // Pressed inside the first wait of the card's click.
        QTimer::singleShot(0, this, [this] { main()->titleWidget()->closeButton()->click(); });
        click(name);
        QTRY_VERIFY(!main()->isVisible());
        QTRY_COMPARE(main()->pageContainer()->currentIndex(), 2);
        settle();
        // Long enough for a started preview to be under way.
        QTest::qWait(Clock::scaledMs(1000) + 100);
        QVERIFY(!effectThreadInstance()->isRunning());
        QCOMPARE(int(effectThreadInstance()->effectCode()), int(EffectLightOff));

        trayIconInstance()->iconIsActived(QSystemTrayIcon::Trigger);
        QVERIFY(QTest::qWaitForWindowExposed(main()));
        settle();
        QVERIFY(light()->isVisible());
        QTRY_COMPARE(int(effectThreadInstance()->effectCode()), int(light()->selectedLightEffect()));
        QTRY_VERIFY(effectThreadInstance()->isRunning());
    }

    // The lighting page's tab is chosen by the mode buttons above it only. The tab widget under it
    // (its tab bar hidden) also switched tabs by Ctrl+Tab and Ctrl+Shift+Tab from whatever had the
    // keyboard focus: the music tab came up while the mode buttons still said backlight, also
    // on a receiver keyboard, for which music is turned off.
    void tabKeysLeaveTheLightingTab_data()
    {
        QTest::addColumn<bool>("receiver");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        for (bool receiver : {false, true}) {
            const char *link = receiver ? "receiver" : "cable";
            QTest::addRow("%s, Ctrl+Tab", link) << receiver << int(Qt::Key_Tab) << int(Qt::ControlModifier);
            QTest::addRow("%s, Ctrl+Shift+Tab", link) << receiver << int(Qt::Key_Backtab)
                                                      << int(Qt::ControlModifier | Qt::ShiftModifier);
        }
    }
    void tabKeysLeaveTheLightingTab()
    {
        QFETCH(bool, receiver);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        const quint32 id = openByClick(QStringLiteral("PRD1"), receiver);
        chooseEffect(82);
        auto *modes = child<QRadioButton>(page(), "ButBaseLight");
        QVERIFY(modes->isChecked());
        QCOMPARE(child<QRadioButton>(page(), "ButAudionLight")->isEnabled(), !receiver);
        const QByteArray before = hub->device(id)->config();
        // The keyboard focus in a colour field, as after typing a value.
        click(child<QLineEdit>(colours(), "RedLable"));
        activate();
        QVERIFY(QApplication::focusWidget() == child<QLineEdit>(colours(), "RedLable"));
        press(Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        settle();
        QVERIFY(child<QListWidget>(light(), "LightListWidget")->isVisible());
        QVERIFY(!child<QListWidget>(light(), "AudionLightWidget")->isVisible());
        QVERIFY(modes->isChecked());
        QCOMPARE(int(hub->board()->pageMode), 1);
        QCOMPARE(int(light()->selectedLightEffect()), 82);
        QCOMPARE(hub->device(id)->config(), before);
    }

    // An effect reaches the keyboard by a left click on its row. A right or middle click moved the
    // list's selection without one: the page showed an effect the keyboard did not run, and the
    // next slider or colour change went to that effect, which it made the keyboard's current one
    // with the other effect's values.
    void otherButtonsLeaveTheEffect_data()
    {
        QTest::addColumn<bool>("receiver");
        QTest::addColumn<int>("button");
        for (bool receiver : {false, true}) {
            const char *link = receiver ? "receiver" : "cable";
            QTest::addRow("%s, right button", link) << receiver << int(Qt::RightButton);
            QTest::addRow("%s, middle button", link) << receiver << int(Qt::MiddleButton);
        }
    }
    void otherButtonsLeaveTheEffect()
    {
        QFETCH(bool, receiver);
        QFETCH(int, button);
        const QString product = QStringLiteral("PRD1");
        const quint32 id = openByClick(product, receiver);
        chooseEffect(82);
        const uchar respire = uchar(effectOf(product, 82).ModelCode);
        const auto keyboardEffect = [&] { return uchar(hub->device(id)->config().at(17 + 1 - 8)); };
        QCOMPARE(keyboardEffect(), respire);

        // A click, a double click and a press held and let go elsewhere, on the rainbow's row.
        auto *effects = child<QListWidget>(light(), "LightListWidget");
        const int rainbow = light()->effectCodes().indexOf(uchar(83));
        const QPoint at = inWindow(effects->viewport(), effects->visualItemRect(effects->item(rainbow)).center());
        QCursor::setPos(window()->mapToGlobal(at));
        QTest::mouseMove(window(), at);
        QTest::mouseClick(window(), Qt::MouseButton(button), Qt::NoModifier, at);
        QTest::mouseDClick(window(), Qt::MouseButton(button), Qt::NoModifier, at);
        QTest::mousePress(window(), Qt::MouseButton(button), Qt::NoModifier, at);
        QTest::mouseRelease(window(), Qt::MouseButton(button), Qt::NoModifier, at + QPoint(0, 60));
        settle();
        QCOMPARE(int(light()->selectedLightEffect()), 82);
        QCOMPARE(effects->currentRow(), light()->effectCodes().indexOf(uchar(82)));
        QVERIFY(effects->item(rainbow)->isSelected() == false);
        QCOMPARE(keyboardEffect(), respire);

        // The brightness goes to the effect shown, which stays the keyboard's.
        auto *brightness = child<QSlider>(light(), "Back_Slider_Lumin");
        const QPoint groove = inWindow(brightness, QPoint(brightness->value() < brightness->maximum()
                                                              ? brightness->width() - 6 : 6, brightness->height() / 2));
        QCursor::setPos(window()->mapToGlobal(groove));
        QTest::mouseMove(window(), groove);
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, groove);
        settle();
        QCOMPARE(keyboardEffect(), respire);
    }

    // A left press that is let go off its row is no click either: dragged from the running effect
    // onto another row, pressed on another row and let go below the rows, or pressed below them and
    // let go on another row; nor is one whose release never comes, the window minimised while the
    // button is held (back in sight the page previewed the pressed effect). The list's
    // selection followed the press and the drag, so the page showed an effect the keyboard did not
    // run, and the next slider change saved that effect with the running one's values (on the
    // music tab its colour too) or sent it to the keyboard.
    void leftPressLetGoElsewhereLeavesTheEffect_data()
    {
        QTest::addColumn<bool>("music");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        for (bool music : {false, true}) {
            const char *tab = music ? "music" : "backlight";
            QTest::addRow("%s, dragged from the running effect onto another", tab) << music << "running" << "other";
            QTest::addRow("%s, pressed on another effect, let go below the rows", tab) << music << "other" << "below";
            QTest::addRow("%s, pressed below the rows, let go on another effect", tab) << music << "below" << "other";
            QTest::addRow("%s, pressed on another effect, the window minimised before the release", tab)
                << music << "other" << "minimised";
        }
    }
    void leftPressLetGoElsewhereLeavesTheEffect()
    {
        QFETCH(bool, music);
        QFETCH(QString, from);
        QFETCH(QString, to);
        const QString product = QStringLiteral("PRD1");
        const QString rhythm = install->filePath(QStringLiteral("Products/PRD1/rhythmLight.ini"));
        {
            QSettings s(rhythm, QSettings::IniFormat);
            s.setIniCodec("utf-8");
            s.setValue(QStringLiteral("AudioParam/OPen"), true);
        }
        const quint32 id = openByClick(product, false);
        chooseEffect(82);
        const uchar respire = uchar(effectOf(product, 82).ModelCode);
        const auto keyboardEffect = [&] { return uchar(hub->device(id)->config().at(17 + 1 - 8)); };

        QListWidget *list = nullptr;
        int running = -1, other = -1;
        if (music) {
            click(child<QRadioButton>(page(), "ButAudionLight"));
            settle();
            QTRY_COMPARE(int(hub->board()->pageMode), 2);
            list = child<QListWidget>(light(), "AudionLightWidget");
            running = light()->musicCodes().indexOf(168);
            other = light()->musicCodes().indexOf(170);
            click(list->viewport(), list->visualItemRect(list->item(running)).center());
            settle();
        } else {
            list = child<QListWidget>(light(), "LightListWidget");
            running = light()->effectCodes().indexOf(uchar(82));
            other = light()->effectCodes().indexOf(uchar(83));
        }
        QVERIFY(running >= 0 && other >= 0);
        QCOMPARE(list->currentRow(), running);
        const QSettings::SettingsMap otherStored = [&] {
            QSettings s(rhythm, QSettings::IniFormat);
            s.setIniCodec("utf-8");
            QSettings::SettingsMap values;
            for (const QString &key : {QStringLiteral("LabelColorMap"), QStringLiteral("MColour"),
                                       QStringLiteral("SliderGain"), QStringLiteral("SliderSmooth")})
                values.insert(key, s.value(QStringLiteral("Clouds_Rise_and_snow_fly/") + key));
            return values;
        }();

        // Pressed on one row, moved in steps onto the other, let go there.
        const QPoint runningAt = inWindow(list->viewport(), list->visualItemRect(list->item(running)).center());
        const QPoint otherAt = inWindow(list->viewport(), list->visualItemRect(list->item(other)).center());
        const int lastRow = list->count() - 1;
        const QPoint belowRows = inWindow(list->viewport(), QPoint(list->visualItemRect(list->item(lastRow)).center().x(),
                                                                   list->visualItemRect(list->item(lastRow)).bottom() + 12));
        QVERIFY(list->viewport()->rect().contains(list->viewport()->mapFrom(main(), belowRows)));
        const QMap<QString, QPoint> places{{"running", runningAt}, {"other", otherAt}, {"below", belowRows}};
        const QPoint pressAt = places.value(from);
        const QPoint releaseAt = places.value(to, pressAt);
        QCursor::setPos(window()->mapToGlobal(pressAt));
        QTest::mouseMove(window(), pressAt);
        QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, pressAt);
        if (to == QLatin1String("minimised")) {
            // The button comes up over another program's window: the hub never hears of it.
            main()->setWindowState(Qt::WindowMinimized);
            QTRY_VERIFY(main()->isMinimized());
            QCoreApplication::processEvents();
            QWindow elsewhere;
            elsewhere.setGeometry(0, 0, 50, 50);
            elsewhere.show();
            QTest::mouseRelease(&elsewhere, Qt::LeftButton, Qt::NoModifier, QPoint(25, 25));
            main()->setWindowState(Qt::WindowNoState);
            main()->show();
            QVERIFY(QTest::qWaitForWindowExposed(main()));
            settle();
        }
        for (int step = 1; step <= 4 && to != QLatin1String("minimised"); ++step) {
            const QPoint at = pressAt + (releaseAt - pressAt) * step / 4;
            QMouseEvent move(QEvent::MouseMove, at, window()->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(window(), &move);
        }
        if (to != QLatin1String("minimised")) {
            QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, releaseAt);
            settle();
        }
        QCOMPARE(list->currentRow(), running);
        QVERIFY(!list->item(other)->isSelected());
        QCOMPARE(keyboardEffect(), respire);

        // A slider change goes to the effect shown, which is still the running one.
        auto *slider = child<QSlider>(light(), music ? "Audio_Slider_Smoot" : "Back_Slider_Lumin");
        const QPoint groove = inWindow(slider, QPoint(slider->value() < slider->maximum() ? slider->width() - 6 : 6,
                                                      slider->height() / 2));
        QCursor::setPos(window()->mapToGlobal(groove));
        QTest::mouseMove(window(), groove);
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, groove);
        settle();
        QCOMPARE(keyboardEffect(), respire);
        QCOMPARE(list->currentRow(), running);
        if (music) {
            QSettings s(rhythm, QSettings::IniFormat);
            s.setIniCodec("utf-8");
            QCOMPARE(s.value(QStringLiteral("AudioParam/DefaultAudio")).toString(), QStringLiteral("Audio_dance_Soft"));
            for (auto it = otherStored.cbegin(); it != otherStored.cend(); ++it)
                QCOMPARE(s.value(QStringLiteral("Clouds_Rise_and_snow_fly/") + it.key()), it.value());
        }
    }

    // A keyboard whose layout lists no lighting effect, opened after one whose effect enabled every
    // control: the effect list is empty, and the speed and brightness sliders and the colour panel
    // are disabled (they stayed enabled, moved under the mouse, and changed nothing on the keyboard).
    void noEffectsLeaveNoControlEnabled()
    {
        const QString layout = install->filePath(QStringLiteral("Products/PRD3/PRD3_KeyBoed.xml"));
        QFile file(layout);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray shipped = file.readAll();
        file.close();
        QString stripped = QString::fromUtf8(shipped);
        stripped.remove(QRegularExpression(QStringLiteral("<Effect [^>]*/>")));
        QVERIFY(stripped.size() < shipped.size());
        const auto restore = qScopeGuard([&] {
            QFile back(layout);
            QVERIFY(back.open(QIODevice::WriteOnly | QIODevice::Truncate));
            back.write(shipped);
        });
        {
            QFile out(layout);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(stripped.toUtf8());
        }

        const quint32 first = openByClick(QStringLiteral("PRD1"), false);
        chooseEffect(82); // every control enabled
        auto *speed = child<QSlider>(light(), "Backlight_Slider");
        auto *brightness = child<QSlider>(light(), "Back_Slider_Lumin");
        QVERIFY(speed->isEnabled() && brightness->isEnabled() && colours()->isColourEditEnabled());
        hub->sim->unplug(first);
        QTRY_VERIFY(hub->api()->deviceCards().value(first).isNull());
        QTRY_COMPARE(main()->pageContainer()->currentIndex(), 0);
        QTRY_VERIFY(!busy());

        const quint32 id = hub->sim->plug(SimDeviceSetup::kbdCable(product(QStringLiteral("PRD3"))));
        reopenByItsCard(id);
        if (QTest::currentTestFailed())
            return;
        settle();
        QVERIFY(light()->isVisible());
        QCOMPARE(child<QListWidget>(light(), "LightListWidget")->count(), 0);
        QVERIFY(!speed->isEnabled());
        QVERIFY(!brightness->isEnabled());
        QVERIFY(!colours()->isColourEditEnabled());
        QVERIFY(!colours()->isMultiColourEnabled());

        // A drag along the speed slider moves nothing, and the keyboard gets nothing.
        hub->device(id)->clearRecords();
        const int before = speed->value();
        const QRect handle = sliderHandle(speed);
        dragInWindow(inWindow(speed, handle.center()),
                     inWindow(speed, QPoint(speed->width() - 2, handle.center().y())));
        settle();
        QCOMPARE(speed->value(), before);
        QCOMPARE(hub->device(id)->received().size(), 0);
    }

    // Every effect name shows whole in its list, in both languages, the music names as the backlight
    // ones: in English some music names are wider than the list (they were cut off with "…").
    // Whether the hub starts in the language or it is switched while the page is open.
    void effectNamesShowWhole_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<bool>("switched");
        QTest::newRow("Chinese") << 0 << false;
        QTest::newRow("English") << 1 << false;
        QTest::newRow("switched to English") << 1 << true;
        QTest::newRow("switched back to Chinese") << 0 << true;
    }
    void effectNamesShowWhole()
    {
        QFETCH(int, language);
        QFETCH(bool, switched);
        const int atStart = switched ? 1 - language : language;
        // As the settings page's language choice: stored, taken, announced.
        const auto setLanguage = [&](int index) {
            QSettings ini(install->filePath("data.ini"), QSettings::IniFormat);
            ini.setValue("system/Languageindex", index);
            ini.sync();
            languageTableInstance()->setLanguage(index);
            emit languageTableInstance()->LanguageChange();
        };
        setLanguage(atStart);
        const auto restore = qScopeGuard([&] { setLanguage(0); });
        openByClick(QStringLiteral("PRD1"), false);
        if (switched)
            setLanguage(language);

        const auto allWhole = [&](QListWidget *list) {
            QVERIFY(list->isVisible());
            QCOMPARE(list->count() > 0, true);
            for (int row = 0; row < list->count(); ++row) {
                QListWidgetItem *item = list->item(row);
                const QString name = item->text();
                QCOMPARE(name, languageTableInstance()->codeById(list == child<QListWidget>(light(), "LightListWidget")
                                                                   ? light()->effectCodes().at(row)
                                                                   : int(light()->musicCodes().at(row))));
                const QRect shown = list->visualItemRect(item);
                QVERIFY2(shown.width() <= list->viewport()->width(), qPrintable(name));
                QVERIFY2(QFontMetrics(item->font()).horizontalAdvance(name) < shown.width(), qPrintable(name));
            }
        };
        allWhole(child<QListWidget>(light(), "LightListWidget"));
        click(child<QRadioButton>(page(), "ButAudionLight"));
        settle();
        allWhole(child<QListWidget>(light(), "AudionLightWidget"));
        if (!switched)
            TestSupport::saveScreenshot(main(), QStringLiteral("lighting_music_names_%1").arg(language ? "en" : "zh"));
    }
    // The keyboard naps: it falls asleep as a lighting change goes out, so the change is lost,
    // and wakes before the window has handled the news, its pages still open. The page then went
    // on showing the change, which the keyboard never got, and sent the next ones on top of it;
    // the page leaves now, as for a sleep it heard in time, and the keyboard is read again when
    // its card is clicked.
    void aKeyboardNappingInALightingChange_data()
    {
        QTest::addColumn<QString>("change");
        for (const char *change : {"effect", "speed", "colour", "multicolour"})
            QTest::newRow(change) << QString::fromLatin1(change);
    }
    void aKeyboardNappingInALightingChange()
    {
        QFETCH(QString, change);
        const QString product = QStringLiteral("PRD1");
        const quint32 id = openByClick(product, true);
        chooseEffect(82);
        if (change == QLatin1String("colour") && colours()->isMultiColourChecked()) {
            click(child<QAbstractButton>(colours(), "MColorButton"), QPoint(5, 5));
            settle();
        }
        QCOMPARE(hub->cacheDiffers(id), QString());
        SimDevice *device = hub->device(id);
        const auto link = [&] {
            const std::shared_ptr<DeviceRecord> record = hub->api()->deviceById(id);
            return record ? int(record->link.load()) : -1;
        };

        // As the request is handed to the dispatcher, the window stops until the keyboard has
        // slept through the change's first packet, the hub has given the change up, and the
        // keyboard is heard awake again.
        device->sleepAfterReports(1);
        bool napped = false;
        const auto nap = [&] {
            if (napped)
                return;
            napped = true;
            const std::shared_ptr<DeviceRecord> record = hub->api()->deviceById(id);
            QElapsedTimer waited;
            waited.start();
            while ((link() != LinkWirelessOffline || record->configRead.load() != 0) && waited.elapsed() < 5000)
                QThread::msleep(1);
            QThread::msleep(50);
            device->setOnline(true);
            while (link() != LinkWirelessOnline && waited.elapsed() < 10000)
                QThread::msleep(1);
        };
        QLightConfigWIdget *page = light();
        QList<QMetaObject::Connection> hooks{
            connect(page, &QLightConfigWIdget::KeyResetLightModel, this, nap),
            connect(page, &QLightConfigWIdget::KeyResetLightModelColor, this, nap),
            connect(page, QOverload<int, int, int>::of(&QLightConfigWIdget::KeyBoradLightSleep_Lumina), this, nap),
            connect(page, &QLightConfigWIdget::KeyBoradLightMColor, this, nap)};
        const auto unhook = qScopeGuard([&] {
            for (const QMetaObject::Connection &c : hooks)
                disconnect(c);
        });

        if (change == QLatin1String("effect")) {
            auto *effects = child<QListWidget>(light(), "LightListWidget");
            const int row = light()->effectCodes().indexOf(uchar(97));
            effects->scrollToItem(effects->item(row));
            click(effects->viewport(), effects->visualItemRect(effects->item(row)).center());
        } else if (change == QLatin1String("speed")) {
            auto *slider = child<QSlider>(light(), "Backlight_Slider");
            const QRect handle = sliderHandle(slider);
            const int toX = slider->value() > (slider->minimum() + slider->maximum()) / 2 ? 2 : slider->width() - 2;
            dragInWindow(inWindow(slider, handle.center()), inWindow(slider, QPoint(toX, handle.center().y())));
        } else if (change == QLatin1String("colour")) {
            click(child<QAbstractButton>(colours(), "BiyColor_4"), QPoint(5, 5));
        } else {
            click(child<QAbstractButton>(colours(), "MColorButton"), QPoint(5, 5));
        }
        settle();
        QTest::qWait(Clock::scaledMs(1000));
        QVERIFY(napped);
        QCOMPARE(link(), int(LinkWirelessOnline));
        // What the window shows is what the keyboard holds: its page left with the lost change,
        // or (were it still open) shows what the keyboard runs.
        if (main()->pageContainer()->currentIndex() == 2) {
            QCOMPARE(hub->cacheDiffers(id), QString());
            QCOMPARE(int(light()->selectedLightEffect()), keyboardEffect(id, product));
        }
        QCOMPARE(main()->pageContainer()->currentIndex(), 0);

        // Opened again, the page shows what the keyboard holds.
        reopenByItsCard(id);
        if (QTest::currentTestFailed())
            return;
        settle();
        QCOMPARE(hub->cacheDiffers(id), QString());
        QCOMPARE(int(light()->selectedLightEffect()), keyboardEffect(id, product));
    }

    // The keyboard behind the receiver falls asleep at each moment of a lighting change: inside
    // the page's wait before anything is sent, as the n-th packet of the change comes (lost with
    // all after it), or just after the change. It wakes and its card is clicked again. Wherever
    // the hub kept its copy of the keyboard's lighting as read, that copy is what the keyboard
    // holds; and the page opened again shows the effect the keyboard runs.
    void aReceiverKeyboardAsleepInALightingChange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("moment"); // see momentName
        const char *changes[] = {"effect", "self-defined effect", "speed", "brightness", "colour", "multicolour",
                                 "key painted", "keys painted"};
        for (const char *change : changes) {
            for (int moment : {int(HeardAsleep), int(InTheWait), 1, 5, 10, 11, 28, 48, int(AfterIt)})
                QTest::addRow("%s, %s", change, qPrintable(momentName(moment))) << QString::fromLatin1(change) << moment;
        }
    }
    void aReceiverKeyboardAsleepInALightingChange()
    {
        QFETCH(QString, change);
        QFETCH(int, moment);
        const QString product = QStringLiteral("PRD1");
        const quint32 id = openByClick(product, true);
        const bool painting = change.startsWith(QLatin1String("key"));
        chooseEffect(painting ? 97 : 82);
        QCOMPARE(hub->cacheDiffers(id), QString());
        SimDevice *device = hub->device(id);
        const auto link = [&] {
            const std::shared_ptr<DeviceRecord> record = hub->api()->deviceById(id);
            return record ? int(record->link.load()) : -1;
        };
        if (moment > 0)
            device->sleepAfterReports(moment);
        else if (moment == InTheWait)
            duringTheNextWait([device] { device->setOnline(false); });

        // The change's input: a press, moves, the release. For HeardAsleep the keyboard falls
        // asleep just before the press, and the hub has heard it (its listener has marked it so)
        // while the window has not yet handled the news.
        const auto drag = [&](const QPoint &from, const QPoint &to) {
            QCursor::setPos(window()->mapToGlobal(from));
            QTest::mouseMove(window(), from);
            if (moment == HeardAsleep) {
                device->setOnline(false);
                QElapsedTimer waited;
                waited.start();
                while (link() != LinkWirelessOffline && waited.elapsed() < 5000)
                    QThread::msleep(1);
                QCOMPARE(link(), int(LinkWirelessOffline));
            }
            QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, from);
            for (int step = 1; step <= 4; ++step)
                QTest::mouseMove(window(), from + (to - from) * step / 4);
            QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, to);
        };
        const auto clickAt = [&](QWidget *widget, const QPoint &local) {
            const QPoint at = inWindow(widget, local);
            drag(at, at);
        };
        auto *effects = child<QListWidget>(light(), "LightListWidget");
        const auto clickEffect = [&](int code) {
            const int row = light()->effectCodes().indexOf(uchar(code));
            effects->scrollToItem(effects->item(row));
            clickAt(effects->viewport(), effects->visualItemRect(effects->item(row)).center());
        };
        if (change == QLatin1String("effect")) {
            clickEffect(83);
        } else if (change == QLatin1String("self-defined effect")) {
            clickEffect(97);
        } else if (change == QLatin1String("speed") || change == QLatin1String("brightness")) {
            auto *slider = child<QSlider>(light(), change == QLatin1String("speed") ? "Backlight_Slider"
                                                                                    : "Back_Slider_Lumin");
            const QRect handle = sliderHandle(slider);
            const int toX = slider->value() > (slider->minimum() + slider->maximum()) / 2 ? 2 : slider->width() - 2;
            drag(inWindow(slider, handle.center()), inWindow(slider, QPoint(toX, handle.center().y())));
        } else if (change == QLatin1String("colour")) {
            if (colours()->isMultiColourChecked()) {
                click(child<QAbstractButton>(colours(), "MColorButton"), QPoint(5, 5));
                settle();
                QCOMPARE(hub->cacheDiffers(id), QString());
            }
            clickAt(child<QAbstractButton>(colours(), "BiyColor_4"), QPoint(5, 5));
        } else if (change == QLatin1String("multicolour")) {
            clickAt(child<QAbstractButton>(colours(), "MColorButton"), QPoint(5, 5));
        } else if (change == QLatin1String("key painted")) {
            QMultifunKeyButton *esc = hub->board()->keyByName(QStringLiteral("KEY_ESC"));
            clickAt(esc, esc->rect().center());
        } else {
            QMultifunKeyButton *f1 = hub->board()->keyByName(QStringLiteral("KEY_F1"));
            QMultifunKeyButton *f3 = hub->board()->keyByName(QStringLiteral("KEY_F3"));
            drag(inWindow(f1, f1->rect().center()), inWindow(f3, f3->rect().center()));
        }
        settle();
        // Asleep now in every road (a change shorter than the packet count falls asleep after it).
        device->sleepAfterReports(-1);
        if (device->isOnline())
            device->setOnline(false);
        QTRY_COMPARE(link(), int(LinkWirelessOffline));
        QTRY_COMPARE(main()->pageContainer()->currentIndex(), 0);
        settle();

        device->setOnline(true);
        QTRY_COMPARE(link(), int(LinkWirelessOnline));
        QTRY_VERIFY(!hub->api()->deviceCards().value(id).isNull() && hub->api()->deviceCards().value(id)->isVisible());
        settle();
        const std::shared_ptr<DeviceRecord> record = hub->api()->deviceById(id);
        QVERIFY(record);
        // A copy that the next opening reads again may differ; one taken as read may not.
        if (record->configRead.load() != 0)
            QCOMPARE(hub->cacheDiffers(id), QString());

        reopenByItsCard(id);
        if (QTest::currentTestFailed())
            return;
        settle();
        QCOMPARE(hub->cacheDiffers(id), QString());
        QCOMPARE(int(light()->selectedLightEffect()), keyboardEffect(id, product));
    }
};

VORTAN_TEST_MAIN(TestLightingWindow)
#include "tst_lightingwindow.moc"
