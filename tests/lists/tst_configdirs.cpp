/*
 * Checks the configuration panel against the PRM1 product's UserConfig folder of a test install.
 * initTestCase builds the install, writes the language index, scales the Clock and shows a
 * MainWidget whose ProductName selects the product folder. init resets that folder to
 * imageAndLines.xml and Race.xml before every test. Each test builds its own QConfigDirs, fills it
 * with refreshConfigFiles, queues ModalSteps answers for the dialogs a button click opens, then
 * compares rows, files and recorded messages. Expected messages are given as language-table ids
 * and looked up with text(), so they follow the current language.
 */
#include "ModalSteps.h"
#include "TestSupport.h"

#include "MainWidget.h"
#include "QDottomMessgDlg.h"
#include "QInputDialog.h"
#include "base/CommonHelpers.h"
#include "base/CurrentProduct.h"
#include "base/QXM_Process.h"
#include "pages/QConfigDirs.h"
#include "platform/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest/QtTest>

#include <memory>

// The panel of named configurations on the mouse's shipped folder (the built-in "imageAndLines"
// and the template Base/Base.xml): listing, apply, add, delete, rename, import, export, with every
// failure shown and the list left as the folder is.
class TestConfigDirs : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TestInstall> install;
    // Lives for the whole run. listing() switches its ProductName to PRD1 and the panel then lists
    // another folder, so init sets it back.
    std::unique_ptr<MainWidget> main;
    // The PRM1 configuration folder that every test resets and inspects.
    QString folder;

    // Looks the id up in the language table at call time, so an expectation matches whatever
    // language is set then.
    static QString text(int id) { return languageTableInstance()->codeById(id); }

    static QStringList texts(const QList<int> &ids)
    {
        // Ids are mapped in order, and an empty list gives an empty list. That matches a
        // ModalSteps that recorded no messages.
        QStringList out;
        for (int id : ids)
            out << text(id);
        return out;
    }

    static void writeFile(const QString &path, const QByteArray &content)
    {
        QFile f(path);
        // QVERIFY returns only from this helper. The failure is still recorded for the running
        // test.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        // A file that cannot be opened reads as empty bytes.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // The configuration folder holds exactly these configurations (besides its template).
    void resetFolder(const QStringList &names)
    {
        QDir dir(folder);
        for (const QFileInfo &e : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            // The Base subfolder holding the template is kept. Every other entry goes, including
            // directories that tests create under .xml names.
            if (e.fileName() == QLatin1String("Base"))
                continue;
            if (e.isDir())
                QDir(e.absoluteFilePath()).removeRecursively();
            else
                QFile::remove(e.absoluteFilePath());
        }
        // Each file holds its own name as content. For example, Race.xml holds "Race", so later
        // checks can tell which file was copied or moved.
        for (const QString &name : names)
            writeFile(folder + "/" + name + ".xml", name.toUtf8());
    }

    static QStringList rows(const QConfigDirs &panel)
    {
        QStringList out;
        // These are the display texts. The built-in row shows text(10), not its file name.
        for (int i = 0; i < panel.fileList()->count(); ++i)
            out << panel.fileList()->item(i)->text();
        return out;
    }

    static void select(QConfigDirs &panel, const QString &name)
    {
        // Matches on rowName rather than the caption, so "imageAndLines" selects the built-in row.
        // A name with no row, such as "", leaves the current row as it was.
        for (int i = 0; i < panel.fileList()->count(); ++i)
            if (QConfigDirs::rowName(panel.fileList()->item(i)) == name)
                panel.fileList()->setCurrentRow(i);
    }

    static void click(QConfigDirs &panel, const char *button)
    {
        // Buttons are found by object name.
        panel.findChild<QPushButton *>(QLatin1String(button))->click();
    }

    // A message dialog answered "no".
    static void declineMessage(ModalSteps &steps)
    {
        // Clicks the cancel button instead of yes. Nothing is added to steps.messages.
        steps.then("QDottomMessgDlg",
                   [](QWidget *w) { static_cast<QDottomMessgDlg *>(w)->cancelButton()->click(); });
    }

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall);
        QVERIFY(install->isValid());
        // The language index is written and synced before MainWidget is constructed, so the ini
        // file already holds it then.
        QSettings ini(appDirPath() + QStringLiteral("/data.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("system/Languageindex"), 1);
        ini.sync();
        // Set back to 1.0 in cleanupTestCase.
        Clock::setScale(0.01);
        main.reset(new MainWidget);
        main->resize(400, 600);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        main->ProductName = QStringLiteral("PRM1");
        // The folder is derived from the same product name the panel is set to use.
        folder = productFolderPath(QStringLiteral("PRM1")) + QStringLiteral("/UserConfig");
        // Both shipped files must exist, because later tests copy the template and keep the
        // built-in file.
        QVERIFY(QFileInfo(folder + "/Base/Base.xml").isFile());
        QVERIFY(QFileInfo(folder + "/imageAndLines.xml").isFile());
    }

    void cleanupTestCase()
    {
        main.reset();
        // The prompt dialog's shared instance is deleted here, after the main widget is gone.
        delete Vortan::QInputDialog::instance();
        Clock::setScale(1.0);
    }

    void init()
    {
        main->ProductName = QStringLiteral("PRM1");
        // Race is the one ordinary configuration that most tests select, rename or check as
        // untouched.
        resetFolder({"imageAndLines", "Race"});
    }

    // The built-in configuration first, as "Default"; then the folder's own files by name. The
    // template in the subfolder, folders, other suffixes and names whose suffix is more than
    // "xml" ("a.b.xml", "c.xml.xml") are not listed.
    void listing()
    {
        // "a.b" and "c.xml" become a.b.xml and c.xml.xml, the names with extra dots that must not
        // be listed.
        resetFolder({"imageAndLines", "Race", "a.b", "c.xml", "zeta"});
        // A directory named like a configuration file must not be listed.
        QVERIFY(QDir().mkpath(folder + "/sub.xml"));
        // An upper-case suffix is not listed either, as the expected rows below show.
        writeFile(folder + "/LOUD.XML", "x");
        writeFile(folder + "/notes.ini", "x");
        writeFile(folder + "/old.xml.bak", "x");
        QConfigDirs panel;
        // A new panel lists nothing until refreshConfigFiles runs.
        QCOMPARE(panel.fileList()->count(), 0);
        panel.refreshConfigFiles();
        // Expected order: the built-in row, then the remaining .xml files.
        QCOMPARE(rows(panel), (QStringList{text(10), "Race", "zeta"}));
        QListWidgetItem *builtIn = panel.fileList()->item(0);
        QVERIFY(QConfigDirs::isBuiltInRow(builtIn));
        QCOMPARE(QConfigDirs::rowName(builtIn), QStringLiteral("imageAndLines"));
        QCOMPARE(QConfigDirs::rowPath(builtIn), folder + "/imageAndLines.xml");
        QListWidgetItem *race = panel.fileList()->item(1);
        QVERIFY(!QConfigDirs::isBuiltInRow(race));
        QCOMPARE(QConfigDirs::rowPath(race), folder + "/Race.xml");
        QVERIFY(!race->icon().isNull());
        // Ordinary rows get an icon and a 15-pixel font.
        QCOMPARE(race->font().pixelSize(), 15);

        panel.resize(285, 536);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        panel.fileList()->setCurrentRow(1);
        QVERIFY(TestSupport::saveScreenshot(&panel, QStringLiteral("configdirs")));

        // A keyboard's folder has no built-in configuration: every row is an ordinary one.
        main->ProductName = QStringLiteral("PRD1");
        panel.refreshConfigFiles();
        QCOMPARE(rows(panel), QStringList{"Base"});
        QVERIFY(!QConfigDirs::isBuiltInRow(panel.fileList()->item(0)));
    }

    // Apply names the chosen configuration; the first row stands for the built-in one.
    void apply()
    {
        QConfigDirs panel;
        panel.refreshConfigFiles();
        QSignalSpy applied(&panel, &QConfigDirs::Itemclicked);
        // A new panel has no current row, so Apply emits nothing.
        click(panel, "But_ToMouseConfig");
        QCOMPARE(applied.count(), 0);
        panel.fileList()->setCurrentRow(0);
        click(panel, "But_ToMouseConfig");
        panel.fileList()->setCurrentRow(1);
        click(panel, "But_ToMouseConfig");
        QCOMPARE(applied.count(), 2);
        // The built-in row reports its file name, not its caption.
        QCOMPARE(applied.at(0).at(0).toString(), QStringLiteral("imageAndLines"));
        QCOMPARE(applied.at(1).at(0).toString(), QStringLiteral("Race"));
    }

    // Add copies the template under a new name; a name in use or refused is answered and asked
    // again until the user gives none; a copy that fails is reported and adds no row.
    void add_data()
    {
        // The names typed into each successive name dialog. An empty name cancels.
        QTest::addColumn<QStringList>("answers");
        // Ids of the messages expected, in order, one after each refused name or failed copy.
        QTest::addColumn<QList<int>>("messages");
        QTest::addColumn<QString>("added");
        // When true, the template is moved away for the row so the copy fails.
        QTest::addColumn<bool>("noTemplate");
        QTest::newRow("new") << QStringList{"Ace"} << QList<int>{} << "Ace" << false;
        QTest::newRow("cancelled") << QStringList{""} << QList<int>{} << "" << false;
        QTest::newRow("in use, then cancelled") << QStringList{"Race", ""} << QList<int>{140} << "" << false;
        QTest::newRow("built-in in use") << QStringList{"imageAndLines", ""} << QList<int>{140} << "" << false;
        QTest::newRow("refused, then new") << QStringList{"a/b", "Ace"} << QList<int>{108} << "Ace" << false;
        // A leading space is refused rather than trimmed.
        QTest::newRow("blank edge") << QStringList{" Ace", ""} << QList<int>{108} << "" << false;
        // "v1.2.xml" would never be listed again.
        QTest::newRow("dotted, then new") << QStringList{"v1.2", "Ace"} << QList<int>{108} << "Ace" << false;
        // The settings file writes an emoji as nothing: applied, the configuration would be
        // looked for under another name at the next start.
        QTest::newRow("emoji, then new") << QStringList{QStringLiteral("Ace\U0001F600"), "Ace"} << QList<int>{108}
                                         << "Ace" << false;
        QTest::newRow("template missing") << QStringList{"Ace"} << QList<int>{276} << "" << true;
    }

    void add()
    {
        QFETCH(QStringList, answers);
        QFETCH(QList<int>, messages);
        QFETCH(QString, added);
        QFETCH(bool, noTemplate);
        // Moved before the panel is built and restored right after the click, so later tests still
        // find the template.
        if (noTemplate)
            QVERIFY(QFile::rename(folder + "/Base/Base.xml", folder + "/Base/Base.keep"));
        QConfigDirs panel;
        panel.refreshConfigFiles();
        const QStringList before = rows(panel);
        ModalSteps steps;
        // A message step is queued after each non-empty answer while expected ids remain. For
        // example, {"Race", ""} with {140} queues copyName("Race"), message(), copyName(""). An
        // accepted last name gets no message.
        int pending = messages.size();
        for (const QString &answer : answers) {
            steps.copyName(answer);
            if (!answer.isEmpty() && pending-- > 0)
                steps.message();
        }
        click(panel, "But_AddFile");
        if (noTemplate)
            QVERIFY(QFile::rename(folder + "/Base/Base.keep", folder + "/Base/Base.xml"));
        // Every queued dialog must have appeared, so a missing prompt or message fails here.
        QVERIFY(steps.allAnswered());
        QCOMPARE(steps.messages, texts(messages));
        if (added.isEmpty()) {
            QCOMPARE(rows(panel), before);
            QVERIFY(!QFileInfo::exists(folder + "/Ace.xml"));
        } else {
            QCOMPARE(rows(panel), before + QStringList{added});
            // The new file is a byte copy of the template.
            QCOMPARE(readFile(folder + "/" + added + ".xml"), readFile(folder + "/Base/Base.xml"));
            QCOMPARE(QConfigDirs::rowPath(panel.fileList()->item(before.size())), folder + "/" + added + ".xml");
        }
        // Race.xml must keep its content in every row.
        QCOMPARE(readFile(folder + "/Race.xml"), QByteArray("Race"));
    }

    // Delete takes the chosen configuration's file and row without asking; the built-in one and
    // no choice do nothing; a file that stays is reported and keeps its row.
    void remove()
    {
        resetFolder({"imageAndLines", "Race", "Stuck"});
        QConfigDirs panel;
        panel.refreshConfigFiles();
        // With no row chosen, Delete does nothing.
        click(panel, "But_DeleteFile");
        select(panel, "imageAndLines");
        // With the built-in row chosen, Delete does nothing either.
        click(panel, "But_DeleteFile");
        QCOMPARE(rows(panel), (QStringList{text(10), "Race", "Stuck"}));
        QVERIFY(QFileInfo::exists(folder + "/imageAndLines.xml"));

        select(panel, "Race");
        click(panel, "But_DeleteFile");
        QCOMPARE(rows(panel), (QStringList{text(10), "Stuck"}));
        QVERIFY(!QFileInfo::exists(folder + "/Race.xml"));

        QVERIFY(QFile::remove(folder + "/Stuck.xml"));
        // Replacing Stuck.xml with a non-empty directory makes the delete fail.
        QVERIFY(QDir().mkpath(folder + "/Stuck.xml/inside"));
        select(panel, "Stuck");
        ModalSteps steps;
        steps.message();
        click(panel, "But_DeleteFile");
        // Exactly one message, id 142, is shown for the failed delete.
        QCOMPARE(steps.messages, QStringList{text(142)});
        QCOMPARE(rows(panel), (QStringList{text(10), "Stuck"}));
    }

    // Rename gives the chosen configuration's file a new name; a name in use (the built-in one
    // and its own included) or refused is answered and asked again; a rename that fails is
    // reported and changes nothing; the built-in one is never renamed.
    void rename_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QList<int>>("messages");
        // When true, Race.xml is removed after listing, so its row points at a missing file.
        QTest::addColumn<bool>("fileGone");
        // The expected rows after the rename flow.
        QTest::addColumn<QStringList>("result");
        const QString builtIn = text(10);
        QTest::newRow("new name") << "Race" << QStringList{"Fast"} << QList<int>{} << false
                                  << QStringList{builtIn, "Fast"};
        QTest::newRow("own name") << "Race" << QStringList{"Race", ""} << QList<int>{140} << false
                                  << QStringList{builtIn, "Race"};
        QTest::newRow("built-in name") << "Race" << QStringList{"imageAndLines", "Fast"} << QList<int>{140} << false
                                       << QStringList{builtIn, "Fast"};
        QTest::newRow("refused") << "Race" << QStringList{"a:b", ""} << QList<int>{108} << false
                                 << QStringList{builtIn, "Race"};
        QTest::newRow("dotted, then new") << "Race" << QStringList{"Fast.old", "Fast"} << QList<int>{108} << false
                                          << QStringList{builtIn, "Fast"};
        QTest::newRow("emoji, then new") << "Race" << QStringList{QStringLiteral("Fast\U0001F600"), "Fast"}
                                         << QList<int>{108} << false << QStringList{builtIn, "Fast"};
        QTest::newRow("file gone") << "Race" << QStringList{"Fast"} << QList<int>{276} << true
                                   << QStringList{builtIn, "Race"};
        // Even with the built-in row or no row chosen, the name dialog is still expected to open
        // and take "Fast", because allAnswered() is checked. Only the list and files stay
        // unchanged.
        QTest::newRow("built-in chosen") << "imageAndLines" << QStringList{"Fast"} << QList<int>{} << false
                                         << QStringList{builtIn, "Race"};
        QTest::newRow("nothing chosen") << "" << QStringList{"Fast"} << QList<int>{} << false
                                        << QStringList{builtIn, "Race"};
    }

    void rename()
    {
        QFETCH(QString, current);
        QFETCH(QStringList, answers);
        QFETCH(QList<int>, messages);
        QFETCH(bool, fileGone);
        QFETCH(QStringList, result);
        QConfigDirs panel;
        panel.refreshConfigFiles();
        select(panel, current);
        // Removed after the panel listed it, so the row stays while the rename has no file to
        // move.
        if (fileGone)
            QVERIFY(QFile::remove(folder + "/Race.xml"));
        ModalSteps steps;
        int pending = messages.size();
        for (const QString &answer : answers) {
            steps.copyName(answer);
            if (!answer.isEmpty() && pending-- > 0)
                steps.message();
        }
        click(panel, "But_RenameFile");
        QVERIFY(steps.allAnswered());
        QCOMPARE(steps.messages, texts(messages));
        QCOMPARE(rows(panel), result);
        // The built-in file survives every row.
        QVERIFY(QFileInfo::exists(folder + "/imageAndLines.xml"));
        if (result.contains("Fast")) {
            // Fast.xml holds "Race", so the file was moved, not recreated.
            QCOMPARE(readFile(folder + "/Fast.xml"), QByteArray("Race"));
            QVERIFY(!QFileInfo::exists(folder + "/Race.xml"));
            QCOMPARE(QConfigDirs::rowPath(panel.fileList()->item(1)), folder + "/Fast.xml");
            QCOMPARE(QConfigDirs::rowName(panel.fileList()->item(1)), QStringLiteral("Fast"));
        } else {
            QVERIFY(!QFileInfo::exists(folder + "/Fast.xml"));
            // Race.xml is still there unless the row removed it beforehand.
            QCOMPARE(QFileInfo::exists(folder + "/Race.xml"), !fileGone);
        }
    }

    // Import copies a chosen ".xml" file in under its name up to the first dot, after asking;
    // another suffix and a name in use are refused; the dialog starts in the desktop folder,
    // else the home folder.
    void import_data()
    {
        QTest::addColumn<QString>("file");
        // Whether the confirmation message is answered yes or declined.
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QList<int>>("messages");
        QTest::addColumn<QString>("added");
        // The name is cut at the first dot: "Fresh.old.xml" becomes Fresh.
        QTest::newRow("new") << "Fresh.old.xml" << true << QList<int>{} << "Fresh";
        QTest::newRow("declined") << "Fresh.xml" << false << QList<int>{} << "";
        // "Race.old.xml" cuts to Race, which is already in use.
        QTest::newRow("in use") << "Race.old.xml" << true << QList<int>{140} << "";
        QTest::newRow("built-in name") << "imageAndLines.xml" << true << QList<int>{140} << "";
        QTest::newRow("not xml") << "notes.ini" << true << QList<int>{139} << "";
        QTest::newRow("emoji") << QStringLiteral("Fresh\U0001F600.xml") << true << QList<int>{108} << "";
        QTest::newRow("no file chosen") << "" << true << QList<int>{} << "";
    }

    void import()
    {
        QFETCH(QString, file);
        QFETCH(bool, yes);
        QFETCH(QList<int>, messages);
        QFETCH(QString, added);
        QTemporaryDir outside;
        // An empty file name means the file dialog is rejected and no file is written.
        const QString chosen = file.isEmpty() ? QString() : outside.filePath(file);
        if (!chosen.isEmpty())
            writeFile(chosen, "imported");
        QConfigDirs panel;
        panel.refreshConfigFiles();
        const QStringList before = rows(panel);
        QString startedIn;
        ModalSteps steps;
        steps.then("QFileDialog", [&](QWidget *w) {
            auto *dialog = static_cast<QFileDialog *>(w);
            // The folder the dialog opened in is recorded for the check after the click.
            startedIn = dialog->directory().absolutePath();
            QCOMPARE(dialog->windowTitle(), QStringLiteral("导入文件"));
            QCOMPARE(dialog->nameFilters(), QStringList{"Xml file(*.xml)"});
            if (chosen.isEmpty()) {
                dialog->reject();
                return;
            }
            // The chosen path is typed into the dialog's name field before accepting.
            dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(chosen);
            static_cast<QDialog *>(dialog)->accept();
        });
        // Once a file is chosen, a confirmation message comes first. An error message follows only
        // when an id is expected.
        if (!chosen.isEmpty()) {
            if (yes)
                steps.message();
            else
                declineMessage(steps);
            if (!messages.isEmpty())
                steps.message();
        }
        click(panel, "But_InPutFile");
        QVERIFY(steps.allAnswered());
        // The expected start is the home folder, the fallback named in the comment above.
        QCOMPARE(startedIn, QDir::homePath());
        if (!chosen.isEmpty())
            QCOMPARE(steps.messages.value(0), yes ? text(138) : QString());
        // The confirmation text is skipped when present, so the rest is compared with the expected
        // ids.
        QCOMPARE(steps.messages.mid(yes ? 1 : 0), texts(messages));
        if (added.isEmpty()) {
            QCOMPARE(rows(panel), before);
            QVERIFY(!QFileInfo::exists(folder + "/Fresh.xml"));
        } else {
            QCOMPARE(rows(panel), before + QStringList{added});
            QCOMPARE(readFile(folder + "/" + added + ".xml"), QByteArray("imported"));
        }
        // Race.xml must stay untouched in every import row.
        QCOMPARE(readFile(folder + "/Race.xml"), QByteArray("Race"));
    }

    // Export copies the chosen configuration to the target; nothing without a choice; an
    // existing target is never overwritten and the failure is reported; a bare name gets ".xml".
    void exportFile()
    {
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        // The desktop folder is created so that the export dialog starts there (checked below). It
        // is removed at the end.
        QVERIFY(QDir().mkpath(desktop));
        QTemporaryDir outside;
        const QString target = outside.filePath("out.xml");
        QConfigDirs panel;
        panel.refreshConfigFiles();
        QString startedIn;
        // Returns the recorded messages, or {"unanswered"} if any queued step did not run, so one
        // compare checks both. confirmOverwrite answers the file dialog's overwrite question with
        // Yes, then expects one panel message.
        auto exportTo = [&](const QString &path, bool confirmOverwrite) {
            ModalSteps steps;
            steps.then("QFileDialog", [&](QWidget *w) {
                auto *dialog = static_cast<QFileDialog *>(w);
                startedIn = dialog->directory().absolutePath();
                QCOMPARE(dialog->windowTitle(), QStringLiteral("导出文件"));
                QCOMPARE(dialog->nameFilters(), QStringList{"xml file(*.xml)"});
                // selectFile leaves a focused name field alone: the name is typed in.
                dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(path);
                static_cast<QDialog *>(dialog)->accept();
            });
            if (confirmOverwrite) {
                steps.then("QMessageBox", [](QWidget *w) {
                    static_cast<QMessageBox *>(w)->button(QMessageBox::Yes)->click();
                });
                steps.message();
            }
            click(panel, "But_OutFile");
            return steps.allAnswered() ? steps.messages : QStringList{"unanswered"};
        };

        // With no row chosen, the file dialog is still expected to open, but nothing is written.
        QCOMPARE(exportTo(target, false), QStringList());
        QCOMPARE(startedIn, QDir(desktop).absolutePath());
        QVERIFY(!QFileInfo::exists(target));

        select(panel, "Race");
        QCOMPARE(exportTo(target, false), QStringList());
        QCOMPARE(readFile(target), QByteArray("Race"));

        writeFile(target, "theirs");
        // The overwrite is confirmed, yet the panel reports message 276 and keeps the existing
        // file.
        QCOMPARE(exportTo(target, true), QStringList{text(276)});
        QCOMPARE(readFile(target), QByteArray("theirs"));

        // A name typed without a suffix is saved as an ".xml" file, which the panel lists and
        // imports again.
        const QString bare = outside.filePath("mine");
        QCOMPARE(exportTo(bare, false), QStringList());
        // Only the name with ".xml" added is written.
        QVERIFY(!QFileInfo::exists(bare));
        QCOMPARE(readFile(bare + ".xml"), QByteArray("Race"));
        QDir(desktop).removeRecursively();
    }

    // The button hints and the built-in row's caption follow a language switch.
    void languageSwitch()
    {
        QConfigDirs panel;
        panel.refreshConfigFiles();
        const QList<QPair<const char *, int>> hints{{"But_OutFile", 56}, {"But_InPutFile", 57},
                                                     {"But_RenameFile", 58}, {"But_DeleteFile", 59},
                                                     {"But_AddFile", 60}};
        // Language 0, then 1. The signal is emitted by hand so the panel updates its tooltips and
        // built-in caption.
        for (int language : {0, 1}) {
            languageTableInstance()->setLanguage(uchar(language));
            emit languageTableInstance()->LanguageChange();
            for (const auto &hint : hints)
                QCOMPARE(panel.findChild<QPushButton *>(QLatin1String(hint.first))->toolTip(), text(hint.second));
            QCOMPARE(panel.fileList()->item(0)->text(), text(10));
        }
        // With language 1 left set, the same index initTestCase wrote, the built-in caption reads
        // "Default".
        QCOMPARE(panel.fileList()->item(0)->text(), QStringLiteral("Default"));
    }
};

VORTAN_TEST_MAIN(TestConfigDirs)
#include "tst_configdirs.moc"
