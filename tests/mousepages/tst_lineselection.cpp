// Selecting leader lines on the mouse's button page by clicks on their start points and on their
// labels, mixed in any order, as a user does: every click lands on a line that answers, the reset
// dialog follows the selection, and its answer reaches the simulated mouse.
#include "MousePageFixture.h"

#include "frame/QCaroonMaskLabel.h"
#include "pages/QGradualChangeLine.h"
#include "pages/QLineInfo.h"
#include "pages/QLineLabelHead.h"
#include "pages/QMouseResetDialog.h"

#include <QPushButton>
#include <QWindow>

using namespace MousePageFixture;

class TestLineSelection : public QObject
{
    Q_OBJECT

    Road road;

    QLStyleBoraWidget *page() const { return road.buttonPage(); }
    QGradualChangeLine *layer() const { return page()->layerPages().value(0); }
    QLineInfo *line(int i) const { return layer()->lineWidgets().value(i); }
    // The mouse plugged in again after a road pulled it out, and its page opened on the first layer.
    bool plugBackAndOpen()
    {
        road.mouseId = road.sim->plug(SimDeviceSetup::mouse(prm1()));
        if (!QTest::qWaitFor([this] { return bool(road.main->mHID_API->deviceCards().value(road.mouseId)); }))
            return false;
        return road.openCard() && QTest::qWaitFor([this] { return layer() && layer()->isVisible(); });
    }

    QWindow *window() const { return road.main->windowHandle(); }
    void settle() const
    {
        for (QPointer<QCaroonMaskLabel> fade : road.main->findChildren<QCaroonMaskLabel *>())
            QTRY_VERIFY(!fade || !fade->isVisible());
    }
    void click(const QWidget *w, const QPoint &local)
    {
        settle();
        const QPoint point = w->mapTo(road.main.get(), local);
        QTest::mousePress(window(), Qt::LeftButton, {}, point);
        QTest::mouseRelease(window(), Qt::LeftButton, {}, point);
        QCoreApplication::processEvents();
    }
    // "S<n>": a click on line n's start point; "L<n>": a click on its label.
    void clickStep(const QString &step)
    {
        QPointer<QLineInfo> target = line(step.mid(1).toInt());
        QVERIFY(target);
        if (step.startsWith('S'))
            click(target, target->startPoint);
        else
            click(target->head, target->head->rect().center());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(road.start());
        road.main->resize(1100, 904);
        QVERIFY(road.openCard());
    }

    void cleanupTestCase() { road.stop(); }

    void init()
    {
        setIniValue(QStringLiteral("MouseLines"), QVariant());
        setIniValue(QStringLiteral("default/UserConfig"), QStringLiteral("imageAndLines"));
        QVERIFY(road.reopen());
        QTRY_VERIFY(!line(1)->animating);
        road.mouse()->clearRecords();
        road.mouse()->clearErrors();
        Road::dropNotice();
    }

    void cleanup() { QCOMPARE(road.mouse()->errors().total(), 0); }

