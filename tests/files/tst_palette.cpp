/*
 * Builds palette XML files and a folder P of macro (.bin) and user configuration (.xml) files in a
 * temporary folder, then checks listMacroFiles, listUserConfigFiles, loadConfigItems and
 * paletteTabsComplete. loadConfigItems appends one "Text|Hint" key per Tab to the caller's list
 * and returns a map from those keys to item records. When given P as the product folder, it
 * appends the listed files to the Macro and UserConfig tabs. paletteTabsComplete compares the key
 * list with the map and writes a log line when they disagree. initTestCase must run first, because
 * the listing and tab tests depend on the files it writes.
 */
#include "TestSupport.h"

#include "ConfigItemList.h"
#include "base/CommonHelpers.h"
#include "MainWidget.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// The function palette and its folder listings.
class TestPalette : public QObject
{
    Q_OBJECT

private:
    // Shared by every slot; the files written in initTestCase stay there for the later slots.
    QTemporaryDir dir;
    // The installation the log goes to; its PRD1 folder holds the shipped palette.
    std::unique_ptr<TestSupport::TestInstall> install;

    // Creates the parent folders first so nested names such as P/moidefConfig/sub/deep.bin can be
    // written; an existing file is truncated.
    QString write(const QString &name, const QByteArray &text)
    {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(text);
        return path;
    }

