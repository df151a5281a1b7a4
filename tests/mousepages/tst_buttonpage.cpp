// The mouse's button-assignment page on the simulator with the shipped mouse PRM1: the card opens
// it, functions and macros dropped on its leader lines, the reset dialog and applied
// configurations reach the mouse as the button map and the macro stream, and what the user set
// comes back when the page is opened again. Faults: buttons that cannot change, a refused macro
// stream, failed writes, and the mouse leaving during a message.
#include "MousePageFixture.h"

#include "ModalAnswerer.h"

#include "device/files/QBackLineMange.h"
#include "device/files/QDpiConfigMange.h"
#include "device/files/QUserKeyBordConfig.h"
#include "frame/QCaroonMaskLabel.h"
#include "pages/QConfigDirs.h"
#include "pages/QConfigList.h"
#include "pages/QConfigListItemBase.h"
#include "pages/QGradualChangeLine.h"
#include "pages/QLayerNavigationBar.h"
#include "pages/QLeftMuenTabWidget.h"
#include "frame/QAnimationEffectsLable.h"
#include "pages/QLineInfo.h"
#include "pages/QLineLabelHead.h"
#include "pages/QMacro_Item.h"
#include "pages/QMouseResetDialog.h"
#include "pages/QLStyleMouseTabWidget.h"

#include <QButtonGroup>
#include <QFile>
#include <QListWidget>
#include <QStackedWidget>
#include <QWindow>

using namespace MousePageFixture;

namespace {
const QString kMacroIcon = QStringLiteral(":/new/prefix1/Imges/M_File_25px.png");
} // namespace

class TestButtonPage : public QObject
{
    Q_OBJECT

    Road road;

    QLStyleBoraWidget *page() const { return road.buttonPage(); }
    QGradualChangeLine *layer(int i) const { return page()->layerPages().value(i); }
    QLineInfo *line(int layerIndex, int i) const { return layer(layerIndex)->lineWidgets().value(i); }
    QStackedWidget *stack() const { return page()->findChild<QStackedWidget *>(QStringLiteral("TabBackImageWidget")); }
    template <class T> T *child(const char *name) const { return page()->findChild<T *>(QLatin1String(name)); }
    QConfigList *list() const { return page()->dragSources.at(3); }
    // Button map writes since the road's start.
    int mapWrites() const { return road.mouse()->buttonMapWrites() - mapBase; }
    int macroWrites() const { return road.mouse()->macroWrites() - macroBase; }
    int mapBase = 0;
    int macroBase = 0;

    static QPoint labelCentre(const QLineInfo *l) { return l->head->mapToGlobal(l->head->rect().center()); }

    // Real input through the main window: the window system delivers each event to the widget
    // under the point (or to the one a pressed button holds), as it does for the user.
    QWindow *window() const { return road.main->windowHandle(); }
    QPoint at(const QWidget *w, const QPoint &local) const { return w->mapTo(road.main.get(), local); }
    // The user waits for the page's fade to end before the next press (the fading picture lies
    // over the window while it lasts).
    void settle() const
    {
        for (QPointer<QCaroonMaskLabel> fade : road.main->findChildren<QCaroonMaskLabel *>())
            QTRY_VERIFY(!fade || !fade->isVisible());
    }
    void press(const QWidget *w, const QPoint &local)
    {
        settle();
        QTest::mousePress(window(), Qt::LeftButton, {}, at(w, local));
    }
    void moveTo(const QWidget *w, const QPoint &local) { QTest::mouseMove(window(), at(w, local)); }
    void release(const QWidget *w, const QPoint &local) { QTest::mouseRelease(window(), Qt::LeftButton, {}, at(w, local)); }
    // The point is taken before the press: what the press does may take the widget away.
    void click(const QWidget *w, const QPoint &local)
    {
        settle();
        const QPoint point = at(w, local);
        QTest::mousePress(window(), Qt::LeftButton, {}, point);
        QTest::mouseRelease(window(), Qt::LeftButton, {}, point);
    }
    void click(const QWidget *w) { click(w, w->rect().center()); }

    // The row of a left tab's list that carries `code`, scrolled into view with its tab shown.
    QConfigListItemBase *commandRow(int tab, const QString &code)
    {
        click(page()->tabButtons->button(tab));
        return rowWithCode(page(), tab, code);
    }

    // A row pressed, moved and released over `target` at `local`: a drag from the list.
    void dragRow(QWidget *row, const QWidget *target, const QPoint &local)
    {
        QVERIFY(row);
        settle();
        const bool macro = qobject_cast<QMacro_Item *>(row);
        dragInWindow(window(), at(row, row->rect().center()), at(target, local), macro ? 250 : 0);
    }

    void dropFunction(const QLineInfo *target, const QString &label, const QString &code, ushort left, ushort centre)
    {
        emit list()->DragLeftMove(labelCentre(target));
        emit list()->DragLeftRePress(label, code, 0, left, centre);
    }

    void dropMacro(const QLineInfo *target, const QString &name)
    {
        emit list()->DragLeftMove(target->mapToGlobal(target->startPoint));
        emit list()->DragLeftPixRePress(name, QPixmap(kMacroIcon), QStringLiteral("0x00"), 1);
    }

    void showLayer(int index)
    {
        while (stack()->currentIndex() < index)
            child<QPushButton>("But_Reight_Move")->click();
        while (stack()->currentIndex() > index)
            child<QPushButton>("But_Left_Move")->click();
        QCOMPARE(stack()->currentIndex(), index);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(road.start());
        // The main window at its own size, as the user first meets it.
        road.main->resize(1100, 904);
        QVERIFY(road.openCard());
    }

    void cleanupTestCase()
    {
        road.stop();
    }

    // Every road starts from the shipped layout, nothing kept, on the first layer.
    void init()
    {
        setIniValue(QStringLiteral("MouseLines"), QVariant());
        setIniValue(QStringLiteral("default/UserConfig"), QStringLiteral("imageAndLines"));
        QDir(productFile("moidefConfig")).removeRecursively();
        QDir().mkpath(productFile("moidefConfig"));
        road.mouse()->setOnline(true, false);
        if (!road.mouse()->isPlugged()) {
            road.mouseId = road.sim->plug(SimDeviceSetup::mouse(prm1()));
            QTRY_VERIFY(road.main->mHID_API->deviceCards().value(road.mouseId));
        }
        QVERIFY(road.reopen());
        road.mouse()->clearRecords();
        road.mouse()->clearErrors();
        mapBase = road.mouse()->buttonMapWrites();
        macroBase = road.mouse()->macroWrites();
        Road::dropNotice();
    }

