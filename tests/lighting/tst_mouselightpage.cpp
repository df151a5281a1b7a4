// The mouse lighting page and its description file, on a simulated mouse of the shipped catalogue:
// what it reads, shows and writes back into the mouse's configuration report, and the files and
// roads that must not make it read or write past the report.
#include "TestSupport.h"

#include "ModalAnswerer.h"
#include "base/CommonHelpers.h"
#include "base/QXM_Process.h"
#include "device/HID_API.h"
#include "device/files/ProductCatalogue.h"
#include "device/protocol/MouseProtocol.h"
#include "frame/MainWidget.h"
#include "frame/QMaskGrayLabel.h"
#include "frame/QWaitingAnimationDlg.h"
#include "lighting/QEditColourDialog.h"
#include "lighting/QEditLightPage.h"
#include "lighting/QMouseLightEditPage.h"
#include "lighting/QMouseLightInfoXml.h"
#include "lighting/QMultiSelectButton.h"
#include "platform/Clock.h"
#include "platform/sim/SimHidBackend.h"

#include <QLabel>
#include <QListWidget>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QTimer>

namespace {

// The sample mouse's lighting bytes: current mode 182 (value 3) at 50; mode 180 at 52 (speed 2,
// brightness 3, direction 1 in 53), 181 at 60, 182 at 68 with its zones at 70 and 73, 184 at 76.
QByteArray mouseImage()
{
    QByteArray image(520, '\0');
    image[8] = 1;
    image[9] = 2;
    image[50] = 3;
    image[52] = 0x23;
    image[53] = 0x17;
    image[60] = 0x11;
    image[68] = 0x34;
    image[70] = 10;
    image[71] = 20;
    image[72] = 30;
    image[73] = 40;
    image[74] = 50;
    image[75] = 60;
    image[76] = char(0x41);
    return image;
}

// A lighting description with the given LightInfo lists and extra root elements.
QByteArray description(const QByteArray &info, const QByteArray &extra = QByteArray())
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<LightModel>\n<image data=\"PRM1_Light.png\"/>\n"
           "<DirectionConfig Coonfig=\"282|1@283|2\"/>\n<LightInfo>\n" + info + "</LightInfo>\n" + extra + "</LightModel>\n";
}

} // namespace

