// Clicks made on the busy mask while a mouse command holds input back, under a real X server with
// real clicks (XTest), in the main window at its own size: the command's pauses keep input queued,
// and what was queued must meet the mask it was made on, not whatever the window shows once the
// mask has gone (the same page's other buttons, or the device list after the mouse left).

#include "TestSupport.h"
#include "../hooks/XTestDriver.h"

#include "MainWidget.h"
#include "base/CommonHelpers.h"
#include "device/HID_API.h"
#include "device/QKeyLableItem.h"
#include "device/files/ProductRecord.h"
#include "frame/QCaroonMaskLabel.h"
#include "frame/QLR_PopWidget.h"
#include "frame/QMaskGrayLabel.h"
#include "frame/QWaitingAnimationDlg.h"
#include "pages/QDpiEditPage.h"
#include "pages/QLStyleMouseTabWidget.h"
#include "platform/Clock.h"
#include "platform/DeviceNotifier.h"
#include "platform/HidBackend.h"
#include "platform/sim/SimHidBackend.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QPointer>
#include <QSettings>
#include <QTabWidget>
#include <QTimer>
#include <QtTest/QtTest>

#include <functional>
#include <memory>

namespace {

constexpr uchar ConfigRead = 0x44;
constexpr uchar ConfigWrite = 0x04;
constexpr int RateByte = 9; // where the shipped description keeps the report rate

// The simulator, told of every mouse report the hub sends.
class WatchedSim : public SimHidBackend
{
public:
    std::function<void(uchar command)> onSent;

    int sendFeatureReport(HidHandle *handle, const uchar *data, int length) override
    {
        const int n = SimHidBackend::sendFeatureReport(handle, data, length);
        if (length > 2 && onSent)
            onSent(data[2]);
        return n;
    }
};

// Where a person aims at a button: a point of it that nothing covers and that it takes a click on
// (a radio button takes clicks on its indicator and text only).
QPoint aimAt(QAbstractButton *button)
{
    struct Probe : QAbstractButton
    {
        using QAbstractButton::hitButton;
    };
    const QRect area = button->rect();
    for (int y = area.center().y(), dy = 0; dy < area.height(); ++dy, y = area.center().y() + (dy % 2 ? dy : -dy) / 2) {
        for (int x = area.left(); x <= area.right(); x += 2) {
            const QPoint at(x, y);
            if (QApplication::widgetAt(button->mapToGlobal(at)) == button
                && (button->*(&Probe::hitButton))(at))
                return button->mapToGlobal(at);
        }
    }
    return button->mapToGlobal(area.center());
}

QAbstractButton *uncheckedButton(QButtonGroup &group)
{
    for (QAbstractButton *button : group.buttons())
        if (!button->isChecked() && button->isVisible())
            return button;
    return nullptr;
}

} // namespace

class TestMaskClicks : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TestInstall> install;
    std::unique_ptr<XTestDriver> x;
    WatchedSim *sim = nullptr;
    std::unique_ptr<MainWidget> main;
    quint32 keyboardId = 0;
    quint32 mouseId = 0;

    int page() const { return main->pageContainer()->currentIndex(); }

    bool windowFree() const
    {
        for (QCaroonMaskLabel *fade : main->backdrop()->findChildren<QCaroonMaskLabel *>())
            if (fade->isVisible())
                return false;
        return main->mMaskGrayLabel->isHidden() && !main->mWaitingAnimationDlg && !QApplication::activeModalWidget();
    }

    // A press and release of the left button at a point of the screen, through the X server.
    void realClick(const QPoint &global)
    {
        x->moveTo(global);
        x->button(1, true);
        x->button(1, false);
        x->flush();
    }

    QKeyLableItem *card(quint32 id) const { return main->mHID_API->deviceCards().value(id).data(); }

