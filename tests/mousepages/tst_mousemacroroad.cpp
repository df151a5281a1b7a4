// The macro road of the mouse: a new macro named from the button page's macro list, recorded in
// the editor from injected hook events and saved, then dragged from the list onto a button: the
// simulated mouse receives the button map and the macro stream, and the page shows the macro
// again when it is opened anew. A mouse that leaves while the name is asked opens no editor.
#include "MousePageFixture.h"

#include "frame/QCaroonMaskLabel.h"
#include "macros/QAnimateInputWidget.h"
#include "macros/QEditPage.h"
#include "pages/QConfigList.h"
#include "pages/QConfigListItemBase.h"
#include "pages/QGradualChangeLine.h"
#include "pages/QLineInfo.h"
#include "pages/QLineLabelHead.h"
#include "platform/InputHooks.h"
#include "platform/sim/SimInputHooks.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QWindow>

using namespace MousePageFixture;

namespace {
enum { VK_A = 65, VK_LSHIFT = 160 };
enum { LEFT = 1 };

// Answers the macro name dialog once: types the name and presses Enter, or runs `other`.
class NameDialogAnswer : public QObject
{
public:
    std::function<void(QWidget *)> action;

    NameDialogAnswer()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *dialog = qobject_cast<QAnimateInputWidget *>(QApplication::activeModalWidget());
            if (!dialog || m_done)
                return;
            m_done = true;
            action(dialog);
        });
        m_timer.start();
    }
    bool done() const { return m_done; }

private:
    QTimer m_timer;
    bool m_done = false;
};

void typeName(QWidget *dialog, const QString &name)
{
    QLineEdit *field = dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit"));
    field->clear();
    for (const QChar c : name) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
    }
    QTest::keyClick(field, Qt::Key_Return);
}

void sendMouse(QWidget *target, QEvent::Type type, const QPoint &global, Qt::MouseButton button,
               Qt::MouseButtons held)
{
    QMouseEvent event(type, QPointF(target->mapFromGlobal(global)), QPointF(global), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}
} // namespace

class TestMouseMacroRoad : public QObject
{
    Q_OBJECT

    Road road;
    SimInputHooks *hooks = nullptr;

    QLStyleBoraWidget *page() const { return road.buttonPage(); }
    QConfigList *macroList() const { return page()->dragSources.at(2); }
    QLineInfo *line(int layer, int i) const { return page()->layerPages().value(layer)->lineWidgets().value(i); }

    QConfigListItemBase *macroRow(const QString &name) const
    {
        for (int i = 0; i < macroList()->count(); ++i)
            if (QConfigListItemBase *row = macroList()->rowWidget(i); row && row->liftText() == name)
                return row;
        return nullptr;
    }

