#include "KeyboardPageFixture.h"
#include "PictureReference.h"

#include "QDisplayInformation.h"
#include "device/files/By_KeyBord_Key_Info_toXml.h"
#include "lighting/PreviewGenerators.h"
#include "lighting/QBaseEffctThread.h"
#include "pages/KeyColourLayer.h"
#include "lighting/QLightConfigWIdget.h"

#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSettings>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWindow>

#include <cstdlib>
#include <cstring>

using namespace KeyboardPageFixture;

// The on-screen keyboard of a product opened without a device: its keys from the key layout, the
// layers of the active configuration, drops and right clicks with their saves, the key display and
// popup, the lighting display and the selection rectangle.
class TestKeyboardBoard : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestSupport::TestInstall> install;
    std::unique_ptr<Hub> hub;

    QString configPath(const QString &product = QStringLiteral("PRD1")) const
    {
        return install->filePath(QStringLiteral("Products/%1/UserConfig/Base.xml").arg(product));
    }

    KeyAssignmentLayers saved() const
    {
        return QConfigBuildManage_Pro().readKeyAssignments(configPath(), QStringLiteral("PRD1"));
    }

    QLStyleKeybordTabWidget *page() const { return hub->page(); }
    QMultifunKeyBoard *board() const { return hub->board(); }
    QMultifunKeyButton *key(const char *name) const { return board()->keyByName(QString::fromLatin1(name)); }

    // The assignment of a key on a layer, or none.
    const _KeyValueInfo *on(int layer, const char *name) const
    {
        const QMultifunKeyBoard::KeyLayer *l = board()->keyLayer(uchar(layer));
        return l ? l->value(QString::fromLatin1(name)) : nullptr;
    }

    void sendMouse(QWidget *target, QEvent::Type type, const QPoint &pos, Qt::MouseButton button)
    {
        QMouseEvent event(type, QPointF(pos), target->mapToGlobal(pos), button,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    // A drag on the board from one point to another with a button.
    void dragOnBoard(const QPoint &from, const QPoint &to, Qt::MouseButton button = Qt::LeftButton)
    {
        sendMouse(board(), QEvent::MouseButtonPress, from, button);
        QMouseEvent move(QEvent::MouseMove, QPointF(to), board()->mapToGlobal(to), Qt::NoButton, button, Qt::NoModifier);
        QApplication::sendEvent(board(), &move);
        sendMouse(board(), QEvent::MouseButtonRelease, to, button);
    }

    // The pointer moves over a widget of the main window (its middle, or `local`): the window gets
    // the move and sends the enter and leave events.
    void pointTo(QWidget *w, QPoint local = QPoint())
    {
        QWindow *window = hub->main->windowHandle();
        const QPoint at = w->mapTo(hub->main.get(), local.isNull() ? w->rect().center() : local);
        QCursor::setPos(window->mapToGlobal(at));
        QTest::mouseMove(window, at);
    }

    // What the window shows: its backing store, as the last paints left it (a part painted wrong
    // or a parent left unpainted shows here, which a fresh rendering of the widgets would hide).
    QImage onScreen()
    {
        MainWidget *main = hub->main.get();
        return PictureReference::inFormat(main->screen()->grabWindow(main->winId()).toImage(), QImage::Format_ARGB32_Premultiplied);
    }

    // The same once every paint the window has pending is done: for the pictures the frames are
    // compared with, however slow the machine.
    // Waits until nothing in the window paints for a while: on a loaded machine a page's fade or a
    // late resize can still be painting when a test starts counting what a frame paints.
    void waitUntilNothingPaints()
    {
        for (int i = 0; i < 50; ++i) {
            PaintCounter quiet;
            quiet.watch(board());
            QTest::qWait(100);
            if (quiet.painted.isEmpty() && quiet.parents == 0)
                return;
        }
    }

    QImage settledScreen()
    {
        hub->main->repaint();
        return onScreen();
    }

    QRect boardInWindow() { return QRect(board()->mapTo(hub->main.get(), QPoint()), board()->size()); }

    // The board as it was painted before the colours were composed over the picture: what lay
    // under the keys, the keys' colours as a layer drawn over it with a painter (a black or
    // hidden key draws nothing).
    QImage withKeyColours(QImage under)
    {
        KeyColourLayer layer;
        layer.reset(under.size());
        for (const QMultifunKeyButton *k : board()->keys()) {
            const bool black = int(k->color[0]) + k->color[1] + k->color[2] == 0;
            layer.setKey(k->geometry(), black || k->isHidden() ? QRgb(0) : qRgba(k->color[0], k->color[1], k->color[2], k->color[3]));
        }
        QPainter(&under).drawImage(0, 0, layer.image());
        return under;
    }

    static QString firstDifference(const QImage &shown, const QImage &expected)
    {
        if (shown.size() != expected.size())
            return QStringLiteral("sizes differ");
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (shown.pixel(x, y) != expected.pixel(x, y))
                    return QStringLiteral("at %1,%2: %3 in place of %4")
                        .arg(x)
                        .arg(y)
                        .arg(shown.pixel(x, y), 8, 16, QLatin1Char('0'))
                        .arg(expected.pixel(x, y), 8, 16, QLatin1Char('0'));
        return QString();
    }

    // A click, a press and moves delivered to the main window, found there by the toolkit.
    void clickInWindow(QWidget *w, Qt::MouseButton button = Qt::LeftButton)
    {
        pointTo(w);
        QTest::mouseClick(hub->main->windowHandle(), button, Qt::NoModifier, w->mapTo(hub->main.get(), w->rect().center()));
    }

    // Counts the paints of the board (with what it holds) and of the widgets that hold it.
    struct PaintCounter : QObject
    {
        QWidget *board = nullptr;
        QVector<QRect> painted; // the board's, in the board's coordinates
        QVector<QRegion> regions; // the same, as the paints' regions
        int parents = 0;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() != QEvent::Paint)
                return false;
            auto *w = static_cast<QWidget *>(watched);
            if (w == board || board->isAncestorOf(w)) {
                painted.append(static_cast<QPaintEvent *>(event)->rect().translated(w->mapTo(board, QPoint())));
                regions.append(static_cast<QPaintEvent *>(event)->region().translated(w->mapTo(board, QPoint())));
            }
            else
                ++parents;
            return false;
        }
        void watch(QWidget *b)
        {
            board = b;
            for (QWidget *w = b; w; w = w->parentWidget())
                w->installEventFilter(this);
            for (QWidget *w : b->findChildren<QWidget *>())
                w->installEventFilter(this);
        }
    };

    QImage render(QWidget *w)
    {
        QImage image(w->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        w->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }

private slots:
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall);
        QVERIFY(install->isValid());
        setAppDirPathForTests(install->path());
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
        QFile::remove(configPath());
        QVERIFY(QFile::copy(TestSupport::sourceDataDir() + QStringLiteral("/Products/PRD1/UserConfig/Base.xml"),
                            configPath()));
        QFile::setPermissions(configPath(), QFile::ReadOwner | QFile::WriteOwner);
        // A test that failed in a wide window leaves the next at the window's own size.
        if (hub->main->size() != Hub::WindowSize) {
            hub->main->resize(Hub::WindowSize);
            QTRY_COMPARE(hub->main->size(), Hub::WindowSize);
        }
        hub->main->toKeybordEditPage(QStringLiteral("PRD1"));
        QCOMPARE(hub->main->pageContainer()->currentIndex(), 2);
    }

    // One key per layout record, placed and named as the layout says, its legend from the legend
    // table; the board takes the picture's size at the scale that fits its area.
    void keysFromTheLayout()
    {
        QCOMPARE(board()->keys().size(), 84);
        QCOMPARE(board()->keyLightOffsets().size(), 84);
        const QSize picture = QImage(install->filePath(QStringLiteral("Products/PRD1/PRD1_Board.png"))).size();
        const qreal scale = board()->displayScale();
        QVERIFY(scale > 0.3 && scale <= 1);
        QCOMPARE(board()->size(), QSize(qRound(picture.width() * scale), qRound(picture.height() * scale)));
        QMultifunKeyButton *f1 = key("KEY_F1");
        QVERIFY(f1);
        QCOMPARE(f1->layoutRect, QRect(66, 22, 40, 40));
        QCOMPARE(f1->geometry(), QRect(qRound(66 * scale), qRound(22 * scale), qRound(106 * scale) - qRound(66 * scale),
                                       qRound(62 * scale) - qRound(22 * scale)));
        QCOMPARE(f1->text(), QStringLiteral("F1"));
        QCOMPARE(f1->Effectpos, 11);
        QCOMPARE(int(f1->Diypos), 9);
        QVERIFY(f1->border);
        QCOMPARE(key("KEY_GRAVE")->legend, By_KeyBord_Key_Info_toXml::keyCapLegend(QStringLiteral("@9")));
        QCOMPARE(board()->keyPosByName(QStringLiteral("KEY_F1")), 12);
        QCOMPARE(board()->keyPosByName(QStringLiteral("KEY_NONE")), -1);
        QCOMPARE(board()->layerCount(), 3);

        // Opening the same keyboard again gives the same keys, nothing doubled.
        hub->main->toKeybordEditPage(QStringLiteral("PRD1"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(board()->findChildren<QMultifunKeyButton *>().size(), 84);
    }

    // The board shrinks to fit its area, never grows past the picture: picture, keys, hit-tests,
    // the selection and the key colours all follow the one scale.
    void scaledBoard_data()
    {
        QTest::addColumn<QSize>("area");
        QTest::addColumn<qreal>("scale");
        QTest::newRow("room to spare") << QSize(2000, 2000) << 1.0;
        QTest::newRow("no area") << QSize() << 1.0;
        QTest::newRow("half the width") << QSize(372, 2000) << 0.5;
        QTest::newRow("lower than the picture") << QSize(2000, 200) << 200.0 / 315;
    }
    void scaledBoard()
    {
        QFETCH(QSize, area);
        QFETCH(qreal, scale);
        const QImage picture(install->filePath(QStringLiteral("Products/PRD1/PRD1_Board.png")));
        board()->fitInto(area);
        QVERIFY(qAbs(board()->displayScale() - scale) < 1e-9);
        const QSize size(qRound(744 * scale), qRound(315 * scale));
        QCOMPARE(board()->size(), size);
        QCOMPARE(picture.size(), QSize(744, 315));
        // The picture as the board shows it: the product picture at the board's size.
        const QImage shown = render(board());
        const QImage expected = PictureReference::smoothlyScaled(picture, size);
        for (const QPoint p : {QPoint(size.width() / 2, 3), QPoint(3, size.height() / 2), key("KEY_F1")->geometry().center()})
            QCOMPARE(QColor(shown.pixel(p)), QColor(expected.pixel(p)));
        // Each key at its layout place times the scale, inside the board, found where it shows.
        for (QMultifunKeyButton *k : board()->keys()) {
            const QRect r = k->layoutRect;
            const QRect at(qRound(r.x() * scale), qRound(r.y() * scale),
                           qRound((r.x() + r.width()) * scale) - qRound(r.x() * scale),
                           qRound((r.y() + r.height()) * scale) - qRound(r.y() * scale));
            QCOMPARE(k->geometry(), at);
            QVERIFY(board()->rect().contains(k->geometry()));
            QCOMPARE(board()->keyAt(board()->mapToGlobal(k->geometry().center())), k);
        }
        // A drop lands on the key shown under the cursor.
        QSignalSpy syncs(page(), &QLStyleKeybordTabWidget::SetKeyboardKeys);
        dropOn(board(), QStringLiteral("KEY_F6"), function(QStringLiteral("Copy"), 0x00010600));
        QVERIFY(on(0, "KEY_F6"));
        QCOMPARE(syncs.count(), 1);
        // The key colours and the selection rectangle at the same scale.
        QLightConfigWIdget *light = page()->lightPage();
        light->selectLightEffect(97);
        board()->on_PageChange(1);
        board()->on_ReSetStandardDiy(true);
        board()->on_LightColorChange(10, 200, 30);
        dragOnBoard(key("KEY_F1")->geometry().topLeft() - QPoint(1, 1), key("KEY_F2")->geometry().center());
        const QImage lit = render(board());
        for (const char *name : {"KEY_F1", "KEY_F2"}) {
            QCOMPARE(key(name)->buttonColor(), QColor(10, 200, 30));
            QCOMPARE(QColor(lit.pixel(key(name)->geometry().center())), QColor(10, 200, 30));
        }
        QCOMPARE(key("KEY_F3")->buttonColor(), QColor(0, 0, 0));
        board()->on_PageChange(0);
    }

    // What a drop does: on the key under the cursor, on the layer of the selector; the key's own
    // function, or a drop beside every key, changes and saves nothing.
    void drops_data()
    {
        QTest::addColumn<int>("layer");
        QTest::addColumn<QString>("key");
        QTest::addColumn<_KeyValueInfo>("info");
        QTest::addColumn<bool>("assigned");
        QTest::addColumn<QString>("display");
        QTest::addColumn<int>("kind");

        QTest::newRow("a function on layer 1") << 1 << "KEY_F1" << function(QStringLiteral("Copy"), 0x00010600) << true
                                               << "F1" << 4;
        QTest::newRow("a key of its own usage") << 0 << "KEY_F1" << keyUsage(QStringLiteral("F1"), 0x3a) << false
                                                << "F1" << 0;
        QTest::newRow("a key of its own four bytes") << 0 << "KEY_ESC" << function(QStringLiteral("Esc"), 0x29)
                                                     << false << "Esc" << 0;
        QTest::newRow("a macro on layer 2") << 2 << "KEY_F2" << macro(QStringLiteral("m1")) << true << "<M>" << 3;
        _KeyValueInfo plain = keyUsage(QStringLiteral("Q"), 0x14);
        plain.type = Attrib_KeyValue;
        QTest::newRow("a plain key shows its text") << 0 << "KEY_F3" << plain << true << "Q" << 1;
        _KeyValueInfo group = function(QStringLiteral("Ctrl+C"), 0x00010600, Attrib_Group);
        QTest::newRow("a group") << 0 << "KEY_F4" << group << true << "<K>" << 2;
    }
    void drops()
    {
        QFETCH(int, layer);
        QFETCH(QString, key);
        QFETCH(_KeyValueInfo, info);
        QFETCH(bool, assigned);
        QFETCH(QString, display);
        QFETCH(int, kind);
        setLayer(page(), layer);
        QSignalSpy syncs(page(), &QLStyleKeybordTabWidget::SetKeyboardKeys);
        dropOn(board(), key, info);
        QMultifunKeyButton *button = board()->keyByName(key);
        QCOMPARE(button->text(), display);
        QCOMPARE(int(button->displayKind), kind);
        QCOMPARE(syncs.count(), assigned ? 1 : 0);
        const KeyAssignmentLayers file = saved();
        QCOMPARE(file.size(), 3);
        for (int l = 0; l < 3; ++l) {
            const bool here = assigned && l == layer;
            QCOMPARE(bool(on(l, key.toLatin1().constData())), here);
            QCOMPARE(file.at(l).contains(key), here);
        }
        if (!assigned)
            return;
        QCOMPARE(file.at(layer).value(key).text, info.text);
        QCOMPARE(syncs.at(0).at(0).toString(), configPath());
        QCOMPARE(syncs.at(0).at(1).toInt(), layer);
        QCOMPARE(syncs.at(0).at(2).toBool(), true);
        QCOMPARE(syncs.at(0).at(3).toBool(), false); // only the layer dropped on
        QCOMPARE(syncs.at(0).at(4).toBool(), false);
    }

    // Letting go beside every key cancels the drag, even after the cursor passed over a key.
    void dropBesideTheKeys()
    {
        QSignalSpy syncs(page(), &QLStyleKeybordTabWidget::SetKeyboardKeys);
        board()->on_MouseDrawMove(centreOf(key("KEY_F5")));
        QVERIFY(key("KEY_F5")->hover);
        board()->on_MouseDrawMove(board()->mapToGlobal(QPoint(-50, -50)));
        QVERIFY(key("KEY_F5")->hover); // outside the board the last target stays lit
        board()->on_MouseDrawRePress(board()->mapToGlobal(QPoint(-50, -50)), function(QStringLiteral("Copy"), 0x00010600));
        QVERIFY(!key("KEY_F5")->hover);
        QVERIFY(!on(0, "KEY_F5"));
        QCOMPARE(syncs.count(), 0);
        // Between two keys on the board: nothing either.
        const QRect f5 = key("KEY_F5")->geometry();
        board()->on_MouseDrawRePress(board()->mapToGlobal(QPoint(f5.right() + 2, f5.center().y())),
                                     function(QStringLiteral("Copy"), 0x00010600));
        QCOMPARE(syncs.count(), 0);
    }

    // The Fn keys switch layers: an Fn dropped on any layer is on every layer, removing it from one
    // removes it from all; the J key's one-byte usage 0x0d is no Fn key.
    void fnKeysAreOnEveryLayer()
    {
        QSignalSpy syncs(page(), &QLStyleKeybordTabWidget::SetKeyboardKeys);
        setLayer(page(), 2);
        dropOn(board(), QStringLiteral("KEY_CAPSLOCK"), fnKey());
        for (int l = 0; l < 3; ++l) {
            QVERIFY(on(l, "KEY_CAPSLOCK"));
            QCOMPARE(on(l, "KEY_CAPSLOCK")->text, QStringLiteral("Fn"));
        }
        QCOMPARE(syncs.last().at(1).toInt(), 2);
        QCOMPARE(syncs.last().at(3).toBool(), true); // the standard layer now holds an Fn key

        dropOn(board(), QStringLiteral("KEY_A"), keyUsage(QStringLiteral("J"), 0x0d));
        QVERIFY(on(2, "KEY_A"));
        QVERIFY(!on(0, "KEY_A") && !on(1, "KEY_A"));

        // A right click on layer 0 frees it everywhere; that save still sends every layer (the file
        // held an Fn key before it), the next one only the layer shown.
        setLayer(page(), 0);
        QCOMPARE(key("KEY_CAPSLOCK")->assignment, on(0, "KEY_CAPSLOCK"));
        QTest::mouseClick(key("KEY_CAPSLOCK"), Qt::RightButton);
        for (int l = 0; l < 3; ++l)
            QVERIFY(!on(l, "KEY_CAPSLOCK"));
        QCOMPARE(key("KEY_CAPSLOCK")->text(), key("KEY_CAPSLOCK")->legend);
        QCOMPARE(syncs.last().at(3).toBool(), true);
        dropOn(board(), QStringLiteral("KEY_F6"), function(QStringLiteral("Copy"), 0x00010600));
        QCOMPARE(syncs.last().at(3).toBool(), false);
    }

    // A right click on a key without a function saves nothing; in the lighting mode it only turns
    // the key dark on screen.
    void rightClicks()
    {
        QSignalSpy syncs(page(), &QLStyleKeybordTabWidget::SetKeyboardKeys);
        QTest::mouseClick(key("KEY_F7"), Qt::RightButton);
        QCOMPARE(syncs.count(), 0);
        board()->setPageMode(1);
        key("KEY_F7")->setKeyColor(10, 20, 30, 255);
        QTest::mouseClick(key("KEY_F7"), Qt::RightButton);
        QCOMPARE(key("KEY_F7")->buttonColor(), QColor(0, 0, 0));
        QCOMPARE(int(key("KEY_F7")->color[3]), 255);
        QCOMPARE(syncs.count(), 0);
        board()->setPageMode(0);
    }

    // A macro on another layer than the one shown makes every layer go out: the keyboard numbers
    // macros over all layers on each sync.
    void macroOnAnotherLayerSendsEveryLayer()
    {
        QSignalSpy syncs(page(), &QLStyleKeybordTabWidget::SetKeyboardKeys);
        setLayer(page(), 1);
        dropOn(board(), QStringLiteral("KEY_F8"), macro(QStringLiteral("m1")));
        QCOMPARE(syncs.last().at(3).toBool(), false); // the macro is on the layer sent
        setLayer(page(), 0);
        dropOn(board(), QStringLiteral("KEY_F9"), function(QStringLiteral("Copy"), 0x00010600));
        QCOMPARE(syncs.last().at(1).toInt(), 0);
        QCOMPARE(syncs.last().at(3).toBool(), true);
    }

    // Switching layers shows each layer's functions; a language switch returns to layer 0.
    void layersAndLanguage()
    {
        setLayer(page(), 1);
        dropOn(board(), QStringLiteral("KEY_F10"), function(QStringLiteral("Copy"), 0x00010600));
        QCOMPARE(key("KEY_F10")->assignment, on(1, "KEY_F10"));
        setLayer(page(), 0);
        QVERIFY(!key("KEY_F10")->assignment);
        QCOMPARE(int(key("KEY_F10")->displayKind), 0);
        setLayer(page(), 2);
        QCOMPARE(page()->currentLayer(), 2);
        hub->main->on_setLanuage(0);
        QCOMPARE(page()->currentLayer(), 0);
        QCOMPARE(page()->layerNames(),
                 QStringList({QStringLiteral("默认按键层"), QStringLiteral("Fn按键层"), QStringLiteral("Fn2按键层")}));
        setLayer(page(), 1);
        QCOMPARE(key("KEY_F10")->assignment, on(1, "KEY_F10"));
        // The file's layer names follow the captions.
        dropOn(board(), QStringLiteral("KEY_F11"), function(QStringLiteral("Copy"), 0x00010600));
        QFile file(configPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString xml = QString::fromUtf8(file.readAll());
        QVERIFY(xml.contains(QStringLiteral("默认按键层")) && xml.contains(QStringLiteral("Fn2按键层")));
        hub->main->on_setLanuage(1);
        QCOMPARE(page()->layerNames(),
                 QStringList({QStringLiteral("Default Layer"), QStringLiteral("Fn Layer"), QStringLiteral("Fn2 Layer")}));
    }

    // A configuration of one layer, of another product or naming keys the layout lacks loads what
    // it can; the board still has one layer per caption, so every layer takes drops.
    void shortOrForeignConfigurations_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<int>("layersRead");
        const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KeyBoardRoot><Product name=\"PRD1\"/>";
        QTest::newRow("one layer") << (head + "<Keylevel_ID name=\"a\" ID=\"0\"/></KeyBoardRoot>") << 1;
        QTest::newRow("another product")
            << QByteArray("<?xml version=\"1.0\"?><KeyBoardRoot><Product name=\"PRD9\"/><Keylevel_ID name=\"a\" ID=\"0\"/>"
                          "<Keylevel_ID name=\"b\" ID=\"1\"/></KeyBoardRoot>")
            << 0;
        QTest::newRow("missing") << QByteArray() << 0;
        QTest::newRow("an unknown key")
            << (head + "<Keylevel_ID name=\"a\" ID=\"0\"><KeyEdit KeyButtonName=\"KEY_NOWHERE\" KeyValueTyp=\"Attrib_LogitechKey\" "
                       "LeftValue=\"x\" Value=\"00010600\"/></Keylevel_ID><Keylevel_ID name=\"b\" ID=\"1\"/></KeyBoardRoot>")
            << 2;
    }
    void shortOrForeignConfigurations()
    {
        QFETCH(QByteArray, xml);
        QFile::remove(configPath());
        if (!xml.isEmpty()) {
            QFile file(configPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(xml);
        }
        hub->main->toKeybordEditPage(QStringLiteral("PRD1"));
        QCOMPARE(board()->layerCount(), 3);
        QSignalSpy syncs(page(), &QLStyleKeybordTabWidget::SetKeyboardKeys);
        setLayer(page(), 2);
        dropOn(board(), QStringLiteral("KEY_F12"), function(QStringLiteral("Copy"), 0x00010600));
        QVERIFY(on(2, "KEY_F12"));
        QCOMPARE(syncs.count(), 1);
        QCOMPARE(saved().size(), 3);
    }

    // The key popup, as the pointer moves over the keys: text 3 with the function (a macro's name
    // inside text 5) and text 4 with the part of the key's name after its last "_". It opens beside
    // the pointer, never under it and never taking input, large enough for its two lines; moving
    // on the key keeps it, the next key makes a new one.
    void keyPopup()
    {
        dropOn(board(), QStringLiteral("KEY_F1"), macro(QStringLiteral("burst")));
        dropOn(board(), QStringLiteral("KEY_F2"), function(QStringLiteral("Copy"), 0x00010600));
        pointTo(key("KEY_F1"));
        QPointer<QDisplayInformation> first = page()->keyInfoPopup();
        QVERIFY(first);
        QVERIFY(first->isVisible());
        const QPoint cursor = QCursor::pos();
        QVERIFY(!first->geometry().contains(cursor));
        QVERIFY(first->geometry().adjusted(-40, -40, 40, 40).contains(cursor));
        QVERIFY(first->width() >= 130 && first->height() >= 70);
        const QList<QLabel *> lines = first->findChildren<QLabel *>();
        QCOMPARE(lines.size(), 2);
        for (const QLabel *line : lines) {
            QVERIFY2(line->width() >= line->sizeHint().width(), qPrintable(line->text()));
            QVERIFY2(line->height() >= line->sizeHint().height(), qPrintable(line->text()));
        }
        QVERIFY(first->windowFlags() & Qt::WindowTransparentForInput);
        QVERIFY(first->testAttribute(Qt::WA_TransparentForMouseEvents));
        QString macroText = text(5);
        macroText.replace(QStringLiteral("%s"), QStringLiteral("burst"));
        QCOMPARE(first->currentText(), text(3) + macroText);
        QCOMPARE(first->nameText(), text(4) + QStringLiteral("F1"));
        pointTo(key("KEY_F1"), QPoint(2, 2)); // moving on the key keeps the one popup
        QCOMPARE(page()->keyInfoPopup(), first.data());
        pointTo(key("KEY_F2"));
        QVERIFY(!first);
        QVERIFY(page()->keyInfoPopup());
        QCOMPARE(page()->keyInfoPopup()->currentText(), text(3) + QStringLiteral("Copy"));
        // A key without a function opens none; nor does any key outside the key view.
        pointTo(key("KEY_F3"));
        QVERIFY(!page()->keyInfoPopup());
        board()->setPageMode(1);
        pointTo(key("KEY_F1"));
        QVERIFY(!page()->keyInfoPopup());
        board()->setPageMode(0);
        pointTo(key("KEY_F3"));
        // Leaving the page takes a popup along (its key is gone).
        pointTo(key("KEY_F1"));
        QPointer<QDisplayInformation> open = page()->keyInfoPopup();
        QVERIFY(open);
        page()->releaseKeyboardPage();
        QVERIFY(!open);
    }

    // Where the popup opens: beside the pointer on its screen, on the other side of it at the
    // screen's edges, never under it.
    void keyPopupPlace_data()
    {
        QTest::addColumn<QPoint>("fromTopLeft");
        QTest::addColumn<bool>("right");
        QTest::addColumn<bool>("bottom");
        QTest::newRow("middle") << QPoint(200, 150) << false << false;
        QTest::newRow("right edge") << QPoint(2, 150) << true << false;
        QTest::newRow("bottom edge") << QPoint(200, 2) << false << true;
        QTest::newRow("bottom right corner") << QPoint(0, 0) << true << true;
    }
    void keyPopupPlace()
    {
        QFETCH(QPoint, fromTopLeft);
        QFETCH(bool, right);
        QFETCH(bool, bottom);
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QPoint cursor(right ? screen.right() - fromTopLeft.x() : screen.left() + fromTopLeft.x(),
                            bottom ? screen.bottom() - fromTopLeft.y() : screen.top() + fromTopLeft.y());
        const QSize size(300, 100);
        const QRect popup(QLStyleKeybordTabWidget::keyInfoPopupPlace(cursor, size), size);
        QVERIFY(!popup.contains(cursor));
        QVERIFY(screen.contains(popup));
        QVERIFY(popup.adjusted(-40, -40, 40, 40).contains(cursor));
        QCOMPARE(popup.center().x() < cursor.x(), right);
        QCOMPARE(popup.center().y() < cursor.y(), bottom);
    }

    // How a key is drawn: the key draws a frame of its kind over the picture in key assignment;
    // in lighting the board paints the key's colour in the key's rounded shape (the key widget
    // draws nothing then), and a black key shows the picture.
    void keyDrawing()
    {
        QMultifunKeyButton *k = key("KEY_F4");
        QImage plain = render(k);
        QCOMPARE(qAlpha(plain.pixel(1, 20)), 0); // no function: nothing but the picture
        dropOn(board(), QStringLiteral("KEY_F4"), macro(QStringLiteral("m")));
        QImage framed = render(k);
        QCOMPARE(QColor(framed.pixel(1, 20)), QColor(255, 95, 21));
        QCOMPARE(qAlpha(framed.pixel(20, 20)), 0); // no text in the frame model

        const QRect shape = k->geometry();
        const QImage picture = render(board());
        board()->setPageMode(1);
        QVERIFY(!k->updatesEnabled());
        k->setKeyColor(0, 200, 0, 255);
        QCOMPARE(qAlpha(render(k).pixel(20, 20)), 0);
        QImage lit = render(board());
        QCOMPARE(QColor(lit.pixel(shape.center())), QColor(0, 200, 0));
        QCOMPARE(QColor(lit.pixel(shape.left(), shape.center().y())), QColor(0, 200, 0));
        // The rounded corner leaves the picture showing.
        QCOMPARE(lit.pixel(shape.topLeft()), picture.pixel(shape.topLeft()));
        k->setKeyColor(0, 0, 0, 255);
        QCOMPARE(render(board()).pixel(shape.center()), picture.pixel(shape.center()));

        // Back in key assignment the key draws itself again.
        board()->setPageMode(0);
        QVERIFY(k->updatesEnabled());
        QCOMPARE(QColor(render(k).pixel(1, 20)), QColor(255, 95, 21));
    }

    // A hand-over of the preview repaints the board once, around the keys its ticks changed,
    // with the last tick's colours; nothing is painted again for it a screen frame later, and
    // nothing of the window under the board.
    void previewFramesRepaintOnce()
    {
        PaintCounter counter;
        board()->setPageMode(1);
        QTest::qWait(50);
        // The mode change's own paint of the window done now, however slow the machine: only
        // the frames' paints are counted below.
        board()->window()->repaint();
        counter.watch(board());
        PreviewKeyFrame first;
        first.keys.append(PreviewKeyColour{ushort(key("KEY_F1")->Effectpos), 90, 0, 0, 200});
        PreviewKeyFrame second;
        second.keys.append(PreviewKeyColour{ushort(key("KEY_F2")->Effectpos), 0, 90, 0, 200});
        PreviewKeyFrame later;
        later.keys.append(PreviewKeyColour{ushort(key("KEY_F1")->Effectpos), 0, 0, 90, 200});
        PreviewTicks ticks(3);
        ticks[0].hasKeys = true;
        ticks[0].keys = first;
        ticks[1].hasKeys = true;
        ticks[1].keys = second;
        ticks[2].hasKeys = true;
        ticks[2].keys = later;
        board()->on_DispTicks(ticks);
        QTRY_COMPARE(counter.painted.size(), 1);
        QTest::qWait(60);
        QCOMPARE(counter.painted.size(), 1);
        QVERIFY(counter.painted.first().contains(key("KEY_F1")->geometry()));
        QVERIFY(counter.painted.first().contains(key("KEY_F2")->geometry()));
        QCOMPARE(key("KEY_F1")->buttonColor(), QColor(0, 0, 90));
        QCOMPARE(key("KEY_F2")->buttonColor(), QColor(0, 90, 0));
        // A whole frame and a clear in one hand-over: the clear comes first.
        PreviewTicks whole(1);
        whole[0].clearDisp = true;
        whole[0].hasFrame = true;
        whole[0].frame = QByteArray(520, char(0));
        whole[0].frame[key("KEY_F3")->Effectpos] = char(70);
        whole[0].frameAlpha = 150;
        board()->on_DispTicks(whole);
        QCOMPARE(key("KEY_F3")->buttonColor(), QColor(70, 0, 0));
        QCOMPARE(int(key("KEY_F3")->color[3]), 150);
        QCOMPARE(key("KEY_F2")->buttonColor(), QColor(0, 0, 0));
        QTRY_COMPARE(counter.painted.size(), 2);
        // A hand-over that changes nothing paints nothing.
        PreviewTicks again(1);
        again[0].hasKeys = true;
        again[0].keys = later;
        board()->on_DispTicks(again);
        QTRY_COMPARE(counter.painted.size(), 3);
        board()->on_DispTicks(again);
        QTest::qWait(60);
        QCOMPARE(counter.painted.size(), 3);
        QCOMPARE(counter.parents, 0);
        board()->setPageMode(0);
    }

    // The preview's frames on the lighting view of the main window, at the window's own size (the
    // board fitted into the page) and in a wide one (the picture at its own size): the window
    // shows what drawing the keys' colours over the board gave before, to the pixel, and paints
    // nothing under the board for a frame. Clicks on the keys still reach them through the
    // window.
    void previewFramesOnScreen_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("own size") << Hub::WindowSize;
        QTest::newRow("wide, picture at its own size") << QSize(Hub::WindowSize.width() + 800, Hub::WindowSize.height());
    }
    void previewFramesOnScreen()
    {
        QFETCH(QSize, window);
        MainWidget *main = hub->main.get();
        main->resize(window);
        QTRY_COMPARE(main->size(), window);
        clickInWindow(child<QRadioButton>(page(), "ButLight"));
        QCOMPARE(int(board()->pageMode), 1);
        QTRY_VERIFY(board()->displayScale() == 1.0 || window == Hub::WindowSize);
        QVERIFY(window != Hub::WindowSize || board()->displayScale() < 1);
        // Nothing runs but the frames handed over below.
        effectThreadInstance()->On_StopThread();
        board()->on_ClearDisp();
        waitUntilNothingPaints();
        const QRect place = boardInWindow();
        const QImage bare = settledScreen().copy(place);

        PaintCounter counter;
        counter.watch(board());
        PreviewTicks ticks(2);
        ticks[0].hasFrame = true;
        ticks[0].frame = QByteArray(520, char(0));
        ticks[0].frameAlpha = 180;
        int n = 0;
        for (QMultifunKeyButton *k : board()->keys()) {
            // Every colour kind: bright, dark, one channel, and now and then black (unlit).
            const int p = k->Effectpos;
            ticks[0].frame[p] = char(n % 7 == 0 ? 0 : (n * 37) % 256);
            ticks[0].frame[p + 1] = char(n % 7 == 0 ? 0 : (n * 91) % 256);
            ticks[0].frame[p + 2] = char(n % 7 == 0 ? 0 : 255 - n);
            ++n;
        }
        // A per-key tick over it: other alphas, opaque included.
        ticks[1].hasKeys = true;
        ticks[1].keys.keys.append(PreviewKeyColour{ushort(key("KEY_F1")->Effectpos), 250, 250, 10, 255});
        ticks[1].keys.keys.append(PreviewKeyColour{ushort(key("KEY_F2")->Effectpos), 10, 20, 250, 60});
        ticks[1].keys.keys.append(PreviewKeyColour{ushort(key("KEY_ESC")->Effectpos), 255, 255, 255, 1});
        board()->on_DispTicks(ticks);
        QTRY_VERIFY(!counter.painted.isEmpty());
        QTest::qWait(40);
        QCOMPARE(counter.parents, 0);
        QString difference = firstDifference(onScreen().copy(place), withKeyColours(bare));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));

        // The next frame changes a few keys: those alone are written again, the rest stays.
        PreviewTicks next(1);
        next[0].hasKeys = true;
        next[0].keys.keys.append(PreviewKeyColour{ushort(key("KEY_F1")->Effectpos), 0, 0, 0, 255});
        next[0].keys.keys.append(PreviewKeyColour{ushort(key("KEY_F5")->Effectpos), 90, 0, 200, 180});
        board()->on_DispTicks(next);
        QTRY_COMPARE(key("KEY_F5")->buttonColor(), QColor(90, 0, 200));
        QTest::qWait(40);
        difference = firstDifference(onScreen().copy(place), withKeyColours(bare));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QCOMPARE(counter.parents, 0);

        // Keys of the top and the bottom row change, one of them back to black and one there and
        // back within the hand-over: those rows alone are painted again, not the rows between them.
        QMultifunKeyButton *bottom = board()->keys().first();
        for (QMultifunKeyButton *k : board()->keys())
            if (k->geometry().top() > bottom->geometry().top())
                bottom = k;
        QMultifunKeyButton *between = key("KEY_CAPSLOCK");
        QVERIFY(between->geometry().top() > key("KEY_F5")->geometry().bottom());
        QVERIFY(between->geometry().bottom() < bottom->geometry().top());
        const QColor f7 = key("KEY_F7")->buttonColor();
        PreviewTicks apart(2);
        apart[0].hasKeys = true;
        apart[0].keys.keys.append(PreviewKeyColour{ushort(key("KEY_F7")->Effectpos), 1, 2, 3, 180});
        apart[1].hasKeys = true;
        apart[1].keys.keys.append(PreviewKeyColour{ushort(key("KEY_F5")->Effectpos), 0, 0, 0, 180});
        apart[1].keys.keys.append(PreviewKeyColour{ushort(bottom->Effectpos), 30, 200, 60, 120});
        apart[1].keys.keys.append(PreviewKeyColour{ushort(key("KEY_F7")->Effectpos), uchar(f7.red()),
                                                   uchar(f7.green()), uchar(f7.blue()),
                                                   uchar(key("KEY_F7")->color[3])});
        counter.regions.clear();
        board()->on_DispTicks(apart);
        QTRY_COMPARE(bottom->buttonColor(), QColor(30, 200, 60));
        QTRY_VERIFY(!counter.regions.isEmpty());
        QTest::qWait(40);
        QCOMPARE(counter.regions.size(), 1);
        QVERIFY(counter.regions.first().contains(key("KEY_F5")->geometry()));
        QVERIFY(counter.regions.first().contains(bottom->geometry()));
        QVERIFY(!counter.regions.first().intersects(between->geometry()));
        difference = firstDifference(onScreen().copy(place), withKeyColours(bare));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
        QCOMPARE(counter.parents, 0);

        // A right click on a key through the window reaches the key, which goes dark.
        clickInWindow(key("KEY_F2"), Qt::RightButton);
        QCOMPARE(key("KEY_F2")->buttonColor(), QColor(0, 0, 0));
        QTest::qWait(40);
        difference = firstDifference(onScreen().copy(place), withKeyColours(bare));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));

        board()->on_ClearDisp();
        clickInWindow(child<QRadioButton>(page(), "ButBora"));
        QCOMPARE(int(board()->pageMode), 0);
        main->resize(Hub::WindowSize);
        QTRY_COMPARE(main->size(), Hub::WindowSize);
    }

    // A product picture that is not opaque under its keys (a hole under F3): the board paints the
    // colours itself, over what shows through, and the window looks as it did before.
    void aPictureSeenThroughUnderItsKeys()
    {
        QImage picture(install->filePath(QStringLiteral("Products/PRD1/PRD1_Board.png")));
        picture = PictureReference::inFormat(picture, QImage::Format_ARGB32);
        const QRect hole = key("KEY_F3")->layoutRect.adjusted(8, 8, -8, -8);
        for (int y = hole.top(); y <= hole.bottom(); ++y)
            for (int x = hole.left(); x <= hole.right(); ++x)
                picture.setPixel(x, y, qRgba(0, 0, 0, 0));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("holed.png"));
        QVERIFY(picture.save(path));
        board()->setKeyboardImage(path);
        clickInWindow(child<QRadioButton>(page(), "ButLight"));
        QCOMPARE(int(board()->pageMode), 1);
        effectThreadInstance()->On_StopThread();
        board()->on_ClearDisp();
        QTest::qWait(60);
        QWidget *surface = board()->findChild<QWidget *>(QStringLiteral("KeyColourSurface"));
        QVERIFY(!surface || surface->isHidden());
        const QRect place = boardInWindow();
        const QImage bare = settledScreen().copy(place);
        // Through the hole the window shows what lies under the board.
        board()->hide();
        QTest::qWait(40);
        const QImage under = settledScreen().copy(place);
        board()->show();
        QTest::qWait(40);
        const QPoint seenThrough = key("KEY_F3")->geometry().center();
        QCOMPARE(QColor(bare.pixel(seenThrough)), QColor(under.pixel(seenThrough)));
        QCOMPARE(settledScreen().copy(place), bare);

        PreviewTicks ticks(1);
        ticks[0].hasFrame = true;
        ticks[0].frame = QByteArray(520, char(0));
        ticks[0].frameAlpha = 180;
        for (QMultifunKeyButton *k : board()->keys()) {
            ticks[0].frame[k->Effectpos] = char(200);
            ticks[0].frame[k->Effectpos + 2] = char(k->Effectpos);
        }
        board()->on_DispTicks(ticks);
        QTRY_COMPARE(key("KEY_F3")->buttonColor(), QColor(200, 0, key("KEY_F3")->Effectpos));
        QTest::qWait(40);
        const QString difference = firstDifference(onScreen().copy(place), withKeyColours(bare));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));

        board()->on_ClearDisp();
        clickInWindow(child<QRadioButton>(page(), "ButBora"));
        hub->main->toKeybordEditPage(QStringLiteral("PRD1")); // the product's own picture again
        QCOMPARE(board()->keyboardImage.size(), picture.size());
        QVERIFY(board()->keyboardImage.pixel(hole.center()) != 0);
    }

    // With something between the picture and the keys' colours (the selection rectangle of the
    // painting effect, the veil of an effect without a preview) the window shows what the board
    // painted before: the picture, the selection and the veil, the colours over them.
    void selectionAndVeilOnScreen_data()
    {
        QTest::addColumn<bool>("selection");
        QTest::addColumn<bool>("veil");
        QTest::newRow("selection") << true << false;
        QTest::newRow("veil") << false << true;
        QTest::newRow("both") << true << true;
    }
    void selectionAndVeilOnScreen()
    {
        QFETCH(bool, selection);
        QFETCH(bool, veil);
        MainWidget *main = hub->main.get();
        QCOMPARE(main->size(), Hub::WindowSize);
        clickInWindow(child<QRadioButton>(page(), "ButLight"));
        page()->lightPage()->selectLightEffect(97);
        QCOMPARE(int(board()->pageMode), 1);
        board()->on_ReSetStandardDiy(true);
        board()->on_LightColorChange(30, 220, 90);
        board()->on_ClearDisp();
        QTest::qWait(60);
        const QRect place = boardInWindow();
        const QImage bare = settledScreen().copy(place);

        // The keyboard's stored colours on the keys.
        uchar diy[520] = {};
        int n = 0;
        for (QMultifunKeyButton *k : board()->keys()) {
            diy[k->Diypos] = uchar((n * 53) % 256);
            diy[k->Diypos + 126] = uchar(200 - n);
            diy[k->Diypos + 252] = uchar((n * 17) % 256);
            ++n;
        }
        board()->on_DispDiyEffect(diy);
        // From beside F1 (a press on a key goes to the key) to past F4's corner.
        const QPoint from = key("KEY_F1")->geometry().topLeft() - QPoint(2, 2);
        QVERIFY(!board()->keyAt(board()->mapToGlobal(from)));
        const QPoint to = key("KEY_F4")->geometry().bottomRight() + QPoint(3, 3);
        QWindow *window = main->windowHandle();
        if (selection) {
            // Pressed and moved through the window, not let go: the rectangle shows.
            QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, board()->mapTo(main, from));
            for (int step = 1; step <= 3; ++step) {
                const QPoint at = board()->mapTo(main, from + (to - from) * step / 3);
                QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(window->mapToGlobal(at)), Qt::NoButton,
                                 Qt::LeftButton, Qt::NoModifier);
                QGuiApplication::sendEvent(window, &move);
            }
            QVERIFY(board()->rubberBandVisible);
        }
        if (veil)
            board()->on_OPenNotDispInfo(true);
        QTest::qWait(60);

        // The board's own drawing, as before: the selection (antialiased, the painting colour at
        // alpha 100, a 3 px outline), then the veil with the painter's default pen.
        QImage expected = bare;
        {
            QPainter painter(&expected);
            if (selection) {
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(QPen(QColor(0, 0, 0, 200), 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
                painter.setBrush(QColor(30, 220, 90, 100));
                painter.drawRect(board()->rubberBand);
            }
            if (veil) {
                painter.setPen(QPen());
                painter.setBrush(QColor(11, 12, 13, 120));
                painter.drawRoundedRect(QRect(QPoint(), place.size()), 5, 5);
            }
        }
        const QString difference = firstDifference(onScreen().copy(place), withKeyColours(expected));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));

        if (selection)
            QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, board()->mapTo(main, to));
        board()->on_OPenNotDispInfo(false);
        QTRY_VERIFY(!board()->pressed);
        QTRY_VERIFY(hub->main->mMaskGrayLabel->isHidden());
        board()->on_ClearDisp();
        clickInWindow(child<QRadioButton>(page(), "ButBora"));
    }

    // The lighting display: whole frames (taken over and freed), per-key ticks, the DIY colours of
    // the keyboard, and clearing.
    void lightingDisplay()
    {
        auto *frame = static_cast<uchar *>(std::calloc(520, 1));
        const int p = key("KEY_F1")->Effectpos;
        frame[p] = 1;
        frame[p + 1] = 2;
        frame[p + 2] = 3;
        board()->on_DispLagEffect(frame, 120);
        QCOMPARE(key("KEY_F1")->buttonColor(), QColor(1, 2, 3));
        QCOMPARE(int(key("KEY_F1")->color[3]), 120);
        board()->on_DispLagEffect(nullptr, 99);
        QCOMPARE(int(key("KEY_F1")->color[3]), 0);

        PreviewKeyFrame tick;
        tick.keys.append(PreviewKeyColour{ushort(key("KEY_F2")->Effectpos), 9, 8, 7, 200});
        tick.keys.append(PreviewKeyColour{ushort(600), 1, 1, 1, 1}); // no such key
        board()->on_DispKeyFrame(tick);
        QCOMPARE(key("KEY_F2")->buttonColor(), QColor(9, 8, 7));
        tick.clearFirst = true;
        tick.keys.clear();
        board()->on_DispKeyFrame(tick);
        QCOMPARE(int(key("KEY_F2")->color[3]), 0);

        uchar diy[520] = {};
        const int d = key("KEY_F3")->Diypos;
        diy[d] = 50;
        diy[d + 126] = 60;
        diy[d + 252] = 70;
        board()->on_DispDiyEffect(diy);
        QCOMPARE(key("KEY_F3")->buttonColor(), QColor(50, 60, 70));
        QCOMPARE(int(key("KEY_F3")->color[3]), 175);
        board()->on_ClearEfeect();
        QCOMPARE(int(key("KEY_F3")->color[3]), 255);
        QCOMPARE(key("KEY_F3")->buttonColor(), QColor(0, 0, 0));
        board()->on_ClearDisp();
        QCOMPARE(int(key("KEY_F3")->color[3]), 0);
    }

    // The selection rectangle in the painting effect: a key is taken when a corner or its centre
    // lies inside (edges included), whichever way the rectangle was drawn; the right button blacks
    // out. A release always ends the drag, also under another effect.
    void selectionRectangle_data()
    {
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<bool>("erase");
        QTest::newRow("down right") << false << false;
        QTest::newRow("up left") << true << false;
        QTest::newRow("right button") << false << true;
    }
    void selectionRectangle()
    {
        QFETCH(bool, reverse);
        QFETCH(bool, erase);
        QLightConfigWIdget *light = page()->lightPage();
        light->selectLightEffect(97);
        QCOMPARE(int(light->selectedLightEffect()), 97);
        board()->on_PageChange(1);
        board()->on_ReSetStandardDiy(true);
        board()->on_LightColorChange(200, 10, 20);
        for (QMultifunKeyButton *k : board()->keys())
            k->setKeyColor(1, 1, 1, 100);
        // From inside F1's lower right corner to inside F2's upper left part: F1 by its corner, F2
        // by its corner and centre.
        const QRect f1 = key("KEY_F1")->geometry();
        const QRect f2 = key("KEY_F2")->geometry();
        QPoint a = f1.bottomRight();
        QPoint b = f2.center();
        if (reverse)
            std::swap(a, b);
        dragOnBoard(a, b, erase ? Qt::RightButton : Qt::LeftButton);
        const QColor painted = erase ? QColor(0, 0, 0) : QColor(200, 10, 20);
        QCOMPARE(key("KEY_F1")->buttonColor(), painted);
        QCOMPARE(key("KEY_F2")->buttonColor(), painted);
        QCOMPARE(int(key("KEY_F2")->color[3]), 255);
        QCOMPARE(key("KEY_F3")->buttonColor(), QColor(1, 1, 1));
        QCOMPARE(key("KEY_ESC")->buttonColor(), QColor(1, 1, 1));
        QVERIFY(!board()->pressed);
        QVERIFY(!board()->rubberBandVisible);
        QVERIFY(board()->rubberBand.isNull());
        // No keyboard, no map: the overlay is not left up.
        QVERIFY(hub->main->mMaskGrayLabel->isHidden());

        // Under another effect the drag paints nothing but still ends.
        light->selectLightEffect(81);
        sendMouse(board(), QEvent::MouseButtonPress, a, Qt::LeftButton);
        QVERIFY(board()->pressed);
        sendMouse(board(), QEvent::MouseButtonRelease, b, Qt::LeftButton);
        QVERIFY(!board()->pressed);
        board()->on_PageChange(0);
    }

    // The board goes with the main window while preview frames and spectra are still on their way
    // to it: it takes them and frees them (the sanitizer build sees any left behind). Last, as it
    // ends the hub.
    void leavingWithFramesOnTheirWay()
    {
        QPointer<QMultifunKeyBoard> b = board();
        for (int i = 0; i < 3; ++i) {
            auto *frame = static_cast<uchar *>(std::calloc(520, 1));
            QVERIFY(QMetaObject::invokeMethod(b.data(), "on_DispLagEffect", Qt::QueuedConnection,
                                              Q_ARG(uchar *, frame), Q_ARG(uchar, 255)));
            QVERIFY(QMetaObject::invokeMethod(b.data(), "on_AudionBuff_double", Qt::QueuedConnection,
                                              Q_ARG(double *, new double[64]()), Q_ARG(uint, 64), Q_ARG(uchar, 0)));
        }
        hub.reset();
        QVERIFY(!b);
    }
};

VORTAN_TEST_MAIN(TestKeyboardBoard)

#include "tst_keyboardboard.moc"
