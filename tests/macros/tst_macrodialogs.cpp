#include "MacroTestSupport.h"
#include "ModalAnswerer.h"
#include "OnShow.h"
#include "TestSupport.h"

#include "QAnimateInputWidget.h"
#include "QGenerateFile.h"
#include "base/CommonHelpers.h"
#include "base/QXM_Process.h"
#include "device/files/QJsonConfing.h"
#include "frame/MainWidget.h"
#include "frame/QMaskGrayLabel.h"
#include "platform/Clock.h"
#include "platform/sim/SimInputHooks.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QWindow>

using MacroTestSupport::MessageWatcher;

namespace {

QString text(int id)
{
    return languageTableInstance()->codeById(id);
}

QLineEdit *nameField(QWidget *dialog)
{
    return dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit"));
}

// Types text character by character, any script, as a keyboard with an input method does (an
// emoji is one key event holding both its halves).
void typeText(QWidget *target, const QString &text)
{
    for (const uint code : text.toUcs4()) {
        const QString c = QString::fromUcs4(&code, 1);
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, c);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, c);
        QApplication::sendEvent(target, &release);
    }
}

// Types a name into a dialog's field and presses Enter there, as the user does.
void typeAndEnter(QWidget *dialog, const QString &name)
{
    QLineEdit *field = nameField(dialog);
    field->clear();
    typeText(field, name);
    QTest::keyClick(field, Qt::Key_Return);
}

} // namespace

