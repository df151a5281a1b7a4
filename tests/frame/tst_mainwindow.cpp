/*
 * Drives a complete MainWidget: its five pages and their order, the backdrop shadow, the calls the
 * device layer makes, shutdown, the saved language, page switching for the macro editor, the busy
 * state, DPI buttons, resizing, dragging and double-clicking the frameless title, the minimise and
 * restore flight, the left menu, closing and the tray. init saves English and loads it before
 * building a fresh window for each test. cleanup deletes that window, sets the tray override back
 * to 0 and removes data.ini. initTestCase sets the clock scale to 0.01 so the hub's timed waits
 * pass quickly, and registers the animation state type that flights records.
 */
#include "TestSupport.h"

#include "base/CommonHelpers.h"
#include "BackdropShadow.h"
#include "InerWidget.h"
#include "base/KeepBusyGuard.h"
#include "MainWidget.h"
#include "QLR_PopWidget.h"
#include "QAnimationEffectsLable.h"
#include "QGlobalSetWidget.h"
#include "QLeftMenuPop.h"
#include "QMaskGrayLabel.h"
#include "QTitleWin.h"
#include "QWaitingAnimationDlg.h"
#include "base/QXM_Process.h"
#include "TrayIcon.h"
#include "platform/Clock.h"
#include "platform/TrayAvailability.h"

#include "device/HID_API.h"
#include "device/files/QJsonConfing.h"
#include "macros/QEditPage.h"
#include "pages/QDpiEditPage.h"
#include "pages/QLStyleKeybordTabWidget.h"
#include "pages/QLStyleMouseTabWidget.h"

#include <QDialog>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QMenu>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>

