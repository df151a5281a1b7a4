#include "KeyboardPageFixture.h"

#include "ModalAnswerer.h"
#include "OnShow.h"
#include "SharedWorkersHeld.h"
#include "frame/QCaroonMaskLabel.h"
#include "frame/QAnimationEffectsLable.h"
#include "frame/QLR_PopWidget.h"
#include "frame/TrayIcon.h"
#include "QComandeItem.h"
#include "QConfigList.h"
#include "QConfigListItemBase.h"
#include "QDisplayInformation.h"
#include "frame/QTextAndpictue.h"
#include "QExPandeItem.h"
#include "lighting/QEditColourDialog.h"
#include "device/KeyMapUpload.h"
#include "device/files/By_KeyBord_Key_Info_toXml.h"
#include "device/files/QJsonConfing.h"
#include "device/files/ProductDataIni.h"
#include "lighting/QBaseEffctThread.h"
#include "lighting/QLightConfigWIdget.h"
#include "base/CurrentProduct.h"
#include "platform/EndRequests.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QSettings>
#include <QLineEdit>
#include <QListWidget>
#include <QScopeGuard>
#include <QStyleOptionSlider>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <csignal>

using namespace KeyboardPageFixture;

// The keyboard page as a user meets it: the main window at its own size, pointer input delivered
// to the window (the toolkit finds the widget under the point, grabs it for a drag and sends the
// enter and leave events), and what the simulated keyboards then hold. Every key of every product
// is in sight and takes a click and a dropped function, its own legend too where it does something
// else (on an Fn layer, or while it holds another function); the key popup follows the layer
// shown; a colour picked in the lighting page paints a clicked key and a selection alike, on
// screen and on the keyboard, on the cable and through the receiver, and shows again when the
// lighting view comes back; a selection or a dragged function cut short by minimising the window
// leaves nothing behind; a reset whose file cannot be written leaves the keys as they were, and one
// clicked again while its question is being built is asked and run once; the
// firmware update button, which has no action, looks and acts inactive; the lighting sliders show
// the level the keyboard has, whether the wheel turns over them or a click on the groove is held;
// the effect list moves by clicks only, and after a reset shows the effect the keyboard runs.
// What happens while a question is up, and how it is answered.
enum class UnderTheQuestion { PulledOut, PulledOutInItsBuild, Asleep, Napping, OtherPlugged, OtherPulledOut };
enum class Answer { Yes, No, Return, Escape };

class TestKeyboardWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TestInstall> install;
    std::unique_ptr<Hub> hub;

    QString configPath(const QString &product) const
    {
        return install->filePath(QStringLiteral("Products/%1/UserConfig/Base.xml").arg(product));
    }

    MainWidget *main() const { return hub->main.get(); }
    QLStyleKeybordTabWidget *page() const { return hub->page(); }
    QMultifunKeyBoard *board() const { return hub->board(); }
    QWindow *window() const { return main()->windowHandle(); }

    // ---- pointer input on the window --------------------------------------------------------------

    QPoint inWindow(QWidget *widget, const QPoint &local) const { return widget->mapTo(main(), local); }

    // The pointer moves there: the toolkit's own cursor follows (the function lists drop where it
    // is), and the window gets the move.
    void moveTo(const QPoint &pos)
    {
        QCursor::setPos(window()->mapToGlobal(pos));
        QTest::mouseMove(window(), pos);
    }

    void click(QWidget *widget, Qt::MouseButton button = Qt::LeftButton, QPoint local = QPoint())
    {
        if (local.isNull())
            local = widget->rect().center();
        const QPoint at = inWindow(widget, local);
        moveTo(at);
        QTest::mouseClick(window(), button, Qt::NoModifier, at);
    }

    // Press, a few moves on the way, release.
    void drag(const QPoint &from, const QPoint &to, Qt::MouseButton button = Qt::LeftButton)
    {
        moveTo(from);
        QTest::mousePress(window(), button, Qt::NoModifier, from);
        for (int step = 1; step <= 4; ++step)
            moveTo(from + (to - from) * step / 4);
        QTest::mouseRelease(window(), button, Qt::NoModifier, to);
    }

    // The button comes up over another program's window, as after the hub was minimised during a
    // drag: the hub never hears of it.
    void releaseElsewhere(Qt::MouseButton button)
    {
        QWindow other;
        other.setGeometry(0, 0, 50, 50);
        other.show();
        QTest::mouseRelease(&other, button, Qt::NoModifier, QPoint(25, 25));
    }

    bool busy() const { return !main()->mMaskGrayLabel->isHidden() || main()->mWaitingAnimationDlg; }

    // The window minimised with `button` held (kept so for `heldMs`), the release given to another
    // window, as the window system does once the minimised window lost the pointer, and the window
    // restored, its restore animation over.
    void minimiseReleaseElsewhereAndRestore(Qt::MouseButton button, int heldMs = 0)
    {
        main()->setWindowState(Qt::WindowMinimized);
        QTRY_VERIFY(main()->isMinimized());
        QCoreApplication::processEvents();
        if (heldMs > 0)
            QTest::qWait(heldMs);
        releaseElsewhere(button);
        main()->setWindowState(Qt::WindowNoState);
        main()->show();
        QVERIFY(QTest::qWaitForWindowExposed(main()));
        QTRY_VERIFY(!animationEffectsInstance()->isVisible());
    }

    // ---- opening a keyboard ---------------------------------------------------------------------------

    // Plugs a keyboard of `product`, shows the hub and clicks the keyboard's card.
    quint32 openByClick(const QString &product, bool receiver)
    {
        const ProductRecord p = KeyboardPageFixture::product(product);
        const quint32 id = hub->sim->plug(receiver ? SimDeviceSetup::kbdReceiver(p, true) : SimDeviceSetup::kbdCable(p));
        hub->start();
        [&] { QVERIFY(QTest::qWaitForWindowExposed(main())); }();
        [&] { QCOMPARE(main()->size(), Hub::WindowSize); }();
        clickCard(id);
        return id;
    }

    // Clicks the keyboard's card in the device list and waits until its page is open.
    void clickCard(quint32 id)
    {
        // As Hub::open: a read that outlasted the card's wait on the scaled clock is clicked again.
        for (int attempt = 0; attempt < 3 && main()->pageContainer()->currentIndex() != 2; ++attempt) {
            [&] { QVERIFY(QTest::qWaitFor([&] { return !hub->api()->deviceCards().value(id).isNull(); }, 10000)); }();
            [&] { QVERIFY(hub->settle()); }();
            QKeyLableItem *card = hub->api()->deviceCards().value(id).data();
            if (!card)
                break;
            // Once the device list has come back in sight: till then the click lands on what fades out.
            QPushButton *name = child<QPushButton>(card, "DeviceName");
            const QPoint at = inWindow(name, name->rect().center());
            [&] { QTRY_VERIFY(main()->childAt(at) == name || name->isAncestorOf(main()->childAt(at))); }();
            click(name);
        }
        [&] { QCOMPARE(main()->pageContainer()->currentIndex(), 2); }();
        [&] { QVERIFY(hub->settle()); }();
        [&] { QTRY_VERIFY(!busy()); }();
    }

    // Leaves the page by its exit arrow and clicks the card of `card`'s keyboard inside the rest of
    // the preview that the leaving stopped, at the real pace: the rest is then long enough for the
    // exit's fade (on real time) to end in it, and the card takes the click as a user's.
    void exitAndClickInTheRest(quint32 card)
    {
        Clock::setScale(1.0);
        const auto scaledAgain = qScopeGuard([] { Clock::setScale(0.05); });
        bool clicked = false;
        QTimer clicker;
        clicker.setInterval(5);
        connect(&clicker, &QTimer::timeout, main(), [&] {
            if (caroonMaskInstance())
                return; // the exit's fade takes clicks until it ends
            clicker.stop();
            clicked = true;
            QKeyLableItem *c = hub->api()->deviceCards().value(card).data();
            QVERIFY(c);
            click(child<QPushButton>(c, "DeviceName"));
        });
        const QMetaObject::Connection inTheRest
            = connect(effectThreadInstance(), &QBaseEffctThread::ClearDisp, main(), [&] {
                  if (!clicked && !clicker.isActive() && main()->pageContainer()->currentIndex() == 0)
                      clicker.start();
              });
        const auto unhook = qScopeGuard([&] { disconnect(inTheRest); });
        click(child<QPushButton>(page(), "ButExit"));
        QTRY_VERIFY(clicked);
        QTRY_COMPARE(main()->pageContainer()->currentIndex(), 2);
        QVERIFY(hub->settle());
        QTRY_VERIFY(!busy());
    }

    // A click on the effect's row of the lighting page's list.
    void chooseEffect(int code)
    {
        QLightConfigWIdget *light = page()->lightPage();
        auto *effects = light->findChild<QListWidget *>(QStringLiteral("LightListWidget"));
        const int row = light->effectCodes().indexOf(uchar(code));
        QVERIFY(effects && row >= 0);
        effects->scrollToItem(effects->item(row));
        click(effects->viewport(), Qt::LeftButton, effects->visualItemRect(effects->item(row)).center());
        QVERIFY(hub->settle());
        QTRY_VERIFY(!busy());
        QCOMPARE(int(light->selectedLightEffect()), code);
    }

    // ---- what the keyboard holds -------------------------------------------------------------------

    QColor deviceColour(quint32 id, QMultifunKeyButton *k) const
    {
        const QByteArray diy = hub->device(id)->diy();
        const int p = k->Diypos - 8;
        return QColor(uchar(diy[p]), uchar(diy[p + 126]), uchar(diy[p + 252]));
    }

    QByteArray keyEntry(quint32 id, QMultifunKeyButton *k) const
    {
        return hub->device(id)->keyMap(0).mid(k->keypos - 8, 4);
    }

    // The colour the window shows at the middle of a key.
    QColor onScreen(QMultifunKeyButton *k) const
    {
        return QColor(main()->grab().toImage().pixel(inWindow(k, k->rect().center())));
    }

    // The product's lighting effects, by code, as its key layout file gives them.
    QMap<uchar, KeyEffectRecord> effectsOf(const QString &product) const
    {
        QMap<uchar, KeyEffectRecord> effects;
        QString a, b, c, d, e;
        short typ = 0;
        uchar diy = 0, model = 0;
        auto keys = By_KeyBord_Key_Info_toXml().readKeyboardLayout(
            install->filePath(QStringLiteral("Products/%1/%1_KeyBoed.xml").arg(product)), &a, &b, &c, &d, &e, &typ,
            &effects, &diy, &model);
        By_KeyBord_Key_Info_toXml::freeKeyLayoutMap(keys);
        return effects;
    }

    // A left click on a slider's groove, away from its handle, towards its other end.
    void clickGroove(QSlider *slider, int delayMs = -1)
    {
        QStyleOptionSlider option;
        option.initFrom(slider);
        option.orientation = slider->orientation();
        option.minimum = slider->minimum();
        option.maximum = slider->maximum();
        option.sliderPosition = slider->value();
        option.sliderValue = slider->value();
        const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
        const bool up = slider->value() < slider->maximum();
        const QPoint groove(up ? slider->width() * 3 / 4 : slider->width() / 4, slider->height() / 2);
        QVERIFY(!handle.contains(groove));
        const QPoint at = inWindow(slider, groove);
        moveTo(at);
        QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, at, delayMs);
    }

    // ---- the corner keys -----------------------------------------------------------------------

    // Esc, the last key of the top row and the bottom-right key, as the layout places them.
    QList<QMultifunKeyButton *> cornerKeys() const
    {
        const QVector<QMultifunKeyButton *> &keys = board()->keys();
        QMultifunKeyButton *esc = board()->keyByName(QStringLiteral("KEY_ESC"));
        QMultifunKeyButton *topLast = esc;
        int bottom = 0;
        for (QMultifunKeyButton *k : keys) {
            if (k->layoutRect.y() == esc->layoutRect.y() && k->layoutRect.x() > topLast->layoutRect.x())
                topLast = k;
            bottom = std::max(bottom, k->layoutRect.bottom());
        }
        QMultifunKeyButton *bottomRight = nullptr;
        for (QMultifunKeyButton *k : keys)
            if (k->layoutRect.bottom() == bottom && (!bottomRight || k->layoutRect.x() > bottomRight->layoutRect.x()))
                bottomRight = k;
        return {esc, topLast, bottomRight};
    }

    // The macro list shown with a click on its tab, and its row of that name (null: none).
    QConfigListItemBase *macroRowShown(const QString &name)
    {
        click(page()->mTabButtonGroup->button(2));
        QConfigList *list = page()->leftTabs()->listOfPage(2);
        for (int i = 0; list && i < list->count(); ++i) {
            if (list->rowWidget(i) && list->rowWidget(i)->liftText() == name)
                return list->rowWidget(i);
        }
        return nullptr;
    }

    // A palette function in sight in the first tab of the key view (a group opened when none is).
    QComandeItem *functionInSight()
    {
        QConfigList *list = page()->listPages().value(0);
        if (!list)
            return nullptr;
        const auto visibleRow = [&]() -> QComandeItem * {
            for (QComandeItem *row : list->findChildren<QComandeItem *>())
                if (row->isVisible() && list->viewport()->rect().contains(QRect(row->mapTo(list->viewport(), QPoint()), row->size()))
                    && row->code().size() == 8)
                    return row;
            return nullptr;
        };
        if (QComandeItem *row = visibleRow())
            return row;
        for (QExPandeItem *group : list->findChildren<QExPandeItem *>()) {
            if (!group->isVisible())
                continue;
            click(group);
            if (QComandeItem *row = visibleRow())
                return row;
        }
        return nullptr;
    }

    // A row of the key tab (the palette's single keys) by its caption, scrolled into sight.
    QComandeItem *keyRow(const QString &caption)
    {
        click(child<QAbstractButton>(page(), "Button_1"));
        QConfigList *list = page()->listPages().value(1);
        if (!list)
            return nullptr;
        for (int i = 0; i < list->count(); ++i) {
            auto *row = qobject_cast<QComandeItem *>(list->itemWidget(list->item(i)));
            if (row && row->liftText() == caption) {
                list->scrollToItem(list->item(i));
                return row;
            }
        }
        return nullptr;
    }

    // Drags the "copy" function (00010600) of the command list onto the key of that name.
    void dropCopyOn(const QString &keyName)
    {
        click(child<QAbstractButton>(page(), "Button_0"));
        QPointer<QComandeItem> copy = commandRowInSight(page(), QStringLiteral("00010600"));
        QVERIFY(copy);
        QTRY_VERIFY(copy->isVisible());
        QMultifunKeyButton *k = board()->keyByName(keyName);
        QVERIFY(k);
        drag(inWindow(copy, copy->rect().center()), inWindow(k, k->rect().center()));
    }

    // Opens a keyboard that came back by its card, checks that F1 of the Fn layer shows what the
    // file holds (assigned or not), drops the copy function on F2 of the standard layer and checks
    // the keyboard got it; *fnF1 is what the keyboard then holds on F1 of the Fn layer.
    void changeTheStandardLayerOfOneBack(quint32 again, const QString &product, bool f1Assigned, QByteArray *fnF1)
    {
        QTRY_COMPARE(hub->api()->deviceCards().value(again)->dirpath, product);
        clickCard(again);
        click(child<QRadioButton>(page(), "ButBora"));
        QTRY_COMPARE(int(board()->pageMode), 0);
        pickLayer(1);
        QMultifunKeyButton *f1 = board()->keyByName(QStringLiteral("KEY_F1"));
        const int f1At = f1->keypos - 8;
        const int f2At = board()->keyByName(QStringLiteral("KEY_F2"))->keypos - 8;
        QCOMPARE(bool(f1->assignment), f1Assigned);
        pickLayer(0);
        dropCopyOn(QStringLiteral("KEY_F2"));
        QVERIFY(hub->settle());
        QTRY_VERIFY(!busy());
        QTRY_VERIFY(hub->api()->threadsManage()->isIdle());
        SimDevice *keyboard = hub->device(again);
        QVERIFY(keyboard);
        QCOMPARE(keyboard->keyMap(0).mid(f2At, 4), QByteArray::fromHex("00010600"));
        *fnF1 = keyboard->keyMap(1).mid(f1At, 4);
    }

    // Picks a layer in the layer selector with the pointer: its list opens, the item is clicked.
    void pickLayer(int layer)
    {
        auto *combo = child<QComboBox>(page(), "LevaCombox");
        click(combo);
        QAbstractItemView *list = combo->view();
        QTRY_VERIFY(list->isVisible());
        // The list takes no release that comes right after it opened.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        const QPoint at = list->visualRect(list->model()->index(layer, 0)).center();
        QTest::mouseMove(list->viewport(), at);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTRY_VERIFY(!list->isVisible());
        QCOMPARE(combo->currentIndex(), layer);
    }

    // Drags a row of the function lists onto a key and waits until the keyboard has what follows.
    void dragOnto(QWidget *row, QMultifunKeyButton *k)
    {
        drag(inWindow(row, row->rect().center()), inWindow(k, k->rect().center()));
        QVERIFY(hub->settle());
        QTRY_VERIFY(!busy());
    }

    // The keyboard behind the receiver holds five recorded macros of 150 steps on its keys; a
    // function dropped on another key sends the layer and then the macro stream, 100 ms before
    // each of its 14-byte packets: about half a minute of the hub's clock, all of it on its way
    // when the window goes. The keyboard ends with the whole stream, each key on its own macro.
    void quitDuringALongMacroUpload()
    {
        // At half speed the upload outlasts what the end of the hub used to wait.
        Clock::setScale(0.5);
        const auto normalPace = qScopeGuard([] { Clock::setScale(0.05); });
        const QStringList names = {QStringLiteral("long1"), QStringLiteral("long2"), QStringLiteral("long3"),
                                   QStringLiteral("long4"), QStringLiteral("long5")};
        const QStringList keys = {QStringLiteral("KEY_1"), QStringLiteral("KEY_2"), QStringLiteral("KEY_3"),
                                  QStringLiteral("KEY_4"), QStringLiteral("KEY_5")};
        const auto removeMacros = qScopeGuard([this, names] {
            for (const QString &name : names)
                QFile::remove(install->filePath(QStringLiteral("Products/PRD2/moidefConfig/%1.bin").arg(name)));
        });
        KeyAssignmentLayers layers(3);
        for (int i = 0; i < names.size(); ++i) {
            QVector<uchar> bytes;
            bytes << uchar(names.at(i).size());
            for (QChar c : names.at(i))
                bytes << uchar(c.toLatin1());
            for (int step = 0; step < 75; ++step) // "a" down and up, 10 ms apart
                bytes << 0x00 << 0x00 << 0x0a << 0x04 << 0x80 << 0x00 << 0x0a << 0x04;
            QVERIFY(QJsonConfing(install->filePath(QStringLiteral("Products/PRD2/moidefConfig")))
                        .writeMacroFile(names.at(i), QJsonConfing::encodeMdfData(bytes), 1, 1));
            _KeyValueInfo info = macro(names.at(i));
            info.KeyButtonName = keys.at(i);
            layers[0].insert(keys.at(i), info);
        }
        QVERIFY(QConfigBuildManage_Pro().writeKeyAssignments(configPath(QStringLiteral("PRD2")), layers,
                                                             {QStringLiteral("@1"), QStringLiteral("@2"), QStringLiteral("@3")},
                                                             QStringLiteral("PRD2")));

        const quint32 id = openByClick(QStringLiteral("PRD2"), true);
        click(child<QRadioButton>(page(), "ButBora"));
        QPointer<QComandeItem> row = functionInSight();
        QVERIFY(row);
        QMultifunKeyButton *target = cornerKeys().first();
        QVERIFY(!keys.contains(target->objectName()));
        QVector<int> keypos;
        for (const QString &k : keys)
            keypos << board()->keyByName(k)->keypos;
        SimDevice *device = hub->device(id);
        const int streamsBefore = device->macroWrites();
        drag(inWindow(row, row->rect().center()), inWindow(target, target->rect().center()));
        QTRY_VERIFY(device->keyMapWrites(0) > 0); // the layer is out, the stream on its way
        QVERIFY(!hub->api()->threadsManage()->isIdle());
        hub->main.reset();

        QCOMPARE(device->macroWrites(), streamsBefore + 1);
        const QByteArray payload = device->macroPayload();
        QCOMPARE(payload.size(), names.size() * (4 + 1 + 5 + 150 * 4));
        for (int i = 0; i < keys.size(); ++i) {
            const QByteArray entry = device->keyMap(0).mid(keypos.at(i) - 8, 4);
            QCOMPARE(int(uchar(entry[0])), 3);
            const int index = uchar(entry[3]);
            QVERIFY(index < names.size());
            const int offset = uchar(payload[4 * index]) | uchar(payload[4 * index + 1]) << 8;
            QCOMPARE(payload.mid(offset, 6), QByteArray(1, 5) + names.at(i).toLatin1());
        }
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
        for (const QString &product : {QStringLiteral("PRD1"), QStringLiteral("PRD2"), QStringLiteral("PRD3"),
                                       QStringLiteral("PRD4")}) {
            QDir(configPath(product)).removeRecursively();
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
    }

    void everyProduct_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<bool>("receiver");
        QTest::newRow("PRD1 cable") << "PRD1" << false;
        QTest::newRow("PRD2 receiver") << "PRD2" << true;
        QTest::newRow("PRD3 cable") << "PRD3" << false;
        QTest::newRow("PRD4 receiver") << "PRD4" << true;
    }

    // Every key lies wholly inside the page in sight, with the board centred in its area; a
    // function dragged from the list to each corner key reaches the keyboard on that key.
    void everyKeyInSightTakesADrop_data() { everyProduct_data(); }
    void everyKeyInSightTakesADrop()
    {
        QFETCH(QString, product);
        QFETCH(bool, receiver);
        const quint32 id = openByClick(product, receiver);
        QWidget *area = board()->parentWidget();
        const QRect areaInWindow(inWindow(area, QPoint()), area->size());
        QVERIFY(main()->rect().contains(areaInWindow));
        QVERIFY(board()->keys().size() >= 84);
        // In the key view, where the functions are dropped (in lighting the board's colour
        // surface lies over the keys, which draw nothing there).
        click(child<QRadioButton>(page(), "ButBora"));
        QCOMPARE(int(board()->pageMode), 0);
        for (QMultifunKeyButton *k : board()->keys()) {
            const QRect inSight(inWindow(k, QPoint()), k->size());
            QVERIFY2(areaInWindow.contains(inSight), qPrintable(product + QLatin1Char(' ') + k->objectName()));
            QVERIFY2(k->visibleRegion() == QRegion(k->rect()), qPrintable(product + QLatin1Char(' ') + k->objectName()));
        }
        QCOMPARE(board()->x(), (area->width() - board()->width()) / 2);
        QWidget *notice = child<QLabel>(page(), "DispInfoLabel");
        QCOMPARE(notice->y(), board()->y() + board()->height() + 10);
        QVERIFY(notice->geometry().bottom() <= area->height());
        // A wide window shows the picture at its own size, never larger; back at the window's own
        // size the board fits again.
        const qreal fitted = board()->displayScale();
        QVERIFY(fitted < 1);
        main()->resize(1900, 904);
        QTRY_COMPARE(board()->displayScale(), 1.0);
        QCOMPARE(board()->size(), board()->keyboardImage.size());
        main()->resize(Hub::WindowSize);
        QTRY_COMPARE(board()->displayScale(), fitted);

        for (QMultifunKeyButton *k : cornerKeys()) {
            QPointer<QComandeItem> row = functionInSight();
            QVERIFY(row);
            const QByteArray code = QByteArray::fromHex(row->code().toLatin1());
            QVERIFY(keyEntry(id, k) != code);
            drag(inWindow(row, row->rect().center()), inWindow(k, k->rect().center()));
            QVERIFY(hub->settle());
            QTRY_VERIFY(!busy());
            QCOMPARE(keyEntry(id, k), code);
            QVERIFY2(k->assignment, qPrintable(k->objectName()));
            QCOMPARE(k->assignment->KeyButtonName, k->objectName());
        }
    }

    // A colour picked in the lighting page's colour panel paints with the painted effect: the
    // corner keys by a click each, a row of keys by a selection; the keyboard and the screen show
    // the colour, and a clicked key and a selected one look alike.
    void paintingWithAPickedColour_data() { everyProduct_data(); }
    void paintingWithAPickedColour()
    {
        QFETCH(QString, product);
        QFETCH(bool, receiver);
        const quint32 id = openByClick(product, receiver);
        QLightConfigWIdget *light = page()->lightPage();
        auto *effects = light->findChild<QListWidget *>(QStringLiteral("LightListWidget"));
        const int row = light->effectCodes().indexOf(97);
        QVERIFY(effects && row >= 0);
        effects->scrollToItem(effects->item(row));
        click(effects->viewport(), Qt::LeftButton, effects->visualItemRect(effects->item(row)).center());
        QVERIFY(hub->settle());
        QTRY_VERIFY(!busy());
        QTRY_VERIFY(board()->paintEnabled);
        QCOMPARE(int(light->selectedLightEffect()), 97);

        // The preset green of the backlight's colour panel.
        auto *colours = light->findChild<QEditColourDialog *>(QStringLiteral("ColourWidget_Back"));
        QVERIFY(colours && colours->isColourEditEnabled());
        QAbstractButton *green = child<QAbstractButton>(colours, "BiyColor_4");
        QVERIFY(green->isEnabled() && green->isVisible());
        click(green);
        QTRY_VERIFY(!busy());
        const QColor picked(0, 215, 15);
        QCOMPARE(QColor(board()->paintColor[0], board()->paintColor[1], board()->paintColor[2]), picked);

        const int reportsBefore = hub->device(id)->received().size();
        const QList<QMultifunKeyButton *> corners = cornerKeys();
        for (QMultifunKeyButton *k : corners) {
            QVERIFY(deviceColour(id, k) != picked);
            click(k);
            QVERIFY(hub->settle());
            QTRY_VERIFY(!busy());
            QTRY_COMPARE(deviceColour(id, k), picked);
            QCOMPARE(onScreen(k), picked);
        }
        if (!receiver) {
            // One feature report per click, the DIY write.
            const QVector<SimReport> sent = hub->device(id)->received().mid(reportsBefore);
            QCOMPARE(sent.size(), corners.size());
            for (const SimReport &r : sent)
                QCOMPARE(int(uchar(r.bytes[1])), 6);
        }

        // A selection from the board's margin above F1 to the middle of F3.
        QMultifunKeyButton *f1 = board()->keyByName(QStringLiteral("KEY_F1"));
        QMultifunKeyButton *f3 = board()->keyByName(QStringLiteral("KEY_F3"));
        const QPoint from = inWindow(board(), QPoint(f1->x() + 1, f1->y() / 2));
        QVERIFY(!board()->childAt(board()->mapFrom(main(), from)));
        drag(from, inWindow(f3, f3->rect().center()));
        QVERIFY(hub->settle());
        QTRY_VERIFY(!busy());
        for (const char *name : {"KEY_F1", "KEY_F2", "KEY_F3"}) {
            QMultifunKeyButton *k = board()->keyByName(QString::fromLatin1(name));
            QCOMPARE(deviceColour(id, k), picked);
            QCOMPARE(onScreen(k), picked);
        }
        QVERIFY(deviceColour(id, board()->keyByName(QStringLiteral("KEY_F4"))) != picked);
        QCOMPARE(onScreen(f1), onScreen(corners.first()));
    }

    // A key layout whose DIY description gives a key no entries of its own (no blocks at all, a red
    // past the red block, or the entries of a key listed before it): a selection over it and a
    // click on it leave that key as it was, on screen and on the keyboard, and every other key of
    // the selection gets the colour in its own three bytes, and nothing else changes. (The colour
    // landed in a single byte, or in another key's entries, while the key showed it.)
    void keysWithoutDiyEntriesOfTheirOwnStayUnpainted_data()
    {
        QTest::addColumn<bool>("receiver");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("unpaintable");
        const QString f2 = QStringLiteral("Effectpos=\"14\" Diypos=\"10\"");
        const QString blocks = QStringLiteral("DiyNum=\"126\"");
        const QStringList all{"KEY_F1", "KEY_F2", "KEY_F3"};
        QTest::newRow("no blocks, cable") << false << blocks << "DiyNum=\"0\"" << all;
        QTest::newRow("no blocks, receiver") << true << blocks << "DiyNum=\"0\"" << all;
        QTest::newRow("red at the block's size") << false << f2 << "Effectpos=\"14\" Diypos=\"134\"" << QStringList{"KEY_F2"};
        QTest::newRow("red past the block, receiver") << true << f2 << "Effectpos=\"14\" Diypos=\"200\"" << QStringList{"KEY_F2"};
        QTest::newRow("red of the key before") << false << f2 << "Effectpos=\"14\" Diypos=\"9\"" << QStringList{"KEY_F2"};
    }
    void keysWithoutDiyEntriesOfTheirOwnStayUnpainted()
    {
        QFETCH(bool, receiver);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, unpaintable);
        const QString layout = install->filePath(QStringLiteral("Products/PRD1/PRD1_KeyBoed.xml"));
        QFile file(layout);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray shipped = file.readAll();
        file.close();
        QString edited = QString::fromUtf8(shipped);
        QCOMPARE(edited.count(from), 1);
        edited.replace(from, to);
        const auto restore = qScopeGuard([&] {
            QFile back(layout);
            QVERIFY(back.open(QIODevice::WriteOnly | QIODevice::Truncate));
            back.write(shipped);
        });
        {
            QFile out(layout);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(edited.toUtf8());
        }

        const quint32 id = openByClick(QStringLiteral("PRD1"), receiver);
        chooseEffect(97);
        QTRY_VERIFY(board()->paintEnabled);
        auto *colours = page()->lightPage()->findChild<QEditColourDialog *>(QStringLiteral("ColourWidget_Back"));
        click(child<QAbstractButton>(colours, "BiyColor_4"));
        QTRY_VERIFY(!busy());
        const QColor picked(0, 215, 15);
        QCOMPARE(QColor(board()->paintColor[0], board()->paintColor[1], board()->paintColor[2]), picked);
        const int n = page()->mDiyNum;
        QMultifunKeyButton *f1 = board()->keyByName(QStringLiteral("KEY_F1"));
        QMultifunKeyButton *f2 = board()->keyByName(QStringLiteral("KEY_F2"));
        QMultifunKeyButton *f3 = board()->keyByName(QStringLiteral("KEY_F3"));
        QVERIFY(f1 && f2 && f3);
        QHash<QString, QColor> shownBefore;
        for (QMultifunKeyButton *k : {f1, f2, f3})
            shownBefore.insert(k->objectName(), onScreen(k));
        const QByteArray before = hub->device(id)->diy();

        // A selection from the board's margin above F1 to the middle of F3, then a click on F2.
        const QPoint start = inWindow(board(), QPoint(f1->x() + 1, f1->y() / 2));
        QVERIFY(!board()->childAt(board()->mapFrom(main(), start)));
        drag(start, inWindow(f3, f3->rect().center()));
        QVERIFY(hub->settle());
        QTRY_VERIFY(!busy());
        click(f2);
        QVERIFY(hub->settle());
        QTRY_VERIFY(!busy());

        QByteArray expected = before;
        for (QMultifunKeyButton *k : {f1, f2, f3}) {
            if (unpaintable.contains(k->objectName()))
                continue;
            const int p = k->Diypos - 8; // the simulator's image starts at the map's byte 8
            expected[p] = char(picked.red());
            expected[p + n] = char(picked.green());
            expected[p + 2 * n] = char(picked.blue());
        }
        // Through the receiver the hub reads the map's bytes 8-385 (the shipped layout's three blocks)
        // and writes 8-391: the six bytes after the blocks come back as zeros with every DIY write.
        const int blocks = 3 * 126;
        const QByteArray after = hub->device(id)->diy().left(blocks);
        expected = expected.left(blocks);
        QCOMPARE(after.size(), expected.size());
        for (int i = 0; i < after.size(); ++i)
            QVERIFY2(after.at(i) == expected.at(i), qPrintable(QStringLiteral("DIY byte %1: %2, expected %3")
                                                                   .arg(i + 8)
                                                                   .arg(uchar(after.at(i)))
                                                                   .arg(uchar(expected.at(i)))));
        for (QMultifunKeyButton *k : {f1, f2, f3}) {
            if (unpaintable.contains(k->objectName())) {
                QVERIFY2(k->buttonColor() != picked, qPrintable(k->objectName()));
                QCOMPARE(onScreen(k), shownBefore.value(k->objectName()));
            } else {
                QCOMPARE(onScreen(k), picked);
            }
        }
    }

    // Keys painted with the painted effect show the keyboard's colours again when the lighting view
    // comes back, whether the user went to another view of the page or left the page and clicked
    // the keyboard's card again: as they show after a click on the effect, not a blank board over
    // a lit keyboard.
    void paintedKeysShowAgain_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<bool>("receiver");
        QTest::addColumn<bool>("reopen");
        QTest::addColumn<bool>("sound");
        QTest::newRow("PRD1 cable, another view") << "PRD1" << false << false << true;
        QTest::newRow("PRD1 cable, page opened again") << "PRD1" << false << true << true;
        // Without a sound output the board has no capture to stop, and clears nothing itself.
        QTest::newRow("PRD2 receiver, another view, no sound output") << "PRD2" << true << false << false;
        QTest::newRow("PRD2 receiver, page opened again, no sound output") << "PRD2" << true << true << false;
    }
    void paintedKeysShowAgain()
    {
        QFETCH(QString, product);
        QFETCH(bool, receiver);
        QFETCH(bool, reopen);
        QFETCH(bool, sound);
        if (!sound)
            setAudioLoopbackFactory([] { return SimAudioLoopback::failing(AudioLoopback::NoDevice); });
        const auto restoreSound = qScopeGuard([] { setAudioLoopbackFactory([] { return SimAudioLoopback::idle(); }); });
        const quint32 id = openByClick(product, receiver);
        chooseEffect(97);
        auto *colours = page()->lightPage()->findChild<QEditColourDialog *>(QStringLiteral("ColourWidget_Back"));
        click(child<QAbstractButton>(colours, "BiyColor_4"));
        QTRY_VERIFY(!busy());
        const QColor picked(0, 215, 15);
        const QStringList painted{QStringLiteral("KEY_ESC"), QStringLiteral("KEY_Q"), QStringLiteral("KEY_F5")};
        for (const QString &name : painted) {
            QMultifunKeyButton *k = board()->keyByName(name);
            QVERIFY2(k, qPrintable(name));
            click(k);
            QVERIFY(hub->settle());
            QTRY_VERIFY(!busy());
            QTRY_COMPARE(deviceColour(id, k), picked);
        }
        // The keyboard's colours as a click on the effect shows them.
        chooseEffect(97);
        QHash<QString, QColor> shown;
        for (const QString &name : painted) {
            QMultifunKeyButton *k = board()->keyByName(name);
            QCOMPARE(QColor(k->color[0], k->color[1], k->color[2]), picked);
            shown.insert(name, onScreen(k));
        }
        const QColor unpainted = onScreen(board()->keyByName(QStringLiteral("KEY_W")));
        QVERIFY(shown.value(QStringLiteral("KEY_Q")) != unpainted);

        if (reopen) {
            click(child<QPushButton>(page(), "ButExit"));
            QTRY_COMPARE(main()->pageContainer()->currentIndex(), 0);
            clickCard(id);
        } else {
            click(child<QRadioButton>(page(), "ButBora"));
            QTRY_COMPARE(int(board()->pageMode), 0);
            click(child<QRadioButton>(page(), "ButLight"));
            QTRY_COMPARE(int(board()->pageMode), 1);
        }
        QVERIFY(hub->settle());
        QTRY_VERIFY(!busy());
        QCOMPARE(int(page()->lightPage()->selectedLightEffect()), 97);
        QVERIFY(board()->paintEnabled);
        for (const QString &name : painted) {
            QMultifunKeyButton *k = board()->keyByName(name);
            QTRY_COMPARE(QColor(k->color[0], k->color[1], k->color[2]), picked);
            QTRY_COMPARE(onScreen(k), shown.value(name));
        }
        QCOMPARE(onScreen(board()->keyByName(QStringLiteral("KEY_W"))), unpainted);
    }

    // The painted effect paints with the colour its panel shows: when it is chosen (the keyboard
    // keeps no colour of its own for it), after a pick there, and when it is chosen anew.
    void paintingColourIsThePanels_data() { everyProduct_data(); }
    void paintingColourIsThePanels()
    {
        QFETCH(QString, product);
        QFETCH(bool, receiver);
        const quint32 id = openByClick(product, receiver);
        auto *colours = page()->lightPage()->findChild<QEditColourDialog *>(QStringLiteral("ColourWidget_Back"));
        const auto paintAndCheck = [&](const char *name, const QColor &expected) {
            QCOMPARE(child<QLabel>(colours, "HexLable")->text(), expected.name().toUpper());
            QCOMPARE(colours->currentColour(), expected);
            QMultifunKeyButton *k = board()->keyByName(QString::fromLatin1(name));
            QVERIFY(deviceColour(id, k) != expected);
            click(k);
            QVERIFY(hub->settle());
            QTRY_VERIFY(!busy());
            QTRY_COMPARE(deviceColour(id, k), expected);
            QCOMPARE(onScreen(k), expected);
        };
        chooseEffect(97);
        paintAndCheck("KEY_Q", QColor(255, 255, 255));
        click(child<QAbstractButton>(colours, "BiyColor_4"));
        QTRY_VERIFY(!busy());
        paintAndCheck("KEY_F1", QColor(0, 215, 15));
        chooseEffect(81);
        chooseEffect(97);
        paintAndCheck("KEY_W", QColor(0, 215, 15));
    }

    // The cable keyboard refuses the write of a clicked key's colour. The page may go on showing
    // the key painted, but once left and opened again it shows what the keyboard has: it showed
    // the colour that never arrived, on every opening of the run, and the next selection sent it.
    void aClickedColourTheKeyboardRefused()
    {
        const quint32 id = openByClick(QStringLiteral("PRD1"), false);
        chooseEffect(97);
        auto *colours = page()->lightPage()->findChild<QEditColourDialog *>(QStringLiteral("ColourWidget_Back"));
        click(child<QAbstractButton>(colours, "BiyColor_4"));
        QTRY_VERIFY(!busy());
        const QColor picked(0, 215, 15);
        QMultifunKeyButton *q = board()->keyByName(QStringLiteral("KEY_Q"));
        const QColor kept = deviceColour(id, q);
        QVERIFY(kept != picked);
        const QByteArray diyBefore = hub->device(id)->diy();

        const int readsBefore = hub->device(id)->received().size();
        hub->device(id)->failSetFeature(1);
        click(q);
        QVERIFY(hub->settle());
        QTRY_VERIFY(!busy());
        QCOMPARE(hub->device(id)->diy(), diyBefore);

        click(child<QPushButton>(page(), "ButExit"));
        QTRY_COMPARE(main()->pageContainer()->currentIndex(), 0);
        clickCard(id);
        // Read again: the keyboard's DIY map was asked for once more.
        const QVector<SimReport> since = hub->device(id)->received().mid(readsBefore);
        QVERIFY(std::any_of(since.begin(), since.end(), [](const SimReport &r) { return r.bytes.size() > 1 && uchar(r.bytes.at(1)) == 0x86; }));
        QCOMPARE(int(page()->lightPage()->selectedLightEffect()), 97);
        q = board()->keyByName(QStringLiteral("KEY_Q"));
        QTRY_COMPARE(QColor(q->color[0], q->color[1], q->color[2]), kept);

        // The next selection sends the keyboard's own colour for the key, not the refused one.
        QMultifunKeyButton *f1 = board()->keyByName(QStringLiteral("KEY_F1"));
        drag(inWindow(board(), QPoint(f1->x() + 1, f1->y() / 2)), inWindow(f1, f1->rect().center()));
        QVERIFY(hub->settle());
        QTRY_VERIFY(!busy());
        QCOMPARE(deviceColour(id, f1), picked);
        QCOMPARE(deviceColour(id, q), kept);
    }

    // The music frames the keyboard received.
    int musicFrames(quint32 id) const
    {
        int count = 0;
        if (SimDevice *device = hub->device(id))
            for (const SimReport &r : device->received())
                if (r.bytes.size() > 1 && uchar(r.bytes.at(1)) == 0x08)
                    ++count;
        return count;
    }

    // Music lighting runs on while the music tab is what the lighting view shows: going to the key
    // view stops it, and coming back to the lighting view, still on its music tab, lights the
    // keyboard again.
    void musicComesBackWithTheLightingView()
    {
        setAudioLoopbackFactory([] { return SimAudioLoopback::sine(1000.0); });
        const auto restoreSound = qScopeGuard([] { setAudioLoopbackFactory([] { return SimAudioLoopback::idle(); }); });
        const quint32 id = openByClick(QStringLiteral("PRD1"), false);
        QLightConfigWIdget *light = page()->lightPage();
        click(child<QRadioButton>(page(), "ButAudionLight"));
        QTRY_COMPARE(int(board()->pageMode), 2);
        auto *music = light->findChild<QListWidget *>(QStringLiteral("AudionLightWidget"));
        const int row = light->musicCodes().indexOf(171);
        QVERIFY(music && row >= 0);
        music->scrollToItem(music->item(row));
        click(music->viewport(), Qt::LeftButton, music->visualItemRect(music->item(row)).center());
        QTRY_VERIFY(!busy());
        int frames = musicFrames(id);
        QTRY_VERIFY(musicFrames(id) > frames + 3);

        click(child<QRadioButton>(page(), "ButBora"));
        QTRY_COMPARE(int(board()->pageMode), 0);
        QTRY_VERIFY(!busy());
        QTest::qWait(100);
        frames = musicFrames(id);
        QTest::qWait(200);
        QCOMPARE(musicFrames(id), frames);

        click(child<QRadioButton>(page(), "ButLight"));
        QTRY_VERIFY(!busy());
        QVERIFY(child<QRadioButton>(page(), "ButAudionLight")->isChecked());
        QCOMPARE(music->currentRow(), row);
        QTRY_COMPARE(int(board()->pageMode), 2);
        frames = musicFrames(id);
        QTRY_VERIFY(musicFrames(id) > frames + 3);
    }

    // A click on a music effect's row of the lighting page's list.
    void chooseMusic(int code)
    {
        QLightConfigWIdget *light = page()->lightPage();
        auto *music = light->findChild<QListWidget *>(QStringLiteral("AudionLightWidget"));
        const int row = light->musicCodes().indexOf(uint(code));
        QVERIFY(music && row >= 0);
        music->scrollToItem(music->item(row));
        click(music->viewport(), Qt::LeftButton, music->visualItemRect(music->item(row)).center());
        QTRY_VERIFY(!busy());
    }

    // Back on the music tab after a backlight effect was chosen, the music effect the tab shows
    // chosen lights the keys and the keyboard again. The backlight click handed its own code to the
    // music display, and the tab showed its effect running while nothing lit.
    void musicComesBackAfterABacklightChoice_data()
    {
        QTest::addColumn<int>("music");
        QTest::newRow("Light_Field_Change") << 171;
        QTest::newRow("Dazzling_rock") << 169;
    }
    void musicComesBackAfterABacklightChoice()
    {
        QFETCH(int, music);
        setAudioLoopbackFactory([] { return SimAudioLoopback::sine(1000.0); });
        const auto restoreSound = qScopeGuard([] { setAudioLoopbackFactory([] { return SimAudioLoopback::idle(); }); });
        const quint32 id = openByClick(QStringLiteral("PRD1"), false);
        click(child<QRadioButton>(page(), "ButAudionLight"));
        QTRY_COMPARE(int(board()->pageMode), 2);
        chooseMusic(music);
        int frames = musicFrames(id);
        QTRY_VERIFY(musicFrames(id) > frames + 3);

        click(child<QRadioButton>(page(), "ButBaseLight"));
        QTRY_COMPARE(int(board()->pageMode), 1);
        chooseEffect(81);
        click(child<QRadioButton>(page(), "ButAudionLight"));
        QTRY_COMPARE(int(board()->pageMode), 2);
        QTRY_VERIFY(!busy());
        QLightConfigWIdget *light = page()->lightPage();
        const int row = light->findChild<QListWidget *>(QStringLiteral("AudionLightWidget"))->currentRow();
        QCOMPARE(int(light->musicCodes().value(row)), music);
        frames = musicFrames(id);
        QTRY_VERIFY(musicFrames(id) > frames + 3);
        // (Dazzling_rock draws this steady tone dark: its frames are what shows it runs.)
        if (music == 171)
            QTRY_VERIFY(musicLitKeys() > 0);
    }

    // The keyboard leaves while the music tab waits with a multicolour click or a slider release:
    // the hub goes on to the device list, the next keyboard's music tab shows no effect chosen and
    // none runs on it, and a click on one lights it.
    void keyboardLeavesUnderTheMusicSettings_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("multicolour") << "MColorButton";
        QTest::newRow("smoothing slider") << "Audio_Slider_Smoot";
    }
    void keyboardLeavesUnderTheMusicSettings()
    {
        QFETCH(QString, control);
        setAudioLoopbackFactory([] { return SimAudioLoopback::sine(1000.0); });
        const auto restoreSound = qScopeGuard([] { setAudioLoopbackFactory([] { return SimAudioLoopback::idle(); }); });
        const quint32 id = openByClick(QStringLiteral("PRD1"), false);
        click(child<QRadioButton>(page(), "ButAudionLight"));
        QTRY_COMPARE(int(board()->pageMode), 2);
        chooseMusic(171);
        QTRY_VERIFY(musicFrames(id) > 3);

        QLightConfigWIdget *light = page()->lightPage();
        auto *multi = child<QAbstractButton>(light->findChild<QEditColourDialog *>(QStringLiteral("ColourWidget_Audion")),
                                             "MColorButton");
        auto *smooth = child<QSlider>(light, "Audio_Slider_Smoot");
        const bool multiBefore = multi->isChecked();
        const int smoothBefore = smooth->value();
        // Unplugged from the event loop of the change's first wait, once the busy overlay shows.
        bool unplugged = false;
        OnShow inside(main()->mMaskGrayLabel, [&] {
            unplugged = true;
            hub->sim->unplug(id);
        });
        if (control == QLatin1String("MColorButton"))
            click(multi);
        else
            clickGroove(smooth);
        QTRY_VERIFY(unplugged);
        QVERIFY(multi->isChecked() != multiBefore || smooth->value() != smoothBefore);
        QTRY_VERIFY(hub->api()->deviceCards().value(id).isNull());
        QTRY_COMPARE(main()->pageContainer()->currentIndex(), 0);
        QTRY_VERIFY(!busy());

        const quint32 next = hub->sim->plug(SimDeviceSetup::kbdCable(product(QStringLiteral("PRD3"))));
        clickCard(next);
        click(child<QRadioButton>(page(), "ButAudionLight"));
        QTRY_COMPARE(int(board()->pageMode), 2);
        QTRY_VERIFY(!busy());
        QCOMPARE(light->findChild<QListWidget *>(QStringLiteral("AudionLightWidget"))->currentRow(), -1);
        QTest::qWait(400);
        QCOMPARE(musicFrames(next), 0);
        chooseMusic(171);
        QTRY_VERIFY(musicFrames(next) > 3);
    }

    // Keys the music display lights.
    int musicLitKeys() const
    {
        int lit = 0;
        for (const QMultifunKeyButton *k : board()->keys())
            if (k->color[3] != 0 && (k->color[0] || k->color[1] || k->color[2]))
                ++lit;
        return lit;
    }

    // Back on a keyboard page, the music list shows no effect chosen, and none runs until one is
    // clicked: for the same keyboard opened again and for another product's. The effect of the last
    // page went on when it needed no key groups (Light_Field_Change): it lit the keys and the
    // keyboard in that page's colour, and a colour picked then showed there but was kept nowhere.
    void musicWaitsForAChoiceOnAReopenedPage_data()
    {
        QTest::addColumn<QString>("next");
        QTest::newRow("same keyboard") << QString();
        QTest::newRow("another product") << QStringLiteral("PRD3");
    }
    void musicWaitsForAChoiceOnAReopenedPage()
    {
        QFETCH(QString, next);
        setAudioLoopbackFactory([] { return SimAudioLoopback::sine(1000.0); });
        const auto restoreSound = qScopeGuard([] { setAudioLoopbackFactory([] { return SimAudioLoopback::idle(); }); });
        quint32 id = openByClick(QStringLiteral("PRD1"), false);
        click(child<QRadioButton>(page(), "ButAudionLight"));
        QTRY_COMPARE(int(board()->pageMode), 2);
        chooseMusic(171);
        int frames = musicFrames(id);
        QTRY_VERIFY(musicFrames(id) > frames + 3);

        click(child<QPushButton>(page(), "ButExit"));
        QTRY_COMPARE(main()->pageContainer()->currentIndex(), 0);
        if (!next.isEmpty())
            id = hub->sim->plug(SimDeviceSetup::kbdCable(KeyboardPageFixture::product(next)));
        clickCard(id);
        QCOMPARE(currentProductName(), next.isEmpty() ? QStringLiteral("PRD1") : next);
        click(child<QRadioButton>(page(), "ButAudionLight"));
        QTRY_COMPARE(int(board()->pageMode), 2);
        QTRY_VERIFY(!busy());
        QLightConfigWIdget *light = page()->lightPage();
        QCOMPARE(light->findChild<QListWidget *>(QStringLiteral("AudionLightWidget"))->currentRow(), -1);
        QTest::qWait(150);
        frames = musicFrames(id);
        QTest::qWait(400);
        QCOMPARE(musicFrames(id), frames);
        QCOMPARE(musicLitKeys(), 0);

        // A colour picked with no effect chosen lights nothing.
        auto *colours = light->findChild<QEditColourDialog *>(QStringLiteral("ColourWidget_Audion"));
        click(child<QAbstractButton>(colours, "BiyColor_4"), Qt::LeftButton, QPoint(5, 5));
        QTRY_VERIFY(!busy());
        QTest::qWait(400);
        QCOMPARE(musicFrames(id), frames);
        QCOMPARE(musicLitKeys(), 0);

        // The effect clicked runs with its own colour.
        chooseMusic(171);
        QTRY_VERIFY(musicFrames(id) > frames + 3);
        QTRY_VERIFY(musicLitKeys() > 0);
    }

    // Back on a keyboard page, the music tab with no effect chosen shows its panel as before any
    // choice: after the "off" row the gain and smoothing rows stayed hidden and the colour greyed,
    // and the colour, multicolour and gain of the effect chosen before it stayed on show.
    void musicPanelStartsAfreshOnAReopenedPage_data()
    {
        QTest::addColumn<QString>("next");
        QTest::newRow("same keyboard") << QString();
        QTest::newRow("another product") << QStringLiteral("PRD3");
    }
    void musicPanelStartsAfreshOnAReopenedPage()
    {
        QFETCH(QString, next);
        quint32 id = openByClick(QStringLiteral("PRD1"), false);
        click(child<QRadioButton>(page(), "ButAudionLight"));
        QTRY_COMPARE(int(board()->pageMode), 2);
        QLightConfigWIdget *light = page()->lightPage();
        auto *colours = light->findChild<QEditColourDialog *>(QStringLiteral("ColourWidget_Audion"));
        auto *multi = child<QAbstractButton>(colours, "MColorButton");
        auto *gain = child<QSlider>(light, "Audin_Gian_Slider");
        auto *smooth = child<QSlider>(light, "Audio_Slider_Smoot");
        chooseMusic(171);
        // Earlier roads of this program may have saved other values for the effect.
        const bool multiBefore = multi->isChecked();
        click(child<QAbstractButton>(colours, "BiyColor_4"), Qt::LeftButton, QPoint(5, 5));
        QTRY_VERIFY(!busy());
        QCOMPARE(colours->currentColour(), QColor(0, 215, 15));
        click(multi);
        QTRY_VERIFY(!busy());
        QCOMPARE(multi->isChecked(), !multiBefore);
        clickGroove(gain);
        QTRY_VERIFY(!busy());
        QVERIFY(gain->value() > 0);
        chooseMusic(98);
        QVERIFY(!gain->isVisible());
        QVERIFY(!colours->isColourEditEnabled());

        click(child<QPushButton>(page(), "ButExit"));
        QTRY_COMPARE(main()->pageContainer()->currentIndex(), 0);
        QTRY_VERIFY(!busy());
        if (!next.isEmpty())
            id = hub->sim->plug(SimDeviceSetup::kbdCable(KeyboardPageFixture::product(next)));
        clickCard(id);
        click(child<QRadioButton>(page(), "ButAudionLight"));
        QTRY_COMPARE(int(board()->pageMode), 2);
        QTRY_VERIFY(!busy());
        QCOMPARE(light->findChild<QListWidget *>(QStringLiteral("AudionLightWidget"))->currentRow(), -1);
        for (const char *name : {"Audin_Gian_Slider", "Audion_light_Speed", "Audin_Gian_Value", "Audio_light_Lumin",
                                 "Audio_Slider_Smoot", "Audio_Smoot_Value"})
            QVERIFY2(child<QWidget>(light, name)->isVisible(), name);
        QVERIFY(colours->isColourEditEnabled());
        QCOMPARE(gain->value(), 0);
        QCOMPARE(smooth->value(), 0);
        QVERIFY(!multi->isChecked());
        QCOMPARE(colours->currentColour(), QColor(255, 0, 0));

        // A row clicked loads its own values: on the same keyboard those saved before "off".
        if (next.isEmpty()) {
            chooseMusic(171);
            QCOMPARE(multi->isChecked(), !multiBefore);
            QCOMPARE(colours->currentColour(), QColor(0, 215, 15));
        }
    }

    // Keys the preview lights (alpha above 0).
    int previewLitKeys() const
    {
        int lit = 0;
        for (const QMultifunKeyButton *k : board()->keys())
            if (k->color[3] != 0 && (k->color[0] || k->color[1] || k->color[2]))
                ++lit;
        return lit;
    }

    // Back from the music tab to the backlight tab, the keys show the chosen effect again: its
    // preview, or the painted colours.
    void backlightComesBackAfterMusic_data()
    {
        QTest::addColumn<int>("effect");
        QTest::newRow("fixed on") << 81;
        QTest::newRow("painted") << 97;
    }
    void backlightComesBackAfterMusic()
    {
        QFETCH(int, effect);
        openByClick(QStringLiteral("PRD1"), false);
        chooseEffect(effect);
        if (effect == 97) {
            click(board()->keyByName(QStringLiteral("KEY_Q")));
            QVERIFY(hub->settle());
            QTRY_VERIFY(!busy());
            chooseEffect(97);
        }
        QTRY_VERIFY(previewLitKeys() > 0);
        const int lit = previewLitKeys();
        click(child<QRadioButton>(page(), "ButAudionLight"));
        QTRY_COMPARE(int(board()->pageMode), 2);
        QTRY_VERIFY(!busy());
        QTRY_COMPARE(previewLitKeys(), 0);
        click(child<QRadioButton>(page(), "ButBaseLight"));
        QTRY_COMPARE(int(board()->pageMode), 1);
        QTRY_VERIFY(!busy());
        QCOMPARE(int(page()->lightPage()->selectedLightEffect()), effect);
        QTRY_COMPARE(previewLitKeys(), lit);
    }

    // A layout whose key at F2's place repeats F1's name, key-map entry or light offset: that key
    // is left out. Kept, a function dropped on it went to F1 (or, through the shared entry, F1
    // did it on the keyboard while the screen showed F1's own), and F1 never lit up.
    void aKeyRepeatingAnothersIsLeftOut_data()
    {
        QTest::addColumn<QString>("shipped");
        QTest::addColumn<QString>("damaged");
        QTest::newRow("name") << "KeyName=\"KEY_F2\"" << "KeyName=\"KEY_F1\"";
        QTest::newRow("key-map entry") << "keypos=\"16\"" << "keypos=\"12\"";
        QTest::newRow("light offset") << "Effectpos=\"14\"" << "Effectpos=\"11\"";
    }
    void aKeyRepeatingAnothersIsLeftOut()
    {
        QFETCH(QString, shipped);
        QFETCH(QString, damaged);
        const QString layout = install->filePath(QStringLiteral("Products/PRD1/PRD1_KeyBoed.xml"));
        QFile file(layout);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray original = file.readAll();
        file.close();
        const auto restore = qScopeGuard([&] {
            QFile back(layout);
            QVERIFY(back.open(QIODevice::WriteOnly | QIODevice::Truncate));
            back.write(original);
        });
        QStringList lines = QString::fromUtf8(original).split(QLatin1Char('\n'));
        bool edited = false;
        for (QString &line : lines) {
            if (line.contains(QLatin1String("KeyName=\"KEY_F2\"")) && line.contains(shipped)) {
                line.replace(shipped, damaged);
                edited = true;
            }
        }
        QVERIFY(edited);
        {
            QFile out(layout);
            QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(lines.join(QLatin1Char('\n')).toUtf8());
        }

        const quint32 id = openByClick(QStringLiteral("PRD1"), false);
        // Every key in sight lights up.
        QCOMPARE(board()->keyLightOffsets().size(), board()->keys().size());
        click(child<QRadioButton>(page(), "ButBora"));
        QCOMPARE(int(board()->pageMode), 0);
        const QRect f1(66, 22, 40, 40), f2(110, 22, 40, 40);
        int dropped = 0;
        for (QMultifunKeyButton *k : board()->keys()) {
            if (k->layoutRect != f1 && k->layoutRect != f2)
                continue;
            QPointer<QComandeItem> row = functionInSight();
            QVERIFY(row);
            const QByteArray code = QByteArray::fromHex(row->code().toLatin1());
            drag(inWindow(row, row->rect().center()), inWindow(k, k->rect().center()));
            QVERIFY(hub->settle());
            QTRY_VERIFY(!busy());
            ++dropped;
            // The key dropped on does the function, and every key that shows its own does that.
            QCOMPARE(keyEntry(id, k), code);
            QCOMPARE(k->assignment ? k->assignment->KeyButtonName : QString(), k->objectName());
            for (QMultifunKeyButton *other : board()->keys()) {
                if (other->assignment)
                    continue;
                const QVector<uchar> own = KeyMapUpload::keyValueBytes(other->KeyValue);
                QVERIFY2(keyEntry(id, other) == QByteArray(reinterpret_cast<const char *>(own.constData()), 4),
                         qPrintable(other->objectName()));
            }
        }
        QCOMPARE(dropped, 1);
    }

    // F2 of the installed PRD1 layout moved to another key-map entry; the original comes back at
    // the end of the test that asked.
    QByteArray moveF2(const QString &keypos)
    {
        const QString layout = install->filePath(QStringLiteral("Products/PRD1/PRD1_KeyBoed.xml"));
        QFile file(layout);
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray();
        const QByteArray original = file.readAll();
        file.close();
        QStringList lines = QString::fromUtf8(original).split(QLatin1Char('\n'));
        int edited = 0;
        for (QString &line : lines) {
            if (line.contains(QLatin1String("KeyName=\"KEY_F2\"")) && line.contains(QLatin1String("keypos=\"16\""))) {
                line.replace(QLatin1String("keypos=\"16\""), QStringLiteral("keypos=\"%1\"").arg(keypos));
                ++edited;
            }
        }
        QFile out(layout);
        if (edited != 1 || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QByteArray();
        out.write(lines.join(QLatin1Char('\n')).toUtf8());
        return original;
    }

    // F2 on a key-map entry that is not its own: F1's, part of F1's, the bytes 00 00 5A A5 that
    // close every layer sent, or past the layer. On F1's entry, wholly or in part, F2 is left out,
    // and its default no longer overwrites F1's: after any drop on the standard layer the keyboard's
    // F1 did F2 (or nothing) while the screen showed F1's own legend. Without an entry, F2 shows
    // and lights but takes no function: the drop was saved and told a success while the keyboard
    // got nothing (or the closing bytes in its place).
    void keysWithoutAnEntryOfTheirOwn_data()
    {
        QTest::addColumn<QString>("keypos");
        QTest::addColumn<bool>("shown");
        QTest::newRow("F1's entry") << "12" << false;
        QTest::newRow("part of F1's entry") << "14" << false;
        QTest::newRow("the layer's closing bytes") << "516" << true;
        QTest::newRow("past the layer") << "600" << true;
    }
    void keysWithoutAnEntryOfTheirOwn()
    {
        QFETCH(QString, keypos);
        QFETCH(bool, shown);
        const QByteArray original = moveF2(keypos);
        QVERIFY(!original.isEmpty());
        const auto restore = qScopeGuard([&] {
            QFile back(install->filePath(QStringLiteral("Products/PRD1/PRD1_KeyBoed.xml")));
            QVERIFY(back.open(QIODevice::WriteOnly | QIODevice::Truncate));
            back.write(original);
        });

        const quint32 id = openByClick(QStringLiteral("PRD1"), false);
        click(child<QRadioButton>(page(), "ButBora"));
        QCOMPARE(int(board()->pageMode), 0);
        QPointer<QMultifunKeyButton> f2 = board()->keyByName(QStringLiteral("KEY_F2"));
        QCOMPARE(!f2.isNull(), shown);
        SimDevice *device = hub->device(id);

        // A function dropped on Esc sends the standard layer: every other key in sight with an entry
        // does on the keyboard what its legend says.
        QMultifunKeyButton *esc = board()->keyByName(QStringLiteral("KEY_ESC"));
        QPointer<QComandeItem> row = functionInSight();
        QVERIFY(row);
        const QByteArray code = QByteArray::fromHex(row->code().toLatin1());
        const int writes = device->keyMapWrites(0);
        dragOnto(row, esc);
        QCOMPARE(device->keyMapWrites(0), writes + 1);
        QCOMPARE(keyEntry(id, esc), code);
        for (QMultifunKeyButton *k : board()->keys()) {
            if (k == esc || k->keypos + 4 > 516)
                continue;
            const QVector<uchar> own = KeyMapUpload::keyValueBytes(k->KeyValue);
            QVERIFY2(keyEntry(id, k) == QByteArray(reinterpret_cast<const char *>(own.constData()), 4),
                     qPrintable(k->objectName()));
        }
        QVERIFY(!board()->keyByName(QStringLiteral("KEY_F1"))->assignment);
        if (!shown)
            return;

        // F2 takes no function: nothing is saved or sent for it.
        row = functionInSight();
        QVERIFY(row);
        dragOnto(row, f2);
        QVERIFY(f2);
        QVERIFY(!f2->assignment);
        QVERIFY(!board()->keyLayer(0)->contains(QStringLiteral("KEY_F2")));
        QCOMPARE(device->keyMapWrites(0), writes + 1);
        const KeyAssignmentLayers file = QConfigBuildManage_Pro().readKeyAssignments(configPath(QStringLiteral("PRD1")),
                                                                                     QStringLiteral("PRD1"));
        QVERIFY(!file.isEmpty());
        QVERIFY(!file.at(0).contains(QStringLiteral("KEY_F2")));
        QVERIFY(file.at(0).contains(QStringLiteral("KEY_ESC")));
    }

    // The keyboard leaves inside the wait of the way back from the music tab: the hub goes on, shows
    // the device list, and restarts no preview of the keyboard that has gone.
    void keyboardLeavesOnTheWayBackFromMusic()
    {
        const quint32 id = openByClick(QStringLiteral("PRD1"), false);
        chooseEffect(81);
        click(child<QRadioButton>(page(), "ButAudionLight"));
        QTRY_COMPARE(int(board()->pageMode), 2);
        QTRY_VERIFY(!busy());
        QSignalSpy changes(page()->lightPage(), &QLightConfigWIdget::ChangLightModel);
        // Fires inside the first wait of the click's handling.
        QTimer::singleShot(0, this, [&] { hub->sim->unplug(id); });
        click(child<QRadioButton>(page(), "ButBaseLight"));
        QTRY_VERIFY(hub->api()->deviceCards().value(id).isNull());
        QTRY_COMPARE(main()->pageContainer()->currentIndex(), 0);
        QTRY_VERIFY(!busy());
        for (const QList<QVariant> &change : qAsConst(changes))
            QCOMPARE(change.at(0).toInt(), 98); // only the preview's "off" of the page that hid
        QCOMPARE(effectThreadInstance()->isPreviewing(), false);
    }

    // The keyboard leaves while the lighting view comes back with the painted effect, inside the
    // preview's restart: the hub goes on, and the next keyboard's page opens as usual.
    void paintedKeysWhenTheKeyboardLeaves()
    {
        const quint32 id = openByClick(QStringLiteral("PRD1"), false);
        chooseEffect(97);
        click(child<QRadioButton>(page(), "ButBora"));
        QTRY_COMPARE(int(board()->pageMode), 0);
        QVERIFY(hub->settle());
        bool unplugged = false;
        const QMetaObject::Connection inside = connect(effectThreadInstance(), &QBaseEffctThread::ClearDisp, this, [&] {
            if (!unplugged) {
                unplugged = true;
                hub->sim->unplug(id);
            }
        });
        click(child<QRadioButton>(page(), "ButLight"));
        disconnect(inside);
        QVERIFY(unplugged);
        QTRY_VERIFY(hub->api()->deviceCards().value(id).isNull());
        QTRY_VERIFY(!busy());

        const quint32 next = hub->sim->plug(SimDeviceSetup::kbdCable(product(QStringLiteral("PRD3"))));
        clickCard(next);
        QCOMPARE(main()->pageContainer()->currentIndex(), 2);
    }

    // The window is minimised or restored on the lighting view, and the keyboard goes while the
    // preview rests or restarts: the cable one pulled out, the one behind the receiver asleep, and
    // what the page drops with it deleted before the preview's wait is over. The toolkit hides or
    // shows the window's widgets one after another from a list it took first: the preview's waits
    // ran inside that, so it went on to widgets already deleted. The hub goes back to the device
    // list with the preview at rest, and another keyboard opens as usual.
    void keyboardGoesWhileTheWindowIsMinimisedOrRestored_data()
    {
        QTest::addColumn<bool>("receiver");
        QTest::addColumn<bool>("onRestore");
        QTest::newRow("cable keyboard pulled out, restoring") << false << true;
        QTest::newRow("receiver keyboard falls asleep, restoring") << true << true;
        QTest::newRow("cable keyboard pulled out, minimising") << false << false;
        QTest::newRow("receiver keyboard falls asleep, minimising") << true << false;
    }
    void keyboardGoesWhileTheWindowIsMinimisedOrRestored()
    {
        QFETCH(bool, receiver);
        QFETCH(bool, onRestore);
        const quint32 id = openByClick(receiver ? QStringLiteral("PRD2") : QStringLiteral("PRD1"), receiver);
        chooseEffect(81);
        QVERIFY(page()->lightPage()->isVisible());
        if (onRestore) {
            main()->setWindowState(Qt::WindowMinimized);
            QTRY_VERIFY(main()->isMinimized());
            QTRY_VERIFY(!effectThreadInstance()->isPreviewing());
            QVERIFY(hub->settle());
        }
        // Inside the preview's first wait: the keyboard goes, the hub leaves its page, and what the
        // page let go of is deleted then and there.
        bool gone = false;
        bool delivering = false;
        bool waitedInsideTheDelivery = false;
        bool leftThePage = false;
        int deleted = 0;
        QList<QPointer<QObject>> before;
        const QMetaObject::Connection inside = connect(effectThreadInstance(), &QBaseEffctThread::ClearDisp, this, [&] {
            if (!gone) {
                gone = true;
                waitedInsideTheDelivery = delivering;
                for (QObject *o : main()->findChildren<QObject *>())
                    before.append(o);
                if (receiver)
                    hub->sim->device(id)->setOnline(false);
                else
                    hub->sim->unplug(id);
                leftThePage = QTest::qWaitFor([&] { return main()->pageContainer()->currentIndex() == 0; }, 10000);
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            deleted = int(std::count(before.cbegin(), before.cend(), QPointer<QObject>()));
        });
        delivering = true;
        main()->setWindowState(onRestore ? Qt::WindowNoState : Qt::WindowMinimized);
        delivering = false;
        QTRY_VERIFY(gone);
        disconnect(inside);
        QVERIFY(!waitedInsideTheDelivery);
        QVERIFY(leftThePage);
        QVERIFY(deleted > 0);
        if (!onRestore) {
            main()->setWindowState(Qt::WindowNoState);
            main()->show();
        }
        QVERIFY(QTest::qWaitForWindowExposed(main()));
        QTRY_COMPARE(main()->pageContainer()->currentIndex(), 0);
        if (!receiver)
            QTRY_VERIFY(hub->api()->deviceCards().value(id).isNull());
        QTRY_VERIFY(!busy());
        QTRY_VERIFY(!animationEffectsInstance()->isVisible());
        QTRY_VERIFY(!effectThreadInstance()->isPreviewing());

        const quint32 next = hub->sim->plug(SimDeviceSetup::kbdCable(product(QStringLiteral("PRD3"))));
        clickCard(next);
        QCOMPARE(main()->pageContainer()->currentIndex(), 2);
        QVERIFY(page()->lightPage()->isVisible());
        QTRY_VERIFY(effectThreadInstance()->isPreviewing());
    }

    // A selection is painted and the keyboard goes inside the paint's wait: the one behind the
    // receiver falls asleep, the one on the cable is pulled out. The hub goes back to the list
    // with the mask gone; the keyboard kept its colours, and once back the page shows those, not
    // the selection it never got.
    void keyboardGoesInsideThePaintWait_data()
    {
        QTest::addColumn<bool>("receiver");
        QTest::newRow("receiver keyboard falls asleep") << true;
        QTest::newRow("cable keyboard pulled out") << false;
    }
    void keyboardGoesInsideThePaintWait()
    {
        QFETCH(bool, receiver);
        const quint32 id = openByClick(receiver ? QStringLiteral("PRD2") : QStringLiteral("PRD1"), receiver);
        chooseEffect(97);
        QVERIFY(hub->settle());
        QTRY_VERIFY(!busy());
        QTRY_VERIFY(board()->paintEnabled);
        auto *colours = page()->lightPage()->findChild<QEditColourDialog *>(QStringLiteral("ColourWidget_Back"));
        click(child<QAbstractButton>(colours, "BiyColor_4"));
        QTRY_VERIFY(!busy());
        const QColor picked(0, 215, 15);
        QMultifunKeyButton *f1 = board()->keyByName(QStringLiteral("KEY_F1"));
        QMultifunKeyButton *f3 = board()->keyByName(QStringLiteral("KEY_F3"));
        const QColor before = deviceColour(id, f1);
        QVERIFY(before != picked);
        const QByteArray diyBefore = hub->device(id)->diy();

        // The mask shows for the paint's wait alone: the keyboard goes as soon as it is up.
        bool gone = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (gone || !busy())
                return;
            gone = true;
            if (receiver)
                hub->device(id)->setOnline(false);
            else
                hub->sim->unplug(id);
        });
        watch.start(1);
        drag(inWindow(board(), QPoint(f1->x() + 1, f1->y() / 2)), inWindow(f3, f3->rect().center()));
        watch.stop();
        QVERIFY(gone);
        QVERIFY(hub->settle());
        QTRY_VERIFY(!busy());
        QTRY_COMPARE(main()->pageContainer()->currentIndex(), 0);
        if (!receiver)
            return;
        QCOMPARE(hub->device(id)->diy(), diyBefore);

        hub->device(id)->setOnline(true);
        QTRY_VERIFY(hub->api()->deviceById(id) && hub->api()->deviceById(id)->link.load() == LinkWirelessOnline);
        clickCard(id);
        QVERIFY(hub->settle());
        QTRY_VERIFY(!busy());
        QCOMPARE(int(page()->lightPage()->selectedLightEffect()), 97);
        for (const char *name : {"KEY_F1", "KEY_F2", "KEY_F3"}) {
            QMultifunKeyButton *k = board()->keyByName(QString::fromLatin1(name));
            QCOMPARE(k->buttonColor(), deviceColour(id, k));
        }
    }

    // The reset asked for and confirmed while the configuration cannot be written: the keys keep
    // their functions, on screen and in the board's layers, and no reset task starts.
    void aFailedResetKeepsTheKeys()
    {
        const quint32 id = openByClick(QStringLiteral("PRD1"), false);
        Q_UNUSED(id);
        click(child<QRadioButton>(page(), "ButBora"));
        QMultifunKeyButton *f1 = board()->keyByName(QStringLiteral("KEY_F1"));
        dropOn(board(), QStringLiteral("KEY_F1"), function(QStringLiteral("Copy"), 0x00010600));
        QVERIFY(hub->settle());
        QTRY_VERIFY(!busy());
        QVERIFY(f1->assignment);
        QFile::remove(configPath(QStringLiteral("PRD1")));
        QVERIFY(QDir().mkpath(configPath(QStringLiteral("PRD1")))); // a folder where the file goes: no write succeeds

        click(child<QRadioButton>(page(), "ButSysSet"));
        QSignalSpy resets(page(), &QLStyleKeybordTabWidget::ResetKeyboradConfig);
        {
            MessageWatcher watcher;
            click(child<QPushButton>(page(), "ButResetConfing"));
            QTRY_COMPARE(watcher.texts, QStringList{text(145)});
        }
        QCOMPARE(resets.count(), 0);
        QVERIFY(f1->assignment);
        QCOMPARE(f1->assignment->text, QStringLiteral("Copy"));
        QVERIFY(board()->keyLayer(0)->contains(QStringLiteral("KEY_F1")));
        click(child<QRadioButton>(page(), "ButBora"));
        QCOMPARE(int(f1->displayKind), 4);
        QDir(configPath(QStringLiteral("PRD1"))).removeRecursively();
        QTRY_VERIFY(!busy());
    }

    // The reset button keeps the keyboard focus under the grey mask while its question is being
    // built, so Space pressed again (or held) clicked it again: a second question came first, and
    // the first one after it, so one reset was asked, and run, twice. It is asked once.
    void aResetClickRepeatedAsksOnce()
    {
        const quint32 id = openByClick(QStringLiteral("PRD1"), false);
        click(child<QRadioButton>(page(), "ButSysSet"));
        auto *reset = child<QPushButton>(page(), "ButResetConfing");
        main()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main()));
        QSignalSpy resets(page(), &QLStyleKeybordTabWidget::ResetKeyboradConfig);
        MessageWatcher watcher;
        bool repeated = false;
        // Inside the question's build: the mask is up, the dialog not yet.
        OnShow inside(main()->mMaskGrayLabel, [&] {
            repeated = reset->hasFocus() && !main()->popup;
            QTest::keyClick(window(), Qt::Key_Space);
        });
        click(reset);
        QVERIFY(repeated);
        QTRY_COMPARE(resets.count(), 1);
        QVERIFY(hub->settle());
        QTRY_VERIFY(!busy());
        QTest::qWait(100);
        QCOMPARE(watcher.texts, QStringList{text(145)});
        QCOMPARE(resets.count(), 1);
        QVERIFY(hub->device(id));
    }


    // The reset question is up when a keyboard comes or goes. The answer is carried out only on
    // the keyboard whose page asked, and only while that page is still open: a keyboard pulled
    // out or asleep (even awake again by the answer) takes nothing and keeps its file, another
    // keyboard never gets the reset, and no question, busy overlay or page is left behind.
    void aKeyboardComingOrGoingUnderTheResetQuestion_data()
    {
        QTest::addColumn<int>("event");
        QTest::addColumn<int>("answer");
        const QList<QPair<const char *, UnderTheQuestion>> events{
            {"pulled out", UnderTheQuestion::PulledOut},
            {"pulled out as it is built", UnderTheQuestion::PulledOutInItsBuild},
            {"asleep", UnderTheQuestion::Asleep},
            {"napping", UnderTheQuestion::Napping},
            {"another keyboard plugged", UnderTheQuestion::OtherPlugged},
            {"another keyboard pulled out", UnderTheQuestion::OtherPulledOut}};
        const QList<QPair<const char *, Answer>> answers{
            {"yes", Answer::Yes}, {"no", Answer::No}, {"Return", Answer::Return}, {"Escape", Answer::Escape}};
        for (const auto &e : events)
            for (const auto &a : answers)
                QTest::addRow("%s, %s", e.first, a.first) << int(e.second) << int(a.second);
    }
    void aKeyboardComingOrGoingUnderTheResetQuestion()
    {
        QFETCH(int, event);
        QFETCH(int, answer);
        const auto happening = UnderTheQuestion(event);
        const Answer said = Answer(answer);
        const bool receiver = happening == UnderTheQuestion::Asleep || happening == UnderTheQuestion::Napping;
        const QString product = receiver ? QStringLiteral("PRD2") : QStringLiteral("PRD1");
        quint32 other = 0;
        if (happening == UnderTheQuestion::OtherPulledOut)
            other = hub->sim->plug(SimDeviceSetup::kbdCable(KeyboardPageFixture::product(QStringLiteral("PRD3"))));
        const quint32 id = openByClick(product, receiver);
        if (QTest::currentTestFailed())
            return;
        click(child<QRadioButton>(page(), "ButBora"));
        QMultifunKeyButton *f1 = board()->keyByName(QStringLiteral("KEY_F1"));
        dropOn(board(), QStringLiteral("KEY_F1"), function(QStringLiteral("Copy"), 0x00010600));
        QVERIFY(hub->settle());
        QTRY_VERIFY(!busy());
        const QByteArray copied = keyEntry(id, f1);
        const int keypos = f1->keypos;
        QByteArray otherKeys, otherConfig;
        if (other) {
            otherKeys = hub->device(other)->keyMap(0);
            otherConfig = hub->device(other)->config();
        }

        click(child<QRadioButton>(page(), "ButSysSet"));
        QSignalSpy resets(page(), &QLStyleKeybordTabWidget::ResetKeyboradConfig);
        const int handled = Clock::scaledMs(1500);
        ModalAnswerer answerer(30000);
        answerer.forClass("QDottomMessgDlg").run([&](QWidget *widget) {
            QPointer<QDottomMessgDlg> dialog = static_cast<QDottomMessgDlg *>(widget);
            switch (happening) {
            case UnderTheQuestion::PulledOut:
                hub->sim->unplug(id);
                break;
            case UnderTheQuestion::PulledOutInItsBuild:
                break;
            case UnderTheQuestion::Asleep:
                hub->device(id)->setOnline(false);
                break;
            case UnderTheQuestion::Napping:
                hub->device(id)->setOnline(false);
                QTest::qWait(handled);
                hub->device(id)->setOnline(true);
                break;
            case UnderTheQuestion::OtherPlugged:
                other = hub->sim->plug(SimDeviceSetup::kbdCable(KeyboardPageFixture::product(QStringLiteral("PRD3"))));
                break;
            case UnderTheQuestion::OtherPulledOut:
                hub->sim->unplug(other);
                break;
            }
            QTest::qWait(handled); // heard while the question is up
            QVERIFY(dialog && dialog->isVisible());
            if (happening == UnderTheQuestion::OtherPlugged) {
                otherKeys = hub->device(other)->keyMap(0);
                otherConfig = hub->device(other)->config();
            }
            const auto press = [&](QPushButton *button) {
                QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                                  button->mapTo(dialog, button->rect().center()));
            };
            switch (said) {
            case Answer::Yes:
                press(dialog->yesButton());
                break;
            case Answer::No:
                press(dialog->cancelButton());
                break;
            case Answer::Return:
                QTest::keyClick(dialog.data(), Qt::Key_Return);
                break;
            case Answer::Escape:
                QTest::keyClick(dialog.data(), Qt::Key_Escape); // left open: it times out as no
                break;
            }
        });
        // The mask is up, the dialog still being built.
        bool pulledInBuild = false;
        OnShow inItsBuild(main()->mMaskGrayLabel, [&] {
            if (happening == UnderTheQuestion::PulledOutInItsBuild && !main()->popup) {
                pulledInBuild = true;
                hub->sim->unplug(id);
            }
        });
        click(child<QPushButton>(page(), "ButResetConfing"));
        QTRY_VERIFY_WITH_TIMEOUT(answerer.acted(), 30000);
        QCOMPARE(pulledInBuild, happening == UnderTheQuestion::PulledOutInItsBuild);
        QVERIFY(hub->settle(30000));
        QTRY_VERIFY_WITH_TIMEOUT(!main()->popup, 30000);
        QTRY_VERIFY(!busy());
        for (QWidget *top : QApplication::topLevelWidgets())
            QVERIFY2(!top->inherits("QDottomMessgDlg") || !top->isVisible(), "a question left behind");

        const bool pulledOut = happening == UnderTheQuestion::PulledOut || happening == UnderTheQuestion::PulledOutInItsBuild;
        const bool gone = pulledOut || happening == UnderTheQuestion::Asleep || happening == UnderTheQuestion::Napping;
        const bool yes = said == Answer::Yes || said == Answer::Return;
        QCOMPARE(main()->pageContainer()->currentIndex(), gone ? 0 : 2);
        QCOMPARE(resets.count(), yes && !gone ? 1 : 0);
        const KeyAssignmentLayers file = QConfigBuildManage_Pro().readKeyAssignments(configPath(product), product);
        QCOMPARE(file.value(0).contains(QStringLiteral("KEY_F1")), !(yes && !gone));
        if (!pulledOut) {
            const QByteArray now = hub->device(id)->keyMap(0).mid(keypos - 8, 4);
            if (yes && !gone)
                QVERIFY(now != copied);
            else
                QCOMPARE(now, copied);
        }
        if (other && happening != UnderTheQuestion::OtherPulledOut) {
            QCOMPARE(hub->device(other)->keyMap(0), otherKeys);
            QCOMPARE(hub->device(other)->config(), otherConfig);
        }
        if (happening == UnderTheQuestion::Napping) {
            // Awake again, it opens as it is.
            clickCard(id);
            QCOMPARE(board()->keyByName(QStringLiteral("KEY_F1"))->assignment
                         ? board()->keyByName(QStringLiteral("KEY_F1"))->assignment->text : QString(),
                     QStringLiteral("Copy"));
        }
    }
    // The keyboard is pulled out (or, behind the receiver, falls asleep, and may wake again) while
    // the user types the new macro's name: the window has turned to the device list, and the name
    // given afterwards opens no editor over it.
    void aNewMacroNamedAfterTheKeyboardLeft_data()
    {
        QTest::addColumn<bool>("receiver");
        QTest::addColumn<bool>("awakeAgain");
        QTest::newRow("cable pulled out") << false << false;
        QTest::newRow("receiver asleep") << true << false;
        QTest::newRow("receiver asleep and awake again") << true << true;
    }
    void aNewMacroNamedAfterTheKeyboardLeft()
    {
        QFETCH(bool, receiver);
        QFETCH(bool, awakeAgain);
        const quint32 id = openByClick(receiver ? QStringLiteral("PRD2") : QStringLiteral("PRD1"), receiver);
        click(child<QRadioButton>(page(), "ButBora"));
        click(page()->mTabButtonGroup->button(2));
        QConfigList *macros = page()->leftTabs()->listOfPage(2);
        QVERIFY(macros);
        QPointer<QWidget> create = macros->rowWidget(0);
        QVERIFY(create && create->inherits("QCreatMacroButton"));
        QTRY_VERIFY(create->isVisible());

        ModalAnswerer answer;
        answer.forClass("QGenerateFile").run([&](QWidget *dialog) {
            if (receiver)
                hub->device(id)->setOnline(false);
            else
                hub->sim->unplug(id);
            QTRY_COMPARE(main()->pageContainer()->currentIndex(), 0);
            if (awakeAgain) {
                hub->device(id)->setOnline(true);
                QTRY_VERIFY(hub->api()->deviceById(id)->link.load() == LinkWirelessOnline);
            }
            auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit"));
            QVERIFY(field);
            QTest::keyClicks(field, QStringLiteral("late"));
            QTest::keyClick(field, Qt::Key_Return);
        });
        click(create);
        QTRY_VERIFY(answer.acted());
        QTest::qWait(Clock::scaledMs(500));
        QTRY_VERIFY(!busy());
        QCOMPARE(main()->pageContainer()->currentIndex(), 0);
    }

    // A configuration made for a keyboard with more layers (17 here) is this keyboard's active one.
    // The Fn key dragged onto the standard layer sends every layer, but only the layers the
    // keyboard has; the others stay in the file. Through the receiver, where a layer's number
    // travels in four bits, layer 16 landed on the standard layer and blanked its keys.
    void layersTheKeyboardDoesNotHave_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<bool>("receiver");
        QTest::newRow("PRD1 cable") << "PRD1" << false;
        QTest::newRow("PRD2 receiver") << "PRD2" << true;
    }
    void layersTheKeyboardDoesNotHave()
    {
        QFETCH(QString, product);
        QFETCH(bool, receiver);
        constexpr int FileLayers = 17;
        KeyAssignmentLayers layers(FileLayers);
        _KeyValueInfo far = function(QStringLiteral("Copy"), 0x00010600);
        far.KeyButtonName = QStringLiteral("KEY_F1");
        layers[FileLayers - 1].insert(far.KeyButtonName, far);
        QStringList captions;
        for (int i = 0; i < FileLayers; ++i)
            captions << QStringLiteral("layer %1").arg(i);
        QVERIFY(QConfigBuildManage_Pro().writeKeyAssignments(configPath(product), layers, captions, product));

        const quint32 id = openByClick(product, receiver);
        QCOMPARE(child<QComboBox>(page(), "LevaCombox")->count(), 3);
        click(child<QRadioButton>(page(), "ButBora"));
        click(child<QAbstractButton>(page(), "Button_0"));
        QConfigList *list = page()->listPages().value(0);
        QVERIFY(list);
        QComandeItem *fn = nullptr;
        for (int i = 0; i < list->count() && !fn; ++i) {
            auto *row = qobject_cast<QComandeItem *>(list->itemWidget(list->item(i)));
            if (row && row->code() == QLatin1String("0d000000")) {
                list->scrollToItem(list->item(i));
                fn = row;
            }
        }
        QVERIFY(fn);
        QTRY_VERIFY(fn->isVisible() && list->viewport()->rect().contains(fn->geometry()));

        SimDevice *device = hub->device(id);
        QVector<int> writes;
        for (int layer = 0; layer < 16; ++layer)
            writes << device->keyMapWrites(layer);
        QMultifunKeyButton *caps = board()->keyByName(QStringLiteral("KEY_CAPSLOCK"));
        dragOnto(fn, caps);
        for (int layer = 0; layer < 16; ++layer)
            QCOMPARE(device->keyMapWrites(layer), writes.at(layer) + (layer < 3 ? 1 : 0));
        for (int layer = 0; layer < 3; ++layer)
            QCOMPARE(device->keyMap(layer).mid(caps->keypos - 8, 4), QByteArray::fromHex("0d000000"));
        QMultifunKeyButton *esc = board()->keyByName(QStringLiteral("KEY_ESC"));
        QCOMPARE(device->keyMap(0).mid(esc->keypos - 8, 4), QByteArray::fromHex("00000029"));
        QMultifunKeyButton *f1 = board()->keyByName(QStringLiteral("KEY_F1"));
        QCOMPARE(device->keyMap(0).mid(f1->keypos - 8, 4), QByteArray::fromHex("0000003a"));

        const KeyAssignmentLayers file = QConfigBuildManage_Pro().readKeyAssignments(configPath(product), product);
        QCOMPARE(file.size(), FileLayers);
        QCOMPARE(file.at(FileLayers - 1).value(QStringLiteral("KEY_F1")).text, QStringLiteral("Copy"));
    }

    // The Fn key dragged onto Caps Lock goes to every layer; a function dragged onto it on the
    // standard layer then replaces it there only. A right click on it on the Fn layer takes the
    // key's assignments off every layer, the standard layer's function too: every layer the file
    // no longer holds them on goes to the keyboard, not just the one shown, which left the
    // keyboard with the function on the standard layer and the Fn key on the others while the
    // page showed none and said the change was made.
    void aRightClickedFnKeyLeavesEveryLayer_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<bool>("receiver");
        QTest::newRow("PRD1 cable") << "PRD1" << false;
        QTest::newRow("PRD2 receiver") << "PRD2" << true;
    }
    void aRightClickedFnKeyLeavesEveryLayer()
    {
        QFETCH(QString, product);
        QFETCH(bool, receiver);
        const quint32 id = openByClick(product, receiver);
        click(child<QRadioButton>(page(), "ButBora"));
        click(child<QAbstractButton>(page(), "Button_0"));
        QConfigList *list = page()->listPages().value(0);
        QVERIFY(list);
        const auto rowOf = [list](const QString &code) -> QComandeItem * {
            for (int i = 0; i < list->count(); ++i) {
                auto *row = qobject_cast<QComandeItem *>(list->itemWidget(list->item(i)));
                if (row && row->code() == code) {
                    list->scrollToItem(list->item(i));
                    return row;
                }
            }
            return nullptr;
        };
        QMultifunKeyButton *caps = board()->keyByName(QStringLiteral("KEY_CAPSLOCK"));
        QVERIFY(caps);
        SimDevice *device = hub->device(id);
        const auto entry = [&](int layer) { return device->keyMap(layer).mid(caps->keypos - 8, 4); };

        QPointer<QComandeItem> fn = rowOf(QStringLiteral("0d000000"));
        QVERIFY(fn);
        QTRY_VERIFY(fn->isVisible() && list->viewport()->rect().contains(fn->geometry()));
        dragOnto(fn, caps);
        QPointer<QComandeItem> copy = rowOf(QStringLiteral("00010600"));
        QVERIFY(copy);
        QTRY_VERIFY(copy->isVisible() && list->viewport()->rect().contains(copy->geometry()));
        dragOnto(copy, caps);
        QCOMPARE(entry(0), QByteArray::fromHex("00010600"));
        QCOMPARE(entry(1), QByteArray::fromHex("0d000000"));
        QCOMPARE(entry(2), QByteArray::fromHex("0d000000"));

        pickLayer(1);
        QVERIFY(caps->assignment);
        MessageWatcher watcher;
        click(caps, Qt::RightButton);
        QVERIFY(hub->settle());
        QTRY_VERIFY(!busy());
        QVERIFY(!caps->assignment);
        const KeyAssignmentLayers file = QConfigBuildManage_Pro().readKeyAssignments(configPath(product), product);
        QCOMPARE(file.size(), 3);
        for (int layer = 0; layer < 3; ++layer)
            QVERIFY2(!file.at(layer).contains(caps->objectName()), qPrintable(QString::number(layer)));

        // Each layer holds the key's default again: its own code, the Fn layer's default, none.
        QSettings ini(install->filePath(QStringLiteral("Products/%1/%1_data.ini").arg(product)), QSettings::IniFormat);
        const QByteArray fnDefaults =
            KeyMapUpload::parseHexImage(ProductDataIni::imagePieces(ini.value(QStringLiteral("Fn_default/KeyCode"))));
        const QVector<uchar> own = KeyMapUpload::keyValueBytes(caps->KeyValue);
        QCOMPARE(entry(0), QByteArray(reinterpret_cast<const char *>(own.constData()), 4));
        QCOMPARE(entry(1), fnDefaults.mid(caps->keypos, 4));
        QCOMPARE(entry(2), QByteArray(4, '\0'));
    }

    // A key's own legend dragged onto it where the key does something else: on an Fn layer, whose
    // defaults differ (F1 is a media key there), and on the standard layer while the key holds
    // another function. The key takes it, and the keyboard and the file get it.
    void aKeysOwnLegendWhereTheKeyDoesOther_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<bool>("receiver");
        QTest::addColumn<int>("layer");
        QTest::addColumn<QString>("keyName");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("holdsOther");
        QTest::addColumn<QByteArray>("entry");
        QTest::newRow("F1 on the Fn layer, cable") << "PRD1" << false << 1 << "KEY_F1" << "F1" << false
                                                   << QByteArray::fromHex("0000003a");
        QTest::newRow("F1 on the Fn layer, receiver") << "PRD2" << true << 1 << "KEY_F1" << "F1" << false
                                                      << QByteArray::fromHex("0000003a");
        QTest::newRow("F2 on the Fn2 layer") << "PRD1" << false << 2 << "KEY_F2" << "F2" << false
                                             << QByteArray::fromHex("0000003b");
        QTest::newRow("Q holding another function") << "PRD1" << false << 0 << "KEY_Q" << "Q" << true
                                                    << QByteArray::fromHex("00000014");
    }
    void aKeysOwnLegendWhereTheKeyDoesOther()
    {
        QFETCH(QString, product);
        QFETCH(bool, receiver);
        QFETCH(int, layer);
        QFETCH(QString, keyName);
        QFETCH(QString, caption);
        QFETCH(bool, holdsOther);
        QFETCH(QByteArray, entry);
        const quint32 id = openByClick(product, receiver);
        click(child<QRadioButton>(page(), "ButBora"));
        QTRY_COMPARE(int(board()->pageMode), 0);
        QMultifunKeyButton *k = board()->keyByName(keyName);
        QVERIFY(k);
        if (layer != 0)
            pickLayer(layer);
        if (holdsOther) {
            QPointer<QComandeItem> other = functionInSight();
            QVERIFY(other);
            dragOnto(other, k);
            QCOMPARE(hub->device(id)->keyMap(layer).mid(k->keypos - 8, 4), QByteArray::fromHex(other->code().toLatin1()));
        }
        QPointer<QComandeItem> own = keyRow(caption);
        QVERIFY(own);
        QCOMPARE(own->code().size(), 2);
        dragOnto(own, k);
        QCOMPARE(hub->device(id)->keyMap(layer).mid(k->keypos - 8, 4), entry);
        QVERIFY(k->assignment);
        QCOMPARE(k->assignment->text, caption);
        const KeyAssignmentLayers file = QConfigBuildManage_Pro().readKeyAssignments(configPath(product), product);
        QCOMPARE(file.value(layer).value(keyName).text, caption);
        QCOMPARE(file.value(layer).value(keyName).value[3], uchar(entry.at(3)));
    }

    // A palette function whose code holds a character that is no hexadecimal digit: dropped on a
    // key that holds another function, it is not assigned (the byte would have reached the
    // keyboard as 0: Ctrl alone, or a dead key). The key keeps its function on the page, in the
    // file and on the keyboard, and nothing is written to the keyboard.
    void paletteCodeThatIsNotHexadecimal_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("eight digits, one pair not hexadecimal") << "0001xc00";
        QTest::newRow("two letters") << "zz";
        QTest::newRow("prefix, one digit not hexadecimal") << "0x0g";
    }
    void paletteCodeThatIsNotHexadecimal()
    {
        QFETCH(QString, code);
        const QString product = QStringLiteral("PRD1");
        const QString palette = install->filePath(QStringLiteral("Products/%1/ConfigItemList.xml").arg(product));
        const QString shipped = TestSupport::sourceDataDir() + QStringLiteral("/Products/%1/ConfigItemList.xml").arg(product);
        const auto restore = qScopeGuard([&] {
            QFile::remove(palette);
            QFile::copy(shipped, palette);
        });
        QByteArray bytes;
        {
            QFile file(shipped);
            QVERIFY(file.open(QIODevice::ReadOnly));
            bytes = file.readAll();
        }
        const QByteArray row("Lift_text=\"Ctrl + Y\" Cent_text=\"@207\" Code=\"00011c00\"");
        QCOMPARE(bytes.count(row), 1);
        bytes.replace(row, QByteArray("Lift_text=\"Ctrl + Y\" Cent_text=\"@207\" Code=\"") + code.toLatin1() + '"');
        {
            QFile::remove(palette);
            QFile file(palette);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), qint64(bytes.size()));
        }

        const quint32 id = openByClick(product, false);
        click(child<QRadioButton>(page(), "ButBora"));
        QTRY_COMPARE(int(board()->pageMode), 0);
        click(child<QAbstractButton>(page(), "Button_0"));
        QConfigList *list = page()->listPages().value(0);
        QVERIFY(list);
        const auto rowOf = [list](const QString &lift) -> QComandeItem * {
            for (int i = 0; i < list->count(); ++i) {
                auto *row = qobject_cast<QComandeItem *>(list->itemWidget(list->item(i)));
                if (row && row->liftText() == lift) {
                    list->scrollToItem(list->item(i));
                    return row;
                }
            }
            return nullptr;
        };
        const auto inSight = [list](QWidget *row) {
            return row->isVisible() && list->viewport()->rect().contains(row->geometry());
        };
        QMultifunKeyButton *q = board()->keyByName(QStringLiteral("KEY_Q"));
        QVERIFY(q);
        const QByteArray copy = QByteArray::fromHex("00010600");
        QPointer<QComandeItem> good = rowOf(QStringLiteral("Ctrl + C"));
        QVERIFY(good);
        QTRY_VERIFY(inSight(good));
        dragOnto(good, q);
        SimDevice *device = hub->device(id);
        QCOMPARE(device->keyMap(0).mid(q->keypos - 8, 4), copy);
        const int writes = device->keyMapWrites(0);

        QPointer<QComandeItem> damaged = rowOf(QStringLiteral("Ctrl + Y"));
        QVERIFY(damaged);
        QCOMPARE(damaged->code(), code);
        QTRY_VERIFY(inSight(damaged));
        dragOnto(damaged, q);
        QTest::qWait(100);
        QCOMPARE(device->keyMapWrites(0), writes);
        QCOMPARE(device->keyMap(0).mid(q->keypos - 8, 4), copy);
        QVERIFY(q->assignment);
        QCOMPARE(q->assignment->valueLength, uchar(4));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(q->assignment->value), 4), copy);
        const KeyAssignmentLayers file = QConfigBuildManage_Pro().readKeyAssignments(configPath(product), product);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(file.value(0).value(QStringLiteral("KEY_Q")).value), 4), copy);
    }

    // The key popup tells what the pointed key does on the layer shown: picking another layer
    // with the keys while the pointer rests on a key takes the popup of the old layer away, and
    // brings one for what the key does on the new one.
    void keyPopupFollowsTheLayer()
    {
        openByClick(QStringLiteral("PRD1"), false);
        click(child<QRadioButton>(page(), "ButBora"));
        QTRY_COMPARE(int(board()->pageMode), 0);
        QMultifunKeyButton *q = board()->keyByName(QStringLiteral("KEY_Q"));
        QPointer<QComandeItem> row = functionInSight();
        QVERIFY(row);
        dragOnto(row, q);
        QVERIFY(q->assignment);
        const QString function = q->assignment->text;
        moveTo(inWindow(q, q->rect().center() + QPoint(1, 0)));
        QTRY_VERIFY(page()->keyInfoPopup());
        QCOMPARE(page()->keyInfoPopup()->currentText(), text(3) + function);

        auto *combo = child<QComboBox>(page(), "LevaCombox");
        combo->setFocus();
        QTest::keyClick(window(), Qt::Key_Down);
        QCOMPARE(combo->currentIndex(), 1);
        QVERIFY(!q->assignment);
        QVERIFY(!page()->keyInfoPopup()); // nothing on Q in the Fn layer

        QTest::keyClick(window(), Qt::Key_Up);
        QCOMPARE(combo->currentIndex(), 0);
        QVERIFY(page()->keyInfoPopup());
        QCOMPARE(page()->keyInfoPopup()->currentText(), text(3) + function);
        moveTo(inWindow(board(), QPoint(-20, -20)));
        QTRY_VERIFY(!page()->keyInfoPopup());
    }

    // The key popup is a window of its own that stays on top of every other: it goes when the
    // key view does, though the pointer still rests on the key. The lighting view picked with
    // the keys (Tab to its button, Space) shows no popup; nor does a hub minimised or hidden in
    // the tray. Back in sight, pointing at the key opens it again.
    void keyPopupGoesWithTheKeyView()
    {
        openByClick(QStringLiteral("PRD1"), false);
        click(child<QRadioButton>(page(), "ButBora"));
        QTRY_COMPARE(int(board()->pageMode), 0);
        QMultifunKeyButton *q = board()->keyByName(QStringLiteral("KEY_Q"));
        QPointer<QComandeItem> row = functionInSight();
        QVERIFY(row);
        dragOnto(row, q);
        QVERIFY(q->assignment);
        const QPoint onKey = inWindow(q, q->rect().center() + QPoint(1, 0));
        const auto popupShown = [] {
            int shown = 0;
            for (QWidget *w : QApplication::topLevelWidgets())
                shown += qobject_cast<QDisplayInformation *>(w) && w->isVisible();
            return shown;
        };

        // The lighting view by the keys.
        moveTo(onKey);
        QTRY_VERIFY(page()->keyInfoPopup());
        auto *light = child<QRadioButton>(page(), "ButLight");
        light->setFocus(Qt::TabFocusReason);
        QTest::keyClick(window(), Qt::Key_Space);
        QTRY_VERIFY(light->isChecked());
        QTRY_COMPARE(int(board()->pageMode), 1);
        QCOMPARE(popupShown(), 0);
        QVERIFY(!page()->keyInfoPopup());
        auto *keys = child<QRadioButton>(page(), "ButBora");
        keys->setFocus(Qt::TabFocusReason);
        QTest::keyClick(window(), Qt::Key_Space);
        QTRY_COMPARE(int(board()->pageMode), 0);
        moveTo(inWindow(board(), QPoint(-20, -20)));
        moveTo(onKey + QPoint(1, 0));
        QTRY_VERIFY(page()->keyInfoPopup());

        // Minimised and restored, then hidden in the tray and shown again.
        main()->setWindowState(Qt::WindowMinimized);
        QTRY_VERIFY(!main()->isVisible() || main()->isMinimized());
        QTRY_COMPARE(popupShown(), 0);
        main()->setWindowState(Qt::WindowNoState);
        main()->show();
        QVERIFY(QTest::qWaitForWindowExposed(main()));
        // The restore first flies the hub's picture back in a window of its own, over the hub's
        // place: the pointer comes to the key once it has landed. On an X server without a window
        // manager a key entered during the flight loses the pointer to the flight's window, and
        // gets no enter back when that window goes.
        QCoreApplication::processEvents();
        QTRY_VERIFY(!animationEffectsInstance()->isVisible());
        moveTo(inWindow(board(), QPoint(-20, -20)));
        moveTo(onKey);
        QTRY_VERIFY(page()->keyInfoPopup());
        QCOMPARE(popupShown(), 1);
        main()->hide();
        QTRY_COMPARE(popupShown(), 0);
        main()->show();
        QVERIFY(QTest::qWaitForWindowExposed(main()));
        moveTo(inWindow(board(), QPoint(-20, -20)));
        moveTo(onKey + QPoint(1, 0));
        QTRY_VERIFY(page()->keyInfoPopup());
        QCOMPARE(popupShown(), 1);
        QCOMPARE(page()->keyInfoPopup()->currentText(), text(3) + q->assignment->text);
    }

    // A selection being dragged over the painted effect when the window is minimised (a key of
    // the desktop): the button comes up elsewhere, so the board never gets its release. Back in
    // sight the board shows no selection, and a click on a key paints that key alone, on screen
    // and on the keyboard. (The selection stayed drawn, and the click's release, which the key
    // passes on to the board, painted and sent every key of it.)
    void aSelectionCutShortByMinimising()
    {
        const quint32 id = openByClick(QStringLiteral("PRD1"), false);
        chooseEffect(97);
        QTRY_VERIFY(board()->paintEnabled);
        QMultifunKeyButton *f1 = board()->keyByName(QStringLiteral("KEY_F1"));
        QMultifunKeyButton *f3 = board()->keyByName(QStringLiteral("KEY_F3"));
        QMap<QString, QColor> before;
        for (const char *name : {"KEY_F1", "KEY_F2", "KEY_F3"})
            before.insert(QString::fromLatin1(name), deviceColour(id, board()->keyByName(QString::fromLatin1(name))));
        const QPoint from = inWindow(board(), QPoint(f1->x() + 1, f1->y() / 2));
        const QPoint to = inWindow(f3, f3->rect().center());
        moveTo(from);
        QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; step <= 4; ++step)
            moveTo(from + (to - from) * step / 4);
        QVERIFY(board()->rubberBandVisible);
        // A point of the board's margin that the selection covers.
        const QPoint margin = inWindow(board(), QPoint(f1->x() + 1, f1->y() / 2 + 2));
        const QColor selectionFill(main()->grab().toImage().pixel(margin));

        minimiseReleaseElsewhereAndRestore(Qt::LeftButton);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(QColor(main()->grab().toImage().pixel(margin)) != selectionFill);
        QVERIFY(!board()->rubberBandVisible);

        QMultifunKeyButton *esc = board()->keyByName(QStringLiteral("KEY_ESC"));
        click(esc);
        QVERIFY(hub->settle());
        QTRY_VERIFY(!busy());
        const QColor paint(board()->paintColor[0], board()->paintColor[1], board()->paintColor[2]);
        QTRY_COMPARE(deviceColour(id, esc), paint);
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            QCOMPARE(deviceColour(id, board()->keyByName(it.key())), it.value());
            QVERIFY(onScreen(board()->keyByName(it.key())) != paint);
        }
    }

    // The other button clicked while a selection is dragged (a right click during a left drag, a
    // left one during an erase, the middle one): the selection goes on, and the release of the
    // button that holds it paints or blacks out every key dragged over, on the keyboard too. (The
    // right click restarted the selection at its own point as an erase and its release blacked out
    // the keys dragged so far, on the keyboard as well, while the left release then painted
    // nothing; a middle click dropped the selection.)
    void anotherButtonDuringASelection_data()
    {
        QTest::addColumn<int>("held");
        QTest::addColumn<int>("other");
        QTest::newRow("right click in a painting drag") << int(Qt::LeftButton) << int(Qt::RightButton);
        QTest::newRow("left click in an erasing drag") << int(Qt::RightButton) << int(Qt::LeftButton);
        QTest::newRow("middle click in a painting drag") << int(Qt::LeftButton) << int(Qt::MiddleButton);
    }
    void anotherButtonDuringASelection()
    {
        QFETCH(int, held);
        QFETCH(int, other);
        const auto button = Qt::MouseButton(held);
        const quint32 id = openByClick(QStringLiteral("PRD1"), false);
        chooseEffect(97);
        QTRY_VERIFY(board()->paintEnabled);
        const QColor paint(board()->paintColor[0], board()->paintColor[1], board()->paintColor[2]);
        const QColor expected = button == Qt::LeftButton ? paint : QColor(0, 0, 0);
        QStringList names{"KEY_F1", "KEY_F2", "KEY_F3"};
        for (const QString &name : qAsConst(names))
            QVERIFY(deviceColour(id, board()->keyByName(name)) != expected);
        QMultifunKeyButton *f4 = board()->keyByName(QStringLiteral("KEY_F4"));
        const QColor f4Before = deviceColour(id, f4);

        QMultifunKeyButton *f1 = board()->keyByName(QStringLiteral("KEY_F1"));
        QMultifunKeyButton *f2 = board()->keyByName(QStringLiteral("KEY_F2"));
        QMultifunKeyButton *f3 = board()->keyByName(QStringLiteral("KEY_F3"));
        const QPoint from = inWindow(board(), QPoint(f1->x() + 1, f1->y() / 2));
        const QPoint middle = inWindow(f2, f2->rect().center());
        const QPoint to = inWindow(f3, f3->rect().center());
        moveTo(from);
        QTest::mousePress(window(), button, Qt::NoModifier, from);
        for (int step = 1; step <= 4; ++step)
            moveTo(from + (middle - from) * step / 4);
        QTest::mousePress(window(), Qt::MouseButton(other), Qt::NoModifier, middle);
        QTest::mouseRelease(window(), Qt::MouseButton(other), Qt::NoModifier, middle);
        QVERIFY(hub->settle());
        QTRY_VERIFY(!busy());
        for (const QString &name : qAsConst(names))
            QVERIFY(deviceColour(id, board()->keyByName(name)) != expected);
        QVERIFY(board()->rubberBandVisible);
        for (int step = 1; step <= 4; ++step)
            moveTo(middle + (to - middle) * step / 4);
        QTest::mouseRelease(window(), button, Qt::NoModifier, to);
        QVERIFY(hub->settle());
        QTRY_VERIFY(!busy());
        QVERIFY(!board()->rubberBandVisible);
        for (const QString &name : qAsConst(names))
            QCOMPARE(deviceColour(id, board()->keyByName(name)), expected);
        QCOMPARE(deviceColour(id, f4), f4Before);
    }

    // A function dragged from the list over a key when the window is minimised: the release comes
    // elsewhere. Back in sight neither the dragged label nor the lit key is left over the board,
    // and a right click on the key that lay under the label frees that key, on the keyboard too.
    // (The label came back with the window and took the clicks on the keys under it.)
    void aFunctionDragCutShortByMinimising()
    {
        const quint32 id = openByClick(QStringLiteral("PRD1"), false);
        click(child<QRadioButton>(page(), "ButBora"));
        QTRY_COMPARE(int(board()->pageMode), 0);
        QPointer<QComandeItem> row = functionInSight();
        QVERIFY(row);
        QMultifunKeyButton *e = board()->keyByName(QStringLiteral("KEY_E"));
        const QPoint over = inWindow(e, e->rect().center());
        // Where the label shows with the pointer on E: beside the pointer, as wide as its text.
        const QString labelText = row->centText().isEmpty() ? row->liftText() : row->centText();
        const QSize labelSize(15 * labelText.size(), 30);
        const QPoint labelMiddle = over + QPoint(10, 10) + QPoint(labelSize.width() / 2, labelSize.height() / 2);
        QMultifunKeyButton *under = board()->keyAt(main()->mapToGlobal(labelMiddle));
        QVERIFY(under && under != e);
        // A freed key sends its own code.
        const QByteArray ownEntry = QByteArray::fromHex(under->KeyValue.mid(2).toLatin1());
        QCOMPARE(ownEntry.size(), 4);
        dragOnto(row, under);
        QVERIFY(under->assignment);
        QVERIFY(keyEntry(id, under) != ownEntry);

        const QPoint from = inWindow(row, row->rect().center());
        moveTo(from);
        QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; step <= 4; ++step)
            moveTo(from + (over - from) * step / 4);
        QTextAndpictue *label = page()->listPages().value(0)->dragLabel();
        QVERIFY(label->isVisible());
        QVERIFY(label->geometry().contains(labelMiddle));
        QVERIFY(e->hover);

        minimiseReleaseElsewhereAndRestore(Qt::LeftButton);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!label->isVisible());
        QVERIFY(!e->hover);

        click(main()->childAt(labelMiddle), Qt::RightButton, main()->childAt(labelMiddle)->mapFrom(main(), labelMiddle));
        QTRY_VERIFY(!under->assignment);
        QVERIFY(hub->settle());
        QTRY_VERIFY(!busy());
        QCOMPARE(keyEntry(id, under), ownEntry);
    }

    // A macro dragged from its list when the window is minimised: the release comes elsewhere.
    // Back in sight, the next drag of that row shows its label again, starts only after the hold,
    // and puts the macro on the key it is let go on. (The row still took itself for dragging:
    // the next drag went on without its label.)
    void aMacroDragCutShortByMinimising()
    {
        QVERIFY(QFile::copy(install->filePath(QStringLiteral("Products/PRD4/moidefConfig/123.bin")),
                            install->filePath(QStringLiteral("Products/PRD1/moidefConfig/123.bin"))));
        const auto removeMacro = qScopeGuard(
            [&] { QFile::remove(install->filePath(QStringLiteral("Products/PRD1/moidefConfig/123.bin"))); });
        const quint32 id = openByClick(QStringLiteral("PRD1"), false);
        click(child<QRadioButton>(page(), "ButBora"));
        QTRY_COMPARE(int(board()->pageMode), 0);
        QPointer<QConfigListItemBase> row = macroRowShown(QStringLiteral("123"));
        QVERIFY(row && row->isVisible());
        QMultifunKeyButton *e = board()->keyByName(QStringLiteral("KEY_E"));
        const QPoint from = inWindow(row, row->rect().center());
        const QPoint over = inWindow(e, e->rect().center());
        QTextAndpictue *label = page()->leftTabs()->listOfPage(2)->dragLabel();
        const auto pressAndHold = [&] {
            moveTo(from);
            QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, from);
            QTest::qWait(250);
            for (int step = 1; step <= 4; ++step)
                moveTo(from + (over - from) * step / 4);
        };
        pressAndHold();
        QVERIFY(label->isVisible());
        QVERIFY(e->hover);

        minimiseReleaseElsewhereAndRestore(Qt::LeftButton);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(row && row->isVisible());
        QVERIFY(!label->isVisible());

        // Moved at once after the press: not a drag yet; held, then moved: the label follows.
        moveTo(from);
        QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, from);
        moveTo(from + QPoint(8, 0));
        QVERIFY(!label->isVisible());
        QTest::qWait(250);
        for (int step = 1; step <= 4; ++step)
            moveTo(from + (over - from) * step / 4);
        QVERIFY(label->isVisible());
        QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, over);
        QVERIFY(hub->settle());
        QTRY_VERIFY(!busy());
        QVERIFY(!label->isVisible());
        QCOMPARE(e->text(), QStringLiteral("<M>"));
        QCOMPARE(int(uchar(keyEntry(id, e).at(0))), 3);
    }

    // The button comes up over one key, and the pointer is on the next key by the time the hub
    // handles the release (a quick hand, a busy hub): the function or macro lands on the key it was
    // let go on, on screen and on the keyboard, and the other key keeps its own. (It went to the
    // key the pointer had reached.)
    void aDropLandsWhereTheButtonCameUp_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<bool>("receiver");
        QTest::addColumn<bool>("macro");
        QTest::newRow("function, cable") << "PRD1" << false << false;
        QTest::newRow("macro, cable") << "PRD1" << false << true;
        QTest::newRow("function, receiver") << "PRD2" << true << false;
    }
    void aDropLandsWhereTheButtonCameUp()
    {
        QFETCH(QString, product);
        QFETCH(bool, receiver);
        QFETCH(bool, macro);
        const QString macroFile = install->filePath(QStringLiteral("Products/%1/moidefConfig/123.bin").arg(product));
        if (macro)
            QVERIFY(QFile::copy(install->filePath(QStringLiteral("Products/PRD4/moidefConfig/123.bin")), macroFile));
        const auto removeMacro = qScopeGuard([&] {
            if (macro)
                QFile::remove(macroFile);
        });
        const quint32 id = openByClick(product, receiver);
        click(child<QRadioButton>(page(), "ButBora"));
        QTRY_COMPARE(int(board()->pageMode), 0);
        QPointer<QConfigListItemBase> row;
        if (macro) {
            row = macroRowShown(QStringLiteral("123"));
        } else {
            row = functionInSight();
        }
        QVERIFY(row && row->isVisible());
        QMultifunKeyButton *r = board()->keyByName(QStringLiteral("KEY_R"));
        QMultifunKeyButton *t = board()->keyByName(QStringLiteral("KEY_T"));
        QVERIFY(r && t);
        // A key without a function sends its own code.
        const QByteArray rOwn = QByteArray::fromHex(r->KeyValue.mid(2).toLatin1());
        const QByteArray tOwn = QByteArray::fromHex(t->KeyValue.mid(2).toLatin1());
        QCOMPARE(tOwn.size(), 4);

        const QPoint from = inWindow(row, row->rect().center());
        const QPoint over = inWindow(r, r->rect().center());
        moveTo(from);
        QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, from);
        if (macro)
            QTest::qWait(250); // a macro row starts its drag after a hold
        for (int step = 1; step <= 4; ++step)
            moveTo(from + (over - from) * step / 4);
        QVERIFY(r->hover);
        // The pointer is on T already; the release the hub handles now is the one on R.
        QCursor::setPos(main()->mapToGlobal(inWindow(t, t->rect().center())));
        QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, over);
        QVERIFY(hub->settle());
        QTRY_VERIFY(!busy());

        QVERIFY(r->assignment);
        QVERIFY(!t->assignment);
        QCOMPARE(t->text(), t->legend);
        QCOMPARE(keyEntry(id, t), tOwn);
        if (macro) {
            QCOMPARE(r->text(), QStringLiteral("<M>"));
            QCOMPARE(int(uchar(keyEntry(id, r).at(0))), 3);
        } else {
            const auto *command = qobject_cast<QComandeItem *>(row.data());
            QVERIFY(command);
            QCOMPARE(keyEntry(id, r), QByteArray::fromHex(command->code().toLatin1()));
        }
        QVERIFY(keyEntry(id, r) != rOwn);
        const KeyAssignmentLayers file = QConfigBuildManage_Pro().readKeyAssignments(configPath(product), product);
        QVERIFY(file.value(0).contains(QStringLiteral("KEY_R")));
        QVERIFY(!file.value(0).contains(QStringLiteral("KEY_T")));
    }

    // The lighting sliders show what the keyboard has. Turning the wheel over one (as a user
    // scrolling the page does) leaves it and the keyboard as they were; a click on the groove held
    // longer than a quick click moves the level and sends it, so the keyboard's speed byte is the
    // level the page shows.
    void lightingSlidersShowWhatTheKeyboardHas_data()
    {
        QTest::addColumn<bool>("receiver");
        QTest::addRow("cable") << false;
        QTest::addRow("receiver") << true;
    }
    void lightingSlidersShowWhatTheKeyboardHas()
    {
        QFETCH(bool, receiver);
        const quint32 id = openByClick(QStringLiteral("PRD1"), receiver);
        QLightConfigWIdget *light = page()->lightPage();
        auto *brightness = child<QSlider>(light, "Back_Slider_Lumin");
        QVERIFY(brightness->isVisible() && brightness->isEnabled());
        const uchar code = light->selectedLightEffect();
        const QMap<uchar, KeyEffectRecord> effects = effectsOf(QStringLiteral("PRD1"));
        const int speedByte = effects.value(code).luminance_Speedindex - 8;
        QVERIFY2(speedByte >= 0, qPrintable(QString::number(code)));
        const QByteArray before = hub->device(id)->config();
        const int levelBefore = brightness->value();

        // The wheel over the brightness slider, both ways, delivered to the window.
        const QPoint over = inWindow(brightness, brightness->rect().center());
        moveTo(over);
        for (int delta : {-120, -120, 120, -360}) {
            QWheelEvent wheel(QPointF(over), QPointF(window()->mapToGlobal(over)), QPoint(), QPoint(0, delta),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(window(), &wheel);
        }
        QVERIFY(hub->settle());
        QTRY_VERIFY(!busy());
        QCOMPARE(brightness->value(), levelBefore);
        QCOMPARE(hub->device(id)->config(), before);

        // A held click on the brightness groove, away from the handle.
        clickGroove(brightness, 400);
        QVERIFY(brightness->value() != levelBefore);
        QVERIFY(hub->settle());
        QTRY_VERIFY(!busy());
        QTRY_COMPARE(int(uchar(hub->device(id)->config().at(speedByte + 1)) >> 4), brightness->value() / 10);
        QCOMPARE(child<QLabel>(light, "Back_Lumin_Value")->text(), QString::number(brightness->value() / 10));
    }

    // The brightness slider held when the window is minimised: the button comes up over another
    // program, so the slider never gets the release that sends its level. Back in sight it shows
    // the level the keyboard has. (It showed the dragged level, never sent; a groove held with the
    // left button went on stepping while out of sight and came back at the slider's end.)
    void aSliderDragCutShortByMinimising_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::newRow("handle dragged") << "handle";
        QTest::newRow("groove held") << "groove";
        QTest::newRow("middle button on the groove") << "middle";
    }
    void aSliderDragCutShortByMinimising()
    {
        QFETCH(QString, gesture);
        const quint32 id = openByClick(QStringLiteral("PRD1"), false);
        QLightConfigWIdget *light = page()->lightPage();
        auto *brightness = child<QSlider>(light, "Back_Slider_Lumin");
        QVERIFY(brightness->isVisible() && brightness->isEnabled());
        if (gesture == QLatin1String("middle")) {
            // A left click first, whose level the middle button's gesture is not to go back to.
            clickGroove(brightness);
            QVERIFY(hub->settle());
            QTRY_VERIFY(!busy());
        }
        const QByteArray before = hub->device(id)->config();
        const int levelBefore = brightness->value();

        QStyleOptionSlider option;
        option.initFrom(brightness);
        option.orientation = brightness->orientation();
        option.minimum = brightness->minimum();
        option.maximum = brightness->maximum();
        option.sliderPosition = brightness->value();
        option.sliderValue = brightness->value();
        const QRect handle = brightness->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, brightness);
        const QPoint from = inWindow(brightness, handle.center());
        const QPoint to = inWindow(brightness, QPoint(levelBefore > brightness->maximum() / 2 ? 2 : brightness->width() - 2,
                                                      handle.center().y()));
        const Qt::MouseButton button = gesture == QLatin1String("middle") ? Qt::MiddleButton : Qt::LeftButton;
        if (gesture == QLatin1String("handle")) {
            moveTo(from);
            QTest::mousePress(window(), button, Qt::NoModifier, from);
            for (int step = 1; step <= 4; ++step)
                moveTo(from + (to - from) * step / 4);
            QVERIFY(brightness->isSliderDown());
        } else {
            moveTo(to);
            QTest::mousePress(window(), button, Qt::NoModifier, to);
        }
        QTRY_VERIFY(brightness->value() != levelBefore);

        // Long enough for a held groove to step on.
        minimiseReleaseElsewhereAndRestore(button, 800);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(hub->settle());
        QTRY_VERIFY(!busy());
        QCOMPARE(hub->device(id)->config(), before);
        QCOMPARE(brightness->value(), levelBefore);
        QCOMPARE(child<QLabel>(light, "Back_Lumin_Value")->text(), QString::number(levelBefore / 10));
        // The next click on the groove steps from there, and the keyboard gets it.
        clickGroove(brightness);
        QVERIFY(hub->settle());
        QTRY_VERIFY(!busy());
        QVERIFY(brightness->value() != levelBefore);
        QTRY_VERIFY(hub->device(id)->config() != before);
    }

    // A slow receiver keyboard (every echo just inside its time-out) is still taking an effect when
    // the user moves the brightness slider, picks another effect and comes back: the slider shows
    // the level it was moved to, which is the level the keyboard ends with, not the one the
    // keyboard had before the move reached it.
    void slowWritesLeaveTheSliderWhereItWasMoved()
    {
        // The clock runs slower here, so that the writes outlast the clicks.
        Clock::setScale(0.2);
        const auto restoreScale = qScopeGuard([] { Clock::setScale(0.05); });
        const quint32 id = openByClick(QStringLiteral("PRD2"), true);
        QLightConfigWIdget *light = page()->lightPage();
        auto *brightness = child<QSlider>(light, "Back_Slider_Lumin");
        auto *effects = light->findChild<QListWidget *>(QStringLiteral("LightListWidget"));
        const QMap<uchar, KeyEffectRecord> table = effectsOf(QStringLiteral("PRD2"));
        QList<int> rows;
        for (int row = 0; row < light->effectCodes().size() && rows.size() < 2; ++row) {
            const uchar code = light->effectCodes().at(row);
            if (code != light->selectedLightEffect() && table.value(code).luminance_Speedindex >= 8)
                rows << row;
        }
        QCOMPARE(rows.size(), 2);
        const uchar first = light->effectCodes().at(rows.first());
        const int brightnessByte = table.value(first).luminance_Speedindex + 1 - 8;
        const auto clickRow = [&](int row) {
            QTRY_VERIFY(!busy());
            effects->scrollToItem(effects->item(row));
            click(effects->viewport(), Qt::LeftButton, effects->visualItemRect(effects->item(row)).center());
            QTRY_VERIFY(!busy());
        };

        hub->device(id)->setReplyDelayMs(900);
        clickRow(rows.first());
        QVERIFY(brightness->isVisible() && brightness->isEnabled());
        const int levelBefore = brightness->value();
        clickGroove(brightness, 400);
        const int moved = brightness->value();
        QVERIFY(moved != levelBefore);
        QTRY_VERIFY(!busy());
        clickRow(rows.last());
        clickRow(rows.first());
        QVERIFY(!hub->api()->threadsManage()->isIdle()); // the writes are still on their way
        QCOMPARE(brightness->value(), moved);

        QVERIFY(hub->settle(60000));
        QCOMPARE(int(light->selectedLightEffect()), int(first));
        QCOMPARE(int(uchar(hub->device(id)->config().at(brightnessByte)) >> 4), brightness->value() / 10);
    }

    // The reset gives the keyboard its factory lighting: the lighting view then shows the effect the
    // keyboard runs, not the one picked before, and its brightness slider reaches that effect.
    void aResetShowsTheKeyboardsLighting_data()
    {
        QTest::addColumn<bool>("receiver");
        QTest::addColumn<bool>("leaves");
        QTest::addRow("cable") << false << false;
        QTest::addRow("receiver") << true << false;
        QTest::addRow("receiver, unplugged while the reset runs") << true << true;
    }
    void aResetShowsTheKeyboardsLighting()
    {
        QFETCH(bool, receiver);
        QFETCH(bool, leaves);
        const quint32 id = openByClick(QStringLiteral("PRD1"), receiver);
        const QMap<uchar, KeyEffectRecord> effects = effectsOf(QStringLiteral("PRD1"));
        QLightConfigWIdget *light = page()->lightPage();
        auto *list = light->findChild<QListWidget *>(QStringLiteral("LightListWidget"));
        const uchar picked = 83;
        const int row = light->effectCodes().indexOf(picked);
        QVERIFY(list && row >= 0);
        click(list->viewport(), Qt::LeftButton, list->visualItemRect(list->item(row)).center());
        QVERIFY(hub->settle());
        QTRY_VERIFY(!busy());
        QCOMPARE(int(light->selectedLightEffect()), int(picked));
        const int modelByte = 18 - 8;
        QCOMPARE(int(uchar(hub->device(id)->config().at(modelByte))), int(effects.value(picked).ModelCode));

        click(child<QRadioButton>(page(), "ButSysSet"));
        ModalAnswerer confirm;
        confirm.forClass("QDottomMessgDlg").run([](QWidget *dialog) {
            QWidget *yes = static_cast<QDottomMessgDlg *>(dialog)->yesButton();
            QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, Qt::NoModifier, yes->mapTo(dialog, yes->rect().center()));
        });
        click(child<QPushButton>(page(), "ButResetConfing"));
        QTRY_VERIFY(confirm.acted());
        if (leaves) {
            // The page follows nothing of a keyboard that went: it is emptied, and a keyboard
            // plugged again opens as any does.
            QVERIFY(!hub->api()->threadsManage()->isIdle());
            hub->sim->unplug(id);
            QTRY_COMPARE(main()->pageContainer()->currentIndex(), 0);
            QVERIFY(hub->settle());
            QTRY_VERIFY(!busy());
            QVERIFY(board()->keys().isEmpty());
            const quint32 again = hub->sim->plug(SimDeviceSetup::kbdCable(product(QStringLiteral("PRD1"))));
            QVERIFY(hub->open(again));
            QVERIFY(hub->settle());
            QTRY_VERIFY(!busy());
            QVERIFY(!board()->keys().isEmpty());
            return;
        }
        QVERIFY(hub->settle());
        QTRY_VERIFY(!busy());

        // The keyboard runs its factory effect; the lighting view shows that one.
        click(child<QRadioButton>(page(), "ButLight"));
        const int model = uchar(hub->device(id)->config().at(modelByte));
        QVERIFY(model != int(effects.value(picked).ModelCode));
        QTRY_COMPARE(int(effects.value(light->selectedLightEffect()).ModelCode), model);
        QCOMPARE(list->currentRow(), light->effectCodes().indexOf(light->selectedLightEffect()));

        // Its brightness slider reaches the effect the keyboard runs.
        auto *brightness = child<QSlider>(light, "Back_Slider_Lumin");
        QVERIFY(brightness->isVisible() && brightness->isEnabled());
        clickGroove(brightness);
        QVERIFY(hub->settle());
        QTRY_VERIFY(!busy());
        const int speedByte = effects.value(light->selectedLightEffect()).luminance_Speedindex - 8;
        QVERIFY(speedByte >= 0);
        QTRY_COMPARE(int(uchar(hub->device(id)->config().at(speedByte + 1)) >> 4), brightness->value() / 10);
    }

    // A reset whose factory data cannot all be sent ends as a failure, and the user is told so: the
    // key-map sync inside it announces its own success, which must not be the last word when a
    // factory image the product's data file lacks was never written.
    void aResetThatFailsSaysSo_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::addRow("complete data file") << QString();
        QTest::addRow("no DIY map") << QStringLiteral("DiyColorMap/coloMap");
        QTest::addRow("no configuration image") << QStringLiteral("KeyboradConfig/Config");
    }
    void aResetThatFailsSaysSo()
    {
        QFETCH(QString, missing);
        const quint32 id = openByClick(QStringLiteral("PRD1"), false);
        Q_UNUSED(id);
        const QString dataIni = install->filePath(QStringLiteral("Products/PRD1/PRD1_data.ini"));
        QFile original(dataIni);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray kept = original.readAll();
        original.close();
        const auto restore = qScopeGuard([&] {
            QFile file(dataIni);
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.write(kept);
        });
        if (!missing.isEmpty()) {
            QSettings ini(dataIni, QSettings::IniFormat);
            QVERIFY(ini.contains(missing));
            ini.remove(missing);
            ini.sync();
        }

        // Every notice title shown from here on, in order (the notice is one widget, reused).
        QStringList titles;
        QTimer watch;
        watch.setInterval(2);
        QString lastSeen;
        QPointer<QLR_PopWidget> lastNotice;
        connect(&watch, &QTimer::timeout, this, [&] {
            QLR_PopWidget *notice = QLR_PopWidget::current();
            if (!notice)
                return;
            const QString seen = notice->title() + QLatin1Char('|') + notice->text();
            if (notice != lastNotice || seen != lastSeen)
                titles << notice->title();
            lastNotice = notice;
            lastSeen = seen;
        });
        if (QLR_PopWidget *notice = QLR_PopWidget::current())
            delete notice;
        watch.start();

        click(child<QRadioButton>(page(), "ButSysSet"));
        ModalAnswerer confirm;
        confirm.forClass("QDottomMessgDlg").run([](QWidget *dialog) {
            QWidget *yes = static_cast<QDottomMessgDlg *>(dialog)->yesButton();
            QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, Qt::NoModifier, yes->mapTo(dialog, yes->rect().center()));
        });
        click(child<QPushButton>(page(), "ButResetConfing"));
        QTRY_VERIFY(confirm.acted());
        QVERIFY(hub->settle());
        QTRY_VERIFY(!busy());
        QTRY_VERIFY(!titles.isEmpty());
        QTest::qWait(50); // a notice that follows the first one
        QCOMPARE(titles.last(), text(missing.isEmpty() ? 296 : 297));
        if (!missing.isEmpty())
            QCOMPARE(lastSeen, text(297) + QLatin1Char('|') + text(336));
    }

    // An effect is picked by a click on its row, and only so: the arrow keys and a typed letter
    // leave the list on the effect the keyboard runs.
    void effectListFollowsClicksOnly()
    {
        const quint32 id = openByClick(QStringLiteral("PRD1"), false);
        const QMap<uchar, KeyEffectRecord> effects = effectsOf(QStringLiteral("PRD1"));
        QLightConfigWIdget *light = page()->lightPage();
        auto *list = light->findChild<QListWidget *>(QStringLiteral("LightListWidget"));
        const uchar picked = 82;
        const int row = light->effectCodes().indexOf(picked);
        QVERIFY(list && row >= 0);
        click(list->viewport(), Qt::LeftButton, list->visualItemRect(list->item(row)).center());
        QVERIFY(hub->settle());
        QTRY_VERIFY(!busy());
        const int modelByte = 18 - 8;
        QCOMPARE(int(uchar(hub->device(id)->config().at(modelByte))), int(effects.value(picked).ModelCode));

        for (int key : {int(Qt::Key_Down), int(Qt::Key_Down), int(Qt::Key_End), int(Qt::Key_Up), int(Qt::Key_R)})
            QTest::keyClick(window(), Qt::Key(key));
        QVERIFY(hub->settle());
        QCOMPARE(list->currentRow(), row);
        QCOMPARE(int(light->selectedLightEffect()), int(picked));
        QCOMPARE(int(uchar(hub->device(id)->config().at(modelByte))), int(effects.value(picked).ModelCode));
    }

    // Qt's own conversion and smooth scaling of a large picture share the work among Qt's shared
    // worker threads and wait for them on the GUI thread, in a way that can scribble on the GUI
    // thread's stack afterwards (see PictureWork.h). With every one of those workers held busy, the
    // hub must still start, open a keyboard's page, go back, fly its window down and up, and open the
    // page again: none of that waits for them. A wait shows as the hold being let go by its watchdog.
    void picturesNeedNoSharedWorkers_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<bool>("receiver");
        QTest::newRow("PRD1 cable") << "PRD1" << false;
        QTest::newRow("PRD2 receiver") << "PRD2" << true;
    }
    void picturesNeedNoSharedWorkers()
    {
        QFETCH(QString, product);
        QFETCH(bool, receiver);
        SharedWorkersHeld held;
        const quint32 id = openByClick(product, receiver);
        QVERIFY2(!held.letGo(), "opening the page waited for Qt's shared workers");
        QPushButton *exit = child<QPushButton>(page(), "ButExit");
        click(exit);
        QTRY_COMPARE(main()->pageContainer()->currentIndex(), 0);
        QTRY_VERIFY(!busy());
        // The window's snapshot flies down and up, drawn smaller at each step; then a smaller window
        // shows the keyboard's picture scaled down on the next opening.
        minimiseReleaseElsewhereAndRestore(Qt::LeftButton, 400);
        main()->resize(Hub::WindowSize - QSize(200, 120));
        clickCard(id);
        QVERIFY(board()->width() < board()->keyboardImage.width());
        // The tray's icon, read when the window first hides there.
        trayIconInstance()->setIcon(QStringLiteral(":/new/prefix1/Imges/appico.png"));
        trayIconInstance()->setVisible(true);
        QVERIFY(!trayIconInstance()->systemTrayIcon()->icon().isNull());
        trayIconInstance()->setVisible(false);
        QVERIFY2(!held.letGo(), "the window's pictures waited for Qt's shared workers");
    }

    // The firmware update button has no action: it is disabled, looks so beside the live reset
    // button, does not point a hand, and a click on it does nothing.
    // The hub ends (its window goes, as when the tray's exit or the window system's close ends it)
    // while a keyboard is being written: a function just dropped on a key, sent through the
    // receiver, or a confirmed factory reset on the cable. The keyboard still ends with all of it,
    // so after the next start the page, the saved configuration and the keyboard agree.
    void quitDuringADeviceWrite_data()
    {
        QTest::addColumn<QString>("write");
        QTest::newRow("key map through the receiver") << "drop";
        QTest::newRow("factory reset on the cable") << "reset";
        QTest::newRow("key map with long macros through the receiver") << "macros";
        QTest::newRow("key map through the receiver, the session ending") << "drop, SIGTERM";
        QTest::newRow("key map through the receiver, Ctrl+C twice") << "drop, SIGINT twice";
    }
    void quitDuringADeviceWrite()
    {
        QFETCH(QString, write);
        if (write == QLatin1String("macros")) {
            quitDuringALongMacroUpload();
            return;
        }
        if (write == QLatin1String("reset")) {
            const quint32 id = openByClick(QStringLiteral("PRD1"), false);
            const QMap<uchar, KeyEffectRecord> effects = effectsOf(QStringLiteral("PRD1"));
            const uchar picked = 83;
            chooseEffect(picked);
            const int modelByte = 18 - 8;
            QCOMPARE(int(uchar(hub->device(id)->config().at(modelByte))), int(effects.value(picked).ModelCode));
            click(child<QRadioButton>(page(), "ButSysSet"));
            ModalAnswerer confirm;
            confirm.forClass("QDottomMessgDlg").run([](QWidget *dialog) {
                QWidget *yes = static_cast<QDottomMessgDlg *>(dialog)->yesButton();
                QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, Qt::NoModifier, yes->mapTo(dialog, yes->rect().center()));
            });
            // Slow replies: the factory images are still being sent when the window goes.
            hub->device(id)->setReplyDelayMs(400);
            click(child<QPushButton>(page(), "ButResetConfing"));
            QTRY_VERIFY(confirm.acted());
            QVERIFY(!hub->api()->threadsManage()->isIdle());
            hub->main.reset();
            // The last image of the reset, the configuration block, reached the keyboard.
            QVERIFY(int(uchar(hub->device(id)->config().at(modelByte))) != int(effects.value(picked).ModelCode));
            return;
        }
        const quint32 id = openByClick(QStringLiteral("PRD2"), true);
        click(child<QRadioButton>(page(), "ButBora"));
        QMultifunKeyButton *k = cornerKeys().first();
        const QString keyName = k->objectName();
        const int keypos = k->keypos;
        QPointer<QComandeItem> row = functionInSight();
        QVERIFY(row);
        const QByteArray code = QByteArray::fromHex(row->code().toLatin1());
        QVERIFY(keyEntry(id, k) != code);
        // Slow replies: the layer's reports are still under way when the window goes.
        hub->device(id)->setReplyDelayMs(100);
        drag(inWindow(row, row->rect().center()), inWindow(k, k->rect().center()));
        QVERIFY(!hub->api()->threadsManage()->isIdle());
        if (write.contains(QLatin1String("SIG"))) {
            // As the hub's own start-up has it: the request ends the event loop the way the tray
            // menu's exit does, and the window's end then finishes the upload.
            MainWidget::endOnSessionEnd();
            const int sig = write.contains(QLatin1String("SIGINT")) ? SIGINT : SIGTERM;
            if (write.contains(QLatin1String("twice"))) {
                // The second press would end the process at once; here it must only have been
                // armed again by the first, which the test checks without sending it.
                ::raise(sig);
                QCOMPARE(QCoreApplication::exec(), 0);
                struct sigaction now = {};
                QCOMPARE(::sigaction(sig, nullptr, &now), 0);
                QVERIFY(now.sa_handler == SIG_DFL);
            } else {
                ::raise(sig);
                QCOMPARE(QCoreApplication::exec(), 0);
            }
            QVERIFY(!hub->api()->threadsManage()->isIdle());
            EndRequests::uninstall();
            QTest::qWait(10);
            delete trayIconInstance();
        }
        // The window ends with the upload still going: while it is finished (the event loop gone,
        // nothing could repaint), nothing of the hub is left on screen, the busy overlay neither.
        QStringList shownAtTheEnd;
        connect(hub->api()->threadsManage(), &QHid_Threads_Manage::Idle, this, [&] {
            // The GUI thread waits for this thread meanwhile: nothing changes the widgets.
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible())
                    shownAtTheEnd << QString::fromLatin1(w->metaObject()->className());
        }, Qt::DirectConnection);
        hub->main.reset();
        QCOMPARE(shownAtTheEnd, QStringList());
        QCOMPARE(hub->device(id)->keyMap(0).mid(keypos - 8, 4), code);

        hub->device(id)->setReplyDelayMs(0);
        hub->start();
        QVERIFY(QTest::qWaitForWindowExposed(main()));
        clickCard(id);
        QMultifunKeyButton *again = board()->keyByName(keyName);
        QVERIFY(again && again->assignment);
        QCOMPARE(keyEntry(id, again), code);
    }

    void updateButtonLooksInactive()
    {
        openByClick(QStringLiteral("PRD1"), false);
        click(child<QRadioButton>(page(), "ButSysSet"));
        auto *update = child<QPushButton>(page(), "ButUpdata");
        auto *reset = child<QPushButton>(page(), "ButResetConfing");
        QVERIFY(update->isVisible());
        QVERIFY(!update->isEnabled());
        QVERIFY(update->cursor().shape() != Qt::PointingHandCursor);
        // The brightest pixel of each (their captions): the inactive one's is far dimmer.
        const auto brightest = [](QWidget *w) {
            const QImage image = w->grab().toImage();
            int best = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    best = std::max(best, qGray(image.pixel(x, y)));
            return best;
        };
        moveTo(inWindow(update, update->rect().center())); // the pointer over it does not light it up
        QVERIFY2(brightest(update) < brightest(reset) / 2,
                 qPrintable(QStringLiteral("%1 against %2").arg(brightest(update)).arg(brightest(reset))));
        QSignalSpy clicks(update, &QPushButton::clicked);
        click(update);
        QCOMPARE(clicks.count(), 0);
    }

    // The keyboard behind the receiver falls asleep inside a key-map sync: at the settings write
    // that goes before it, or as the first, second, fifth, middle or last packet of the layer
    // comes. The user hears of the failure; the file and the page keep the change. It wakes, its
    // card is clicked again, and the next change is made on the other layer. The keyboard then
    // holds what the file and the page show on both layers. (Only the layer edited last was
    // sent, so the change that failed never reached the keyboard.)
    void aChangeLostToASleepReachesTheKeyboardLater_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("moment"); // the host report the keyboard falls asleep at
        for (const char *change : {"function, standard layer", "function, Fn layer", "removal"}) {
            for (int moment : {1, 11, 12, 15, 29, 47})
                QTest::addRow("%s, report %d", change, moment) << QString::fromLatin1(change) << moment;
        }
    }
    void aChangeLostToASleepReachesTheKeyboardLater()
    {
        QFETCH(QString, change);
        QFETCH(int, moment);
        const QString product = QStringLiteral("PRD2");
        const quint32 id = openByClick(product, true);
        SimDevice *device = hub->device(id);
        const auto link = [&] {
            const std::shared_ptr<DeviceRecord> record = hub->api()->deviceById(id);
            return record ? int(record->link.load()) : -1;
        };
        const QByteArray copy = QByteArray::fromHex("00010600");
        const int lost = change == QLatin1String("function, Fn layer") ? 1 : 0;
        const int next = 1 - lost;
        click(child<QRadioButton>(page(), "ButBora"));
        if (lost)
            pickLayer(lost);
        const int f1 = board()->keyByName(QStringLiteral("KEY_F1"))->keypos - 8;
        const int f2 = board()->keyByName(QStringLiteral("KEY_F2"))->keypos - 8;
        // What a freed F1 holds on the standard layer: its own code.
        const QVector<uchar> own = KeyMapUpload::keyValueBytes(board()->keyByName(QStringLiteral("KEY_F1"))->KeyValue);
        const QByteArray f1Own(reinterpret_cast<const char *>(own.constData()), 4);
        if (change == QLatin1String("removal")) {
            dropCopyOn(QStringLiteral("KEY_F1"));
            QVERIFY(hub->settle());
            QTRY_VERIFY(!busy());
            QCOMPARE(device->keyMap(0).mid(f1, 4), copy);
        }

        QStringList notices;
        QTimer watch;
        watch.setInterval(2);
        connect(&watch, &QTimer::timeout, this, [&] {
            QLR_PopWidget *notice = QLR_PopWidget::current();
            if (notice && notice->isVisible() && (notices.isEmpty() || notices.last() != notice->text()))
                notices << notice->text();
        });
        if (QLR_PopWidget *notice = QLR_PopWidget::current())
            delete notice;
        watch.start();
        device->sleepAfterReports(moment);
        if (change == QLatin1String("removal"))
            click(board()->keyByName(QStringLiteral("KEY_F1")), Qt::RightButton);
        else
            dropCopyOn(QStringLiteral("KEY_F1"));
        QTRY_COMPARE(link(), int(LinkWirelessOffline));
        QTRY_COMPARE(main()->pageContainer()->currentIndex(), 0);
        QVERIFY(hub->settle());
        QTRY_VERIFY(hub->api()->threadsManage()->isIdle());
        QTRY_VERIFY(notices.contains(text(336)));
        watch.stop();
        device->sleepAfterReports(-1);
        QCOMPARE(device->keyMap(lost).mid(f1, 4) == copy, change == QLatin1String("removal"));

        device->setOnline(true);
        QTRY_COMPARE(link(), int(LinkWirelessOnline));
        clickCard(id);
        click(child<QRadioButton>(page(), "ButBora"));
        if (next)
            pickLayer(next);
        dropCopyOn(QStringLiteral("KEY_F2"));
        QVERIFY(hub->settle());
        QTRY_VERIFY(!busy());
        QTRY_VERIFY(hub->api()->threadsManage()->isIdle());
        QCOMPARE(device->keyMap(next).mid(f2, 4), copy);

        // File, page and keyboard agree on the key whose change was lost.
        const bool assigned = change != QLatin1String("removal");
        const KeyAssignmentLayers file = QConfigBuildManage_Pro().readKeyAssignments(configPath(product), product);
        QVERIFY(file.size() > lost);
        QCOMPARE(file.at(lost).contains(QStringLiteral("KEY_F1")), assigned);
        pickLayer(lost);
        QCOMPARE(bool(board()->keyByName(QStringLiteral("KEY_F1"))->assignment), assigned);
        QCOMPARE(device->keyMap(lost).mid(f1, 4), assigned ? copy : f1Own);
    }

    // A change on the Fn layer lost as the keyboard behind the receiver falls asleep (a macro taken
    // off F1 by a right click, or a function dropped there): the user is told, and pulls the
    // receiver out and plugs it in again to wake the keyboard, which keeps its key maps. Back on
    // the page, F1 of the Fn layer shows the change; a function then dropped on the standard layer
    // must take it along, as it does when the keyboard only woke. (The new connection forgot the
    // lost change: F1 went on running the macro the page no longer showed, or without the
    // function, for good.)
    // With "another keyboard first", a second keyboard of the same product is plugged in while the
    // first is out: the hub cannot tell the two apart, so the one coming back must still be sent
    // every layer. (The second one took the first one's mark, and the first went on running the
    // old Fn layer.) With "asleep when back", the receiver goes in again while the keyboard still
    // sleeps, and a key press wakes it afterwards: its product is known only then. (It was sent
    // the edited layer only.)
    void aChangeLostToASleepSurvivesReplugging_data()
    {
        QTest::addColumn<bool>("macroTakenOff");
        QTest::addColumn<int>("moment"); // the host report the keyboard falls asleep at
        QTest::addColumn<bool>("anotherFirst");
        QTest::addColumn<bool>("asleepWhenBack");
        for (int moment : {1, 12, 29}) {
            QTest::addRow("macro taken off, report %d", moment) << true << moment << false << false;
            QTest::addRow("function put on, report %d", moment) << false << moment << false << false;
        }
        QTest::addRow("macro taken off, another keyboard first") << true << 12 << true << false;
        QTest::addRow("function put on, another keyboard first") << false << 12 << true << false;
        QTest::addRow("macro taken off, asleep when back") << true << 12 << false << true;
        QTest::addRow("function put on, asleep when back") << false << 12 << false << true;
    }
    void aChangeLostToASleepSurvivesReplugging()
    {
        QFETCH(bool, macroTakenOff);
        QFETCH(int, moment);
        QFETCH(bool, anotherFirst);
        QFETCH(bool, asleepWhenBack);
        const QString product = QStringLiteral("PRD2");
        const QString macroFile = install->filePath(QStringLiteral("Products/%1/moidefConfig/123.bin").arg(product));
        QVERIFY(QDir().mkpath(QFileInfo(macroFile).absolutePath()));
        QFile::remove(macroFile);
        QVERIFY(QFile::copy(install->filePath(QStringLiteral("Products/PRD4/moidefConfig/123.bin")), macroFile));
        const auto removeMacro = qScopeGuard([&] { QFile::remove(macroFile); });
        const quint32 id = openByClick(product, true);
        SimDevice *device = hub->device(id);
        const auto link = [&](quint32 which) {
            const std::shared_ptr<DeviceRecord> record = hub->api()->deviceById(which);
            return record ? int(record->link.load()) : -1;
        };
        click(child<QRadioButton>(page(), "ButBora"));
        QTRY_COMPARE(int(board()->pageMode), 0);
        pickLayer(1);
        QMultifunKeyButton *key = board()->keyByName(QStringLiteral("KEY_F1"));
        const int f1 = key->keypos - 8;
        const QByteArray copy = QByteArray::fromHex("00010600");

        if (macroTakenOff) {
            // The macro row, held until it lifts, dragged onto F1; the keyboard takes it.
            QPointer<QConfigListItemBase> row = macroRowShown(QStringLiteral("123"));
            QVERIFY(row && row->isVisible());
            const QPoint from = inWindow(row, row->rect().center());
            const QPoint over = inWindow(key, key->rect().center());
            moveTo(from);
            QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, from);
            QTest::qWait(250);
            for (int step = 1; step <= 4; ++step)
                moveTo(from + (over - from) * step / 4);
            QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, over);
            QVERIFY(hub->settle());
            QTRY_VERIFY(!busy());
            QTRY_VERIFY(hub->api()->threadsManage()->isIdle());
            QCOMPARE(int(uchar(device->keyMap(1).at(f1))), 3);
        }
        device->sleepAfterReports(moment);
        if (macroTakenOff)
            click(key, Qt::RightButton);
        else
            dropCopyOn(QStringLiteral("KEY_F1"));
        QTRY_COMPARE(link(id), int(LinkWirelessOffline));
        QTRY_COMPARE(main()->pageContainer()->currentIndex(), 0);
        QVERIFY(hub->settle());
        QTRY_VERIFY(hub->api()->threadsManage()->isIdle());
        device->sleepAfterReports(-1);
        const QByteArray lost = device->keyMap(1).mid(f1, 4);
        QVERIFY(macroTakenOff ? uchar(lost.at(0)) == 3 : lost != copy);

        // Out and in again: the keyboard keeps what it holds, and wakes.
        QVector<QByteArray> kept;
        for (int layer = 0; layer < 3; ++layer)
            kept << device->keyMap(layer);
        hub->sim->unplug(id);
        QTRY_VERIFY(!hub->api()->deviceById(id));
        if (anotherFirst) {
            const quint32 other = hub->sim->plug(SimDeviceSetup::kbdReceiver(KeyboardPageFixture::product(product), true));
            QTRY_COMPARE(link(other), int(LinkWirelessOnline));
            QTRY_VERIFY(!hub->api()->deviceCards().value(other).isNull());
        }
        SimDeviceSetup setup = SimDeviceSetup::kbdReceiver(KeyboardPageFixture::product(product), !asleepWhenBack);
        setup.keyMaps = kept;
        const quint32 again = hub->sim->plug(setup);
        if (asleepWhenBack) {
            QTRY_COMPARE(link(again), int(LinkWirelessOffline));
            QTRY_VERIFY(!hub->api()->deviceCards().value(again).isNull());
            hub->device(again)->setOnline(true);
        }
        QTRY_COMPARE(link(again), int(LinkWirelessOnline));
        QByteArray entry;
        changeTheStandardLayerOfOneBack(again, product, !macroTakenOff, &entry);
        if (QTest::currentTestFailed())
            return;
        if (macroTakenOff)
            QVERIFY2(uchar(entry.at(0)) != 3, entry.toHex().constData());
        else
            QCOMPARE(entry, copy);
    }
    // The user leaves the page by its exit arrow and clicks a keyboard's card again at once, inside
    // the rest of the preview that the leaving stopped: the same keyboard, or a second one, with the
    // painted effect. The page the click opens shows the keys in the colours that keyboard holds,
    // not black (the leaving's emptying went on with the new page's keys after the rest, and the
    // painted effect's preview request, waiting behind it, cleared them); a key painted then goes
    // to that keyboard alone, and every other colour stays where it was.
    void paintedKeysShowOnAPageOpenedInTheLeavingsRest_data()
    {
        QTest::addColumn<QString>("product");
        QTest::addColumn<bool>("receiver");
        QTest::addColumn<bool>("second");
        QTest::newRow("PRD1 cable, opened again") << "PRD1" << false << false;
        QTest::newRow("PRD2 receiver, opened again") << "PRD2" << true << false;
        QTest::newRow("PRD1 cable, a second keyboard opened") << "PRD1" << false << true;
    }
    void paintedKeysShowOnAPageOpenedInTheLeavingsRest()
    {
        QFETCH(QString, product);
        QFETCH(bool, receiver);
        QFETCH(bool, second);
        quint32 other = 0;
        if (second) {
            other = hub->sim->plug(SimDeviceSetup::kbdCable(KeyboardPageFixture::product(QStringLiteral("PRD3"))));
            hub->sim->device(other)->setDiy(QByteArray(384, char(0x40)));
        }
        const quint32 id = openByClick(product, receiver);
        if (second) {
            // The second keyboard runs the painted effect too.
            click(child<QPushButton>(page(), "ButExit"));
            QTRY_COMPARE(main()->pageContainer()->currentIndex(), 0);
            clickCard(other);
            chooseEffect(97);
            click(child<QPushButton>(page(), "ButExit"));
            QTRY_COMPARE(main()->pageContainer()->currentIndex(), 0);
            clickCard(id);
        }
        chooseEffect(97);
        auto *colours = page()->lightPage()->findChild<QEditColourDialog *>(QStringLiteral("ColourWidget_Back"));
        click(child<QAbstractButton>(colours, "BiyColor_4"));
        QTRY_VERIFY(!busy());
        const QColor picked(0, 215, 15);
        for (const char *name : {"KEY_ESC", "KEY_Q", "KEY_F5"}) {
            QMultifunKeyButton *k = board()->keyByName(QString::fromLatin1(name));
            click(k);
            QVERIFY(hub->settle());
            QTRY_VERIFY(!busy());
            QTRY_COMPARE(deviceColour(id, k), picked);
        }

        const quint32 opened = second ? other : id;
        const QByteArray held = hub->device(opened)->diy();
        exitAndClickInTheRest(opened);
        QCOMPARE(hub->api()->currentDevice()->deviceId, opened);
        QCOMPARE(int(page()->lightPage()->selectedLightEffect()), 97);
        QVERIFY(board()->paintEnabled);
        // Long enough for the rest and the new page's preview request to be over.
        QTest::qWait(Clock::scaledMs(1000) + 100);
        QCOMPARE(hub->device(opened)->diy(), held);
        for (const char *name : {"KEY_ESC", "KEY_Q", "KEY_F5", "KEY_W"}) {
            QMultifunKeyButton *k = board()->keyByName(QString::fromLatin1(name));
            QVERIFY2(k->buttonColor() == deviceColour(opened, k),
                     qPrintable(QStringLiteral("%1 shows %2, the keyboard holds %3")
                                    .arg(QString::fromLatin1(name), k->buttonColor().name(), deviceColour(opened, k).name())));
            QCOMPARE(int(k->color[3]), 175); // shown as the keyboard's colours show, not cleared
        }

        // One more key painted: that keyboard gets it, and nothing else changes anywhere.
        const QByteArray first = hub->device(id)->diy();
        QMultifunKeyButton *w = board()->keyByName(QStringLiteral("KEY_W"));
        click(w);
        QVERIFY(hub->settle());
        QTRY_VERIFY(!busy());
        QByteArray expected = held;
        const int p = w->Diypos - 8;
        expected[p] = char(picked.red());
        expected[p + 126] = char(picked.green());
        expected[p + 252] = char(picked.blue());
        QCOMPARE(hub->device(opened)->diy(), expected);
        if (second)
            QCOMPARE(hub->device(id)->diy(), first);
    }
    // Music's "off" row clicked, and the backlight tab chosen within the short wait the "off" takes
    // before clearing the music display: the painted effect's keys show the keyboard's colours, not
    // black (the clear, meant for the music tab, came after the backlight tab had shown them).
    void paintedKeysStayWhenTheBacklightTabComesInMusicsOff()
    {
        const quint32 id = openByClick(QStringLiteral("PRD1"), false);
        chooseEffect(97);
        auto *colours = page()->lightPage()->findChild<QEditColourDialog *>(QStringLiteral("ColourWidget_Back"));
        click(child<QAbstractButton>(colours, "BiyColor_4"));
        QTRY_VERIFY(!busy());
        QMultifunKeyButton *esc = board()->keyByName(QStringLiteral("KEY_ESC"));
        click(esc);
        QVERIFY(hub->settle());
        QTRY_VERIFY(!busy());
        QTRY_COMPARE(deviceColour(id, esc), QColor(0, 215, 15));
        click(child<QRadioButton>(page(), "ButAudionLight"));
        QTRY_COMPARE(int(board()->pageMode), 2);
        QTRY_VERIFY(!busy());

        QLightConfigWIdget *light = page()->lightPage();
        bool switched = false;
        const QMetaObject::Connection inTheWait = connect(light, &QLightConfigWIdget::ReSetAudioEffectModel, this, [&](uchar code) {
            if (code != EffectLightOff || switched)
                return;
            switched = true;
            QTimer::singleShot(0, this, [this] { click(child<QRadioButton>(page(), "ButBaseLight")); });
        });
        const auto unhook = qScopeGuard([&] { disconnect(inTheWait); });
        chooseMusic(EffectLightOff);
        QVERIFY(switched);
        QTRY_COMPARE(int(board()->pageMode), 1);
        QVERIFY(hub->settle());
        QTRY_VERIFY(!busy());
        QTest::qWait(Clock::scaledMs(1000) + 100);
        for (const char *name : {"KEY_ESC", "KEY_W"}) {
            QMultifunKeyButton *k = board()->keyByName(QString::fromLatin1(name));
            QCOMPARE(k->buttonColor(), deviceColour(id, k));
            QCOMPARE(int(k->color[3]), 175);
        }
    }

    // A key change or a factory reset asked for while an earlier write to the keyboard (an effect
    // picked on a slow receiver keyboard) is still under way waits its turn; the keyboard pulled
    // out before that turn never gets it. Plugged in again with what it kept, its next change, on
    // another layer, brings it everything the page and the file show.
    void aChangeWaitingItsTurnSurvivesReplugging_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::addColumn<bool>("asleepFirst");
        QTest::addRow("function put on, pulled out") << false << false;
        QTest::addRow("function put on, asleep, then pulled out") << false << true;
        QTest::addRow("factory reset, pulled out") << true << false;
    }
    void aChangeWaitingItsTurnSurvivesReplugging()
    {
        QFETCH(bool, reset);
        QFETCH(bool, asleepFirst);
        const QString product = QStringLiteral("PRD2");
        const quint32 id = openByClick(product, true);
        SimDevice *device = hub->device(id);
        const auto link = [&](quint32 which) {
            const std::shared_ptr<DeviceRecord> record = hub->api()->deviceById(which);
            return record ? int(record->link.load()) : -1;
        };
        click(child<QRadioButton>(page(), "ButBora"));
        QTRY_COMPARE(int(board()->pageMode), 0);
        pickLayer(1);
        const int f1 = board()->keyByName(QStringLiteral("KEY_F1"))->keypos - 8;
        const QByteArray copy = QByteArray::fromHex("00010600");
        if (reset) {
            // The reset is to take back a function the keyboard holds on the Fn layer.
            dropCopyOn(QStringLiteral("KEY_F1"));
            QVERIFY(hub->settle());
            QTRY_VERIFY(!busy());
            QTRY_VERIFY(hub->api()->threadsManage()->isIdle());
            QCOMPARE(device->keyMap(1).mid(f1, 4), copy);
        } else {
            QVERIFY(device->keyMap(1).mid(f1, 4) != copy);
        }
        QVector<QByteArray> kept;
        for (int layer = 0; layer < 3; ++layer)
            kept << device->keyMap(layer);

        click(child<QRadioButton>(page(), "ButLight"));
        QLightConfigWIdget *light = page()->lightPage();
        auto *effects = light->findChild<QListWidget *>(QStringLiteral("LightListWidget"));
        QTRY_VERIFY(effects->isVisible());
        int row = 0;
        while (row < light->effectCodes().size() && light->effectCodes().at(row) == light->selectedLightEffect())
            ++row;
        QVERIFY(row < effects->count());
        device->setReplyDelayMs(300);
        effects->scrollToItem(effects->item(row));
        click(effects->viewport(), Qt::LeftButton, effects->visualItemRect(effects->item(row)).center());
        if (reset) {
            click(child<QRadioButton>(page(), "ButSysSet"));
            ModalAnswerer confirm;
            confirm.forClass("QDottomMessgDlg").run([](QWidget *dialog) {
                QWidget *yes = static_cast<QDottomMessgDlg *>(dialog)->yesButton();
                QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, Qt::NoModifier, yes->mapTo(dialog, yes->rect().center()));
            });
            click(child<QPushButton>(page(), "ButResetConfing"));
            QTRY_VERIFY(confirm.acted());
        } else {
            click(child<QRadioButton>(page(), "ButBora"));
            QTRY_COMPARE(int(board()->pageMode), 0);
            QCOMPARE(child<QComboBox>(page(), "LevaCombox")->currentIndex(), 1);
            dropCopyOn(QStringLiteral("KEY_F1"));
        }
        QVERIFY(!hub->api()->threadsManage()->isIdle()); // the effect is still being written
        if (asleepFirst) {
            device->setOnline(false);
            QTRY_COMPARE(link(id), int(LinkWirelessOffline));
            QTRY_VERIFY(hub->api()->threadsManage()->isIdle());
        }
        hub->sim->unplug(id);
        QTRY_VERIFY(!hub->api()->deviceById(id));
        QTRY_VERIFY(hub->api()->threadsManage()->isIdle());
        QTRY_VERIFY(!busy());
        QCOMPARE(device->keyMap(1), kept.at(1)); // what was asked for never reached it

        SimDeviceSetup setup = SimDeviceSetup::kbdReceiver(KeyboardPageFixture::product(product), true);
        setup.keyMaps = kept;
        const quint32 again = hub->sim->plug(setup);
        QTRY_VERIFY(!hub->api()->deviceCards().value(again).isNull());
        // The file holds what was asked for.
        QByteArray entry;
        changeTheStandardLayerOfOneBack(again, product, !reset, &entry);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2((entry == copy) == !reset, entry.toHex().constData());
    }
    // A receiver keyboard falls asleep and its card, still in sight until the hub has hidden it,
    // is clicked in that moment: no page opens for a keyboard that takes nothing (it opened, and a
    // key painted there showed its new colour while the keyboard never got it). The click fails
    // as one whose read lost the link does; woken, the card opens the page and a paint arrives.
    void aCardClickedAsItsKeyboardFallsAsleepOpensNoPage()
    {
        // A second keyboard keeps the list in sight when the first one's card goes.
        hub->sim->plug(SimDeviceSetup::kbdCable(KeyboardPageFixture::product(QStringLiteral("PRD1"))));
        const quint32 id = openByClick(QStringLiteral("PRD2"), true);
        click(child<QPushButton>(page(), "ButExit"));
        QTRY_COMPARE(main()->pageContainer()->currentIndex(), 0);
        QTRY_VERIFY(!busy());
        QTRY_VERIFY(!caroonMaskInstance()); // the list's fade takes clicks until it ends
        QKeyLableItem *card = hub->api()->deviceCards().value(id).data();
        QVERIFY(card);
        QPushButton *name = child<QPushButton>(card, "DeviceName");
        const QPoint at = inWindow(name, name->rect().center());
        QTRY_VERIFY(main()->childAt(at) == name || name->isAncestorOf(main()->childAt(at)));
        moveTo(at);

        // The report thread has heard of the sleep; the card's hiding still waits in the event queue.
        hub->device(id)->setOnline(false);
        QElapsedTimer heard;
        heard.start();
        while (hub->api()->deviceById(id)->link.load() != LinkWirelessOffline && heard.elapsed() < 5000)
            QThread::msleep(1);
        QCOMPARE(int(hub->api()->deviceById(id)->link.load()), int(LinkWirelessOffline));
        QVERIFY(name->isVisible());
        const qint64 logged = QFileInfo(install->filePath(QStringLiteral("Log.txt"))).size();
        MessageWatcher watcher;
        int clicks = 0;
        connect(name, &QPushButton::clicked, this, [&] { ++clicks; });
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, at);
        QCOMPARE(clicks, 1);
        QTRY_VERIFY(!busy());
        QCOMPARE(main()->pageContainer()->currentIndex(), 0);
        QCOMPARE(watcher.texts, QStringList(text(329))); // the failed read's notice
        QFile log(install->filePath(QStringLiteral("Log.txt")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(!log.readAll().mid(logged).contains("toKeybordEditPage(dirpath);")); // no page opened
        QTRY_VERIFY(hub->api()->deviceCards().value(id)->isHidden());

        hub->device(id)->setOnline(true);
        QTRY_VERIFY(hub->api()->deviceCards().value(id)->isVisible());
        clickCard(id);
        QCOMPARE(hub->api()->currentDevice()->deviceId, id);
        chooseEffect(97);
        auto *colours = page()->lightPage()->findChild<QEditColourDialog *>(QStringLiteral("ColourWidget_Back"));
        click(child<QAbstractButton>(colours, "BiyColor_4"));
        QTRY_VERIFY(!busy());
        QMultifunKeyButton *h = board()->keyByName(QStringLiteral("KEY_H"));
        click(h);
        QVERIFY(hub->settle());
        QTRY_VERIFY(!busy());
        QTRY_COMPARE(deviceColour(id, h), QColor(0, 215, 15));
    }
};

VORTAN_TEST_MAIN(TestKeyboardWindow)

#include "tst_keyboardwindow.moc"
