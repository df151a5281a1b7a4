#include "MacroTestSupport.h"
#include "TestSupport.h"

#include "QEditMacroPage_Iner.h"
#include "QEditPage.h"
#include "QKeyHook.h"
#include "QMouseHook.h"
#include "MacroKeyTables.h"
#include "QSleepItem.h"
#include "base/CommonHelpers.h"
#include "base/QXM_Process.h"
#include "device/HID_API.h"
#include "device/KeyMapUpload.h"
#include "device/files/ProductCatalogue.h"
#include "device/files/QJsonConfing.h"
#include "frame/MainWidget.h"
#include "frame/QLR_PopWidget.h"
#include "frame/QTitleWin.h"
#include "platform/Clock.h"
#include "platform/sim/SimHidBackend.h"
#include "platform/sim/SimInputHooks.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>

using MacroTestSupport::describe;
using MacroTestSupport::MessageWatcher;
using MacroTestSupport::records;

namespace {

// Virtual keys and X buttons the roads use.
enum { VK_A = 65, VK_B = 66, VK_LSHIFT = 160, VK_LCONTROL = 162 };
enum { LEFT = 1, MIDDLE = 2, RIGHT = 3, SIDE1 = 8, SIDE2 = 9 };

QString text(int id)
{
    return languageTableInstance()->codeById(id);
}

} // namespace

