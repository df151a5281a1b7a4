#include "KeyboardPageFixture.h"

#include "QConfigListItemBase.h"
#include "QLeftMuenTabWidget.h"
#include "QLayerNavigationBar.h"
#include "QLStylRadioButton.h"
#include "device/QHid_Report_Thread.h"
#include "device/QKeyBoradMApMange.h"
#include "frame/QLR_PopWidget.h"
#include "lighting/QLightConfigWIdget.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>

#include <cstdlib>
#include <cstring>

using namespace KeyboardPageFixture;

// The keyboard page around its on-screen keyboard: form and wiring, loading a product (and the
// files that can be missing or wrong), the views with their titles, notices and firmware line, the
// left tabs, saving and its failures, a changed macro, the reset, and the system page's options.
class TestKeyboardPage : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TestInstall> install;
    std::unique_ptr<Hub> hub;

    QLStyleKeybordTabWidget *page() const { return hub->page(); }
    QMultifunKeyBoard *board() const { return hub->board(); }
    QString configPath(const QString &product = QStringLiteral("PRD1")) const
    {
        return install->filePath(QStringLiteral("Products/%1/UserConfig/Base.xml").arg(product));
    }
    QString folder(const QString &product) const { return install->filePath(QStringLiteral("Products/") + product); }

    void restoreConfig()
    {
        QFile::remove(configPath());
        QDir(configPath()).removeRecursively();
        QVERIFY(QFile::copy(TestSupport::sourceDataDir() + QStringLiteral("/Products/PRD1/UserConfig/Base.xml"),
                            configPath()));
        QFile::setPermissions(configPath(), QFile::ReadOwner | QFile::WriteOwner);
    }

    // A copy of PRD1 under another folder name, with its key layout and palette edited.
    void makeProduct(const QString &name, const std::function<void(QString &layout)> &editLayout,
                     const std::function<void(QString &palette)> &editPalette = {})
    {
        QDir(folder(name)).removeRecursively();
        QVERIFY(TestSupport::copyTree(folder(QStringLiteral("PRD1")), folder(name)));
        QFile::rename(folder(name) + QStringLiteral("/PRD1_KeyBoed.xml"),
                      folder(name) + QStringLiteral("/%1_KeyBoed.xml").arg(name));
        QFile::rename(folder(name) + QStringLiteral("/PRD1_data.ini"), folder(name) + QStringLiteral("/%1_data.ini").arg(name));
        const auto edit = [](const QString &path, const std::function<void(QString &)> &how) {
            if (!how)
                return;
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QString content = QString::fromUtf8(file.readAll());
            file.close();
            how(content);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(content.toUtf8());
        };
        edit(folder(name) + QStringLiteral("/%1_KeyBoed.xml").arg(name), editLayout);
        edit(folder(name) + QStringLiteral("/ConfigItemList.xml"), editPalette);
    }

    // A device record with key-map buffers, current on the device list page.
    std::shared_ptr<DeviceRecord> currentKeyboard(uchar link, const QByteArray &config = QByteArray())
    {
        auto record = std::make_shared<DeviceRecord>();
        record->kind = 2;
        record->link.store(link);
        record->deviceId = 77;
        QKeyBoradMApMange *keys = record->ensureKeyMap();
        QByteArray image(520, '\0');
        image.replace(0, config.size(), config);
        keys->setConfigBlock(reinterpret_cast<uchar *>(image.data()), 520, false);
        hub->api()->setCurrentDeviceForTests(record);
        return record;
    }

    QByteArray cachedConfig(const std::shared_ptr<DeviceRecord> &record)
    {
        uchar *copy = record->keyMap()->copyConfigBlock(150);
        const QByteArray bytes(reinterpret_cast<const char *>(copy), 150);
        std::free(copy);
        return bytes;
    }

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall);
        QVERIFY(install->isValid());
        QSettings ini(install->filePath(QStringLiteral("data.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("system/Languageindex"), 1);
        ini.sync();
        Clock::setScale(0.02);
        setAudioLoopbackFactory([] { return SimAudioLoopback::idle(); });
        hub.reset(new Hub);
        hub->start();
    }

    void cleanupTestCase()
    {
        hub.reset();
        setAudioLoopbackFactory(nullptr);
    }

    void init()
    {
        restoreConfig();
        hub->api()->setCurrentDeviceForTests(nullptr);
        hub->api()->HIdAsynThreadCunrrt = nullptr;
    }

    void cleanup()
    {
        if (QLR_PopWidget *notice = QLR_PopWidget::current())
            delete notice;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The form as built: its parts in place, the strip-light mode off, the selector hidden, the
    // view buttons in their group.
    void construction()
    {
        QCOMPARE(keyboardPageInstance(), page());
        QCOMPARE(multifunKeyBoardInstance(), board());
        QCOMPARE(board()->objectName(), QStringLiteral("KeyBoardWidget_Pro"));
        QCOMPARE(board()->parentWidget()->objectName(), QStringLiteral("Widget4"));
        QCOMPARE(page()->lightPage(), lightConfigPageInstance());
        QCOMPARE(page()->lightPage()->objectName(), QStringLiteral("LightValueSet"));
        QVERIFY(child<QLayerNavigationBar>(page(), "TopLayerbarWidget"));
        QCOMPARE(page()->systemPage()->objectName(), QStringLiteral("FunctionSet"));
        QVERIFY(child<QTabWidget>(page(), "MainTabWidget")->tabBar()->isHidden());
        QVERIFY(!child<QRadioButton>(page(), "ButTileLight")->isEnabled());
        QCOMPARE(page()->mViewGroup->id(child<QRadioButton>(page(), "ButSysSet")), 3);
        QCOMPARE(page()->mLightModeGroup->id(child<QRadioButton>(page(), "ButAudionLight")), 1);
        QVERIFY(!child<QWidget>(page(), "TopButtonWidget")->isVisibleTo(page()));
    }

    // A keyboard opened without a device (or without its key-map buffers) still gets its tabs,
    // keys and captions; nothing reads or selects an effect; opening twice doubles nothing.
    void openWithoutDevice()
    {
        QSignalSpy exits(page(), &QLStyleKeybordTabWidget::Exit);
        QSignalSpy clears(page(), &QLStyleKeybordTabWidget::KeybortCleartabs);
        for (int round = 0; round < 2; ++round) {
            hub->main->toKeybordEditPage(QStringLiteral("PRD1"));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCOMPARE(page()->leftTabs()->count(), 4);
            QCOMPARE(page()->listPages().size(), 4);
            QCOMPARE(child<QWidget>(page(), "Tab_BarWidget")->findChildren<QLStylRadioButton *>().size(), 4);
            QCOMPARE(board()->keys().size(), 84);
            QCOMPARE(page()->layerNames().size(), 3);
            QCOMPARE(child<QLabel>(page(), "ConfigenameLabel")->text(), QStringLiteral("Base"));
            for (QConfigList *list : page()->listPages())
                QCOMPARE(int(list->deviceKind), 2);
        }
        // Each load starts with a release: tabs cleared before the exit.
        QCOMPARE(clears.count(), 2);
        QCOMPARE(exits.count(), 2);
        // A tab button shows its page; the third refreshes the macro list.
        QDir().mkpath(folder(QStringLiteral("PRD1")) + QStringLiteral("/moidefConfig"));
        QFile macro(folder(QStringLiteral("PRD1")) + QStringLiteral("/moidefConfig/late.bin"));
        QVERIFY(macro.open(QIODevice::WriteOnly));
        macro.write("{\"late\":{\"RunOne\":1,\"RunWay\":1,\"Time\":\"\",\"buffsize\":1,\"mdfdata\":\"0x04\"}}");
        macro.close();
        page()->mTabButtonGroup->button(1)->click();
        QCOMPARE(page()->leftTabs()->currentIndex(), 1);
        page()->mTabButtonGroup->button(2)->click();
        QCOMPARE(page()->leftTabs()->currentIndex(), 2);
        QConfigList *macros = page()->leftTabs()->listOfPage(2);
        bool listed = false;
        for (int i = 0; i < macros->count(); ++i)
            listed = listed || (macros->rowWidget(i) && macros->rowWidget(i)->liftText().startsWith(QStringLiteral("late")));
        QVERIFY(listed);
        QFile::remove(macro.fileName());
        // The strip-light tab stays off and no view was switched without a keyboard.
        QVERIFY(!page()->lightPage()->findChild<QWidget *>(QStringLiteral("TabTapelightPage"))->isEnabled());
        QCOMPARE(board()->pageMode, uchar(0));
    }

    // Layer captions from the layout's layer texts, "@_" ids in the current language, empty parts
    // kept; a layout without its files leaves the previous product's texts.
    void layerCaptions_data()
    {
        QTest::addColumn<QString>("texts");
        QTest::addColumn<QStringList>("captions");
        QTest::newRow("shipped") << "@_10|Fn|Fn2"
                                 << QStringList({"Default Layer", "Fn Layer", "Fn2 Layer"});
        QTest::newRow("empty middle") << "@_10||Fn2" << QStringList({"Default Layer", " Layer", "Fn2 Layer"});
        QTest::newRow("not a number") << "@_x|A" << QStringList({text(0) + text(307), "A Layer"});
    }
    void layerCaptions()
    {
        QFETCH(QString, texts);
        QFETCH(QStringList, captions);
        makeProduct(QStringLiteral("PRDC"), [&](QString &layout) {
            layout.replace(QStringLiteral("@_10|Fn|Fn2"), texts);
        });
        hub->main->toKeybordEditPage(QStringLiteral("PRDC"));
        QCOMPARE(page()->mLayerTexts, texts);
        QCOMPARE(page()->layerNames(), captions);
        QCOMPARE(page()->currentLayer(), 0);
        // One layer per caption on the board, whatever the configuration held (another product's).
        QCOMPARE(board()->layerCount(), captions.size());

        // A product without files keeps these texts, and has no tabs and no keys.
        hub->main->toKeybordEditPage(QStringLiteral("NOPE"));
        QCOMPARE(page()->mLayerTexts, texts);
        QCOMPARE(page()->leftTabs()->count(), 0);
        QCOMPARE(board()->keys().size(), 0);
        QCOMPARE(board()->size(), QSize(0, 0));
    }

    // A palette with one tab without entries gives no tabs at all; keys that don't fit the colour
    // images are left out or not painted.
    void faultyProductFiles()
    {
        makeProduct(
            QStringLiteral("PRDF"),
            [](QString &layout) {
                layout.replace(QStringLiteral("KeyName=\"KEY_F1\" KeyValue=\"0x0000003a\" keypos=\"12\" Effectpos=\"11\""),
                               QStringLiteral("KeyName=\"KEY_F1\" KeyValue=\"0x0000003a\" keypos=\"12\" Effectpos=\"518\""));
                layout.replace(QStringLiteral("Effectpos=\"14\" Diypos=\"10\""), QStringLiteral("Effectpos=\"14\" Diypos=\"200\""));
            },
            [](QString &palette) {
                palette.replace(QStringLiteral("<childItem ItemTyp=\"CREAT_MACROBUTTON_ITEM\" Lift_text=\"@203\" Cent_text=\"\" Code=\"\"/>"),
                                QString());
            });
        hub->main->toKeybordEditPage(QStringLiteral("PRDF"));
        QCOMPARE(page()->leftTabs()->count(), 0);
        QCOMPARE(page()->listPages().size(), 0);
        QVERIFY(!board()->keyByName(QStringLiteral("KEY_F1")));
        QCOMPARE(board()->keys().size(), 83);
        QMultifunKeyButton *f2 = board()->keyByName(QStringLiteral("KEY_F2"));
        QVERIFY(f2);
        uchar diy[520] = {};
        std::memset(diy, 0x44, sizeof diy);
        f2->setKeyColor(1, 2, 3, 4);
        board()->on_DispDiyEffect(diy);
        QCOMPARE(f2->buttonColor(), QColor(1, 2, 3)); // its DIY entries lie outside the map
    }

    // The four views: pages, mode of the on-screen keyboard, title, selector and notice.
    void views_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("mainPage");
        QTest::addColumn<int>("sidePage");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<int>>("title"); // text ids
        QTest::addColumn<bool>("selector");
        QTest::addColumn<int>("notice"); // text id, 0 for none
        QTest::newRow("lighting") << "ButLight" << 0 << 0 << 1 << QList<int>{187, 161} << false << 0;
        QTest::newRow("keys") << "ButBora" << 0 << 1 << 0 << QList<int>{190} << true << 330;
        QTest::newRow("system") << "ButKeyFour" << 2 << 1 << -1 << QList<int>{333} << false << 0;
        QTest::newRow("other") << "ButSysSet" << 3 << 1 << -1 << QList<int>{205} << false << 0;
    }
    void views()
    {
        QFETCH(QString, button);
        QFETCH(int, mainPage);
        QFETCH(int, sidePage);
        QFETCH(int, mode);
        QFETCH(QList<int>, title);
        QFETCH(bool, selector);
        QFETCH(int, notice);
        const auto titleText = [&] {
            QString t;
            for (int id : title)
                t += text(id);
            return t;
        };
        hub->main->toKeybordEditPage(QStringLiteral("PRD1"));
        clickView(page(), "ButBora"); // a known side page before the view under test
        QSignalSpy modes(page(), &QLStyleKeybordTabWidget::PageChange);
        clickView(page(), button.toLatin1().constData());
        QCOMPARE(child<QTabWidget>(page(), "MainTabWidget")->currentIndex(), mainPage);
        QCOMPARE(child<QStackedWidget>(page(), "EffctAndKeyboardTab")->currentIndex(), sidePage);
        QCOMPARE(modes.count(), mode < 0 ? 0 : 1);
        if (mode >= 0)
            QCOMPARE(int(board()->pageMode), mode);
        QCOMPARE(child<QLabel>(page(), "TopLabel")->text(), titleText());
        QCOMPARE(child<QComboBox>(page(), "LevaCombox")->isVisibleTo(page()), selector);
        QCOMPARE(child<QLabel>(page(), "label")->isVisibleTo(page()), selector);
        QCOMPARE(child<QWidget>(page(), "LightModelWidget")->isVisibleTo(page()), button == QLatin1String("ButLight"));
        QCOMPARE(child<QLabel>(page(), "DispInfoLabel")->text(), notice ? text(notice) : QString());
        // Title and notice follow the language.
        hub->main->on_setLanuage(0);
        QCOMPARE(child<QLabel>(page(), "TopLabel")->text(), titleText());
        QCOMPARE(child<QLabel>(page(), "DispInfoLabel")->text(), notice ? text(notice) : QString());
        hub->main->on_setLanuage(1);
    }

    // The music mode's notice under the keyboard: only a wired keyboard plays music lighting.
    void musicNotice_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<bool>("music");
        QTest::addColumn<QString>("notice");
        QTest::newRow("wired, music") << int(LinkWired) << true << "";
        QTest::newRow("receiver, music") << int(LinkWirelessOnline) << true << text(309);
        QTest::newRow("no device, music") << -1 << true << text(309);
        QTest::newRow("receiver, backlight") << int(LinkWirelessOnline) << false << "";
    }
    void musicNotice()
    {
        QFETCH(int, link);
        QFETCH(bool, music);
        QFETCH(QString, notice);
        hub->main->toKeybordEditPage(QStringLiteral("PRD1"));
        if (link >= 0)
            currentKeyboard(uchar(link));
        clickView(page(), "ButLight");
        QRadioButton *mode = child<QRadioButton>(page(), music ? "ButAudionLight" : "ButBaseLight");
        mode->setEnabled(true);
        mode->click();
        QCOMPARE(child<QLabel>(page(), "DispInfoLabel")->text(), notice);
        child<QRadioButton>(page(), "ButBaseLight")->click();
        QCOMPARE(child<QLabel>(page(), "DispInfoLabel")->text(), QString());
        // The preview's verdict on an effect shows its own two lines.
        board()->on_OPenNotDispInfo(true);
        QCOMPARE(child<QLabel>(page(), "DispInfoLabel")->text(), text(291) + QStringLiteral("\n") + text(298));
        QVERIFY(board()->dimmed);
        board()->on_OPenNotDispInfo(false);
        QCOMPARE(child<QLabel>(page(), "DispInfoLabel")->text(), QString());
    }

    // The firmware line: the cable's version, the receiver's fixed text, and no line without a
    // keyboard thread (for the rest of the run, so earlier views may have hidden it already).
    void firmwareLine_data()
    {
        QTest::addColumn<int>("link");
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("line");
        QTest::newRow("wired 0x0110") << int(LinkWired) << 0x0110 << QStringLiteral("固件版本: V1.10.1");
        QTest::newRow("wired 0x0203") << int(LinkWired) << 0x0203 << QStringLiteral("固件版本: V1.3.2");
        QTest::newRow("receiver") << int(LinkWirelessOnline) << 0x0110 << QStringLiteral("固件版本: V 2.4G - 1.0");
        QTest::newRow("none") << -1 << 0 << QString();
    }
    void firmwareLine()
    {
        QFETCH(int, link);
        QFETCH(int, version);
        QFETCH(QString, line);
        hub->main->toKeybordEditPage(QStringLiteral("PRD1"));
        std::unique_ptr<QHid_Report_Thread> thread;
        if (link >= 0) {
            auto record = std::make_shared<DeviceRecord>();
            record->link.store(uchar(link));
            record->firmwareVersion = quint16(version);
            thread.reset(new QHid_Report_Thread);
            thread->setDevice(record);
            hub->api()->HIdAsynThreadCunrrt = thread.get();
        }
        clickView(page(), "ButSysSet");
        QWidget *row = child<QWidget>(page(), "widget");
        if (link < 0) {
            QVERIFY(!row->isVisibleTo(page()));
            return; // hidden for the rest of the run: the last row of this table
        }
        QCOMPARE(child<QLabel>(page(), "label_4")->text(), line);
        hub->api()->HIdAsynThreadCunrrt = nullptr;
    }

    // A save that cannot write the configuration tells so and sends nothing; so does the reset,
    // which then starts no reset task. A configuration name that would leave its folder is refused.
    void failedSaves_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("unwritable file") << "directory";
        QTest::newRow("name leaving the folder") << "name";
    }
    void failedSaves()
    {
        QFETCH(QString, fault);
        hub->main->toKeybordEditPage(QStringLiteral("PRD1"));
        if (fault == QLatin1String("directory")) {
            QFile::remove(configPath());
            QVERIFY(QDir().mkpath(configPath())); // a folder where the file goes: no write succeeds
        } else {
            child<QLabel>(page(), "ConfigenameLabel")->setText(QStringLiteral("../../escape"));
        }
        QSignalSpy syncs(page(), &QLStyleKeybordTabWidget::SetKeyboardKeys);
        QSignalSpy resets(page(), &QLStyleKeybordTabWidget::ResetKeyboradConfig);
        dropOn(board(), QStringLiteral("KEY_F1"), function(QStringLiteral("Copy"), 0x00010600));
        QCOMPARE(syncs.count(), 0);
        QVERIFY(QLR_PopWidget::current());
        QCOMPARE(QLR_PopWidget::current()->title(), text(295));
        QCOMPARE(QLR_PopWidget::current()->text(), text(297));
        delete QLR_PopWidget::current();

        MessageWatcher watcher;
        page()->on_ButResetConfing_clicked();
        QCOMPARE(watcher.texts, QStringList{text(145)});
        QCOMPARE(resets.count(), 0);
        QVERIFY(QLR_PopWidget::current());
        QCOMPARE(QLR_PopWidget::current()->text(), text(297));
        QVERIFY(!QFile::exists(install->filePath(QStringLiteral("escape.xml"))));
        QDir(configPath()).removeRecursively();
    }

    // A macro saved again in the editor: the page asks once when keys hold it, sends every layer on
    // yes and nothing on no; a macro no key holds asks nothing.
    void changedMacro_data()
    {
        QTest::addColumn<QString>("macroName");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<int>("questions");
        QTest::addColumn<int>("sends");
        QTest::newRow("held, yes") << "m1" << true << 1 << 1;
        QTest::newRow("held, no") << "m1" << false << 1 << 0;
        QTest::newRow("not held") << "other" << true << 0 << 0;
    }
    void changedMacro()
    {
        QFETCH(QString, macroName);
        QFETCH(bool, yes);
        QFETCH(int, questions);
        QFETCH(int, sends);
        hub->main->toKeybordEditPage(QStringLiteral("PRD1"));
        setLayer(page(), 0);
        dropOn(board(), QStringLiteral("KEY_F1"), macro(QStringLiteral("m1")));
        setLayer(page(), 2);
        dropOn(board(), QStringLiteral("KEY_F2"), macro(QStringLiteral("m1")));
        setLayer(page(), 1);
        QSignalSpy syncs(page(), &QLStyleKeybordTabWidget::SetKeyboardKeys);
        MessageWatcher watcher;
        watcher.answerYes = yes;
        page()->on_MacroFileChangge(macroName);
        QCOMPARE(watcher.texts.size(), questions);
        if (questions)
            QCOMPARE(watcher.texts.at(0), text(117));
        QCOMPARE(syncs.count(), sends);
        if (sends) {
            QCOMPARE(syncs.at(0).at(1).toInt(), 1);
            QCOMPARE(syncs.at(0).at(3).toBool(), true);
        }
    }

    // The reset: declined changes nothing; confirmed, the keyboard and the file lose every function
    // and the reset task is asked for with that file.
    void reset()
    {
        hub->main->toKeybordEditPage(QStringLiteral("PRD1"));
        dropOn(board(), QStringLiteral("KEY_F1"), function(QStringLiteral("Copy"), 0x00010600));
        QSignalSpy resets(page(), &QLStyleKeybordTabWidget::ResetKeyboradConfig);
        {
            MessageWatcher watcher;
            watcher.answerYes = false;
            page()->on_ButResetConfing_clicked();
            QCOMPARE(watcher.texts, QStringList{text(145)});
        }
        QCOMPARE(resets.count(), 0);
        QVERIFY(board()->keyLayer(0)->contains(QStringLiteral("KEY_F1")));
        {
            MessageWatcher watcher;
            child<QPushButton>(page(), "ButResetConfing")->click();
            QCOMPARE(watcher.texts.size(), 1);
        }
        QCOMPARE(resets.count(), 1);
        QCOMPARE(resets.at(0).at(0).toString(), configPath());
        QCOMPARE(board()->layerCount(), 3);
        QVERIFY(board()->keyLayer(0)->isEmpty());
        QVERIFY(!board()->keyByName(QStringLiteral("KEY_F1"))->assignment);
        const KeyAssignmentLayers file = QConfigBuildManage_Pro().readKeyAssignments(configPath(), QStringLiteral("PRD1"));
        QCOMPARE(file.size(), 3);
        for (const KeyAssignmentLayer &layer : file)
            QVERIFY(layer.isEmpty());
    }

    // The system page reads each option from the keyboard's cached configuration when shown; a
    // value that matches no item leaves the box on the item it showed for this keyboard.
    void systemPageReads_data()
    {
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("combo");
        QTest::addColumn<int>("index"); // -1: left as it was
        QTest::newRow("sleep 3") << 32 << 3 << "SleepCombox" << 2;
        QTest::newRow("sleep never") << 32 << 255 << "SleepCombox" << 8;
        QTest::newRow("sleep 7") << 32 << 7 << "SleepCombox" << -1;
        QTest::newRow("rate 1") << 9 << 1 << "ReportRateCombox" << 2;
        QTest::newRow("rate 3") << 9 << 3 << "ReportRateCombox" << 0;
        QTest::newRow("rate 9") << 9 << 9 << "ReportRateCombox" << 0;
        QTest::newRow("top speed on") << 11 << 0 << "DebbounceCombox" << 0;
        QTest::newRow("top speed 1") << 11 << 1 << "DebbounceCombox" << -1;
        QTest::newRow("top speed 5") << 11 << 5 << "DebbounceCombox" << 1;
        QTest::newRow("win lock on") << 23 << 1 << "WinLockCombox" << 0;
        QTest::newRow("win lock off") << 23 << 0 << "WinLockCombox" << 1;
        QTest::newRow("win lock 2") << 23 << 2 << "WinLockCombox" << -1;
        QTest::newRow("mac on") << 35 << 2 << "SystimeCombox" << 0;
        QTest::newRow("another value is off") << 35 << 1 << "SystimeCombox" << 1;
    }
    void systemPageReads()
    {
        QFETCH(int, byte);
        QFETCH(int, value);
        QFETCH(QString, combo);
        QFETCH(int, index);
        hub->main->toKeybordEditPage(QStringLiteral("PRD1")); // mode byte 35, Mac 2, Win 0
        QByteArray config(150, '\0');
        config[byte] = char(value);
        currentKeyboard(LinkWired, config);
        // The boxes show this keyboard's earlier values (a value matching no item leaves them so).
        page()->systemPage()->readConfig();
        QComboBox *box = child<QComboBox>(page()->systemPage(), combo.toLatin1().constData());
        box->setCurrentIndex(box->count() == 9 ? 5 : (index == 1 ? 0 : 1));
        const int before = box->currentIndex();
        page()->systemPage()->readConfig();
        QCOMPARE(box->currentIndex(), index < 0 ? before : index);
    }

    // Picking an item patches one byte of the cached configuration and hands the whole image on.
    void systemPageWrites_data()
    {
        QTest::addColumn<QString>("combo");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("value");
        QTest::newRow("never sleep") << "SleepCombox" << 8 << 32 << 255;
        QTest::newRow("90 seconds") << "SleepCombox" << 2 << 32 << 3;
        QTest::newRow("250") << "ReportRateCombox" << 2 << 9 << 1;
        QTest::newRow("500") << "ReportRateCombox" << 1 << 9 << 2;
        QTest::newRow("1000") << "ReportRateCombox" << 0 << 9 << 3;
        QTest::newRow("top speed on") << "DebbounceCombox" << 0 << 11 << 0;
        QTest::newRow("top speed off") << "DebbounceCombox" << 1 << 11 << 2;
        QTest::newRow("win lock on") << "WinLockCombox" << 0 << 23 << 1;
        QTest::newRow("win lock off") << "WinLockCombox" << 1 << 23 << 0;
        QTest::newRow("mac on") << "SystimeCombox" << 0 << 35 << 2;
        QTest::newRow("mac off") << "SystimeCombox" << 1 << 35 << 0;
    }
    void systemPageWrites()
    {
        QFETCH(QString, combo);
        QFETCH(int, index);
        QFETCH(int, byte);
        QFETCH(int, value);
        hub->main->toKeybordEditPage(QStringLiteral("PRD1"));
        QByteArray config(150, '\0');
        config[byte] = char(0x77);
        config[40] = char(0x5a);
        auto record = currentKeyboard(LinkWired, config);
        QSignalSpy sends(page()->systemPage(), &QKeyBoradConfigSet::KeyBoradConfigPramChange);
        QComboBox *box = child<QComboBox>(page()->systemPage(), combo.toLatin1().constData());
        box->setCurrentIndex(index);
        emit box->activated(index);
        QCOMPARE(sends.count(), 1);
        const QByteArray cached = cachedConfig(record);
        QCOMPARE(int(uchar(cached[byte])), value);
        QCOMPARE(int(uchar(cached[40])), 0x5a); // nothing else changes
        QVERIFY(hub->settle());
    }

    // Without a keyboard, or when the layout puts the Mac mode byte outside the configuration
    // data, the page reads and sends nothing for it.
    void systemPageWithoutKeyboard()
    {
        hub->main->toKeybordEditPage(QStringLiteral("PRD1"));
        QKeyBoradConfigSet *system = page()->systemPage();
        QSignalSpy sends(system, &QKeyBoradConfigSet::KeyBoradConfigPramChange);
        system->sleepCombo()->setCurrentIndex(4);
        system->readConfig();
        QCOMPARE(system->sleepCombo()->currentIndex(), 4);
        emit system->sleepCombo()->activated(1);
        QCOMPARE(sends.count(), 0);
        clickView(page(), "ButKeyFour"); // shown without a keyboard
        QCOMPARE(system->sleepCombo()->currentIndex(), 4);

        QVERIFY(system->macModeCombo()->isEnabled());
        makeProduct(QStringLiteral("PRDM"), [](QString &layout) {
            layout.replace(QStringLiteral("<parameterAddrs ios=\"35\""), QStringLiteral("<parameterAddrs ios=\"300\""));
        });
        hub->main->toKeybordEditPage(QStringLiteral("PRDM"));
        QVERIFY(!system->macModeCombo()->isEnabled());
        QCOMPARE(int(hub->api()->modeByteOffset.load()), 35); // the last offset that fitted stays
        hub->main->toKeybordEditPage(QStringLiteral("PRD1"));
        QVERIFY(system->macModeCombo()->isEnabled());
    }

    // The system page's texts in both languages; the combo boxes keep their item counts.
    void systemPageTexts()
    {
        QKeyBoradConfigSet *system = page()->systemPage();
        for (int language : {0, 1}) {
            hub->main->on_setLanuage(uchar(language));
            QCOMPARE(child<QLabel>(system, "SleepLabel")->text(), text(77) + text(161));
            QCOMPARE(child<QLabel>(system, "LockWinInfolabel")->text(), text(326));
            QCOMPARE(system->sleepCombo()->count(), 9);
            QCOMPARE(system->sleepCombo()->itemText(2), QStringLiteral("90") + text(130));
            QCOMPARE(system->sleepCombo()->itemText(8), text(335));
            QCOMPARE(system->topSpeedCombo()->itemText(1), text(98));
            QCOMPARE(system->reportRateCombo()->itemText(2), QStringLiteral("250"));
        }
    }
};

VORTAN_TEST_MAIN(TestKeyboardPage)

#include "tst_keyboardpage.moc"