class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestSupport::TestInstall> install;
    // The window under test, rebuilt by init and deleted by cleanup; tests that need a window
    // built another way reset it themselves.
    std::unique_ptr<MainWidget> w;

    // An invalid QVariant removes the key, which the "absent" row of savedLanguageAtConstruction
    // uses.
    void setSavedLanguage(const QVariant &index)
    {
        QSettings ini(appDirPath() + QStringLiteral("/data.ini"), QSettings::IniFormat);
        if (index.isValid())
            ini.setValue(QStringLiteral("system/Languageindex"), index);
        else
            ini.remove(QStringLiteral("system/Languageindex"));
        ini.sync();
    }

    QString logText()
    {
        QFile f(appDirPath() + QStringLiteral("/Log.txt"));
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        return QString::fromUtf8(f.readAll());
    }

    // Counts how many times the flying snapshot starts.
    int flights(const std::function<void()> &action)
    {
        // Spies on the state changes of the shared animation and counts the changes to Running.
        // The 30 ms wait lets starts that are queued after the action also be recorded.
        QSignalSpy spy(animationEffectsInstance()->animation(), &QAbstractAnimation::stateChanged);
        action();
        QTest::qWait(30);
        int started = 0;
        for (const auto &args : spy)
            if (args.at(0).value<QAbstractAnimation::State>() == QAbstractAnimation::Running)
                ++started;
        return started;
    }

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall(
            {QStringLiteral("LingualDir"), QStringLiteral("SysBuild.ini")}));
        QVERIFY(install->isValid());
        // At 0.01 the hub's timed waits last a hundredth of their nominal length.
        Clock::setScale(0.01);
        // 0 reports no system tray, as the "no tray" row of closeToTrayHidesOnlyWithATray uses; 1
        // reports one.
        TrayAvailability::setOverride(0);
        // QSignalSpy can only store the stateChanged argument once its type is registered.
        qRegisterMetaType<QAbstractAnimation::State>();
    }

    void init()
    {
        // English is both saved and loaded before the window is built, so the English texts
        // checked below (tray menu, titles) are what it shows.
        setSavedLanguage(1);
        languageTableInstance()->setLanguage(1);
        w.reset(new MainWidget);
    }

    void cleanup()
    {
        // The window goes first, then the override and data.ini are reset for the next test.
        w.reset();
        TrayAvailability::setOverride(0);
        QFile::remove(appDirPath() + QStringLiteral("/data.ini"));
    }

    void constructionBuildsFivePagesInOrder()
    {
        // The pages sit in one tab widget whose tab bar is hidden, so only code switches between
        // them.
        QTabWidget *tabs = w->pageContainer();
        QCOMPARE(tabs->count(), 5);
        const QStringList texts{"HIDAPI", "MouseTabWidget", "KeybordTabWidget", "GlobalSetWidget",
                                "EditkeysDefinition"};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(tabs->tabText(i), texts.at(i));
        // Reached through the window's pointers, each page is built at its own index.
        const QList<QWidget *> pages{w->mHID_API, w->mMouseTabWidget, w->mKeybordTabWidget, w->mGlobalSetWidget,
                                     w->mEditPage};
        QCOMPARE(tabs->count(), 5);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(tabs->widget(i), pages.at(i));
        QCOMPARE(tabs->widget(0), static_cast<QWidget *>(w->mHID_API));
        QCOMPARE(tabs->widget(1), static_cast<QWidget *>(w->mMouseTabWidget));
        QCOMPARE(tabs->widget(2), static_cast<QWidget *>(w->mKeybordTabWidget));
        QCOMPARE(tabs->widget(3), static_cast<QWidget *>(w->mGlobalSetWidget));
        QCOMPARE(tabs->widget(4), static_cast<QWidget *>(w->mEditPage));
        QCOMPARE(tabs->currentIndex(), 0);
        // At start the device list is both the current page and the last page.
        QCOMPARE(w->mLastPage, static_cast<QWidget *>(w->mHID_API));
        QVERIFY(tabs->tabBar()->isHidden());
        QCOMPARE(GETMAININSTANCE(), w.get());
        QCOMPARE(GETUSBINSTANCE(), w->mHID_API);
        QCOMPARE(keyboardPageInstance(), w->mKeybordTabWidget);
        QCOMPARE(editPageInstance(), w->mEditPage);
        QVERIFY(w->dpiEditPage());
        QCOMPARE(w->windowTitle(), QStringLiteral("VORTAN HUB"));
        QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(w->testAttribute(Qt::WA_TranslucentBackground));
        QCOMPARE(w->titleWidget()->height(), 45);
        // A new window starts with device kind 2, no product name and no busy hold.
        QCOMPARE(w->mDeviceKind, uchar(2));
        QVERIFY(w->ProductName.isEmpty());
        QVERIFY(!w->mKeepBusy);
        // The grey mask exists from the start, hidden, as a child of the backdrop.
        QVERIFY(w->mMaskGrayLabel && w->mMaskGrayLabel->isHidden());
        QCOMPARE(w->mMaskGrayLabel->parentWidget(), w->backdrop());
        // The shipped build switch hides the version text.
        QVERIFY(w->titleWidget()->versionLabel()->text().isEmpty());
        // No tray icon shows while the override reports no tray.
        QVERIFY(!trayIconInstance()->systemTrayIcon()->isVisible());
    }

    void backdropCastsItsShadow()
    {
        // The shadow rings the backdrop in the window's margin: opaque black right next to it,
        // fading outwards; the backdrop itself carries no effect, so a page's repaint never re-blurs
        // the window.
        w->resize(1100, 904);
        // 1100 by 904 is also the window's default size, as aTitleDragCutShort checks.
        QVERIFY(!w->backdrop()->graphicsEffect());
        QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const QRect backdrop = w->backdrop()->geometry();
        QVERIFY(backdrop.left() > 0);
        // The pixel just left of the backdrop, at its vertical middle, must be shadow: some alpha
        // and a red of 0.
        const QRgb beside = image.pixel(backdrop.left() - 1, backdrop.center().y());
        QVERIFY2(qAlpha(beside) > 0, "no shadow beside the backdrop");
        QCOMPARE(qRed(beside), 0);
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0); // nothing beyond the rounded corner's shadow
    }

    void backdropShadowIsQtsDropShadow()
    {
        // The shadow is pieced together from a small panel's; it must match what Qt's drop-shadow
        // effect draws for the whole panel, corners, edges and inside, for even and odd sides and
        // for one too small to piece together.
        for (const QSize size : {QSize(320, 210), QSize(333, 201), QSize(40, 30)}) {
            // Radius 10 and blur 8 match the rounded rectangle and the blur radius of the
            // reference effect built below.
            BackdropShadow shadow(10, 8);
            const int m = shadow.margin();
            // Both images are the panel plus the shadow's margin on every side, with the panel
            // drawn at (m, m).
            QImage made(size.width() + 2 * m, size.height() + 2 * m, QImage::Format_ARGB32_Premultiplied);
            made.fill(Qt::transparent);
            {
                QPainter painter(&made);
                shadow.paint(painter, QRect(QPoint(m, m), size));
            }
            QImage expected(size.width() + 2 * m, size.height() + 2 * m, QImage::Format_ARGB32_Premultiplied);
            expected.fill(Qt::transparent);
            QGraphicsScene scene;
            QPainterPath path;
            path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 10, 10);
            auto *panel = new QGraphicsPathItem(path);
            panel->setPen(Qt::NoPen);
            panel->setBrush(QColor(0, 1, 2));
            auto *effect = new QGraphicsDropShadowEffect;
            effect->setOffset(0, 0);
            effect->setColor(Qt::black);
            effect->setBlurRadius(8);
            panel->setGraphicsEffect(effect);
            scene.addItem(panel);
            // The scene's source starts at (-m, -m), so the panel at the scene origin lands at (m,
            // m), as in the painted image.
            const QRectF source(-m, -m, expected.width(), expected.height());
            scene.setSceneRect(source);
            {
                QPainter painter(&expected);
                scene.render(&painter, QRectF(expected.rect()), source);
            }
            QCOMPARE(made.size(), expected.size());
            int worst = 0;
            QPoint at;
            for (int y = 0; y < made.height(); ++y) {
                for (int x = 0; x < made.width(); ++x) {
                    const QRgb a = made.pixel(x, y), b = expected.pixel(x, y);
                    // A pixel's difference is the larger of its alpha and red differences; the
                    // worst over the image may be at most 2, and the failure message gives the
                    // size and where the worst pixel lies.
                    const int d = qMax(qAbs(qAlpha(a) - qAlpha(b)), qAbs(qRed(a) - qRed(b)));
                    if (d > worst) {
                        worst = d;
                        at = QPoint(x, y);
                    }
                }
            }
            QVERIFY2(worst <= 2, qPrintable(QStringLiteral("%1x%2: off by %3 at %4,%5")
                                                .arg(size.width()).arg(size.height()).arg(worst)
                                                .arg(at.x()).arg(at.y())));
            // The panel's inside must be fully opaque.
            QVERIFY(qAlpha(made.pixel(m + size.width() / 2, m + size.height() / 2)) == 255);
        }
    }

    void deviceLayerReachesTheWindow()
    {
        // Device threads reach the window by queued calls by name: a renamed or non-invokable member
        // would drop their messages silently.
        const QMetaObject *meta = w->metaObject();
        // Calls by name are looked up through the meta-object, so these signatures are checked
        // exactly as the device threads name them.
        QVERIFY(meta->indexOfMethod("showMessageBox(QColor,QString,bool)") >= 0);
        for (const char *slot : {"on_CloroMessgBox(QString)", "on_ErrorMessgeBox(bool,int)",
                                 "on_Show_busy_Status()", "on_Hide_busy_Status()"})
            QVERIFY2(meta->indexOfSlot(slot) >= 0, slot);
        // The mouse commands' results come up as the bottom-right notice.
        emit w->mHID_API->PopMessage(QStringLiteral("Mouse"), QStringLiteral("failed"));
        QVERIFY(QLR_PopWidget::current());
        QCOMPARE(QLR_PopWidget::current()->title(), QStringLiteral("Mouse"));
        QCOMPARE(QLR_PopWidget::current()->text(), QStringLiteral("failed"));
    }

    void shutDownEndsPagesThenClearsTheInstance()
    {
        // QPointers become null once their widget is deleted, which is how the checks below see
        // that the pages are gone.
        QPointer<HID_API> list = w->mHID_API;
        QPointer<QEditPage> editor = w->mEditPage;
        // Deleting the window must delete the pages and clear the global instance getters.
        w.reset();
        QVERIFY(!list);
        QVERIFY(!editor);
        QVERIFY(!GETMAININSTANCE());
        QVERIFY(!GETUSBINSTANCE());
        QVERIFY(!keyboardPageInstance());
    }

    // While the container deletes the pages, a page's destructor that asks the window for a page
    // finds it alive or finds none: never one already deleted.
    void pageDestructorsMeetNoDeletedPage()
    {
        MainWidget *window = w.get();
        const QList<QPointer<QWidget>> pages{w->mHID_API, w->mMouseTabWidget, w->mKeybordTabWidget,
                                             w->mGlobalSetWidget, w->mEditPage};
        QStringList dangling;
        for (const QPointer<QWidget> &page : pages) {
            // Each probe is a child of its page, so it is destroyed with the page, and its handler
            // runs while the window is still part way through deleting the pages.
            auto *probe = new QObject(page.data());
            // The page's name is captured at connect time, because the page is already being
            // destroyed when the handler runs.
            connect(probe, &QObject::destroyed, [&dangling, &pages, window, name = page->objectName()] {
                const QList<QWidget *> held{window->mHID_API, window->mMouseTabWidget, window->mKeybordTabWidget,
                                            window->mGlobalSetWidget, window->mEditPage, window->mLastPage};
                for (QWidget *p : held) {
                    // A destroyed page's QPointer reads null and so matches nothing: a non-null
                    // pointer the window still holds that matches no live page points at a deleted
                    // page.
                    const bool alive = std::any_of(pages.begin(), pages.end(),
                                                   [p](const QPointer<QWidget> &q) { return q.data() == p; });
                    if (p && !alive)
                        dangling << name;
                }
            });
        }
        w.reset();
        QVERIFY2(dangling.isEmpty(), qPrintable(dangling.join(QStringLiteral(", "))));
    }

    void savedLanguageAtConstruction_data()
    {
        QTest::addColumn<QVariant>("saved");
        QTest::addColumn<QString>("text1");
        QTest::newRow("English") << QVariant(1) << QStringLiteral("affirm");
        QTest::newRow("256 is Chinese (low byte)") << QVariant(256) << QStringLiteral("确定");
        QTest::newRow("absent is Chinese") << QVariant() << QStringLiteral("确定");
        // An index that names no language falls back to Chinese, with a log line: the window
        // never comes up with every text blank.
        QTest::newRow("2 is Chinese") << QVariant(2) << QStringLiteral("确定");
        QTest::newRow("999 is Chinese") << QVariant(999) << QStringLiteral("确定");
        QTest::newRow("a text is Chinese") << QVariant(QStringLiteral("abc")) << QStringLiteral("确定");
    }

    void savedLanguageAtConstruction()
    {
        QFETCH(QVariant, saved);
        QFETCH(QString, text1);
        // The old window is deleted first, so the new one reads the setting just saved.
        w.reset();
        setSavedLanguage(saved);
        // A fresh hub's first lookup loads the saved language.
        languageTableInstance()->setLanguage(uchar(saved.toUInt()));
        w.reset(new MainWidget);
        QCOMPARE(w->textById(1), text1);
        // Only an absent key, 1 or 256 count as naming a language; every other saved value must
        // produce the log line with the value as saved.
        const bool named = !saved.isValid() || saved.toUInt() == 1 || saved.toUInt() == 256;
        QCOMPARE(logText().contains(QStringLiteral("Languageindex \"%1\" names no language").arg(saved.toString())), !named);
    }

    void languageSwitchEmitsLangualChangeAndKeepsTrayMenu()
    {
        QMenu *menu = trayIconInstance()->menu();
        // The tray menu has two entries, both in English after init.
        QCOMPARE(menu->actions().size(), 2);
        QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("Drive App"));
        QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("exit setup"));
        QSignalSpy langual(w.get(), &MainWidget::LangualChange);
        QSignalSpy table(languageTableInstance(), &QXM_Process::LanguageChange);
        // The window's own switch emits its LangualChange once and the table's LanguageChange not
        // at all; after the switch to Chinese the tray's exit entry still reads "exit setup".
        w->on_setLanuage(0);
        QCOMPARE(langual.count(), 1);
        QCOMPARE(table.count(), 0);
        QCOMPARE(w->textById(1), QStringLiteral("确定"));
        QCOMPARE(menu->actions().at(1)->text(), QStringLiteral("exit setup"));
    }

    void macroEditorReturnsToThePageItWasOpenedFrom()
    {
        QTabWidget *tabs = w->pageContainer();
        // Opening the mouse page sets kind 1 and the product name, but mLastPage stays the device
        // list.
        w->toMouseEditPage(QStringLiteral("PRM1"));
        QCOMPARE(tabs->currentIndex(), 1);
        QCOMPARE(w->mDeviceKind, uchar(1));
        QCOMPARE(w->ProductName, QStringLiteral("PRM1"));
        QCOMPARE(w->mLastPage, static_cast<QWidget *>(w->mHID_API));
        // The keyboard page right after the mouse page still gets kind 2.
        w->toKeybordEditPage(QStringLiteral("PRD1"));
        QCOMPARE(tabs->currentIndex(), 2);
        QCOMPARE(w->mDeviceKind, uchar(2));
        QCOMPARE(w->mLastPage, static_cast<QWidget *>(w->mHID_API));

        // The editor opened from the keyboard page records it as the last page, and quitPage
        // returns there.
        w->on_TabChangeEditkeysDefinition(QStringLiteral("m1"));
        QCOMPARE(tabs->currentIndex(), 4);
        QCOMPARE(w->mLastPage, static_cast<QWidget *>(w->mKeybordTabWidget));
        emit w->mEditPage->quitPage();
        QCOMPARE(tabs->currentIndex(), 2);

        // Moving to settings leaves mLastPage at the keyboard page; moving to the device list then
        // sets it to settings. Closing the device from the keyboard page returns to the list and
        // records the keyboard page.
        w->on_TabChangeGlobalSet();
        QCOMPARE(tabs->currentIndex(), 3);
        QCOMPARE(w->mLastPage, static_cast<QWidget *>(w->mKeybordTabWidget));
        w->on_TabChangeHID_API();
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(w->mLastPage, static_cast<QWidget *>(w->mGlobalSetWidget));
        w->toKeybordEditPage(QStringLiteral("PRD1"));
        emit w->mHID_API->CLosingUsb();
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(w->mLastPage, static_cast<QWidget *>(w->mKeybordTabWidget));
    }

    void editorReadsTheMacroOnlyWhenAsked()
    {
        w->ProductName = QStringLiteral("PRD1");
        QVERIFY(QDir().mkpath(w->macroDirPath()));
        const QByteArray name("m1");
        // The macro record is a length byte, the name, then four data bytes.
        QVector<uchar> bytes{uchar(name.size())};
        for (char c : name)
            bytes << uchar(c);
        bytes << 0x10 << 0x00 << 0x0A << 0x04;
        QVERIFY(QJsonConfing().writeMacroFile(QStringLiteral("m1"), QJsonConfing::encodeMdfData(bytes), 1, 3));
        // The editor is told "new macro" (an empty buffer) only when the file is missing.
        QSignalSpy newMacro(w->mEditPage, &QEditPage::EditSeveAction);
        // With true, EditSeveAction is emitted only when the macro file is missing; without true,
        // not even then.
        w->on_TabChangeEditkeysDefinition(QStringLiteral("m1"), true);
        QCOMPARE(newMacro.count(), 0);
        QCOMPARE(w->pageContainer()->currentIndex(), 4);
        w->on_TabChangeEditkeysDefinition(QStringLiteral("missing"), true);
        QCOMPARE(newMacro.count(), 1);
        w->on_TabChangeEditkeysDefinition(QStringLiteral("missing"));
        QCOMPARE(newMacro.count(), 1);
    }

    void keyboardOpenLogsAndRespectsKeepBusy()
    {
        QFile::remove(appDirPath() + QStringLiteral("/Log.txt"));
        {
            // While the guard lives, mKeepBusy is set and on_Hide_busy_Status leaves the waiting
            // dialog up; once the guard is gone, the same call removes the dialog and hides the
            // mask.
            KeepBusyGuard guard(w.get());
            QVERIFY(w->mKeepBusy);
            w->toKeybordEditPage(QStringLiteral("PRD2"));
            QVERIFY(w->mMaskGrayLabel->isVisibleTo(w.get()));
            QVERIFY(w->mWaitingAnimationDlg);
            w->on_Hide_busy_Status();
            QVERIFY(w->mWaitingAnimationDlg);
        }
        QVERIFY(!w->mKeepBusy);
        w->on_Hide_busy_Status();
        QVERIFY(!w->mWaitingAnimationDlg);
        QVERIFY(!w->mMaskGrayLabel->isVisibleTo(w.get()));
        const QString log = logText();
        // The log must hold a line for the keyboard page's setup, with the product name, and one
        // for hiding the busy state.
        QVERIFY(log.contains(
            QStringLiteral("MainWidget  477 mKeybordTabWidget->SetconfigUi(ProductName);PRD2   ")));
        QVERIFY(log.contains(QStringLiteral("MainWidget  482 on_Hide_busy_Status   ")));
    }

    void dpiButtonsAreCheckedById()
    {
        QDpiEditPage *dpi = w->dpiEditPage();
        QRadioButton r125, r1000, lod1;
        // Buttons are checked by their id in the group: 125 and 1000 for the report rate, 1 for
        // lift-off.
        dpi->ReportButtons.addButton(&r125, 125);
        dpi->ReportButtons.addButton(&r1000, 1000);
        dpi->LodButtons.addButton(&lod1, 1);
        w->setDpiPageRateButton(1000);
        QVERIFY(r1000.isChecked());
        w->setDpiPageRateButton(7); // no such button: nothing changes
        QVERIFY(r1000.isChecked());
        w->setDpiPageLiftButton(1);
        QVERIFY(lod1.isChecked());
        // The local buttons are taken out of the groups before they go out of scope.
        dpi->ReportButtons.removeButton(&r125);
        dpi->ReportButtons.removeButton(&r1000);
        dpi->LodButtons.removeButton(&lod1);
    }

    void resizeActsOnlyOnNormalAndMaximised_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        // on_Resize toggles normal and maximised; full screen stays as it is.
        QTest::newRow("normal") << int(Qt::WindowNoState) << int(Qt::WindowMaximized);
        QTest::newRow("maximised") << int(Qt::WindowMaximized) << int(Qt::WindowNoState);
        QTest::newRow("full screen") << int(Qt::WindowFullScreen) << int(Qt::WindowFullScreen);
    }

    void resizeActsOnlyOnNormalAndMaximised()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        w->show();
        w->setWindowState(Qt::WindowStates(before));
        QCOMPARE(int(w->windowState()), before);
        w->on_Resize(true);
        QCOMPARE(int(w->windowState()), after);
    }

    void resizeLeavesMinimisedAlone()
    {
        w->show();
        // A minimised window is left minimised by on_Resize.
        w->on_min();
        QVERIFY(w->isMinimized());
        w->on_Resize(false);
        QVERIFY(w->isMinimized());
    }

    void titleDoubleClickTogglesMaximised()
    {
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QWidget *area = w->titleWidget()->titleArea();
        // A double click on the title area toggles maximised, and the max button's checked state
        // follows the window.
        QTest::mouseDClick(area, Qt::LeftButton, Qt::NoModifier, QPoint(400, 20));
        QVERIFY(w->isMaximized());
        QVERIFY(w->titleWidget()->maxButton()->isChecked());
        QTest::mouseDClick(area, Qt::LeftButton, Qt::NoModifier, QPoint(400, 20));
        QVERIFY(!w->isMaximized());
        QVERIFY(!w->titleWidget()->maxButton()->isChecked());
    }

    void dragMovesOnlyANormalWindow()
    {
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QWidget *area = w->titleWidget()->titleArea();
        const QPoint start = w->pos();
        // A press on a normal window starts a drag and the release ends it; a maximised window
        // never starts one. start is never compared.
        QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, QPoint(400, 20));
        QVERIFY(w->titleWidget()->isDragging());
        QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, QPoint(400, 20));
        QVERIFY(!w->titleWidget()->isDragging());
        w->showMaximized();
        QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, QPoint(400, 20));
        QVERIFY(!w->titleWidget()->isDragging());
        QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, QPoint(400, 20));
        Q_UNUSED(start);
    }

    // A title drag whose release never comes: the window is minimised with the button held (the
    // window system drops the grab), or a modal dialog opens under the drag and takes the release.
    // Afterwards a drag with the right button on the title must not move the window from the old
    // press.
    void aTitleDragCutShort_data()
    {
        QTest::addColumn<bool>("minimise");
        QTest::newRow("window minimised") << true;
        QTest::newRow("modal dialog took the release") << false;
    }

    void aTitleDragCutShort()
    {
        QFETCH(bool, minimise);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QCOMPARE(w->size(), QSize(1100, 904));
        QWindow *window = w->windowHandle();
        // Events go to the QWindow, so the title point is mapped into the window's coordinates.
        const QPoint at = w->titleWidget()->titleArea()->mapTo(w.get(), QPoint(400, 20));
        const QPoint start = w->pos();
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseMove(window, at + QPoint(30, 20));
        // QTRY_COMPARE, because the move can arrive after the mouse event has returned.
        QTRY_COMPARE(w->pos(), start + QPoint(30, 20));
        const QPoint dragged = w->pos();

        if (minimise) {
            w->setWindowState(Qt::WindowMinimized);
            QTRY_VERIFY(w->isMinimized());
            QCoreApplication::processEvents();
            // The release goes to a different window, so the hub never sees it.
            QWindow other;
            other.setGeometry(0, 0, 50, 50);
            other.show();
            QTest::mouseRelease(&other, Qt::LeftButton, Qt::NoModifier, QPoint(25, 25));
            w->setWindowState(Qt::WindowNoState);
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w.get()));
            // Waits until the restore flight has finished and the snapshot is hidden.
            QTRY_VERIFY(!animationEffectsInstance()->isVisible());
        } else {
            QDialog dialog;
            dialog.setModal(true);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            // The release is sent while the modal dialog is up, so the window does not get it.
            QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at);
            dialog.hide();
            QCoreApplication::processEvents();
        }
        // Neither lost release may have moved the window.
        QCOMPARE(w->pos(), dragged);

        const QPoint press = w->titleWidget()->titleArea()->mapTo(w.get(), QPoint(500, 20));
        // A right-button drag on the title must not move the window, so no press left over from
        // the cut-short drag may still be active.
        QTest::mousePress(window, Qt::RightButton, Qt::NoModifier, press);
        QTest::mouseMove(window, press + QPoint(60, 40));
        QTest::mouseRelease(window, Qt::RightButton, Qt::NoModifier, press + QPoint(60, 40));
        QCoreApplication::processEvents();
        QCOMPARE(w->pos(), dragged);
        QVERIFY(!w->titleWidget()->isDragging());

        // A plain left drag still moves it (the window follows the pointer, so the release comes
        // where the press was in the window).
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, press);
        QTest::mouseMove(window, press + QPoint(-20, 10));
        QTRY_COMPARE(w->pos(), dragged + QPoint(-20, 10));
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, press);
        QVERIFY(!w->titleWidget()->isDragging());
        QCOMPARE(w->pos(), dragged + QPoint(-20, 10));
    }

    void systemMinimiseAndRestorePlayOneFlightEach()
    {
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // Each state change of the window is expected to emit W_Change at least once.
        QSignalSpy change(w.get(), &MainWidget::W_Change);
        // A minimise the hub did not start is the window system's: one flight.
        QCOMPARE(flights([&] { w->setWindowState(Qt::WindowMinimized); }), 1);
        // Minimise and restore use two distinct animation modes, 6 and 5.
        QCOMPARE(animationEffectsInstance()->mAnimationMode, uchar(6));
        QVERIFY(change.count() >= 1);
        // The restore flight, then the window shown.
        QCOMPARE(flights([&] {
                     w->setWindowState(Qt::WindowNoState);
                     // The wait inside the action lets the restore flight start before the count
                     // is taken.
                     QTest::qWait(100);
                 }),
                 1);
        QCOMPARE(animationEffectsInstance()->mAnimationMode, uchar(5));
        QVERIFY(w->isVisible());
        QVERIFY(!w->isMinimized());
        // The hub's own minimise is recognised: still one flight, not two.
        QCOMPARE(flights([&] { w->on_min(); }), 1);
        QVERIFY(w->isMinimized());
    }

    void openMenuSilencesTitleBarAndSystemCommands()
    {
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QSignalSpy quit(w.get(), &MainWidget::W_Close);
        bool checked = false;
        int menuFlights = -1;
        // The menu button's click returns only once the menu has closed, so these checks run from
        // a timer while the menu is open. The clicks on close and minimise must do nothing, a
        // minimise by the window system must start no flight, and the exit button then closes the
        // menu.
        QTimer::singleShot(50, [&] {
            QLeftMenuPop *menu = leftMenuPopInstance();
            QVERIFY(menu);
            QVERIFY(menu->isVisible());
            QCOMPARE(menu->parentWidget(), static_cast<QWidget *>(w.get()));
            w->titleWidget()->closeButton()->click();
            w->titleWidget()->minButton()->click();
            menuFlights = flights([&] { w->setWindowState(Qt::WindowMinimized); });
            w->setWindowState(Qt::WindowNoState);
            QTest::qWait(30);
            checked = true;
            menu->exitButton()->click();
        });
        w->titleWidget()->menuButton()->click();
        QVERIFY(checked);
        QCOMPARE(menuFlights, 0);
        QCOMPARE(quit.count(), 0);
        QVERIFY(!leftMenuPopInstance());
        QVERIFY(w->isVisible());
    }

    void menuEntriesSwitchPages()
    {
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // Each menu entry is clicked from a timer while the menu is open. Settings opens page 3,
        // home opens page 0 and records settings as the last page, and the menu instance is
        // cleared once it closes.
        QTimer::singleShot(50, [&] { leftMenuPopInstance()->settingButton()->click(); });
        w->titleWidget()->menuButton()->click();
        QCOMPARE(w->pageContainer()->currentIndex(), 3);
        QTimer::singleShot(50, [&] { leftMenuPopInstance()->homeButton()->click(); });
        w->titleWidget()->menuButton()->click();
        QCOMPARE(w->pageContainer()->currentIndex(), 0);
        QCOMPARE(w->mLastPage, static_cast<QWidget *>(w->mGlobalSetWidget));
        QVERIFY(!leftMenuPopInstance());
    }

    void titleCloseEmitsWCloseOnceAndCloses()
    {
        w->show();
        QSignalSpy quit(w.get(), &MainWidget::W_Close);
        // A second on_quit emits no second W_Close.
        w->on_quit();
        w->on_quit();
        QCOMPARE(quit.count(), 1);
        QTRY_VERIFY(!w->isVisible());
        // Closing again (the window system) does not emit it a second time.
        w->close();
        QCOMPARE(quit.count(), 1);
    }

    void closeToTrayHidesOnlyWithATray_data()
    {
        QTest::addColumn<int>("tray");
        QTest::newRow("tray") << 1;
        QTest::newRow("no tray") << 0;
    }

    void closeToTrayHidesOnlyWithATray()
    {
        QFETCH(int, tray);
        TrayAvailability::setOverride(tray);
        w->show();
        // With close-to-tray on, on_quit emits no W_Close in either row.
        w->mGlobalSetWidget->body()->closeToTray = true;
        QSignalSpy quit(w.get(), &MainWidget::W_Close);
        w->on_quit();
        QTest::qWait(50);
        QCOMPARE(quit.count(), 0);
        if (tray) {
            QVERIFY(!w->isVisible());
            QVERIFY(trayIconInstance()->systemTrayIcon()->isVisible());
            // A click on the tray icon brings it back.
            trayIconInstance()->iconIsActived(QSystemTrayIcon::Trigger);
            QVERIFY(w->isVisible());
            // Hides the tray icon again before the next test.
            trayIconInstance()->setVisible(false);
        } else {
            // Never hidden where nothing could bring it back.
            QVERIFY(w->isVisible());
            QVERIFY(w->isMinimized());
        }
    }

    void trayExitEmitsWCloseAndEndsTheLoop()
    {
        w->show();
        QSignalSpy quit(w.get(), &MainWidget::W_Close);
        QEventLoop loop;
        int code = -1;
        // closeAll runs once the loop has started; the loop must end with code 0 and a single
        // W_Close, while the 5 s timer ending it with 99 only guards against a hang.
        QTimer::singleShot(0, [] { trayIconInstance()->closeAll(); });
        QTimer::singleShot(5000, &loop, [&] { loop.exit(99); });
        code = loop.exec();
        QCOMPARE(code, 0);
        QCOMPARE(quit.count(), 1);
        // The system tray icon itself is gone; the next test gets a new tray object.
        QTest::qWait(10);
        delete trayIconInstance();
    }
};

VORTAN_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