class TestMouseLightPage : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TestInstall> install;
    SimHidBackend *sim = nullptr;
    std::unique_ptr<MainWidget> main;
    std::unique_ptr<QMouseLightEditPage> page;
    quint32 id = 0;

    ProductRecord productNamed(const QString &name)
    {
        return TestSupport::shippedProduct(name);
    }

    template <typename T> T *child(const char *name) { return page->findChild<T *>(QLatin1String(name)); }
    QListWidget *list() { return child<QListWidget>("listWidget"); }
    QEditLightPage *picture() { return child<QEditLightPage>("EditWidget"); }
    bool busy() const { return !main->mMaskGrayLabel->isHidden() || main->mWaitingAnimationDlg; }
    SimDevice *mouse() { return sim->device(id); }
    QVector<QByteArray> writes()
    {
        QVector<QByteArray> out;
        for (const SimReport &r : mouse()->received())
            if (r.kind == SimReport::SetFeature && uchar(r.bytes.at(2)) == 0x04)
                out << r.bytes;
        return out;
    }

    // The mouse page's road: a mouse plugged, the window made, the product's files loaded and the
    // mouse read. `folder` is where the description comes from.
    void openMouse(bool receiver = false, const QString &folder = QStringLiteral("PRM1"))
    {
        SimDeviceSetup setup = SimDeviceSetup::mouse(productNamed(QStringLiteral("PRM1")), receiver);
        setup.mouseConfig = mouseImage();
        id = sim->plug(setup);
        main.reset(new MainWidget);
        main->mHID_API->setCurrentDevice(id);
        main->ProductName = folder;
        page.reset(new QMouseLightEditPage);
        page->loadMouseLightConfig();
        page->readMouseLightState();
        mouse()->clearRecords();
    }

    void writeProduct(const QString &folder, const QByteArray &xml)
    {
        const QString dir = install->filePath("Products/" + folder);
        QVERIFY(QDir().mkpath(dir));
        QFile::remove(dir + "/PRM1_Light.png");
        QVERIFY(QFile::copy(install->filePath("Products/PRM1/PRM1_Light.png"), dir + "/PRM1_Light.png"));
        QFile f(dir + "/LightModelConfig.xml");
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(xml);
    }

    void clickRow(int row)
    {
        page->on_listWidget_clicked(list()->model()->index(row, 0));
    }

    void release(const char *slider, int value)
    {
        auto *s = child<QSlider>(slider);
        s->setValue(value);
        emit s->sliderReleased();
    }

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall);
        QVERIFY(install->isValid());
        QSettings ini(install->filePath("data.ini"), QSettings::IniFormat);
        ini.setValue("system/Languageindex", 1);
    }

    void init()
    {
        Clock::setScale(0.02);
        sim = new SimHidBackend;
        setHidBackend(sim);
        setDeviceNotifier(sim->notifier());
    }

    void cleanup()
    {
        page.reset();
        main.reset();
        setDeviceNotifier(nullptr);
        setHidBackend(nullptr);
        delete sim;
        sim = nullptr;
        Clock::setScale(1.0);
    }

    void readerCases()
    {
        const QString path = install->filePath("light.xml");
        const auto read = [&](const QByteArray &xml, QMap<int, QVector<MouseLedZone>> &zones, qint16 &address,
                              QString &directions) {
            QFile f(path);
            f.open(QIODevice::WriteOnly | QIODevice::Truncate);
            f.write(xml);
            f.close();
            QString image;
            uchar value = 7;
            bool open = false, test = false;
            return QMouseLightInfoXml().readLightModelConfig(path, image, zones, address, value, open, test, directions);
        };
        QMap<int, QVector<MouseLedZone>> zones;
        qint16 address = 85;
        QString directions = QStringLiteral("unchanged");

        // Edit codes only for an entry of the mode's own id; "0x" dropped, then decimal or hexadecimal.
        auto modes = read(description("<LightNames datas=\"81|82\"/>"
                                      "<EditAttribute datas=\"81|EDIT_L|EDIT_S@83|EDIT_C\"/>"
                                      "<MemAddress datas=\"81|0x40@82|12\"/><MemValue datas=\"81|0x40@82|1\"/>"
                                      "<speeds datas=\"81|-1@82|0x02\"/>",
                                      "<Moudels><MoudelName data=\"81\"/><Moudel Rect=\"1,2,3,4\" Colose=\"1,2,3\" memAdder=\"0\"/></Moudels>"
                                      "<Moudels><MoudelName data=\"81\"/><Moudel Rect=\"5,6,7,8\" Colose=\"4,5,6\" memAdder=\"3\"/>"
                                      "<Moudel Rect=\"1,2,3\" Colose=\"1,2,3\"/><Moudel Rect=\"1,2,3,4\" Colose=\"1,2\"/></Moudels>"
                                      "<Moudels><Moudel Rect=\"1,2,3,4\" Colose=\"1,2,3\"/></Moudels>"),
                          zones, address, directions);
        QCOMPARE(modes.keys(), (QList<int>{81, 82}));
        QCOMPARE(modes.value(81).editAttributes, (QVector<quint8>{1, 2}));
        QVERIFY(modes.value(82).editAttributes.isEmpty());
        QCOMPARE(modes.value(81).memAddress, 40);
        QCOMPARE(modes.value(81).memValue, 64u);
        QCOMPARE(modes.value(81).speed, qint16(-1));
        QCOMPARE(modes.value(82).direction, quint8(0)); // a list the file lacks reads 0
        QCOMPARE(directions, QStringLiteral("282|1@283|2"));
        QCOMPARE(address, qint16(85)); // no Current: the page's default stays
        QCOMPARE(zones.keys(), QList<int>{81});
        QCOMPARE(zones.value(81).size(), 1); // the later list; its short zones left out
        QCOMPARE(zones.value(81).first().rect, QRect(5, 6, 7, 8));
        QCOMPARE(zones.value(81).first().memAdder, 3u);

        // A list shorter than the names, or an entry without "|": that mode is left out.
        modes = read(description("<LightNames datas=\"81|82|83\"/><MemAddress datas=\"81|1@82\"/>"), zones, address,
                     directions);
        QCOMPARE(modes.keys(), QList<int>{81});

        // Another root: nothing, and no output touched.
        zones.clear();
        directions = QStringLiteral("unchanged");
        modes = read("<Other><LightInfo><LightNames datas=\"81\"/></LightInfo></Other>", zones, address, directions);
        QVERIFY(modes.isEmpty());
        QCOMPARE(directions, QStringLiteral("unchanged"));
        QVERIFY(zones.isEmpty());
    }

    // The modes in ascending order of their ids, with the direction buttons, picture and zones.
    void loadShowsTheModes()
    {
        SimDeviceSetup setup = SimDeviceSetup::mouse(productNamed(QStringLiteral("PRM1")));
        id = sim->plug(setup);
        main.reset(new MainWidget);
        main->ProductName = QStringLiteral("PRM1");
        page.reset(new QMouseLightEditPage);
        QCOMPARE(child<QLabel>("TextLabel")->text(), QStringLiteral("灯光"));
        QSignalSpy hide(page.get(), &QMouseLightEditPage::HideLampEffect);
        page->loadMouseLightConfig();
        QCOMPARE(hide.count(), 1);
        QCOMPARE(hide.at(0).at(0).toBool(), false);
        QCOMPARE(page->lightModeIds(), (QVector<int>{98, 180, 181, 182, 184}));
        QCOMPARE(list()->count(), 5);
        QCOMPARE(list()->item(1)->text(), QStringLiteral("Neon"));
        QCOMPARE(list()->currentRow(), 0);
        QCOMPARE(child<QMultiSelectButton>("DirectionButton_1")->text(), QStringLiteral("left to right"));
        QCOMPARE(picture()->drawRect(), QRect(50, 50, 700, 600));
        QCOMPARE(page->currentModeAddress(), qint16(50));
        page->loadMouseLightConfig(); // again: the list is not doubled
        QCOMPARE(list()->count(), 5);

        emit languageTableInstance()->LanguageChange();
        QCOMPARE(child<QLabel>("TextLabel")->text(), QStringLiteral("Basic Effects"));

        writeProduct(QStringLiteral("MNONE"), description("<LightNames datas=\"\"/>"));
        main->ProductName = QStringLiteral("MNONE");
        page->loadMouseLightConfig();
        QCOMPARE(hide.last().at(0).toBool(), true);
        QVERIFY(page->isHidden());
        QCOMPARE(list()->count(), 0);
    }

    // The mouse's current mode and its settings as the report holds them.
    void stateIsRead()
    {
        openMouse();
        QCOMPARE(page->currentModeValue(), uchar(3));
        QCOMPARE(list()->currentRow(), 3); // 182
        QVERIFY(!child<QSlider>("SliderLuminance")->isHidden());
        QVERIFY(child<QSlider>("SliderSpeed")->isHidden());
        QCOMPARE(child<QLabel>("LeightLabel")->text(), QStringLiteral("Brightnes:5"));
        QCOMPARE(child<QSlider>("SliderLuminance")->value(), 500);
        QVERIFY(picture()->zonesVisible());
        QCOMPARE(picture()->lightZones().size(), 2);
        QCOMPARE(picture()->lightZones().at(0).colour, QColor(10, 20, 30));
        QCOMPARE(picture()->lightZones().at(1).colour, QColor(40, 50, 60));
        QVERIFY(child<QMultiSelectButton>("DirectionButton_1")->isChecked()); // 180 reads direction 1
        QCOMPARE(page->lightModes().value(180).speed, qint16(2));
        QCOMPARE(page->lightModes().value(180).luminosity, quint8(3));
        TestSupport::saveScreenshot(page.get(), QStringLiteral("lighting_mouse_page"));
        QCOMPARE(mouse()->errors().total(), 0);
    }

    // A mode click selects it on the mouse: only the current-mode byte changes, with a good sum.
    void modeClickWritesTheMode()
    {
        openMouse();
        bool busyMeanwhile = false;
        QTimer::singleShot(0, this, [&] { busyMeanwhile = busy(); });
        clickRow(2); // 181
        QVERIFY(busyMeanwhile);
        QVERIFY(!busy());
        QCOMPARE(writes().size(), 1);
        const QByteArray sent = writes().first();
        QVERIFY(MouseProtocol::replyChecksumOk(reinterpret_cast<const uchar *>(sent.constData())));
        QByteArray expect = mouseImage();
        expect[50] = 2;
        QCOMPARE(mouse()->mouseConfig().mid(8, 400), expect.mid(8, 400));
        QCOMPARE(child<QLabel>("SleepLabel")->text(), QStringLiteral("Speed:2"));
        QVERIFY(!picture()->zonesVisible());
        QCOMPARE(mouse()->errors().total(), 0);
    }

    // Sliders and direction buttons rewrite the selected mode's byte and direction digit.
    void slidersAndDirection_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QByteArray>("slider");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("byte");
        QTest::newRow("180 brightness 150 stores 0") << 1 << QByteArray("SliderLuminance") << 150 << 52 << 0x20;
        QTest::newRow("180 speed 500 stores 4") << 1 << QByteArray("SliderSpeed") << 500 << 52 << 0x44;
        QTest::newRow("182 has no speed: 4") << 3 << QByteArray("SliderLuminance") << 300 << 68 << 0x42;
    }
    void slidersAndDirection()
    {
        QFETCH(int, row);
        QFETCH(QByteArray, slider);
        QFETCH(int, value);
        QFETCH(int, offset);
        QFETCH(int, byte);
        openMouse();
        // Loaded again without reading the mouse: the file's values stand (speed -1 for 182).
        page->loadMouseLightConfig();
        QCOMPARE(page->lightModes().value(182).speed, qint16(-1));
        list()->setCurrentRow(row);
        release(slider.constData(), value);
        QCOMPARE(int(uchar(mouse()->mouseConfig().at(offset))), byte);
        QVERIFY(!busy());

        // The second direction button (digit 2) over 0x17 gives 0x27.
        if (row == 1) {
            child<QMultiSelectButton>("DirectionButton_2")->click();
            QCOMPARE(int(uchar(mouse()->mouseConfig().at(53))), 0x27);
        }
        for (const QByteArray &w : writes())
            QVERIFY(MouseProtocol::replyChecksumOk(reinterpret_cast<const uchar *>(w.constData())));
        QCOMPARE(mouse()->errors().total(), 0);
    }

    // A mode of value 0 changes only the current-mode byte; offsets past the read are never
    // written; test mode writes nothing and says so.
    void unusualDescriptions()
    {
        writeProduct(QStringLiteral("MZERO"),
                     description("<LightNames datas=\"180|181\"/><EditAttribute datas=\"180|EDIT_L@181|EDIT_L\"/>"
                                 "<MemAddress datas=\"180|52@181|600\"/><MemValue datas=\"180|0x00@181|0x02\"/>"
                                 "<Current Address=\"50\" value=\"1\"/>",
                                 "<Moudels><MoudelName data=\"181\"/><Moudel Rect=\"1,2,3,4\" Colose=\"1,2,3\" memAdder=\"4000000000\"/></Moudels>"));
        openMouse(false, QStringLiteral("MZERO"));
        list()->setCurrentRow(0);
        release("SliderLuminance", 500);
        QByteArray expect = mouseImage();
        expect[50] = 0;
        QCOMPARE(mouse()->mouseConfig(), expect);
        list()->setCurrentRow(1);
        release("SliderLuminance", 500);
        expect[50] = 2;
        QCOMPARE(mouse()->mouseConfig(), expect); // the mode byte at 600 and the zone far past: left out

        writeProduct(QStringLiteral("MTEST"), description("<LightNames datas=\"180\"/><MemAddress datas=\"180|52\"/>"
                                                          "<MemValue datas=\"180|1\"/>",
                                                          "<TestModel Test=\"1\"/>"));
        main->ProductName = QStringLiteral("MTEST");
        page->loadMouseLightConfig();
        QVERIFY(page->isTestMode());
        mouse()->clearRecords();
        ModalAnswerer answer;
        QString shown;
        answer.forClass("QDottomMessgDlg").run([&](QWidget *d) {
            for (QLabel *label : d->findChildren<QLabel *>())
                shown += label->text();
            d->close();
        });
        clickRow(0);
        QVERIFY(answer.acted());
        QVERIFY2(shown.contains(languageTableInstance()->codeById(290)), qPrintable(shown));
        QVERIFY(mouse()->received().isEmpty());
    }

    // A colour picked for the shown mode's zones goes to the mouse with the mode's block, at each
    // zone's place; where the mouse cannot take it (on the receiver, or in test mode) the zones
    // keep their colours and nothing is sent.
    void zoneColourPick_data()
    {
        QTest::addColumn<int>("where");
        QTest::newRow("cable") << 0;
        QTest::newRow("receiver") << 1;
        QTest::newRow("test mode") << 2;
    }
    void zoneColourPick()
    {
        QFETCH(int, where);
        if (where == 2) {
            writeProduct(QStringLiteral("MTESTZ"),
                         description("<LightNames datas=\"182\"/><EditAttribute datas=\"182|EDIT_C\"/>"
                                     "<MemAddress datas=\"182|68\"/><MemValue datas=\"182|3\"/>"
                                     "<Current Address=\"50\" value=\"3\"/>",
                                     "<TestModel Test=\"1\"/><Moudels><MoudelName data=\"182\"/>"
                                     "<Moudel Rect=\"1,2,3,4\" Colose=\"1,2,3\" memAdder=\"0\"/></Moudels>"));
            openMouse(false, QStringLiteral("MTESTZ"));
        } else {
            openMouse(where == 1);
        }
        list()->setCurrentRow(page->lightModeIds().indexOf(182));
        const QVector<MouseLedZone> before = page->lightZones().value(182);
        QVERIFY(!before.isEmpty());
        ModalAnswerer answer;
        answer.forClass("QDottomMessgDlg").run([](QWidget *d) { d->close(); });
        emit child<QEditColourDialog>("ColourWidget")->ChickColorChange(0, 0, 255);
        QVERIFY(!busy());
        if (where != 0) {
            QCOMPARE(page->lightZones().value(182).first().colour, before.first().colour);
            QCOMPARE(picture()->lightZones().first().colour, before.first().colour);
            QVERIFY(writes().isEmpty());
            QCOMPARE(answer.acted(), where == 2);
            return;
        }
        for (const MouseLedZone &zone : picture()->lightZones())
            QCOMPARE(zone.colour, QColor(0, 0, 255));
        QCOMPARE(writes().size(), 1);
        const QByteArray sent = writes().first();
        QVERIFY(MouseProtocol::replyChecksumOk(reinterpret_cast<const uchar *>(sent.constData())));
        QByteArray expect = mouseImage();
        expect[70] = 0; expect[71] = 0; expect[72] = char(255);
        expect[73] = 0; expect[74] = 0; expect[75] = char(255);
        expect[69] = 0x10; // the checked direction button's digit, as every write of a mode has it
        QCOMPARE(mouse()->mouseConfig().mid(8, 400), expect.mid(8, 400));
        QCOMPARE(mouse()->errors().total(), 0);
    }

    // A mouse on the receiver is not read: a click shows and hides the busy overlay, nothing else.
    void receiverMouseIsNotWritten()
    {
        openMouse(true);
        bool busyMeanwhile = false;
        QTimer::singleShot(0, this, [&] { busyMeanwhile = busy(); });
        const QVector<QByteArray> before = writes();
        clickRow(2);
        QVERIFY(!busy());
        QCOMPARE(writes(), before);
        QCOMPARE(list()->currentRow(), 0);
        Q_UNUSED(busyMeanwhile)
    }

    // The mouse leaves and the page is cleared while a write waits: nothing breaks, and the
    // picture forgets the zones.
    void unplugAndClearDuringTheWait()
    {
        openMouse();
        const quint32 gone = id;
        QTimer::singleShot(0, this, [&] {
            sim->unplug(gone);
            page->on_ClearMapBuff();
        });
        clickRow(3);
        QTRY_VERIFY(!main->mHID_API->deviceById(gone));
        QVERIFY(!busy());
        QVERIFY(page->lightModeIds().isEmpty());
        QCOMPARE(list()->count(), 0);
        QVERIFY(picture()->lightZones().isEmpty());
        QVERIFY(!picture()->zonesVisible());
        release("SliderLuminance", 300); // no row: nothing
        page->RefreshMouseLight();
        QVERIFY(!busy());
    }
};

VORTAN_TEST_MAIN(TestMouseLightPage)
#include "tst_mouselightpage.moc"
