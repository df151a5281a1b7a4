/*
 * Qt Test cases that drive the function lists' row widgets through mouse events sent straight to
 * the widgets, with ModalSteps scripting each dialog or message box that the rows open.
 * initTestCase builds a TestInstall, writes language index 1 into data.ini, sets the Clock scale
 * to 0.01 and creates one MainWidget that all tests share. init then puts product PRD1, page 0 and
 * an empty PRD1 macro folder back before each test. The helpers write macro files through
 * QJsonConfing, find rows by their shown text and switch the language table by hand. Tests on PRM1
 * or NOCFG set main->ProductName themselves and remove what they wrote.
 */
#include "ModalSteps.h"
#include "TestSupport.h"

#include "MainWidget.h"
#include "QInputDialog.h"
#include "QTextAndpictue.h"
#include "base/CommonHelpers.h"
#include "base/CurrentProduct.h"
#include "base/QXM_Process.h"
#include "device/files/QJsonConfing.h"
#include "pages/QComandeItem.h"
#include "pages/QConfigList.h"
#include "pages/QConfigListItemBase.h"
#include "pages/QCreatMacroButton.h"
#include "pages/QExPandeItem.h"
#include "pages/QGenderConfigInput.h"
#include "pages/QLStyleBoraWidget.h"
#include "pages/QLeftMuenTabWidget.h"
#include "pages/QMacro_Item.h"
#include "pages/QUserConfig_Item.h"
#include "platform/Clock.h"

#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QtTest/QtTest>

#include <memory>

