/*
 * Tests the macro step widgets (key, mouse and delay steps) on their own, the canvas that turns
 * four-byte records into steps and back, and the drop search that ItemThread runs. Each slot
 * builds its own widgets, mostly under a plain owner widget that deletes them when it leaves
 * scope. initTestCase runs once, before any slot: it sets up a private installation and sets
 * language 1, because the unit labels the delay tests check come from the language table. Data
 * slots feed the slot of the same name through QFETCH, one run per row. Raw records are written as
 * byte lists through bytes() or as step strings through records().
 */
#include "MacroTestSupport.h"
#include "TestSupport.h"

#include "ItemThread.h"
#include "QEditPage.h"
#include "QKeyValueItem.h"
#include "QSleepItem.h"
#include "base/QXM_Process.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>

using MacroTestSupport::describe;
using MacroTestSupport::records;

// The step widgets on their own, and the canvas's records, layout and drop search without the page.
class TestMacroSteps : public QObject
{
    Q_OBJECT

private:
    // Made in initTestCase with the "LingualDir" entry and held for the whole test case, so the
    // language table stays readable until the test object goes.
    std::unique_ptr<TestSupport::TestInstall> install;

    // Turns int literals into a record buffer, each cut to uchar, so rows can be written as hex
    // lists; {0x20, 0x00, 0x32, 0x04} gives four bytes, one record.
    static QVector<uchar> bytes(std::initializer_list<int> list)
    {
        QVector<uchar> out;
        for (int b : list)
            out.append(uchar(b));
        return out;
    }

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall({QStringLiteral("LingualDir")}));
        QVERIFY(install->isValid());
        // Set before any slot, so the unit texts compared through codeById come from the same
        // table the widgets use.
        languageTableInstance()->setLanguage(1);
    }

    // A key step is 50 wide up to three characters, then 5 more per extra character: "Caps" has 4,
    // so 50 + 5 = 55, and "NumLock" has 7, so 50 + 4 × 5 = 70.
    void keyStepWidth_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("width");
        QTest::newRow("1 character") << "A" << 50;
        QTest::newRow("3 characters") << "Tab" << 50;
        QTest::newRow("4 characters") << "Caps" << 55;
        QTest::newRow("6 characters") << "LShift" << 65;
        QTest::newRow("7 characters") << "NumLock" << 70;
    }

    void keyStepWidth()
    {
        QFETCH(QString, name);
        QFETCH(int, width);
        QWidget owner;
        auto *step = new QKeyValueItem(&owner);
        // Press flag 1, code 65 and delay 30; the asserts below read back each one, and ClassTyp 2
        // marks a key step.
        step->setValues(name, 1, 65, 30);
        QCOMPARE(step->size(), QSize(width, 50));
        QCOMPARE(step->text(), name);
        QCOMPARE(step->codeValue(), 65u);
        QCOMPARE(step->delayValue(), 30u);
        QVERIFY(step->isPress());
        QCOMPARE(step->ClassTyp(), 2);

        // clone gives a copy with no parent, so the scoped pointer owns it; size, text and delay
        // come across.
        QScopedPointer<QEditMacroItemBase> copy(step->clone());
        QVERIFY(!copy->parent());
        QCOMPARE(copy->size(), step->size());
        QCOMPARE(copy->text(), name);
        QCOMPARE(copy->delayValue(), 30u);
    }

    void mouseStep()
    {
        QWidget owner;
        auto *step = new QMouseKeyItem(&owner);
        // Press flag 0 makes a release, and code 0x104 reports button index 4; the name passed in
        // does not change the 50 by 50 size.
        step->setValues(QStringLiteral("ignored"), 0, 0x104, 7);
        QCOMPARE(step->size(), QSize(50, 50));
        QCOMPARE(int(step->buttonIndex()), 4);
        QVERIFY(!step->isPress());
        QCOMPARE(step->ClassTyp(), 1);
        QScopedPointer<QEditMacroItemBase> copy(step->clone());
        QCOMPARE(int(static_cast<QMouseKeyItem *>(copy.data())->buttonIndex()), 4);
        QCOMPARE(copy->isPress(), false);
    }

    // A right press asks for the step's removal and neither selects nor toggles it; a left press
    // toggles it.
    void pressesOnSteps()
    {
        QWidget owner;
        // The second step sits 60 to the right, past the first step's width of 50, so clicks aimed
        // at one never land on the other.
        QEditMacroItemBase *steps[] = { new QKeyValueItem(&owner), new QMouseKeyItem(&owner) };
        steps[1]->move(60, 0);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        for (QEditMacroItemBase *step : steps) {
            step->setValues(QStringLiteral("A"), 1, 0, 0);
            // A new spy for each step; the count still at 1 after two left clicks shows that left
            // presses never ask for removal.
            QSignalSpy right(step, &QEditMacroItemBase::Rightchec);
            QTest::mouseClick(step, Qt::RightButton);
            QCOMPARE(right.count(), 1);
            QCOMPARE(right.at(0).at(0).value<QEditMacroItemBase *>(), step);
            QVERIFY(!step->isCheck());
            QTest::mouseClick(step, Qt::LeftButton);
            QVERIFY(step->isCheck());
            QTest::mouseClick(step, Qt::LeftButton);
            QVERIFY(!step->isCheck());
            QCOMPARE(right.count(), 1);
        }
    }

    // Hovering fades a step in, except while times are edited.
    void hoverFade()
    {
        // The page is built only for its ButEditTime radio; editTimeMode is read through the
        // class, so toggling it on this page governs every step.
        QEditPage page;
        QWidget owner;
        auto *step = new QKeyValueItem(&owner);
        step->setValues(QStringLiteral("A"), 1, 65, 0);
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(step, &enter);
        // Entering starts one fade timer as a child of the step, and the timer is gone once the
        // fade ends.
        QCOMPARE(step->findChildren<QTimer *>().size(), 1);
        QTRY_COMPARE(step->findChildren<QTimer *>().size(), 0);

        page.findChild<QRadioButton *>(QStringLiteral("ButEditTime"))->click();
        QVERIFY(QEditPage::editTimeMode());
        QApplication::sendEvent(step, &enter);
        QCOMPARE(step->findChildren<QTimer *>().size(), 0);
        // Switched back off, because the mode is shared and later slots expect hovering to fade.
        page.findChild<QRadioButton *>(QStringLiteral("ButEditTime"))->click();
        QVERIFY(!QEditPage::editTimeMode());
    }

    // What a delay block shows for a delay, and how wide it gets.
    void delayBlockUnits_data()
    {
        // Worked rows: 9990 ms shows 9990 / 1000 = 9.99, 90000 ms shows 90000 / 60000 = 1.50,
        // 5400000 ms shows 5400000 / 3600000 = 1.500 with three decimals, and a negative delay
        // shows "50". Each unit is a language-table id checked against the label.
        QTest::addColumn<int>("delay");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("width");
        QTest::newRow("10 ms") << 10 << "10" << 127 << 50;
        QTest::newRow("100 ms") << 100 << "100" << 127 << 50;
        QTest::newRow("888 ms") << 888 << "888" << 127 << 50;
        QTest::newRow("999 ms") << 999 << "999" << 127 << 50;
        QTest::newRow("9.99 s") << 9990 << "9.99" << 130 << 50;
        QTest::newRow("1 s") << 1000 << "1.00" << 130 << 50;
        QTest::newRow("90 s") << 90000 << "1.50" << 129 << 50;
        QTest::newRow("12.5 min") << 750000 << "12.50" << 129 << 62;
        QTest::newRow("1.5 h") << 5400000 << "1.500" << 128 << 62;
        QTest::newRow("negative") << -1 << "50" << 127 << 50;
    }

    void delayBlockUnits()
    {
        QFETCH(int, delay);
        QFETCH(QString, shown);
        QFETCH(int, unit);
        QFETCH(int, width);
        QWidget owner;
        auto *block = new QSleepItem(&owner);
        // Only the fourth argument, the delay, matters for a block without a step.
        block->setValues(QString(), 0, 0, delay);
        QCOMPARE(block->shownText(), shown);
        QCOMPARE(block->unitLabel()->text(), languageTableInstance()->codeById(unit));
        QCOMPARE(block->edit()->placeholderText(), shown);
        // The value sits only in the placeholder, so typing into the edit starts from an empty
        // field.
        QCOMPARE(block->edit()->text(), QString());
        QVERIFY(block->width() >= width);
        // The value is shown whole in the font the system gives the edit (a line edit cuts a
        // placeholder that does not fit, within its margin of 2 pixels on either side), and so is
        // the unit under it.
        const QFontMetrics metrics = block->edit()->fontMetrics();
        QCOMPARE(metrics.elidedText(shown, Qt::ElideRight, block->edit()->width() - 4), shown);
        QVERIFY(block->unitLabel()->fontMetrics().horizontalAdvance(block->unitLabel()->text())
                <= block->unitLabel()->width());
        QCOMPARE(block->unitLabel()->width(), block->edit()->width());
        // The block takes the edit's width but never less than 50; the five-character rows such as
        // "12.50" need at least 62.
        QCOMPARE(block->width(), qMax(50, block->edit()->width()));
        QCOMPARE(block->height(), 50);
        // 4 is the type of a block with no step; delayBlockLink shows it turning 3 while a step is
        // linked.
        QCOMPARE(block->ClassTyp(), 4);
        QScopedPointer<QEditMacroItemBase> copy(block->clone());
        QCOMPARE(static_cast<QSleepItem *>(copy.data())->shownText(), shown);
    }

    // A block stands for its step: what it shows becomes the step's delay, at least 10 ms, and the
    // step's delay becomes 0 when the block is removed. Without a step it clamps nothing.
    void delayBlockLink()
    {
        QWidget owner;
        auto *step = new QKeyValueItem(&owner);
        step->setValues(QStringLiteral("A"), 1, 65, 3);
        auto *block = new QSleepItem(&owner);
        block->setLinkedItem(step);
        QCOMPARE(block->ClassTyp(), 3);
        // 4 ms is below the floor, so both the step and the block hold 10.
        block->setValues(QString(), 0, 0, 4);
        QCOMPARE(step->delayValue(), 10u);
        QCOMPARE(block->delayValue(), 10u);
        block->setValues(QString(), 0, 0, 2500);
        QCOMPARE(step->delayValue(), 2500u);
        // This is what removing the block does to its step: the step's delay becomes 0.
        block->resetLinkedDelay();
        QCOMPARE(step->delayValue(), 0u);
        // Deleting the step unlinks the block, which goes back to type 4 and stops clamping.
        delete step;
        QCOMPARE(block->ClassTyp(), 4);
        block->setValues(QString(), 0, 0, 5);
        QCOMPARE(block->delayValue(), 5u);
        QCOMPARE(block->shownText(), QStringLiteral("5"));
    }

    // Delays are typed in milliseconds, 10 to 1048570: nothing larger can be typed.
    void delayBlockTyping()
    {
        QWidget owner;
        auto *block = new QSleepItem(&owner);
        block->setValues(QString(), 0, 0, 100);
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        // The seventh digit is refused because 2000000 is above 1048570, so the edit keeps
        // "200000".
        QTest::keyClicks(block->edit(), QStringLiteral("2000000"));
        QCOMPARE(block->edit()->text(), QStringLiteral("200000"));
        block->edit()->clear();
        QTest::keyClicks(block->edit(), QStringLiteral("1048570"));
        QCOMPARE(block->edit()->text(), QStringLiteral("1048570"));
        // Return commits the typed value; 1048570 / 60000 = 17.476…, shown as "17.48".
        QTest::keyClick(block->edit(), Qt::Key_Return);
        QCOMPARE(block->delayValue(), 1048570u);
        QCOMPARE(block->shownText(), QStringLiteral("17.48"));
    }

    // Records become steps and the steps the same records again; records that make no step are
    // skipped.
    void recordsAndSteps_data()
    {
        // Each record is four bytes; saved is what serialization gives back. In the "wheel, unused
        // tags, unknown button" row, only the last of five records becomes a step, so the saved
        // bytes hold that record alone.
        QTest::addColumn<QVector<uchar>>("input");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QVector<uchar>>("saved");
        QTest::newRow("middle press") << bytes({0x20, 0x00, 0x32, 0x04}) << "M+1/50" << bytes({0x20, 0x00, 0x32, 0x04});
        QTest::newRow("XBUTTON1 release") << bytes({0xA0, 0x00, 0x05, 0x08}) << "M-4/5" << bytes({0xA0, 0x00, 0x05, 0x08});
        QTest::newRow("XBUTTON2 press") << bytes({0x20, 0x00, 0x01, 0x10}) << "M+3/1" << bytes({0x20, 0x00, 0x01, 0x10});
        QTest::newRow("right and left")
            << bytes({0x20, 0x00, 0x00, 0x02, 0xA0, 0x00, 0x01, 0x01}) << "M+2/0 M-0/1"
            << bytes({0x20, 0x00, 0x00, 0x02, 0xA0, 0x00, 0x01, 0x01});
        QTest::newRow("A after 300 ms, released after 120")
            << bytes({0x00, 0x01, 0x2C, 0x04, 0x80, 0x00, 0x78, 0x04}) << "K+65/300 K-65/120"
            << bytes({0x00, 0x01, 0x2C, 0x04, 0x80, 0x00, 0x78, 0x04});
        QTest::newRow("modifiers") << bytes({0x10, 0x00, 0x00, 0xE1, 0x91, 0x23, 0x45, 0xE7})
                                   << "K+160/0 K-92/74565" << bytes({0x10, 0x00, 0x00, 0xE1, 0x91, 0x23, 0x45, 0xE7});
        QTest::newRow("Enter") << bytes({0x00, 0x00, 0x01, 0x58}) << "K+13/1" << bytes({0x00, 0x00, 0x01, 0x58});
        QTest::newRow("wheel, unused tags, unknown button")
            << bytes({0x50, 0x00, 0x01, 0x0A, 0x30, 0, 0, 4, 0xC0, 0, 0, 4, 0x20, 0, 0, 0x20, 0x00, 0, 2, 0x05})
            << "K+66/2" << bytes({0x00, 0x00, 0x02, 0x05});
        QTest::newRow("longest delay") << bytes({0x0F, 0xFF, 0xFF, 0x04}) << "K+65/1048575" << bytes({0x0F, 0xFF, 0xFF, 0x04});
    }

    void recordsAndSteps()
    {
        QFETCH(QVector<uchar>, input);
        QFETCH(QString, steps);
        QFETCH(QVector<uchar>, saved);
        // A bare canvas with no page, so only loading and serializing are exercised.
        QEditMacroPage_Iner canvas;
        QVERIFY(canvas.loadMacroSteps(input));
        QCOMPARE(describe(&canvas), steps);
        QCOMPARE(canvas.serializeMacroSteps(), saved);
    }

    // A string without a whole record changes nothing; one with records replaces the steps.
    void loadReplaces()
    {
        QEditMacroPage_Iner canvas;
        canvas.loadMacroSteps(records(QStringLiteral("K+65/1 K-65/2")));
        QSignalSpy moved(&canvas, &QEditMacroPage_Iner::setYPos);
        QSignalSpy range(&canvas, &QEditMacroPage_Iner::setYMaxPos);
        for (int n = 0; n < 4; ++n) {
            // Buffers of 0 to 3 bytes hold no whole record, and they move nothing, as the empty
            // setYPos spy shows.
            canvas.loadMacroSteps(QVector<uchar>(n, 0));
            QCOMPARE(describe(&canvas), QStringLiteral("K+65/1 K-65/2"));
        }
        QCOMPARE(moved.count(), 0);
        canvas.loadMacroSteps(records(QStringLiteral("M+0/3")));
        // The replaced steps are deleted later, so deferred deletes are flushed before the
        // children are counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(describe(&canvas), QStringLiteral("M+0/3"));
        QCOMPARE(canvas.findChildren<QEditMacroItemBase *>().size(), 1);
        QCOMPARE(range.count(), 1);
        QCOMPARE(range.at(0).at(0).toInt(), 240); // row 20, at least 200, and a fifth more
        QCOMPARE(moved.last().at(0).toInt(), 200);
    }

    // Rows wrap at the canvas's width (a new step is placed by the width it has before it knows
    // its key); after a removal the steps close up by their real widths.
    void layout()
    {
        QEditMacroPage_Iner canvas;
        canvas.resize(300, 600);
        canvas.loadMacroSteps(records(QStringLiteral("K+65/1 K+66/1 K+67/1 K+68/1 K+69/1")));
        QList<QPoint> at;
        for (const QEditMacroItemBase *s : canvas.stepItems())
            at << s->pos();
        QCOMPARE(at, (QList<QPoint>{ {40, 20}, {120, 20}, {40, 90}, {120, 90}, {40, 160} }));
        // With the second step current, removeSteps takes out one step, and the four left move up
        // by their real widths.
        canvas.setCurrentItem(canvas.stepItems().at(1));
        canvas.removeSteps();
        at.clear();
        for (const QEditMacroItemBase *s : canvas.stepItems())
            at << s->pos();
        QCOMPARE(at, (QList<QPoint>{ {40, 20}, {120, 20}, {200, 20}, {40, 90} }));
    }

    // Ctrl+A selects every step (and the current one stays selected when it is switched off).
    void selectAll()
    {
        QEditMacroPage_Iner canvas;
        canvas.loadMacroSteps(records(QStringLiteral("K+65/1 K+66/1 K+67/1")));
        canvas.setCurrentItem(canvas.stepItems().at(1));
        canvas.stepItems().at(1)->SetCheck(true);
        // Ctrl+A checks every step. Ctrl+Shift+A leaves the selection as it is, and a second
        // Ctrl+A unchecks all except the current step.
        QTest::keyClick(&canvas, Qt::Key_A, Qt::ControlModifier);
        QVERIFY(canvas.isSelectAll());
        for (const QEditMacroItemBase *s : canvas.stepItems())
            QVERIFY(s->isCheck());
        QTest::keyClick(&canvas, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(canvas.isSelectAll());
        QTest::keyClick(&canvas, Qt::Key_A, Qt::ControlModifier);
        QVERIFY(!canvas.isSelectAll());
        QVERIFY(!canvas.stepItems().at(0)->isCheck());
        QVERIFY(canvas.stepItems().at(1)->isCheck());
        QVERIFY(!canvas.stepItems().at(2)->isCheck());
    }

    // Where a dragged step would go among three steps in a row.
    void dropSearch_data()
    {
        // Traced from the rows: a point on a step gives that step's index, and a point in the gap
        // after a step gives the next index. Points from the last step's right edge up to x 319
        // give 3, and points at x 320 and beyond, left of x 20 or below y 69 give -1.
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<int>("index");
        QTest::addColumn<QPoint>("indicator");
        // steps at x 40-89, 120-169, 200-249; y 20-69
        QTest::newRow("on the first") << QPoint(60, 30) << 0 << QPoint(7, 25);
        QTest::newRow("just left of the second") << QPoint(100, 30) << 1 << QPoint(87, 25);
        QTest::newRow("the widened edge") << QPoint(180, 69) << 2 << QPoint(167, 25);
        QTest::newRow("right of the last") << QPoint(260, 40) << 3 << QPoint(254, 25);
        QTest::newRow("far right of the last") << QPoint(319, 40) << 3 << QPoint(254, 25);
        QTest::newRow("beyond") << QPoint(320, 40) << -1 << QPoint();
        QTest::newRow("gap before the first") << QPoint(19, 30) << -1 << QPoint();
        QTest::newRow("below") << QPoint(60, 70) << -1 << QPoint();
    }

    void dropSearch()
    {
        QFETCH(QPoint, point);
        QFETCH(int, index);
        QFETCH(QPoint, indicator);
        const QVector<QRect> rects { QRect(40, 20, 50, 50), QRect(120, 20, 50, 50), QRect(200, 20, 50, 50) };
        // locate is called on plain rectangles, so the search is checked without any widgets or
        // thread.
        const ItemThread::Drop drop = ItemThread::locate(rects, point);
        QCOMPARE(drop.index, index);
        // A miss carries no indicator, so the indicator is compared only on a hit.
        if (index >= 0)
            QCOMPARE(drop.indicator, indicator);

        // The thread reports the same, queued.
        ItemThread thread;
        QSignalSpy found(&thread, &ItemThread::InsetIndex);
        QSignalSpy shown(&thread, &ItemThread::DispInsetRect);
        QSignalSpy hidden(&thread, &ItemThread::HideRect);
        thread.setDragPoint(rects, point);
        thread.start();
        // wait only ensures the run has finished; the queued signals reach the spies once QTRY
        // spins the event loop.
        QVERIFY(thread.wait(5000));
        QTRY_COMPARE(found.count(), 1);
        QCOMPARE(found.at(0).at(0).toInt(), index);
        // A hit shows the insert rectangle and a miss hides it, so exactly one of the two signals
        // fires.
        QCOMPARE(shown.count(), index >= 0 ? 1 : 0);
        QCOMPARE(hidden.count(), index >= 0 ? 0 : 1);
    }
};

VORTAN_TEST_MAIN(TestMacroSteps)
#include "tst_macrosteps.moc"
