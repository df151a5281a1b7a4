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
enum { KEY_A = 30, KEY_B = 48, KEY_M = 50, KEY_ENTER = 28 };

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
        QConfigList *list = hub->page()->leftTabs()->listOfPage(2);
        QVERIFY(list);
        QPointer<QWidget> create = qobject_cast<QCreatMacroButton *>(list->rowWidget(0));
        QTRY_VERIFY(create && create->isVisible());

        // The dialog: the name typed, Enter.
        QTimer poll;
        poll.setInterval(50);
        connect(&poll, &QTimer::timeout, this, [&] {
            QWidget *dialog = QApplication::activeModalWidget();
            if (!dialog || !dialog->inherits("QGenerateFile") || !dialog->isVisible())
                return;
            poll.stop();
            // Typed once the dialog has put the keyboard focus on its name field.
            QTimer::singleShot(500, this, [this] {
                type({ KEY_M, KEY_A });
                type({ KEY_ENTER });
            });
        });
        poll.start();
        clickAt(centreOf(create));
        QTRY_VERIFY_WITH_TIMEOUT(editor() && editor()->isVisible(), 10000);
        QCOMPARE(child<QLabel>(editor(), "PeojectNeme")->text(), QStringLiteral("ma"));
        QVERIFY(!QKeyHook::instance()->isInstalled());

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
        QTRY_VERIFY(!busy());
        QPointer<QConfigListItemBase> row = macroRow(QStringLiteral("ma"));
        QVERIFY(row);
        QMultifunKeyButton *key = hub->board()->keyByName(QStringLiteral("KEY_F1"));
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
        QTRY_VERIFY_WITH_TIMEOUT(hub->device(id)->macroWrites() > 0, 10000);
        QVERIFY(hub->settle());
        const QVector<uchar> buffer = makeMacroBuffer(QStringLiteral("ma"), steps);
        const QByteArray bytes(reinterpret_cast<const char *>(buffer.constData()), buffer.size());
        QVERIFY(hub->device(id)->macroPayload().contains(bytes));
    }
};

VORTAN_TEST_MAIN(TestMacroRecordRoadX11)
#include "tst_macrorecordroad_x11.moc"
