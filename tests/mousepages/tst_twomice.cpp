// Two mice of the sample product at once, one on the cable and one behind its receiver, through
// the main window at its own size: functions dragged from the lists onto the leader lines reach
// the mouse whose page is open and no other, and a receiver mouse that falls asleep in the middle
// of a button write takes its page away without the assignments kept so far being lost.
#include "MousePageFixture.h"

#include "frame/QCaroonMaskLabel.h"
#include "pages/QConfigList.h"
#include "pages/QConfigListItemBase.h"
#include "device/KeyMapUpload.h"
#include "device/protocol/MouseProtocol.h"
#include "pages/MouseButtonMap.h"
#include "pages/QGradualChangeLine.h"
#include "pages/QLineInfo.h"
#include "pages/QLineLabelHead.h"
#include "pages/QMouseResetDialog.h"

#include <QButtonGroup>
#include <QScopeGuard>
#include <QWindow>

using namespace MousePageFixture;

class TestTwoMice : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TestInstall> install;
    SimHidBackend *sim = nullptr;
    std::unique_ptr<MainWidget> main;
    ProductRecord product;
    quint32 cableId = 0;
    quint32 receiverId = 0;

    SimDevice *cable() const { return sim->device(cableId); }
    SimDevice *receiver() const { return sim->device(receiverId); }
    QLStyleBoraWidget *page() const { return main->mMouseTabWidget->buttonPage(); }
    // Once started, the timer puts the receiver mouse to sleep as its button map write (command
    // 0x07) comes, and stops.
    void asleepAtTheMapWrite(QTimer &asleep)
    {
        asleep.setInterval(1);
        connect(&asleep, &QTimer::timeout, this, [this, &asleep] {
            for (const SimReport &r : receiver()->received()) {
                if (r.kind == SimReport::SetFeature && uchar(r.bytes.at(2)) == 0x07) {
                    asleep.stop();
                    receiver()->setOnline(false, true);
                    return;
                }
            }
        });
    }
    QLineInfo *line(int layer, int i) const
    {
        QGradualChangeLine *l = page()->layerPages().value(layer);
        return l ? l->lineWidgets().value(i) : nullptr;
    }

    QWindow *window() const { return main->windowHandle(); }
    QPoint at(const QWidget *w, const QPoint &local) const { return w->mapTo(main.get(), local); }
    void settle() const
    {
        for (QPointer<QCaroonMaskLabel> fade : main->findChildren<QCaroonMaskLabel *>())
            QTRY_VERIFY(!fade || !fade->isVisible());
        QTRY_VERIFY(main->mMaskGrayLabel->isHidden());
    }
    void click(const QWidget *w)
    {
        settle();
        const QPoint point = at(w, w->rect().center());
        QTest::mousePress(window(), Qt::LeftButton, {}, point);
        QTest::mouseRelease(window(), Qt::LeftButton, {}, point);
    }

    // The card of a mouse, clicked as the user clicks it; true when its page opened.
    bool openCard(quint32 id)
    {
        if (main->pageContainer()->currentIndex() != 0)
            return false;
        QKeyLableItem *card = nullptr;
        if (!QTest::qWaitFor([&] {
                card = main->mHID_API->deviceCards().value(id).data();
                return card && card->isVisible();
            }, 5000))
            return false;
        settle();
        const QPoint point = at(card->body(), QPoint(card->body()->width() / 2, 20));
        QTest::mousePress(window(), Qt::LeftButton, {}, point);
        QTest::mouseRelease(window(), Qt::LeftButton, {}, point);
        return QTest::qWaitFor([&] { return main->pageContainer()->currentIndex() == 1 && line(0, 1); }, 10000);
    }

    // The row of the first tab's list that carries `code`, scrolled into view.
    QConfigListItemBase *commandRow(const QString &code)
    {
        click(page()->tabButtons->button(0));
        return rowWithCode(page(), 0, code);
    }

    // A row pressed, moved and released on a line's label.
    void dragOnto(QWidget *row, const QLineInfo *target)
    {
        QVERIFY(row);
        QVERIFY(target);
        settle();
        dragInWindow(window(), at(row, row->rect().center()), at(target->head, target->head->rect().center()));
    }

    // The map the page's next write would send, and the macros it names: what the page shows.
    MouseButtonMap::ButtonMap shownMap() const
    {
        QVector<MouseButtonMap::ButtonLine> lines;
        for (QGradualChangeLine *layer : page()->layerPages()) {
            for (QLineInfo *l : layer->lineWidgets()) {
                MouseButtonMap::ButtonLine b;
                b.valueType = l->valueType;
                b.address = l->sendAddress;
                b.code = l->effectiveKeyCode();
                b.title = l->reTitle();
                lines.append(b);
            }
        }
        return MouseButtonMap::build(lines);
    }

    // When, in a write, the receiver mouse falls asleep: besides the n-th packet.
    enum Moment { InTheWait = -1, AfterIt = -2, Last = -3 };

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall);
        QVERIFY(install->isValid());
        QSettings ini(appDirPath() + QStringLiteral("/data.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("system/Languageindex"), 1);
        ini.sync();
        // The sample mouse also behind a receiver of its own ids.
        QFile catalogue(appDirPath() + QStringLiteral("/YProduct.xml"));
        QVERIFY(catalogue.open(QIODevice::ReadOnly));
        QByteArray xml = catalogue.readAll();
        catalogue.close();
        const QByteArray shipped = "ProductDir=\"PRM1\" ProductTyp=\"1\" ProductName=\"PRM1\" Productimage=\"PRM1.png\" "
                                   "MInImage=\"PRM1_Min.png\" Productpassword=\"0B1C2D3E4F50\" ProductBlue=\"\"";
        QVERIFY(xml.contains(shipped));
        xml.replace(shipped, QByteArray(shipped).replace("ProductBlue=\"\"", "ProductBlue=\"0x1209|0x0005|0x08\""));
        QVERIFY(catalogue.open(QIODevice::WriteOnly | QIODevice::Truncate));
        catalogue.write(xml);
        catalogue.close();
        product = prm1();
        QVERIFY(bool(product.ProductBlue));

        Clock::setScale(1.0);
        qRegisterMetaType<uchar>("uchar");
        qRegisterMetaType<ushort>("ushort");
        sim = new SimHidBackend;
        setHidBackend(sim);
        setDeviceNotifier(sim->notifier());
        cableId = sim->plug(SimDeviceSetup::mouse(product));
        receiverId = sim->plug(SimDeviceSetup::mouse(product, true));
        main.reset(new MainWidget);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        QCOMPARE(main->size(), QSize(1100, 904));
    }

    void cleanupTestCase()
    {
        main.reset();
        if (QLR_PopWidget *notice = QLR_PopWidget::current())
            delete notice;
        setDeviceNotifier(nullptr);
        setHidBackend(nullptr);
        delete sim;
        sim = nullptr;
    }

    // The receiver mouse is taken as asleep until it says otherwise; every road starts on the
    // device list with both mice awake, nothing kept.
    void init()
    {
        if (main->pageContainer()->currentIndex() == 1) {
            click(main->mMouseTabWidget->findChild<QPushButton *>(QStringLiteral("ButExit")));
            QTRY_COMPARE(main->pageContainer()->currentIndex(), 0);
        }
        setIniValue(QStringLiteral("MouseLines"), QVariant());
        QTRY_VERIFY(main->mHID_API->deviceCards().value(cableId));
        QTRY_VERIFY(main->mHID_API->deviceCards().value(receiverId));
        receiver()->setOnline(true, true);
        QTRY_COMPARE(int(main->mHID_API->deviceById(receiverId)->link.load()), int(LinkWirelessOnline));
        delete QLR_PopWidget::current();
    }

    void cleanup()
    {
        QCOMPARE(cable()->errors().total(), 0);
        QCOMPARE(receiver()->errors().total(), 0);
    }

    // The receiver mouse falls asleep while its card's click reads it (in the link query, the
    // state query or the configuration read): its page, closed by the sleep, does not open after
    // the reads over the device list; the click fails as a read that lost the link does, and the
    // awake mouse opens as always.
    void receiverMouseFallsAsleepInsideTheCardReads_data()
    {
        QTest::addColumn<int>("command");
        QTest::newRow("link query") << 0x07;
        QTest::newRow("state query") << 0x09;
        QTest::newRow("configuration read") << 0x44;
    }
    void receiverMouseFallsAsleepInsideTheCardReads()
    {
        QFETCH(int, command);
        bool asleepSent = false;
        bool pageShownAsleep = false;
        QTimer watch;
        watch.setInterval(1);
        connect(&watch, &QTimer::timeout, this, [&] {
            if (asleepSent) {
                pageShownAsleep = pageShownAsleep || main->pageContainer()->currentIndex() == 1;
                return;
            }
            for (const SimReport &r : receiver()->received()) {
                if (r.kind == SimReport::SetFeature && uchar(r.bytes.at(2)) == command) {
                    asleepSent = true;
                    receiver()->setOnline(false, true);
                    return;
                }
            }
        });
        receiver()->clearRecords();
        QKeyLableItem *card = main->mHID_API->deviceCards().value(receiverId).data();
        QVERIFY(card);
        // The mouse is awake once its listener has heard it; its card shows once the window has
        // handled that, which a busy machine can leave until after the check above.
        QTRY_VERIFY(card->isVisible());
        settle();
        watch.start();
        const QPoint point = at(card->body(), QPoint(card->body()->width() / 2, 20));
        QTest::mousePress(window(), Qt::LeftButton, {}, point);
        QTest::mouseRelease(window(), Qt::LeftButton, {}, point);
        QTRY_VERIFY(asleepSent);
        settle();
        QTest::qWait(50);
        watch.stop();
        QVERIFY(!pageShownAsleep);
        QCOMPARE(main->pageContainer()->currentIndex(), 0);
        QCOMPARE(int(main->mHID_API->deviceById(receiverId)->link.load()), int(LinkWirelessOffline));

        receiver()->setOnline(true, true);
        QTRY_COMPARE(int(main->mHID_API->deviceById(receiverId)->link.load()), int(LinkWirelessOnline));
        QVERIFY(openCard(receiverId));
    }

    // A function dragged onto a line reaches the mouse whose page is open, the other mouse gets
    // nothing; the other mouse's page then writes its own map.
    void writesReachTheOpenMouseOnly()
    {
        const int cableWrites = cable()->buttonMapWrites();
        const int receiverWrites = receiver()->buttonMapWrites();
        QVERIFY(openCard(receiverId));
        dragOnto(commandRow(QStringLiteral("00011b00")), line(0, 1));
        settle();
        QCOMPARE(receiver()->buttonMapWrites(), receiverWrites + 1);
        QCOMPARE(receiver()->buttonMap(), expectedMap({{12, "00011b00"}}));
        QCOMPARE(cable()->buttonMapWrites(), cableWrites);
        QCOMPARE(line(0, 1)->head->titleText(), text(213));

        click(main->mMouseTabWidget->findChild<QPushButton *>(QStringLiteral("ButExit")));
        QTRY_COMPARE(main->pageContainer()->currentIndex(), 0);
        QVERIFY(openCard(cableId));
        // One product, one file of kept assignments: the cable mouse's page shows them too.
        QCOMPARE(line(0, 1)->head->titleText(), text(213));
        dragOnto(commandRow(QStringLiteral("00010600")), line(0, 2));
        settle();
        QCOMPARE(cable()->buttonMapWrites(), cableWrites + 1);
        QCOMPARE(cable()->buttonMap(), expectedMap({{12, "00011b00"}, {16, "00010600"}}));
        QCOMPARE(receiver()->buttonMapWrites(), receiverWrites + 1);
        QCOMPARE(storedLine("420_10_60_190"), (QStringList{"@210", "00010600", "CODITEM"}));
    }

    // The receiver mouse falls asleep (or naps: asleep and awake again before the window hears of
    // it) at each moment of a button write: inside the link query's wait, as the n-th packet of
    // the write comes (lost), or after it. Woken, its card clicked again, the page shows what the
    // mouse holds: the map its next write would send is the mouse's, and a macro on a button is
    // in the mouse whole.
    void receiverMouseAsleepInAButtonWrite_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("moment");
        QTest::addColumn<bool>("nap");
        const char *changes[] = {"function", "disabled", "macro", "long macro"};
        for (const char *change : changes) {
            for (bool nap : {false, true}) {
                QVector<int> moments{InTheWait, 1, 2, Last, AfterIt};
                if (QByteArray(change).contains("macro"))
                    moments.insert(3, 3);
                for (int moment : moments) {
                    if (nap && (moment == InTheWait || moment == AfterIt))
                        continue;
                    const QString when = moment == InTheWait ? QStringLiteral("in the wait")
                                         : moment == AfterIt ? QStringLiteral("after it")
                                         : moment == Last    ? QStringLiteral("last packet")
                                                             : QStringLiteral("packet %1").arg(moment);
                    QTest::addRow("%s, %s%s", change, qPrintable(when), nap ? ", nap" : "")
                        << QString::fromLatin1(change) << moment << nap;
                }
            }
        }
    }
    void receiverMouseAsleepInAButtonWrite()
    {
        QFETCH(QString, change);
        QFETCH(int, moment);
        QFETCH(bool, nap);
        // The steps of a macro that fits one packet and of one that needs two.
        QVector<uchar> steps{0x20, 0x00, 0x32, 0x04, 0xA0, 0x00, 0x32, 0x04};
        writeMacro(QStringLiteral("Nap"), steps);
        QVector<uchar> longSteps;
        for (int i = 0; i < 70; ++i)
            longSteps += steps;
        writeMacro(QStringLiteral("Long"), longSteps);

        // The page and the mouse agree before the change: the page's map written whole.
        QVERIFY(openCard(receiverId));
        dragOnto(commandRow(QStringLiteral("00011b00")), line(0, 1));
        settle();
        QCOMPARE(receiver()->buttonMap(), expectedMap({{12, "00011b00"}}));

        const int packets = change == QLatin1String("function") || change == QLatin1String("disabled") ? 2
                            : change == QLatin1String("macro")                                           ? 3
                                                                                                         : 4;
        receiver()->clearRecords();
        delete QLR_PopWidget::current();
        QTimer asleep;
        asleepAtTheMapWrite(asleep);
        const auto armed = [&] {
            if (moment == InTheWait)
                asleep.start();
            else if (moment > 0 || moment == Last) {
                const int n = moment == Last ? packets : moment;
                if (nap)
                    receiver()->napAtReport(n);
                else
                    receiver()->sleepAfterReports(n);
            }
        };
        QPointer<QLineInfo> target = line(0, 2);
        if (change == QLatin1String("disabled")) {
            settle();
            const QPoint start = at(target, target->startPoint);
            QTest::mouseMove(window(), start);
            QTest::mouseClick(window(), Qt::LeftButton, {}, start);
            QMouseResetDialog *dialog = resetDialogInstance();
            QTRY_VERIFY(dialog->isVisible());
            const QPoint disable = at(dialog->disabledButton(), dialog->disabledButton()->rect().center());
            QTest::mouseMove(window(), disable);
            armed();
            QTest::mouseClick(window(), Qt::LeftButton, {}, disable);
        } else if (change == QLatin1String("function")) {
            QConfigListItemBase *row = commandRow(QStringLiteral("00010600"));
            armed();
            dragOnto(row, target);
        } else {
            click(page()->tabButtons->button(2));
            QConfigListItemBase *row = nullptr;
            const QString name = change == QLatin1String("macro") ? QStringLiteral("Nap") : QStringLiteral("Long");
            for (int i = 0; i < page()->dragSources.at(2)->count() && !row; ++i) {
                QConfigListItemBase *r = page()->dragSources.at(2)->rowWidget(i);
                if (r && r->liftText() == name)
                    row = r;
            }
            QVERIFY(row);
            settle();
            armed();
            dragInWindow(window(), at(row, row->rect().center()), at(target->head, target->head->rect().center()), 300);
        }
        QTest::qWait(100);
        settle();
        QTest::qWait(100);
        asleep.stop();
        receiver()->sleepAfterReports(-1);
        const QString said = QLR_PopWidget::current() ? QLR_PopWidget::current()->text() : QString();
        // Asleep now in every road; the page goes.
        if (receiver()->isOnline())
            receiver()->setOnline(false, true);
        QTRY_COMPARE(int(main->mHID_API->deviceById(receiverId)->link.load()), int(LinkWirelessOffline));
        QTRY_COMPARE(main->pageContainer()->currentIndex(), 0);
        delete QLR_PopWidget::current();

        receiver()->setOnline(true, true);
        QTRY_COMPARE(int(main->mHID_API->deviceById(receiverId)->link.load()), int(LinkWirelessOnline));
        QVERIFY(openCard(receiverId));
        settle();
        const MouseButtonMap::ButtonMap shown = shownMap();
        uchar report[MouseProtocol::ReportLength];
        MouseProtocol::buildKeyMap(report, 0, shown.keys, nullptr);
        QCOMPARE(receiver()->buttonMap().toHex(), QByteArray(reinterpret_cast<char *>(report) + 8, 512).toHex());
        if (!shown.macros.isEmpty()) {
            QVector<QVector<uchar>> buffers;
            for (const QString &name : shown.macros) {
                int runWay = 0, runOne = 0;
                buffers.append(KeyMapUpload::limitMacroSteps(QJsonConfing().readMacroFile(name, &runWay, &runOne)));
            }
            // A macro the mouse slept through is not in it whole: the change was said to have failed.
            if (receiver()->macroPayload() != streamPayload(buffers))
                QCOMPARE(said, text(276));
        }
        receiver()->clearErrors();
    }

    // The receiver mouse falls asleep while a change is being written (its link query is on the
    // way): its page goes, and what was kept before stays kept, not replaced by the emptied page.
    void receiverMouseFallsAsleepInsideTheWrite_data()
    {
        QTest::addColumn<bool>("byResetDialog");
        QTest::newRow("function dragged onto a line") << false;
        QTest::newRow("disabled in the reset dialog") << true;
    }
    void receiverMouseFallsAsleepInsideTheWrite()
    {
        QFETCH(bool, byResetDialog);
        QVERIFY(openCard(receiverId));
        dragOnto(commandRow(QStringLiteral("00011b00")), line(0, 1));
        settle();
        const QStringList kept{"@213", "00011b00", "CODITEM"};
        QCOMPARE(storedLine("486_140_270_60"), kept);
        const QByteArray mapBefore = receiver()->buttonMap();

        QTimer asleep;
        asleepAtTheMapWrite(asleep);
        receiver()->clearRecords();
        QPointer<QLineInfo> target = line(0, 2);
        if (byResetDialog) {
            settle();
            const QPoint start = at(target, target->startPoint);
            QTest::mouseMove(window(), start);
            QTest::mouseClick(window(), Qt::LeftButton, {}, start);
            QMouseResetDialog *dialog = resetDialogInstance();
            QTRY_VERIFY(dialog->isVisible());
            const QPoint disable = at(dialog->disabledButton(), dialog->disabledButton()->rect().center());
            QTest::mouseMove(window(), disable);
            asleep.start();
            QTest::mouseClick(window(), Qt::LeftButton, {}, disable);
        } else {
            QConfigListItemBase *row = commandRow(QStringLiteral("00010600"));
            asleep.start();
            dragOnto(row, target);
        }
        QTRY_COMPARE(main->pageContainer()->currentIndex(), 0);
        QTRY_VERIFY(!target);
        QVERIFY(!asleep.isActive());
        QTRY_COMPARE(int(main->mHID_API->deviceById(receiverId)->link.load()), int(LinkWirelessOffline));
        // Asleep before its map arrived: the mouse keeps the map it had, and so does the file.
        QCOMPARE(receiver()->buttonMap(), mapBefore);
        QCOMPARE(storedLine("486_140_270_60"), kept);
        QCOMPARE(storedLine("420_10_60_190"), (QStringList{"NULL", "NULL", "CODITEM"}));

        // Awake again, its page shows what was kept.
        receiver()->setOnline(true, true);
        QTRY_COMPARE(int(main->mHID_API->deviceById(receiverId)->link.load()), int(LinkWirelessOnline));
        QVERIFY(openCard(receiverId));
        QCOMPARE(line(0, 1)->head->titleText(), text(213));
        QCOMPARE(line(0, 2)->head->titleText(), text(246));
    }

    // A mouse comes, goes or naps while the reset dialog of the receiver mouse's button is up.
    // Asleep (or awake again by then) its page goes, taking the dialog with it, and nothing is
    // written; the other mouse pulled out or plugged in leaves the dialog up, and its answer
    // reaches the receiver mouse alone, as the page then shows it.
    void aMouseComingOrGoingUnderTheResetDialog_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("answer");
        QTest::newRow("receiver mouse asleep") << "asleep" << "";
        QTest::newRow("receiver mouse napping") << "napping" << "";
        for (const char *event : {"other pulled out", "other plugged in"})
            for (const char *answer : {"default", "disabled"})
                QTest::addRow("%s, %s", event, answer) << event << answer;
    }
    void aMouseComingOrGoingUnderTheResetDialog()
    {
        QFETCH(QString, event);
        QFETCH(QString, answer);
        const auto plugCableBack = qScopeGuard([this] {
            if (!cable()->isPlugged()) {
                cableId = sim->plug(SimDeviceSetup::mouse(product));
                QTRY_VERIFY(main->mHID_API->deviceCards().value(cableId));
            }
        });
        if (event == QLatin1String("other plugged in")) {
            sim->unplug(cableId);
            QTRY_VERIFY(!main->mHID_API->deviceCards().value(cableId));
        }
        QVERIFY(openCard(receiverId));
        dragOnto(commandRow(QStringLiteral("00010600")), line(0, 2));
        settle();
        const QByteArray mapBefore = receiver()->buttonMap();
        const int writesBefore = receiver()->buttonMapWrites();
        const QStringList keptBefore = storedLine("420_10_60_190");
        QCOMPARE(keptBefore.value(1), QStringLiteral("00010600"));
        const int cableWrites = cable()->buttonMapWrites();

        QPointer<QLineInfo> target = line(0, 2);
        const QPoint start = at(target, target->startPoint);
        QTest::mouseMove(window(), start);
        QTest::mouseClick(window(), Qt::LeftButton, {}, start);
        QMouseResetDialog *dialog = resetDialogInstance();
        QTRY_VERIFY(dialog->isVisible());
        QPushButton *button = answer == QLatin1String("disabled") ? dialog->disabledButton() : dialog->defaultButton();
        const QPoint where = at(button, button->rect().center());

        if (event == QLatin1String("asleep") || event == QLatin1String("napping")) {
            receiver()->setOnline(false, true);
            if (event == QLatin1String("napping")) {
                // Awake again only once the window has heard the sleep: the link flips on the
                // mouse's thread first, and a wake before the window handled the sleep is no nap
                // for the page at all (a loaded machine showed the page still open).
                QTRY_COMPARE(int(main->mHID_API->deviceById(receiverId)->link.load()), int(LinkWirelessOffline));
                QTRY_COMPARE(main->pageContainer()->currentIndex(), 0);
                receiver()->setOnline(true, true);
                QTRY_COMPARE(int(main->mHID_API->deviceById(receiverId)->link.load()), int(LinkWirelessOnline));
            }
            QTRY_COMPARE(main->pageContainer()->currentIndex(), 0);
            QTRY_VERIFY(!target);
            QVERIFY(!dialog->isVisible());
            QVERIFY(!dialog->parentWidget());
            QCOMPARE(receiver()->buttonMapWrites(), writesBefore);
            QCOMPARE(storedLine("420_10_60_190"), keptBefore);
            if (event == QLatin1String("asleep")) {
                receiver()->setOnline(true, true);
                QTRY_COMPARE(int(main->mHID_API->deviceById(receiverId)->link.load()), int(LinkWirelessOnline));
            }
            // Open again, the page shows what the mouse holds.
            QVERIFY(openCard(receiverId));
            settle();
            QCOMPARE(line(0, 2)->head->titleText(), text(210));
            QCOMPARE(receiver()->buttonMap(), mapBefore);
            return;
        }

        if (event == QLatin1String("other pulled out")) {
            sim->unplug(cableId);
            QTRY_VERIFY(!main->mHID_API->deviceCards().value(cableId));
        } else {
            cableId = sim->plug(SimDeviceSetup::mouse(product));
            QTRY_VERIFY(main->mHID_API->deviceCards().value(cableId));
        }
        QTest::qWait(300);
        QCOMPARE(main->pageContainer()->currentIndex(), 1);
        QVERIFY(target);
        QVERIFY(dialog->isVisible());
        QCOMPARE(at(button, button->rect().center()), where);
        QTest::mouseMove(window(), where);
        QTest::mouseClick(window(), Qt::LeftButton, {}, where);
        settle();
        QTRY_VERIFY(!dialog->isVisible());
        QCOMPARE(receiver()->buttonMapWrites(), writesBefore + 1);
        const MouseButtonMap::ButtonMap shown = shownMap();
        uchar report[MouseProtocol::ReportLength];
        MouseProtocol::buildKeyMap(report, 0, shown.keys, nullptr);
        QCOMPARE(receiver()->buttonMap().toHex(), QByteArray(reinterpret_cast<char *>(report) + 8, 512).toHex());
        QVERIFY(receiver()->buttonMap() != mapBefore);
        QCOMPARE(line(0, 2)->head->titleText(), answer == QLatin1String("disabled") ? text(250) : text(246));
        QCOMPARE(cable()->buttonMapWrites(), event == QLatin1String("other plugged in") ? 0 : cableWrites);
    }
};

QTEST_MAIN(TestTwoMice)
#include "tst_twomice.moc"