    // Presses a list row, holds it past the drag threshold and lets go over `target`.
    void dragRowTo(QWidget *row, const QPoint &target)
    {
        const QPoint start = row->mapToGlobal(row->rect().center());
        sendMouse(row, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        QTest::qWait(250);
        sendMouse(row, QEvent::MouseMove, start + QPoint(8, 0), Qt::NoButton, Qt::LeftButton);
        sendMouse(row, QEvent::MouseMove, target, Qt::NoButton, Qt::LeftButton);
        sendMouse(row, QEvent::MouseButtonRelease, target, Qt::LeftButton, Qt::NoButton);
    }

    // Real input through the main window: each event reaches the widget under the point, or the
    // one a pressed button holds.
    QPoint at(const QWidget *w, const QPoint &local) const { return w->mapTo(road.main.get(), local); }
    void press(const QWidget *w, const QPoint &local)
    {
        // The user waits for the page's fade to end first: its picture lies over the window.
        for (QPointer<QCaroonMaskLabel> fade : road.main->findChildren<QCaroonMaskLabel *>())
            QTRY_VERIFY(!fade || !fade->isVisible());
        QTest::mousePress(road.main->windowHandle(), Qt::LeftButton, {}, at(w, local));
    }
    void release(const QWidget *w, const QPoint &local)
    {
        QTest::mouseRelease(road.main->windowHandle(), Qt::LeftButton, {}, at(w, local));
    }
    static QPoint deleteBox(const QWidget *row) { return QPoint(row->width() - 10, row->height() / 2); }

private slots:
    void initTestCase()
    {
        hooks = new SimInputHooks(this);
        setInputHooks(hooks);
        QVERIFY(road.start());
        road.main->resize(1100, 904); // the main window at its own size
    }

    void cleanupTestCase()
    {
        road.stop();
        setInputHooks(nullptr);
    }

    void init()
    {
        QDir(productFile("moidefConfig")).removeRecursively();
        QDir().mkpath(productFile("moidefConfig"));
        setIniValue(QStringLiteral("MouseLines"), QVariant());
        if (!road.mouse()->isPlugged()) {
            road.mouseId = road.sim->plug(SimDeviceSetup::mouse(prm1()));
            QTRY_VERIFY(road.main->mHID_API->deviceCards().value(road.mouseId));
        }
        // From the device list, as the user opens it: a card click on an open page would load the
        // product a second time beside the first.
        if (road.main->pageContainer()->currentIndex() == 1)
            QVERIFY(road.reopen());
        else
            QVERIFY(road.openCard());
        road.mouse()->clearRecords();
    }

    void createRecordAndAssignAMacro()
    {
        // The macro tab lists no macro yet; its first row makes one.
        page()->tabButtons->button(2)->click();
        QVERIFY(page()->macroTabChecked());
        QCOMPARE(macroList()->count(), 1);
        NameDialogAnswer answer;
        answer.action = [](QWidget *d) { typeName(d, QStringLiteral("Combo")); };
        QTest::mouseClick(macroList()->rowWidget(0), Qt::LeftButton);
        QVERIFY(answer.done());
        QEditPage *editor = road.main->mEditPage;
        QCOMPARE(road.main->pageContainer()->currentWidget(), static_cast<QWidget *>(editor));

        // Recorded from the hooks: a shifted A and a left click, then saved.
        auto *record = editor->findChild<QCheckBox *>(QStringLiteral("ButTool"));
        record->click();
        QVERIFY(hooks->isInstalled(InputHooks::KeyboardHook));
        hooks->pressKey(VK_LSHIFT, 1000);
        hooks->pressKey(VK_A, 1100);
        hooks->releaseKey(VK_A, 1180);
        hooks->releaseKey(VK_LSHIFT, 1200);
        hooks->pressButton(LEFT, 1300);
        hooks->releaseButton(LEFT, 1350);
        record->click();
        QVERIFY(!hooks->isInstalled(InputHooks::KeyboardHook));
        editor->findChild<QPushButton *>(QStringLiteral("ButSeven"))->click();
        QCOMPARE(road.main->pageContainer()->currentWidget(), static_cast<QWidget *>(road.mousePage()));
        int runWay = 0, runOne = 0;
        const QVector<uchar> buffer = QJsonConfing().readMacroFile(QStringLiteral("Combo"), &runWay, &runOne);
        QCOMPARE(int(buffer.value(0)), 5);
        QCOMPARE(buffer.size(), 6 + 6 * 4);

        // Back on the button page the macro tab lists it; dragged onto the back button.
        page()->tabButtons->button(2)->click();
        QConfigListItemBase *row = macroRow(QStringLiteral("Combo"));
        QVERIFY(row);
        QLineInfo *back = line(0, 3);
        dragRowTo(row, back->head->mapToGlobal(back->head->rect().center()));
        QCOMPARE(back->reTitle(), QStringLiteral("Combo"));
        QCOMPARE(back->head->mode, uchar(2));
        QCOMPARE(road.button(20), QByteArray::fromHex("03010000"));
        QCOMPARE(road.button(24), QByteArray::fromHex("01050100"));
        QCOMPARE(road.mouse()->macroPayload(), streamPayload({buffer}));
        QCOMPARE(road.mouse()->errors().total(), 0);
        QCOMPARE(storedLine("68_300_300_60"), (QStringList{"Combo", "0x00", "MACROITEM"}));

        // Opened again, the page shows the macro on its button.
        QVERIFY(road.reopen());
        QCOMPARE(line(0, 3)->reTitle(), QStringLiteral("Combo"));
        QCOMPARE(line(0, 3)->valueType, uchar(1));
        QCOMPARE(line(0, 3)->head->titleText(), QStringLiteral("Combo"));
        QTRY_VERIFY(!line(0, 3)->animating);
        QVERIFY(TestSupport::saveScreenshot(road.main.get(), QStringLiteral("mouse_buttonpage_macro")));
    }

    // A macro file is deleted only by a click on its row's delete box. A press there that goes on
    // to drag the row assigns the macro and keeps it; a press there released elsewhere keeps it.
    void onlyAClickOnTheDeleteBoxDeletes()
    {
        const QVector<uchar> fire = writeMacro(QStringLiteral("Fire"), {0x20, 0x00, 0x32, 0x04});
        writeMacro(QStringLiteral("Jump"), {0x20, 0x00, 0x10, 0x2c});
        QAbstractButton *macroTab = page()->tabButtons->button(2);
        press(macroTab, macroTab->rect().center());
        release(macroTab, macroTab->rect().center());
        QVERIFY(page()->macroTabChecked());
        QPointer<QConfigListItemBase> row = macroRow(QStringLiteral("Fire"));
        QVERIFY(row);

        // Pressed on the "X", held, dragged onto the back button's label and let go there. The
        // points are taken first: a press that deleted the row would take it away.
        QLineInfo *back = line(0, 3);
        const QPoint box = at(row, deleteBox(row));
        const QPoint beside = at(row, QPoint(40, row->height() / 2));
        const QPoint onBack = at(back->head, back->head->rect().center());
        QWindow *window = road.main->windowHandle();
        QTest::mouseMove(window, box);
        press(row, deleteBox(row));
        QTest::qWait(250);
        QTest::mouseMove(window, box - QPoint(8, 0));
        QTest::mouseMove(window, onBack);
        QTest::mouseRelease(window, Qt::LeftButton, {}, onBack);
        QVERIFY(QFileInfo::exists(productFile("moidefConfig/Fire.bin")));
        QVERIFY(row);
        QCOMPARE(back->reTitle(), QStringLiteral("Fire"));
        QCOMPARE(road.button(20), QByteArray::fromHex("03010000"));
        QCOMPARE(road.mouse()->macroPayload(), streamPayload({fire}));

        // Pressed on the "X" and released off the row, without a drag.
        press(row, deleteBox(row));
        release(page(), page()->rect().center());
        QVERIFY(QFileInfo::exists(productFile("moidefConfig/Fire.bin")));
        QVERIFY(row);

        // Pressed beside the "X" and released on it.
        QTest::mousePress(window, Qt::LeftButton, {}, beside);
        QTest::mouseRelease(window, Qt::LeftButton, {}, box);
        QVERIFY(QFileInfo::exists(productFile("moidefConfig/Fire.bin")));
        QCOMPARE(road.main->pageContainer()->currentWidget(), static_cast<QWidget *>(road.mousePage()));

        // A click on the "X": the file and its row go, the other macro stays.
        press(row, deleteBox(row));
        QTest::mouseRelease(window, Qt::LeftButton, {}, box);
        QVERIFY(!QFileInfo::exists(productFile("moidefConfig/Fire.bin")));
        QTRY_VERIFY(!row);
        QVERIFY(!macroRow(QStringLiteral("Fire")));
        QVERIFY(macroRow(QStringLiteral("Jump")));
        QVERIFY(QFileInfo::exists(productFile("moidefConfig/Jump.bin")));
        QCOMPARE(road.mouse()->errors().total(), 0);
    }

    // A stored macro of more than 150 steps (a file made by hand) opens in the editor as its first
    // 150 steps; dropped on a button, the mouse is sent the same, not the steps after them.
    void longMacroSentAsTheEditorShowsIt()
    {
        // The left button clicked 100 times: 200 steps, 3 ms apart.
        QVector<uchar> steps;
        for (int i = 0; i < 100; ++i)
            steps << 0x20 << 0x00 << 0x03 << 0x01 << 0xA0 << 0x00 << 0x03 << 0x01;
        const QVector<uchar> buffer = writeMacro(QStringLiteral("Long"), steps);
        page()->tabButtons->button(2)->click();
        QConfigListItemBase *row = macroRow(QStringLiteral("Long"));
        QVERIFY(row);
        QLineInfo *back = line(0, 3);
        dragRowTo(row, back->head->mapToGlobal(back->head->rect().center()));
        QCOMPARE(back->reTitle(), QStringLiteral("Long"));
        QCOMPARE(road.button(20), QByteArray::fromHex("03010000"));
        QCOMPARE(road.mouse()->macroPayload(), streamPayload({buffer.mid(0, 5 + 150 * 4)}));
        QCOMPARE(road.mouse()->errors().total(), 0);
    }

    // A stored macro whose step bytes end in part of a record shows in the editor without those
    // bytes; dropped on a button, the mouse is sent the whole records only, and a macro after it
    // in the stream starts where its offset says.
    void partialRecordIsNotSent()
    {
        const QVector<uchar> click{0x20, 0x00, 0x32, 0x01, 0xA0, 0x00, 0x05, 0x01};
        const QVector<uchar> cut = writeMacro(QStringLiteral("Cut"), click + QVector<uchar>{0xA0, 0x00});
        const QVector<uchar> next = writeMacro(QStringLiteral("Next"), click);
        page()->tabButtons->button(2)->click();
        QLineInfo *back = line(0, 3);
        QLineInfo *forward = line(0, 4);
        dragRowTo(macroRow(QStringLiteral("Cut")), back->head->mapToGlobal(back->head->rect().center()));
        QCOMPARE(back->reTitle(), QStringLiteral("Cut"));
        dragRowTo(macroRow(QStringLiteral("Next")), forward->head->mapToGlobal(forward->head->rect().center()));
        QCOMPARE(forward->reTitle(), QStringLiteral("Next"));
        QCOMPARE(road.button(20), QByteArray::fromHex("03010000"));
        QCOMPARE(road.button(24), QByteArray::fromHex("03010001"));
        QCOMPARE(road.mouse()->macroPayload(), streamPayload({cut.mid(0, cut.size() - 2), next}));
        QCOMPARE(road.mouse()->errors().total(), 0);
    }

    // A stored macro too short for the name its first byte announces opens as no macro; dropped
    // on a button it is refused as a macro without a file, and the mouse is sent nothing.
    void macroShorterThanItsNameIsNotSent()
    {
        QJsonConfing(productFile(QStringLiteral("moidefConfig")))
            .writeMacroFile(QStringLiteral("Bad"), QJsonConfing::encodeMdfData({9, 'B', 'a'}), 1, 1);
        page()->tabButtons->button(2)->click();
        const QByteArray map = road.mouse()->buttonMap();
        const int mapWrites = road.mouse()->buttonMapWrites();
        const int macroWrites = road.mouse()->macroWrites();
        QLineInfo *back = line(0, 3);
        MessageWatcher messages;
        dragRowTo(macroRow(QStringLiteral("Bad")), back->head->mapToGlobal(back->head->rect().center()));
        QTRY_COMPARE(messages.texts, QStringList{text(178)});
        QCOMPARE(road.mouse()->buttonMapWrites(), mapWrites);
        QCOMPARE(road.mouse()->buttonMap(), map);
        QCOMPARE(road.mouse()->macroWrites(), macroWrites);
        QCOMPARE(road.mouse()->errors().total(), 0);
    }

    // The mouse leaves while the new macro's name is asked: no editor is opened for it.
    void mouseLeavesWhileTheNameIsAsked()
    {
        page()->tabButtons->button(2)->click();
        NameDialogAnswer answer;
        answer.action = [this](QWidget *d) {
            road.sim->unplug(road.mouseId);
            QTRY_COMPARE_WITH_TIMEOUT(road.main->pageContainer()->currentIndex(), 0, 5000);
            typeName(d, QStringLiteral("Late"));
        };
        // The row is pressed; it goes with its page while the dialog is up, so it gets no release.
        QPointer<QConfigListItemBase> button = macroList()->rowWidget(0);
        sendMouse(button, QEvent::MouseButtonPress, button->mapToGlobal(QPoint(5, 5)), Qt::LeftButton, Qt::LeftButton);
        QVERIFY(answer.done());
        QTRY_VERIFY(!button);
        QCOMPARE(road.main->pageContainer()->currentIndex(), 0);
        QVERIFY(page()->dragSources.isEmpty());
        QVERIFY(page()->layerPages().isEmpty());
    }
};

VORTAN_TEST_MAIN(TestMouseMacroRoad)
#include "tst_mousemacroroad.moc"