    // Wraps the given tab elements in an ItemConfig root, the root loadConfigItems accepts.
    static QByteArray palette(const QByteArray &tabs)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ItemConfig>" + tabs + "</ItemConfig>";
    }

    static QString logText()
    {
        QFile f(appDirPath() + "/Log.txt");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Builds an expected record. The kinds follow the expectations below: 0 for a group, 1 for a
    // command, 3 for a macro file, 5 for the macro button, 7 for a user configuration file and 8
    // for its add button.
    static ConfigItemRecord rec(uchar kind, const QString &lift, const QString &cent = QString(),
                                const QString &code = QString())
    {
        return ConfigItemRecord{kind, lift, cent, code};
    }

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall({QStringLiteral("Products/PRD1")}));
        QVERIFY(install->isValid());
        write("P/moidefConfig/b.bin", "{}");
        write("P/moidefConfig/A.bin", "{}");
        // C.BIN with an upper-case suffix and deep.bin in a subfolder are both expected to stay
        // out of the macro listing.
        write("P/moidefConfig/C.BIN", "{}");
        write("P/moidefConfig/sub/deep.bin", "{}");
        write("P/UserConfig/Base.xml", "<KeyBoardRoot/>");
        // A Base.xml one folder down is not listed, so only one Base.xml is expected.
        write("P/UserConfig/Base/Base.xml", "<KeyBoardRoot/>");
        write("P/UserConfig/Gaming.xml", "<KeyBoardRoot/>");
        write("P/UserConfig/a.b.xml", "<KeyBoardRoot/>"); // not a configuration: its complete suffix is "b.xml"
    }

    void listings()
    {
        QCOMPARE(listMacroFiles(dir.filePath("P")), (QStringList{"A.bin", "b.bin"}));
        QCOMPARE(listUserConfigFiles(dir.filePath("P")), (QStringList{"Base.xml", "Gaming.xml"}));
        // A folder that does not exist gives an empty listing rather than an error.
        QVERIFY(listMacroFiles(dir.filePath("missing")).isEmpty());
        MainWidget main;
        QVERIFY(listMacroFiles().isEmpty()); // no current product
    }

    void tabsGroupsAndCommands()
    {
        const QString path = write("p.xml", palette(R"(
            <Tab Bar="Comamde" Text="@196" Hint="@193">
                <EXPANDE ITEM="Edit" Text="@197">
                    <childItem ItemTyp="COMMANDE_ITEM" Lift_text="Ctrl + C" Cent_text="@210" Code="00010600"/>
                    <other/>
                    <childItem ItemTyp="SOMETHING" Lift_text="x" Cent_text="" Code="04"/>
                </EXPANDE>
                <EXPANDE ITEM="Hidden" Text="HIDE"><childItem ItemTyp="COMMANDE_ITEM" Lift_text="A" Code="04"/></EXPANDE>
                <EXPANDE ITEM="Empty" Text=""><childItem ItemTyp="COMMANDE_ITEM" Lift_text="B" Code="05"/></EXPANDE>
            </Tab>
            <Other/>
            <Tab Bar="Macro" Text="@18" Hint="@194">
                <childItem ItemTyp="CREAT_MACROBUTTON_ITEM" Lift_text="@203"/>
            </Tab>
            <Tab Bar="UserConfig" Text="Cfg" Hint="@193">
                <childItem ItemTyp="USER_ADD_CONFIGFILE_BUTTON" Lift_text="New"/>
            </Tab>
            <Tab Bar="System" Text="@125" Hint="@195"/>)"));
        // The list starts with "kept" to show that loadConfigItems appends to it rather than
        // replacing it.
        QStringList keys{"kept"};
        const ConfigItemTabs tabs = loadConfigItems(path, &keys, dir.filePath("P"));
        // Every Tab gives a key, even the empty System tab, while the stray Other element gives
        // none.
        QCOMPARE(keys, (QStringList{"kept", "@196|@193", "@18|@194", "Cfg|@193", "@125|@195"}));
        QCOMPARE(tabs.size(), 3); // the empty System tab has no entry
        // Only COMMANDE_ITEM children count: the unknown ItemTyp and the other element are
        // dropped. The group with Text "HIDE" gets no group record but keeps its command. The
        // group with empty Text keeps a group record with an empty label but loses its command B.
        QCOMPARE(tabs.value("@196|@193"),
                 (QVector<ConfigItemRecord>{rec(0, "@197"), rec(1, "Ctrl + C", "@210", "00010600"),
                                            rec(1, "A", "", "04"), rec(0, "")}));
        // The macro button comes first, followed by the macro files of P/moidefConfig in listing
        // order.
        QCOMPARE(tabs.value("@18|@194"),
                 (QVector<ConfigItemRecord>{rec(5, "@203"), rec(3, "A.bin"), rec(3, "b.bin")}));
        QCOMPARE(tabs.value("Cfg|@193"),
                 (QVector<ConfigItemRecord>{rec(8, "New"), rec(7, "Base.xml"), rec(7, "Gaming.xml")}));
    }

    // In every row, the macro tab must come back with no entry: a comment before the button,
    // another element before it, or no children at all.
    void macroTabNeedsItsButtonFirst_data()
    {
        QTest::addColumn<QByteArray>("tab");
        QTest::newRow("comment first") << QByteArray(
            "<Tab Bar=\"Macro\" Text=\"M\" Hint=\"H\">\n  <!-- the button -->\n"
            "  <childItem ItemTyp=\"CREAT_MACROBUTTON_ITEM\" Lift_text=\"@203\"/></Tab>");
        QTest::newRow("other element first") << QByteArray(
            "<Tab Bar=\"Macro\" Text=\"M\" Hint=\"H\"><childItem ItemTyp=\"COMMANDE_ITEM\"/>"
            "<childItem ItemTyp=\"CREAT_MACROBUTTON_ITEM\" Lift_text=\"@203\"/></Tab>");
        QTest::newRow("empty") << QByteArray("<Tab Bar=\"Macro\" Text=\"M\" Hint=\"H\"/>");
    }

    void macroTabNeedsItsButtonFirst()
    {
        QFETCH(QByteArray, tab);
        QStringList keys;
        const QString path = write("m.xml", palette(tab));
        const ConfigItemTabs tabs = loadConfigItems(path, &keys, dir.filePath("P"));
        // The tab's key is still recorded even though the tab gets no entry, which is what
        // paletteTabsComplete then detects.
        QCOMPARE(keys, QStringList{"M|H"});
        QVERIFY(tabs.isEmpty());
        // The pages then build no list at all; the log says which palette.
        QFile::remove(appDirPath() + "/Log.txt");
        QVERIFY(!paletteTabsComplete(path, keys, tabs));
        QVERIFY2(logText().startsWith(path + ": function lists not built, the palette names 1 tabs but 0 have entries"),
                 qPrintable(logText()));
    }

    // Two tabs with the same Text and Hint give two keys but a single map entry, holding the later
    // tab's content.
    void duplicateKeysKeepTheLaterTab()
    {
        QStringList keys;
        const ConfigItemTabs tabs = loadConfigItems(
            write("d.xml", palette("<Tab Bar=\"A\" Text=\"T\" Hint=\"H\"><EXPANDE Text=\"one\"/></Tab>"
                                   "<Tab Bar=\"B\" Text=\"T\" Hint=\"H\"><EXPANDE Text=\"two\"/></Tab>")),
            &keys, QString());
        QCOMPARE(keys, (QStringList{"T|H", "T|H"}));
        QCOMPARE(tabs.size(), 1);
        QCOMPARE(tabs.value("T|H"), QVector<ConfigItemRecord>{rec(0, "two")});
        // One map entry against two keys is reported as incomplete.
        QVERIFY(!paletteTabsComplete(dir.filePath("d.xml"), keys, tabs));
    }

    void foreignFilesGiveNothing_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("no tabs") << palette("<Other/>");
        // A Tab under a root other than ItemConfig is not read.
        QTest::newRow("other root") << QByteArray("<KeyBoardRoot><Tab Bar=\"A\" Text=\"T\" Hint=\"H\"/></KeyBoardRoot>");
        QTest::newRow("malformed") << QByteArray("<ItemConfig><Tab Bar=\"A\" Text=\"T\" Hint=\"H\">");
    }

    void foreignFilesGiveNothing()
    {
        QFETCH(QByteArray, text);
        QStringList keys{"x"};
        QVERIFY(loadConfigItems(write("f.xml", text), &keys, QString()).isEmpty());
        // When nothing is read, the key list is left exactly as it was.
        QCOMPARE(keys, QStringList{"x"});
    }

    // The shipped palette builds its lists and logs nothing about its tabs.
    void shippedPaletteIsComplete()
    {
        QFile::remove(appDirPath() + "/Log.txt");
        // Reads the palette shipped in the test installation's PRD1 folder, with that folder as
        // the product folder for the file listings.
        const QString path = install->filePath("Products/PRD1/ConfigItemList.xml");
        QStringList keys;
        const ConfigItemTabs tabs = loadConfigItems(path, &keys, install->filePath("Products/PRD1"));
        QVERIFY(paletteTabsComplete(path, keys, tabs));
        QVERIFY(!logText().contains("function lists not built"));
    }
};

VORTAN_TEST_MAIN(TestPalette)
#include "tst_palette.moc"
