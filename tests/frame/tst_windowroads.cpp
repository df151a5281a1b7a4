// The main window as a new user meets it: at its own size, on simulated devices, driven by clicks
// delivered through the window (so a grey mask or a modal dialog in the way takes them, as it would
// a person's). Roads: opening a wired keyboard without a sound server, a message that comes while
// another is being built, a language switch seen on the device cards, on the functions dropped on
// keys and in the macro name dialog, and a long Chinese notice.
#include "PictureReference.h"
#include "TestSupport.h"
#include "WindowRoad.h"

#include "base/CommonHelpers.h"
#include "base/QXM_Process.h"
#include "device/Battery.h"
#include "device/HID_API.h"
#include "device/QKeyLableItem.h"
#include "device/files/ProductCatalogue.h"
#include "frame/InerWidget.h"
#include "frame/QCaroonMaskLabel.h"
#include "frame/MainWidget.h"
#include "frame/QDottomMessgDlg.h"
#include "frame/QGlobalSetWidget.h"
#include "frame/QLR_PopWidget.h"
#include "frame/QLeftMenuPop.h"
#include "frame/QMaskGrayLabel.h"
#include "frame/QTitleWin.h"
#include "frame/QWaitingAnimationDlg.h"
#include "ModalAnswerer.h"
#include "macros/QAnimateInputWidget.h"
#include "lighting/AudioMonitor.h"
#include "pages/QComandeItem.h"
#include "pages/QConfigList.h"
#include "pages/QDisplayInformation.h"
#include "pages/QKeyBoradConfigSet.h"
#include "pages/QLStyleBoraWidget.h"
#include "pages/QLStyleMouseTabWidget.h"
#include "pages/QLStyleKeybordTabWidget.h"
#include "pages/QMultifunKeyBoard.h"
#include "pages/QMultifunKeyButton.h"
#include "platform/AudioLoopback.h"
#include "platform/Clock.h"
#include "platform/sim/SimAudioLoopback.h"
#include "platform/sim/SimHidBackend.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDomDocument>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTimer>

#include <functional>
#include <memory>

using namespace WindowRoad;

namespace {

constexpr int PageDeviceList = 0;
constexpr int PageMouse = 1;
constexpr int PageKeyboard = 2;
constexpr int PageSettings = 3;

QString text(int id)
{
    return languageTableInstance()->codeById(id);
}

} // namespace

