#include "KeyboardPageFixture.h"

#include "MacroTestSupport.h"
#include "ModalAnswerer.h"

#include "QCreatMacroButton.h"
#include "QEditPage.h"
#include "device/files/QJsonConfing.h"
#include "macros/MacroStepRecord.h"
#include "platform/sim/SimInputHooks.h"

#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSettings>

using namespace KeyboardPageFixture;

namespace {

enum { VK_A = 65, VK_B = 66 };

void typeAndEnter(QWidget *dialog, const QString &name)
{
    auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit"));
    QVERIFY(field);
    field->clear();
    for (const QChar c : name) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &release);
    }
    QTest::keyClick(field, Qt::Key_Return);
}

} // namespace

// A macro made from the keyboard page: the create-macro dialog, the editor recording injected hook
// events, the save; the macro then dropped on a key, and the key map and macro stream on the
// simulated keyboard; reopened, the editor shows the same steps.
class TestKeyboardMacroRoad : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TestInstall> install;
    std::unique_ptr<Hub> hub;
    SimInputHooks *hooks = nullptr;

    QEditPage *editor() const { return hub->main->mEditPage; }

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall);
        QVERIFY(install->isValid());
        Clock::setScale(0.05); // the card click's two seconds stay long enough for a read on a busy machine
        setAudioLoopbackFactory([] { return SimAudioLoopback::idle(); });
        hooks = new SimInputHooks(this);
        setInputHooks(hooks);
    }

    void cleanupTestCase()
    {
        setInputHooks(nullptr);
        setAudioLoopbackFactory(nullptr);
    }

    void macroFromTheKeyboardPage()
    {
        hub.reset(new Hub);
        const quint32 id = hub->sim->plug(SimDeviceSetup::kbdCable(product(QStringLiteral("PRD1"))));
        hub->start();
        QVERIFY(hub->open(id));
        QVERIFY(hub->settle());
        QLStyleKeybordTabWidget *page = hub->page();
        clickView(page, "ButBora");
        page->mTabButtonGroup->button(2)->click();
        QConfigList *macros = page->leftTabs()->listOfPage(2);
        QVERIFY(macros);
        auto *create = qobject_cast<QCreatMacroButton *>(macros->rowWidget(0));
        QVERIFY(create);

        // The create-macro dialog: a name and the run mode "while held".
        ModalAnswerer answer;
        answer.forClass("QGenerateFile").run([](QWidget *d) {
            if (auto *held = d->findChild<QAbstractButton *>(QStringLiteral("ButRePress")))
                held->click();
            typeAndEnter(d, QStringLiteral("burst"));
        });
        QTest::mouseClick(create, Qt::LeftButton);
        QVERIFY(answer.acted());
        QCOMPARE(hub->main->pageContainer()->currentWidget(), static_cast<QWidget *>(editor()));

        // Recording from the hooks, then leaving the editor saves the macro.
        auto *record = editor()->findChild<QCheckBox *>(QStringLiteral("ButTool"));
        record->click();
        QVERIFY(hooks->isInstalled(InputHooks::KeyboardHook));
        hooks->pressKey(VK_A, 100);
        hooks->releaseKey(VK_A, 160);
        hooks->pressKey(VK_B, 300);
        hooks->releaseKey(VK_B, 340);
        record->click();
        const QString recorded = MacroTestSupport::describe(editor()->canvas());
        QCOMPARE(recorded.count(QLatin1Char('K')), 4);
        const QVector<uchar> steps = editor()->canvas()->serializeMacroSteps();
        editor()->findChild<QPushButton *>(QStringLiteral("ExitButton"))->click();
        QCOMPARE(hub->main->pageContainer()->currentWidget(), static_cast<QWidget *>(page));
        int runWay = 0;
        int runOne = 0;
        const QVector<uchar> stored = QJsonConfing::readMacroFile(
            install->filePath(QStringLiteral("Products/PRD1/moidefConfig")), QStringLiteral("burst"), &runWay, &runOne);
        QCOMPARE(stored, QVector<uchar>(makeMacroBuffer(QStringLiteral("burst"), steps)));
        QCOMPARE(runWay, 4);

        // The editor refreshed the macro list on its way out.
        bool listed = false;
        for (int i = 0; i < macros->count(); ++i)
            listed = listed || (macros->rowWidget(i) && macros->rowWidget(i)->liftText() == QLatin1String("burst"));
        QVERIFY(listed);

        // Dropped on a key and saved: the key's entry names the macro, the stream carries it.
        dropOn(hub->board(), QStringLiteral("KEY_F1"), macro(QStringLiteral("burst")));
        QVERIFY(hub->settle());
        SimDevice *keyboard = hub->device(id);
        const int keypos = hub->board()->keyByName(QStringLiteral("KEY_F1"))->keypos;
        const QByteArray entry = keyboard->keyMap(0).mid(keypos - 8, 4);
        QCOMPARE(int(uchar(entry[0])), 3);
        QCOMPARE(int(uchar(entry[1])), 4);
        QCOMPARE(keyboard->macroWrites(), 1);
        const QVector<uchar> buffer = makeMacroBuffer(QStringLiteral("burst"), steps);
        QVERIFY(keyboard->macroPayload().contains(QByteArray(reinterpret_cast<const char *>(buffer.constData()), buffer.size())));
        QCOMPARE(hub->sim->totalErrors(), 0);

        // Reopened, the editor shows the same steps.
        hub->main->on_TabChangeEditkeysDefinition(QStringLiteral("burst"), true);
        QCOMPARE(MacroTestSupport::describe(editor()->canvas()), recorded);
        editor()->findChild<QPushButton *>(QStringLiteral("ExitButton"))->click();
        hub.reset();
    }
};

VORTAN_TEST_MAIN(TestKeyboardMacroRoad)

#include "tst_keyboardmacroroad.moc"
