#include "KeyboardPageFixture.h"
#include "MacroTestSupport.h"
#include "XTestDriver.h"

#include "QConfigListItemBase.h"
#include "QCreatMacroButton.h"
#include "QEditPage.h"
#include "QKeyHook.h"
#include "QMouseHook.h"
#include "device/files/QJsonConfing.h"

#include <QCheckBox>

using namespace KeyboardPageFixture;

namespace {

// Linux input key codes of the keys typed.
enum { KEY_A = 30, KEY_B = 48, KEY_M = 50, KEY_S = 31, KEY_ENTER = 28 };

} // namespace

// A macro recorded in the main window on a real X server, typed and clicked by another client
// through XTest as a user's hand would: the name typed into the create-macro dialog, the
// recording started and ended with the record button, the macro saved and dropped on a key, and
// the keyboard's macro stream checked against what was typed.
class TestMacroRecordRoadX11 : public QObject
{
    Q_OBJECT

    std::unique_ptr<XTestDriver> x;
    std::unique_ptr<TestSupport::TestInstall> install;
    std::unique_ptr<Hub> hub;
    // Beside the window, where no widget of the hub is.
    const QPoint aside { 1250, 500 };
    // The keyboard the first road plugs; the later roads go on with it.
    quint32 keyboardId = 0;

    QEditPage *editor() const { return hub->main->mEditPage.peek(); }

    void pointAt(const QPoint &global)
    {
        x->moveTo(global);
        QTRY_COMPARE(QCursor::pos(), global);
    }

    void clickAt(const QPoint &global)
    {
        pointAt(global);
        x->button(1, true);
        x->button(1, false, 30);
        x->flush();
    }

    void type(const QVector<int> &keys)
    {
        for (int key : keys) {
            x->key(XTestDriver::keycode(key), true, 20);
            x->key(XTestDriver::keycode(key), false, 20);
        }
        x->flush();
    }

    bool busy() const { return !hub->main->mMaskGrayLabel->isHidden() || hub->main->mWaitingAnimationDlg; }

    // From the keyboard page's macro list: the create row clicked, the name typed into the dialog,
    // Enter; the editor opens.
    void createMacro(const QVector<int> &nameKeys)
    {
        QConfigList *list = hub->page()->leftTabs()->listOfPage(2);
        QVERIFY(list);
        QPointer<QWidget> create = qobject_cast<QCreatMacroButton *>(list->rowWidget(0));
        QTRY_VERIFY(create && create->isVisible());
        QTimer poll;
        poll.setInterval(50);
        connect(&poll, &QTimer::timeout, this, [&] {
            QWidget *dialog = QApplication::activeModalWidget();
            if (!dialog || !dialog->inherits("QGenerateFile") || !dialog->isVisible())
                return;
            poll.stop();
            // Typed once the dialog has put the keyboard focus on its name field.
            QTimer::singleShot(500, this, [this, nameKeys] {
                type(nameKeys);
                type({ KEY_ENTER });
            });
        });
        poll.start();
        clickAt(centreOf(create));
        QTRY_VERIFY_WITH_TIMEOUT(editor() && editor()->isVisible(), 10000);
        QVERIFY(!QKeyHook::instance()->isInstalled());
    }

    // Drags the macro's row onto a key of the on-screen keyboard and waits for the keyboard's
    // macro stream to be written.
    void dropOnKey(const QString &macro, const QString &keyName, quint32 id, int writesBefore = 0)
    {
        QTRY_VERIFY(!busy());
        QPointer<QConfigListItemBase> row = macroRow(macro);
        QVERIFY(row);
        QMultifunKeyButton *key = hub->board()->keyByName(keyName);
        QVERIFY(key);
        const QPoint from = centreOf(row);
        pointAt(from);
        x->button(1, true);
        x->flush();
        QTest::qWait(300);
        for (int step = 1; step <= 5; ++step)
            pointAt(from + (centreOf(key) - from) * step / 5);
        x->button(1, false, 30);
        x->flush();
        QTRY_VERIFY_WITH_TIMEOUT(hub->device(id)->macroWrites() > writesBefore, 10000);
        QVERIFY(hub->settle());
    }