private slots:
    void init()
    {
        install.reset(new TestSupport::TestInstall);
        QVERIFY(install->isValid());
        QSettings ini(appDirPath() + QStringLiteral("/data.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("system/Languageindex"), 1);
        ini.sync();
        x.reset(new XTestDriver);
        QVERIFY(x->isOpen());
        sim = new WatchedSim;
        setHidBackend(sim);
        setDeviceNotifier(sim->notifier());
        keyboardId = sim->plug(SimDeviceSetup::kbdCable(TestSupport::shippedProduct(QStringLiteral("PRD1"))));
        mouseId = sim->plug(SimDeviceSetup::mouse(TestSupport::shippedProduct(QStringLiteral("PRM1"))));
        main.reset(new MainWidget);
        main->resize(1100, 904);
        main->move(0, 0);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        QTRY_VERIFY_WITH_TIMEOUT(card(keyboardId) && card(keyboardId)->isVisible() && card(mouseId)
                                     && card(mouseId)->isVisible(),
                                 10000);
    }

    void cleanup()
    {
        sim->onSent = nullptr;
        main.reset();
        delete QLR_PopWidget::current();
        setDeviceNotifier(nullptr);
        setHidBackend(nullptr);
        delete sim;
        sim = nullptr;
        x.reset();
        install.reset();
    }

    // A lift-off or report-rate write reads the mouse's configuration and pauses before writing
    // it back, holding input back all the while under the mask. A click made then on the mask, on
    // the page's other setting (or, once the mouse has left, on the keyboard's card of the device
    // list the window turned to), is not carried out afterwards. (The lift-off write hides the mask
    // right after the mouse's answer; the report-rate write waits with events first.)
    void clickOnTheMaskDuringAMouseWrite_data()
    {
        QTest::addColumn<bool>("liftOff"); // the lift-off written, else the report rate
        QTest::addColumn<bool>("mouseLeaves");
        QTest::newRow("lift-off, click on the same page") << true << false;
        QTest::newRow("lift-off, click on the device list, the mouse gone") << true << true;
        QTest::newRow("report rate, click on the same page") << false << false;
        QTest::newRow("report rate, click on the device list, the mouse gone") << false << true;
    }

    void clickOnTheMaskDuringAMouseWrite()
    {
        QFETCH(bool, liftOff);
        QFETCH(bool, mouseLeaves);

        // The mouse's card, then the DPI page by its button on the left.
        QKeyLableItem *mouseCard = card(mouseId);
        realClick(mouseCard->body()->mapToGlobal(QPoint(mouseCard->body()->width() / 2, 20)));
        QTRY_VERIFY_WITH_TIMEOUT(page() == 1 && windowFree(), 15000);
        auto *left = main->mMouseTabWidget->findChild<QAbstractButton *>(QStringLiteral("ButConfig"));
        QVERIFY(left && left->isVisible());
        realClick(left->mapToGlobal(left->rect().center()));
        QDpiEditPage *dpi = main->mMouseTabWidget->dpiPage();
        QTRY_VERIFY(dpi->isVisible() && windowFree());
        delete QLR_PopWidget::current();

        QPointer<QAbstractButton> written = uncheckedButton(liftOff ? dpi->LodButtons : dpi->ReportButtons);
        QPointer<QAbstractButton> other = uncheckedButton(liftOff ? dpi->ReportButtons : dpi->LodButtons);
        QVERIFY(written && other);
        // The page lays its buttons out once it is shown.
        QTRY_VERIFY(written->height() > 0 && other->height() > 0);
        const QByteArray before = sim->device(mouseId)->mouseConfig();

        // Inside the pause after the configuration read's request: the mouse may leave, and the
        // user clicks on the mask where the other setting's button, or the keyboard's card, lies.
        bool armed = true;
        bool clicked = false;
        bool onTheMask = false;
        int writes = 0;
        QTimer later;
        later.setSingleShot(true);
        connect(&later, &QTimer::timeout, this, [&] {
            QKeyLableItem *keyboard = card(keyboardId);
            QWidget *target = mouseLeaves ? (keyboard && page() == 0 ? keyboard->body() : nullptr) : other.data();
            if (!target)
                return;
            onTheMask = main->mMaskGrayLabel->isVisible() && InputHeldBack::now();
            realClick(mouseLeaves ? target->mapToGlobal(QPoint(target->width() / 2, 20)) : aimAt(other));
            clicked = true;
        });
        sim->onSent = [&](uchar command) {
            if (command == ConfigWrite)
                ++writes;
            if (!armed || command != ConfigRead)
                return;
            armed = false;
            if (mouseLeaves)
                sim->unplug(mouseId);
            later.start(Clock::scaledMs(150));
        };
        realClick(aimAt(written));
        QTRY_VERIFY_WITH_TIMEOUT(!armed, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(clicked, 10000);
        QVERIFY2(onTheMask, "the click was not made on the mask while the write held input back");
        QTRY_VERIFY_WITH_TIMEOUT(windowFree(), 15000);
        // Whatever the queued click would start has had its time.
        QTest::qWait(Clock::scaledMs(500));
        QVERIFY(windowFree());

        if (mouseLeaves) {
            // The device list stays, and the keyboard was not opened.
            QCOMPARE(page(), 0);
            QVERIFY(!main->mHID_API->currentDevice());
            QCOMPARE(writes, 0);
        } else {
            // Only the chosen setting went to the mouse; the other is as it was.
            QCOMPARE(page(), 1);
            QCOMPARE(writes, 1);
            QVERIFY(written->isChecked());
            QVERIFY(!other->isChecked());
            const QByteArray after = sim->device(mouseId)->mouseConfig();
            QVERIFY(after != before);
            if (liftOff)
                QCOMPARE(after.at(RateByte), before.at(RateByte));
            else
                QVERIFY(after.at(RateByte) != before.at(RateByte));
        }
    }
};

QTEST_MAIN(TestMaskClicks)
#include "tst_maskclicks.moc"
