// Two mice of the sample product at once, one on the cable and one behind its receiver, through
// the main window at its own size: functions dragged from the lists onto the leader lines reach
// the mouse whose page is open and no other, and a receiver mouse that falls asleep in the middle
// of a button write takes its page away without the assignments kept so far being lost.
#include "MousePageFixture.h"

#include "frame/QCaroonMaskLabel.h"
#include "pages/QConfigList.h"
#include "pages/QConfigListItemBase.h"
#include "pages/QGradualChangeLine.h"
#include "pages/QLineInfo.h"
#include "pages/QLineLabelHead.h"
#include "pages/QMouseResetDialog.h"

#include <QButtonGroup>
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
        asleep.setInterval(1);
        connect(&asleep, &QTimer::timeout, this, [&] {
            for (const SimReport &r : receiver()->received()) {
                if (r.kind == SimReport::SetFeature && uchar(r.bytes.at(2)) == 0x07) {
                    asleep.stop();
                    receiver()->setOnline(false, true);
                    return;
                }
            }
        });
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
};

QTEST_MAIN(TestTwoMice)
#include "tst_twomice.moc"
