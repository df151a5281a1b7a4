// The frame as a new user meets it, in the main window at its own size, with clicks and keys
// delivered through the windows: the title bar's maximise button after the window was restored by
// something else than the button.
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
#include "frame/QTitleWin.h"
#include "frame/TrayIcon.h"
#include "pages/QLStyleKeybordTabWidget.h"
#include "pages/QMacro_Item.h"
#include "platform/AudioLoopback.h"
#include "platform/Clock.h"
#include "platform/sim/SimAudioLoopback.h"
#include "platform/sim/SimHidBackend.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>

using namespace WindowRoad;

namespace {

constexpr int PageDeviceList = 0;
constexpr int PageKeyboard = 2;
// The key assignment view's list tab that holds the macro files.
constexpr int MacroListTab = 2;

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
        Clock::setScale(0.05);
        setAudioLoopbackFactory([] { return SimAudioLoopback::idle(); });
        sim.reset(new SimHidBackend);
        setHidBackend(sim.get());
        setDeviceNotifier(sim->notifier());
    }

    void cleanup()
    {
        if (sim)
            QCOMPARE(sim->totalErrors(), 0);
        main.reset();
        if (QLR_PopWidget *notice = QLR_PopWidget::current())
            delete notice;
        setDeviceNotifier(nullptr);
        setHidBackend(nullptr);
        sim.reset();
        setAudioLoopbackFactory(nullptr);
        Clock::setScale(1.0);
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
};

VORTAN_TEST_MAIN(TestFrameUse)
#include "tst_frameuse.moc"
