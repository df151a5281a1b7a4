// The frame as a new user meets it, in the main window at its own size, with clicks and keys
// delivered through the windows: the title bar's maximise button after the window was restored by
// something else than the button, the open slide-in menu while a language is picked beside it, the
// name prompt confirmed with Enter, the hub quit from the tray under a name prompt, and Ctrl+Tab on
// pages whose tabs are the hub's to switch, and Tab through the controls a page shows.
#include "ModalAnswerer.h"
#include "TestSupport.h"
#include "WindowRoad.h"

#include "base/CommonHelpers.h"
#include "base/CurrentProduct.h"
#include "device/HID_API.h"
#include "device/files/ProductRecord.h"
#include "device/files/QJsonConfing.h"
#include "frame/MainWidget.h"
#include "frame/QInputDialog.h"
#include "frame/QLR_PopWidget.h"
#include "frame/InerWidget.h"
#include "frame/QCaroonMaskLabel.h"
#include "frame/QGlobalSetWidget.h"
#include "frame/QLeftMenuPop.h"
#include "frame/QTitleWin.h"
#include "frame/TrayIcon.h"
#include "pages/QConfigDirs.h"
#include "pages/QLStyleBoraWidget.h"
#include "pages/QLStyleKeybordTabWidget.h"
#include "pages/QLStyleMouseTabWidget.h"
#include "pages/QLeftMuenTabWidget.h"
#include "pages/QMacro_Item.h"
#include "platform/AudioLoopback.h"
#include "platform/Clock.h"
#include "platform/sim/SimAudioLoopback.h"
#include "platform/sim/SimHidBackend.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QAction>
#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScopeGuard>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>

using namespace WindowRoad;

namespace {

constexpr int PageDeviceList = 0;
constexpr int PageMouse = 1;
constexpr int PageKeyboard = 2;
// The key assignment view's list tab that holds the macro files.
constexpr int MacroListTab = 2;

QString macroFolder(const QString &product)
{
    return productFolderPath(product) + QStringLiteral("/moidefConfig");
}

// A macro file as the macro editor saves it: the name's length and bytes, then one step.
void writeMacro(const QString &product, const QString &name)
{
    QVERIFY(QDir().mkpath(macroFolder(product)));
    QByteArray bytes(1, char(name.toUtf8().size()));
    bytes += name.toUtf8();
    bytes += QByteArray::fromHex("10001004");
    const QVector<uchar> data(bytes.begin(), bytes.end());
    QVERIFY(QJsonConfing(macroFolder(product)).writeMacroFile(name, QJsonConfing::encodeMdfData(data), 1, 1));
}

void mouseOn(QWidget *widget, QEvent::Type type, Qt::MouseButton button, QPoint at)
{
    QWidget *top = widget->window();
    const QPoint local = widget->mapTo(top, at);
    if (type == QEvent::MouseButtonPress)
        QTest::mousePress(top->windowHandle(), button, Qt::NoModifier, local);
    else
        QTest::mouseRelease(top->windowHandle(), button, Qt::NoModifier, local);
}

} // namespace