// The macro editor on the main window: recording from injected hook events, editing times,
// reordering and deleting steps, saving and reopening, and the faults around them.
class TestMacroEditor : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestSupport::TestInstall> install;
    SimHidBackend *devices = nullptr;
    SimInputHooks *hooks = nullptr;
    std::unique_ptr<MainWidget> main;
    quint32 keyboard = 0;

    QEditPage *page() const { return main->mEditPage; }
    QEditMacroPage_Iner *canvas() const { return page()->canvas(); }
    template <class T>
    T *child(const char *name) const { return page()->findChild<T *>(QLatin1String(name)); }
    QCheckBox *recordButton() const { return child<QCheckBox>("ButTool"); }
    QString macroPath(const QString &name) const
    {
        return appDirPath() + QStringLiteral("/Products/PRD1/moidefConfig/") + name + QStringLiteral(".bin");
    }

    // The stored macro: its buffer, run mode and count.
    QVector<uchar> stored(const QString &name, int *runWay = nullptr, int *runOne = nullptr)
    {
        int way = -1, one = -1;
        const QVector<uchar> bytes = QJsonConfing().readMacroFile(name, &way, &one);
        if (runWay)
            *runWay = way;
        if (runOne)
            *runOne = one;
        return bytes;
    }

    void openMacro(const QString &name, bool read = false)
    {
        main->on_TabChangeEditkeysDefinition(name, read);
        QCOMPARE(main->pageContainer()->currentWidget(), page());
    }

    void startRecording()
    {
        recordButton()->click();
        QVERIFY(recordButton()->isChecked());
        QVERIFY(hooks->isInstalled(InputHooks::KeyboardHook));
        QVERIFY(hooks->isInstalled(InputHooks::MouseHook));
    }

    void stopRecording()
    {
        recordButton()->click();
        QVERIFY(!recordButton()->isChecked());
        QVERIFY(!hooks->isInstalled(InputHooks::KeyboardHook));
        QVERIFY(!hooks->isInstalled(InputHooks::MouseHook));
    }

    void leave()
    {
        child<QPushButton>("ExitButton")->click();
    }

    static QLR_PopWidget *notice() { return QLR_PopWidget::current(); }

    void sendMouse(QWidget *target, QEvent::Type type, const QPoint &global, Qt::MouseButton button,
                   Qt::MouseButtons held)
    {
        QMouseEvent event(type, QPointF(target->mapFromGlobal(global)), QPointF(global), button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    // Drags a step with the left button from its middle to `to` (canvas coordinates) and drops it.
    void drag(QEditMacroItemBase *step, const QPoint &to)
    {
        QEditMacroPage_Iner *c = canvas();
        const QPoint start = step->mapToGlobal(QPoint(step->width() / 2, step->height() / 2));
        const QPoint end = c->mapToGlobal(to);
        sendMouse(step, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        sendMouse(step, QEvent::MouseMove, start + QPoint(5, 0), Qt::NoButton, Qt::LeftButton);
        sendMouse(step, QEvent::MouseMove, end, Qt::NoButton, Qt::LeftButton);
        QTRY_VERIFY(c->insertIndicator()->isVisible() || c->stepItems().size() < 2);
        sendMouse(step, QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
    }

    // The second of two steps dragged before the first: the picture that follows the pointer is
    // that step's own, and the macro then reads `expected`.
    void dragSecondStepToTheFront(QEditMacroPage_Iner *c, const QString &expected)
    {
        QEditMacroItemBase *second = c->stepItems().at(1);
        const QPoint from = second->mapToGlobal(QPoint(second->width() / 2, second->height() / 2));
        sendMouse(second, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        sendMouse(second, QEvent::MouseMove, from + QPoint(5, 0), Qt::NoButton, Qt::LeftButton);
        const QList<QEditMacroItemBase *> shown = c->findChildren<QEditMacroItemBase *>();
        QCOMPARE(shown.size(), 3);
        for (QEditMacroItemBase *s : shown) {
            if (!c->stepItems().contains(s))
                QCOMPARE(s->text(), second->text());
        }
        const QPoint front = c->mapToGlobal(c->stepItems().at(0)->geometry().topLeft() + QPoint(-10, 10));
        sendMouse(second, QEvent::MouseMove, front, Qt::NoButton, Qt::LeftButton);
        QTRY_VERIFY(c->insertIndicator()->isVisible());
        sendMouse(second, QEvent::MouseButtonRelease, front, Qt::LeftButton, Qt::NoButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(describe(c), expected);
        QCOMPARE(c->findChildren<QEditMacroItemBase *>().size(), 2);
    }

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall);
        QVERIFY(install->isValid());
        QSettings ini(appDirPath() + QStringLiteral("/data.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("system/Languageindex"), 1);
        ini.sync();
        Clock::setScale(0.02);
        qRegisterMetaType<uchar>("uchar");

        devices = new SimHidBackend;
        setHidBackend(devices);
        setDeviceNotifier(devices->notifier());
        for (const ProductRecord &p : productCatalogue()) {
            if (p.ProductName == QLatin1String("PRD1"))
                keyboard = devices->plug(SimDeviceSetup::kbdCable(p));
        }
        QVERIFY(keyboard);

        hooks = new SimInputHooks(this);
        setInputHooks(hooks);

        main.reset(new MainWidget);
        main->ProductName = QStringLiteral("PRD1");
        main->resize(1100, 904);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        QVERIFY(page());
        QCOMPARE(editPageInstance(), page());
    }

    void cleanupTestCase()
    {
        main.reset();
        setInputHooks(nullptr);
        setDeviceNotifier(nullptr);
        setHidBackend(nullptr);
        delete devices;
    }

    void init()
    {
        hooks->setRecordingAvailable(true);
        hooks->setGrabAvailable(true);
        main->ProductName = QStringLiteral("PRD1");
        QDir(appDirPath() + QStringLiteral("/Products/PRD1/moidefConfig")).removeRecursively();
        QDir().mkpath(appDirPath() + QStringLiteral("/Products/PRD1/moidefConfig"));
    }

    void cleanup()
    {
        // Leaves the editor as the exit button does, without saving.
        if (recordButton()->isChecked())
            recordButton()->click();
        if (page()->isEditTimeChecked())
            child<QRadioButton>("ButEditTime")->click();
        page()->setMacroName(QStringLiteral("Object"));
        if (!child<QCheckBox>("ButCheckSleep")->isChecked())
            child<QCheckBox>("ButCheckSleep")->click();
        child<QLineEdit>("EditStudionTime")->setText(QStringLiteral("50"));
        canvas()->on_ResetStudionTimeValue(50);
        main->on_TabChangeHID_API();
        if (QLR_PopWidget *n = notice())
            delete n;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // With the standard delay on, every recorded step takes it; keys and clicks are kept from the
    // windows and wheel turns leave no step.
    void recordWithStandardDelay()
    {
        openMacro(QStringLiteral("std"));
        QSignalSpy changed(canvas(), &QEditMacroPage_Iner::setdatatendency);
        startRecording();
        QCOMPARE(recordButton()->text(), QStringLiteral("停止录制"));
        QVERIFY(!hooks->pressKey(VK_A, 1000));
        QVERIFY(!hooks->releaseKey(VK_A, 1300));
        QVERIFY(!hooks->pressKey(VK_LSHIFT, 2000));
        QVERIFY(!hooks->releaseKey(VK_LSHIFT, 2001));
        QVERIFY(!hooks->turnWheel(true, 2100));
        QVERIFY(!hooks->pressButton(LEFT, 2200));
        QVERIFY(!hooks->releaseButton(LEFT, 2250));
        QVERIFY(!hooks->turnWheel(false, 2300));
        hooks->pressButton(SIDE1, 2400);
        hooks->releaseButton(SIDE1, 2450);
        hooks->pressButton(SIDE2, 2500);
        hooks->releaseButton(SIDE2, 2550);
        hooks->pressButton(MIDDLE, 2600);
        hooks->pressButton(RIGHT, 2610);
        hooks->releaseButton(RIGHT, 2620);
        hooks->releaseButton(MIDDLE, 2630);
        QCOMPARE(describe(canvas()),
                 QStringLiteral("K+65/50 K-65/50 K+160/50 K-160/50 M+0/50 M-0/50 M+4/50 M-4/50 M+3/50 M-3/50 "
                                "M+1/50 M+2/50 M-2/50 M-1/50"));
        QCOMPARE(changed.count(), 14);
        QVERIFY(page()->isModified());
        QVERIFY(child<QPushButton>("ButSeven")->isEnabled());
        stopRecording();
        QCOMPARE(recordButton()->text(), QStringLiteral("开始录制"));
        // Nothing is recorded once stopped.
        QVERIFY(hooks->pressKey(VK_B, 3000));
        QCOMPARE(canvas()->stepItems().size(), 14);

        // Steps fill a row from x = 40, 30 pixels apart, and wrap 20 pixels below.
        const auto &steps = canvas()->stepItems();
        QCOMPARE(steps.at(0)->pos(), QPoint(40, 20));
        QCOMPARE(steps.at(1)->pos(), QPoint(40 + 50 + 30, 20));
        for (int i = 1; i < steps.size(); ++i) {
            const QEditMacroItemBase *p = steps.at(i - 1);
            const QEditMacroItemBase *s = steps.at(i);
            QVERIFY(s->pos() == QPoint(p->x() + p->width() + 30, p->y())
                    || s->pos() == QPoint(40, p->y() + p->height() + 20));
        }
    }

    // With the standard delay off, a press carries the time since the previous press, a release
    // the hold time (the first press after installing 0); a recording appends to the steps there.
    void recordMeasuredDelays()
    {
        openMacro(QStringLiteral("timed"));
        child<QCheckBox>("ButCheckSleep")->click();
        QVERIFY(!canvas()->standardDelayOn());
        QVERIFY(child<QLineEdit>("EditStudionTime")->isHidden());
        startRecording();
        hooks->pressKey(VK_A, 5000);
        hooks->releaseKey(VK_A, 5120);
        hooks->pressKey(VK_B, 5300);
        hooks->pressButton(LEFT, 5400);
        hooks->releaseButton(LEFT, 5470);
        hooks->releaseKey(VK_B, 5500);
        stopRecording();
        QCOMPARE(describe(canvas()), QStringLiteral("K+65/0 K-65/120 K+66/300 M+0/0 M-0/70 K-66/200"));
        startRecording();
        hooks->pressButton(RIGHT, 9000);
        hooks->releaseButton(RIGHT, 9040);
        stopRecording();
        QCOMPARE(describe(canvas()),
                 QStringLiteral("K+65/0 K-65/120 K+66/300 M+0/0 M-0/70 K-66/200 M+2/0 M-2/40"));
        // A pause too long for the record's 20-bit field is kept at its largest value.
        canvas()->onHookKeyCodeValue(true, VK_A, 0x123456);
        QCOMPARE(canvas()->stepItems().last()->delayValue(), 0xFFFFFu);
    }

    // The same key event reported twice in a row makes one step; the filter starts afresh with
    // each recording, load and clear, and stored steps are never filtered.
    void repeatedHookEvents()
    {
        openMacro(QStringLiteral("rep"));
        QEditMacroPage_Iner *c = canvas();
        c->onHookKeyCodeValue(true, VK_A, 50);
        c->onHookKeyCodeValue(true, VK_A, 50);
        QCOMPARE(c->stepItems().size(), 1);
        c->clearSteps();
        c->onHookKeyCodeValue(true, VK_A, 50);
        QCOMPARE(c->stepItems().size(), 1);
        startRecording();
        hooks->pressKey(VK_A, 100);
        stopRecording();
        QCOMPARE(describe(c), QStringLiteral("K+65/50 K+65/50"));
        c->loadMacroSteps(records(QStringLiteral("K+65/50 K+65/50 K+65/50")));
        QCOMPARE(describe(c), QStringLiteral("K+65/50 K+65/50 K+65/50"));
        c->onHookKeyCodeValue(true, VK_A, 50);
        QCOMPARE(c->stepItems().size(), 4);
    }

    // A left click on the record button ends the recording and leaves no step.
    void recordButtonEndsRecording()
    {
        openMacro(QStringLiteral("click"));
        startRecording();
        hooks->pressKey(VK_A, 100);
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(recordButton(), &enter);
        QVERIFY(page()->recordButtonHover());
        hooks->pressButton(LEFT, 200);
        hooks->releaseButton(LEFT, 260);
        recordButton()->click();
        QEvent leaveEvent(QEvent::Leave);
        QApplication::sendEvent(recordButton(), &leaveEvent);
        QVERIFY(!recordButton()->isChecked());
        QVERIFY(!hooks->isInstalled(InputHooks::MouseHook));
        QCOMPARE(describe(canvas()), QStringLiteral("K+65/50"));
    }

    // The 150th step is taken; the next event ends the recording, says so once and adds nothing.
    void stepLimitWhileRecording()
    {
        openMacro(QStringLiteral("limit"));
        MessageWatcher messages;
        startRecording();
        quint32 t = 1000;
        for (int i = 0; i < 75; ++i) {
            hooks->pressKey(VK_A + i % 2, t += 10);
            hooks->releaseKey(VK_A + i % 2, t += 10);
        }
        QCOMPARE(canvas()->stepItems().size(), 150);
        QVERIFY(recordButton()->isChecked());
        hooks->pressKey(VK_B, t += 10);
        QCOMPARE(canvas()->stepItems().size(), 150);
        QCOMPARE(messages.texts, QStringList{text(147)});
        QVERIFY(!recordButton()->isChecked());
        QCOMPARE(recordButton()->text(), QStringLiteral("开始录制"));
        QVERIFY(!hooks->isInstalled(InputHooks::KeyboardHook));
        QVERIFY(!hooks->isInstalled(InputHooks::MouseHook));
        QVERIFY(hooks->pressKey(VK_B, t += 10));
    }

    // The limit falling between a press and its release: what is kept lets go of everything it
    // presses, so the keyboard never ends the macro with a key or button held down. Recorded, and
    // loaded from a hand-made file of more than 150 steps.
    void stepLimitKeepsPairs_data()
    {
        QTest::addColumn<QString>("script"); // "p<n>": n press/release pairs of keys C and D
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<int>("kept");
        QTest::addColumn<QString>("last");
        QTest::newRow("recorded, key pressed as the 150th step")
            << "p74 K+65 K+66 K-66 K-65" << false << 148 << "K-68/50";
        QTest::newRow("recorded, button held across the limit")
            << "p10 M+1 p64 K+65 K-65 M-1" << false << 20 << "K-68/50";
        QTest::newRow("recorded, modifier held from the first step")
            << "K+160 p74 K+65 K-65 K-160" << false << 148 << "K-68/50";
        QTest::newRow("loaded, release cut off")
            << "p74 K+65 K+66 K-66 K-65 p5" << true << 148 << "K-68/2";
        QTest::newRow("loaded, all let go at the limit") << "p80" << true << 150 << "K-67/2";
        QTest::newRow("loaded, button held across the limit") << "p10 M+0 p70 M-0" << true << 20 << "K-68/2";
        QTest::newRow("loaded, modifier held from the first step")
            << "K+160 p74 K+65 K-65 K-160" << true << 148 << "K-68/2";
    }
    void stepLimitKeepsPairs()
    {
        QFETCH(QString, script);
        QFETCH(bool, loaded);
        QFETCH(int, kept);
        QFETCH(QString, last);
        QStringList events;
        for (const QString &token : script.split(QLatin1Char(' '))) {
            if (token.startsWith(QLatin1Char('p'))) {
                for (int i = 0; i < token.mid(1).toInt(); ++i) {
                    const int vk = 67 + i % 2;
                    events << QStringLiteral("K+%1").arg(vk) << QStringLiteral("K-%1").arg(vk);
                }
            } else {
                events << token;
            }
        }
        const QString name = QStringLiteral("pairs");
        openMacro(name);
        MessageWatcher messages;
        if (loaded) {
            QStringList steps;
            for (const QString &e : events)
                steps << e + QStringLiteral("/2");
            const MacroBuffer buffer = makeMacroBuffer(name, records(steps.join(QLatin1Char(' '))));
            QVERIFY(page()->loadMacro(buffer, 1, 1));
            // The keyboard and the mouse are sent what the editor shows, not the whole file.
            QCOMPARE(KeyMapUpload::limitMacroSteps(buffer), makeMacroBuffer(name, canvas()->serializeMacroSteps()));
            // A change of the user's makes the page save what it shows.
            child<QRadioButton>("RunKeyDown")->click();
        } else {
            startRecording();
            quint32 t = 1000;
            for (const QString &e : events) {
                const bool press = e.at(1) == QLatin1Char('+');
                const int code = e.mid(2).toInt();
                if (e.at(0) == QLatin1Char('K'))
                    press ? hooks->pressKey(code, t += 10) : hooks->releaseKey(code, t += 10);
                else
                    press ? hooks->pressButton(code, t += 10) : hooks->releaseButton(code, t += 10);
            }
            QVERIFY(!recordButton()->isChecked());
        }
        QCOMPARE(messages.texts, QStringList{text(147)});
        const QStringList shown = describe(canvas()).split(QLatin1Char(' '));
        QCOMPARE(shown.size(), kept);
        QCOMPARE(shown.last(), last);
        QSet<QString> held;
        for (const QString &step : shown) {
            const QString input = step.left(1) + step.mid(2).section(QLatin1Char('/'), 0, 0);
            if (step.at(1) == QLatin1Char('+'))
                held.insert(input);
            else
                held.remove(input);
        }
        QVERIFY2(held.isEmpty(), qPrintable(QStringList(held.values()).join(QLatin1Char(' '))));
        const QVector<uchar> steps = canvas()->serializeMacroSteps();
        leave();
        QCOMPARE(stored(name), makeMacroBuffer(name, steps));
    }

    // A press let go nowhere before the limit (the recording before was stopped with Ctrl still
    // down) was in the macro already: the limit keeps every step up to the press it parts from its
    // release, instead of going back to that older press and dropping all that came after it.
    void stepLimitKeepsEarlierSteps_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::newRow("recorded after a recording stopped with Ctrl down") << false;
        QTest::newRow("loaded from a file") << true;
    }
    void stepLimitKeepsEarlierSteps()
    {
        QFETCH(bool, loaded);
        const QString name = QStringLiteral("earlier");
        openMacro(name);
        MessageWatcher messages;
        // Three taps of C and D, then Ctrl down, then 80 more taps: 167 steps.
        QStringList events;
        for (int i = 0; i < 83; ++i) {
            const int vk = 67 + i % 2;
            events << QStringLiteral("K+%1").arg(vk) << QStringLiteral("K-%1").arg(vk);
            if (i == 2)
                events << QStringLiteral("K+%1").arg(VK_LCONTROL);
        }
        if (loaded) {
            QStringList steps;
            for (const QString &e : events)
                steps << e + QStringLiteral("/2");
            const MacroBuffer buffer = makeMacroBuffer(name, records(steps.join(QLatin1Char(' '))));
            QVERIFY(page()->loadMacro(buffer, 1, 1));
            QCOMPARE(KeyMapUpload::limitMacroSteps(buffer), makeMacroBuffer(name, canvas()->serializeMacroSteps()));
        } else {
            // As the user does it: the record button clicked, the keys typed, Ctrl held down as
            // the record button is clicked again, let go during the next recording.
            const QPoint onButton = recordButton()->rect().center();
            quint32 t = 1000;
            QTest::mouseClick(recordButton(), Qt::LeftButton, Qt::NoModifier, onButton);
            QVERIFY(recordButton()->isChecked());
            for (int i = 0; i < 7; ++i) {
                const bool press = events.at(i).at(1) == QLatin1Char('+');
                const quint32 vk = events.at(i).mid(2).toUInt();
                // Kept from the windows while recorded.
                QVERIFY(!(press ? hooks->pressKey(vk, t += 10) : hooks->releaseKey(vk, t += 10)));
            }
            QTest::mouseClick(recordButton(), Qt::LeftButton, Qt::NoModifier, onButton);
            QVERIFY(!hooks->isInstalled(InputHooks::KeyboardHook));
            QTest::mouseClick(recordButton(), Qt::LeftButton, Qt::NoModifier, onButton);
            QVERIFY(recordButton()->isChecked());
            hooks->releaseKey(VK_LCONTROL, t += 10);
            for (int i = 7; i < events.size() && recordButton()->isChecked(); ++i) {
                const bool press = events.at(i).at(1) == QLatin1Char('+');
                const quint32 vk = events.at(i).mid(2).toUInt();
                press ? hooks->pressKey(vk, t += 10) : hooks->releaseKey(vk, t += 10);
            }
            QVERIFY(!recordButton()->isChecked());
        }
        QCOMPARE(messages.texts, QStringList{text(147)});
        // The 150th step is a press of C whose release the limit keeps out: only it goes.
        const QStringList shown = describe(canvas()).split(QLatin1Char(' '));
        QCOMPARE(shown.size(), 149);
        QCOMPARE(shown.at(6).section(QLatin1Char('/'), 0, 0), QStringLiteral("K+%1").arg(VK_LCONTROL));
        QCOMPARE(shown.last().section(QLatin1Char('/'), 0, 0), QStringLiteral("K-68"));
    }

    // A stored macro with too many steps loads its first 150 and says so once.
    void stepLimitWhileLoading()
    {
        openMacro(QStringLiteral("many"));
        MessageWatcher messages;
        QString steps;
        for (int i = 0; i < 160; ++i)
            steps += QStringLiteral("K%1%2/%3 ").arg(i % 2 ? '-' : '+').arg(VK_A + i / 2 % 20).arg(i);
        QVERIFY(page()->loadMacro(makeMacroBuffer(QStringLiteral("many"), records(steps)), 1, 1));
        QCOMPARE(canvas()->stepItems().size(), 150);
        QCOMPARE(canvas()->stepItems().last()->delayValue(), 149u);
        QCOMPARE(messages.texts, QStringList{text(147)});
    }

    // Without an X display (or its recording service, or with the input held by another program)
    // the record button comes back up and the user is told.
    void recordingUnavailable_data()
    {
        QTest::addColumn<bool>("recording");
        QTest::addColumn<bool>("grab");
        QTest::newRow("no recording service") << false << true;
        QTest::newRow("input held elsewhere") << true << false;
    }

    void recordingUnavailable()
    {
        QFETCH(bool, recording);
        QFETCH(bool, grab);
        openMacro(QStringLiteral("nohooks"));
        hooks->setRecordingAvailable(recording);
        hooks->setGrabAvailable(grab);
        recordButton()->click();
        QVERIFY(!recordButton()->isChecked());
        QCOMPARE(recordButton()->text(), QStringLiteral("开始录制"));
        QVERIFY(!hooks->isInstalled(InputHooks::KeyboardHook));
        QVERIFY(!hooks->isInstalled(InputHooks::MouseHook));
        QVERIFY(!canvas()->isRecording());
        QVERIFY(notice());
        QCOMPARE(notice()->title(), text(121));
        QCOMPARE(notice()->text(), text(297));
    }

    // Edit-time mode: a delay block before every step, typed in milliseconds, shown in the largest
    // unit; an edit changes the step's delay and the macro; leaving the mode removes the blocks.
    void editDelays()
    {
        openMacro(QStringLiteral("times"), false);
        QVERIFY(page()->loadMacro(
            makeMacroBuffer(QStringLiteral("times"), records(QStringLiteral("K+65/0 K-65/300 M+0/1000"))), 1, 1));
        QVERIFY(page()->isModified() == false);
        QRadioButton *editTime = child<QRadioButton>("ButEditTime");
        editTime->click();
        QVERIFY(page()->isEditTimeChecked());
        QVERIFY(QEditPage::editTimeMode());
        QCOMPARE(editTime->text(), text(294));
        // A delay below 10 ms becomes 10 in its block and in the step.
        QCOMPARE(describe(canvas()), QStringLiteral("S/10 K+65/10 S/300 K-65/300 S/1000 M+0/1000"));
        QVERIFY(!page()->isModified());

        auto *block = qobject_cast<QSleepItem *>(canvas()->stepItems().at(4));
        QVERIFY(block);
        QCOMPARE(block->shownText(), QStringLiteral("1.00"));
        QCOMPARE(block->unitLabel()->text(), text(130));

        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main.get()));
        // A press on the edit offers the delay in milliseconds.
        QTest::mouseClick(block->edit(), Qt::LeftButton);
        QCOMPARE(block->edit()->text(), QStringLiteral("1000"));
        block->edit()->selectAll();
        QTest::keyClicks(block->edit(), QStringLiteral("90000"));
        QTest::keyClick(block->edit(), Qt::Key_Return);
        QCOMPARE(block->shownText(), QStringLiteral("1.50"));
        QCOMPARE(block->unitLabel()->text(), text(129));
        QCOMPARE(block->edit()->placeholderText(), QStringLiteral("1.50"));
        QCOMPARE(canvas()->stepItems().at(5)->delayValue(), 90000u);
        QVERIFY(page()->isModified());

        // A thousands separator is not taken: typed "1,500" is 1500 ms, not a text read as 0 and
        // raised to 10 ms.
        QTest::mouseClick(block->edit(), Qt::LeftButton);
        block->edit()->selectAll();
        QTest::keyClicks(block->edit(), QStringLiteral("1,500"));
        QCOMPARE(block->edit()->text(), QStringLiteral("1500"));
        QTest::keyClick(block->edit(), Qt::Key_Return);
        QCOMPARE(canvas()->stepItems().at(5)->delayValue(), 1500u);
        QCOMPARE(block->shownText(), QStringLiteral("1.50"));
        QTest::mouseClick(block->edit(), Qt::LeftButton);
        block->edit()->selectAll();
        QTest::keyClicks(block->edit(), QStringLiteral("90000"));
        QTest::keyClick(block->edit(), Qt::Key_Return);
        QCOMPARE(canvas()->stepItems().at(5)->delayValue(), 90000u);

        // Typed below 10 (Enter refuses it): the focus leaving takes 10.
        auto *second = qobject_cast<QSleepItem *>(canvas()->stepItems().at(2));
        QTest::mouseClick(second->edit(), Qt::LeftButton);
        second->edit()->selectAll();
        QTest::keyClicks(second->edit(), QStringLiteral("5"));
        QTest::keyClick(second->edit(), Qt::Key_Return);
        QCOMPARE(canvas()->stepItems().at(3)->delayValue(), 300u);
        second->edit()->clearFocus();
        QCOMPARE(canvas()->stepItems().at(3)->delayValue(), 10u);
        QCOMPARE(second->shownText(), QStringLiteral("10"));

        // A press on the block itself and the focus leaving an empty edit keep the delay.
        QTest::mouseClick(block->unitLabel(), Qt::LeftButton);
        QVERIFY(block->edit()->hasFocus());
        block->edit()->clearFocus();
        QCOMPARE(canvas()->stepItems().at(5)->delayValue(), 90000u);

        // Keys and drags are ignored while times are edited.
        canvas()->setCurrentItem(canvas()->stepItems().at(1));
        QTest::keyClick(canvas(), Qt::Key_Delete);
        QCOMPARE(canvas()->stepItems().size(), 6);

        editTime->click();
        QVERIFY(!QEditPage::editTimeMode());
        QCOMPARE(editTime->text(), text(106));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(describe(canvas()), QStringLiteral("K+65/10 K-65/10 M+0/90000"));
        QCOMPARE(canvas()->findChildren<QSleepItem *>().size(), 0);
        QCOMPARE(canvas()->serializeMacroSteps(), records(QStringLiteral("K+65/10 K-65/10 M+0/90000")));
    }

    // A delay field emptied with Backspace and left (or pressed on again) keeps the delay it
    // stands for: the block went on showing "1.50" over "ms", and a later press on its unit gave
    // the step 10 ms.
    void anEmptiedDelayFieldKeepsItsDelay_data()
    {
        QTest::addColumn<bool>("leaveFirst");
        QTest::newRow("left, then the unit pressed") << true;
        QTest::newRow("the unit pressed at once") << false;
    }

    void anEmptiedDelayFieldKeepsItsDelay()
    {
        QFETCH(bool, leaveFirst);
        openMacro(QStringLiteral("erase"), false);
        QVERIFY(page()->loadMacro(
            makeMacroBuffer(QStringLiteral("erase"), records(QStringLiteral("K+65/50 K-65/90000"))), 1, 1));
        child<QRadioButton>("ButEditTime")->click();
        auto *block = qobject_cast<QSleepItem *>(canvas()->stepItems().at(2));
        QVERIFY(block);
        QCOMPARE(block->shownText(), QStringLiteral("1.50"));

        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main.get()));
        QTest::mouseClick(block->edit(), Qt::LeftButton);
        QCOMPARE(block->edit()->text(), QStringLiteral("90000"));
        QTest::keyClick(block->edit(), Qt::Key_End);
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(block->edit(), Qt::Key_Backspace);
        QCOMPARE(block->edit()->text(), QString());
        if (leaveFirst) {
            // On into the first step's delay.
            auto *first = qobject_cast<QSleepItem *>(canvas()->stepItems().at(0));
            QTest::mouseClick(first->edit(), Qt::LeftButton);
            QVERIFY(first->edit()->hasFocus());
            QCOMPARE(block->edit()->placeholderText(), QStringLiteral("1.50"));
            QCOMPARE(block->unitLabel()->text(), text(129));
            QCOMPARE(canvas()->stepItems().at(3)->delayValue(), 90000u);
        }
        QTest::mouseClick(block->unitLabel(), Qt::LeftButton);
        QCOMPARE(canvas()->stepItems().at(3)->delayValue(), 90000u);
        QCOMPARE(block->delayValue(), 90000u);
        QCOMPARE(block->unitLabel()->text(), text(129));
        QCOMPARE(block->edit()->placeholderText(), QStringLiteral("1.50"));
        block->edit()->clearFocus();
        QCOMPARE(canvas()->stepItems().at(3)->delayValue(), 90000u);
        child<QRadioButton>("ButEditTime")->click();
        QCOMPARE(canvas()->serializeMacroSteps(), records(QStringLiteral("K+65/50 K-65/90000")));
    }

    // In edit-time mode every delay is read whole, three and four digits and the converted units
    // alike, in the font the system falls back to; so is a delay while it is typed.
    void delaysAreReadableInEditTime()
    {
        openMacro(QStringLiteral("slow"), false);
        QVERIFY(page()->loadMacro(makeMacroBuffer(QStringLiteral("slow"),
                                                  records(QStringLiteral("K+65/100 K-65/555 M+0/999 M-0/1234 K+66/45678"))),
                                  1, 1));
        child<QRadioButton>("ButEditTime")->click();
        QCOMPARE(describe(canvas()), QStringLiteral("S/100 K+65/100 S/555 K-65/555 S/999 M+0/999 S/1234 M-0/1234 "
                                                    "S/45678 K+66/45678"));
        const auto shownWhole = [](QSleepItem *block, const QString &text) {
            const QLineEdit *edit = block->edit();
            return edit->fontMetrics().elidedText(text, Qt::ElideRight, edit->width() - 4) == text;
        };
        const QStringList shown{"100", "555", "999", "1.23", "45.68"};
        for (int i = 0; i < shown.size(); ++i) {
            auto *block = qobject_cast<QSleepItem *>(canvas()->stepItems().at(2 * i));
            QVERIFY(block);
            QCOMPARE(block->edit()->placeholderText(), shown.at(i));
            QVERIFY2(shownWhole(block, shown.at(i)), qPrintable(shown.at(i)));
            // The block and its step do not overlap.
            const QWidget *step = canvas()->stepItems().at(2 * i + 1);
            QVERIFY(block->geometry().right() < step->geometry().left() || block->y() != step->y());
        }

        // Typed in milliseconds: four digits stay in view while typed, and after Enter.
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main.get()));
        auto *block = qobject_cast<QSleepItem *>(canvas()->stepItems().at(0));
        QTest::mouseClick(block->edit(), Qt::LeftButton);
        block->edit()->selectAll();
        QTest::keyClicks(block->edit(), QStringLiteral("8765"));
        QVERIFY(block->edit()->fontMetrics().horizontalAdvance(QStringLiteral("8765")) + 4 <= block->edit()->width());
        QTest::keyClick(block->edit(), Qt::Key_Return);
        QCOMPARE(block->shownText(), QStringLiteral("8.77"));
        QVERIFY(shownWhole(block, QStringLiteral("8.77")));
        QCOMPARE(canvas()->stepItems().at(1)->delayValue(), 8765u);
        QTest::qWait(50);
        QVERIFY(TestSupport::saveScreenshot(main.get(), QStringLiteral("macro_editor_long_delays")));
    }

    // Deleting a step while times are edited takes its delay block with it; deleting a block
    // gives its step no delay.
    void deleteInEditTime()
    {
        openMacro(QStringLiteral("del"));
        page()->loadMacro(makeMacroBuffer(QStringLiteral("del"), records(QStringLiteral("K+65/100 K-65/200 K+66/300"))),
                          1, 1);
        child<QRadioButton>("ButEditTime")->click();
        QCOMPARE(canvas()->stepItems().size(), 6);
        QEditMacroItemBase *released = canvas()->stepItems().at(3);
        QTest::mouseClick(released, Qt::RightButton);
        QCOMPARE(describe(canvas()), QStringLiteral("S/100 K+65/100 S/300 K+66/300"));
        // A block removed by itself.
        canvas()->setCurrentItem(canvas()->stepItems().at(2));
        canvas()->removeSteps();
        QCOMPARE(describe(canvas()), QStringLiteral("S/100 K+65/100 K+66/0"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        child<QRadioButton>("ButEditTime")->click();
        QCOMPARE(describe(canvas()), QStringLiteral("K+65/100 K+66/0"));
        QVERIFY(page()->isModified());
    }

    void reorderByDrag_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("before"); // index of the step it is dropped before; 4 = after the last
        QTest::addColumn<QString>("expected");
        QTest::newRow("first before the fourth") << 0 << 3 << "B C A D";
        QTest::newRow("onto its successor") << 0 << 1 << "A B C D";
        QTest::newRow("onto itself") << 2 << 2 << "A B C D";
        QTest::newRow("last to the front") << 3 << 0 << "D A B C";
        QTest::newRow("right of the last") << 1 << 4 << "A C D B";
    }

    // A long macro: a step dragged out of the list and let go over the buttons under it (or above
    // it, scrolled down) stays where it was. The pointer then lay over steps scrolled out of
    // sight, and the first step, a key's press, went among them unseen.
    void dropOutsideTheStepsInView_data()
    {
        QTest::addColumn<bool>("below");
        QTest::newRow("under the list") << true;
        QTest::newRow("above the list, scrolled down") << false;
    }

    void dropOutsideTheStepsInView()
    {
        QFETCH(bool, below);
        QString steps;
        for (int i = 0; i < 75; ++i)
            steps += QStringLiteral("K+%1/10 K-%1/10 ").arg(65 + i % 26);
        openMacro(QStringLiteral("long"));
        QVERIFY(page()->loadMacro(makeMacroBuffer(QStringLiteral("long"), records(steps)), 1, 1));
        QEditMacroPage_Iner *c = canvas();
        const QString before = describe(c);
        auto *area = page()->findChild<QScrollArea *>(QStringLiteral("scrollArea"));
        QVERIFY(area);
        QScrollBar *bar = area->verticalScrollBar();
        QVERIFY(bar->maximum() > 300);
        bar->setValue(below ? 0 : 300);
        QWidget *view = area->viewport();
        const QRect inView(c->mapFrom(view, QPoint(0, 0)), view->size());

        // The step dragged: in view; the one under the pointer at the release: out of view, with
        // the pointer inside the window, over the page's buttons.
        QEditMacroItemBase *dragged = nullptr;
        QEditMacroItemBase *hidden = nullptr;
        for (QEditMacroItemBase *s : c->stepItems()) {
            if (!dragged && inView.contains(s->geometry()) && s->isPress())
                dragged = below ? s : dragged;
            if (!inView.intersects(s->geometry())) {
                const QPoint global = c->mapToGlobal(s->geometry().center());
                const QPoint inWindow = main->mapFromGlobal(global);
                if (main->rect().contains(inWindow) && (below ? s->y() > inView.bottom() : s->y() < inView.top()))
                    hidden = hidden ? hidden : s;
            }
        }
        if (!below) {
            for (QEditMacroItemBase *s : c->stepItems()) {
                if (inView.contains(s->geometry()))
                    dragged = s;
            }
        }
        QVERIFY(dragged);
        QVERIFY(hidden);
        QVERIFY(!view->rect().contains(view->mapFromGlobal(hidden->mapToGlobal(hidden->rect().center()))));

        const QPoint start = dragged->mapToGlobal(dragged->rect().center());
        const QPoint end = hidden->mapToGlobal(QPoint(5, hidden->height() / 2));
        sendMouse(dragged, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        sendMouse(dragged, QEvent::MouseMove, start + QPoint(5, 0), Qt::NoButton, Qt::LeftButton);
        sendMouse(dragged, QEvent::MouseMove, end, Qt::NoButton, Qt::LeftButton);
        QTest::qWait(50);
        const bool marked = c->insertIndicator()->isVisible();
        sendMouse(dragged, QEvent::MouseButtonRelease, end, Qt::LeftButton, Qt::NoButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(describe(c), before);
        QVERIFY(!marked);
        QCOMPARE(c->findChildren<QEditMacroItemBase *>().size(), c->stepItems().size());

        // Let go in view, the same step moves as usual.
        const QPoint inside = c->mapToGlobal(c->stepItems().at(below ? 4 : c->stepItems().indexOf(dragged) - 3)
                                                 ->geometry().topLeft() + QPoint(-10, 10));
        sendMouse(dragged, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        sendMouse(dragged, QEvent::MouseMove, start + QPoint(5, 0), Qt::NoButton, Qt::LeftButton);
        sendMouse(dragged, QEvent::MouseMove, inside, Qt::NoButton, Qt::LeftButton);
        QTRY_VERIFY(c->insertIndicator()->isVisible());
        sendMouse(dragged, QEvent::MouseButtonRelease, inside, Qt::LeftButton, Qt::NoButton);
        QVERIFY(describe(c) != before);
    }

    void reorderByDrag()
    {
        QFETCH(int, from);
        QFETCH(int, before);
        QFETCH(QString, expected);
        openMacro(QStringLiteral("drag"));
        page()->loadMacro(
            makeMacroBuffer(QStringLiteral("drag"), records(QStringLiteral("K+65/1 K+66/2 K+67/3 K+68/4"))), 1, 1);
        QEditMacroPage_Iner *c = canvas();
        const QList<QEditMacroItemBase *> steps = c->stepItems();
        QSignalSpy changed(c, &QEditMacroPage_Iner::setdatatendency);
        const QRect last = steps.last()->geometry();
        const QPoint target = before < 4 ? steps.at(before)->geometry().topLeft() + QPoint(-10, 10)
                                         : QPoint(last.right() + 10, last.top() + 10);
        drag(steps.at(from), target);
        QVERIFY(c->insertIndicator()->isHidden());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList names;
        for (const QEditMacroItemBase *s : c->stepItems())
            names << vkDisplayName(int(s->codeValue()));
        QCOMPARE(names.join(QLatin1Char(' ')), expected);
        // The drag copy is gone; a moved step is no longer current nor selected.
        QCOMPARE(c->findChildren<QEditMacroItemBase *>().size(), 4);
        if (expected != QLatin1String("A B C D")) {
            QVERIFY(!c->currentStep());
            QVERIFY(!steps.at(from)->isCheck());
            QCOMPARE(changed.count(), 2); // the drag, the move
        }
        // The steps stand in their rows again.
        QCOMPARE(c->stepItems().first()->pos(), QPoint(40, 20));

        // A late report of the search thread after the drop moves nothing at the next click.
        c->on_InsetIndex(0);
        const QString before2 = describe(c);
        QEditMacroItemBase *any = c->stepItems().at(2);
        QTest::mouseClick(any, Qt::LeftButton);
        QCOMPARE(describe(c), before2);
    }

    // Delete removes the current step, Ctrl+A and Delete every step, a right press that step.
    void deleteSteps()
    {
        openMacro(QStringLiteral("rm"));
        page()->loadMacro(makeMacroBuffer(QStringLiteral("rm"),
                                          records(QStringLiteral("K+65/1 K+66/2 M+0/3 M-0/4"))), 1, 1);
        QEditMacroPage_Iner *c = canvas();
        QSignalSpy changed(c, &QEditMacroPage_Iner::setdatatendency);
        QTest::mouseClick(c->stepItems().at(1), Qt::LeftButton);
        QVERIFY(c->stepItems().at(1)->isCheck());
        QTest::mouseClick(c->stepItems().at(2), Qt::LeftButton);
        QVERIFY(!c->stepItems().at(1)->isCheck());
        QCOMPARE(c->currentStep(), c->stepItems().at(2));
        QTest::keyClick(c, Qt::Key_Delete);
        QCOMPARE(describe(c), QStringLiteral("K+65/1 K+66/2 M-0/4"));
        QTest::mouseClick(c->stepItems().at(0), Qt::RightButton);
        QCOMPARE(describe(c), QStringLiteral("K+66/2 M-0/4"));
        QVERIFY(changed.count() >= 2);

        QTest::keyClick(c, Qt::Key_A, Qt::ControlModifier);
        QVERIFY(c->isSelectAll());
        for (const QEditMacroItemBase *s : c->stepItems())
            QVERIFY(s->isCheck());
        changed.clear();
        QTest::keyClick(c, Qt::Key_Delete);
        QCOMPARE(c->stepItems().size(), 0);
        QVERIFY(!c->isSelectAll());
        QCOMPARE(changed.count(), 2); // the removal, the key

        // Deleting the last step by the Delete key tells the page, as any removal does.
        c->on_Load_KeyCodeValue(true, VK_A, 5);
        c->setCurrentItem(c->stepItems().first());
        changed.clear();
        QTest::keyClick(c, Qt::Key_Delete);
        QCOMPARE(c->stepItems().size(), 0);
        QCOMPARE(changed.count(), 2); // the removal, the key

        // Select-all of an empty canvas: nothing, and the state is off again.
        changed.clear();
        c->on_ClearitemsAll();
        QVERIFY(!c->isSelectAll());
        QCOMPARE(changed.count(), 1);
    }

    // Leaving a changed macro saves it and says so; it reopens with the same steps and run mode.
    // Every save tells the keyboard page, a new macro's too (a key may hold its name).
    void saveAndReopen()
    {
        openMacro(QStringLiteral("road"));
        page()->setRunWay(2, 1);
        QSignalSpy saved(page(), &QEditPage::EditSeveAction);
        QSignalSpy fileChanged(page(), &QEditPage::MacroFileChangge);
        QSignalSpy quit(page(), &QEditPage::quitPage);
        startRecording();
        hooks->pressKey(VK_A, 10);
        hooks->releaseKey(VK_A, 20);
        hooks->pressButton(SIDE2, 30);
        hooks->releaseButton(SIDE2, 40);
        stopRecording();
        const QString recorded = describe(canvas());
        const QVector<uchar> steps = canvas()->serializeMacroSteps();
        leave();
        QCOMPARE(quit.count(), 1);
        QCOMPARE(main->pageContainer()->currentIndex(), 0);
        QVERIFY(notice());
        QCOMPARE(notice()->title(), text(295));
        QCOMPARE(notice()->text(), QStringLiteral("road.bin ") + text(296));
        QCOMPARE(saved.count(), 1);
        QCOMPARE(saved.at(0).at(0).toString(), QStringLiteral("road"));
        QCOMPARE(fileChanged.count(), 1);
        int runWay = 0, runOne = 0;
        QCOMPARE(stored(QStringLiteral("road"), &runWay, &runOne), makeMacroBuffer(QStringLiteral("road"), steps));
        QCOMPARE(runWay, 2);
        QCOMPARE(runOne, 1);
        // The page was reset on the way out.
        QCOMPARE(canvas()->stepItems().size(), 0);
        QCOMPARE(child<QLabel>("PeojectNeme")->text(), QStringLiteral("Object"));

        openMacro(QStringLiteral("road"), true);
        QCOMPARE(describe(canvas()), recorded);
        QVERIFY(child<QRadioButton>("RunKeyDown")->isChecked());
        QVERIFY(!child<QPushButton>("ButSeven")->isEnabled());
        QVERIFY(!page()->isModified());
        // Unchanged: leaving writes nothing and says nothing.
        delete notice();
        const QDateTime written = QFileInfo(macroPath(QStringLiteral("road"))).lastModified();
        leave();
        QVERIFY(!notice());
        QCOMPARE(QFileInfo(macroPath(QStringLiteral("road"))).lastModified(), written);

        openMacro(QStringLiteral("road"), true);
        QTest::mouseClick(canvas()->stepItems().at(0), Qt::RightButton);
        child<QPushButton>("ButSeven")->click();
        QCOMPARE(fileChanged.count(), 2);
        QCOMPARE(fileChanged.at(1).at(0).toString(), QStringLiteral("road"));
        QCOMPARE(stored(QStringLiteral("road")), makeMacroBuffer(QStringLiteral("road"), steps.mid(4)));
        QCOMPARE(quit.count(), 3);
    }

    // The shipped sample macro opens and is saved again byte for byte.
    void shippedMacroRoundTrip()
    {
        main->ProductName = QStringLiteral("PRD4");
        openMacro(QStringLiteral("123"), true);
        QCOMPARE(describe(canvas()),
                 QStringLiteral("K+49/100 K-49/80 K+50/100 K-50/80 K+51/100 K-51/80"));
        int runWay = 0, runOne = 0;
        const QVector<uchar> before = QJsonConfing().readMacroFile(QStringLiteral("123"), &runWay, &runOne);
        QVERIFY(page()->saveMacro());
        QCOMPARE(QJsonConfing().readMacroFile(QStringLiteral("123"), &runWay, &runOne), before);
    }

    // A save that fails says so and tells the keyboard page nothing; the page is still left.
    void saveFailure_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("existing");
        // The file exists, but no temporary file beside it fits the file system's name limit.
        QTest::newRow("existing file, write fails") << QString(250, QLatin1Char('m')) << true;
        QTest::newRow("name that can't be a file") << QStringLiteral("a/b") << false;
        QTest::newRow("name too long for the buffer") << QString(86, QChar(0x4e00)) << false;
    }

    void saveFailure()
    {
        QFETCH(QString, name);
        QFETCH(bool, existing);
        QByteArray original;
        if (existing) {
            QVERIFY(QJsonConfing().writeMacroFile(name, QStringLiteral("0x00"), 1, 1));
            QFile f(macroPath(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            original = f.readAll();
            QVERIFY(QJsonConfing().macroFileExists(name));
        }
        openMacro(name);
        QSignalSpy saved(page(), &QEditPage::EditSeveAction);
        QSignalSpy fileChanged(page(), &QEditPage::MacroFileChangge);
        QSignalSpy quit(page(), &QEditPage::quitPage);
        canvas()->onHookKeyCodeValue(true, VK_A, 5);
        leave();
        QVERIFY(notice());
        QCOMPARE(notice()->title(), text(295));
        QCOMPARE(notice()->text(), text(297));
        QCOMPARE(saved.count(), 0);
        QCOMPARE(fileChanged.count(), 0);
        QCOMPARE(quit.count(), 1);
        if (existing) {
            QFile f(macroPath(name));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), original);
        }
        QCOMPARE(QDir(appDirPath() + QStringLiteral("/Products/PRD1/moidefConfig")).entryList(QDir::Files).size(),
                 existing ? 1 : 0);
    }

    // Reset: refused while times are edited; confirmed, it saves the empty macro.
    void reset()
    {
        openMacro(QStringLiteral("rst"));
        page()->loadMacro(makeMacroBuffer(QStringLiteral("rst"), records(QStringLiteral("K+65/1 K-65/2"))), 1, 1);
        QPushButton *resetButton = child<QPushButton>("ButSeSet");
        {
            MessageWatcher messages;
            child<QRadioButton>("ButEditTime")->click();
            resetButton->click();
            QCOMPARE(messages.texts, QStringList{text(118)});
            QCOMPARE(canvas()->stepItems().size(), 4);
            QVERIFY(!QFile::exists(macroPath(QStringLiteral("rst"))));
            child<QRadioButton>("ButEditTime")->click();
        }
        {
            MessageWatcher messages;
            messages.answerYes = false;
            resetButton->click();
            QCOMPARE(messages.texts, QStringList{text(334)});
            QCOMPARE(canvas()->stepItems().size(), 2);
            QVERIFY(main->titleWidget()->isEnabled());
        }
        {
            MessageWatcher messages;
            bool titleDisabled = false;
            messages.onShown = [&] { titleDisabled = !main->titleWidget()->isEnabled(); };
            resetButton->click();
            QVERIFY(titleDisabled);
            QVERIFY(main->titleWidget()->isEnabled());
        }
        QCOMPARE(canvas()->stepItems().size(), 0);
        QCOMPARE(stored(QStringLiteral("rst")), makeMacroBuffer(QStringLiteral("rst"), {}));
        QVERIFY(!child<QPushButton>("ButSeven")->isEnabled());
        QVERIFY(!page()->isModified());
    }

    // The keyboard leaves while the reset question is up: the answer still resets the macro of the
    // page, and nothing of the device is used after it went.
    void deviceLeavesDuringResetQuestion()
    {
        openMacro(QStringLiteral("gone"));
        page()->loadMacro(makeMacroBuffer(QStringLiteral("gone"), records(QStringLiteral("K+65/1"))), 1, 1);
        QVERIFY(main->mHID_API->deviceById(keyboard));
        MessageWatcher messages;
        messages.onShown = [&] {
            devices->unplug(keyboard);
            QTRY_VERIFY(!main->mHID_API->deviceById(keyboard));
        };
        QPointer<QEditPage> editor = page();
        child<QPushButton>("ButSeSet")->click();
        QVERIFY(editor);
        QCOMPARE(messages.texts.size(), 1);
        QCOMPARE(main->pageContainer()->currentIndex(), 0);
        QCOMPARE(canvas()->stepItems().size(), 0);
        QCOMPARE(stored(QStringLiteral("gone")), makeMacroBuffer(QStringLiteral("gone"), {}));
        QVERIFY(main->titleWidget()->isEnabled());
        for (const ProductRecord &p : productCatalogue()) {
            if (p.ProductName == QLatin1String("PRD1"))
                keyboard = devices->plug(SimDeviceSetup::kbdCable(p));
        }
        QTRY_VERIFY(main->mHID_API->deviceById(keyboard));
    }

    // The keyboard leaves in the middle of a drag, so the step never hears its release: the next
    // macro opens without the picture of the old drag or its insertion mark, and drags as usual.
    void deviceLeavesMidDrag()
    {
        // The macro was opened from this keyboard's page.
        main->mHID_API->setCurrentDeviceForTests(main->mHID_API->deviceById(keyboard));
        openMacro(QStringLiteral("mid"));
        page()->loadMacro(makeMacroBuffer(QStringLiteral("mid"), records(QStringLiteral("K+65/1 K+66/2 K+67/3"))), 1, 1);
        QEditMacroPage_Iner *c = canvas();
        QEditMacroItemBase *step = c->stepItems().at(0);
        const QPoint start = step->mapToGlobal(QPoint(step->width() / 2, step->height() / 2));
        const QPoint end = c->mapToGlobal(c->stepItems().at(2)->geometry().topLeft() + QPoint(-10, 10));
        sendMouse(step, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        sendMouse(step, QEvent::MouseMove, start + QPoint(5, 0), Qt::NoButton, Qt::LeftButton);
        sendMouse(step, QEvent::MouseMove, end, Qt::NoButton, Qt::LeftButton);
        QTRY_VERIFY(c->insertIndicator()->isVisible());
        QCOMPARE(c->findChildren<QEditMacroItemBase *>().size(), 4);

        // The window hidden and shown again in the middle of the drag: the drag is over, and the
        // same step's next drag moves it.
        main->hide();
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(c->findChildren<QEditMacroItemBase *>().size(), 3);
        QVERIFY(c->insertIndicator()->isHidden());
        drag(step, c->stepItems().at(2)->geometry().topLeft() + QPoint(-10, 10));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(describe(c), QStringLiteral("K+66/2 K+65/1 K+67/3"));

        // And again, the keyboard leaving this time.
        step = c->stepItems().at(0);
        const QPoint start2 = step->mapToGlobal(QPoint(step->width() / 2, step->height() / 2));
        sendMouse(step, QEvent::MouseButtonPress, start2, Qt::LeftButton, Qt::LeftButton);
        sendMouse(step, QEvent::MouseMove, start2 + QPoint(5, 0), Qt::NoButton, Qt::LeftButton);
        sendMouse(step, QEvent::MouseMove, end, Qt::NoButton, Qt::LeftButton);
        QTRY_VERIFY(c->insertIndicator()->isVisible());

        devices->unplug(keyboard);
        QTRY_VERIFY(!main->mHID_API->deviceById(keyboard));
        QTRY_COMPARE(main->pageContainer()->currentIndex(), 0);
        // The steps were kept in the order they had.
        QCOMPARE(stored(QStringLiteral("mid")),
                 makeMacroBuffer(QStringLiteral("mid"), records(QStringLiteral("K+66/2 K+65/1 K+67/3"))));
        for (const ProductRecord &p : productCatalogue()) {
            if (p.ProductName == QLatin1String("PRD1"))
                keyboard = devices->plug(SimDeviceSetup::kbdCable(p));
        }
        QTRY_VERIFY(main->mHID_API->deviceById(keyboard));

        openMacro(QStringLiteral("next"));
        page()->loadMacro(makeMacroBuffer(QStringLiteral("next"), records(QStringLiteral("K+68/1 K+69/2"))), 1, 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(c->findChildren<QEditMacroItemBase *>().size(), 2);
        QVERIFY(c->insertIndicator()->isHidden());

        // The picture that follows the pointer is the dragged step's own.
        dragSecondStepToTheFront(c, QStringLiteral("K+69/2 K+68/1"));
    }

    // The dragged step is removed before the release (Delete, a right press on it, or Ctrl+A and
    // Delete, with the left button still held), and the release comes over no step: the drag ends
    // with it. Its picture does not stay on the canvas as a step the macro no longer holds, nor
    // follow the pointer in the next drag in place of the step dragged then.
    void stepRemovedMidDrag_data()
    {
        QTest::addColumn<QString>("removal");
        QTest::addColumn<QString>("left");
        QTest::newRow("Delete") << "delete" << "K+66/2 K+67/3";
        QTest::newRow("right press") << "right" << "K+66/2 K+67/3";
        QTest::newRow("Ctrl+A, Delete") << "all" << "";
    }

    void stepRemovedMidDrag()
    {
        QFETCH(QString, removal);
        QFETCH(QString, left);
        openMacro(QStringLiteral("gone"));
        page()->loadMacro(makeMacroBuffer(QStringLiteral("gone"), records(QStringLiteral("K+65/1 K+66/2 K+67/3"))), 1, 1);
        QEditMacroPage_Iner *c = canvas();
        c->setFocus();
        QEditMacroItemBase *step = c->stepItems().at(0);
        const QPoint start = step->mapToGlobal(QPoint(step->width() / 2, step->height() / 2));
        // Below the steps, where no step lies.
        const QPoint empty = c->mapToGlobal(QPoint(400, 400));
        sendMouse(step, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
        sendMouse(step, QEvent::MouseMove, start + QPoint(5, 0), Qt::NoButton, Qt::LeftButton);
        sendMouse(step, QEvent::MouseMove, empty, Qt::NoButton, Qt::LeftButton);
        QCOMPARE(c->findChildren<QEditMacroItemBase *>().size(), 4);

        if (removal == QLatin1String("delete")) {
            QTest::keyClick(c, Qt::Key_Delete);
        } else if (removal == QLatin1String("right")) {
            sendMouse(step, QEvent::MouseButtonPress, empty, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
            // The step is hidden now: the window hands the release to what lies under the pointer.
            sendMouse(c, QEvent::MouseButtonRelease, empty, Qt::RightButton, Qt::LeftButton);
        } else {
            QTest::keyClick(c, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(c, Qt::Key_Delete);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        sendMouse(c, QEvent::MouseButtonRelease, empty, Qt::LeftButton, Qt::NoButton);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(describe(c), left);
        QCOMPARE(c->findChildren<QEditMacroItemBase *>().size(), c->stepItems().size());
        QVERIFY(c->insertIndicator()->isHidden());
        if (c->stepItems().size() < 2)
            return;

        // The next drag shows the step dragged and moves it.
        dragSecondStepToTheFront(c, QStringLiteral("K+67/3 K+66/2"));
    }

    // Enter in the standard delay field keeps it within 10 to 999 ms.
    void standardDelayField_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("delay");
        QTest::newRow("5") << "5" << "10" << 10;
        QTest::newRow("empty") << "" << "10" << 10;
        QTest::newRow("in range") << "120" << "120" << 120;
        QTest::newRow("above") << "2000" << "999" << 999;
    }

    void standardDelayField()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(int, delay);
        openMacro(QStringLiteral("field"));
        QLineEdit *field = child<QLineEdit>("EditStudionTime");
        field->setText(typed);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(field->text(), shown);
        QCOMPARE(int(canvas()->standardDelay()), delay);
        startRecording();
        hooks->pressKey(VK_A, 100);
        stopRecording();
        QCOMPARE(describe(canvas()), QStringLiteral("K+65/%1").arg(delay));
    }

    // The run mode and count that saving writes; a count that would run the macro no time saves as 1.
    void runModes_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("runWay");
        QTest::addColumn<int>("runOne");
        QTest::newRow("count 7") << "RunNumBut" << "7" << 1 << 7;
        QTest::newRow("empty count") << "RunNumBut" << "" << 1 << 1;
        QTest::newRow("zero count") << "RunNumBut" << "0" << 1 << 1;
        QTest::newRow("until another key") << "RunKeyDown" << "" << 2 << 1;
        QTest::newRow("while held") << "Run_KeyRelese" << "3" << 4 << 3;
    }

    void runModes()
    {
        QFETCH(QString, button);
        QFETCH(QString, count);
        QFETCH(int, runWay);
        QFETCH(int, runOne);
        openMacro(QStringLiteral("mode"));
        QVERIFY(!page()->isModified());
        page()->findChild<QRadioButton *>(button)->click();
        QVERIFY(page()->isModified());
        QCOMPARE(page()->runWay(), runWay);
        child<QLineEdit>("RunModelNumbel")->setText(count);
        leave();
        int way = 0, one = 0;
        QCOMPARE(stored(QStringLiteral("mode"), &way, &one), makeMacroBuffer(QStringLiteral("mode"), {}));
        QCOMPARE(way, runWay);
        QCOMPARE(one, runOne);
    }

    // What a stored buffer must be to load; a trailing partial record is ignored.
    void loadMacroChecks()
    {
        openMacro(QStringLiteral("chk"));
        QSignalSpy saved(page(), &QEditPage::EditSeveAction);
        QVERIFY(!page()->loadMacro({}, 1, 1));
        QCOMPARE(saved.count(), 1);
        QCOMPARE(saved.at(0).at(0).toString(), QString());
        QVERIFY(!page()->loadMacro({ 5, 'c', 'h', 'k' }, 1, 1));
        QVERIFY(!page()->loadMacro(makeMacroBuffer(QStringLiteral("other"), records(QStringLiteral("K+65/1"))), 1, 1));
        QCOMPARE(canvas()->stepItems().size(), 0);
        MacroBuffer buffer = makeMacroBuffer(QStringLiteral("chk"), records(QStringLiteral("K+65/1 M+1/2")));
        buffer << 0x00 << 0x00;
        QVERIFY(page()->loadMacro(buffer, 4, 1));
        QCOMPARE(describe(canvas()), QStringLiteral("K+65/1 M+1/2"));
        QVERIFY(child<QRadioButton>("Run_KeyRelese")->isChecked());
        // A count other than the field's marks the page changed.
        openMacro(QStringLiteral("chk"));
        QVERIFY(page()->loadMacro(makeMacroBuffer(QStringLiteral("chk"), records(QStringLiteral("K+65/1"))), 1, 9));
        QCOMPARE(child<QLineEdit>("RunModelNumbel")->text(), QStringLiteral("9"));
        QVERIFY(page()->isModified());
        QVERIFY(child<QPushButton>("ButSeven")->isEnabled());
    }

    // Hiding the editor ends a recording and keeps its steps; opening a macro starts afresh.
    void hidingStopsRecording()
    {
        openMacro(QStringLiteral("hide"));
        startRecording();
        hooks->pressKey(VK_A, 100);
        main->on_TabChangeHID_API();
        QVERIFY(!hooks->isInstalled(InputHooks::KeyboardHook));
        QVERIFY(!hooks->isInstalled(InputHooks::MouseHook));
        QVERIFY(!recordButton()->isChecked());
        QCOMPARE(recordButton()->text(), QStringLiteral("开始录制"));
        QCOMPARE(describe(canvas()), QStringLiteral("K+65/50"));
        // A quit of the editor while it is not shown leaves the window where the hub put it.
        QWidget *list = main->pageContainer()->currentWidget();
        main->on_MarcoQuitPage();
        QCOMPARE(main->pageContainer()->currentWidget(), list);
        main->pageContainer()->setCurrentWidget(page());
        QCOMPARE(describe(canvas()), QStringLiteral("K+65/50"));
        openMacro(QStringLiteral("next"));
        QCOMPARE(canvas()->stepItems().size(), 0);
        QVERIFY(!page()->isModified());
    }

    // A language switch reaches the editor's texts and its delay blocks.
    void languageSwitch()
    {
        openMacro(QStringLiteral("lang"));
        page()->loadMacro(makeMacroBuffer(QStringLiteral("lang"), records(QStringLiteral("K+65/5000 K-65/20"))), 1, 1);
        QRadioButton *editTime = child<QRadioButton>("ButEditTime");
        editTime->click();
        auto *block = qobject_cast<QSleepItem *>(canvas()->stepItems().at(0));
        QVERIFY(block);
        main->on_setLanuage(0);
        QCOMPARE(editTime->text(), text(294));
        QCOMPARE(block->unitLabel()->text(), text(130));
        QCOMPARE(text(130), QStringLiteral("秒"));
        editTime->click();
        QCOMPARE(editTime->text(), QStringLiteral("编辑时间"));
        main->on_setLanuage(1);
        QCOMPARE(editTime->text(), QStringLiteral("edit session"));
    }

    // The editor with a recorded macro, and in edit-time mode, as the user sees them.
    void screenshots()
    {
        openMacro(QStringLiteral("Demo macro"));
        page()->setRunWay(1, 3);
        startRecording();
        quint32 t = 1000;
        hooks->pressKey(VK_LSHIFT, t);
        for (int vk : { int(VK_A), int(VK_B), 13, 32 }) {
            hooks->pressKey(quint32(vk), t += 90);
            hooks->releaseKey(quint32(vk), t += 40);
        }
        hooks->releaseKey(VK_LSHIFT, t += 30);
        for (int b : { LEFT, RIGHT, MIDDLE, SIDE1, SIDE2 }) {
            hooks->pressButton(b, t += 70);
            hooks->releaseButton(b, t += 30);
        }
        stopRecording();
        QTest::mouseClick(canvas()->stepItems().at(3), Qt::LeftButton);
        QTest::qWait(800); // the hover fades end
        QVERIFY(TestSupport::saveScreenshot(main.get(), QStringLiteral("macro_editor")));
        child<QRadioButton>("ButEditTime")->click();
        QTest::qWait(50);
        QVERIFY(TestSupport::saveScreenshot(main.get(), QStringLiteral("macro_editor_edit_time")));
    }
};

VORTAN_TEST_MAIN(TestMacroEditor)
#include "tst_macroeditor.moc"