    void cleanup()
    {
        QCOMPARE(road.mouse()->errors().total(), 0);
    }

    // The card opens the button page of the shipped layout: two layers with their own pictures,
    // the layer bar and arrows, the lines with their defaults; nothing is written by opening.
    void opensTheShippedLayout()
    {
        QCOMPARE(road.mousePage()->currentTab(), 0);
        QVERIFY(road.mousePage()->leftButtons()->button(0)->isChecked());
        QCOMPARE(page()->layerPages().size(), 2);
        QCOMPARE(layer(0)->imageName, QStringLiteral("PRM1_Top.png"));
        QCOMPARE(layer(1)->imageName, QStringLiteral("PRM1_Side.png"));
        QCOMPARE(layer(0)->backgroundImage().size(), QSize(900, 630));
        QCOMPARE(layer(1)->backgroundImage().size(), QSize(900, 630));
        QCOMPARE(layer(0)->lineWidgets().size(), 5);
        QCOMPARE(layer(1)->lineWidgets().size(), 3);
        QCOMPARE(page()->allLines().size(), 8);
        auto *bar = child<QLayerNavigationBar>("layerNavigationBar");
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->mbuttonGroup->buttons().size(), 2);
        QCOMPARE(bar->mbuttonGroup->button(1)->text(), QStringLiteral("Side"));
        QVERIFY(child<QPushButton>("But_Left_Move")->isVisible());
        QVERIFY(child<QPushButton>("But_Left_Move")->styleSheet().contains("rgba(182, 183, 184,20)"));
        QCOMPARE(child<QLabel>("ConfigenameLabel")->text(), text(10));
        QCOMPARE(page()->leftTabWidget()->count(), 4);
        QVERIFY(QDpiConfigMange::currentDpiConfig());

