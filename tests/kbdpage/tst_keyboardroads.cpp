#include "KeyboardPageFixture.h"

#include "device/KeyMapUpload.h"
#include "device/QKeyBoradMApMange.h"
#include "device/files/ProductDataIni.h"
#include "device/files/QJsonConfing.h"
#include "frame/QLR_PopWidget.h"
#include "lighting/QLightConfigWIdget.h"
#include "macros/MacroStepRecord.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QSettings>
#include <QSignalSpy>

#include <cstdlib>

using namespace KeyboardPageFixture;

// A macro file of `product`, so that keys which name the macro have it to send (a key whose
// macro has no file is refused by the key-map sync).
inline bool writeMacroFile(const QString &product, const QString &name)
{
    QByteArray buffer(1, char(name.toUtf8().size()));
    buffer += name.toUtf8() + QByteArray::fromHex("0000001e8000501e");
    const QVector<uchar> bytes(buffer.begin(), buffer.end());
    return QJsonConfing(appDirPath() + QStringLiteral("/Products/%1/moidefConfig").arg(product))
        .writeMacroFile(name, QJsonConfing::encodeMdfData(bytes), 1, 1);
}

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

} // namespace

// The keyboard page on simulated keyboards, from the card click to what the keyboard receives:
// functions dropped on each layer, one painted key and a painted selection on the cable and
// through the receiver, the system options and the reset; and a keyboard that leaves inside each
// of the page's waits, which loses nothing and hangs nothing.
class TestKeyboardRoads : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TestInstall> install;
    std::unique_ptr<Hub> hub;

    QString configPath(const QString &product) const
    {
        return install->filePath(QStringLiteral("Products/%1/UserConfig/Base.xml").arg(product));
    }
    QByteArray fileBytes(const QString &path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QLStyleKeybordTabWidget *page() const { return hub->page(); }
    QMultifunKeyBoard *board() const { return hub->board(); }
    QMultifunKeyButton *key(const char *name) const { return board()->keyByName(QString::fromLatin1(name)); }

    // Plugs one keyboard of `product` and opens its page; the id of the device.
    quint32 openKeyboard(const QString &product, bool receiver, const QByteArray &config = QByteArray())
    {
        const ProductRecord p = KeyboardPageFixture::product(product);
        SimDeviceSetup setup = receiver ? SimDeviceSetup::kbdReceiver(p, true) : SimDeviceSetup::kbdCable(p);
        if (!config.isEmpty())
            setup.config = config;
        const quint32 id = hub->sim->plug(setup);
        hub->start();
        [&] { QVERIFY(hub->open(id)); }();
        [&] { QVERIFY(hub->settle()); }();
        return id;
    }

    QByteArray keyEntry(quint32 id, int layer, const char *name) const
    {
        return hub->device(id)->keyMap(layer).mid(key(name)->keypos - 8, 4);
    }

    QVector<int> layerWrites(quint32 id) const
    {
        return {hub->device(id)->keyMapWrites(0), hub->device(id)->keyMapWrites(1), hub->device(id)->keyMapWrites(2)};
    }

    // The DIY colour of a key as the keyboard holds it.
    QColor deviceColour(quint32 id, QMultifunKeyButton *k) const
    {
        const QByteArray diy = hub->device(id)->diy();
        const int p = k->Diypos - 8;
        return QColor(uchar(diy[p]), uchar(diy[p + 126]), uchar(diy[p + 252]));
    }

    QColor cachedColour(quint32 id, QMultifunKeyButton *k) const
    {
        uchar *map = hub->api()->deviceById(id)->keyMap()->copyDiyColorMap(520);
        const int p = k->Diypos;
        const QColor c(map[p], map[p + 126], map[p + 252]);
        std::free(map);
        return c;
    }

    // The lighting view in the painting effect with a paint colour.
    void startPainting(const QColor &colour)
    {
        clickView(page(), "ButLight");
        page()->lightPage()->selectLightEffect(97);
        QCOMPARE(int(page()->lightPage()->selectedLightEffect()), 97);
        QVERIFY(board()->paintEnabled);
        QCOMPARE(int(board()->pageMode), 1);
        board()->on_LightColorChange(uchar(colour.red()), uchar(colour.green()), uchar(colour.blue()));
    }

    void dragOnBoard(const QPoint &from, const QPoint &to)
    {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(from), board()->mapToGlobal(from), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(board(), &press);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), board()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(board(), &move);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(to), board()->mapToGlobal(to), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(board(), &release);
    }

    bool busy() const { return !hub->main->mMaskGrayLabel->isHidden() || hub->main->mWaitingAnimationDlg; }

    // The page left for the device list and emptied, the overlay down, nothing counted wrong.
    void expectReleased()
    {
        QTRY_COMPARE(hub->main->pageContainer()->currentIndex(), 0);
        QCOMPARE(board()->keys().size(), 0);
        QCOMPARE(board()->layerCount(), 0);
        QCOMPARE(page()->leftTabs()->count(), 0);
        QTRY_VERIFY(!busy());
    }

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall);
        QVERIFY(install->isValid());
        Clock::setScale(0.05); // the card click's two seconds stay long enough for a read on a busy machine
        setAudioLoopbackFactory([] { return SimAudioLoopback::idle(); });
    }

    void cleanupTestCase()
    {
        setAudioLoopbackFactory(nullptr);
    }

    void init()
    {
        for (const QString &product : {QStringLiteral("PRD1"), QStringLiteral("PRD2")}) {
            QFile::remove(configPath(product));
            QVERIFY(QFile::copy(TestSupport::sourceDataDir() + QStringLiteral("/Products/%1/UserConfig/Base.xml").arg(product),
                                configPath(product)));
            QFile::setPermissions(configPath(product), QFile::ReadOwner | QFile::WriteOwner);
        }
        hub.reset(new Hub);
    }

    void cleanup()
    {
        if (hub)
            QCOMPARE(hub->sim->totalErrors(), 0);
        hub.reset();
        if (QLR_PopWidget *notice = QLR_PopWidget::current())
            delete notice;
    }

    // A card click opens the page on the lighting view with the keyboard's own effect selected.
    void cardOpensThePage_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<bool>("receiver");
        QTest::addColumn<bool>("music");
        QTest::newRow("PRD1 cable") << "PRD1" << false << true;
        QTest::newRow("PRD2 receiver") << "PRD2" << true << false;
        QTest::newRow("PRD3 cable") << "PRD3" << false << true;
        QTest::newRow("PRD4 receiver") << "PRD4" << true << false;
    }
    void cardOpensThePage()
    {
        QFETCH(QString, product);
        QFETCH(bool, receiver);
        QFETCH(bool, music);
        // The keyboard runs effect 90 (model code 8 after the light-mode byte).
        QByteArray config(128, '\0');
        config[17 + 1 - 8] = 8;
        const quint32 id = openKeyboard(product, receiver, config);
        QCOMPARE(hub->main->ProductName, product);
        QVERIFY(board()->keys().size() > 80);
        QCOMPARE(int(board()->pageMode), 1);
        QVERIFY(child<QRadioButton>(page(), "ButLight")->isChecked());
        QCOMPARE(int(hub->api()->deviceById(id)->keyMap()->currentEffectCode()), 90);
        QCOMPARE(int(page()->lightPage()->selectedLightEffect()), 90);
        QCOMPARE(child<QRadioButton>(page(), "ButAudionLight")->isEnabled(), music);
        QVERIFY(!busy());
        // Centred in its area, the notice line 10 pixels below.
        QWidget *area = board()->parentWidget();
        QCOMPARE(board()->x(), (area->width() - board()->width()) / 2);
        QCOMPARE(child<QLabel>(page(), "DispInfoLabel")->y(), board()->y() + board()->height() + 10);
    }

    // A function dropped on a key of each layer is saved and reaches the keyboard: only the layer
    // dropped on, until the standard layer holds an Fn key, which sends every layer.
    void dropsOnEveryLayer_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<bool>("receiver");
        QTest::newRow("cable") << "PRD1" << false;
        QTest::newRow("receiver") << "PRD2" << true;
    }
    void dropsOnEveryLayer()
    {
        QFETCH(QString, product);
        QFETCH(bool, receiver);
        const quint32 id = openKeyboard(product, receiver);
        clickView(page(), "ButBora");
        QCOMPARE(int(board()->pageMode), 0);
        const char *keys[] = {"KEY_F1", "KEY_F2", "KEY_F3"};
        const quint32 codes[] = {0x00010600, 0x00011900, 0x020000cd};
        for (int layer = 0; layer < 3; ++layer) {
            const QVector<int> before = layerWrites(id);
            setLayer(page(), layer);
            dropOn(board(), QString::fromLatin1(keys[layer]), function(QStringLiteral("f%1").arg(layer), codes[layer]));
            QVERIFY(hub->settle());
            QVector<int> expected = before;
            ++expected[layer];
            QCOMPARE(layerWrites(id), expected);
            const quint32 c = codes[layer];
            const char entry[] = {char(c >> 24), char(c >> 16), char(c >> 8), char(c)};
            QCOMPARE(keyEntry(id, layer, keys[layer]), QByteArray(entry, 4));
            const KeyAssignmentLayers file = QConfigBuildManage_Pro().readKeyAssignments(configPath(product), product);
            QCOMPARE(file.size(), 3);
            QCOMPARE(file.at(layer).value(QString::fromLatin1(keys[layer])).text, QStringLiteral("f%1").arg(layer));
        }
        // The Fn key on the standard layer: every layer goes out, each with the Fn entry.
        const QVector<int> before = layerWrites(id);
        setLayer(page(), 0);
        dropOn(board(), QStringLiteral("KEY_CAPSLOCK"), fnKey());
        QVERIFY(hub->settle());
        QCOMPARE(layerWrites(id), QVector<int>({before[0] + 1, before[1] + 1, before[2] + 1}));
        for (int layer = 0; layer < 3; ++layer)
            QCOMPARE(keyEntry(id, layer, "KEY_CAPSLOCK"), hex("0d 00 00 00"));
        QCOMPARE(keyEntry(id, 2, "KEY_F3"), hex("02 00 00 cd")); // the other layers' functions stay
    }

    // One painted key goes by its link: the cable's feature report at once, the receiver's upload
    // with the page waiting under the overlay, nothing to a sleeping keyboard; the cache holds the
    // colour at once, so quick clicks keep each other's colours.
    void paintOneKey_data()
    {
        QTest::addColumn<bool>("receiver");
        QTest::addColumn<bool>("asleep");
        QTest::newRow("cable") << false << false;
        QTest::newRow("receiver") << true << false;
        QTest::newRow("receiver asleep") << true << true;
    }
    void paintOneKey()
    {
        QFETCH(bool, receiver);
        QFETCH(bool, asleep);
        const quint32 id = openKeyboard(receiver ? QStringLiteral("PRD2") : QStringLiteral("PRD1"), receiver);
        startPainting(QColor(200, 10, 20));
        const QColor f1Before = deviceColour(id, key("KEY_F1"));
        if (asleep) {
            hub->device(id)->setOnline(false, false);
            hub->api()->deviceById(id)->link.store(LinkWirelessOffline);
        }
        const int sentBefore = hub->device(id)->received().size();
        QTest::mouseClick(key("KEY_F1"), Qt::LeftButton);
        board()->on_LightColorChange(0, 30, 40);
        QTest::mouseClick(key("KEY_F2"), Qt::LeftButton);
        QTRY_COMPARE(cachedColour(id, key("KEY_F2")), QColor(0, 30, 40));
        QCOMPARE(cachedColour(id, key("KEY_F1")), QColor(200, 10, 20));
        QCOMPARE(key("KEY_F1")->buttonColor(), QColor(200, 10, 20));
        QVERIFY(hub->settle());
        if (asleep) {
            QCOMPARE(hub->device(id)->received().size(), sentBefore);
            QCOMPARE(deviceColour(id, key("KEY_F1")), f1Before);
        } else {
            QTRY_COMPARE(deviceColour(id, key("KEY_F2")), QColor(0, 30, 40));
            QCOMPARE(deviceColour(id, key("KEY_F1")), QColor(200, 10, 20));
            if (!receiver) {
                // One 520-byte report per click, command 6.
                const QVector<SimReport> sent = hub->device(id)->received().mid(sentBefore);
                QCOMPARE(sent.size(), 2);
                QCOMPARE(int(uchar(sent.at(1).bytes[1])), 6);
            }
        }
        QTRY_VERIFY(!busy());
        // Another effect: a click paints nothing.
        page()->lightPage()->selectLightEffect(81);
        key("KEY_F3")->setKeyColor(1, 1, 1, 255);
        QTest::mouseClick(key("KEY_F3"), Qt::LeftButton);
        QCOMPARE(key("KEY_F3")->buttonColor(), QColor(1, 1, 1));
    }

    // A painted selection goes out as the whole DIY map through the report thread.
    void paintASelection_data()
    {
        QTest::addColumn<bool>("receiver");
        QTest::newRow("cable") << false;
        QTest::newRow("receiver") << true;
    }
    void paintASelection()
    {
        QFETCH(bool, receiver);
        const quint32 id = openKeyboard(receiver ? QStringLiteral("PRD2") : QStringLiteral("PRD1"), receiver);
        startPainting(QColor(5, 150, 250));
        const QRect f1 = key("KEY_F1")->geometry();
        const QRect f3 = key("KEY_F3")->geometry();
        dragOnBoard(f1.topLeft() - QPoint(2, 2), f3.center());
        QTRY_VERIFY(!busy());
        QVERIFY(hub->settle());
        for (const char *name : {"KEY_F1", "KEY_F2", "KEY_F3"})
            QCOMPARE(deviceColour(id, key(name)), QColor(5, 150, 250));
        QVERIFY(deviceColour(id, key("KEY_F4")) != QColor(5, 150, 250));
        QCOMPARE(cachedColour(id, key("KEY_F2")), QColor(5, 150, 250));
    }

    // Each system option reaches the keyboard as its configuration block.
    void systemOptions_data()
    {
        QTest::addColumn<bool>("receiver");
        QTest::newRow("cable") << false;
        QTest::newRow("receiver") << true;
    }
    void systemOptions()
    {
        QFETCH(bool, receiver);
        const quint32 id = openKeyboard(receiver ? QStringLiteral("PRD2") : QStringLiteral("PRD1"), receiver);
        clickView(page(), "ButKeyFour");
        QKeyBoradConfigSet *system = page()->systemPage();
        const int ios = hub->api()->modeByteOffset.load();
        const uchar mac = hub->api()->macModeValue.load();
        struct Option
        {
            QComboBox *box;
            int index;
            int byte;
            int value;
        };
        const QList<Option> options = {{system->sleepCombo(), 8, 32, 255},   {system->reportRateCombo(), 2, 9, 1},
                                       {system->topSpeedCombo(), 1, 11, 2}, {system->winLockCombo(), 0, 23, 1},
                                       {system->macModeCombo(), 0, ios, mac}};
        for (const Option &o : options) {
            o.box->setCurrentIndex(o.index);
            emit o.box->activated(o.index);
            QVERIFY(hub->settle());
            QCOMPARE(int(uchar(hub->device(id)->config()[o.byte - 8])), o.value);
        }
        // Shown again, the page reads the same back.
        clickView(page(), "ButSysSet");
        for (const Option &o : options)
            o.box->setCurrentIndex(o.index == 0 ? 1 : 0);
        clickView(page(), "ButKeyFour");
        for (const Option &o : options)
            QCOMPARE(o.box->currentIndex(), o.index);
    }

    // The reset sends the factory images and every layer of the emptied configuration.
    void resetToFactory()
    {
        const quint32 id = openKeyboard(QStringLiteral("PRD1"), false);
        clickView(page(), "ButBora");
        dropOn(board(), QStringLiteral("KEY_F1"), function(QStringLiteral("Copy"), 0x00010600));
        QVERIFY(hub->settle());
        QTRY_VERIFY(!busy()); // the sync's overlay is down before the question puts up its mask
        hub->device(id)->setConfig(QByteArray(128, '\x33'));
        const QVector<int> before = layerWrites(id);
        MessageWatcher watcher;
        page()->on_ButResetConfing_clicked();
        QVERIFY(hub->settle());
        QCOMPARE(watcher.texts, QStringList{text(145)});
        QCOMPARE(layerWrites(id), QVector<int>({before[0] + 1, before[1] + 1, before[2] + 1}));
        QSettings ini(install->filePath(QStringLiteral("Products/PRD1/PRD1_data.ini")), QSettings::IniFormat);
        const QVector<uchar> factory = ProductDataIni::hexImage(ini, QStringLiteral("KeyboradConfig/Config"));
        QCOMPARE(hub->device(id)->config(), QByteArray(reinterpret_cast<const char *>(factory.constData()) + 8, 128));
        QCOMPARE(keyEntry(id, 0, "KEY_F1"), hex("00 00 00 3a")); // the key's own function again
        QTRY_VERIFY(!busy());
    }

    // No upload the page asks for blocks the GUI thread: with the report thread busy on a long key
    // map sync, the page waits for its DIY upload with events and gets its completion.
    void uploadWaitsWithEvents()
    {
        const quint32 id = openKeyboard(QStringLiteral("PRD2"), true);
        QVERIFY(!page()->uploadDiyColorMap(9999)); // no such keyboard: at once
        hub->device(id)->setReplyDelayMs(30);
        clickView(page(), "ButBora");
        dropOn(board(), QStringLiteral("KEY_F1"), function(QStringLiteral("Copy"), 0x00010600));
        int ticks = 0;
        QTimer beat;
        connect(&beat, &QTimer::timeout, [&] { ++ticks; });
        beat.start(5);
        QElapsedTimer wall;
        wall.start();
        QVERIFY(page()->uploadDiyColorMap(id));
        // The GUI kept running while the sync and the upload went on.
        QVERIFY2(ticks >= wall.elapsed() / 5 / 4, qPrintable(QStringLiteral("%1 ticks in %2 ms").arg(ticks).arg(wall.elapsed())));
        QVERIFY(!busy());
    }

    // The keyboard leaves inside the wait of the page's own load: the load stops, the page is
    // empty, the configuration file is untouched.
    void leavesWhileThePageLoads()
    {
        const ProductRecord p = product(QStringLiteral("PRD1"));
        const quint32 id = hub->sim->plug(SimDeviceSetup::kbdCable(p));
        hub->start();
        const QByteArray file = fileBytes(configPath(QStringLiteral("PRD1")));
        bool pulled = false;
        connect(page(), &QLStyleKeybordTabWidget::PageChange, page(), [&](uchar) {
            if (!pulled) {
                pulled = true;
                hub->sim->unplug(id);
            }
        });
        hub->api()->deviceCards().value(id)->on_test();
        QVERIFY(pulled);
        expectReleased();
        QCOMPARE(fileBytes(configPath(QStringLiteral("PRD1"))), file);
    }

    // The keyboard leaves in the middle of a paint upload, of a key map sync, or while the page asks
    // a question: nothing hangs, nothing already saved is lost, nothing is saved for it afterwards.
    void leavesDuringAWrite_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("key upload through the receiver") << "key";
        QTest::newRow("selection upload on the cable") << "selection";
        QTest::newRow("key map sync through the receiver") << "drop";
    }
    void leavesDuringAWrite()
    {
        QFETCH(QString, when);
        const bool receiver = when != QLatin1String("selection");
        const QString product = receiver ? QStringLiteral("PRD2") : QStringLiteral("PRD1");
        const quint32 id = openKeyboard(product, receiver);
        if (when == QLatin1String("drop")) {
            clickView(page(), "ButBora");
            hub->device(id)->unplugAfterReports(3);
            dropOn(board(), QStringLiteral("KEY_F1"), function(QStringLiteral("Copy"), 0x00010600));
            // The file holds the function: the keyboard gets it when it comes back.
            const KeyAssignmentLayers file = QConfigBuildManage_Pro().readKeyAssignments(configPath(product), product);
            QCOMPARE(file.value(0).value(QStringLiteral("KEY_F1")).text, QStringLiteral("Copy"));
        } else {
            startPainting(QColor(9, 9, 9));
            hub->device(id)->unplugAfterReports(1);
            if (when == QLatin1String("key"))
                QTest::mouseClick(key("KEY_F1"), Qt::LeftButton);
            else
                dragOnBoard(key("KEY_F1")->geometry().topLeft() - QPoint(1, 1), key("KEY_F2")->geometry().center());
        }
        expectReleased();
        QVERIFY(hub->settle());
        QVERIFY(!hub->api()->deviceById(id));
    }

    // The keyboard leaves while the confirmed reset is being sent (among the factory images, or
    // among the layers): nothing hangs, the emptied configuration stays, and the keyboard plugged
    // in again opens and takes the next drop.
    void leavesDuringTheReset_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<bool>("receiver");
        QTest::addColumn<int>("after");
        QTest::newRow("cable, first image") << "PRD1" << false << 1;
        QTest::newRow("cable, layers") << "PRD1" << false << 5;
        QTest::newRow("receiver, first image") << "PRD2" << true << 3;
        QTest::newRow("receiver, layers") << "PRD2" << true << 150;
    }
    void leavesDuringTheReset()
    {
        QFETCH(QString, product);
        QFETCH(bool, receiver);
        QFETCH(int, after);
        const quint32 id = openKeyboard(product, receiver);
        clickView(page(), "ButBora");
        dropOn(board(), QStringLiteral("KEY_F1"), function(QStringLiteral("Copy"), 0x00010600));
        QVERIFY(hub->settle());
        QTRY_VERIFY(!busy());
        MessageWatcher watcher;
        hub->device(id)->unplugAfterReports(after);
        page()->on_ButResetConfing_clicked();
        QCOMPARE(watcher.texts.size(), 1);
        expectReleased();
        QVERIFY(hub->settle());
        QVERIFY(!hub->api()->deviceById(id));
        const KeyAssignmentLayers file = QConfigBuildManage_Pro().readKeyAssignments(configPath(product), product);
        QCOMPARE(file.size(), 3);
        QVERIFY(file.at(0).isEmpty());
        // Plugged in again, it opens as usual and takes the next drop.
        const quint32 again = openKeyboard(product, receiver);
        QVERIFY(again != id);
        QCOMPARE(board()->layerCount(), 3);
        QVERIFY(!key("KEY_F1")->assignment);
        clickView(page(), "ButBora");
        dropOn(board(), QStringLiteral("KEY_F2"), function(QStringLiteral("Copy"), 0x00010600));
        QVERIFY(hub->settle());
        QCOMPARE(keyEntry(again, 0, "KEY_F2"), hex("00 01 06 00"));
        QTRY_VERIFY(!busy());
    }

    // The keyboard leaves while a long macro's stream goes out after a drop (before the receiver's
    // last packet, or in the cable's pause before its last chunk report): nothing hangs, the file keeps the macro, and
    // the keyboard plugged in again takes the whole stream at the next drop.
    void leavesDuringTheMacroStream_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<bool>("receiver");
        QTest::newRow("cable") << "PRD1" << false;
        QTest::newRow("receiver") << "PRD2" << true;
    }
    void leavesDuringTheMacroStream()
    {
        QFETCH(QString, product);
        QFETCH(bool, receiver);
        // 150 steps: a stream of two cable chunk reports and some 45 receiver packets.
        QVector<uchar> steps;
        for (int i = 0; i < 75; ++i)
            steps << 0x00 << 0x00 << 0x32 << uchar(0x04 + i % 26) << 0x80 << 0x00 << 0x32 << uchar(0x04 + i % 26);
        const QString name = QStringLiteral("long");
        const MacroBuffer buffer = makeMacroBuffer(name, steps);
        QVERIFY(QJsonConfing(appDirPath() + QStringLiteral("/Products/%1/moidefConfig").arg(product))
                    .writeMacroFile(name, QJsonConfing::encodeMdfData(buffer), 1, 1));
        QVERIFY(writeMacroFile(product, QStringLiteral("m1")));
        const quint32 id = openKeyboard(product, receiver);
        clickView(page(), "ButBora");
        // A first drop, to count the reports a sync with the long macro takes.
        dropOn(board(), QStringLiteral("KEY_F1"), macro(name));
        QVERIFY(hub->settle());
        QTRY_VERIFY(!busy());
        SimDevice *device = hub->device(id);
        const QByteArray stream = QByteArray(reinterpret_cast<const char *>(buffer.constData()), buffer.size());
        QVERIFY(device->macroPayload().contains(stream));
        const int before = device->received().size();
        dropOn(board(), QStringLiteral("KEY_F2"), macro(QStringLiteral("m1")));
        QVERIFY(hub->settle());
        QTRY_VERIFY(!busy());
        const int perSync = device->received().size() - before;
        QVERIFY(perSync >= 3); // a layer and at least two macro reports
        // The third drop: pulled out before the stream's last report.
        device->unplugAfterReports(perSync - 1);
        dropOn(board(), QStringLiteral("KEY_F3"), macro(QStringLiteral("m1")));
        expectReleased();
        QVERIFY(hub->settle());
        QVERIFY(!hub->api()->deviceById(id));
        const KeyAssignmentLayers file = QConfigBuildManage_Pro().readKeyAssignments(configPath(product), product);
        QCOMPARE(file.value(0).value(QStringLiteral("KEY_F3")).text, QStringLiteral("m1"));

        const quint32 again = openKeyboard(product, receiver);
        clickView(page(), "ButBora");
        dropOn(board(), QStringLiteral("KEY_F4"), macro(QStringLiteral("m1")));
        QVERIFY(hub->settle());
        QTRY_VERIFY(!busy());
        QVERIFY(hub->device(again)->macroPayload().contains(stream));
        QCOMPARE(int(uchar(keyEntry(again, 0, "KEY_F3").at(0))), 3);
        QCOMPARE(hub->sim->totalErrors(), 0);
    }

    void leavesDuringAQuestion_data()
    {
        QTest::addColumn<QString>("question");
        QTest::newRow("reset") << "reset";
        QTest::newRow("changed macro") << "macro";
    }
    void leavesDuringAQuestion()
    {
        QFETCH(QString, question);
        QVERIFY(writeMacroFile(QStringLiteral("PRD1"), QStringLiteral("m1")));
        const quint32 id = openKeyboard(QStringLiteral("PRD1"), false);
        clickView(page(), "ButBora");
        dropOn(board(), QStringLiteral("KEY_F1"), macro(QStringLiteral("m1")));
        QVERIFY(hub->settle());
        QTRY_VERIFY(!busy()); // the sync's overlay is down before the question puts up its mask
        const QByteArray file = fileBytes(configPath(QStringLiteral("PRD1")));
        SimDevice *device = hub->device(id);
        const int sent = device->received().size();
        QSignalSpy resets(page(), &QLStyleKeybordTabWidget::ResetKeyboradConfig);
        QSignalSpy syncs(page(), &QLStyleKeybordTabWidget::SetKeyboardKeys);
        MessageWatcher watcher;
        watcher.onShown = [&] {
            hub->sim->unplug(id);
            QTest::qWait(Clock::scaledMs(1500)); // the removal is handled while the question is up
        };
        if (question == QLatin1String("reset"))
            page()->on_ButResetConfing_clicked();
        else
            page()->on_MacroFileChangge(QStringLiteral("m1"));
        QCOMPARE(watcher.texts.size(), 1);
        expectReleased();
        QCOMPARE(resets.count(), 0);
        QCOMPARE(syncs.count(), 0);
        QCOMPARE(fileBytes(configPath(QStringLiteral("PRD1"))), file);
        QCOMPARE(device->received().size(), sent);
    }
};

VORTAN_TEST_MAIN(TestKeyboardRoads)

#include "tst_keyboardroads.moc"