    // Clicks on start points (S) and labels (L) of the top layer's lines 1 (right button,
    // address 12), 2 (middle, 16) and 3 (back, 20), and the line selected after each ("-" none).
    // The last selection is then switched off by a click on the dialog's "disabled".
    void mixedClicks_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<int>("address");
        QTest::newRow("label, other start, its label, third label")
            << QStringList{"L2", "S1", "L1", "L3"} << QStringList{"2", "1", "-", "3"} << 20;
        QTest::newRow("start, other label, its start, third start")
            << QStringList{"S2", "L1", "S1", "S3"} << QStringList{"2", "1", "-", "3"} << 20;
        QTest::newRow("label, other start, its start, first label")
            << QStringList{"L2", "S1", "S1", "L2"} << QStringList{"2", "1", "-", "2"} << 16;
        QTest::newRow("start, its label, other label")
            << QStringList{"S3", "L3", "L1"} << QStringList{"3", "-", "1"} << 12;
        QTest::newRow("label, its start, same label again")
            << QStringList{"L1", "S1", "L1"} << QStringList{"1", "-", "1"} << 12;
    }
    void mixedClicks()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, selected);
        QFETCH(int, address);
        QMouseResetDialog *dialog = resetDialogInstance();
        for (int i = 0; i < steps.size(); ++i) {
            clickStep(steps.at(i));
            const int expected = selected.at(i) == "-" ? -1 : selected.at(i).toInt();
            QVERIFY2(layer()->selectedIndex == expected,
                     qPrintable(QStringLiteral("after %1: selected %2").arg(steps.at(i)).arg(layer()->selectedIndex)));
            QCOMPARE(dialog->isVisible(), expected >= 0);
            if (expected < 0) {
                // Nothing selected: every line and label answers again.
                for (QLineInfo *l : layer()->lineWidgets())
                    QVERIFY(l->isEnabled() && l->head->isEnabled());
            }
        }
        const int before = road.mouse()->buttonMapWrites();
        QPointer<QPushButton> off = dialog->disabledButton();
        click(off, off->rect().center());
        QVERIFY(!dialog->isVisible());
        QCOMPARE(road.mouse()->buttonMapWrites(), before + 1);
        QCOMPARE(road.button(address), QByteArray::fromHex("00000000"));
        QVERIFY(line(selected.last().toInt())->isDisabledLine());
        for (QLineInfo *l : layer()->lineWidgets())
            QVERIFY(l->isEnabled() && l->head->isEnabled());
    }
    // A line selected on the top layer, the side layer shown by its arrow and a line selected
    // there: the dialog goes with that selection. Back on the top layer, nothing there is still
    // selected or switched off: a click on another line opens the dialog at that line, and its
    // answer reaches the mouse.
    void selectionOnAnotherLayer()
    {
        QMouseResetDialog *dialog = resetDialogInstance();
        clickStep(QStringLiteral("S1"));
        QCOMPARE(layer()->selectedIndex, 1);
        QVERIFY(dialog->isVisible());

        click(page()->findChild<QPushButton *>(QStringLiteral("But_Reight_Move")),
              page()->findChild<QPushButton *>(QStringLiteral("But_Reight_Move"))->rect().center());
        QGradualChangeLine *side = page()->layerPages().value(1);
        QTRY_VERIFY(side->isVisible());
        QTRY_VERIFY(!side->lineWidgets().value(0)->animating);
        QPointer<QLineInfo> dpiUp = side->lineWidgets().value(0);
        click(dpiUp, dpiUp->startPoint);
        QCOMPARE(side->selectedIndex, 0);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->parentWidget(), side);

        click(page()->findChild<QPushButton *>(QStringLiteral("But_Left_Move")),
              page()->findChild<QPushButton *>(QStringLiteral("But_Left_Move"))->rect().center());
        QTRY_VERIFY(layer()->isVisible());
        QTRY_VERIFY(!line(2)->animating);
        QCOMPARE(layer()->selectedIndex, -1);
        for (QLineInfo *l : layer()->lineWidgets())
            QVERIFY(l->isEnabled() && l->head->isEnabled());

        clickStep(QStringLiteral("S2"));
        QCOMPARE(layer()->selectedIndex, 2);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->parentWidget(), layer());
        const int before = road.mouse()->buttonMapWrites();
        QPointer<QPushButton> off = dialog->disabledButton();
        click(off, off->rect().center());
        QCOMPARE(road.mouse()->buttonMapWrites(), before + 1);
        QCOMPARE(road.button(16), QByteArray::fromHex("00000000"));
        // The side layer's selection ended when the dialog left it.
        QCOMPARE(side->selectedIndex, -1);
    }
    // The mouse pulled out while the reset dialog is open: the dialog goes with the page's
    // lines, and with the mouse back, the new page's selection has the dialog and its answer
    // reaches the mouse.
    void mouseLeavesWithTheDialogOpen()
    {
        QMouseResetDialog *dialog = resetDialogInstance();
        clickStep(QStringLiteral("S1"));
        QVERIFY(dialog->isVisible());
        QPointer<QGradualChangeLine> before = layer();
        road.sim->unplug(road.mouseId);
        QTRY_COMPARE(road.main->pageContainer()->currentIndex(), 0);
        QTRY_VERIFY(!before);
        QVERIFY(!dialog->isVisible());
        QVERIFY(!dialog->parentWidget());

        QVERIFY(plugBackAndOpen());
        QTRY_VERIFY(!line(3)->animating);
        clickStep(QStringLiteral("L3"));
        QCOMPARE(layer()->selectedIndex, 3);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->parentWidget(), layer());
        const int writes = road.mouse()->buttonMapWrites();
        QPointer<QPushButton> off = dialog->disabledButton();
        click(off, off->rect().center());
        QCOMPARE(road.mouse()->buttonMapWrites(), writes + 1);
        QCOMPARE(road.button(20), QByteArray::fromHex("00000000"));
    }

    // The mouse pulled out inside the write that the dialog's answer starts (after the map, in
    // the pause that follows it): the page is emptied under the dialog's own click. Nothing of
    // it is used afterwards, the dialog is handed back hidden, what was kept for the button stays
    // kept, and with the mouse back the page shows it.
    void mouseLeavesInsideTheAnswersWrite_data()
    {
        QTest::addColumn<bool>("disable");
        QTest::newRow("disabled") << true;
        QTest::newRow("Default key") << false;
    }
    void mouseLeavesInsideTheAnswersWrite()
    {
        QFETCH(bool, disable);
        const QStringList kept{QStringLiteral("@210"), QStringLiteral("00010600"), QStringLiteral("CODITEM")};
        setIniValue(QStringLiteral("MouseLines/420_10_60_190"), kept);
        QVERIFY(road.reopen());
        QTRY_VERIFY(!line(2)->animating);
        QCOMPARE(line(2)->head->titleText(), languageTableInstance()->codeById(210));
        QMouseResetDialog *dialog = resetDialogInstance();
        clickStep(QStringLiteral("S2"));
        QVERIFY(dialog->isVisible());
        QPointer<QGradualChangeLine> before = layer();
        const int writes = road.mouse()->buttonMapWrites();
        road.mouse()->unplugAfterReports(2); // the link query and the map
        QPointer<QPushButton> answer = disable ? dialog->disabledButton() : dialog->defaultButton();
        click(answer, answer->rect().center());

        QTRY_COMPARE(road.main->pageContainer()->currentIndex(), 0);
        QTRY_VERIFY(!before);
        QCOMPARE(road.mouse()->buttonMapWrites(), writes + 1);
        QVERIFY(!dialog->isVisible());
        QVERIFY(!dialog->parentWidget());
        QCOMPARE(storedLine("420_10_60_190"), kept);

        QVERIFY(plugBackAndOpen());
        QCOMPARE(line(2)->head->titleText(), languageTableInstance()->codeById(210));
    }

    // "disabled" on the left button, which cannot change: the refusal's message is up when the
    // mouse is pulled out. The page goes under the dialog's click and its message; nothing is
    // written and the dialog is handed back hidden.
    void mouseLeavesDuringTheRefusalOfAnAnswer()
    {
        QMouseResetDialog *dialog = resetDialogInstance();
        clickStep(QStringLiteral("S0"));
        QVERIFY(dialog->isVisible());
        QPointer<QGradualChangeLine> before = layer();
        const int writes = road.mouse()->buttonMapWrites();
        MessageWatcher messages;
        messages.onShown = [this] { road.sim->unplug(road.mouseId); QTest::qWait(50); };
        QPointer<QPushButton> off = dialog->disabledButton();
        click(off, off->rect().center());
        QTRY_COMPARE(messages.texts, QStringList{languageTableInstance()->codeById(277)});
        QTRY_COMPARE(road.main->pageContainer()->currentIndex(), 0);
        QTRY_VERIFY(!before);
        QCOMPARE(road.mouse()->buttonMapWrites(), writes);
        QVERIFY(!dialog->isVisible());
        QVERIFY(!dialog->parentWidget());

        QVERIFY(plugBackAndOpen());
    }
};

QTEST_MAIN(TestLineSelection)
#include "tst_lineselection.moc"