class TestFrameUse : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TestInstall> install;
    std::unique_ptr<SimHidBackend> sim;
    std::unique_ptr<MainWidget> main;

    void showWindow()
    {
        main.reset(new MainWidget);
        main->resize(1100, 904);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    }

    int currentPage() const { return main->pageContainer()->currentIndex(); }

    // The keyboard page of a wired keyboard of `product`, opened from its card, showing the row of
    // the macro `name` (a file written beforehand) in its key assignment view's macro tab.
    void openMacroRow(const QString &product, const QString &name, quint32 *id, QPointer<QMacro_Item> *row)
    {
        QDir(macroFolder(product)).removeRecursively();
        writeMacro(product, name);
        *id = sim->plug(SimDeviceSetup::kbdCable(TestSupport::shippedProduct(product)));
        showWindow();
        clickCard(main.get(), *id);
        QCOMPARE(currentPage(), PageKeyboard);
        QPointer<QLStyleKeybordTabWidget> page = main->mKeybordTabWidget.peek();
        QVERIFY(page);
        auto *view = page->findChild<QRadioButton *>(QStringLiteral("ButBora"));
        QVERIFY(view);
        clickOn(view);
        QTRY_VERIFY(windowFree(main.get()));
        QAbstractButton *macros = page->mTabButtonGroup->button(MacroListTab);
        QVERIFY(macros);
        clickOn(macros);
        QTRY_VERIFY(*row = [&] {
            for (QMacro_Item *item : page->findChildren<QMacro_Item *>())
                if (item->liftText() == name && item->isVisible())
                    return item;
            return static_cast<QMacro_Item *>(nullptr);
        }());
    }

    // The configuration panel of a mouse's button page, opened from its card; its folder's
    // configuration files are listed in `files`.
    void openConfigPanel(quint32 *id, QPointer<QConfigDirs> *panel)
    {
        *id = sim->plug(SimDeviceSetup::mouse(TestSupport::shippedProduct(QStringLiteral("PRM1"))));
        showWindow();
        clickCard(main.get(), *id);
        QCOMPARE(currentPage(), PageMouse);
        QLStyleBoraWidget *buttons = main->mMouseTabWidget->buttonPage();
        QVERIFY(buttons);
        clickOn(buttons->findChild<QPushButton *>(QStringLiteral("ButConfig")));
        *panel = buttons->configPanel();
        QTRY_VERIFY(*panel && (*panel)->isVisible());
        QTRY_VERIFY(windowFree(main.get()));
    }

    static QStringList configFiles()
    {
        return QDir(productFolderPath(QStringLiteral("PRM1")) + QStringLiteral("/UserConfig"))
            .entryList(QDir::Files, QDir::Name);
    }

    // Types into a prompt as a user does: a click into its field, then the keys.
    static void typeInto(QWidget *dialog, QLineEdit *edit, const QString &typed)
    {
        QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          edit->mapTo(dialog, edit->rect().center()));
        for (const QChar c : typed)
            QTest::keyClick(dialog->windowHandle(), c.toLatin1());
    }

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall);
        QVERIFY(install->isValid());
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

    void cleanupTestCase()
    {
        delete Vortan::QInputDialog::instance();
    }

    // The maximise button shows what the window is, whoever restored it: after the tray's entry or
    // the window system brought a maximised window back to its normal size, the button's next
    // click maximises the window and shows it maximised, and the one after restores both.
    void maximiseButtonShowsTheWindowsState_data()
    {
        QTest::addColumn<int>("road");
        QTest::newRow("tray entry") << 0;
        QTest::newRow("window system") << 1;
        QTest::newRow("title double-click") << 2;
    }

    void maximiseButtonShowsTheWindowsState()
    {
        QFETCH(int, road);
        showWindow();
        QPushButton *max = main->titleWidget()->maxButton();
        QVERIFY(!max->isChecked());
        clickOn(max);
        QTRY_VERIFY(main->isMaximized());
        QVERIFY(max->isChecked());

        switch (road) {
        case 0: {
            // The tray menu's first entry shows the window at its normal size.
            QMenu *menu = trayIconInstance()->menu();
            QVERIFY(menu && !menu->actions().isEmpty());
            menu->actions().first()->trigger();
            break;
        }
        case 1:
            main->setWindowState(Qt::WindowNoState);
            break;
        default: {
            QWidget *title = main->titleWidget()->titleArea();
            QTest::mouseDClick(main->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                               title->mapTo(main.get(), QPoint(title->width() / 2, 20)));
            break;
        }
        }
        QTRY_VERIFY(!main->isMaximized());
        QVERIFY(!max->isChecked());

        clickOn(max);
        QTRY_VERIFY(main->isMaximized());
        QVERIFY(max->isChecked());
        clickOn(max);
        QTRY_VERIFY(!main->isMaximized());
        QVERIFY(!max->isChecked());
    }

    // The window's pages and a page's own views and lists are switched by the hub's buttons only:
    // their tab bars are hidden. Qt's Ctrl+Tab and Ctrl+Shift+Tab, pressed with the focus on a
    // page's button, took the window to the next page (the keyboard page left without its exit
    // handling, the settings page shown under the device list's buttons) or a list to another tab
    // than its radio buttons showed.
    void tabKeysKeepThePage_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        for (int page : {PageDeviceList, PageMouse, PageKeyboard}) {
            QTest::addRow("page %d, Ctrl+Tab", page) << page << int(Qt::Key_Tab) << int(Qt::ControlModifier);
            QTest::addRow("page %d, Ctrl+Shift+Tab", page)
                << page << int(Qt::Key_Backtab) << int(Qt::ControlModifier | Qt::ShiftModifier);
        }
    }

    void tabKeysKeepThePage()
    {
        QFETCH(int, page);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QList<QTabWidget *> inner;
        QWidget *focused = nullptr;
        if (page == PageDeviceList) {
            const quint32 id = sim->plug(SimDeviceSetup::kbdCable(TestSupport::shippedProduct(QStringLiteral("PRD1"))));
            showWindow();
            QTRY_VERIFY(shownCard(main.get(), id));
            // The card list takes the keyboard focus (a click on it, or Tab).
            focused = main->mHID_API->findChild<QScrollArea *>(QStringLiteral("HidScrollArea"));
        } else if (page == PageMouse) {
            quint32 id = 0;
            QPointer<QConfigDirs> panel;
            openConfigPanel(&id, &panel);
            QLStyleBoraWidget *buttons = main->mMouseTabWidget->buttonPage();
            inner << main->mMouseTabWidget->findChild<QTabWidget *>(QStringLiteral("MaIntabwidget"))
                  << buttons->leftTabWidget();
            focused = buttons->findChild<QPushButton *>(QStringLiteral("ButConfig"));
        } else {
            const quint32 id = sim->plug(SimDeviceSetup::kbdCable(TestSupport::shippedProduct(QStringLiteral("PRD1"))));
            showWindow();
            clickCard(main.get(), id);
            QCOMPARE(currentPage(), PageKeyboard);
            QLStyleKeybordTabWidget *keyboard = main->mKeybordTabWidget.peek();
            focused = keyboard->findChild<QRadioButton *>(QStringLiteral("ButBora"));
            clickOn(focused);
            QTRY_VERIFY(windowFree(main.get()));
            inner << keyboard->findChild<QTabWidget *>(QStringLiteral("MainTabWidget")) << keyboard->leftTabs();
        }
        QCOMPARE(currentPage(), page);
        QVERIFY(focused);
        for (QTabWidget *tabs : qAsConst(inner)) {
            QVERIFY(tabs);
            QVERIFY(tabs->count() > 1);
        }
        QList<int> tabsBefore;
        for (QTabWidget *tabs : qAsConst(inner))
            tabsBefore << tabs->currentIndex();
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main.get()));
        focused->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(focused->hasFocus());

        QTest::keyClick(main->windowHandle(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTest::qWait(50);
        QCOMPARE(currentPage(), page);
        for (int i = 0; i < inner.size(); ++i)
            QCOMPARE(inner.at(i)->currentIndex(), tabsBefore.at(i));
    }

    // Tab takes the keyboard focus through every control a page shows. The pages' tab widgets hand
    // the focus to their hidden tab bars, where it went nowhere: Tab stopped at the first of them,
    // so no settings box, no configuration panel button could be reached from the keyboard.
    void tabReachesThePagesControls_data()
    {
        QTest::addColumn<int>("page");
        QTest::newRow("settings") << 3;
        QTest::newRow("device list") << PageDeviceList;
        QTest::newRow("mouse configuration panel") << PageMouse;
    }

    void tabReachesThePagesControls()
    {
        QFETCH(int, page);
        QStringList wanted;
        if (page == PageMouse) {
            quint32 id = 0;
            QPointer<QConfigDirs> panel;
            openConfigPanel(&id, &panel);
            wanted << QStringLiteral("But_ToMouseConfig") << QStringLiteral("But_AddFile")
                   << QStringLiteral("ConfigFileListWidget") << QStringLiteral("But_Left_Move");
        } else {
            const quint32 id = sim->plug(SimDeviceSetup::kbdCable(TestSupport::shippedProduct(QStringLiteral("PRD1"))));
            showWindow();
            QTRY_VERIFY(shownCard(main.get(), id));
            if (page == PageDeviceList) {
                wanted << QStringLiteral("HidScrollArea");
            } else {
                main->on_TabChangeGlobalSet();
                wanted << QStringLiteral("Currn_Langue") << QStringLiteral("CloseComboxTyp")
                       << QStringLiteral("StarteComBox") << QStringLiteral("ButCheckUpda")
                       << QStringLiteral("But_toWed");
            }
        }
        QTRY_VERIFY(windowFree(main.get()));
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main.get()));

        QStringList reached;
        for (int i = 0; i < 60; ++i) {
            QTest::keyClick(main->windowHandle(), Qt::Key_Tab);
            if (QWidget *focus = QApplication::focusWidget()) {
                QVERIFY2(focus->isVisible(), qPrintable(focus->objectName()));
                reached << focus->objectName();
            }
        }
        for (const QString &name : qAsConst(wanted))
            QVERIFY2(reached.contains(name), qPrintable(name + QStringLiteral(" never took the focus; reached: ")
                                                       + reached.join(QLatin1Char(' '))));

        if (page == 3) {
            // What the keys reach works as with the mouse: the close box set to "On" by the keyboard
            // makes closing hide the window to the tray.
            QComboBox *close = main->mGlobalSetWidget->findChild<QComboBox *>(QStringLiteral("CloseComboxTyp"));
            QVERIFY(close);
            QCOMPARE(close->currentIndex(), 1);
            for (int i = 0; i < 10 && QApplication::focusWidget() != close; ++i)
                QTest::keyClick(main->windowHandle(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), close);
            QTest::keyClick(main->windowHandle(), Qt::Key_Up);
            QCOMPARE(close->currentIndex(), 0);
            QVERIFY(main->mGlobalSetWidget->closeToTray());
            QSettings ini(appDirPath() + QStringLiteral("/data.ini"), QSettings::IniFormat);
            QCOMPARE(ini.value(QStringLiteral("system/TrayIcon")).toBool(), true);
            ini.setValue(QStringLiteral("system/TrayIcon"), false);
        }
    }

    // The configuration panel's buttons act on the row the list shows selected. Tab into the list
    // makes its first row (the built-in configuration) the current one without selecting it, and
    // the apply button then applied it: the mouse took the built-in layout, and the page reset its
    // assignments, for a row nobody picked. With no row selected apply does nothing, as with the
    // mouse; a row picked with the arrow keys is selected and applies.
    void configApplyTakesTheSelectedRowOnly()
    {
        const QString folder = productFolderPath(QStringLiteral("PRM1")) + QStringLiteral("/UserConfig");
        const QString race = folder + QStringLiteral("/Race.xml");
        QFile::remove(race);
        QVERIFY(QFile::copy(folder + QStringLiteral("/imageAndLines.xml"), race));
        const QString settingsPath = productFolderPath(QStringLiteral("PRM1")) + QStringLiteral("/PRM1_data.ini");
        const auto active = [&] {
            QSettings ini(settingsPath, QSettings::IniFormat);
            ini.setIniCodec("utf-8");
            return ini.value(QStringLiteral("default/UserConfig")).toString();
        };
        {
            QSettings ini(settingsPath, QSettings::IniFormat);
            ini.setIniCodec("utf-8");
            ini.setValue(QStringLiteral("default/UserConfig"), QStringLiteral("Race"));
        }
        quint32 id = 0;
        QPointer<QConfigDirs> panel;
        openConfigPanel(&id, &panel);
        QListWidget *rows = panel->fileList();
        QCOMPARE(rows->count(), 2);
        QVERIFY(rows->selectedItems().isEmpty());
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main.get()));

        // Through the list with Tab, on to the button.
        auto *target = panel->findChild<QPushButton *>(QStringLiteral("But_ToMouseConfig"));
        QVERIFY(target);
        bool passedList = false;
        for (int i = 0; i < 60 && !(passedList && QApplication::focusWidget() == target); ++i) {
            QTest::keyClick(main->windowHandle(), Qt::Key_Tab);
            passedList = passedList || QApplication::focusWidget() == rows;
        }
        QVERIFY(passedList);
        QCOMPARE(QApplication::focusWidget(), target);
        QVERIFY(rows->selectedItems().isEmpty());

        const int sent = sim->device(id)->received().size();
        QTest::keyClick(main->windowHandle(), Qt::Key_Space);
        QTest::qWait(Clock::scaledMs(2000));
        QTRY_VERIFY(windowFree(main.get()));
        QCOMPARE(active(), QStringLiteral("Race"));
        QCOMPARE(sim->device(id)->received().size(), sent);

        // A row picked with the keys is selected: the same button applies it, and the mouse
        // takes it.
        rows->setFocus(Qt::TabFocusReason);
        QTest::keyClick(main->windowHandle(), Qt::Key_Down);
        QCOMPARE(rows->selectedItems().size(), 1);
        const QString picked = QConfigDirs::rowName(rows->selectedItems().first());
        target->setFocus(Qt::TabFocusReason);
        QTest::keyClick(main->windowHandle(), Qt::Key_Space);
        QTest::qWait(Clock::scaledMs(2000));
        QTRY_VERIFY(windowFree(main.get()));
        QCOMPARE(active(), picked);
        QVERIFY(sim->device(id)->received().size() > sent);
        QFile::remove(race);
    }

    // The settings page stays usable beside the open slide-in menu: a language picked there with the
    // language box reaches the menu's entries at once, both ways.
    void openMenuFollowsALanguagePickedBesideIt()
    {
        showWindow();
        main->on_TabChangeGlobalSet();
        QTRY_VERIFY(main->titleWidget()->menuButton()->isVisible());
        QTRY_VERIFY(windowFree(main.get()));
        QComboBox *box = main->mGlobalSetWidget->body()->languageBox();
        // The box's right end is beside the open menu.
        const QPoint boxEnd = box->mapTo(main.get(), QPoint(box->width() - 10, box->height() / 2));
        QStringList seen;
        int pick = 0;
        std::function<void()> openBox;
        const std::function<void()> next = [&] {
            QLeftMenuPop *menu = leftMenuPopInstance();
            if (!menu)
                return;
            seen << menu->homeButton()->text() + QLatin1Char('|') + menu->settingButton()->text();
            if (pick == 2) {
                clickOn(menu->exitButton());
                return;
            }
            openBox();
        };
        openBox = [&] {
            // A pick fades the page under a mask that takes the clicks while it shows (a click
            // during a fade is lost); on a busy machine it can outlast the pause after a pick.
            QCaroonMaskLabel *mask = caroonMaskInstance();
            if (mask && mask->isVisible()) {
                QTimer::singleShot(10, this, openBox);
                return;
            }
            QTest::mouseClick(main->windowHandle(), Qt::LeftButton, Qt::NoModifier, boxEnd);
            // A click on the list that soon after it opened would be taken for the opening one.
            QTimer::singleShot(QApplication::doubleClickInterval() + 200, this, [&] {
                QWidget *list = QApplication::activePopupWidget();
                auto *view = list ? list->findChild<QAbstractItemView *>() : nullptr;
                if (view) {
                    const QRect item = view->visualRect(view->model()->index(pick == 0 ? 0 : 1, 0));
                    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
                }
                ++pick;
                QTimer::singleShot(100, this, next);
            });
        };
        QTimer opened;
        opened.setInterval(5);
        connect(&opened, &QTimer::timeout, this, [&] {
            QLeftMenuPop *menu = leftMenuPopInstance();
            if (!menu || menu->width() < 300)
                return;
            opened.stop();
            next();
        });
        opened.start();
        clickOn(main->titleWidget()->menuButton());
        QTRY_VERIFY_WITH_TIMEOUT(!leftMenuPopInstance(), 10000);
        const QStringList expected{QStringLiteral("Home Page|Setting"), QStringLiteral("首页|设置"),
                                   QStringLiteral("Home Page|Setting")};
        QCOMPARE(seen, expected);
        QCOMPARE(box->currentIndex(), 1);
    }

    // "Start with the system" picked on the settings page, reached through the slide-in menu, under
    // a relative XDG_CONFIG_HOME: such a value is invalid and the desktop reads ~/.config, so the
    // entry goes there. It was written below the hub's current folder, where no desktop looks,
    // while the box showed "On".
    void startWithTheSystemUnderARelativeConfigHome()
    {
        QTemporaryDir cwd;
        QVERIFY(cwd.isValid());
        const QString before = QDir::currentPath();
        const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
        const QString entry = QDir::homePath() + QStringLiteral("/.config/autostart/")
            + QCoreApplication::applicationName() + QStringLiteral(".desktop");
        QFile::remove(entry);
        QVERIFY(QDir::setCurrent(cwd.path()));
        qputenv("XDG_CONFIG_HOME", "relative-config");
        const auto restore = qScopeGuard([&] {
            qputenv("XDG_CONFIG_HOME", configHome);
            QDir::setCurrent(before);
            QFile::remove(entry);
        });

        showWindow();
        // The slide-in menu runs modally: its entry is clicked from the event loop once it is out.
        QTimer opened;
        opened.setInterval(5);
        connect(&opened, &QTimer::timeout, this, [&] {
            QLeftMenuPop *menu = leftMenuPopInstance();
            if (!menu || menu->width() < 300)
                return;
            opened.stop();
            clickOn(menu->settingButton());
        });
        opened.start();
        clickOn(main->titleWidget()->menuButton());
        QTRY_VERIFY_WITH_TIMEOUT(!leftMenuPopInstance(), 10000);
        QTRY_VERIFY(main->pageContainer()->currentWidget() == main->mGlobalSetWidget.peek());
        QTRY_VERIFY(windowFree(main.get()));
        QComboBox *box = main->mGlobalSetWidget->body()->startBox();
        QCOMPARE(box->currentIndex(), 1);
        clickOn(box);
        QTRY_VERIFY(QApplication::activePopupWidget());
        // A click on the list that soon after it opened would be taken for the opening one.
        QTest::qWait(QApplication::doubleClickInterval() + 200);
        auto *view = QApplication::activePopupWidget()->findChild<QAbstractItemView *>();
        QVERIFY(view);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view->visualRect(view->model()->index(0, 0)).center());
        QTRY_VERIFY(!QApplication::activePopupWidget());

        QCOMPARE(box->currentIndex(), 0);
        QVERIFY(QFileInfo(entry).isFile());
        QCOMPARE(QDir(cwd.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        QSettings ini(appDirPath() + QStringLiteral("/data.ini"), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("system/OpenAutoStart")).toString(), QStringLiteral("true"));
        ini.remove(QStringLiteral("system/OpenAutoStart"));
    }

    // The open slide-in menu runs the window's height (less 5 pixels above and below) also when the
    // window system maximises the window under it and restores it (the title bar is inert while the
    // menu is open, but the desktop's own window menu and keys are not): it was left as tall as the
    // window had been when it opened, cut off below a restored window or short of a maximised one.
    // A change during the slide-in lands at the new height as well.
    void openMenuFollowsTheWindowsHeight()
    {
        showWindow();
        QWindow *window = main->windowHandle();
        const QSize normal = main->size();
        QVector<QRect> seen;
        bool done = false;
        QTimer opened;
        opened.setInterval(5);
        connect(&opened, &QTimer::timeout, this, [&] {
            QPointer<QLeftMenuPop> menu = leftMenuPopInstance();
            if (!menu || !menu->isVisible())
                return;
            opened.stop();
            // Maximised while it slides in.
            window->setWindowState(Qt::WindowMaximized);
            QTRY_VERIFY(main->isMaximized() && main->size() != normal);
            QTRY_VERIFY(menu && menu->width() == 300);
            seen << menu->geometry();
            window->setWindowState(Qt::WindowNoState);
            QTRY_VERIFY(!main->isMaximized() && main->size() == normal);
            QVERIFY(menu);
            seen << menu->geometry();
            window->setWindowState(Qt::WindowMaximized);
            QTRY_VERIFY(main->isMaximized() && main->size() != normal);
            QVERIFY(menu);
            seen << menu->geometry() << QRect(QPoint(), main->size());
            window->setWindowState(Qt::WindowNoState);
            QTRY_VERIFY(!main->isMaximized() && main->size() == normal);
            done = true;
            clickOn(menu->exitButton());
        });
        opened.start();
        clickOn(main->titleWidget()->menuButton());
        QTRY_VERIFY_WITH_TIMEOUT(!leftMenuPopInstance(), 10000);
        QVERIFY(done);
        QCOMPARE(seen.size(), 4);
        const int maximised = seen.at(3).height();
        QCOMPARE(seen.at(0), QRect(5, 5, 300, maximised - 10));
        QCOMPARE(seen.at(1), QRect(5, 5, 300, normal.height() - 10));
        QCOMPARE(seen.at(2), QRect(5, 5, 300, maximised - 10));
        QVERIFY(windowFree(main.get()));
    }

    // A macro renamed from its row on the keyboard page: a right click asks for the new name, the
    // user types it and presses Enter, and the file takes it. Enter with nothing typed is a
    // cancel, and a keyboard that leaves while the prompt is up leaves no prompt and no rename
    // behind once the name is entered.
    void enterConfirmsTheNamePrompt_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("unplug");
        QTest::addColumn<QString>("after");
        QTest::newRow("a new name") << QStringLiteral("Blast") << false << QStringLiteral("Blast");
        QTest::newRow("nothing typed") << QString() << false << QStringLiteral("Fire");
        QTest::newRow("keyboard leaves under the prompt") << QStringLiteral("Blast") << true << QStringLiteral("Fire");
    }

    void enterConfirmsTheNamePrompt()
    {
        QFETCH(QString, typed);
        QFETCH(bool, unplug);
        QFETCH(QString, after);
        const QString product = QStringLiteral("PRD1");
        quint32 id = 0;
        QPointer<QMacro_Item> row;
        openMacroRow(product, QStringLiteral("Fire"), &id, &row);
        QVERIFY(row);

        ModalAnswerer answerer;
        bool promptEmpty = false;
        bool leftOpen = false;
        // The prompt is one dialog for the whole run: the check below must end with this case, or
        // it fires under the next case's prompt, cancels it and writes to a flag long gone.
        QObject caseScope;
        answerer.forClass("Vortan::QInputDialog").run([&](QWidget *dialog) {
            auto *prompt = static_cast<Vortan::QInputDialog *>(dialog);
            promptEmpty = prompt->inputEdit()->text().isEmpty();
            if (unplug) {
                sim->unplug(id);
                QTRY_COMPARE(currentPage(), PageDeviceList);
            }
            // The user clicks into the field, types and presses Enter.
            typeInto(dialog, prompt->inputEdit(), typed);
            QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
            // A prompt that Enter left open is cancelled, so the road ends and tells.
            QTimer::singleShot(2000, &caseScope, [dialog = QPointer<QWidget>(dialog), &leftOpen] {
                if (!dialog || !dialog->isVisible())
                    return;
                leftOpen = true;
                dialog->findChild<QPushButton *>(QStringLiteral("But_Concel"))->click();
            });
        });
        mouseOn(row, QEvent::MouseButtonPress, Qt::RightButton, QPoint(40, 10));
        mouseOn(row, QEvent::MouseButtonRelease, Qt::RightButton, QPoint(40, 10));
        QTRY_VERIFY(answerer.acted());
        QTRY_VERIFY_WITH_TIMEOUT(!Vortan::QInputDialog::instance()->isVisible(), 5000);
        QVERIFY2(!leftOpen, "Enter left the prompt open");
        QVERIFY(promptEmpty);
        QCOMPARE(Vortan::QInputDialog::instance()->inputEdit()->text(), typed);

        const QString folder = macroFolder(product);
        QTRY_VERIFY(QFileInfo::exists(folder + QLatin1Char('/') + after + QStringLiteral(".bin")));
        if (after != QLatin1String("Fire"))
            QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/Fire.bin")));
        else
            QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/Blast.bin")));
        if (row)
            QCOMPARE(row->liftText(), after);
        QTRY_VERIFY(windowFree(main.get()));
        QCOMPARE(currentPage(), unplug ? PageDeviceList : PageKeyboard);
    }

    // The hub quit from the tray's menu while a name prompt is up: the prompt ends, and what was
    // typed into it is no name the user gave. Neither the macro is renamed nor a configuration
    // added. (Last: the quit ends the event loops of this process too, and is taken back.)
    void quitUnderANamePromptChangesNoFile_data()
    {
        QTest::addColumn<bool>("macro");
        QTest::newRow("macro rename") << true;
        QTest::newRow("new configuration") << false;
    }

    void quitUnderANamePromptChangesNoFile()
    {
        QFETCH(bool, macro);
        quint32 id = 0;
        QPointer<QMacro_Item> row;
        QPointer<QConfigDirs> panel;
        QStringList filesBefore;
        if (macro) {
            openMacroRow(QStringLiteral("PRD1"), QStringLiteral("Fire"), &id, &row);
            QVERIFY(row);
        } else {
            openConfigPanel(&id, &panel);
            filesBefore = configFiles();
        }
        QSignalSpy closing(main.get(), &MainWidget::W_Close);
        ModalAnswerer answerer;
        answerer.forClass(macro ? "Vortan::QInputDialog" : "QInputDialogCopy").run([&](QWidget *dialog) {
            typeInto(dialog, dialog->findChild<QLineEdit *>(QStringLiteral("InputEdit")), QStringLiteral("Half"));
            // The tray menu's last entry ends the hub.
            QMenu *menu = trayIconInstance()->menu();
            menu->actions().last()->trigger();
        });
        if (macro) {
            mouseOn(row, QEvent::MouseButtonPress, Qt::RightButton, QPoint(40, 10));
            mouseOn(row, QEvent::MouseButtonRelease, Qt::RightButton, QPoint(40, 10));
        } else {
            clickOn(panel->findChild<QPushButton *>(QStringLiteral("But_AddFile")));
        }
        QTRY_VERIFY(answerer.acted());
        QCOMPARE(closing.count(), 1);
        // The hub's own loop would end now, and the process with it, the kept prompt included;
        // this process goes on with the quit taken back.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        delete Vortan::QInputDialog::instance();
        delete trayIconInstance();

        if (macro) {
            const QString folder = macroFolder(QStringLiteral("PRD1"));
            QVERIFY(QFileInfo::exists(folder + QStringLiteral("/Fire.bin")));
            QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/Half.bin")));
            if (row)
                QCOMPARE(row->liftText(), QStringLiteral("Fire"));
        } else {
            QCOMPARE(configFiles(), filesBefore);
            QVERIFY(panel);
            for (int i = 0; i < panel->fileList()->count(); ++i)
                QVERIFY(panel->fileList()->item(i)->text() != QLatin1String("Half"));
        }
    }
};

VORTAN_TEST_MAIN(TestFrameUse)
#include "tst_frameuse.moc"