    QConfigListItemBase *macroRow(const QString &name) const
    {
        QConfigList *list = hub->page()->leftTabs()->listOfPage(2);
        for (int i = 0; list && i < list->count(); ++i) {
            QConfigListItemBase *row = list->rowWidget(i);
            if (row && row->liftText() == name && row->isVisible())
                return row;
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        x.reset(new XTestDriver);
        QVERIFY(x->isOpen());
        install.reset(new TestSupport::TestInstall);
        QVERIFY(install->isValid());
        Clock::setScale(0.05);
        setAudioLoopbackFactory([] { return SimAudioLoopback::idle(); });
        hub.reset(new Hub);
    }

    void cleanupTestCase()
    {
        if (hub)
            QCOMPARE(hub->sim->totalErrors(), 0);
        hub.reset();
        setAudioLoopbackFactory(nullptr);
    }

    // The click that ends each recording comes right after the pointer reaches the record button,
    // before the window has heard that the pointer came in: it leaves no step, so the macro holds
    // no mouse button down on the keyboard.
    void quickClickEndsEachRecording()
    {
        const quint32 id = hub->sim->plug(SimDeviceSetup::kbdCable(product(QStringLiteral("PRD1"))));
        hub->start();
        QVERIFY(QTest::qWaitForWindowExposed(hub->main.get()));
        QCOMPARE(hub->main->size(), Hub::WindowSize);
        QVERIFY(hub->open(id));
        QVERIFY(hub->settle());
        QTRY_VERIFY(!busy());

        clickAt(centreOf(child<QRadioButton>(hub->page(), "ButBora")));
        QTRY_VERIFY(hub->page()->mTabButtonGroup->button(2)->isVisible());
        clickAt(centreOf(hub->page()->mTabButtonGroup->button(2)));
        createMacro({ KEY_M, KEY_A });
        QCOMPARE(child<QLabel>(editor(), "PeojectNeme")->text(), QStringLiteral("ma"));

        QPointer<QCheckBox> record = child<QCheckBox>(editor(), "ButTool");
        QString expected;
        for (int round = 0; round < 4; ++round) {
            pointAt(centreOf(record));
            QTRY_VERIFY(editor()->recordButtonHover());
            clickAt(centreOf(record));
            QTRY_VERIFY(record && record->isChecked());
            QVERIFY(QMouseHook::instance()->isInstalled());
            pointAt(aside);
            QTRY_VERIFY(!editor()->recordButtonHover());
            type({ round % 2 ? KEY_B : KEY_A });
            expected += round % 2 ? QStringLiteral(" K+66/50 K-66/50") : QStringLiteral(" K+65/50 K-65/50");
            QTRY_COMPARE(MacroTestSupport::describe(editor()->canvas()), expected.trimmed());
            QTest::qWait(50);

            // Onto the button and click at once.
            x->moveTo(centreOf(record));
            x->button(1, true);
            x->button(1, false, 20);
            x->flush();
            QTRY_VERIFY_WITH_TIMEOUT(record && !record->isChecked(), 10000);
            QVERIFY(!QMouseHook::instance()->isInstalled());
            QVERIFY(!QKeyHook::instance()->isInstalled());
            QTest::qWait(100);
            QCOMPARE(MacroTestSupport::describe(editor()->canvas()), expected.trimmed());
            pointAt(aside);
            QTRY_VERIFY(!editor()->recordButtonHover());
        }

        // Saved by the Save button, back on the keyboard page.
        const QVector<uchar> steps = editor()->canvas()->serializeMacroSteps();
        clickAt(centreOf(child<QPushButton>(editor(), "ButSeven")));
        QTRY_COMPARE(hub->main->pageContainer()->currentIndex(), 2);
        const QVector<uchar> stored = QJsonConfing().readMacroFile(QStringLiteral("ma"), nullptr, nullptr);
        QCOMPARE(stored, QVector<uchar>(makeMacroBuffer(QStringLiteral("ma"), steps)));
        QCOMPARE(steps, MacroTestSupport::records(expected.trimmed()));

        // Dropped on F1: the keyboard's macro stream holds the steps as typed.
        dropOnKey(QStringLiteral("ma"), QStringLiteral("KEY_F1"), id);
        if (QTest::currentTestFailed())
            return;
        const QVector<uchar> buffer = makeMacroBuffer(QStringLiteral("ma"), steps);
        const QByteArray bytes(reinterpret_cast<const char *>(buffer.constData()), buffer.size());
        QVERIFY(hub->device(id)->macroPayload().contains(bytes));
        keyboardId = id;
    }

    // A recording started with a side button of the mouse held down: its release, after the start,
    // is no step, as for every other button and key held from before; the macro holds only what
    // was pressed during the recording, on the page, in its file and on the keyboard.
    void sideButtonHeldAtTheStart()
    {
        QVERIFY(keyboardId);
        QTRY_VERIFY(!busy());
        createMacro({ KEY_S, KEY_B });
        QCOMPARE(child<QLabel>(editor(), "PeojectNeme")->text(), QStringLiteral("sb"));

        QPointer<QCheckBox> record = child<QCheckBox>(editor(), "ButTool");
        for (unsigned side : { 8u, 9u }) {
            pointAt(centreOf(record));
            QTRY_VERIFY(editor()->recordButtonHover());
            x->button(side, true);
            x->flush();
            QTest::qWait(50);
            clickAt(centreOf(record));
            QTRY_VERIFY(record && record->isChecked());
            QTRY_VERIFY(QMouseHook::instance()->isInstalled());
            // Let go on the button and then beside the window.
            if (side == 9)
                pointAt(aside);
            x->button(side, false, 30);
            x->flush();
            pointAt(aside);
            QTRY_VERIFY(!editor()->recordButtonHover());
            type({ KEY_B });
            QTRY_COMPARE(MacroTestSupport::describe(editor()->canvas()),
                         side == 8 ? QStringLiteral("K+66/50 K-66/50")
                                   : QStringLiteral("K+66/50 K-66/50 K+66/50 K-66/50"));
            QTest::qWait(100);
            clickAt(centreOf(record));
            QTRY_VERIFY_WITH_TIMEOUT(record && !record->isChecked(), 10000);
            QVERIFY(!QMouseHook::instance()->isInstalled());
        }
        const QString expected = QStringLiteral("K+66/50 K-66/50 K+66/50 K-66/50");
        QCOMPARE(MacroTestSupport::describe(editor()->canvas()), expected);

        clickAt(centreOf(child<QPushButton>(editor(), "ButSeven")));
        QTRY_COMPARE(hub->main->pageContainer()->currentIndex(), 2);
        const QVector<uchar> buffer = makeMacroBuffer(QStringLiteral("sb"), MacroTestSupport::records(expected));
        QCOMPARE(QJsonConfing().readMacroFile(QStringLiteral("sb"), nullptr, nullptr), QVector<uchar>(buffer));

        const int writes = hub->device(keyboardId)->macroWrites();
        dropOnKey(QStringLiteral("sb"), QStringLiteral("KEY_F2"), keyboardId, writes);
        if (QTest::currentTestFailed())
            return;
        const QByteArray bytes(reinterpret_cast<const char *>(buffer.constData()), buffer.size());
        QVERIFY(hub->device(keyboardId)->macroPayload().contains(bytes));
    }
};

VORTAN_TEST_MAIN(TestMacroRecordRoadX11)
#include "tst_macrorecordroad_x11.moc"