// The rows of the function lists on their own: their texts and language switches, the macro row's
// drag delay, click, rename and delete box, the configuration rows and their new-configuration
// button with its name dialog.
class TestListItems : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TestInstall> install;
    // The one MainWidget shared by every test; tests change its ProductName and init sets it back
    // to PRD1, and macroClicks reads its page container's index to see whether the editor page was
    // opened.
    std::unique_ptr<MainWidget> main;

    // Expected strings come from the language table for the current language instead of literals,
    // so they stay right after switchLanguage.
    static QString text(int id) { return languageTableInstance()->codeById(id); }

    static QString fixture(const QString &name)
    {
        return TestSupport::testsSourceDir() + QStringLiteral("/lists/fixtures/") + name;
    }

    static QString macroFolder(const QString &product)
    {
        return productFolderPath(product) + QStringLiteral("/moidefConfig");
    }

    // Builds the macro data as one byte holding the UTF-8 size of the name, then the name's bytes,
    // then four fixed bytes; "Fire" gives 1 + 4 + 4 = 9 bytes. A failing QVERIFY here only returns
    // from this helper; the failure is still recorded, but the calling test keeps running.
    static void writeMacro(const QString &product, const QString &name)
    {
        QDir().mkpath(macroFolder(product));
        QByteArray bytes(1, char(name.toUtf8().size()));
        bytes += name.toUtf8();
        bytes += QByteArray::fromHex("10001004");
        const QVector<uchar> data(bytes.begin(), bytes.end());
        QVERIFY(QJsonConfing(macroFolder(product)).writeMacroFile(name, QJsonConfing::encodeMdfData(data), 1, 1));
    }

    // Sends the event synchronously to the row, with no window system in between. A press or move
    // reports the button as held and a release reports none, as a real release does. The global
    // point is mapped from the local one, so signals that report global positions can be compared
    // exactly.
    static void mouse(QWidget *target, QEvent::Type type, Qt::MouseButton button, QPoint local)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, local, target->mapToGlobal(local), button, held, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    // A point 10 px in from the row's right edge at half its height, e.g. (290, h/2) on a 300 px
    // wide row; the delete tests treat this point as inside the delete box.
    static QPoint deleteBox(QWidget *row) { return QPoint(row->width() - 10, row->height() / 2); }

    // Linear search by shown left text: the first match wins, rows without a widget are skipped,
    // and null comes back when nothing matches.
    static QConfigListItemBase *row(QConfigList *list, const QString &name)
    {
        for (int i = 0; i < list->count(); ++i)
            if (list->rowWidget(i) && list->rowWidget(i)->liftText() == name)
                return list->rowWidget(i);
        return nullptr;
    }

    // Unlike row(), this helper does not check rowWidget for null, so every row in the list must
    // have a widget.
    static QStringList rowTexts(QConfigList *list)
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->rowWidget(i)->liftText();
        return texts;
    }

    // Sets the index and then emits LanguageChange by hand, which is what makes existing rows
    // re-read their texts; index 1 is the one initTestCase writes into data.ini.
    static void switchLanguage(uchar index)
    {
        languageTableInstance()->setLanguage(index);
        emit languageTableInstance()->LanguageChange();
    }

    // The button-assignment page on a palette, shown, with its macro tab selected.
    static void openOn(QLStyleBoraWidget &page, const QString &product, const QString &palette)
    {
        // The product folder is set before the tabs are loaded from the palette file.
        page.productFolder = productFolderPath(product);
        page.loadFunctionTabs(palette);
        page.resize(700, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Tab button 2 is the macro tab; the tests then use dragSources.at(2) as the macro list.
        QTest::mouseClick(page.tabButtons->button(2), Qt::LeftButton);
    }

    // The folder is recreated empty rather than left missing, so writeMacro and the lists always
    // find it.
    void removeMacros(const QString &product)
    {
        QDir(macroFolder(product)).removeRecursively();
        QDir().mkpath(macroFolder(product));
    }

private slots:
    // Language index 1 goes into data.ini before the MainWidget is built; the literal texts in
    // rowTexts_data, such as "Edit" and "Copy", are the ones shown under that index.
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall);
        QVERIFY(install->isValid());
        QSettings ini(appDirPath() + QStringLiteral("/data.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("system/Languageindex"), 1);
        ini.sync();
        Clock::setScale(0.01);
        // Registered so that signals carrying _KeyValueInfo can be queued or spied on.
        qRegisterMetaType<_KeyValueInfo>("_KeyValueInfo");
        main.reset(new MainWidget);
        main->resize(400, 600);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        main->ProductName = QStringLiteral("PRD1");
    }

    // Besides the main widget, this deletes the input dialog singleton that the rename tests bring
    // up, and sets the clock scale back to 1.0.
    void cleanupTestCase()
    {
        main.reset();
        delete Vortan::QInputDialog::instance();
        Clock::setScale(1.0);
    }

    // macroClicks expects index 0 before its click, and macroRename expects only the macros it
    // writes itself, so both must be reset before every test.
    void init()
    {
        main->ProductName = QStringLiteral("PRD1");
        main->pageContainer()->setCurrentIndex(0);
        removeMacros(QStringLiteral("PRD1"));
    }

    // Texts as each row shows them: "@<id>" resolves and follows the language, literals stay,
    // a bare "@" reads as id 0 for good; file rows show their file names without the suffix.
    void rowTexts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("centre");
        QTest::addColumn<QString>("shownLeft");
        QTest::addColumn<QString>("shownCentre");
        QTest::addColumn<int>("leftId");
        QTest::addColumn<int>("centreId");
        // Each row gives the kind, the left and centre texts handed in, the texts shown under
        // language 1, and the text ids the row keeps (0 where a text is literal).
        QTest::newRow("header") << 0 << "@197" << "" << "Edit" << "" << 197 << 0;
        QTest::newRow("command") << 1 << "Ctrl + C" << "@210" << "Ctrl + C" << "Copy" << 0 << 210;
        // Id 0: whatever the table holds under it (a comment of the shipped tables gives "").
        QTest::newRow("bare @") << 1 << "@" << "@x" << text(0) << text(0) << 0 << 0;
        QTest::newRow("macro button") << 5 << "@203" << "" << "Create a new macro" << "" << 203 << 0;
        // Only the last suffix is removed, so "a.bin.bin" shows "a.bin". A file name that looks
        // like "@203" is not resolved and keeps id 0.
        QTest::newRow("macro") << 3 << "Fire.bin" << "" << "Fire" << "" << 0 << 0;
        QTest::newRow("macro a.bin.bin") << 3 << "a.bin.bin" << "" << "a.bin" << "" << 0 << 0;
        QTest::newRow("macro named @203") << 3 << "@203.bin" << "" << "@203" << "" << 0 << 0;
        QTest::newRow("configuration") << 7 << "Race.xml" << "" << "Race" << "" << 0 << 0;
        QTest::newRow("configuration button") << 8 << "@60" << "" << "add file" << "" << 60 << 0;
    }

    // Each row is built with code "04", and that code must come back unchanged.
    void rowTexts()
    {
        QFETCH(int, kind);
        QFETCH(QString, left);
        QFETCH(QString, centre);
        QFETCH(QString, shownLeft);
        QFETCH(QString, shownCentre);
        QFETCH(int, leftId);
        QFETCH(int, centreId);
        QConfigList list;
        QListWidgetItem *item = list.createItemRow(uchar(kind), left, centre, QStringLiteral("04"));
        QVERIFY(item);
        auto *r = qobject_cast<QConfigListItemBase *>(list.itemWidget(item));
        QCOMPARE(r->itemKind(), kind);
        QCOMPARE(r->liftText(), shownLeft);
        QCOMPARE(r->centText(), shownCentre);
        QCOMPARE(int(r->liftTextId()), leftId);
        QCOMPARE(int(r->centTextId()), centreId);
        QCOMPARE(r->code(), QStringLiteral("04"));

        // Under language 0, texts with an id follow the table and literal texts stay as given.
        switchLanguage(0);
        QCOMPARE(r->liftText(), leftId ? text(leftId) : shownLeft);
        QCOMPARE(r->centText(), centreId ? text(centreId) : shownCentre);
        // Shows that the two languages really differ, so the checks after the switch actually test
        // something.
        if (leftId)
            QVERIFY(r->liftText() != shownLeft);
        // Going back to language 1 restores the first texts, and it leaves later tests in the
        // language that initTestCase set.
        switchLanguage(1);
        QCOMPARE(r->liftText(), shownLeft);
        QCOMPARE(r->centText(), shownCentre);
    }

    // Kinds no row is made for give no row.
    void unknownKindsMakeNoRow()
    {
        QConfigList list;
        // Kinds 2, 4, 6, 9 and 255 each give a null item and add nothing to the list.
        for (int kind : {2, 4, 6, 9, 255})
            QVERIFY(!list.createItemRow(uchar(kind), QStringLiteral("x"), QString(), QString()));
        QCOMPARE(list.count(), 0);
        // A bulk fill skips the kind 6 record and still adds the kind 1 record after it, so one
        // bad record does not stop the fill.
        list.fillFromRecords({ConfigItemRecord{6, "x", "", ""}, ConfigItemRecord{1, "A", "", "04"}});
        QCOMPARE(list.count(), 1);
    }

    // A macro row held for 200 ms or less and moved does not start a drag; after that the first
    // move starts it with the macro picture and every later move reports the cursor.
    void macroDragWaitsForTheHold()
    {
        writeMacro("PRD1", "Fire");
        QConfigList list;
        list.deviceKind = 2;
        QListWidgetItem *item = list.createItemRow(3, QStringLiteral("Fire.bin"), QString(), QStringLiteral("0x00"));
        list.resize(300, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        QWidget *r = list.itemWidget(item);
        QSignalSpy starts(r, SIGNAL(DragLeftPress(QString,QPixmap)));
        QSignalSpy moves(r, SIGNAL(DragLeftMove(QPoint)));
        const QPoint at(40, r->height() / 2);
        // A press and a 10 px move inside the hold time: no start, no move report, and the drag
        // label stays hidden.
        mouse(r, QEvent::MouseButtonPress, Qt::LeftButton, at);
        mouse(r, QEvent::MouseMove, Qt::LeftButton, at + QPoint(10, 0));
        QCOMPARE(starts.count(), 0);
        QCOMPARE(moves.count(), 0);
        QVERIFY(!list.dragLabel()->isVisible());
        // Waits 220 ms, just past the 200 ms hold.
        QTest::qWait(220);
        // The first move after the hold emits only DragLeftPress, with the name "Fire" (suffix
        // removed) and a non-null picture; moves stays at 0 until the next move.
        mouse(r, QEvent::MouseMove, Qt::LeftButton, at + QPoint(20, 0));
        QCOMPARE(starts.count(), 1);
        QCOMPARE(starts.at(0).at(0).toString(), QStringLiteral("Fire"));
        QVERIFY(!starts.at(0).at(1).value<QPixmap>().isNull());
        mouse(r, QEvent::MouseMove, Qt::LeftButton, at + QPoint(30, 0));
        QCOMPARE(moves.count(), 1);
        // Move reports are in global coordinates, mapped from the local point.
        QCOMPARE(moves.at(0).at(0).toPoint(), r->mapToGlobal(at + QPoint(30, 0)));
        // A release far outside the row ends the drag and hides the label.
        mouse(r, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(-50, -50));
        QVERIFY(!list.dragLabel()->isVisible());
    }

    // A left click in a macro row opens it in the macro editor; a left release outside the row
    // asks the page to open it.
    void macroClicks()
    {
        writeMacro("PRD1", "Fire");
        QConfigList list;
        QListWidgetItem *item = list.createItemRow(3, QStringLiteral("Fire.bin"), QString(), QStringLiteral("0x00"));
        list.resize(300, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        auto *r = qobject_cast<QMacro_Item *>(list.itemWidget(item));
        QSignalSpy opens(r, &QMacro_Item::OPenMacroFile);
        QSignalSpy clicks(r, SIGNAL(clicked()));
        // Press inside and release outside: OPenMacroFile is emitted with the name only, and main
        // stays on page 0.
        mouse(r, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(40, 10));
        mouse(r, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(-5, 300));
        QCOMPARE(opens.count(), 1);
        QCOMPARE(opens.at(0).at(0).toString(), QStringLiteral("Fire"));
        QCOMPARE(main->pageContainer()->currentIndex(), 0);

        // Press and release inside: one clicked(), no further OPenMacroFile, and main switches to
        // page 4.
        mouse(r, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(40, 10));
        mouse(r, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(40, 10));
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(opens.count(), 1);
        QCOMPARE(main->pageContainer()->currentIndex(), 4);
    }

    // A right click renames the macro's file. A name in use (its own included) and a refused
    // name are answered and asked again; an empty answer ends; a rename that fails says so and
    // changes nothing.
    void macroRename_data()
    {
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QList<int>>("messages");
        QTest::addColumn<bool>("fileGone");
        QTest::addColumn<QString>("result");
        // 128 copies of U+00E9 at 2 bytes each.
        const QString tooLong = QString(128, QChar(0xe9)); // 256 bytes in UTF-8
        // messages lists, in order, the text ids of the boxes shown between answers; result is the
        // name the row shows at the end.
        QTest::newRow("new name") << QStringList{"Blast"} << QList<int>{} << false << "Blast";
        QTest::newRow("cancelled") << QStringList{""} << QList<int>{} << false << "Fire";
        // The row's own name counts as in use and gets message 140; the empty answer that follows
        // ends the loop.
        QTest::newRow("own name") << QStringList{"Fire", ""} << QList<int>{140} << false << "Fire";
        QTest::newRow("other macro, then new") << QStringList{"Other", "Blast"} << QList<int>{140} << false << "Blast";
        QTest::newRow("separator") << QStringList{"a/b", ""} << QList<int>{108} << false << "Fire";
        QTest::newRow("too long") << QStringList{tooLong, ""} << QList<int>{108} << false << "Fire";
        // A mouse button keeps its macro's name in the product's settings file, where an emoji
        // is written as nothing.
        QTest::newRow("emoji, then new") << QStringList{QStringLiteral("Blast\U0001F600"), "Blast"} << QList<int>{108}
                                         << false << "Blast";
        // Fire.bin is removed before the right click, so the rename fails with message 276 and the
        // row keeps "Fire".
        QTest::newRow("file gone") << QStringList{"Blast"} << QList<int>{276} << true << "Fire";
    }

    void macroRename()
    {
        QFETCH(QStringList, answers);
        QFETCH(QList<int>, messages);
        QFETCH(bool, fileGone);
        QFETCH(QString, result);
        writeMacro("PRD1", "Fire");
        writeMacro("PRD1", "Other");
        const QString folder = macroFolder("PRD1");
        if (fileGone)
            QVERIFY(QFile::remove(folder + "/Fire.bin"));

        QConfigList list;
        list.deviceKind = 2;
        QListWidgetItem *item = list.createItemRow(3, QStringLiteral("Fire.bin"), QString(), QStringLiteral("0x00"));
        list.resize(300, 200);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        auto *r = qobject_cast<QMacro_Item *>(list.itemWidget(item));
        // The right release is also counted as a drop on the key edit page, and the spy checks
        // that it is.
        QSignalSpy drops(&list, &QConfigList::Drag_KeyEditPage_RePress);

        // Scripts a prompt for each answer, and after each non-empty answer a message box while
        // expected messages remain. {"Other", "Blast"} with {140} becomes prompt, message, prompt;
        // "Blast" gets no box because the list is used up by then.
        ModalSteps steps;
        QList<int> expected = messages;
        for (const QString &answer : answers) {
            steps.prompt(answer);
            if (!answer.isEmpty() && !expected.isEmpty()) {
                steps.message();
                expected.removeFirst();
            }
        }
        mouse(r, QEvent::MouseButtonPress, Qt::RightButton, QPoint(40, 10));
        mouse(r, QEvent::MouseButtonRelease, Qt::RightButton, QPoint(40, 10));
        QVERIFY(steps.allAnswered());
        // Every prompt carries text 58.
        QCOMPARE(Vortan::QInputDialog::instance()->promptLabel()->text(), text(58));
        QStringList texts;
        for (int id : messages)
            texts << text(id);
        QCOMPARE(steps.messages, texts);
        // The release was a drop before it was a rename.
        QCOMPARE(drops.count(), 1);

        QCOMPARE(r->liftText(), result);
        QCOMPARE(r->filePath(), folder + "/" + result + ".bin");
        QVERIFY(QFileInfo::exists(folder + "/Other.bin"));
        // A successful rename removes the old file and rewrites the data for the new name. "Blast"
        // gives a first byte of 5 and 1 + 5 + 4 = 10 bytes, so the name stored inside the data
        // changes along with the file name.
        if (result != QLatin1String("Fire")) {
            QVERIFY(!QFileInfo::exists(folder + "/Fire.bin"));
            int way = 0, count = 0;
            const QVector<uchar> bytes = QJsonConfing(folder).readMacroFile(result, &way, &count);
            QCOMPARE(bytes.value(0), uchar(result.toUtf8().size()));
            QCOMPARE(bytes.size(), 1 + result.toUtf8().size() + 4);
        } else {
            // A cancelled or refused rename leaves Fire.bin as it was (missing only in the "file
            // gone" row) and never creates Blast.bin.
            QCOMPARE(QFileInfo::exists(folder + "/Fire.bin"), !fileGone);
            QVERIFY(!QFileInfo::exists(folder + "/Blast.bin"));
        }
    }

    // The page is emptied while the rename's question is up: the answer renames nothing.
    void pageEmptiedDuringARename()
    {
        main->ProductName = QStringLiteral("PRM1");
        removeMacros("PRM1");
        writeMacro("PRM1", "Fire");
        QLStyleBoraWidget page;
        openOn(page, "PRM1", install->filePath("Products/PRM1/ConfigItemList.xml"));
        // A QPointer, so the row's deletion along with its page can be seen afterwards.
        QPointer<QConfigListItemBase> fire = row(page.dragSources.at(2), "Fire");
        QVERIFY(fire);
        ModalSteps steps;
        // While the input dialog is up, every tab page is collected first (after clear() the tab
        // widget no longer lists them), the pages are then deleted, and "Blast" is confirmed.
        steps.then("Vortan::QInputDialog", [&](QWidget *w) {
            QLeftMuenTabWidget *tabs = page.leftTabWidget();
            QList<QWidget *> pages;
            for (int i = 0; i < tabs->count(); ++i)
                pages << tabs->widget(i);
            tabs->clear();
            qDeleteAll(pages);
            auto *dialog = static_cast<Vortan::QInputDialog *>(w);
            dialog->inputEdit()->setText("Blast");
            dialog->findChild<QPushButton *>("But_Confirm")->click();
        });
        mouse(fire, QEvent::MouseButtonPress, Qt::RightButton, QPoint(40, 10));
        mouse(fire, QEvent::MouseButtonRelease, Qt::RightButton, QPoint(40, 10));
        QVERIFY(steps.allAnswered());
        // The row went away with its page, and the answer left both files untouched.
        QVERIFY(!fire);
        QVERIFY(QFileInfo::exists(macroFolder("PRM1") + "/Fire.bin"));
        QVERIFY(!QFileInfo::exists(macroFolder("PRM1") + "/Blast.bin"));
        removeMacros("PRM1");
    }

    // A click on the delete box removes the macro's file and its row at once, without asking; a file that
    // can't be deleted is reported once and row and file stay. The page's tab widget deletes
    // macros the same way.
    void macroDelete()
    {
        main->ProductName = QStringLiteral("PRM1");
        removeMacros("PRM1");
        writeMacro("PRM1", "Fire");
        writeMacro("PRM1", "Other");
        writeMacro("PRM1", "Third");
        const QString folder = macroFolder("PRM1");
        QLStyleBoraWidget page;
        openOn(page, "PRM1", install->filePath("Products/PRM1/ConfigItemList.xml"));
        QConfigList *macros = page.dragSources.at(2);
        // The create-macro button (text 203) comes first, then the macros in the order Fire,
        // Other, Third.
        QCOMPARE(rowTexts(macros), (QStringList{text(203), "Fire", "Other", "Third"}));

        // A press alone, or one released elsewhere, deletes nothing; a press that drags neither.
        QPointer<QConfigListItemBase> fire = row(macros, "Fire");
        // A press in the box deletes nothing, and neither does a release 20 px outside the row.
        mouse(fire, QEvent::MouseButtonPress, Qt::LeftButton, deleteBox(fire));
        QVERIFY(QFileInfo::exists(folder + "/Fire.bin"));
        mouse(fire, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(-20, -20));
        QVERIFY(QFileInfo::exists(folder + "/Fire.bin"));
        // Held 250 ms past the hold and moved 2 px, the press becomes a drag, so the release in
        // the box that follows is a drop and not a delete.
        mouse(fire, QEvent::MouseButtonPress, Qt::LeftButton, deleteBox(fire));
        QTest::qWait(250);
        mouse(fire, QEvent::MouseMove, Qt::LeftButton, deleteBox(fire) - QPoint(2, 0));
        QVERIFY(fire->isDragging());
        mouse(fire, QEvent::MouseButtonRelease, Qt::LeftButton, deleteBox(fire));
        QVERIFY(QFileInfo::exists(folder + "/Fire.bin"));
        QCOMPARE(rowTexts(macros), (QStringList{text(203), "Fire", "Other", "Third"}));

        // Pressed and released in the box: gone at once, without a question.
        mouse(fire, QEvent::MouseButtonPress, Qt::LeftButton, deleteBox(fire));
        mouse(fire, QEvent::MouseButtonRelease, Qt::LeftButton, deleteBox(fire));
        QVERIFY(!QFileInfo::exists(folder + "/Fire.bin"));
        QCOMPARE(rowTexts(macros), (QStringList{text(203), "Other", "Third"}));
        // The row widget goes away only after the event loop runs, so this check polls.
        QTRY_VERIFY(!fire);

        // A folder in the place of the file: it can't be deleted.
        QVERIFY(QFile::remove(folder + "/Other.bin"));
        QVERIFY(QDir().mkpath(folder + "/Other.bin/inside"));
        QConfigListItemBase *other = row(macros, "Other");
        ModalSteps steps;
        // Two boxes are scripted but one is expected; after the 100 ms wait, the compare shows
        // that the failure is reported exactly once.
        steps.message().message();
        mouse(other, QEvent::MouseButtonPress, Qt::LeftButton, deleteBox(other));
        mouse(other, QEvent::MouseButtonRelease, Qt::LeftButton, deleteBox(other));
        QTest::qWait(100);
        QCOMPARE(steps.messages, QStringList{text(142)});
        QCOMPARE(rowTexts(macros), (QStringList{text(203), "Other", "Third"}));
        QVERIFY(QFileInfo(folder + "/Other.bin").isDir());

        // Deletes by name through the page, with the same result on file and row as the delete
        // box.
        page.on_DeleteMacroUi("Third");
        QVERIFY(!QFileInfo::exists(folder + "/Third.bin"));
        QCOMPARE(rowTexts(macros), (QStringList{text(203), "Other"}));
        QDir(folder + "/Other.bin").removeRecursively();
        removeMacros("PRM1");
    }

    // A configuration tab (not in any shipped palette): its new-configuration button asks for a
    // name and stores the page's lines under it as a new row; a row opens on a press and its
    // delete box removes file and row; a configuration that can't be written is reported.
    void configurationRows()
    {
        main->ProductName = QStringLiteral("PRM1");
        // Configurations are stored in the product's UserConfig folder.
        const QString folder = productFolderPath("PRM1") + "/UserConfig";
        QLStyleBoraWidget page;
        openOn(page, "PRM1", fixture("palette_config.xml"));
        QConfigList *configs = page.dragSources.at(3);
        // The new-configuration button (kind 8, text 60) comes first, then the configuration rows
        // (kind 7).
        QCOMPARE(rowTexts(configs), (QStringList{text(60), "imageAndLines"}));
        QCOMPARE(configs->rowWidget(0)->itemKind(), 8);
        QCOMPARE(configs->rowWidget(1)->itemKind(), 7);
        page.leftTabWidget()->setCurrentIndex(3);

        ModalSteps steps;
        // The dialog gets "Race" and then Enter.
        steps.configName("Race", [](QWidget *w) {
            QTest::keyClick(static_cast<QGenderConfigInput *>(w)->lineEdit(), Qt::Key_Return);
        });
        // A press alone on the button opens the name dialog; no release is sent.
        mouse(configs->rowWidget(0), QEvent::MouseButtonPress, Qt::LeftButton, QPoint(100, 10));
        QVERIFY(steps.allAnswered());
        // The new file's root element is Backinfos, and the new row is added after the existing
        // ones.
        QCOMPARE(loadDomFromFile(folder + "/Race.xml").documentElement().tagName(), QStringLiteral("Backinfos"));
        QCOMPARE(rowTexts(configs), (QStringList{text(60), "imageAndLines", "Race"}));
        auto *race = qobject_cast<QUserConfig_Item *>(row(configs, "Race"));
        QVERIFY(race);
        QCOMPARE(race->filePath(), folder + "/Race.xml");
        QTest::qWait(20);

        QSignalSpy opens(race, &QUserConfig_Item::OPenConfigFile);
        // A press alone opens a configuration row, whereas a macro row opens only on its release.
        mouse(race, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(40, 10));
        QCOMPARE(opens.count(), 1);
        QCOMPARE(opens.at(0).at(0).toString(), QStringLiteral("Race"));

        // A press alone in the delete box removes the file and the row without a question, and
        // imageAndLines.xml stays.
        mouse(race, QEvent::MouseButtonPress, Qt::LeftButton, deleteBox(race));
        QVERIFY(!QFileInfo::exists(folder + "/Race.xml"));
        QCOMPARE(rowTexts(configs), (QStringList{text(60), "imageAndLines"}));
        QVERIFY(QFileInfo::exists(folder + "/imageAndLines.xml"));

        // A product folder without its configuration folder: nothing can be written there.
        QVERIFY(QDir().mkpath(appDirPath() + "/Products/NOCFG"));
        main->ProductName = QStringLiteral("NOCFG");
        ModalSteps failing;
        failing.configName("Race", [](QWidget *w) {
            QTest::keyClick(static_cast<QGenderConfigInput *>(w)->lineEdit(), Qt::Key_Return);
        });
        failing.message();
        mouse(configs->rowWidget(0), QEvent::MouseButtonPress, Qt::LeftButton, QPoint(100, 10));
        QVERIFY(failing.allAnswered());
        QCOMPARE(failing.messages, QStringList{text(276)});
        QCOMPARE(configs->count(), 2);

        // Closed without a name: nothing.
        main->ProductName = QStringLiteral("PRM1");
        ModalSteps closed;
        // Closed through ExitButton with no name: no message is scripted, and the list keeps its
        // two rows.
        closed.configName("", [](QWidget *w) {
            static_cast<QGenderConfigInput *>(w)->findChild<QPushButton *>("ExitButton")->click();
        });
        mouse(configs->rowWidget(0), QEvent::MouseButtonPress, Qt::LeftButton, QPoint(100, 10));
        QVERIFY(closed.allAnswered());
        QCOMPARE(configs->count(), 2);
    }

    // The name dialog: Enter takes a new name; Enter with nothing, a refused name or the name of
    // an existing file keeps it open and says why; "X" and Escape end it, with the path of a
    // new name typed so far and nothing otherwise.
    void nameDialog_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("finish");
        QTest::addColumn<bool>("staysOpen");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("result");
        // Labels are compared exactly with the text the dialog shows after Enter.
        QTest::newRow("enter nothing") << "" << "enter" << true << "Enter 键完成" << false;
        // "Base" clashes with the empty Base.xml that the test creates in the temporary folder.
        QTest::newRow("enter existing") << "Base" << "enter" << true << "The file has the same name" << false;
        QTest::newRow("enter refused") << "a/b" << "enter" << true << text(108) << false;
        QTest::newRow("enter new") << "Race" << "enter" << false << "" << true;
        QTest::newRow("exit new") << "Race" << "exit" << false << "" << true;
        QTest::newRow("escape new") << "Race" << "escape" << false << "" << true;
        // Exiting with an existing or empty name returns an empty path; only a new name is
        // returned.
        QTest::newRow("exit existing") << "Base" << "exit" << false << "" << false;
        QTest::newRow("exit nothing") << "" << "exit" << false << "" << false;
    }

    void nameDialog()
    {
        QFETCH(QString, typed);
        QFETCH(QString, finish);
        QFETCH(bool, staysOpen);
        QFETCH(QString, label);
        QFETCH(bool, result);
        QTemporaryDir dir;
        QFile base(dir.filePath("Base.xml"));
        QVERIFY(base.open(QIODevice::WriteOnly));
        base.close();

        bool open = false;
        QString shown;
        ModalSteps steps;
        steps.configName(typed, [&](QWidget *w) {
            auto *dialog = static_cast<QGenderConfigInput *>(w);
            // While the dialog is up, openDialog() returns it, and once askConfigFileName has
            // returned it is null again.
            QCOMPARE(QGenderConfigInput::openDialog(), dialog);
            if (finish == QLatin1String("enter")) {
                QTest::keyClick(dialog->lineEdit(), Qt::Key_Return);
                // Records whether Enter left the dialog open and what its label says, then closes
                // it with ExitButton so the call can return.
                open = dialog->isVisible();
                shown = dialog->inputLabel()->text();
                if (open)
                    dialog->findChild<QPushButton *>("ExitButton")->click();
            } else if (finish == QLatin1String("exit")) {
                dialog->findChild<QPushButton *>("ExitButton")->click();
            } else {
                QTest::keyClick(dialog, Qt::Key_Escape);
            }
        });
        const QString path = QGenderConfigInput::askConfigFileName(dir.path(), ".xml");
        QVERIFY(steps.allAnswered());
        QVERIFY(!QGenderConfigInput::openDialog());
        QCOMPARE(open, staysOpen);
        if (staysOpen)
            QCOMPARE(shown, label);
        // On success the path is the folder, the typed name and the suffix, e.g. dir/Race.xml, and
        // the dialog itself creates no file.
        QCOMPARE(path, result ? dir.path() + "/" + typed + ".xml" : QString());
        QVERIFY(!QFileInfo::exists(dir.filePath("Race.xml")));
    }

    void nameDialogWithoutFolder()
    {
        // No steps are scripted here: with no folder, the call returns an empty string and leaves
        // no dialog open.
        QCOMPARE(QGenderConfigInput::askConfigFileName(QString(), ".xml"), QString());
        QVERIFY(!QGenderConfigInput::openDialog());
    }
};

VORTAN_TEST_MAIN(TestListItems)
#include "tst_listitems.moc"
