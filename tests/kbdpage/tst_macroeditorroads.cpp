#include "KeyboardPageFixture.h"

#include "MacroTestSupport.h"
#include "ModalAnswerer.h"

#include "QComandeItem.h"
#include "QCreatMacroButton.h"
#include "QEditMacroItemBase.h"
#include "QEditPage.h"
#include "QLStyleBoraWidget.h"
#include "QLStyleMouseTabWidget.h"
#include "QSleepItem.h"
#include "device/files/QJsonConfing.h"
#include "frame/QLR_PopWidget.h"
#include "frame/QCaroonMaskLabel.h"
#include "macros/MacroStepRecord.h"
#include "platform/sim/SimInputHooks.h"
#include "WindowRoad.h"

#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QScopeGuard>
#include <QWindow>

using namespace KeyboardPageFixture;

namespace {
enum { VK_A = 65, VK_B = 66 };
} // namespace

// The macro editor as a user meets it from the keyboard page, in the main window at its own size
// with clicks and keys delivered to the windows. While a new macro is being recorded, the keyboard
// it was opened from leaves (unplugged, or a wireless one falling asleep) and the hub goes to the
// device list: the macro belongs to the product, not to the keyboard, so what was recorded is
// saved as leaving the editor saves it, the recording ends, and the next macro starts on an empty
// page. A stored macro whose only step is removed is saved without it. A macro that a key holds,
// emptied by the reset, reaches the keyboard empty once the user agrees on the way out. A change
// refused for the macros (a file deleted, too much macro data) reaches the keyboard with the
// next sync that goes through, whichever layer that one is for.
class TestMacroEditorRoads : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TestInstall> install;
    std::unique_ptr<Hub> hub;
    SimInputHooks *hooks = nullptr;

    MainWidget *main() const { return hub->main.get(); }
    QEditPage *editor() const { return main()->mEditPage; }

    // Nothing in the way of a click: no busy mask, no dialog, no page-change fade.
    bool windowFree() const
    {
        for (QCaroonMaskLabel *fade : main()->findChildren<QCaroonMaskLabel *>())
            if (fade->isVisible())
                return false;
        return main()->mMaskGrayLabel->isHidden() && !main()->mWaitingAnimationDlg && !QApplication::activeModalWidget();
    }

    static bool click(QWidget *widget)
    {
        if (!widget || !widget->isVisible())
            return false;
        QWidget *top = widget->window();
        const QPoint at = widget->mapTo(top, widget->rect().center());
        QCursor::setPos(top->windowHandle()->mapToGlobal(at));
        QTest::mouseMove(top->windowHandle(), at);
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        return true;
    }

    void openByClick(quint32 id)
    {
        for (int attempt = 0; attempt < 3 && main()->pageContainer()->currentIndex() != 2; ++attempt) {
            QVERIFY(QTest::qWaitFor([&] { return !hub->api()->deviceCards().value(id).isNull(); }, 10000));
            QVERIFY(hub->settle());
            QTRY_VERIFY(windowFree());
            QKeyLableItem *card = hub->api()->deviceCards().value(id).data();
            QVERIFY(card);
            QVERIFY(click(child<QPushButton>(card, "DeviceName")));
        }
        QCOMPARE(main()->pageContainer()->currentIndex(), 2);
        QVERIFY(hub->settle());
        QTRY_VERIFY(windowFree());
    }

    // The key view, the macro tab, "new macro", a name typed into the dialog and Enter.
    void createMacro(const QString &name)
    {
        QLStyleKeybordTabWidget *page = hub->page();
        QVERIFY(click(child<QRadioButton>(page, "ButBora")));
        QVERIFY(click(page->mTabButtonGroup->button(2)));
        QConfigList *macros = page->leftTabs()->listOfPage(2);
        QVERIFY(macros);
        auto *create = qobject_cast<QCreatMacroButton *>(macros->rowWidget(0));
        QVERIFY(create);
        ModalAnswerer answer;
        answer.forClass("QGenerateFile").after(300).run([name](QWidget *dialog) {
            QWindow *window = dialog->windowHandle();
            for (const QChar c : name)
                QTest::keyClick(window, c.toLatin1());
            QTest::keyClick(window, Qt::Key_Return);
        });
        QVERIFY(click(create));
        QVERIFY(answer.acted());
        QCOMPARE(main()->pageContainer()->currentWidget(), static_cast<QWidget *>(editor()));
        QCOMPARE(child<QLabel>(editor(), "PeojectNeme")->text(), name);
    }

    QString macroFolder(const QString &product) const
    {
        return install->filePath(QStringLiteral("Products/%1/moidefConfig").arg(product));
    }

    // The hub started at its own size with the devices plugged so far, and the keyboard's page
    // opened with a click on its card.
    void startAndOpen(quint32 id)
    {
        hub->start();
        QVERIFY(QTest::qWaitForWindowExposed(main()));
        QCOMPARE(main()->size(), Hub::WindowSize);
        openByClick(id);
    }

    // A stored macro of PRD1 with these steps, and the hub started on a PRD1 by cable whose page is
    // opened with a click on its card.
    void startWithStoredMacro(const QString &name, const QString &steps, quint32 *id)
    {
        const QVector<uchar> buffer = makeMacroBuffer(name, MacroTestSupport::records(steps));
        QVERIFY(QJsonConfing(macroFolder(QStringLiteral("PRD1"))).writeMacroFile(name, QJsonConfing::encodeMdfData(buffer), 1, 1));
        hub.reset(new Hub);
        *id = hub->sim->plug(SimDeviceSetup::kbdCable(product(QStringLiteral("PRD1"))));
        startAndOpen(*id);
    }

    // The macro dropped on F1 from the key view's macro list; the keyboard gets its first macro
    // stream.
    void putOnF1(const QString &name, quint32 id)
    {
        QVERIFY(click(child<QRadioButton>(hub->page(), "ButBora")));
        dropOn(hub->board(), QStringLiteral("KEY_F1"), macro(name));
        QVERIFY(hub->settle());
        QTRY_VERIFY(windowFree());
        SimDevice *keyboard = hub->device(id);
        QVERIFY(keyboard);
        QTRY_COMPARE(keyboard->macroWrites(), 1);
    }

    // The two above: the started keyboard, holding the stored macro on F1 (null once a step failed).
    SimDevice *keyboardWithMacroOnF1(const QString &name, const QString &steps, quint32 *id)
    {
        startWithStoredMacro(name, steps, id);
        if (QTest::currentTestFailed())
            return nullptr;
        putOnF1(name, *id);
        return QTest::currentTestFailed() ? nullptr : hub->device(*id);
    }

    static QByteArray bytes(const QVector<uchar> &v)
    {
        return QByteArray(reinterpret_cast<const char *>(v.constData()), v.size());
    }

    // The editor left with its exit button, the question whether to send the changed macro to
    // the keys holding it answered yes, and the keyboard page back.
    void leaveAgreeingToSend()
    {
        WindowRoad::WindowWatch watch(main());
        QVERIFY(click(child<QPushButton>(editor(), "ExitButton")));
        QTRY_COMPARE(watch.dialogs.size(), 1);
        QCOMPARE(watch.dialogs.at(0).text, languageTableInstance()->codeById(117));
        QVERIFY(hub->settle());
        QTRY_VERIFY(windowFree());
        QTRY_COMPARE(main()->pageContainer()->currentIndex(), 2);
    }

    // The layer picked from the layer box's list with clicks.
    void pickLayer(int layer)
    {
        auto *combo = child<QComboBox>(hub->page(), "LevaCombox");
        QVERIFY(click(combo));
        QAbstractItemView *list = combo->view();
        QTRY_VERIFY(list->isVisible());
        // The list takes no release that comes right after it opened.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        const QPoint at = list->visualRect(list->model()->index(layer, 0)).center();
        QTest::mouseMove(list->viewport(), at);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTRY_VERIFY(!list->isVisible());
        QCOMPARE(combo->currentIndex(), layer);
    }

    // A row pressed, held past the moment a macro row lifts, dragged onto the key and let go.
    void dragOnto(QWidget *row, const QString &key)
    {
        QMultifunKeyButton *target = hub->board()->keyByName(key);
        QVERIFY(target);
        QWindow *window = main()->windowHandle();
        const QPoint from = row->mapTo(main(), QPoint(row->width() / 3, row->height() / 2));
        const QPoint over = target->mapTo(main(), target->rect().center());
        QCursor::setPos(window->mapToGlobal(from));
        QTest::mouseMove(window, from);
        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, from);
        QTest::qWait(250);
        for (int step = 1; step <= 4; ++step) {
            const QPoint at = from + (over - from) * step / 4;
            QCursor::setPos(window->mapToGlobal(at));
            QTest::mouseMove(window, at);
        }
        QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, over);
        QVERIFY(hub->settle());
        QTRY_VERIFY(windowFree());
        QTRY_VERIFY(hub->api()->threadsManage()->isIdle());
    }

    // The row of a macro in the key view's macro list.
    QConfigListItemBase *macroRow(const QString &name)
    {
        QLStyleKeybordTabWidget *page = hub->page();
        click(page->mTabButtonGroup->button(2));
        QConfigList *macros = page->leftTabs()->listOfPage(2);
        for (int i = 0; macros && i < macros->count(); ++i)
            if (macros->rowWidget(i) && macros->rowWidget(i)->liftText() == name)
                return macros->rowWidget(i);
        return nullptr;
    }

    // The "Copy" row of the key view's command list, in sight.
    QWidget *copyRow()
    {
        click(child<QAbstractButton>(hub->page(), "Button_0"));
        return commandRowInSight(hub->page(), QStringLiteral("00010600"));
    }

    // The shipped key configuration of PRD1, not what the roads before left in it.
    QString shippedConfig() const
    {
        const QString config = install->filePath(QStringLiteral("Products/PRD1/UserConfig/Base.xml"));
        QFile::remove(config);
        QFile::copy(TestSupport::sourceDataDir() + QStringLiteral("/Products/PRD1/UserConfig/Base.xml"), config);
        QFile(config).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return config;
    }

    // Opens a stored macro from the key view's macro list with a click on its name.
    void openFromList(const QString &name)
    {
        QLStyleKeybordTabWidget *page = hub->page();
        QVERIFY(click(child<QRadioButton>(page, "ButBora")));
        QVERIFY(click(page->mTabButtonGroup->button(2)));
        QConfigList *macros = page->leftTabs()->listOfPage(2);
        QVERIFY(macros);
        QWidget *row = nullptr;
        for (int i = 0; i < macros->count(); ++i)
            if (macros->rowWidget(i) && macros->rowWidget(i)->liftText() == name)
                row = macros->rowWidget(i);
        QVERIFY(row);
        // On the name, away from the delete box at the row's right end.
        QWidget *top = row->window();
        const QPoint onName = row->mapTo(top, QPoint(row->width() / 3, row->height() / 2));
        QTest::mouseMove(top->windowHandle(), onName);
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, onName);
        QTRY_COMPARE(main()->pageContainer()->currentWidget(), static_cast<QWidget *>(editor()));
        QTRY_VERIFY(windowFree());
    }

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall);
        QVERIFY(install->isValid());
        Clock::setScale(0.05);
        setAudioLoopbackFactory([] { return SimAudioLoopback::idle(); });
        hooks = new SimInputHooks(this);
        setInputHooks(hooks);
    }

    void cleanupTestCase()
    {
        setInputHooks(nullptr);
        setAudioLoopbackFactory(nullptr);
    }

    void cleanup()
    {
        hub.reset();
    }

    void keyboardLeavesDuringRecording_data()
    {
        QTest::addColumn<bool>("receiver");
        QTest::addRow("cable keyboard unplugged") << false;
        QTest::addRow("wireless keyboard falls asleep") << true;
    }

    void keyboardLeavesDuringRecording()
    {
        QFETCH(bool, receiver);
        const QString name = receiver ? QStringLiteral("asleep") : QStringLiteral("unplugged");
        hub.reset(new Hub);
        const ProductRecord prd1 = product(QStringLiteral("PRD1"));
        const quint32 id = hub->sim->plug(receiver ? SimDeviceSetup::kbdReceiver(prd1, true) : SimDeviceSetup::kbdCable(prd1));
        const quint32 other = hub->sim->plug(SimDeviceSetup::kbdCable(product(QStringLiteral("PRD3"))));
        startAndOpen(id);
        if (QTest::currentTestFailed())
            return;
        createMacro(name);
        if (QTest::currentTestFailed())
            return;

        auto *record = child<QCheckBox>(editor(), "ButTool");
        QVERIFY(click(record));
        QVERIFY(record->isChecked());
        QVERIFY(hooks->isInstalled(InputHooks::KeyboardHook));
        hooks->pressKey(VK_A, 100);
        hooks->releaseKey(VK_A, 160);
        hooks->pressKey(VK_B, 300);
        hooks->releaseKey(VK_B, 340);
        const QString recorded = MacroTestSupport::describe(editor()->canvas());
        QCOMPARE(recorded.count(QLatin1Char('K')), 4);
        const QVector<uchar> steps = editor()->canvas()->serializeMacroSteps();

        // The keyboard goes while the recording runs: the hub shows the device list.
        if (receiver)
            hub->device(id)->setOnline(false);
        else
            hub->sim->unplug(id);
        QTRY_COMPARE(main()->pageContainer()->currentIndex(), 0);

        // What was recorded is in the macro's file, as leaving by the exit button keeps it.
        int runWay = 0;
        int runOne = 0;
        QTRY_VERIFY(QFile::exists(macroFolder(QStringLiteral("PRD1")) + QLatin1Char('/') + name + QStringLiteral(".bin")));
        const QVector<uchar> stored = QJsonConfing::readMacroFile(macroFolder(QStringLiteral("PRD1")), name, &runWay, &runOne);
        QCOMPARE(stored, QVector<uchar>(makeMacroBuffer(name, steps)));
        QCOMPARE(runWay, 1);
        QCOMPARE(runOne, 1);
        QVERIFY(QLR_PopWidget::current());

        // The recording ended with the page: keys typed now are recorded nowhere.
        QVERIFY(!record->isChecked());
        QVERIFY(!hooks->isInstalled(InputHooks::KeyboardHook));
        QVERIFY(!editor()->isModified());

        // The next macro, on another keyboard, starts on an empty page and leaves without a file.
        openByClick(other);
        if (QTest::currentTestFailed())
            return;
        createMacro(QStringLiteral("next"));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(MacroTestSupport::describe(editor()->canvas()), QString());
        QVERIFY(click(child<QPushButton>(editor(), "ExitButton")));
        QTRY_COMPARE(main()->pageContainer()->currentIndex(), 2);
        QVERIFY(!QFile::exists(macroFolder(QStringLiteral("PRD3")) + QStringLiteral("/next.bin")));
        QCOMPARE(hub->sim->totalErrors(), 0);
    }

    // A stored macro of one step, opened from the macro list: a right click removes the step, and
    // leaving the editor saves the macro without it.
    void lastStepRemoved()
    {
        const QString folder = macroFolder(QStringLiteral("PRD1"));
        const QString name = QStringLiteral("single");
        quint32 id = 0;
        startWithStoredMacro(name, QStringLiteral("K+65/20"), &id);
        if (QTest::currentTestFailed())
            return;
        openFromList(name);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(MacroTestSupport::describe(editor()->canvas()), QStringLiteral("K+65/20"));

        QEditMacroItemBase *step = editor()->canvas()->stepItems().value(0);
        QVERIFY(step && step->isVisible());
        const QPoint onStep = step->mapTo(main(), step->rect().center());
        QTest::mouseMove(main()->windowHandle(), onStep);
        QTest::mouseClick(main()->windowHandle(), Qt::RightButton, Qt::NoModifier, onStep);
        QCOMPARE(editor()->canvas()->stepItems().size(), 0);
        QVERIFY(click(child<QPushButton>(editor(), "ExitButton")));
        QTRY_COMPARE(main()->pageContainer()->currentIndex(), 2);
        int runWay = 0;
        int runOne = 0;
        QCOMPARE(QJsonConfing::readMacroFile(folder, name, &runWay, &runOne), makeMacroBuffer(name, {}));
        QCOMPARE(hub->sim->totalErrors(), 0);
    }

    // A key holds a stored macro, and the keyboard runs it. The user opens the macro, resets it
    // (confirmed) and leaves: the reset saved the empty macro, and the keyboard page asks whether
    // to send it, so that the keyboard does not go on running the steps the page no longer shows.
    // The keyboard may also leave while that question is up: nothing is sent to it then.
    void resetMacroHeldByKey_data()
    {
        QTest::addColumn<bool>("unplugDuringQuestion");
        QTest::addRow("keyboard stays") << false;
        QTest::addRow("keyboard unplugged while the page asks") << true;
    }

    void resetMacroHeldByKey()
    {
        QFETCH(bool, unplugDuringQuestion);
        const QString folder = macroFolder(QStringLiteral("PRD1"));
        const QString name = QStringLiteral("held");
        const QVector<uchar> full = makeMacroBuffer(name, MacroTestSupport::records(QStringLiteral("K+65/20 K-65/30")));
        quint32 id = 0;
        startWithStoredMacro(name, QStringLiteral("K+65/20 K-65/30"), &id);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(click(child<QRadioButton>(hub->page(), "ButBora")));
        dropOn(hub->board(), QStringLiteral("KEY_F1"), macro(name));
        QVERIFY(hub->settle());
        QTRY_VERIFY(windowFree());
        SimDevice *keyboard = hub->device(id);
        QVERIFY(keyboard);
        QVERIFY(keyboard->macroPayload().contains(bytes(full)));
        const int writes = keyboard->macroWrites();

        openFromList(name);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(MacroTestSupport::describe(editor()->canvas()), QStringLiteral("K+65/20 K-65/30"));

        WindowRoad::WindowWatch watch(main());
        QVERIFY(click(child<QPushButton>(editor(), "ButSeSet")));
        QTRY_COMPARE(watch.dialogs.size(), 1);
        QCOMPARE(watch.dialogs.at(0).text, languageTableInstance()->codeById(334));
        QTRY_COMPARE(editor()->canvas()->stepItems().size(), 0);
        QTRY_VERIFY(windowFree());
        int runWay = 0;
        int runOne = 0;
        QCOMPARE(QJsonConfing::readMacroFile(folder, name, &runWay, &runOne), makeMacroBuffer(name, {}));

        if (unplugDuringQuestion) {
            watch.answerAfter = [&](QDottomMessgDlg *) {
                hub->sim->unplug(id);
                QTest::qWait(Clock::scaledMs(1500)); // the removal is handled while the question is up
            };
        }
        const QPointer<QEditPage> page = editor();
        QVERIFY(click(child<QPushButton>(editor(), "ExitButton")));
        QTRY_COMPARE(watch.dialogs.size(), 2);
        QCOMPARE(watch.dialogs.at(1).text, languageTableInstance()->codeById(117));
        QVERIFY(hub->settle());
        QTRY_VERIFY(windowFree());
        QVERIFY(page);
        if (unplugDuringQuestion) {
            QTRY_COMPARE(main()->pageContainer()->currentIndex(), 0);
            QVERIFY(!hub->api()->deviceById(id));
        } else {
            QTRY_COMPARE(main()->pageContainer()->currentIndex(), 2);
            keyboard = hub->device(id);
            QVERIFY(keyboard);
            QCOMPARE(keyboard->macroWrites(), writes + 1);
            QVERIFY(keyboard->macroPayload().contains(bytes(makeMacroBuffer(name, {}))));
            QVERIFY(!keyboard->macroPayload().contains(bytes(full)));
            const int keypos = hub->board()->keyByName(QStringLiteral("KEY_F1"))->keypos;
            QCOMPARE(int(uchar(keyboard->keyMap(0).at(keypos - 8))), 3);
        }
        QCOMPARE(QJsonConfing::readMacroFile(folder, name, &runWay, &runOne), makeMacroBuffer(name, {}));
        QCOMPARE(hub->sim->totalErrors(), 0);
    }

    // A wireless keyboard's key holds a stored macro. The user changes the macro and leaves the
    // editor; while the page asks whether to send the change, the keyboard falls asleep and the
    // hub shows the device list. The editor's leaving then ends there: it does not bring back an
    // emptied editor, whose exit button would only show that editor again. The macro is saved.
    void keyboardAsleepDuringLeavingQuestion()
    {
        const QString folder = macroFolder(QStringLiteral("PRD1"));
        const QString name = QStringLiteral("asleepQuestion");
        const QVector<uchar> buffer = makeMacroBuffer(name, MacroTestSupport::records(QStringLiteral("K+65/20 K-65/30")));
        QVERIFY(QJsonConfing(folder).writeMacroFile(name, QJsonConfing::encodeMdfData(buffer), 1, 1));
        hub.reset(new Hub);
        const quint32 id = hub->sim->plug(SimDeviceSetup::kbdReceiver(product(QStringLiteral("PRD1")), true));
        startAndOpen(id);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(click(child<QRadioButton>(hub->page(), "ButBora")));
        dropOn(hub->board(), QStringLiteral("KEY_F1"), macro(name));
        QVERIFY(hub->settle());
        QTRY_VERIFY(windowFree());
        openFromList(name);
        if (QTest::currentTestFailed())
            return;

        QVERIFY(click(child<QRadioButton>(editor(), "RunKeyDown")));
        WindowRoad::WindowWatch watch(main());
        watch.answerAfter = [&](QDottomMessgDlg *) {
            hub->device(id)->setOnline(false);
            QTest::qWait(Clock::scaledMs(1500)); // the sleep is handled while the question is up
        };
        QVERIFY(click(child<QPushButton>(editor(), "ExitButton")));
        QTRY_COMPARE(watch.dialogs.size(), 1);
        QCOMPARE(watch.dialogs.at(0).text, languageTableInstance()->codeById(117));
        QVERIFY(hub->settle());
        QTRY_VERIFY(windowFree());
        QTest::qWait(Clock::scaledMs(1000));
        QCOMPARE(main()->pageContainer()->currentIndex(), 0);
        int runWay = 0;
        int runOne = 0;
        QCOMPARE(QJsonConfing::readMacroFile(folder, name, &runWay, &runOne), buffer);
        QCOMPARE(runWay, 2);
        QVERIFY(editor()->isHidden());
        QCOMPARE(hub->sim->totalErrors(), 0);
    }

    // A stored macro whose run mode has no button on the page (written elsewhere, or without
    // one) is opened after a macro that repeats until another key: the page shows no mode rather
    // than the last macro's, and saving a change to its steps keeps the mode the keyboard has.
    void unknownRunMode_data()
    {
        QTest::addColumn<QString>("runWayText");
        QTest::addColumn<int>("runWay");
        QTest::addRow("mode 3") << QStringLiteral("\"RunWay\": 3,") << 3;
        QTest::addRow("no mode") << QString() << 0;
    }

    void unknownRunMode()
    {
        QFETCH(QString, runWayText);
        QFETCH(int, runWay);
        const QString folder = macroFolder(QStringLiteral("PRD1"));
        const QString name = QStringLiteral("odd%1").arg(runWay);
        const QVector<uchar> buffer = makeMacroBuffer(name, MacroTestSupport::records(QStringLiteral("K+65/20 K-65/30")));
        QVERIFY(QDir().mkpath(folder));
        QFile file(folder + QLatin1Char('/') + name + QStringLiteral(".bin"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("{\"%1\": {\"RunOne\": 1, %2 \"Time\": \"2024-05-01  09-30-00\", "
                                  "\"buffsize\": %3, \"mdfdata\": \"%4\"}}\n")
                       .arg(name, runWayText)
                       .arg(buffer.size())
                       .arg(QJsonConfing::encodeMdfData(buffer))
                       .toUtf8());
        file.close();
        const QString other = QStringLiteral("untilkey%1").arg(runWay);
        const QVector<uchar> otherBuffer = makeMacroBuffer(other, MacroTestSupport::records(QStringLiteral("K+66/20 K-66/30")));
        QVERIFY(QJsonConfing(folder).writeMacroFile(other, QJsonConfing::encodeMdfData(otherBuffer), 2, 1));
        quint32 id = 0;
        startWithStoredMacro(QStringLiteral("first%1").arg(runWay), QStringLiteral("K+67/20 K-67/30"), &id);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(click(child<QRadioButton>(hub->page(), "ButBora")));
        dropOn(hub->board(), QStringLiteral("KEY_F1"), macro(name));
        QVERIFY(hub->settle());
        QTRY_VERIFY(windowFree());
        SimDevice *keyboard = hub->device(id);
        QVERIFY(keyboard);
        const int keypos = hub->board()->keyByName(QStringLiteral("KEY_F1"))->keypos;
        QCOMPARE(int(uchar(keyboard->keyMap(0).at(keypos - 8 + 1))), runWay);

        const QStringList modes = {QStringLiteral("RunNumBut"), QStringLiteral("RunKeyDown"), QStringLiteral("Run_KeyRelese")};
        openFromList(other);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(child<QRadioButton>(editor(), "RunKeyDown")->isChecked());
        QVERIFY(click(child<QPushButton>(editor(), "ExitButton")));
        QTRY_COMPARE(main()->pageContainer()->currentIndex(), 2);
        QTRY_VERIFY(windowFree());

        openFromList(name);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(MacroTestSupport::describe(editor()->canvas()), QStringLiteral("K+65/20 K-65/30"));
        for (const QString &mode : modes)
            QVERIFY2(!child<QRadioButton>(editor(), mode.toLatin1().constData())->isChecked(), qPrintable(mode));

        // The release is removed with a right click, and the editor left: the macro is saved.
        QEditMacroItemBase *step = editor()->canvas()->stepItems().value(1);
        QVERIFY(step && step->isVisible());
        const QPoint onStep = step->mapTo(main(), step->rect().center());
        QTest::mouseMove(main()->windowHandle(), onStep);
        QTest::mouseClick(main()->windowHandle(), Qt::RightButton, Qt::NoModifier, onStep);
        QCOMPARE(MacroTestSupport::describe(editor()->canvas()), QStringLiteral("K+65/20"));
        leaveAgreeingToSend();
        if (QTest::currentTestFailed())
            return;
        int storedWay = -1;
        int storedCount = -1;
        QCOMPARE(QJsonConfing::readMacroFile(folder, name, &storedWay, &storedCount),
                 makeMacroBuffer(name, MacroTestSupport::records(QStringLiteral("K+65/20"))));
        QCOMPARE(storedWay, runWay);
        keyboard = hub->device(id);
        QVERIFY(keyboard);
        QCOMPARE(int(uchar(keyboard->keyMap(0).at(keypos - 8 + 1))), runWay);
        QCOMPARE(hub->sim->totalErrors(), 0);
    }

    // A stored macro whose step bytes end in part of a record (a file cut short, or written by
    // hand): the editor shows the whole records only, and the keyboard, by cable or through the
    // receiver, is sent the same, not the odd bytes it would take for the start of another step.
    void partialRecordIsNotSent_data()
    {
        QTest::addColumn<bool>("receiver");
        QTest::addColumn<QByteArray>("tail");
        QTest::addRow("cable, one byte over") << false << QByteArray::fromHex("80");
        QTest::addRow("cable, three bytes over") << false << QByteArray::fromHex("800032");
        QTest::addRow("receiver, two bytes over") << true << QByteArray::fromHex("0000");
    }

    void partialRecordIsNotSent()
    {
        QFETCH(bool, receiver);
        QFETCH(QByteArray, tail);
        const QString folder = macroFolder(QStringLiteral("PRD1"));
        const QString name = QStringLiteral("tail");
        const QString steps = QStringLiteral("K+65/20 M+0/5 M-0/7 K-65/30");
        const QVector<uchar> whole = makeMacroBuffer(name, MacroTestSupport::records(steps));
        QVector<uchar> stored = whole;
        for (const char c : tail)
            stored.append(uchar(c));
        QVERIFY(QJsonConfing(folder).writeMacroFile(name, QJsonConfing::encodeMdfData(stored), 1, 1));
        hub.reset(new Hub);
        const quint32 id = hub->sim->plug(receiver ? SimDeviceSetup::kbdReceiver(product(QStringLiteral("PRD1")))
                                                   : SimDeviceSetup::kbdCable(product(QStringLiteral("PRD1"))));
        startAndOpen(id);
        if (QTest::currentTestFailed())
            return;

        putOnF1(name, id);
        if (QTest::currentTestFailed())
            return;
        SimDevice *keyboard = hub->device(id);
        QVERIFY(keyboard);
        // The stream's table and the one macro, whole records only.
        QByteArray expected;
        expected.append(char(4)).append(char(0)).append(char(whole.size())).append(char(0));
        expected.append(reinterpret_cast<const char *>(whole.constData()), whole.size());
        QCOMPARE(keyboard->macroPayload(), expected);

        openFromList(name);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(MacroTestSupport::describe(editor()->canvas()), steps);
        QCOMPARE(makeMacroBuffer(name, editor()->canvas()->serializeMacroSteps()), whole);
        QCOMPARE(hub->sim->totalErrors(), 0);
    }

    // A stored macro that cannot be opened as one: its buffer too short for the name it starts
    // with, an empty file, a file of random bytes. The editor shows no step; dropped on a key,
    // nothing is sent and the user is told that the macro file was not found, rather than the
    // keyboard being sent bytes it would read its name from past the macro's end.
    void damagedMacroIsNotSent_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addRow("shorter than its name")
            << QByteArray("{\"damaged\": {\"RunOne\": 1, \"RunWay\": 1, \"Time\": \"2024-05-01  09-30-00\", "
                          "\"buffsize\": 3, \"mdfdata\": \"0x090x640x61\"}}\n");
        QTest::addRow("empty file") << QByteArray();
        QTest::addRow("random bytes") << QByteArray::fromHex("7b22ff00e3a91c5d0a8b");
    }

    void damagedMacroIsNotSent()
    {
        QFETCH(QByteArray, content);
        const QString folder = macroFolder(QStringLiteral("PRD1"));
        const QString name = QStringLiteral("damaged");
        QVERIFY(QDir().mkpath(folder));
        QFile file(folder + QLatin1Char('/') + name + QStringLiteral(".bin"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
        file.close();
        hub.reset(new Hub);
        const quint32 id = hub->sim->plug(SimDeviceSetup::kbdCable(product(QStringLiteral("PRD1"))));
        startAndOpen(id);
        if (QTest::currentTestFailed())
            return;
        SimDevice *keyboard = hub->device(id);
        QVERIFY(keyboard);
        const int keypos = hub->board()->keyByName(QStringLiteral("KEY_F1"))->keypos;
        const QByteArray entry = keyboard->keyMap(0).mid(keypos - 8, 4);

        QVERIFY(click(child<QRadioButton>(hub->page(), "ButBora")));
        WindowRoad::WindowWatch watch(main());
        dropOn(hub->board(), QStringLiteral("KEY_F1"), macro(name));
        QVERIFY(hub->settle());
        QTRY_COMPARE(watch.dialogs.size(), 1);
        QCOMPARE(watch.dialogs.at(0).text, languageTableInstance()->codeById(178));
        QTRY_VERIFY(windowFree());
        keyboard = hub->device(id);
        QVERIFY(keyboard);
        QCOMPARE(keyboard->macroWrites(), 0);
        QCOMPARE(keyboard->keyMap(0).mid(keypos - 8, 4), entry);

        openFromList(name);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(MacroTestSupport::describe(editor()->canvas()), QString());
        QCOMPARE(hub->sim->totalErrors(), 0);
    }

    // A delay typed into its block and not yet taken with Enter: the block shows it, and the
    // user leaves the editor with its exit button (which takes no focus), or the keyboard is
    // unplugged and the hub leaves the editor by itself. The typed delay is what is saved, and
    // what the keyboard is sent once the user agrees, not the delay the step had before.
    void typedDelayIsKept_data()
    {
        QTest::addColumn<bool>("unplug");
        QTest::addRow("exit button") << false;
        QTest::addRow("keyboard unplugged while typing") << true;
    }

    void typedDelayIsKept()
    {
        QFETCH(bool, unplug);
        const QString folder = macroFolder(QStringLiteral("PRD1"));
        const QString name = QStringLiteral("typed");
        quint32 id = 0;
        SimDevice *keyboard = keyboardWithMacroOnF1(name, QStringLiteral("K+65/20 K-65/30"), &id);
        if (!keyboard)
            return;
        openFromList(name);
        if (QTest::currentTestFailed())
            return;

        QVERIFY(click(child<QRadioButton>(editor(), "ButEditTime")));
        QCOMPARE(MacroTestSupport::describe(editor()->canvas()), QStringLiteral("S/20 K+65/20 S/30 K-65/30"));
        QPointer<QSleepItem> block = qobject_cast<QSleepItem *>(editor()->canvas()->stepItems().at(2));
        QVERIFY(block);
        main()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main()));
        QVERIFY(click(block->edit()));
        QVERIFY(block->edit()->hasFocus());
        QCOMPARE(block->edit()->text(), QStringLiteral("30"));
        QTest::keyClick(main()->windowHandle(), Qt::Key_A, Qt::ControlModifier);
        for (const char c : {'4', '5', '0'})
            QTest::keyClick(main()->windowHandle(), c);
        QCOMPARE(block->edit()->text(), QStringLiteral("450"));
        QCOMPARE(block->shownText(), QStringLiteral("450"));

        const QVector<uchar> typed = makeMacroBuffer(name, MacroTestSupport::records(QStringLiteral("K+65/20 K-65/450")));
        int runWay = 0;
        int runOne = 0;
        if (unplug) {
            hub->sim->unplug(id);
            QTRY_COMPARE(main()->pageContainer()->currentIndex(), 0);
            QCOMPARE(QJsonConfing::readMacroFile(folder, name, &runWay, &runOne), typed);
            QCOMPARE(hub->sim->totalErrors(), 0);
            return;
        }
        leaveAgreeingToSend();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(QJsonConfing::readMacroFile(folder, name, &runWay, &runOne), typed);
        keyboard = hub->device(id);
        QVERIFY(keyboard);
        QTRY_COMPARE(keyboard->macroWrites(), 2);
        QVERIFY(keyboard->macroPayload().contains(
            QByteArray(reinterpret_cast<const char *>(typed.constData()), typed.size())));
        QCOMPARE(hub->sim->totalErrors(), 0);
    }

    // A key holds a macro whose file the user deletes from the macro list (the key keeps its
    // name). The user then makes a new macro of that name and leaves the editor: the page asks
    // whether to send it, as for any changed macro a key holds, so that the keyboard does not go
    // on running the deleted macro's steps under the name the page shows on the key.
    void newMacroOfAHeldName()
    {
        const QString folder = macroFolder(QStringLiteral("PRD1"));
        const QString name = QStringLiteral("again");
        const QVector<uchar> old = makeMacroBuffer(name, MacroTestSupport::records(QStringLiteral("K+65/20 K-65/30")));
        quint32 id = 0;
        SimDevice *keyboard = keyboardWithMacroOnF1(name, QStringLiteral("K+65/20 K-65/30"), &id);
        if (!keyboard)
            return;
        QVERIFY(keyboard->macroPayload().contains(bytes(old)));

        // Deleted with the row's delete box.
        QVERIFY(click(hub->page()->mTabButtonGroup->button(2)));
        QConfigList *macros = hub->page()->leftTabs()->listOfPage(2);
        QVERIFY(macros);
        QConfigListItemBase *row = nullptr;
        for (int i = 0; i < macros->count(); ++i)
            if (macros->rowWidget(i) && macros->rowWidget(i)->liftText() == name)
                row = macros->rowWidget(i);
        QVERIFY(row);
        // The row's delete box: its last 20 pixels.
        const QPoint onBox = row->mapTo(main(), QPoint(row->width() - 10, row->height() / 2));
        QTest::mouseMove(main()->windowHandle(), onBox);
        QTest::mouseClick(main()->windowHandle(), Qt::LeftButton, Qt::NoModifier, onBox);
        QTRY_VERIFY(!QFile::exists(folder + QLatin1Char('/') + name + QStringLiteral(".bin")));
        QTRY_VERIFY(windowFree());

        createMacro(name);
        if (QTest::currentTestFailed())
            return;
        auto *record = child<QCheckBox>(editor(), "ButTool");
        QVERIFY(click(record));
        QVERIFY(record->isChecked());
        hooks->pressKey(VK_B, 100);
        hooks->releaseKey(VK_B, 160);
        QVERIFY(click(record));
        QVERIFY(!record->isChecked());
        const QVector<uchar> renewed = makeMacroBuffer(name, editor()->canvas()->serializeMacroSteps());
        QCOMPARE(MacroTestSupport::describe(editor()->canvas()), QStringLiteral("K+66/50 K-66/50"));

        leaveAgreeingToSend();
        if (QTest::currentTestFailed())
            return;
        int runWay = 0;
        int runOne = 0;
        QCOMPARE(QJsonConfing::readMacroFile(folder, name, &runWay, &runOne), renewed);
        keyboard = hub->device(id);
        QVERIFY(keyboard);
        QTRY_COMPARE(keyboard->macroWrites(), 2);
        QVERIFY(keyboard->macroPayload().contains(bytes(renewed)));
        QVERIFY(!keyboard->macroPayload().contains(bytes(old)));
        QCOMPARE(hub->sim->totalErrors(), 0);
    }

    // A keyboard key holds the keyboard's macro "shared", and the mouse has a macro of the same
    // name. Changed in the editor opened from the mouse page (the keyboard page was left, and let
    // go of its keys), the mouse's macro is not taken for the keyboard's: no question about
    // sending it, and nothing of the keyboard's keys is saved into the mouse's folders or sent.
    void mouseMacroOfAKeyboardMacroName()
    {
        const QString name = QStringLiteral("shared");
        const QVector<uchar> buffer = makeMacroBuffer(name, MacroTestSupport::records(QStringLiteral("K+65/20 K-65/30")));
        for (const QString &productName : {QStringLiteral("PRD1"), QStringLiteral("PRM1")})
            QVERIFY(QJsonConfing(macroFolder(productName)).writeMacroFile(name, QJsonConfing::encodeMdfData(buffer), 1, 1));
        hub.reset(new Hub);
        const quint32 id = hub->sim->plug(SimDeviceSetup::kbdCable(product(QStringLiteral("PRD1"))));
        const quint32 mouseId = hub->sim->plug(SimDeviceSetup::mouse(product(QStringLiteral("PRM1"))));
        startAndOpen(id);
        if (QTest::currentTestFailed())
            return;
        putOnF1(name, id);
        if (QTest::currentTestFailed())
            return;
        SimDevice *keyboard = hub->device(id);
        QVERIFY(keyboard);
        const int keyboardReports = keyboard->received().size();
        const QString mouseConfigs = install->filePath(QStringLiteral("Products/PRM1/UserConfig"));
        const QStringList mouseConfigFiles = QDir(mouseConfigs).entryList(QDir::Files);

        QVERIFY(click(child<QPushButton>(hub->page(), "ButExit")));
        QTRY_COMPARE(main()->pageContainer()->currentIndex(), 0);
        QTRY_VERIFY(windowFree());
        QKeyLableItem *card = hub->api()->deviceCards().value(mouseId).data();
        QVERIFY(card);
        QVERIFY(click(child<QPushButton>(card, "DeviceName")));
        QTRY_COMPARE(main()->pageContainer()->currentWidget(), static_cast<QWidget *>(main()->mMouseTabWidget));
        QVERIFY(hub->settle());
        QTRY_VERIFY(windowFree());
        auto *bora = main()->findChild<QLStyleBoraWidget *>();
        QVERIFY(bora);
        QVERIFY(click(bora->tabButtons->button(2)));
        QTRY_VERIFY(windowFree());
        QConfigList *macros = bora->dragSources.value(2);
        QVERIFY(macros);
        QConfigListItemBase *row = nullptr;
        QTRY_VERIFY([&] {
            for (int i = 0; i < macros->count(); ++i)
                if (macros->rowWidget(i) && macros->rowWidget(i)->liftText() == name)
                    row = macros->rowWidget(i);
            return row != nullptr;
        }());
        const QPoint onName = row->mapTo(main(), QPoint(row->width() / 3, row->height() / 2));
        QTest::mouseMove(main()->windowHandle(), onName);
        QTest::mouseClick(main()->windowHandle(), Qt::LeftButton, Qt::NoModifier, onName);
        QTRY_COMPARE(main()->pageContainer()->currentWidget(), static_cast<QWidget *>(editor()));
        QTRY_VERIFY(windowFree());
        QCOMPARE(MacroTestSupport::describe(editor()->canvas()), QStringLiteral("K+65/20 K-65/30"));

        QVERIFY(click(child<QRadioButton>(editor(), "RunKeyDown")));
        WindowRoad::WindowWatch watch(main());
        QVERIFY(click(child<QPushButton>(editor(), "ExitButton")));
        QTRY_COMPARE(main()->pageContainer()->currentWidget(), static_cast<QWidget *>(main()->mMouseTabWidget));
        QVERIFY(hub->settle());
        QTest::qWait(Clock::scaledMs(1000));
        QCOMPARE(watch.dialogs.size(), 0);
        int runWay = 0;
        int runOne = 0;
        QCOMPARE(QJsonConfing::readMacroFile(macroFolder(QStringLiteral("PRM1")), name, &runWay, &runOne), buffer);
        QCOMPARE(runWay, 2);
        QCOMPARE(QJsonConfing::readMacroFile(macroFolder(QStringLiteral("PRD1")), name, &runWay, &runOne), buffer);
        QCOMPARE(runWay, 1);
        QCOMPARE(QDir(mouseConfigs).entryList(QDir::Files), mouseConfigFiles);
        keyboard = hub->device(id);
        QVERIFY(keyboard);
        QCOMPARE(keyboard->received().size(), keyboardReports);
        QCOMPARE(hub->sim->totalErrors(), 0);
    }

    // Another keyboard is plugged in, or pulled out, while the page asks whether to send the
    // changed macro to the keys holding it: the yes reaches the keyboard whose page asked, and
    // that one only.
    void anotherKeyboardUnderTheLeavingQuestion_data()
    {
        QTest::addColumn<bool>("plugged");
        QTest::addRow("another keyboard plugged in") << true;
        QTest::addRow("another keyboard pulled out") << false;
    }
    void anotherKeyboardUnderTheLeavingQuestion()
    {
        QFETCH(bool, plugged);
        const QString name = QStringLiteral("other");
        const QVector<uchar> buffer = makeMacroBuffer(name, MacroTestSupport::records(QStringLiteral("K+65/20 K-65/30")));
        QVERIFY(QJsonConfing(macroFolder(QStringLiteral("PRD1"))).writeMacroFile(name, QJsonConfing::encodeMdfData(buffer), 1, 1));
        hub.reset(new Hub);
        const ProductRecord prd3 = product(QStringLiteral("PRD3"));
        quint32 other = plugged ? 0 : hub->sim->plug(SimDeviceSetup::kbdCable(prd3));
        const quint32 id = hub->sim->plug(SimDeviceSetup::kbdCable(product(QStringLiteral("PRD1"))));
        startAndOpen(id);
        if (QTest::currentTestFailed())
            return;
        putOnF1(name, id);
        if (QTest::currentTestFailed())
            return;
        openFromList(name);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(click(child<QRadioButton>(editor(), "RunKeyDown")));

        QByteArray otherMacros;
        int otherWrites = 0;
        WindowRoad::WindowWatch watch(main());
        watch.answerAfter = [&](QDottomMessgDlg *) {
            if (plugged) {
                other = hub->sim->plug(SimDeviceSetup::kbdCable(prd3));
                QTRY_VERIFY(hub->api()->deviceCards().value(other));
                QVERIFY(hub->settle());
                otherMacros = hub->device(other)->macroPayload();
                otherWrites = hub->device(other)->macroWrites();
            } else {
                hub->sim->unplug(other);
                QTRY_VERIFY(!hub->api()->deviceById(other));
            }
        };
        QVERIFY(click(child<QPushButton>(editor(), "ExitButton")));
        QTRY_COMPARE(watch.dialogs.size(), 1);
        QCOMPARE(watch.dialogs.at(0).text, languageTableInstance()->codeById(117));
        QVERIFY(hub->settle());
        QTRY_VERIFY(windowFree());
        QTRY_COMPARE(main()->pageContainer()->currentIndex(), 2);
        QCOMPARE(hub->api()->currentDevice(), hub->api()->deviceById(id));
        SimDevice *keyboard = hub->device(id);
        QTRY_COMPARE(keyboard->macroWrites(), 2);
        int runWay = 0;
        int runOne = 0;
        const QVector<uchar> sent = QJsonConfing::readMacroFile(macroFolder(QStringLiteral("PRD1")), name, &runWay, &runOne);
        QCOMPARE(runWay, 2);
        QVERIFY(keyboard->macroPayload().contains(QByteArray(reinterpret_cast<const char *>(sent.constData()), sent.size())));
        if (plugged) {
            QCOMPARE(hub->device(other)->macroWrites(), otherWrites);
            QCOMPARE(hub->device(other)->macroPayload(), otherMacros);
        }
        QCOMPARE(hub->sim->totalErrors(), 0);
    }

    // A sync refused for the macros: a key of the Fn layer holds a macro whose file the user then
    // deletes from the macro list, or holds one macro too many for the keyboard's macro memory. A
    // function dropped on the standard layer is refused ("macro file not found", "macro data
    // exceeds the limit"; the keyboard keeps its map, page and file show the function). The user
    // then frees the Fn layer's key: that sync goes through, and the standard layer's function
    // must reach the keyboard with it, as after a sync lost to a sleep (only the Fn layer went,
    // and the keyboard never got the function the page showed).
    void aChangeRefusedForTheMacrosReachesTheKeyboardLater_data()
    {
        QTest::addColumn<bool>("receiver");
        QTest::addColumn<bool>("tooMuch");
        QTest::addColumn<bool>("removal");
        QTest::addRow("file deleted, cable, key freed by a right click") << false << false << true;
        QTest::addRow("file deleted, receiver, key freed by a right click") << true << false << true;
        QTest::addRow("file deleted, cable, function dropped on the key") << false << false << false;
        QTest::addRow("too much macro data, cable, key freed by a right click") << false << true << true;
    }

    void aChangeRefusedForTheMacrosReachesTheKeyboardLater()
    {
        QFETCH(bool, receiver);
        QFETCH(bool, tooMuch);
        QFETCH(bool, removal);
        const QString folder = macroFolder(QStringLiteral("PRD1"));
        const QString config = shippedConfig();
        QVERIFY(QFile::exists(config));
        // Too much: seven macros of the editor's 150 steps on the Fn layer's number keys fill the
        // keyboard's eight 512-byte chunks but for one more such macro.
        QString steps;
        for (int i = 0; i < (tooMuch ? 75 : 1); ++i)
            steps += QStringLiteral("K+65/20 K-65/30 ");
        const QString name = tooMuch ? QStringLiteral("big7") : QStringLiteral("gone");
        QStringList names = {name};
        if (tooMuch) {
            KeyAssignmentLayers layers = QConfigBuildManage_Pro().readKeyAssignments(config, QStringLiteral("PRD1"));
            QVERIFY(layers.size() > 1);
            for (int i = 0; i < 7; ++i) {
                names << QStringLiteral("big%1").arg(i);
                const QString key = QStringLiteral("KEY_%1").arg(i + 1);
                _KeyValueInfo info = macro(names.last());
                info.KeyButtonName = key;
                layers[1].insert(key, info);
            }
            QVERIFY(QConfigBuildManage_Pro().writeKeyAssignments(config, layers,
                                                                 {QStringLiteral("@1"), QStringLiteral("@2"), QStringLiteral("@3")},
                                                                 QStringLiteral("PRD1")));
        }
        for (const QString &n : qAsConst(names)) {
            const QVector<uchar> buffer = makeMacroBuffer(n, MacroTestSupport::records(steps.trimmed()));
            QVERIFY(QJsonConfing(folder).writeMacroFile(n, QJsonConfing::encodeMdfData(buffer), 1, 1));
        }
        // Keys holding macros that are gone would refuse every later road's changes.
        const auto removeMacros = qScopeGuard([&] {
            hub.reset();
            for (const QString &n : qAsConst(names))
                QFile::remove(folder + QLatin1Char('/') + n + QStringLiteral(".bin"));
            shippedConfig();
        });
        hub.reset(new Hub);
        const ProductRecord prd1 = product(QStringLiteral("PRD1"));
        const quint32 id = hub->sim->plug(receiver ? SimDeviceSetup::kbdReceiver(prd1, true) : SimDeviceSetup::kbdCable(prd1));
        startAndOpen(id);
        if (QTest::currentTestFailed())
            return;
        const int refusal = tooMuch ? 131 : 178;
        WindowRoad::WindowWatch watch(main());
        QVERIFY(click(child<QRadioButton>(hub->page(), "ButBora")));
        pickLayer(1);
        QConfigListItemBase *row = macroRow(name);
        QVERIFY(row && row->isVisible());
        dragOnto(row, QStringLiteral("KEY_F1"));
        if (QTest::currentTestFailed())
            return;
        SimDevice *keyboard = hub->device(id);
        QVERIFY(keyboard);
        const int f1 = hub->board()->keyByName(QStringLiteral("KEY_F1"))->keypos - 8;
        const int f2 = hub->board()->keyByName(QStringLiteral("KEY_F2"))->keypos - 8;
        if (tooMuch) {
            QTRY_COMPARE(watch.dialogs.size(), 1);
            QCOMPARE(watch.dialogs.at(0).text, languageTableInstance()->codeById(refusal));
            QTRY_VERIFY(windowFree());
        } else {
            QCOMPARE(int(uchar(keyboard->keyMap(1).at(f1))), 3);
            // Deleted with the row's delete box: its last 20 pixels.
            row = macroRow(name);
            QVERIFY(row && row->isVisible());
            const QPoint onBox = row->mapTo(main(), QPoint(row->width() - 10, row->height() / 2));
            QTest::mouseMove(main()->windowHandle(), onBox);
            QTest::mouseClick(main()->windowHandle(), Qt::LeftButton, Qt::NoModifier, onBox);
            QTRY_VERIFY(!QFile::exists(folder + QLatin1Char('/') + name + QStringLiteral(".bin")));
            QTRY_VERIFY(windowFree());
        }
        const int refusals = watch.dialogs.size();

        const QByteArray copy = QByteArray::fromHex("00010600");
        const QByteArray f2Before = keyboard->keyMap(0).mid(f2, 4);
        pickLayer(0);
        QWidget *function = copyRow();
        QVERIFY(function);
        QTRY_VERIFY(function->isVisible());
        dragOnto(function, QStringLiteral("KEY_F2"));
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE(watch.dialogs.size(), refusals + 1);
        QCOMPARE(watch.dialogs.last().text, languageTableInstance()->codeById(refusal));
        QTRY_VERIFY(windowFree());
        keyboard = hub->device(id);
        QVERIFY(keyboard);
        QCOMPARE(keyboard->keyMap(0).mid(f2, 4), f2Before);

        // The Fn layer's key freed of its macro: the keyboard takes the change now.
        pickLayer(1);
        if (removal) {
            QMultifunKeyButton *key = hub->board()->keyByName(QStringLiteral("KEY_F1"));
            const QPoint at = key->mapTo(main(), key->rect().center());
            QCursor::setPos(main()->windowHandle()->mapToGlobal(at));
            QTest::mouseMove(main()->windowHandle(), at);
            QTest::mouseClick(main()->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
            QVERIFY(hub->settle());
            QTRY_VERIFY(windowFree());
            QTRY_VERIFY(hub->api()->threadsManage()->isIdle());
        } else {
            function = copyRow();
            QVERIFY(function);
            QTRY_VERIFY(function->isVisible());
            dragOnto(function, QStringLiteral("KEY_F1"));
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(watch.dialogs.size(), refusals + 1);
        keyboard = hub->device(id);
        QVERIFY(keyboard);
        QVERIFY(uchar(keyboard->keyMap(1).at(f1)) != 3);
        if (!removal)
            QCOMPARE(keyboard->keyMap(1).mid(f1, 4), copy);

        // File, page and keyboard agree on the standard layer's function.
        const KeyAssignmentLayers file = QConfigBuildManage_Pro().readKeyAssignments(config, QStringLiteral("PRD1"));
        QVERIFY(!file.isEmpty());
        QVERIFY(file.at(0).contains(QStringLiteral("KEY_F2")));
        pickLayer(0);
        QVERIFY(hub->board()->keyByName(QStringLiteral("KEY_F2"))->assignment);
        QCOMPARE(keyboard->keyMap(0).mid(f2, 4), copy);
        QCOMPARE(hub->sim->totalErrors(), 0);
    }

    // A key holds a macro whose file the user deletes from the macro list; another macro is then
    // renamed to that name with a right click on its row. The page asks whether to send it, as for
    // a macro saved under a held name: agreed, the keyboard runs the renamed macro's steps under
    // the name the page shows on the key, not the deleted macro's; declined, nothing is sent.
    void renamedOntoAHeldName_data()
    {
        QTest::addColumn<bool>("agree");
        QTest::addColumn<bool>("unplug");
        QTest::addRow("sent") << true << false;
        QTest::addRow("not sent") << false << false;
        QTest::addRow("keyboard unplugged while the page asks") << true << true;
    }

    void renamedOntoAHeldName()
    {
        QFETCH(bool, agree);
        QFETCH(bool, unplug);
        const QString folder = macroFolder(QStringLiteral("PRD1"));
        const QString name = QStringLiteral("jump");
        const QString other = QStringLiteral("jump2");
        const QVector<uchar> old = makeMacroBuffer(name, MacroTestSupport::records(QStringLiteral("K+65/20 K-65/30")));
        const QVector<uchar> renamed = makeMacroBuffer(name, MacroTestSupport::records(QStringLiteral("K+66/40 K-66/60")));
        QVERIFY(QJsonConfing(folder).writeMacroFile(other, QJsonConfing::encodeMdfData(makeMacroBuffer(
                                                                  other, MacroTestSupport::records(QStringLiteral("K+66/40 K-66/60")))),
                                                    1, 1));
        QVERIFY(QFile::exists(shippedConfig()));
        const auto removeMacros = qScopeGuard([&] {
            hub.reset();
            for (const QString &n : {name, other})
                QFile::remove(folder + QLatin1Char('/') + n + QStringLiteral(".bin"));
            shippedConfig();
        });
        quint32 id = 0;
        SimDevice *keyboard = keyboardWithMacroOnF1(name, QStringLiteral("K+65/20 K-65/30"), &id);
        if (!keyboard)
            return;
        QVERIFY(keyboard->macroPayload().contains(bytes(old)));
        const int writes = keyboard->macroWrites();

        // Deleted with the row's delete box: its last 20 pixels.
        QConfigListItemBase *row = macroRow(name);
        QVERIFY(row && row->isVisible());
        const QPoint onBox = row->mapTo(main(), QPoint(row->width() - 10, row->height() / 2));
        QTest::mouseMove(main()->windowHandle(), onBox);
        QTest::mouseClick(main()->windowHandle(), Qt::LeftButton, Qt::NoModifier, onBox);
        QTRY_VERIFY(!QFile::exists(folder + QLatin1Char('/') + name + QStringLiteral(".bin")));
        QTRY_VERIFY(windowFree());

        // The other macro renamed to the held name: a right click on its row, the name typed.
        row = macroRow(other);
        QVERIFY(row && row->isVisible());
        ModalAnswerer rename;
        rename.forClass("Vortan::QInputDialog").after(100).run([&](QWidget *dialog) {
            for (const QChar c : name)
                QTest::keyClick(dialog->windowHandle(), c.toLatin1());
            QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
        });
        ModalAnswerer question;
        question.forClass("QDottomMessgDlg").after(100).run([&](QWidget *dialog) {
            auto *message = static_cast<QDottomMessgDlg *>(dialog);
            QCOMPARE(message->messageLabel()->text(), languageTableInstance()->codeById(117));
            if (unplug) {
                hub->sim->unplug(id);
                QTest::qWait(Clock::scaledMs(1500)); // the removal is handled while the question is up
            }
            QPushButton *button = agree ? message->yesButton() : message->cancelButton();
            QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, Qt::NoModifier, button->mapTo(dialog, button->rect().center()));
        });
        const QPoint onName = row->mapTo(main(), QPoint(row->width() / 3, row->height() / 2));
        QTest::mouseMove(main()->windowHandle(), onName);
        QTest::mouseClick(main()->windowHandle(), Qt::RightButton, Qt::NoModifier, onName);
        QTRY_VERIFY(rename.acted());
        QTRY_VERIFY(question.acted());
        QVERIFY(hub->settle());
        QTRY_VERIFY(windowFree());
        QTRY_VERIFY(hub->api()->threadsManage()->isIdle());
        QVERIFY(QFile::exists(folder + QLatin1Char('/') + name + QStringLiteral(".bin")));
        QVERIFY(!QFile::exists(folder + QLatin1Char('/') + other + QStringLiteral(".bin")));

        keyboard = hub->device(id);
        QVERIFY(keyboard);
        if (unplug) {
            // The keyboard that left is sent nothing; the device list shows.
            QTRY_COMPARE(main()->pageContainer()->currentIndex(), 0);
            QCOMPARE(keyboard->macroWrites(), writes);
            QCOMPARE(hub->sim->totalErrors(), 0);
            return;
        }
        QCOMPARE(keyboard->macroWrites(), agree ? writes + 1 : writes);
        QCOMPARE(keyboard->macroPayload().contains(bytes(renamed)), agree);
        QCOMPARE(keyboard->macroPayload().contains(bytes(old)), !agree);
        QCOMPARE(hub->sim->totalErrors(), 0);
    }
};

VORTAN_TEST_MAIN(TestMacroEditorRoads)

#include "tst_macroeditorroads.moc"