        const QLineInfo *right = line(0, 1);
        // The layout's rectangle, shown at the page's scale (7 / 9).
        QCOMPARE(right->layoutRect, QRect(486, 140, 270, 60));
        QCOMPARE(right->geometry(), QRect(378, 109, 210, 47));
        QCOMPARE(right->startPoint, QPoint(21, 23));
        QCOMPARE(right->endPoint, QPoint(189, 23));
        QCOMPARE(right->sendAddress, quint16(12));
        QCOMPARE(right->head->titleText(), text(245));
        QCOMPARE(right->head->textId, quint16(245));
        QVERIFY(!line(0, 0)->change);
        QCOMPARE(mapWrites(), 0);
        // The lines grow in when a layer is shown.
        QTRY_VERIFY(!line(0, 1)->animating);
        QCOMPARE(line(0, 1)->animPos, line(0, 1)->endPoint.x());
        QVERIFY(TestSupport::saveScreenshot(road.main.get(), QStringLiteral("mouse_buttonpage")));
        showLayer(1);
        QTRY_VERIFY(!line(1, 0)->animating);
        QVERIFY(TestSupport::saveScreenshot(page(), QStringLiteral("mouse_buttonpage_side")));
        showLayer(0);
    }

    // A function dropped on a line: the whole map goes to the mouse, the label takes the
    // function's text, and the assignment is kept by the line's rectangle.
    void functionDropWritesTheButtonMap()
    {
        QLineInfo *right = line(0, 1);
        dropFunction(right, QStringLiteral("Ctrl + X"), QStringLiteral("00011b00"), 0, 213);
        QCOMPARE(mapWrites(), 1);
        QCOMPARE(road.mouse()->buttonMap(), expectedMap({{12, "00011b00"}}));
        QCOMPARE(macroWrites(), 0);
        QCOMPARE(right->head->titleText(), text(213));
        QCOMPARE(right->changedCode, QStringLiteral("00011b00"));
        QCOMPARE(right->changedTitleId, quint16(213));
        QVERIFY(Road::notice());
        QCOMPARE(Road::notice()->title(), text(274));
        QCOMPARE(Road::notice()->text(), text(275));
        QCOMPARE(storedLine("486_140_270_60"), (QStringList{"@213", "00011b00", "CODITEM"}));
        QCOMPARE(storedLine("140_140_270_60"), (QStringList{"NULL", "NULL", "CODITEM"}));
        // The report on the wire: command 01, length 72, the map, the checksum.
        QVector<QByteArray> writes;
        for (const SimReport &r : road.mouse()->received())
            if (uchar(r.bytes.at(2)) == 0x01)
                writes << r.bytes;
        QCOMPARE(writes.size(), 1);
        QCOMPARE(writes.first().mid(2, 6), QByteArray::fromHex("010001004800"));

        // A drop off every line writes nothing.
        emit list()->DragLeftMove(page()->mapToGlobal(QPoint(2, 2)));
        emit list()->DragLeftRePress(QStringLiteral("Ctrl + C"), QStringLiteral("00010600"), 0, 0, 210);
        QCOMPARE(mapWrites(), 1);
    }

    // Macros dropped on lines of both layers: one index per macro, the stream of both after the
    // map, the labels with the macro icon.
    void macroDropsWriteTheMapAndTheStream()
    {
        const QVector<uchar> fire = writeMacro(QStringLiteral("Fire"), {0x20, 0x00, 0x32, 0x04, 0x30, 0x00, 0x32, 0x04});
        const QVector<uchar> jump = writeMacro(QStringLiteral("Jump"), {0x20, 0x00, 0x10, 0x2c});
        dropMacro(line(0, 2), QStringLiteral("Fire"));
        QCOMPARE(road.mouse()->macroPayload(), streamPayload({fire}));
        dropMacro(line(0, 3), QStringLiteral("Fire"));
        showLayer(1);
        dropMacro(line(1, 2), QStringLiteral("Jump"));
        QCOMPARE(mapWrites(), 3);
        QCOMPARE(road.mouse()->buttonMap(), expectedMap({{16, "03010000"}, {20, "03010000"}, {36, "03010001"}}));
        QCOMPARE(macroWrites(), 3);
        QCOMPARE(road.mouse()->macroPayload(), streamPayload({fire, jump}));
        QCOMPARE(road.mouse()->macroChunkCount(), 1);
        QCOMPARE(line(1, 2)->head->mode, uchar(2));
        QCOMPARE(line(1, 2)->reTitle(), QStringLiteral("Jump"));
        QCOMPARE(line(1, 2)->valueType, uchar(1));
        QCOMPARE(storedLine("60_290_300_80"), (QStringList{"Jump", "0x00", "MACROITEM"}));
        // Each write: the link query, the map, then the macro report.
        const QVector<SimReport> sent = road.mouse()->received();
        QByteArray commands;
        for (const SimReport &r : sent)
            if (r.kind == SimReport::SetFeature)
                commands.append(r.bytes.at(2));
        QCOMPARE(commands.right(3), QByteArray::fromHex("070103"));
    }

    // Only the layer on screen takes drags, drops and reset answers.
    void onlyTheShownLayerTakesChanges()
    {
        QCOMPARE(stack()->currentIndex(), 0);
        // Layer 1's line lies where layer 0 has none.
        QLineInfo *hidden = line(1, 1);
        dropFunction(hidden, QStringLiteral("Ctrl + C"), QStringLiteral("00010600"), 0, 210);
        QVERIFY(hidden->changedCode.isEmpty());
        QCOMPARE(mapWrites(), 0);

        // A line selected on layer 0, then layer 1 shown: the dialog's answer changes nothing.
        QLineInfo *back = line(0, 3);
        QTest::mouseClick(back, Qt::LeftButton, {}, back->startPoint);
        QMouseResetDialog *dialog = resetDialogInstance();
        QCOMPARE(dialog->parentWidget(), static_cast<QWidget *>(layer(0)));
        showLayer(1);
        emit dialog->buttonstatic(2);
        QVERIFY(back->changedCode.isEmpty());
        QCOMPARE(mapWrites(), 0);
        showLayer(0);
        emit dialog->MouseLeaveEvent();

        // The arrows stop at the ends without a change.
        child<QPushButton>("But_Left_Move")->click();
        QCOMPARE(stack()->currentIndex(), 0);
        showLayer(1);
        QVERIFY(child<QPushButton>("But_Reight_Move")->styleSheet().contains("rgba(182, 183, 184,20)"));
        child<QPushButton>("But_Reight_Move")->click();
        QCOMPARE(stack()->currentIndex(), 1);
        dropFunction(hidden, QStringLiteral("Ctrl + C"), QStringLiteral("00010600"), 0, 210);
        QCOMPARE(road.button(32), QByteArray::fromHex("00010600"));
    }

    // The reset dialog: "disabled" switches the button off (only the ring is shown, drops are
    // ignored), "Default key" brings the default back; leaving the dialog ends the selection.
    void resetDialog()
    {
        QLineInfo *middle = line(0, 2);
        QLineInfo *other = line(0, 4);
        QTest::mouseClick(middle, Qt::LeftButton, {}, middle->startPoint);
        QMouseResetDialog *dialog = resetDialogInstance();
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->pos(), QPoint(middle->head->anchorX, middle->head->anchorY));
        QCOMPARE(dialog->disabledButton()->text(), text(250));
        QCOMPARE(dialog->defaultButton()->text(), text(259));
        QVERIFY(!other->isEnabled());
        QVERIFY(middle->head->highlighted);
        QCOMPARE(middle->ringColour, QColor(17, 150, 255));

        dialog->disabledButton()->click();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(road.button(16), QByteArray::fromHex("00000000"));
        QCOMPARE(middle->head->textId, quint16(250));
        QVERIFY(middle->isDisabledLine());
        QVERIFY(other->isEnabled());
        QCOMPARE(storedLine("420_10_60_190"), (QStringList{"@250", "00000000", "CODITEM"}));
        QTest::qWait(100);
        QVERIFY(TestSupport::saveScreenshot(page(), QStringLiteral("mouse_buttonpage_disabled")));

        // A switched-off button takes no drop.
        dropFunction(middle, QStringLiteral("Ctrl + C"), QStringLiteral("00010600"), 0, 210);
        QCOMPARE(mapWrites(), 1);

        QTest::mouseClick(middle, Qt::LeftButton, {}, middle->startPoint);
        QVERIFY(dialog->isVisible());
        dialog->defaultButton()->click();
        QCOMPARE(mapWrites(), 2);
        QCOMPARE(road.mouse()->buttonMap(), expectedMap());
        QCOMPARE(middle->head->titleText(), text(246));
        QCOMPARE(middle->head->textId, quint16(246));
        QVERIFY(!middle->pressed);
        QVERIFY(other->isEnabled());

        // A second click on the selected line deselects it; leaving the dialog ends a selection.
        QTest::mouseClick(middle, Qt::LeftButton, {}, middle->startPoint);
        QTest::mouseClick(middle, Qt::LeftButton, {}, middle->startPoint);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(layer(0)->selectedIndex, -1);
        QTest::mouseClick(middle, Qt::LeftButton, {}, middle->startPoint);
        QVERIFY(!other->isEnabled());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(dialog, &leave);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(layer(0)->selectedIndex, -1);
        QVERIFY(other->isEnabled());
        QVERIFY(!middle->pressed);
        QCOMPARE(mapWrites(), 2);

        // A click away from the start point is no selection.
        QTest::mouseClick(middle, Qt::LeftButton, {}, middle->endPoint);
        QVERIFY(!dialog->isVisible());
    }

    // A drop on a button that cannot change: the grey message, the line as it was, nothing sent.
    void unchangeableButton()
    {
        MessageWatcher messages;
        QLineInfo *left = line(0, 0);
        dropFunction(left, QStringLiteral("Ctrl + C"), QStringLiteral("00010600"), 0, 210);
        QCOMPARE(messages.texts, QStringList{text(277)});
        QVERIFY(left->changedCode.isEmpty());
        QCOMPARE(left->head->titleText(), text(244));
        QCOMPARE(mapWrites(), 0);
    }

    // A picked configuration becomes the active one, goes over the lines and is written; one that
    // is no leader-line layout is refused and changes nothing.
    void applyConfiguration()
    {
        const QString race = productFile("UserConfig/Race.xml");
        QFile::remove(race);
        QString names, images, minImage;
        QBackLineMange reader;
        auto groups = reader.readLineLayout(productFile("UserConfig/imageAndLines.xml"), &names, &images, &minImage);
        QVector<LeaderLineGroup> out;
        for (const QString &image : images.split('|')) {
            LeaderLineGroup g{image, groups.value(image)};
            for (LeaderLineRecord &r : g.lines) {
                if (r.sendAddress == 12) {
                    r.reName = "@210";
                    r.reCode = "00010600";
                } else if (r.sendAddress == 32) {
                    r.reName = "@250";
                    r.reCode = "00000000";
                }
            }
            out << g;
        }
        QVERIFY(reader.writeLineLayout(race, {names, images, minImage}, out));
        QFile bad(productFile("UserConfig/Bad.xml"));
        QVERIFY(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
        bad.write("<?xml version=\"1.0\"?><KeyBoardRoot><UserBaseConfig level=\"0\"/></KeyBoardRoot>");
        bad.close();

        child<QPushButton>("ButConfig")->click();
        QConfigDirs *panel = page()->configPanel();
        QVERIFY(panel->isVisible());
        QStringList rows;
        for (int i = 0; i < panel->fileList()->count(); ++i)
            rows << QConfigDirs::rowName(panel->fileList()->item(i));
        QCOMPARE(rows.first(), QStringLiteral("imageAndLines"));
        QVERIFY(rows.contains("Race"));

        MessageWatcher messages;
        emit panel->Itemclicked(QStringLiteral("Bad"));
        QCOMPARE(messages.texts, QStringList{text(144)});
        QCOMPARE(mapWrites(), 0);
        QCOMPARE(iniValue("default/UserConfig"), QStringLiteral("imageAndLines"));

        panel->fileList()->setCurrentRow(rows.indexOf("Race"));
        panel->findChild<QPushButton *>(QStringLiteral("But_ToMouseConfig"))->click();
        QCOMPARE(mapWrites(), 1);
        QCOMPARE(road.mouse()->buttonMap(), expectedMap({{12, "00010600"}, {32, "00000000"}}));
        QCOMPARE(iniValue("default/UserConfig"), QStringLiteral("Race"));
        QCOMPARE(child<QLabel>("ConfigenameLabel")->text(), QStringLiteral("Race"));
        QCOMPARE(line(0, 1)->head->titleText(), text(210));
        QVERIFY(line(1, 1)->isDisabledLine());

        // The built-in configuration puts every default back.
        emit panel->Itemclicked(QStringLiteral("imageAndLines"));
        QCOMPARE(road.mouse()->buttonMap(), expectedMap());
        QCOMPARE(child<QLabel>("ConfigenameLabel")->text(), text(10));
        QCOMPARE(line(0, 1)->head->titleText(), text(245));

        // Renaming the active configuration keeps it active; deleting it makes the built-in one
        // active again.
        emit panel->Itemclicked(QStringLiteral("Race"));
        panel->refreshConfigFiles();
        for (int i = 0; i < panel->fileList()->count(); ++i)
            if (QConfigDirs::rowName(panel->fileList()->item(i)) == "Race")
                panel->fileList()->setCurrentRow(i);
        ModalAnswerer rename;
        rename.forClass("QInputDialogCopy").typeAndClick(QStringLiteral("InputEdit"), QStringLiteral("Sprint"),
                                                        QStringLiteral("But_Confirm"));
        panel->findChild<QPushButton *>(QStringLiteral("But_RenameFile"))->click();
        QCOMPARE(iniValue("default/UserConfig"), QStringLiteral("Sprint"));
        QVERIFY(QFile::exists(productFile("UserConfig/Sprint.xml")));
        panel->findChild<QPushButton *>(QStringLiteral("But_DeleteFile"))->click();
        QVERIFY(!QFile::exists(productFile("UserConfig/Sprint.xml")));
        QCOMPARE(iniValue("default/UserConfig"), QStringLiteral("imageAndLines"));
        child<QPushButton>("ButConfig")->click();
        QVERIFY(!panel->isVisible());
        QFile::remove(productFile("UserConfig/Bad.xml"));
    }

    // What the user set comes back when the page is opened again, and the next write keeps it.
    void reopeningShowsWhatTheUserSet()
    {
        const QVector<uchar> fire = writeMacro(QStringLiteral("Fire"), {0x20, 0x00, 0x32, 0x04});
        dropFunction(line(0, 1), QStringLiteral("Ctrl + X"), QStringLiteral("00011b00"), 0, 213);
        dropMacro(line(0, 4), QStringLiteral("Fire"));
        showLayer(1);
        dropFunction(line(1, 0), QStringLiteral("Ctrl + C"), QStringLiteral("00010600"), 0, 210);
        const QByteArray map = road.mouse()->buttonMap();
        QCOMPARE(map, expectedMap({{12, "00011b00"}, {24, "03010000"}, {28, "00010600"}}));

        QVERIFY(road.reopen());
        QCOMPARE(stack()->currentIndex(), 0);
        QCOMPARE(line(0, 1)->head->titleText(), text(213));
        QCOMPARE(line(0, 1)->effectiveKeyCode(), QStringLiteral("00011b00"));
        QCOMPARE(line(0, 4)->reTitle(), QStringLiteral("Fire"));
        QCOMPARE(line(0, 4)->head->mode, uchar(2));
        QCOMPARE(line(1, 0)->head->titleText(), text(210));
        QCOMPARE(line(0, 2)->head->titleText(), text(246));

        // The next write sends the whole map again with the other buttons as the user left them.
        road.mouse()->clearRecords();
        dropFunction(line(0, 2), QStringLiteral("Ctrl + A"), QStringLiteral("00010400"), 0, 211);
        QCOMPARE(road.mouse()->buttonMap(), expectedMap({{12, "00011b00"}, {16, "00010400"}, {24, "03010000"}, {28, "00010600"}}));
        QCOMPARE(road.mouse()->macroPayload(), streamPayload({fire}));

        // A new configuration made from the page carries the assignments.
        const QString mine = productFile("UserConfig/Mine.xml");
        QVERIFY(QUserKeyBordConfig().writeUserKeyConfig(mine, page()->lineLayoutInfo(), page()->lineGroups()));
        QString names, images, minImage;
        const auto groups = QBackLineMange().readLineLayout(mine, &names, &images, &minImage);
        QCOMPARE(images, QStringLiteral("PRM1_Top.png|PRM1_Side.png"));
        QCOMPARE(names, QStringLiteral("Top|Side"));
        QCOMPARE(groups.value("PRM1_Top.png").size(), 5);
        QCOMPARE(groups.value("PRM1_Top.png").at(1).reName, QStringLiteral("@213"));
        QCOMPARE(groups.value("PRM1_Top.png").at(0).defaultText, QStringLiteral("@244"));
        QCOMPARE(groups.value("PRM1_Top.png").at(4).reName, QStringLiteral("Fire"));
        QCOMPARE(int(groups.value("PRM1_Top.png").at(4).valueType), 1);
        QVERIFY(groups.value("PRM1_Top.png").at(3).reName.isEmpty());
        QFile::remove(mine);
    }

    // A failed write says so and keeps nothing; the page keeps what the user did. The mouse
    // that leaves between the map and the macro report has its macro write fail too.
    void failedWrites_data()
    {
        QTest::addColumn<bool>("mapFails");
        QTest::newRow("offline mouse, no map") << true;
        QTest::newRow("pulled out after the map") << false;
    }
    void failedWrites()
    {
        QFETCH(bool, mapFails);
        writeMacro(QStringLiteral("Fire"), {0x20, 0x00, 0x32, 0x04});
        if (mapFails)
            road.mouse()->setOnline(false, false);
        else
            road.mouse()->unplugAfterReports(2); // the link query and the map
        QPointer<QLineInfo> target = line(0, 2);
        dropMacro(target, QStringLiteral("Fire"));
        QVERIFY(Road::notice());
        QCOMPARE(Road::notice()->title(), text(274));
        QCOMPARE(Road::notice()->text(), text(276));
        // A mouse that left has had its page emptied, which may be done by the time the write
        // returns (the mask takes the clicks made under it before it goes, letting events run).
        QVERIFY(target || !mapFails);
        if (target)
            QCOMPARE(target->reTitle(), QStringLiteral("Fire"));
        QCOMPARE(mapWrites(), mapFails ? 0 : 1);
        QCOMPARE(macroWrites(), 0);
        QVERIFY(storedLine("420_10_60_190").isEmpty());
        road.mouse()->setOnline(true, false);
        if (!mapFails)
            QTRY_COMPARE(road.main->pageContainer()->currentIndex(), 0);
    }

    // The mouse leaves in the pause after a map without macros: the page is emptied under the
    // write, and what was stored before stays stored (the emptied page is not stored over it).
    void storedLinesSurviveAMouseLeavingDuringTheWrite()
    {
        dropFunction(line(0, 1), QStringLiteral("Ctrl + X"), QStringLiteral("00011b00"), 0, 213);
        const QStringList kept = storedLine("486_140_270_60");
        QCOMPARE(kept, (QStringList{"@213", "00011b00", "CODITEM"}));
        road.mouse()->unplugAfterReports(2); // the link query and the map
        dropFunction(line(0, 2), QStringLiteral("Ctrl + C"), QStringLiteral("00010600"), 0, 210);
        QTRY_COMPARE(road.main->pageContainer()->currentIndex(), 0);
        QCOMPARE(storedLine("486_140_270_60"), kept);
    }

    // Macros beyond what the mouse takes: the red message, and nothing at all is written.
    void macroStreamOverTheLimit()
    {
        // 600 wheel notches each: no step of the editor's 150, so nothing is cut from them.
        QVector<uchar> steps;
        for (int i = 0; i < 600; ++i)
            steps << 0x50 << 0x00 << 0x10 << 0x0A;
        writeMacro(QStringLiteral("Long1"), steps);
        writeMacro(QStringLiteral("Long2"), steps);
        MessageWatcher messages;
        dropMacro(line(0, 2), QStringLiteral("Long1"));
        QCOMPARE(mapWrites(), 1);
        dropMacro(line(0, 3), QStringLiteral("Long2"));
        QCOMPARE(messages.texts, QStringList{text(131)});
        QCOMPARE(mapWrites(), 1);
        QCOMPARE(macroWrites(), 1);
        QCOMPARE(road.mouse()->macroChunkCount(), 5);
    }

    // The mouse leaves while a drop's message is up: the page is emptied, nothing is used after.
    void mouseLeavesDuringAMessage_data()
    {
        QTest::addColumn<bool>("lostMacro");
        QTest::newRow("button that cannot change") << false;
        QTest::newRow("macro file not found") << true;
    }
    void mouseLeavesDuringAMessage()
    {
        QFETCH(bool, lostMacro);
        if (lostMacro) {
            // A line that names a macro whose file is gone; the drop on another line is refused.
            setIniValue(QStringLiteral("MouseLines/420_10_60_190"), QStringList{"Lost", "0x00", "MACROITEM"});
            QVERIFY(road.reopen());
        }
        QPointer<QGradualChangeLine> top = layer(0);
        QPointer<QLineInfo> left = line(0, lostMacro ? 1 : 0);
        MessageWatcher messages;
        messages.onShown = [this] { road.sim->unplug(road.mouseId); QTest::qWait(50); };
        dropFunction(left, QStringLiteral("Ctrl + C"), QStringLiteral("00010600"), 0, 210);
        QCOMPARE(messages.texts, QStringList{text(lostMacro ? 178 : 277)});
        QTRY_COMPARE(road.main->pageContainer()->currentIndex(), 0);
        QTRY_VERIFY(!top);
        QVERIFY(!left);
        QVERIFY(page()->layerPages().isEmpty());
        QVERIFY(page()->allLines().isEmpty());
        QVERIFY(resetDialogInstance());
        QVERIFY(!resetDialogInstance()->parentWidget());
        QCOMPARE(mapWrites(), 0);
    }

    // The mouse page's frame: hints on its left buttons, the pages they pick, and its exit, which
    // shows the device list before the pages are emptied.
    void mousePageFrame()
    {
        QLStyleMouseTabWidget *mouse = road.mousePage();
        const QList<int> hints{190, 189, 187};
        for (int id = 0; id < 3; ++id) {
            QAbstractButton *button = mouse->leftButtons()->button(id);
            QEvent enter(QEvent::Enter);
            QApplication::sendEvent(button, &enter);
            auto *hint = qobject_cast<QLabel *>(road.main->popup.data());
            QVERIFY(hint);
            QCOMPARE(hint->text(), text(hints.at(id)));
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(button, &leave);
            QVERIFY(!road.main->popup);
            button->click();
            QCOMPARE(mouse->currentTab(), id);
        }
        QStringList order;
        QObject watch;
        connect(mouse, &QLStyleMouseTabWidget::Cleartabs, &watch, [&] {
            order << QStringLiteral("Cleartabs %1").arg(road.main->pageContainer()->currentIndex());
        });
        connect(mouse, &QLStyleMouseTabWidget::Exit, &watch, [&] { order << QStringLiteral("Exit"); });
        mouse->findChild<QPushButton *>(QStringLiteral("ButExit"))->click();
        QCOMPARE(order, (QStringList{"Cleartabs 0", "Exit"}));
        QVERIFY(page()->layerPages().isEmpty());
        QVERIFY(page()->leftTabWidget()->count() == 0);
        QVERIFY(mouse->dpiPage()->ReportButtons.buttons().isEmpty());
        // Opened again: the button page first, whatever was shown before.
        QVERIFY(road.openCard());
        QCOMPARE(mouse->currentTab(), 0);
        QVERIFY(mouse->leftButtons()->button(0)->isChecked());
        QCOMPARE(child<QLayerNavigationBar>("layerNavigationBar")->mbuttonGroup->buttons().size(), 2);
    }

    // A click on a macro line keeps its macro; the texts follow a language switch, the macro's
    // name stays.
    void clicksAndLanguage()
    {
        writeMacro(QStringLiteral("Fire"), {0x20, 0x00, 0x32, 0x04});
        QLineInfo *macroLine = line(0, 3);
        dropMacro(macroLine, QStringLiteral("Fire"));
        QTest::mouseClick(macroLine, Qt::LeftButton, {}, macroLine->startPoint);
        QCOMPARE(macroLine->reTitle(), QStringLiteral("Fire"));
        QTest::mouseClick(macroLine, Qt::LeftButton, {}, macroLine->startPoint);
        dropFunction(line(0, 1), QStringLiteral("Ctrl + X"), QStringLiteral("00011b00"), 0, 213);

        languageTableInstance()->setLanguage(0);
        emit languageTableInstance()->LanguageChange();
        QCOMPARE(line(0, 2)->head->titleText(), text(246));
        QCOMPARE(line(0, 2)->defaTitle(), text(246));
        QCOMPARE(line(0, 1)->head->titleText(), text(213));
        QCOMPARE(line(0, 1)->reTitle(), text(213));
        QCOMPARE(macroLine->reTitle(), QStringLiteral("Fire"));
        QCOMPARE(macroLine->head->titleText(), QStringLiteral("Fire"));
        QCOMPARE(child<QPushButton>("ButConfig")->toolTip(), text(14));
        QCOMPARE(child<QLabel>("ConfigenameLabel")->text(), text(10));
        languageTableInstance()->setLanguage(1);
        emit languageTableInstance()->LanguageChange();
        QCOMPARE(line(0, 2)->head->titleText(), QStringLiteral("Middle Button"));
    }

    // A line of no known shape keeps its points and its animation stops at the first tick; the
    // reset dialog's buttons fade to grey and back, and a finished fade stays still.
    void lineAndDialogAnimations()
    {
        QLineInfo stray;
        stray.setLine(QRect(0, 0, 100, 100), QStringLiteral("x"), 0, 0, 8, QStringLiteral("01010100"));
        QCOMPARE(stray.startPoint, QPoint(0, 0));
        stray.on_DispLineAnimation();
        QVERIFY(stray.animating);
        QTRY_VERIFY(!stray.animationTimer()->isActive());
        QVERIFY(!stray.animating);

        QMouseResetDialog *dialog = resetDialogInstance();
        QPushButton *button = dialog->defaultButton();
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(button, &enter);
        QTRY_COMPARE(dialog->defaultLevel(), 150);
        QCOMPARE(button->styleSheet(), QStringLiteral("color: rgb(150, 150, 150);"));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(button, &leave);
        QTRY_COMPARE(dialog->defaultLevel(), 255);
        QCOMPARE(button->styleSheet(), QStringLiteral("color: rgb(255, 255, 255);"));
        QTest::qWait(30);
        QTimer *timer = nullptr;
        for (QTimer *t : dialog->findChildren<QTimer *>())
            if (t->isActive())
                timer = t;
        QVERIFY(!timer);
    }

    // A drop ends the selection of a line: the reset dialog goes with it and the other lines work
    // again; the next selection's "Default key" resets its button. All through the window.
    void dropEndsTheSelection()
    {
        QPointer<QLineInfo> selected = line(0, 2);
        QPointer<QLineInfo> target = line(0, 1);
        QMouseResetDialog *dialog = resetDialogInstance();
        click(selected, selected->startPoint);
        QVERIFY(dialog->isVisible());
        QVERIFY(!target->isEnabled());

        QConfigListItemBase *cut = commandRow(0, QStringLiteral("00011b00"));
        QVERIFY(cut);
        dragRow(cut, target->head, target->head->rect().center());
        QCOMPARE(mapWrites(), 1);
        QCOMPARE(road.button(12), QByteArray::fromHex("00011b00"));
        QCOMPARE(target->head->titleText(), text(213));
        QVERIFY(!dialog->isVisible());
        QCOMPARE(layer(0)->selectedIndex, -1);
        QVERIFY(!selected->head->highlighted);
        QVERIFY(!selected->pressed);
        for (QLineInfo *l : layer(0)->lineWidgets())
            QVERIFY(l->isEnabled());

        // A new selection, and its "Default key" puts the default back on the mouse.
        click(target, target->startPoint);
        QVERIFY(dialog->isVisible());
        // At the line's anchor, kept inside the layer.
        QCOMPARE(dialog->pos(),
                 QPoint(qBound(0, target->head->anchorX, layer(0)->width() - dialog->width()),
                        qBound(0, target->head->anchorY, layer(0)->height() - dialog->height())));
        click(dialog->defaultButton());
        QVERIFY(!dialog->isVisible());
        QCOMPARE(mapWrites(), 2);
        QCOMPARE(road.mouse()->buttonMap(), expectedMap());
        QCOMPARE(target->head->titleText(), text(245));

        // A drop refused by a button that cannot change ends a selection as well.
        click(selected, selected->startPoint);
        QVERIFY(dialog->isVisible());
        MessageWatcher messages;
        dragRow(commandRow(0, QStringLiteral("00011b00")), line(0, 0)->head, line(0, 0)->head->rect().center());
        QCOMPARE(messages.texts, QStringList{text(277)});
        QVERIFY(!dialog->isVisible());
        QCOMPARE(layer(0)->selectedIndex, -1);
        QVERIFY(target->isEnabled());
        QCOMPARE(mapWrites(), 2);
    }

    // A function dragged over a line when the window is minimised: the button comes up over
    // another program, so the page never gets the release. Back in sight the line is not marked
    // as the drop target, and a plain click on a row of the list gives it no function: the
    // mouse and the label keep theirs. (The click's release, which always drops, gave the line
    // the clicked row's function and wrote it to the mouse.)
    void aDragCutShortByMinimising()
    {
        QPointer<QLineInfo> target = line(0, 1);
        const QByteArray mapBefore = road.mouse()->buttonMap();
        QConfigListItemBase *cut = commandRow(0, QStringLiteral("00011b00"));
        QVERIFY(cut);
        settle();
        const QPoint start = at(cut, cut->rect().center());
        const QPoint over = at(target->head, target->head->rect().center());
        QTest::mousePress(window(), Qt::LeftButton, {}, start);
        QTest::mouseMove(window(), start + QPoint(8, 0));
        QTest::mouseMove(window(), over);
        QVERIFY(target->head->highlighted);

        road.main->setWindowState(Qt::WindowMinimized);
        QTRY_VERIFY(road.main->isMinimized());
        QCoreApplication::processEvents();
        {
            // The release, over another program's window.
            QWindow other;
            other.setGeometry(0, 0, 50, 50);
            other.show();
            QTest::mouseRelease(&other, Qt::LeftButton, {}, QPoint(25, 25));
        }
        road.main->setWindowState(Qt::WindowNoState);
        road.main->show();
        QVERIFY(QTest::qWaitForWindowExposed(road.main.get()));
        QTRY_VERIFY(!animationEffectsInstance()->isVisible());
        QVERIFY(!target->head->highlighted);

        QConfigListItemBase *copy = commandRow(0, QStringLiteral("00010600"));
        QVERIFY(copy);
        click(copy);
        QCoreApplication::processEvents();
        QCOMPARE(mapWrites(), 0);
        QCOMPARE(road.mouse()->buttonMap(), mapBefore);
        QCOMPARE(target->head->titleText(), text(245));
    }

    // A macro whose file is gone is not sent as an empty macro: the write is refused with "The
    // macro file was not found", and the mouse keeps its buttons and macros as they were. Once
    // the button is given another function, writes go through again.
    void deletedMacroIsNotSent()
    {
        const QVector<uchar> fire = writeMacro(QStringLiteral("Fire"), {0x20, 0x00, 0x32, 0x04});
        dropMacro(line(0, 2), QStringLiteral("Fire"));
        QCOMPARE(road.mouse()->macroPayload(), streamPayload({fire}));
        const QByteArray map = road.mouse()->buttonMap();
        const QStringList kept = storedLine("420_10_60_190");
        QCOMPARE(kept, (QStringList{"Fire", "0x00", "MACROITEM"}));

        // Deleted through its row's delete box in the macro list.
        click(page()->tabButtons->button(2));
        QConfigListItemBase *row = nullptr;
        for (int i = 0; i < page()->dragSources.at(2)->count(); ++i)
            if (page()->dragSources.at(2)->rowWidget(i)->liftText() == QLatin1String("Fire"))
                row = page()->dragSources.at(2)->rowWidget(i);
        QVERIFY(row);
        moveTo(row, QPoint(row->width() - 10, row->height() / 2));
        click(row, QPoint(row->width() - 10, row->height() / 2));
        QVERIFY(!QFileInfo::exists(productFile("moidefConfig/Fire.bin")));
        Road::dropNotice();

        // A change on the page as it stands, and again on the page opened anew from what the
        // settings file keeps.
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (attempt == 1)
                QVERIFY(road.reopen());
            QCOMPARE(line(0, 2)->reTitle(), QStringLiteral("Fire"));
            MessageWatcher messages;
            dropFunction(line(0, 1), QStringLiteral("Ctrl + X"), QStringLiteral("00011b00"), 0, 213);
            QCOMPARE(messages.texts, QStringList{text(178)});
            QCOMPARE(mapWrites(), 1);
            QCOMPARE(macroWrites(), 1);
            QCOMPARE(road.mouse()->buttonMap(), map);
            QCOMPARE(road.mouse()->macroPayload(), streamPayload({fire}));
            QVERIFY(!Road::notice());
            QCOMPARE(storedLine("420_10_60_190"), kept);
        }

        // "Default key" on the macro's button: nothing names the lost macro, the write goes out.
        click(line(0, 2), line(0, 2)->startPoint);
        click(resetDialogInstance()->defaultButton());
        QCOMPARE(mapWrites(), 2);
        QCOMPARE(road.mouse()->buttonMap(), expectedMap({{12, "00011b00"}}));
        QCOMPARE(Road::notice()->text(), text(275));
    }

    // A macro may be named like a text reference ("@" and a number): it stays that macro when it
    // is kept in the settings file, read from a configuration and written again, never the text
    // of that number.
    void macroNamedLikeATextReference()
    {
        const QString name = QStringLiteral("@245");
        const QVector<uchar> macro = writeMacro(name, {0x20, 0x00, 0x32, 0x04});
        writeMacro(text(245), {0x21, 0x00, 0x33, 0x04}); // what the text of 245 would name
        dropMacro(line(0, 3), name);
        QCOMPARE(road.button(20), QByteArray::fromHex("03010000"));
        QCOMPARE(road.mouse()->macroPayload(), streamPayload({macro}));
        QCOMPARE(storedLine("68_300_300_60"), (QStringList{name, "0x00", "MACROITEM"}));

        // Opened again from what the settings file keeps.
        QVERIFY(road.reopen());
        QCOMPARE(line(0, 3)->reTitle(), name);
        QCOMPARE(line(0, 3)->head->titleText(), name);
        QCOMPARE(line(0, 3)->head->textId, quint16(0));
        dropFunction(line(0, 1), QStringLiteral("Ctrl + X"), QStringLiteral("00011b00"), 0, 213);
        QCOMPARE(road.mouse()->macroPayload(), streamPayload({macro}));
        QCOMPARE(road.button(20), QByteArray::fromHex("03010000"));

        // A configuration made from the page carries it, and applying it keeps it a macro.
        const QString mine = productFile("UserConfig/Mine.xml");
        QVERIFY(QUserKeyBordConfig().writeUserKeyConfig(mine, page()->lineLayoutInfo(), page()->lineGroups()));
        emit page()->configPanel()->Itemclicked(QStringLiteral("imageAndLines"));
        QCOMPARE(line(0, 3)->valueType, uchar(0));
        road.mouse()->clearRecords();
        emit page()->configPanel()->Itemclicked(QStringLiteral("Mine"));
        QCOMPARE(line(0, 3)->reTitle(), name);
        QCOMPARE(line(0, 3)->head->mode, uchar(2));
        QCOMPARE(road.mouse()->macroPayload(), streamPayload({macro}));
        // After a language switch too.
        languageTableInstance()->setLanguage(0);
        emit languageTableInstance()->LanguageChange();
        QCOMPARE(line(0, 3)->reTitle(), name);
        languageTableInstance()->setLanguage(1);
        emit languageTableInstance()->LanguageChange();
        QFile::remove(mine);
    }

    // The name of the active configuration follows a rename or delete of its file in the panel at
    // once; every step through the window.
    void configurationNameFollowsRenameAndDelete()
    {
        for (const char *name : {"Race", "Sprint", "Walk", "Stroll"})
            QFile::remove(productFile(QStringLiteral("UserConfig/%1.xml").arg(QLatin1String(name))));
        QVERIFY(QFile::copy(productFile("UserConfig/imageAndLines.xml"), productFile("UserConfig/Race.xml")));
        auto *label = child<QLabel>("ConfigenameLabel");
        click(child<QPushButton>("ButConfig"));
        QConfigDirs *panel = page()->configPanel();
        QVERIFY(panel->isVisible());
        const auto rowOf = [panel](const QString &name) -> QListWidgetItem * {
            for (int i = 0; i < panel->fileList()->count(); ++i)
                if (QConfigDirs::rowName(panel->fileList()->item(i)) == name)
                    return panel->fileList()->item(i);
            return nullptr;
        };
        const auto clickRow = [this, panel](QListWidgetItem *item) {
            QVERIFY(item);
            click(panel->fileList()->viewport(), panel->fileList()->visualItemRect(item).center());
            QCOMPARE(panel->fileList()->currentItem(), item);
        };
        clickRow(rowOf("Race"));
        click(panel->findChild<QPushButton *>(QStringLiteral("But_ToMouseConfig")));
        QCOMPARE(label->text(), QStringLiteral("Race"));
        QCOMPARE(mapWrites(), 1);

        ModalAnswerer rename;
        rename.forClass("QInputDialogCopy").typeAndClick(QStringLiteral("InputEdit"), QStringLiteral("Sprint"),
                                                        QStringLiteral("But_Confirm"));
        click(panel->findChild<QPushButton *>(QStringLiteral("But_RenameFile")));
        QVERIFY(rename.acted());
        QCOMPARE(iniValue("default/UserConfig"), QStringLiteral("Sprint"));
        QCOMPARE(label->text(), QStringLiteral("Sprint"));

        // Another configuration's rename leaves the name alone.
        QVERIFY(QFile::copy(productFile("UserConfig/imageAndLines.xml"), productFile("UserConfig/Walk.xml")));
        click(child<QPushButton>("ButConfig"));
        click(child<QPushButton>("ButConfig"));
        clickRow(rowOf("Walk"));
        ModalAnswerer other;
        other.forClass("QInputDialogCopy").typeAndClick(QStringLiteral("InputEdit"), QStringLiteral("Stroll"),
                                                       QStringLiteral("But_Confirm"));
        click(panel->findChild<QPushButton *>(QStringLiteral("But_RenameFile")));
        QVERIFY(other.acted());
        QCOMPARE(label->text(), QStringLiteral("Sprint"));

        clickRow(rowOf("Stroll"));
        click(panel->findChild<QPushButton *>(QStringLiteral("But_DeleteFile")));
        QCOMPARE(label->text(), QStringLiteral("Sprint"));
        clickRow(rowOf("Sprint"));
        click(panel->findChild<QPushButton *>(QStringLiteral("But_DeleteFile")));
        QVERIFY(!QFile::exists(productFile("UserConfig/Sprint.xml")));
        QCOMPARE(iniValue("default/UserConfig"), QStringLiteral("imageAndLines"));
        QCOMPARE(label->text(), text(10));
        QCOMPARE(mapWrites(), 1);
        click(child<QPushButton>("ButConfig"));
        QVERIFY(!panel->isVisible());
    }

    // The lock covers the lists with a red "X" and disables them.
    void lockCoversTheLists()
    {
        auto *lock = child<QPushButton>("ButLock_LeftWidget");
        lock->click();
        QVERIFY(page()->lockLabel()->isVisible());
        QVERIFY(!page()->leftTabWidget()->isEnabled());
        QCOMPARE(page()->lockLabel()->size(), page()->leftTabWidget()->size());
        lock->click();
        QVERIFY(!page()->lockLabel()->isVisible());
        QVERIFY(page()->leftTabWidget()->isEnabled());
    }
};

VORTAN_TEST_MAIN(TestButtonPage)
#include "tst_buttonpage.moc"