// The two dialogs that name a new macro: the keyboard page's create-macro dialog with its run
// modes and its listening keyboard hook, and the mouse page's macro name dialog.
class TestMacroDialogs : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestSupport::TestInstall> install;
    std::unique_ptr<MainWidget> main;
    SimInputHooks *hooks = nullptr;

    QString macroFolder() const { return appDirPath() + QStringLiteral("/Products/PRD1/moidefConfig"); }

    // Runs the create-macro dialog with `action` done on it once it is up.
    bool runGenerate(std::function<void(QGenerateFile *)> action, QString *name, int *runWay)
    {
        QGenerateFile dialog;
        ModalAnswerer answerer;
        answerer.forClass("QGenerateFile").run([&](QWidget *d) { action(static_cast<QGenerateFile *>(d)); });
        const bool result = dialog.execGetMacro(name, runWay);
        [&] { QVERIFY(answerer.acted()); }();
        return result;
    }

    QString runNameDialog(std::function<void(QAnimateInputWidget *)> action)
    {
        ModalAnswerer answerer;
        answerer.forClass("QAnimateInputWidget").run([&](QWidget *d) {
            action(static_cast<QAnimateInputWidget *>(d));
        });
        animateInputWidgetInstance()->exec();
        [&] { QVERIFY(answerer.acted()); }();
        return animateInputWidgetInstance()->macroName();
    }

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall({QStringLiteral("LingualDir")}));
        QVERIFY(install->isValid());
        QSettings ini(appDirPath() + QStringLiteral("/data.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("system/Languageindex"), 1);
        ini.sync();
        Clock::setScale(0.05);
        hooks = new SimInputHooks(this);
        setInputHooks(hooks);
        main.reset(new MainWidget);
        main->ProductName = QStringLiteral("PRD1");
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    }

    void cleanupTestCase()
    {
        main.reset();
        setInputHooks(nullptr);
    }

    void init()
    {
        QDir(macroFolder()).removeRecursively();
        QDir().mkpath(macroFolder());
        QVERIFY(QJsonConfing().writeMacroFile(QStringLiteral("taken"), QStringLiteral("0x05"), 1, 1));
    }

    // The name and run mode the keyboard page gets; the dialog covers the main window and listens
    // to the keyboard without taking keys from the windows.
    void createMacro_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("runWay");
        QTest::newRow("as it opens") << "" << 1;
        QTest::newRow("repeat while held") << "ButRePress" << 4;
        QTest::newRow("until another key") << "But_Othr" << 2;
        QTest::newRow("a number of times") << "ButRunOne" << 1;
    }

    void createMacro()
    {
        QFETCH(QString, button);
        QFETCH(int, runWay);
        QString name;
        int way = 0;
        QRect geometry;
        QString placeholder;
        bool listening = false;
        bool keysReachWindows = false;
        QStringList emitted;
        const bool accepted = runGenerate(
            [&](QGenerateFile *dialog) {
                geometry = dialog->geometry();
                placeholder = nameField(dialog)->placeholderText();
                listening = hooks->isInstalled(InputHooks::KeyboardHook);
                keysReachWindows = hooks->pressKey(65, 100) && hooks->releaseKey(65, 110);
                connect(dialog, &QGenerateFile::GenerFile, this, [&](QString file) { emitted << file; });
                if (!button.isEmpty())
                    dialog->findChild<QPushButton *>(button)->click();
                typeAndEnter(dialog, QStringLiteral("new macro"));
            },
            &name, &way);
        QVERIFY(accepted);
        QCOMPARE(name, QStringLiteral("new macro"));
        QCOMPARE(way, runWay);
        QCOMPARE(emitted, QStringList{QStringLiteral("new macro")});
        // The window stands at the screen's corner: covered as far as the screen shows it.
        QCOMPARE(geometry, main->geometry() & QGuiApplication::primaryScreen()->availableGeometry());
        QCOMPARE(placeholder, text(303));
        QVERIFY(listening);
        QVERIFY(keysReachWindows);
        // The hook lives exactly as long as the dialog, and swallows again for recordings.
        QVERIFY(!hooks->isInstalled(InputHooks::KeyboardHook));
        QVERIFY(hooks->swallows(InputHooks::KeyboardHook));
    }

    // On a screen smaller than the window, or with the window dragged past an edge, the dialog
    // stays on the screen: its run-mode buttons and name field are where the user can click them.
    void createMacroStaysOnTheScreen_data()
    {
        QTest::addColumn<QPoint>("window"); // relative to the screen's usable area
        QTest::newRow("window at the corner") << QPoint(0, 0);
        QTest::newRow("past the right and bottom edges") << QPoint(300, 250);
        QTest::newRow("past the left and top edges") << QPoint(-500, -400);
    }

    void createMacroStaysOnTheScreen()
    {
        QFETCH(QPoint, window);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        if (area.width() >= 1100 && area.height() >= 904)
            QSKIP("needs a screen smaller than the window");
        const QRect before = main->geometry();
        main->setGeometry(QRect(area.topLeft() + window, QSize(1100, 904)));
        QCoreApplication::processEvents();
        const QRect windowAt = main->geometry();
        QRect dialogAt;
        bool controlsOnScreen = false;
        QString name;
        int way = 0;
        const bool accepted = runGenerate(
            [&](QGenerateFile *dialog) {
                dialogAt = dialog->geometry();
                auto *other = dialog->findChild<QPushButton *>(QStringLiteral("But_Othr"));
                QLineEdit *field = nameField(dialog);
                const QRect fieldOnScreen(field->mapToGlobal(QPoint(0, 0)), field->size());
                controlsOnScreen = area.contains(other->mapToGlobal(other->rect().center()))
                    && area.contains(fieldOnScreen);
                QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                                  other->mapTo(dialog, other->rect().center()));
                QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                                  field->mapTo(dialog, field->rect().center()));
                typeAndEnter(dialog, QStringLiteral("reachable"));
            },
            &name, &way);
        main->setGeometry(before);
        QCoreApplication::processEvents();
        QVERIFY(controlsOnScreen);
        QVERIFY(area.contains(dialogAt));
        QCOMPARE(dialogAt.size(), windowAt.size().boundedTo(area.size()));
        QVERIFY(accepted);
        QCOMPARE(name, QStringLiteral("reachable"));
        QCOMPARE(way, 2);
    }

    // Every way out but an accepted name gives false and no name.
    void createMacroLeft_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Esc pressed in another application") << "hook press";
        QTest::newRow("Esc released in another application") << "hook release";
        QTest::newRow("the dialog's own Esc with a name typed") << "dialog esc";
        QTest::newRow("the window system closes it") << "close";
        QTest::newRow("Enter on an empty field") << "empty";
    }

    void createMacroLeft()
    {
        QFETCH(QString, how);
        QString name = QStringLiteral("unchanged");
        int way = 0;
        const bool accepted = runGenerate(
            [&](QGenerateFile *dialog) {
                QTest::keyClicks(nameField(dialog), QStringLiteral("abc"));
                if (how == QLatin1String("hook press")) {
                    QVERIFY(hooks->pressKey(27, 100));
                } else if (how == QLatin1String("hook release")) {
                    dialog->on_HookKeyCodeValue(false, 27, 30);
                } else if (how == QLatin1String("dialog esc")) {
                    QTest::keyClick(nameField(dialog), Qt::Key_Escape);
                } else if (how == QLatin1String("close")) {
                    dialog->close();
                } else {
                    typeAndEnter(dialog, QString());
                }
            },
            &name, &way);
        QVERIFY(!accepted);
        QVERIFY(name.isEmpty());
        QCOMPARE(way, 1);
    }

    // Esc in another application while the dialog is still being shown ends it as soon as it runs.
    void createMacroLeftWhileShowing()
    {
        Clock::setScale(1.0);
        QGenerateFile dialog;
        QTimer::singleShot(50, this, [this] { hooks->pressKey(27, 100); });
        bool stuck = false;
        QTimer::singleShot(5000, &dialog, [&] {
            stuck = dialog.isVisible();
            dialog.hide();
        });
        QString name;
        int way = 0;
        QVERIFY(!dialog.execGetMacro(&name, &way));
        Clock::setScale(0.05);
        QVERIFY(!stuck);
    }

    // Names that can't be taken: the dialog says why and stays open with the typed text, and has
    // the keyboard back once the message is answered. Enter pressed again (or held) while the
    // message is being built says it once: the field keeps the keyboard until the message shows.
    void refusedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("message");
        QTest::addColumn<bool>("enterTwice");
        QTest::newRow("an existing macro") << "taken" << 140 << false;
        QTest::newRow("a folder separator") << "a/b" << 108 << false;
        QTest::newRow("leading blank") << " x" << 108 << false;
        QTest::newRow("the parent folder") << ".." << 108 << false;
        // A macro on a mouse button is kept by name in the product's settings file, where an
        // emoji is written as nothing.
        QTest::newRow("an emoji") << QStringLiteral("go\U0001F600") << 108 << false;
        QTest::newRow("an existing macro, Enter twice") << "taken" << 140 << true;
    }

    void refusedNames()
    {
        QFETCH(QString, name);
        QFETCH(int, message);
        QFETCH(bool, enterTwice);
        // Both dialogs refuse the same way.
        for (int dialogKind = 0; dialogKind < 2; ++dialogKind) {
            MessageWatcher messages;
            bool stayed = false;
            QString kept;
            bool typedBack = false;
            bool again = false;
            auto attempt = [&](QWidget *dialog) {
                // The grey mask goes up as the message's build begins.
                std::unique_ptr<OnShow> second;
                if (enterTwice) {
                    second.reset(new OnShow(main->mMaskGrayLabel, [&, dialog] {
                        again = !main->popup && QApplication::focusWidget() == nameField(dialog);
                        QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
                    }));
                }
                typeAndEnter(dialog, name);
                QCOMPARE(again, enterTwice);
                stayed = dialog->isVisible();
                kept = nameField(dialog)->text();
                // The keyboard is the dialog's again: the correction is typed to whichever window
                // has the focus, as a keyboard types, and lands in the field.
                typedBack = QTest::qWaitFor([&] {
                    return QGuiApplication::focusWindow() == dialog->windowHandle()
                        && QApplication::focusWidget() == nameField(dialog);
                }, 2000);
                QWindow *focus = QGuiApplication::focusWindow();
                if (!typedBack)
                    focus = dialog->windowHandle();
                nameField(dialog)->clear();
                for (const char c : QByteArray("fine"))
                    QTest::keyClick(focus, c);
                QTest::keyClick(focus, Qt::Key_Return);
            };
            QString accepted;
            if (dialogKind == 0) {
                int way = 0;
                QVERIFY(runGenerate([&](QGenerateFile *d) { attempt(d); }, &accepted, &way));
            } else {
                accepted = runNameDialog([&](QAnimateInputWidget *d) { attempt(d); });
            }
            QCOMPARE(messages.texts, QStringList{text(message)});
            QVERIFY(stayed);
            QCOMPARE(kept, name);
            QVERIFY2(typedBack, dialogKind == 0 ? "create-macro dialog" : "macro name dialog");
            QCOMPARE(accepted, QStringLiteral("fine"));
        }
    }

    // The field takes 30 characters, whatever their script.
    void longNames()
    {
        const QString chinese(30, QChar(0x5b8f));
        QString name;
        int way = 0;
        QVERIFY(runGenerate([&](QGenerateFile *d) { typeAndEnter(d, chinese + QStringLiteral("x")); }, &name, &way));
        QCOMPARE(name, chinese);
        const QString latin(31, QLatin1Char('m'));
        QCOMPARE(runNameDialog([&](QAnimateInputWidget *d) { typeAndEnter(d, latin); }), latin.left(30));
    }

    // Exactly one run mode is checked: clicking the checked one keeps it.
    void runModeButtons()
    {
        QGenerateFile dialog;
        auto *once = dialog.findChild<QPushButton *>(QStringLiteral("ButRunOne"));
        auto *other = dialog.findChild<QPushButton *>(QStringLiteral("But_Othr"));
        auto *held = dialog.findChild<QPushButton *>(QStringLiteral("ButRePress"));
        QVERIFY(once->isChecked() && !other->isChecked() && !held->isChecked());
        once->click();
        QVERIFY(once->isChecked() && !other->isChecked() && !held->isChecked());
        held->click();
        QVERIFY(!once->isChecked() && !other->isChecked() && held->isChecked());
        other->click();
        QVERIFY(!once->isChecked() && other->isChecked() && !held->isChecked());
    }

    // The hint under the field follows what is typed.
    void typingHint()
    {
        QString hint, cleared;
        QString name;
        int way = 0;
        runGenerate(
            [&](QGenerateFile *d) {
                QTest::keyClicks(nameField(d), QStringLiteral("ab"));
                hint = d->findChild<QLabel *>(QStringLiteral("label"))->text();
                nameField(d)->clear();
                cleared = d->findChild<QLabel *>(QStringLiteral("label"))->text();
                hooks->pressKey(27, 10);
            },
            &name, &way);
        QCOMPARE(hint, text(107));
        QCOMPARE(cleared, QStringLiteral(" "));
    }

    // The mouse page's dialog: its texts, the accepted name, and Esc keeping the typed text.
    void nameDialog()
    {
        QAnimateInputWidget *dialog = animateInputWidgetInstance();
        QCOMPARE(animateInputWidgetInstance(), dialog);
        QSignalSpy emitted(dialog, &QAnimateInputWidget::GenerFile);
        QStringList texts;
        QCOMPARE(runNameDialog([&](QAnimateInputWidget *d) {
                     texts << d->findChild<QLabel *>(QStringLiteral("label_2"))->text()
                           << d->findChild<QLabel *>(QStringLiteral("label_3"))->text()
                           << nameField(d)->placeholderText();
                     typeAndEnter(d, QStringLiteral("mouse macro"));
                 }),
                 QStringLiteral("mouse macro"));
        QCOMPARE(texts, (QStringList{ text(270), text(271), text(105) }));
        QCOMPARE(emitted.count(), 1);
        QCOMPARE(nameField(dialog)->text(), QString());

        // Esc after typing abc: no name, and the next run shows abc.
        QCOMPARE(runNameDialog([&](QAnimateInputWidget *d) {
                     QTest::keyClicks(nameField(d), QStringLiteral("abc"));
                     QTest::keyClick(nameField(d), Qt::Key_Escape);
                 }),
                 QString());
        QString shown;
        QCOMPARE(runNameDialog([&](QAnimateInputWidget *d) {
                     shown = nameField(d)->text();
                     typeAndEnter(d, QString());
                 }),
                 QString());
        QCOMPARE(shown, QStringLiteral("abc"));
    }

    // A run left any other way never hands back the name of an earlier run.
    void nameDialogClosedOtherwise()
    {
        QCOMPARE(runNameDialog([&](QAnimateInputWidget *d) { typeAndEnter(d, QStringLiteral("first")); }),
                 QStringLiteral("first"));
        QCOMPARE(runNameDialog([&](QAnimateInputWidget *d) { d->close(); }), QString());
        QCOMPARE(runNameDialog([&](QAnimateInputWidget *d) { d->reject(); }), QString());
    }

    void screenshots()
    {
        runGenerate(
            [&](QGenerateFile *d) {
                QTest::keyClicks(nameField(d), QStringLiteral("Combo 1"));
                d->findChild<QPushButton *>(QStringLiteral("But_Othr"))->click();
                QVERIFY(TestSupport::saveScreenshot(d, QStringLiteral("macro_create_dialog")));
                hooks->pressKey(27, 10);
            },
            nullptr, nullptr);
        runNameDialog([&](QAnimateInputWidget *d) {
            QVERIFY(TestSupport::saveScreenshot(d, QStringLiteral("macro_name_dialog")));
            QTest::keyClicks(nameField(d), QStringLiteral("Side button macro"));
            QVERIFY(TestSupport::saveScreenshot(d, QStringLiteral("macro_name_dialog_typed")));
            QTest::keyClick(nameField(d), Qt::Key_Escape);
        });
    }
};

VORTAN_TEST_MAIN(TestMacroDialogs)
#include "tst_macrodialogs.moc"