class TestWindowRoads : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TestInstall> install;
    std::unique_ptr<SimHidBackend> sim;
    std::unique_ptr<MainWidget> main;

    ProductRecord product(const QString &name)
    {
        return TestSupport::shippedProduct(name);
    }

    HID_API *api() const { return main->mHID_API; }
    QLStyleKeybordTabWidget *page() const { return main->mKeybordTabWidget; }
    int currentPage() const { return main->pageContainer()->currentIndex(); }

    template<typename T>
    T *child(QWidget *parent, const char *name) const
    {
        return parent->findChild<T *>(QString::fromLatin1(name));
    }

    bool windowFree() const { return WindowRoad::windowFree(main.get()); }

    void startHub(bool soundOutput)
    {
        // Without a sound output the real capture backend finds no server (the test's runtime folder
        // is its own and nothing listens there); with one, the simulated capture stands in.
        if (soundOutput)
            setAudioLoopbackFactory([] { return SimAudioLoopback::idle(); });
        else
            setAudioLoopbackFactory(nullptr);
        main.reset(new MainWidget);
        // The window's own size (what its form gives).
        main->resize(1100, 904);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        // The capture is opened, and the sound output looked up, only when the keyboard page is
        // first built: the window comes up without either.
        QVERIFY(!main->mKeybordTabWidget.peek());
        QVERIFY(!audioMonitorInstance());
    }

    QKeyLableItem *shownCard(quint32 id) const { return WindowRoad::shownCard(main.get(), id); }
    void clickCard(quint32 id) { WindowRoad::clickCard(main.get(), id); }

    QRadioButton *viewButton(const char *name) const { return child<QRadioButton>(page(), name); }

    // Pointer input on the main window: the toolkit's own cursor goes along (the function lists
    // drop where it is), and the window gets the move.
    void moveTo(const QPoint &inWindow)
    {
        QCursor::setPos(main->windowHandle()->mapToGlobal(inWindow));
        QTest::mouseMove(main->windowHandle(), inWindow);
    }

    // Press on one widget, a few moves on the way, release over the other.
    void drag(QWidget *from, QWidget *to)
    {
        const QPoint start = from->mapTo(main.get(), from->rect().center());
        const QPoint end = to->mapTo(main.get(), to->rect().center());
        moveTo(start);
        QTest::mousePress(main->windowHandle(), Qt::LeftButton, Qt::NoModifier, start);
        for (int step = 1; step <= 4; ++step)
            moveTo(start + (end - start) * step / 4);
        QTest::mouseRelease(main->windowHandle(), Qt::LeftButton, Qt::NoModifier, end);
    }

    // The row of the key view's function tab `tab` that shows `caption`, scrolled into sight.
    QComandeItem *functionRow(int tab, const QString &caption)
    {
        clickOn(child<QAbstractButton>(page(), qPrintable(QStringLiteral("Button_%1").arg(tab))));
        QConfigList *list = page()->listPages().value(tab);
        if (!list || !list->isVisible())
            return nullptr;
        for (int i = 0; i < list->count(); ++i) {
            auto *row = qobject_cast<QComandeItem *>(list->itemWidget(list->item(i)));
            if (row && (row->centText().isEmpty() ? row->liftText() : row->centText()) == caption) {
                list->scrollToItem(list->item(i));
                QTest::qWait(50);
                return row;
            }
        }
        return nullptr;
    }

    // The text id stored with a key's assignment in the keyboard's key configuration file.
    QString storedLang(const QString &product, const QString &key) const
    {
        QFile file(appDirPath() + QStringLiteral("/Products/%1/UserConfig/Base.xml").arg(product));
        QDomDocument doc;
        if (!file.open(QIODevice::ReadOnly) || !doc.setContent(&file))
            return QStringLiteral("unreadable");
        const QDomNodeList edits = doc.elementsByTagName(QStringLiteral("KeyEdit"));
        for (int i = 0; i < edits.count(); ++i) {
            const QDomElement e = edits.at(i).toElement();
            if (e.attribute(QStringLiteral("KeyButtonName")) == key)
                return e.attribute(QStringLiteral("Lang"));
        }
        return QString();
    }

    // A language chosen the way a user does: the title bar's menu, its settings entry, the language
    // box; then back to the device list through the menu.
    void chooseLanguage(int index) { chooseLanguages({index}); }

    // As chooseLanguage, with each language of `picks` chosen in turn on the settings page before
    // going back (a user trying the other language and coming back to the first).
    void chooseLanguages(const QList<int> &picks)
    {
        // The menu runs its own loop once open: its entry is clicked from a timer.
        const auto throughMenu = [this](std::function<QWidget *(QLeftMenuPop *)> entry) {
            QTimer poll;
            poll.setInterval(5);
            connect(&poll, &QTimer::timeout, [&] {
                QLeftMenuPop *menu = leftMenuPopInstance();
                if (!menu || menu->width() < 300)
                    return;
                poll.stop();
                clickOn(entry(menu));
            });
            poll.start();
            QTRY_VERIFY(windowFree() && main->titleWidget()->menuButton()->isVisible());
            clickOn(main->titleWidget()->menuButton());
            QTRY_VERIFY(!leftMenuPopInstance());
        };
        throughMenu([](QLeftMenuPop *menu) { return menu->settingButton(); });
        QTRY_COMPARE(currentPage(), PageSettings);
        QComboBox *box = main->mGlobalSetWidget->body()->languageBox();
        for (int index : picks) {
            QTRY_VERIFY(windowFree());
            clickOn(box);
            QAbstractItemView *list = box->view();
            QTRY_VERIFY(list->isVisible());
            // A release right after the list opens is taken as the end of the click that opened it.
            QTest::qWait(QApplication::doubleClickInterval() + 50);
            const QRect item = list->visualRect(box->model()->index(index, 0));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
            QTRY_VERIFY(!list->isVisible());
            QCOMPARE(box->currentIndex(), index);
        }
        throughMenu([](QLeftMenuPop *menu) { return menu->homeButton(); });
        QTRY_COMPARE(currentPage(), PageDeviceList);
    }

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall);
        QVERIFY(install->isValid());
        // Only a server this test would start could answer (none does).
        qunsetenv("PULSE_SERVER");
    }

    void init()
    {
        Clock::setScale(0.05);
        sim.reset(new SimHidBackend);
        setHidBackend(sim.get());
        setDeviceNotifier(sim->notifier());
        QSettings ini(appDirPath() + QStringLiteral("/data.ini"), QSettings::IniFormat);
        ini.remove(QStringLiteral("system/Languageindex"));
    }

    void cleanup()
    {
        if (sim)
            QCOMPARE(sim->totalErrors(), 0);
        closeRoad(main, sim);
    }

    // Without a sound server a wired keyboard's page still opens at once: the busy overlay of the
    // card's read is gone before the "no audio device" message is shown, answering it leaves the
    // page taking clicks, and the message comes on the first such open of the run only. Runs first:
    // nothing before it opened a wired keyboard without a sound output.
    void wiredKeyboardWithoutSoundServer()
    {
        const quint32 id = sim->plug(SimDeviceSetup::kbdCable(product(QStringLiteral("PRD1"))));
        startHub(false);
        WindowWatch watch(main.get());

        clickCard(id);
        QCOMPARE(currentPage(), PageKeyboard);
        QCOMPARE(watch.dialogs.size(), 1);
        QCOMPARE(watch.dialogs.at(0).text, text(337));
        QCOMPARE(watch.dialogs.at(0).page, PageKeyboard);
        // The read was over: no spinner under the message.
        QVERIFY(!watch.dialogs.at(0).spinner);
        QVERIFY(!viewButton("ButAudionLight")->isEnabled());
        // The page takes a click: the key view opens.
        clickOn(viewButton("ButBora"));
        QVERIFY(viewButton("ButBora")->isChecked());
        QCOMPARE(int(page()->keyBoard()->pageMode), 0);

        // Out and in again (the exit button, the card): no message this time, the page usable.
        QTRY_VERIFY(windowFree());
        clickOn(child<QPushButton>(page(), "ButExit"));
        QTRY_COMPARE(currentPage(), PageDeviceList);
        clickCard(id);
        QCOMPARE(currentPage(), PageKeyboard);
        QCOMPARE(watch.dialogs.size(), 1);
        clickOn(viewButton("ButBora"));
        QVERIFY(viewButton("ButBora")->isChecked());

        // A third open whose keyboard leaves inside the card's read wait: nothing is left greyed and
        // the list takes a click again.
        clickOn(child<QPushButton>(page(), "ButExit"));
        QTRY_COMPARE(currentPage(), PageDeviceList);
        QKeyLableItem *card = shownCard(id);
        QVERIFY(card);
        QTRY_VERIFY(windowFree());
        Clock::singleShot(500, main.get(), [this, id] { sim->unplug(id); });
        clickOn(card->body(), QPoint(card->body()->width() / 2, 20));
        QTRY_VERIFY_WITH_TIMEOUT(!api()->deviceCards().contains(id), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(windowFree(), 10000);
        QCOMPARE(currentPage(), PageDeviceList);
        QCOMPARE(watch.dialogs.size(), 1);
        const quint32 again = sim->plug(SimDeviceSetup::kbdCable(product(QStringLiteral("PRD1"))));
        clickCard(again);
        QCOMPARE(currentPage(), PageKeyboard);
        QCOMPARE(watch.dialogs.size(), 1);
    }

    // A device's message that arrives while another message dialog is being built gets its own dialog
    // first; once both are answered the window takes clicks again: a click on a card opens its page.
    void messageDuringAnotherMessagesBuild()
    {
        const quint32 id = sim->plug(SimDeviceSetup::kbdCable(product(QStringLiteral("PRD1"))));
        startHub(true);
        QVERIFY(shownCard(id));
        WindowWatch watch(main.get());
        bool nested = false;
        watch.whileBuilding = [&] {
            if (nested)
                return;
            nested = true;
            // As a report thread's message comes: queued to the main window.
            QMetaObject::invokeMethod(main.get(), "on_CloroMessgBox", Qt::QueuedConnection,
                                      Q_ARG(QString, QStringLiteral("From the device")));
            Clock::setScale(0.05);
        };
        // The first dialog's build runs at half speed (300 ms, 30 ms at the test's clock), so that
        // the watch's 5 ms poll finds it on a loaded machine; what comes after runs at the test's clock.
        Clock::setScale(0.5);
        // The first: a report thread's failure with the dialog (offline, please link).
        QMetaObject::invokeMethod(main.get(), "on_ErrorMessgeBox", Qt::QueuedConnection, Q_ARG(bool, true),
                                  Q_ARG(int, 3));
        QTRY_COMPARE_WITH_TIMEOUT(watch.dialogs.size(), 2, 20000);
        QVERIFY(nested);
        QCOMPARE(watch.dialogs.at(0).text, QStringLiteral("From the device"));
        QCOMPARE(watch.dialogs.at(1).text, text(299));
        QTRY_VERIFY(windowFree());
        QVERIFY(!main->popup);

        // The title bar and the page take clicks.
        clickCard(id);
        QCOMPARE(currentPage(), PageKeyboard);
        QCOMPARE(watch.dialogs.size(), 2);
    }

    // After a language switch every card shows its link type and its connection text in the new
    // language, the hidden card of a sleeping keyboard too; the shown cards show them whole, the
    // wireless one beside its battery gauge: also after the language was switched twice while the
    // list was out of sight, and on a receiver keyboard's card that came back after its keyboard
    // slept (English once cut them to "Connected Dev" and "wire").
    void languageSwitchOnTheCards()
    {
        const quint32 cable = sim->plug(SimDeviceSetup::kbdCable(product(QStringLiteral("PRD1"))));
        const quint32 receiver = sim->plug(SimDeviceSetup::kbdReceiver(product(QStringLiteral("PRD2")), true));
        const quint32 asleep = sim->plug(SimDeviceSetup::kbdReceiver(product(QStringLiteral("PRD4")), false));
        startHub(true);
        QVERIFY(shownCard(cable) && shownCard(receiver));
        QTRY_VERIFY(api()->deviceCards().value(asleep));

        struct Expect
        {
            quint32 id;
            int type;
            int connection;
        };
        // Whole: each of the status bar's texts as wide as it asks, in the bar, one after the
        // other, and the battery gauge after them.
        const auto whole = [](QKeyLableItem *card, const char *language) {
            QWidget *bar = card->connectIcon()->parentWidget();
            QWidget *previous = nullptr;
            for (QWidget *w : {static_cast<QWidget *>(card->connectIcon()), static_cast<QWidget *>(card->connectTypeIcon()),
                               static_cast<QWidget *>(card->batteryGauge())}) {
                if (!w->isVisible())
                    continue;
                const QString where = QStringLiteral("%1, %2 card: %3 at %4 wide %5 of %6, bar %7")
                                          .arg(QLatin1String(language), card->nameButton()->text(), w->objectName())
                                          .arg(w->x()).arg(w->width()).arg(w->sizeHint().width()).arg(bar->width());
                if (w != card->batteryGauge())
                    QVERIFY2(w->width() >= w->sizeHint().width(), qPrintable(where));
                QVERIFY2(w->x() >= 0 && w->geometry().right() < bar->width(), qPrintable(where));
                if (previous)
                    QVERIFY2(w->x() > previous->geometry().right(), qPrintable(where));
                previous = w;
            }
        };
        const QVector<Expect> cards{{cable, 300, 331}, {receiver, 301, 331}, {asleep, 301, 332}};
        const auto check = [&](const char *language) {
            for (const Expect &e : cards) {
                QKeyLableItem *card = api()->deviceCards().value(e.id).data();
                QVERIFY(card);
                QCOMPARE(card->connectTypeIcon()->text(), text(e.type));
                QVERIFY2(card->connectIcon()->text() == text(e.connection),
                         qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(language), card->connectIcon()->text())));
                if (card->isVisible())
                    whole(card, language);
            }
        };
        // Chinese is where a fresh install starts.
        QCOMPARE(text(300), QStringLiteral("有线"));
        check("Chinese");
        chooseLanguage(1);
        QCOMPARE(text(300), QStringLiteral("wired"));
        check("English");
        // Chinese tried and English taken again before the list is seen again.
        chooseLanguages({0, 1});
        QCOMPARE(text(300), QStringLiteral("wired"));
        check("English after trying Chinese");

        // The sleeping keyboard wakes, sleeps and wakes again: its card comes back whole each time.
        for (int round = 0; round < 2; ++round) {
            sim->device(asleep)->setOnline(true);
            QKeyLableItem *card = shownCard(asleep);
            QVERIFY(card);
            QTRY_VERIFY(card->batteryGauge()->isVisible());
            QCOMPARE(card->connectIcon()->text(), text(331));
            whole(card, round ? "English, woken again" : "English, woken");
            sim->device(asleep)->setOnline(false);
            QTRY_VERIFY(!card->isVisible());
        }

        chooseLanguage(0);
        QCOMPARE(text(300), QStringLiteral("有线"));
        check("Chinese again");
    }

    // The failed-sync notice in Chinese (text 336, 18 wide characters) shows its whole text: nothing
    // of it is cut at either end or at the top or bottom, and the plate is at least as wide as the
    // notice's own measure of 15 pixels a character.
    void longChineseNoticeIsWhole()
    {
        startHub(true);
        const QString expected = text(336);
        QCOMPARE(expected.size(), 18);
        // As a report thread reports a failed synchronisation: queued, without the dialog.
        QMetaObject::invokeMethod(main.get(), "on_ErrorMessgeBox", Qt::QueuedConnection, Q_ARG(bool, false),
                                  Q_ARG(int, 1));
        QTRY_VERIFY(QLR_PopWidget::current());
        QLR_PopWidget *notice = QLR_PopWidget::current();
        QCOMPARE(notice->text(), expected);
        QVERIFY(notice->width() >= 15 * expected.size());
        const QRect screen = QLR_PopWidget::screenFor(QCursor::pos());
        QVERIFY(screen.contains(notice->geometry()));

        // The white of the text, found in the notice as drawn.
        const QImage shot = PictureReference::inFormat(notice->grab().toImage(), QImage::Format_ARGB32);
        int left = shot.width(), right = -1, top = shot.height(), bottom = -1;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (qMin(c.red(), qMin(c.green(), c.blue())) > 190) {
                    left = qMin(left, x);
                    right = qMax(right, x);
                    top = qMin(top, y);
                    bottom = qMax(bottom, y);
                }
            }
        QVERIFY(right >= 0);
        // Clear of every edge, and as wide as the text is set in the notice's font.
        QVERIFY2(left > 2 && right < shot.width() - 3, qPrintable(QStringLiteral("%1..%2 of %3").arg(left).arg(right).arg(shot.width())));
        QVERIFY2(top > 0 && bottom < shot.height() - 1, qPrintable(QStringLiteral("%1..%2").arg(top).arg(bottom)));
        const int set = notice->fontMetrics().horizontalAdvance(expected);
        QVERIFY2(right - left + 1 >= set * 9 / 10, qPrintable(QStringLiteral("%1 of %2").arg(right - left + 1).arg(set)));
        // The text rows drawn are those of the font, not a band cut out of them.
        const int inkHeight = bottom - top + 1;
        const QRect ink = notice->fontMetrics().boundingRect(expected);
        QVERIFY2(inkHeight >= ink.height() * 7 / 10, qPrintable(QStringLiteral("%1 of %2").arg(inkHeight).arg(ink.height())));
        TestSupport::saveScreenshot(notice, QStringLiteral("notice_long_chinese"));
    }

    // A receiver keyboard holding a sleep time and Windows-key lock that match no item, opened after
    // a cable keyboard: those boxes of its settings view stay empty, and stay so after a language
    // switch (the boxes are refilled with the new captions), while its other boxes and the cable
    // keyboard's show what each keyboard holds.
    void settingsBoxesAcrossALanguageSwitch()
    {
        SimDeviceSetup cable = SimDeviceSetup::kbdCable(product(QStringLiteral("PRD1")));
        cable.config = QByteArray(128, '\0');
        cable.config[9 - 8] = 3;
        cable.config[11 - 8] = 2;
        cable.config[23 - 8] = 1;
        cable.config[32 - 8] = char(255);
        const quint32 a = sim->plug(cable);
        SimDeviceSetup receiver = SimDeviceSetup::kbdReceiver(product(QStringLiteral("PRD2")), true);
        receiver.config = QByteArray(128, '\0');
        receiver.config[9 - 8] = 3;
        receiver.config[11 - 8] = 0;
        receiver.config[23 - 8] = 7;
        receiver.config[32 - 8] = 5;
        const quint32 b = sim->plug(receiver);
        startHub(true);

        // Opens the keyboard's settings view; returns the indexes of sleep, Top Speed and lock.
        const auto shown = [&](quint32 id) {
            clickCard(id);
            [&] { QCOMPARE(currentPage(), PageKeyboard); }();
            [&] { QTRY_VERIFY(windowFree()); }();
            clickOn(viewButton("ButKeyFour"));
            QKeyBoradConfigSet *settings = page()->systemPage();
            [&] { QTRY_VERIFY(settings->isVisible()); }();
            const QList<int> items = {settings->sleepCombo()->currentIndex(), settings->topSpeedCombo()->currentIndex(),
                                      settings->winLockCombo()->currentIndex()};
            [&] { QTRY_VERIFY(windowFree()); }();
            clickOn(child<QPushButton>(page(), "ButExit"));
            [&] { QTRY_COMPARE(currentPage(), PageDeviceList); }();
            return items;
        };
        QCOMPARE(shown(a), QList<int>({8, 1, 0}));
        QCOMPARE(shown(b), QList<int>({-1, 0, -1}));
        chooseLanguage(1);
        QCOMPARE(page()->systemPage()->sleepCombo()->itemText(8), text(335));
        QCOMPARE(shown(b), QList<int>({-1, 0, -1}));
        QCOMPARE(shown(a), QList<int>({8, 1, 0}));
    }

    // The key view's layer selector shows its captions whole, clear of its arrow, in the language
    // the page opened in and after a switch to one with longer captions.
    void layerCaptionsWhole()
    {
        const quint32 id = sim->plug(SimDeviceSetup::kbdCable(product(QStringLiteral("PRD1"))));
        startHub(true);
        const auto check = [&](const char *language) {
            clickCard(id);
            QCOMPARE(currentPage(), PageKeyboard);
            clickOn(viewButton("ButBora"));
            auto *selector = child<QComboBox>(page(), "LevaCombox");
            QTRY_VERIFY(selector->isVisible());
            QStyleOptionComboBox option;
            option.initFrom(selector);
            option.editable = false;
            option.currentText = selector->currentText();
            const QRect field = selector->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, selector);
            const QRect arrow = selector->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, selector);
            const int arrowImageLeft = arrow.center().x() - QImage(QStringLiteral(":/new/prefix1/Imges/Arr_Down.png")).width() / 2;
            for (int i = 0; i < selector->count(); ++i) {
                const int textRight = field.left() + selector->fontMetrics().horizontalAdvance(selector->itemText(i));
                QVERIFY2(textRight <= arrowImageLeft && textRight <= field.right() + 1,
                         qPrintable(QStringLiteral("%1: \"%2\" ends at %3, the arrow starts at %4, the field ends at %5")
                                        .arg(QLatin1String(language), selector->itemText(i)).arg(textRight)
                                        .arg(arrowImageLeft).arg(field.right())));
            }
            QTRY_VERIFY(windowFree());
            clickOn(child<QPushButton>(page(), "ButExit"));
            QTRY_COMPARE(currentPage(), PageDeviceList);
        };
        check("Chinese");
        chooseLanguage(1);
        check("English");
    }

    // Functions dropped on keys show in the language of the day, after a switch as well: a system
    // control (its row named by its left text, "Play/Pause") as a command does ("Copy"), on the
    // key and in its popup. The keyboard keeps the same functions through the switch and the
    // page's opening again.
    void keyFunctionsFollowTheLanguage()
    {
        const QString name = QStringLiteral("PRD1");
        QFile::remove(appDirPath() + QStringLiteral("/Products/PRD1/UserConfig/Base.xml"));
        QVERIFY(QFile::copy(TestSupport::sourceDataDir() + QStringLiteral("/Products/PRD1/UserConfig/Base.xml"),
                            appDirPath() + QStringLiteral("/Products/PRD1/UserConfig/Base.xml")));
        QFile::setPermissions(appDirPath() + QStringLiteral("/Products/PRD1/UserConfig/Base.xml"),
                              QFile::ReadOwner | QFile::WriteOwner);
        const quint32 id = sim->plug(SimDeviceSetup::kbdCable(product(name)));
        startHub(true);
        struct Drop
        {
            int tab;
            int textId;
            const char *key;
            QByteArray entry;
        };
        const QVector<Drop> drops = {{3, 26, "KEY_Q", QByteArray::fromHex("020000cd")},
                                     {0, 210, "KEY_W", QByteArray::fromHex("00010600")}};
        const auto keyEntry = [&](QMultifunKeyButton *k) { return sim->device(id)->keyMap(0).mid(k->keypos - 8, 4); };
        const auto openKeyView = [&] {
            clickCard(id);
            [&] { QCOMPARE(currentPage(), PageKeyboard); }();
            [&] { QTRY_VERIFY(windowFree()); }();
            clickOn(viewButton("ButBora"));
            [&] { QTRY_COMPARE(int(page()->keyBoard()->pageMode), 0); }();
        };
        // Each key as it shows: its caption and its popup's.
        const auto check = [&](const char *language) {
            for (const Drop &d : drops) {
                QMultifunKeyButton *k = page()->keyBoard()->keyByName(QLatin1String(d.key));
                QVERIFY(k && k->assignment);
                QCOMPARE(k->assignment->text, text(d.textId));
                QCOMPARE(keyEntry(k), d.entry);
                moveTo(k->mapTo(main.get(), k->rect().center() + QPoint(1, 0)));
                QTRY_VERIFY2(page()->keyInfoPopup(), language);
                QCOMPARE(page()->keyInfoPopup()->currentText(), text(3) + text(d.textId));
                moveTo(page()->keyBoard()->mapTo(main.get(), QPoint(-20, -20)));
                QTRY_VERIFY(!page()->keyInfoPopup());
            }
        };

        openKeyView();
        for (const Drop &d : drops) {
            QPointer<QMultifunKeyButton> k = page()->keyBoard()->keyByName(QLatin1String(d.key));
            QComandeItem *row = functionRow(d.tab, text(d.textId));
            QVERIFY2(row, d.key);
            QVERIFY(keyEntry(k) != d.entry);
            drag(row, k);
            QTRY_COMPARE(keyEntry(k), d.entry);
            QTRY_VERIFY(windowFree());
        }
        check("Chinese");
        if (QTest::currentTestFailed())
            return;
        clickOn(child<QPushButton>(page(), "ButExit"));
        QTRY_COMPARE(currentPage(), PageDeviceList);

        chooseLanguage(1);
        openKeyView();
        check("English");
        if (QTest::currentTestFailed())
            return;
        // The file names each caption by its text id, which is how the key follows.
        for (const Drop &d : drops)
            QCOMPARE(storedLang(name, QLatin1String(d.key)), QString::number(d.textId));
    }

    // The mouse page's macro name dialog left with Esc keeps the typed name for its next run; its
    // hint under the name comes in the language of that run, after a switch as well.
    void macroNameHintFollowsTheLanguage()
    {
        const quint32 id = sim->plug(SimDeviceSetup::mouse(product(QStringLiteral("PRM1"))));
        startHub(true);
        // Opens the mouse page's macro tab and answers its new-macro row's dialog with `action`.
        const auto askName = [&](std::function<void(QAnimateInputWidget *)> action) {
            clickCard(id);
            [&] { QCOMPARE(currentPage(), PageMouse); }();
            [&] { QTRY_VERIFY(windowFree()); }();
            QLStyleBoraWidget *page = main->mMouseTabWidget->buttonPage();
            clickOn(page->tabButtons->button(2));
            [&] { QVERIFY(page->macroTabChecked()); }();
            [&] { QTRY_VERIFY(windowFree()); }(); // the tab's fade takes clicks till it ends
            QWidget *create = page->dragSources.at(2)->rowWidget(0);
            [&] { QTRY_VERIFY(create->isVisible()); }();
            ModalAnswerer answerer;
            answerer.forClass("QAnimateInputWidget").run([&](QWidget *d) { action(static_cast<QAnimateInputWidget *>(d)); });
            clickOn(create);
            [&] { QTRY_VERIFY(answerer.acted()); }();
            [&] { QTRY_VERIFY(!QApplication::activeModalWidget()); }();
            // No name: no editor, the mouse page stays.
            [&] { QCOMPARE(currentPage(), PageMouse); }();
            clickOn(child<QPushButton>(main->mMouseTabWidget, "ButExit"));
            [&] { QTRY_COMPARE(currentPage(), PageDeviceList); }();
        };
        QString hint, name;
        const auto look = [&](QAnimateInputWidget *d) {
            name = d->findChild<QLineEdit *>(QStringLiteral("lineEdit"))->text();
            hint = d->findChild<QLabel *>(QStringLiteral("label"))->text();
            QTest::keyClick(d->findChild<QLineEdit *>(QStringLiteral("lineEdit")), Qt::Key_Escape);
        };

        askName([&](QAnimateInputWidget *d) {
            QLineEdit *field = d->findChild<QLineEdit *>(QStringLiteral("lineEdit"));
            QTest::keyClicks(field, QStringLiteral("ab"));
            look(d);
        });
        QCOMPARE(name, QStringLiteral("ab"));
        QCOMPARE(hint, text(107));

        chooseLanguage(1);
        askName(look);
        QCOMPARE(name, QStringLiteral("ab"));
        QCOMPARE(hint, text(107));
        QCOMPARE(hint, QStringLiteral("Press ENTER to edit"));
    }
};

VORTAN_TEST_MAIN(TestWindowRoads)
#include "tst_windowroads.moc"
