// The mouse commands' waits in the main window at its own size, with the shipped mouse PRM1 on the
// simulator: a card press and the DPI page's writes keep the window alive (timers fire and the
// window repaints between a request and its reply, under the busy overlay), and a mouse pulled out
// inside any of those waits ends the command there: nothing more goes to the mouse, the hub is back
// on the device list with the overlay gone, and no failure is shown for a mouse that is simply gone.

#include "MessageWatcher.h"
#include "TestSupport.h"

#include "MainWidget.h"
#include "base/CommonHelpers.h"
#include "base/QXM_Process.h"
#include "device/HID_API.h"
#include "device/QKeyLableItem.h"
#include "device/files/ProductCatalogue.h"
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
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QSettings>
#include <QTabWidget>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

constexpr int RateByte = 9; // where the shipped description keeps the report rate
constexpr int TextDeviceOutput = 280;
constexpr int TextChangeFailed = 276;
constexpr int TextReturnRate = 288;
constexpr int TextLiftHeight = 289;

ProductRecord prm1()
{
    for (const ProductRecord &p : productCatalogue())
        if (p.ProductName == QLatin1String("PRM1"))
            return p;
    return ProductRecord();
}

QString text(int id)
{
    return languageTableInstance()->codeById(id);
}

QString logText()
{
    QFile f(appDirPath() + QStringLiteral("/Log.txt"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The simulator, watched: it tells each mouse report the hub sends or fetches, can pull the mouse
// out right after a chosen one, and counts what the hub still tries after that.
class WatchedSim : public SimHidBackend
{
public:
    struct Pull
    {
        int command = -1;  // byte 2 of the report
        bool fetch = false; // after the reply is fetched, else after the request is sent
        int skip = 0;       // reports of that kind to let pass first
    };

    quint32 mouseId = 0;
    Pull pull;
    bool pulled = false;
    int triedAfterPull = 0;
    std::function<void(uchar command, bool fetch)> onReport;

    int sendFeatureReport(HidHandle *handle, const uchar *data, int length) override
    {
        if (pulled)
            ++triedAfterPull;
        const int n = SimHidBackend::sendFeatureReport(handle, data, length);
        if (length > 2)
            seen(data[2], false);
        return n;
    }
    int getFeatureReport(HidHandle *handle, uchar *data, int length) override
    {
        if (pulled)
            ++triedAfterPull;
        const int n = SimHidBackend::getFeatureReport(handle, data, length);
        if (n > 2)
            seen(data[2], true);
        return n;
    }

private:
    void seen(uchar command, bool fetch)
    {
        if (onReport)
            onReport(command, fetch);
        if (pulled || pull.command != command || pull.fetch != fetch)
            return;
        if (pull.skip-- > 0)
            return;
        // I/O fails from now on; the removal reaches the hub as the next events are processed,
        // which is inside the wait that follows this report.
        pulled = true;
        unplug(mouseId);
    }
};

} // namespace

class TstMouseCommandWaits : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TestInstall> install;
    WatchedSim *sim = nullptr;
    std::unique_ptr<MainWidget> main;
    std::unique_ptr<MessageWatcher> messages;

    QKeyLableItem *card() const { return main->mHID_API->deviceCards().value(sim->mouseId).data(); }
    QDpiEditPage *dpiPage() const { return main->mMouseTabWidget->dpiPage(); }
    bool onMousePage() const { return main->pageContainer()->currentIndex() == 1; }

    // The user presses the mouse's card.
    bool pressCard()
    {
        QKeyLableItem *item = card();
        if (!item || !item->nameButton()->isVisible())
            return false;
        QTest::mouseClick(item->nameButton(), Qt::LeftButton);
        return true;
    }

    // The user picks the DPI page with its button on the left of the mouse page.
    bool showDpiPage()
    {
        auto *left = main->mMouseTabWidget->findChild<QAbstractButton *>(QStringLiteral("ButConfig"));
        if (!left || !left->isVisible())
            return false;
        QTest::mouseClick(left, Qt::LeftButton);
        // The page lays itself out as it is shown.
        QCoreApplication::processEvents();
        return dpiPage()->isVisible();
    }

    // A press and release where the user aims: a radio button takes clicks on its indicator only.
    static void click(QAbstractButton *button)
    {
        QPoint at = button->rect().center();
        if (auto *radio = qobject_cast<QRadioButton *>(button)) {
            QStyleOptionButton option;
            option.initFrom(radio);
            at = radio->style()->subElementRect(QStyle::SE_RadioButtonClickRect, &option, radio).center();
        }
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
    }

    // A report-rate or lift-off button of the DPI page other than the checked one.
    QAbstractButton *otherButton(QButtonGroup &group) const
    {
        for (QAbstractButton *button : group.buttons())
            if (!button->isChecked() && button->isVisible())
                return button;
        return nullptr;
    }

    bool busyShown() const { return main->mMaskGrayLabel->isVisible() || main->mWaitingAnimationDlg; }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<uchar>("uchar");
        qRegisterMetaType<ushort>("ushort");
    }

    void init()
    {
        install.reset(new TestSupport::TestInstall);
        QVERIFY(install->isValid());
        QSettings ini(appDirPath() + QStringLiteral("/data.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("system/Languageindex"), 1);
        ini.sync();
        Clock::setScale(0.1);
        sim = new WatchedSim;
        setHidBackend(sim);
        setDeviceNotifier(sim->notifier());
        sim->mouseId = sim->plug(SimDeviceSetup::mouse(prm1()));
        main.reset(new MainWidget);
        main->resize(1100, 904);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        // The mouse page is built when first reached; built here, before the roads, its building
        // stays out of the timing of the first command's pause (this test's 2 ms timer missed that
        // pause now and then when the page was first built by the card's press).
        QVERIFY(main->dpiEditPage());
        messages.reset(new MessageWatcher);
        QVERIFY(card());
    }

    void cleanup()
    {
        messages.reset();
        main.reset();
        delete QLR_PopWidget::current();
        setDeviceNotifier(nullptr);
        setHidBackend(nullptr);
        delete sim;
        sim = nullptr;
        Clock::setScale(1.0);
        install.reset();
    }

    // Between each request and its reply, and in the pause before a write, the window's events
    // run: a timer fires, the window repaints, and the busy overlay is up. The pauses the mouse
    // needs are kept (the simulator counts a reply fetched too soon).
    void eventsRunInsideTheWaits()
    {
        Clock::setScale(0.5);
        int ticks = 0;
        int paints = 0;
        // Shorter than the shortest pause (10 ms on the hub's clock): a timer due inside a pause
        // fires in it even on a loaded machine, as the pause processes what is due before it ends.
        QTimer ticker;
        ticker.setInterval(2);
        connect(&ticker, &QTimer::timeout, this, [&] {
            ++ticks;
            main->repaint();
        });
        struct Paints : QObject
        {
            int *count;
            explicit Paints(int *c) : count(c) {}
            bool eventFilter(QObject *, QEvent *event) override
            {
                if (event->type() == QEvent::Paint)
                    ++*count;
                return false;
            }
        } paintCounter(&paints);
        main->installEventFilter(&paintCounter);

        struct Moment
        {
            uchar command;
            bool fetch;
            int ticks;
            int paints;
            bool busy;
        };
        QVector<Moment> moments;
        sim->onReport = [&](uchar command, bool fetch) { moments.append({command, fetch, ticks, paints, busyShown()}); };
        ticker.start();

        QVERIFY(pressCard());
        QVERIFY(onMousePage());
        QVERIFY(showDpiPage());
        QAbstractButton *rate = otherButton(dpiPage()->ReportButtons);
        QVERIFY(rate);
        const int rateValue = dpiPage()->ReportButtons.id(rate);
        click(rate);
        ticker.stop();
        sim->onReport = nullptr;
        main->removeEventFilter(&paintCounter);

        // Every request whose reply comes after a pause: link query, state query, configuration
        // reads; and the pause between a configuration read and the write of the report rate.
        int pauses = 0;
        for (int i = 0; i + 1 < moments.size(); ++i) {
            const Moment &a = moments.at(i);
            const Moment &b = moments.at(i + 1);
            const bool replyPause = !a.fetch && b.fetch && a.command == b.command && a.command != 0x05;
            const bool writePause = a.fetch && a.command == 0x44 && !b.fetch && b.command == 0x04;
            if (!replyPause && !writePause)
                continue;
            ++pauses;
            const QString where = QStringLiteral("report %1 (command %2)").arg(i).arg(a.command, 2, 16, QLatin1Char('0'));
            QVERIFY2(b.ticks > a.ticks, qPrintable(where + QStringLiteral(": no timer fired")));
            QVERIFY2(b.paints > a.paints, qPrintable(where + QStringLiteral(": no repaint")));
            QVERIFY2(a.busy, qPrintable(where + QStringLiteral(": the busy overlay was not up")));
        }
        // Card press: link query, state query, state read, the lighting page's link query and
        // read; the write: link query, read, the pause before the write.
        QVERIFY2(pauses >= 8, qPrintable(QString::number(pauses)));

        QCOMPARE(int(uchar(sim->device(sim->mouseId)->mouseConfig().at(RateByte))), rateValue);
        QVERIFY(!busyShown());
        QCOMPARE(messages->texts, QStringList());
        QCOMPARE(sim->totalErrors(), 0);
    }

    void mousePulledOutInsideAWait_data()
    {
        QTest::addColumn<QString>("action"); // "card", "rate" or "lift" (the page is open first)
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("fetch");
        QTest::addColumn<int>("skip");
        QTest::addColumn<QString>("wait"); // the wait the log names

        QTest::newRow("card press, link query") << "card" << 0x07 << false << 0 << "link query";
        QTest::newRow("card press, state query") << "card" << 0x09 << false << 0 << "state query";
        QTest::newRow("card press, pause before the state read") << "card" << 0x09 << true << 0 << "state read";
        QTest::newRow("card press, state read") << "card" << 0x44 << false << 0 << "state read";
        QTest::newRow("card press, the lighting page's read") << "card" << 0x44 << false << 1 << "configuration read";
        QTest::newRow("report rate, link query") << "rate" << 0x07 << false << 0 << "link query";
        QTest::newRow("report rate, configuration read") << "rate" << 0x44 << false << 0 << "configuration read";
        QTest::newRow("lift-off, pause before the write") << "lift" << 0x44 << true << 0 << "lift-off";
    }

    void mousePulledOutInsideAWait()
    {
        QFETCH(QString, action);
        QFETCH(int, command);
        QFETCH(bool, fetch);
        QFETCH(int, skip);
        QFETCH(QString, wait);

        const quint32 id = sim->mouseId;
        const QByteArray before = sim->device(id)->mouseConfig();
        QAbstractButton *button = nullptr;
        if (action != QLatin1String("card")) {
            QVERIFY(pressCard());
            QVERIFY(onMousePage());
            QVERIFY(showDpiPage());
            button = otherButton(action == QLatin1String("rate") ? dpiPage()->ReportButtons : dpiPage()->LodButtons);
            QVERIFY(button);
            delete QLR_PopWidget::current();
        }

        sim->pull = {command, fetch, skip};
        if (button)
            click(button);
        else
            QVERIFY(pressCard());
        QVERIFY(sim->pulled);

        // The command ended in the wait and tried nothing more.
        QVERIFY2(logText().contains(QStringLiteral("mouse %1: device %2 went during the wait, nothing more is sent")
                                        .arg(wait)
                                        .arg(id)),
                 qPrintable(wait));
        QCOMPARE(sim->triedAfterPull, 0);
        QCOMPARE(sim->device(id)->mouseConfig(), before);

        // The hub shows the device list, without the mouse's card, and the overlay is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!onMousePage());
        QVERIFY(!main->mHID_API->devices().contains(id));
        QVERIFY(!main->mHID_API->deviceCards().contains(id));
        QVERIFY(!main->mHID_API->currentDevice());
        QVERIFY(!busyShown());
        QCOMPARE(messages->texts, QStringList());

        // A card press tells only that the mouse went; a page's write that it failed.
        QLR_PopWidget *notice = QLR_PopWidget::current();
        QVERIFY(notice);
        if (action == QLatin1String("card")) {
            QCOMPARE(notice->title(), prm1().ProductName);
            QCOMPARE(notice->text(), text(TextDeviceOutput));
        } else {
            QCOMPARE(notice->title(), text(action == QLatin1String("rate") ? TextReturnRate : TextLiftHeight));
            QCOMPARE(notice->text(), text(TextChangeFailed));
        }
        QCOMPARE(sim->totalErrors(), 0);

        // Plugged in again, the mouse opens a page like the first one: the DPI page has each
        // report rate and lift-off choice once, none left from the page that was being opened.
        sim->pull = {};
        sim->pulled = false;
        sim->mouseId = sim->plug(SimDeviceSetup::mouse(prm1()));
        QTRY_VERIFY(card() && card()->nameButton()->isVisible());
        QVERIFY(pressCard());
        QTRY_VERIFY(onMousePage());
        QVERIFY(showDpiPage());
        const auto shownRadios = [](QWidget *row) {
            int n = 0;
            for (QRadioButton *radio : row->findChildren<QRadioButton *>())
                n += radio->isVisible() ? 1 : 0;
            return n;
        };
        QCOMPARE(dpiPage()->ReportButtons.buttons().size(), 4);
        QCOMPARE(dpiPage()->LodButtons.buttons().size(), 2);
        QCOMPARE(shownRadios(dpiPage()->findChild<QWidget *>(QStringLiteral("QRateReturnWidget"))), 4);
        QCOMPARE(shownRadios(dpiPage()->findChild<QWidget *>(QStringLiteral("QRateReturnWidget_2"))), 2);
        QCOMPARE(sim->totalErrors(), 0);
    }
};

VORTAN_TEST_MAIN(TstMouseCommandWaits)
#include "tst_mousecommandwaits.moc"
