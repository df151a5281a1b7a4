#include "../kbdpage/KeyboardPageFixture.h"

#include "device/files/By_KeyBord_Key_Info_toXml.h"
#include "lighting/QLightConfigWIdget.h"
#include "lighting/QMouseLightEditPage.h"
#include "pages/QLStyleMouseTabWidget.h"

#include <QListWidget>

using namespace KeyboardPageFixture;

// Data files damaged with values far out of range, met as a user meets them: the main window at
// its own size, the device's card clicked, the page's views switched. The hub leaves out what does
// not fit, says so in its log and shows the rest (the sanitizer build stops on any overflow).
class TestDamagedDataFiles : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TestInstall> install;

    QString log() const
    {
        QFile f(install->filePath(QStringLiteral("Log.txt")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Replaces the first `from` in the installation's file with `to`.
    void damage(const QString &file, const QByteArray &from, const QByteArray &to)
    {
        QFile f(install->filePath(file));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        f.close();
        const int at = bytes.indexOf(from);
        QVERIFY2(at >= 0, from.constData());
        bytes.replace(at, from.size(), to);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    static void click(QWidget *w)
    {
        QVERIFY(w && w->isVisible());
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
    }

    // The window at 1100 x 904 with a cable PRD1 keyboard and a PRM1 mouse.
    void start(Hub &hub, quint32 &kbd, quint32 &mouse)
    {
        kbd = hub.sim->plug(SimDeviceSetup::kbdCable(product(QStringLiteral("PRD1"))));
        mouse = hub.sim->plug(SimDeviceSetup::mouse(product(QStringLiteral("PRM1"))));
        hub.main.reset(new MainWidget);
        hub.main->resize(Hub::WindowSize);
        hub.main->show();
        QVERIFY(QTest::qWaitForWindowExposed(hub.main.get()));
        QCOMPARE(hub.main->size(), Hub::WindowSize);
    }

    bool openMouse(Hub &hub, quint32 id)
    {
        if (!QTest::qWaitFor([&] { return !hub.api()->deviceCards().value(id).isNull(); }, 10000) || !hub.settle())
            return false;
        QPointer<QKeyLableItem> card = hub.api()->deviceCards().value(id);
        if (!card)
            return false;
        card->on_test();
        return hub.main && hub.main->pageContainer()->currentIndex() == 1;
    }

private slots:
    void init()
    {
        install.reset(new TestSupport::TestInstall);
        QVERIFY(install->isValid());
        QSettings ini(appDirPath() + QStringLiteral("/data.ini"), QSettings::IniFormat);
        ini.setValue(QStringLiteral("system/Languageindex"), 1);
        ini.sync();
        Clock::setScale(0.01);
    }

    void cleanup()
    {
        Clock::setScale(1.0);
        install.reset();
    }

    // A key placed at the int limit is left out of the on-screen keyboard; its neighbours stay and
    // the page's views switch as ever.
    void keyAtTheIntLimit()
    {
        damage(QStringLiteral("Products/PRD1/PRD1_KeyBoed.xml"), "Diypos=\"9\" x=\"66\" y=\"22\" width=\"40\"",
               "Diypos=\"9\" x=\"2147483647\" y=\"22\" width=\"2147483647\"");
        MessageWatcher watcher;
        Hub hub;
        quint32 kbd = 0, mouse = 0;
        start(hub, kbd, mouse);
        QVERIFY(hub.open(kbd));
        QPointer<QLStyleKeybordTabWidget> page = hub.page();
        QVERIFY(!hub.board()->keyByName(QStringLiteral("KEY_F1")));
        QVERIFY(hub.board()->keyByName(QStringLiteral("KEY_F2")));
        for (const char *view : {"ButBora", "ButLight"}) {
            QVERIFY(page);
            click(child<QRadioButton>(page, view));
            QVERIFY(hub.settle());
        }
        QVERIFY(page && child<QRadioButton>(page, "ButLight")->isChecked());
        QVERIFY2(log().contains(QStringLiteral("key KEY_F1 skipped, its rectangle lies out of range")), qPrintable(log()));
    }

    // An effect whose code does not fit the keyboard's one byte (257 would arrive as 1, the fixed-on
    // effect's code) is not offered; each effect the page offers puts its own code in the keyboard.
    void effectCodePastAByte()
    {
        damage(QStringLiteral("Products/PRD1/PRD1_KeyBoed.xml"),
               "NameCode=\"82\" luminance_Speedindex=\"42\" Colour_Index=\"11\" ModelCode=\"2\"",
               "NameCode=\"82\" luminance_Speedindex=\"42\" Colour_Index=\"11\" ModelCode=\"257\"");
        MessageWatcher watcher;
        Hub hub;
        quint32 kbd = 0, mouse = 0;
        start(hub, kbd, mouse);
        QVERIFY(hub.open(kbd));
        QPointer<QLStyleKeybordTabWidget> page = hub.page();
        click(child<QRadioButton>(page, "ButLight"));
        QVERIFY(hub.settle());
        QPointer<QLightConfigWIdget> light = page->lightPage();
        QPointer<QListWidget> list = light->findChild<QListWidget *>(QStringLiteral("LightListWidget"));
        QVERIFY(list && list->isVisible());
        QMap<uchar, KeyEffectRecord> effects;
        By_KeyBord_Key_Info_toXml::KeyLayoutMap map = By_KeyBord_Key_Info_toXml().readKeyboardLayout(
            install->filePath(QStringLiteral("Products/PRD1/PRD1_KeyBoed.xml")), nullptr, nullptr, nullptr, nullptr,
            nullptr, nullptr, &effects, nullptr, nullptr);
        By_KeyBord_Key_Info_toXml::freeKeyLayoutMap(map);
        const int modelByte = 18 - 8; // the byte after Typ_Index 17, in the configuration data
        for (const uchar code : light->effectCodes()) {
            QVERIFY(list && light);
            const int row = light->effectCodes().indexOf(code);
            list->scrollToItem(list->item(row));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                              list->visualItemRect(list->item(row)).center());
            QVERIFY(hub.settle());
            QTRY_VERIFY(hub.main->mMaskGrayLabel->isHidden());
            QCOMPARE(int(uchar(hub.sim->device(kbd)->config().at(modelByte))), int(effects.value(code).ModelCode));
        }
        QVERIFY(light && !light->effectCodes().contains(uchar(82)));
        QVERIFY(light->effectCodes().contains(uchar(83)));
        QVERIFY2(log().contains(QStringLiteral("effect skipped, ModelCode out of range: 257")), qPrintable(log()));
        QCOMPARE(hub.sim->device(kbd)->errors().total(), 0);
    }

    // A DPI colour offset and a lighting zone at the int limit: the mouse's card opens its page with
    // the levels it read, the offset counts as no setting, the zone is left out and the other zone
    // of the mode stays.
    void mouseOffsetsAndZoneAtTheIntLimit()
    {
        damage(QStringLiteral("Products/PRM1/DpiEditConfig.xml"), "Xs=\"12\" Ys=\"22\" Colors=\"32\" CurrntDpi=\"11\"",
               "Xs=\"12\" Ys=\"22\" Colors=\"2147483647\" CurrntDpi=\"11\"");
        damage(QStringLiteral("Products/PRM1/LightModelConfig.xml"), "Rect=\"380,205,40,60\"",
               "Rect=\"2147483647,205,2147483647,60\"");
        MessageWatcher watcher;
        Hub hub;
        quint32 kbd = 0, mouse = 0;
        start(hub, kbd, mouse);
        QVERIFY(openMouse(hub, mouse));
        QPointer<QLStyleMouseTabWidget> page = hub.main->mMouseTabWidget;
        for (const char *view : {"ButDpi", "ButLight"}) {
            QVERIFY(page);
            click(page->findChild<QRadioButton *>(QString::fromLatin1(view)));
            QVERIFY(hub.settle());
        }
        QVERIFY(page && page->lightPage());
        QCOMPARE(page->lightPage()->lightZones().value(182).size(), 1);
        QCOMPARE(page->lightPage()->lightZones().value(184).size(), 2);
        QVERIFY2(log().contains(QStringLiteral("Colors 2147483647 of MouseDPisAddress lies outside any report, ignored")),
                 qPrintable(log()));
        QVERIFY(log().contains(QStringLiteral("a zone with a Rect out of range, left out")));
        QCOMPARE(hub.sim->device(mouse)->errors().total(), 0);
    }

    // A light mode's byte at the int limit (its direction is read from the byte after it): the mode
    // stays in the list without a byte of its own; choosing it and a direction writes nothing of it.
    void mouseLightModeAtTheIntLimit()
    {
        damage(QStringLiteral("Products/PRM1/LightModelConfig.xml"), "180|52@", "180|2147483647@");
        MessageWatcher watcher;
        Hub hub;
        quint32 kbd = 0, mouse = 0;
        start(hub, kbd, mouse);
        QByteArray config = hub.sim->device(mouse)->mouseConfig();
        config[50] = 1; // mode 180 runs
        hub.sim->device(mouse)->setMouseConfig(config);
        QVERIFY(openMouse(hub, mouse));
        QPointer<QLStyleMouseTabWidget> page = hub.main->mMouseTabWidget;
        click(page->findChild<QRadioButton *>(QStringLiteral("ButLight")));
        QVERIFY(hub.settle());
        QPointer<QMouseLightEditPage> light = page->lightPage();
        QVERIFY(light && light->isVisible());
        auto *modes = light->findChild<QListWidget *>(QStringLiteral("listWidget"));
        const QList<QListWidgetItem *> named =
            modes->findItems(languageTableInstance()->codeById(180), Qt::MatchExactly);
        QCOMPARE(named.size(), 1);
        const QByteArray before = hub.sim->device(mouse)->mouseConfig();
        QTest::mouseClick(modes->viewport(), Qt::LeftButton, Qt::NoModifier, modes->visualItemRect(named.first()).center());
        QTRY_VERIFY(hub.main->mMaskGrayLabel->isHidden());
        QVERIFY(light);
        auto *direction = light->findChild<QAbstractButton *>(QStringLiteral("DirectionButton_2"));
        QVERIFY(direction && direction->isVisible());
        click(direction);
        QTRY_VERIFY(hub.main->mMaskGrayLabel->isHidden());
        QCOMPARE(hub.sim->device(mouse)->mouseConfig().mid(51, 40), before.mid(51, 40));
        QVERIFY2(log().contains(QStringLiteral("mode 180 has a MemAddress outside any report, its byte ignored")),
                 qPrintable(log()));
        QCOMPARE(hub.sim->device(mouse)->errors().total(), 0);
    }
};

VORTAN_TEST_MAIN(TestDamagedDataFiles)
#include "tst_damageddatafiles.moc"
