// Configuration files of the mouse's button page that cannot be read: the active configuration
// damaged, empty, cut short, missing or not a layout at all, and the built-in one damaged too.
// The page must keep its picture and lines, and the mouse must never receive a button map built
// from no lines (every button blank) nor lose the kept assignments to it. A configuration the
// mouse does not take is never left standing as the active one.
#include "MousePageFixture.h"

#include "device/files/QBackLineMange.h"
#include "frame/QCaroonMaskLabel.h"
#include "pages/QConfigDirs.h"
#include "pages/QConfigList.h"
#include "pages/QConfigListItemBase.h"
#include "pages/QGradualChangeLine.h"
#include "pages/QLineInfo.h"
#include "pages/QLineLabelHead.h"
#include "pages/QMouseResetDialog.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QWindow>

using namespace MousePageFixture;

class TestBrokenConfigs : public QObject
{
    Q_OBJECT

    Road road;
    QByteArray builtInXml;

    QLStyleBoraWidget *page() const { return road.buttonPage(); }
    QLineInfo *line(int layer, int i) const { return page()->layerPages().value(layer)->lineWidgets().value(i); }
    template <class T> T *child(const char *name) const { return page()->findChild<T *>(QLatin1String(name)); }
    int mapWrites() const { return road.mouse()->buttonMapWrites() - mapBase; }
    int mapBase = 0;

    QWindow *window() const { return road.main->windowHandle(); }
    QPoint at(const QWidget *w, const QPoint &local) const { return w->mapTo(road.main.get(), local); }
    void settle() const
    {
        for (QPointer<QCaroonMaskLabel> fade : road.main->findChildren<QCaroonMaskLabel *>())
            QTRY_VERIFY(!fade || !fade->isVisible());
    }
    void click(const QWidget *w, const QPoint &local)
    {
        settle();
        const QPoint point = at(w, local);
        QTest::mousePress(window(), Qt::LeftButton, {}, point);
        QTest::mouseRelease(window(), Qt::LeftButton, {}, point);
    }
    void click(const QWidget *w) { click(w, w->rect().center()); }

    // The row of the first left tab that carries `code`, dragged by the mouse onto the label of
    // `target`: the user's way of writing the button map.
    void dragCommandOnto(const QString &code, const QLineInfo *target)
    {
        click(page()->tabButtons->button(0));
        QConfigListItemBase *row = rowWithCode(page(), 0, code);
        QVERIFY(row);
        settle();
        dragInWindow(window(), at(row, row->rect().center()), at(target->head, target->head->rect().center()));
    }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // "Race": the shipped layout with Copy on the right button (address 12).
    void writeRace()
    {
        QString names, images, minImage;
        QBackLineMange reader;
        const auto groups =
            reader.readLineLayout(productFile("UserConfig/imageAndLines.xml"), &names, &images, &minImage);
        QVERIFY(!groups.isEmpty());
        QVector<LeaderLineGroup> out;
        for (const QString &image : images.split('|')) {
            LeaderLineGroup g{image, groups.value(image)};
            for (LeaderLineRecord &r : g.lines) {
                if (r.sendAddress == 12) {
                    r.reName = "@210";
                    r.reCode = "00010600";
                }
            }
            out << g;
        }
        QVERIFY(reader.writeLineLayout(productFile("UserConfig/Race.xml"), {names, images, minImage}, out));
    }

    // The configuration panel opened by its button, "Race" chosen and applied, all by clicks; the
    // panel closed by its button again unless the mouse page may be gone by then.
    void applyRaceByClicks(bool closePanel = true, const QString &name = QStringLiteral("Race"))
    {
        // The panel stays open across a mouse that left and came back.
        QConfigDirs *panel = page()->configPanel();
        if (!panel->isVisible())
            click(child<QPushButton>("ButConfig"));
        QTRY_VERIFY(panel->isVisible());
        QListWidget *rows = panel->fileList();
        QListWidgetItem *race = nullptr;
        for (int i = 0; i < rows->count(); ++i)
            if (QConfigDirs::rowName(rows->item(i)) == name)
                race = rows->item(i);
        QVERIFY(race);
        rows->scrollToItem(race);
        click(rows->viewport(), rows->visualItemRect(race).center());
        QCOMPARE(rows->currentItem(), race);
        click(panel->findChild<QPushButton *>(QStringLiteral("But_ToMouseConfig")));
        if (!closePanel)
            return;
        click(child<QPushButton>("ButConfig"));
        QTRY_VERIFY(!panel->isVisible());
    }

    // The built-in layout with the side layer's line moved onto the right button's rectangle of
    // the first layer; empty when the built-in layout no longer has that line.
    QByteArray oneRectangleOnTwoLayersLayout() const
    {
        QByteArray shared = builtInXml;
        const QByteArray sideLine = "Rect=\"370,52,50,200\"";
        if (!shared.contains(sideLine))
            return {};
        return shared.replace(sideLine, "Rect=\"486,140,270,60\"");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(road.start());
        road.main->resize(1100, 904);
        QFile shipped(productFile("UserConfig/imageAndLines.xml"));
        QVERIFY(shipped.open(QIODevice::ReadOnly));
        builtInXml = shipped.readAll();
        QVERIFY(road.openCard());
    }

    void cleanupTestCase() { road.stop(); }

    void init()
    {
        writeFile(productFile("UserConfig/imageAndLines.xml"), builtInXml);
        setIniValue(QStringLiteral("MouseLines"), QVariant());
        setIniValue(QStringLiteral("default/UserConfig"), QStringLiteral("imageAndLines"));
        writeRace();
        QVERIFY(road.reopen());
        road.mouse()->clearRecords();
        road.mouse()->clearErrors();
        mapBase = road.mouse()->buttonMapWrites();
        Road::dropNotice();
    }

    void cleanup()
    {
        QCOMPARE(road.mouse()->errors().total(), 0);
        QFile::remove(productFile("UserConfig/Broken.xml"));
        QFile::remove(productFile("UserConfig/Race.xml"));
        writeFile(productFile("UserConfig/imageAndLines.xml"), builtInXml);
    }

    // The active configuration cannot be read: the page shows the built-in one (picture, lines,
    // "Default") and makes it active, and a configuration applied afterwards reaches the mouse
    // as a whole map, not as one with every button blank.
    void unreadableActiveConfiguration_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty file") << true << QByteArray();
        QTest::newRow("cut short") << true << QByteArray(); // filled from the shipped layout below
        QTest::newRow("not a layout")
            << true << QByteArray("<?xml version=\"1.0\"?><KeyBoardRoot><UserBaseConfig level=\"0\"/></KeyBoardRoot>");
        static const char garbage[] = "\x01\x02\xff\xfe garbage \x00\x7f";
        QTest::newRow("not xml") << true << QByteArray(garbage, sizeof garbage - 1);
        QTest::newRow("missing file") << false << QByteArray();
        // Its lines fit the mouse, but its picture list names none of the pictures they belong
        // to: no line would be shown, and with no line no configuration could be applied again.
        QTest::newRow("pictures of no lines") << true << QByteArray(); // filled from the shipped layout below
    }
    void unreadableActiveConfiguration()
    {
        QFETCH(bool, exists);
        QFETCH(QByteArray, content);
        if (QByteArray(QTest::currentDataTag()) == "cut short")
            content = builtInXml.left(builtInXml.size() / 3);
        if (QByteArray(QTest::currentDataTag()) == "pictures of no lines") {
            content = builtInXml;
            content.replace("Images=\"PRM1_Top.png|PRM1_Side.png\"", "Images=\"Top.png|Side.png\"");
            QVERIFY(content != builtInXml);
        }
        if (exists)
            writeFile(productFile("UserConfig/Broken.xml"), content);
        setIniValue(QStringLiteral("default/UserConfig"), QStringLiteral("Broken"));

        QVERIFY(road.reopen());
        QCOMPARE(page()->layerPages().size(), 2);
        QCOMPARE(page()->allLines().size(), 8);
        QVERIFY(!page()->layerPages().at(0)->backgroundImage().isNull());
        QCOMPARE(child<QLabel>("ConfigenameLabel")->toolTip(), text(10));
        QCOMPARE(iniValue("default/UserConfig"), QStringLiteral("imageAndLines"));
        QCOMPARE(mapWrites(), 0);
        // The damaged file itself is left for the user.
        QCOMPARE(QFile::exists(productFile("UserConfig/Broken.xml")), exists);

        applyRaceByClicks();
        QCOMPARE(mapWrites(), 1);
        QByteArray expected = expectedMap();
        expected.replace(4, 4, QByteArray::fromHex("00010600"));
        QCOMPARE(road.mouse()->buttonMap(), expected);
        QCOMPARE(iniValue("default/UserConfig"), QStringLiteral("Race"));

        // Coming back to the page shows what the mouse holds.
        QVERIFY(road.reopen());
        QCOMPARE(child<QLabel>("ConfigenameLabel")->toolTip(), QStringLiteral("Race"));
        QPointer<QLineInfo> right = line(0, 1);
        QVERIFY(right);
        QCOMPARE(right->head->titleText(), text(210));
    }

    // A configuration the mouse does not take (offline, or pulled out before the map): the failure
    // is said, and neither the active name nor the page's lines claim what the mouse never got;
    // opened again, the page shows what the mouse has.
    void refusedConfigurationStaysInactive_data()
    {
        QTest::addColumn<bool>("pulledOut");
        QTest::newRow("mouse offline") << false;
        QTest::newRow("pulled out during the link query") << true;
    }
    void refusedConfigurationStaysInactive()
    {
        QFETCH(bool, pulledOut);
        const QString rightDefault = line(0, 1)->head->titleText();
        QVERIFY(rightDefault != text(210));
        if (pulledOut)
            road.mouse()->unplugAfterReports(1); // the link query
        else
            road.mouse()->setOnline(false, false);

        applyRaceByClicks(!pulledOut);
        QCOMPARE(mapWrites(), 0);
        QCOMPARE(iniValue("default/UserConfig"), QStringLiteral("imageAndLines"));
        if (pulledOut) {
            QTRY_COMPARE(road.main->pageContainer()->currentIndex(), 0);
            road.mouseId = road.sim->plug(SimDeviceSetup::mouse(prm1()));
            QTRY_VERIFY(road.main->mHID_API->deviceCards().value(road.mouseId));
            QVERIFY(road.openCard());
        } else {
            QVERIFY(Road::notice());
            QCOMPARE(Road::notice()->text(), text(276));
            QCOMPARE(child<QLabel>("ConfigenameLabel")->toolTip(), text(10));
            QCOMPARE(line(0, 1)->head->titleText(), rightDefault);
            QVERIFY(line(0, 1)->changedCode.isEmpty());
            road.mouse()->setOnline(true, false);
            QVERIFY(road.reopen());
        }
        QCOMPARE(child<QLabel>("ConfigenameLabel")->toolTip(), text(10));
        QCOMPARE(line(0, 1)->head->titleText(), rightDefault);

        // Taken at the next try, it is the active one.
        road.mouse()->clearRecords();
        mapBase = road.mouse()->buttonMapWrites();
        applyRaceByClicks();
        QCOMPARE(mapWrites(), 1);
        QCOMPARE(iniValue("default/UserConfig"), QStringLiteral("Race"));
        QCOMPARE(child<QLabel>("ConfigenameLabel")->toolTip(), QStringLiteral("Race"));
        QCOMPARE(line(0, 1)->head->titleText(), text(210));
    }

    // The product's settings file cannot be written (here a folder stands in its place; the disk
    // full does the same): the applied configuration could not stay the active one, so the failure
    // is said and nothing reaches the mouse. It used to be written under "Change Success" while
    // the page, opened again, came back on the old configuration and its lines.
    void activeNameThatCannotBeKept()
    {
        const QString ini = productFile(QStringLiteral("PRM1_data.ini"));
        QFile original(ini);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray kept = original.readAll();
        original.close();
        const QString rightDefault = line(0, 1)->head->titleText();
        QVERIFY(QFile::remove(ini));
        QVERIFY(QDir().mkpath(ini));

        applyRaceByClicks();
        const bool failedSaid = Road::notice() && Road::notice()->text() == text(276);
        const int writes = mapWrites();
        const QString shownName = child<QLabel>("ConfigenameLabel")->toolTip();
        const QString shownRight = line(0, 1)->head->titleText();
        QVERIFY(QDir(ini).removeRecursively());
        writeFile(ini, kept);
        QVERIFY(failedSaid);
        QCOMPARE(writes, 0);
        QCOMPARE(shownName, text(10));
        QCOMPARE(shownRight, rightDefault);
        QCOMPARE(iniValue("default/UserConfig"), QStringLiteral("imageAndLines"));

        // Writable again, the same clicks apply it.
        Road::dropNotice();
        applyRaceByClicks();
        QCOMPARE(mapWrites(), 1);
        QCOMPARE(iniValue("default/UserConfig"), QStringLiteral("Race"));
        QCOMPARE(child<QLabel>("ConfigenameLabel")->toolTip(), QStringLiteral("Race"));
    }

    // A layout made for another mouse, imported here: its pictures and lines are not this
    // mouse's, so none of its lines fits a button of the page. Applied by clicks, it is refused
    // as no layout of this mouse: nothing is written and it does not become the active one, so
    // the page opened next still shows this mouse's picture and every one of its lines.
    void anotherMousesLayoutIsRefused()
    {
        QByteArray other = builtInXml;
        other.replace("PRM1_", "PRM9_");
        const QList<QByteArray> rects{"140,140,270,60", "486,140,270,60", "420,10,60,190", "68,300,300,60",
                                      "68,370,300,60", "370,52,50,200", "425,176,300,120", "60,290,300,80"};
        for (const QByteArray &rect : rects) {
            QVERIFY(other.contains("Rect=\"" + rect + "\""));
            other.replace("Rect=\"" + rect + "\"", "Rect=\"1" + rect + "\"");
        }
        writeFile(productFile("UserConfig/Race.xml"), other);
        const QString rightDefault = line(0, 1)->head->titleText();
        {
            MessageWatcher messages;
            applyRaceByClicks();
            QCOMPARE(messages.texts, QStringList{text(144)});
        }
        QCOMPARE(mapWrites(), 0);
        QCOMPARE(iniValue("default/UserConfig"), QStringLiteral("imageAndLines"));
        QCOMPARE(child<QLabel>("ConfigenameLabel")->toolTip(), text(10));

        QVERIFY(road.reopen());
        QCOMPARE(page()->layerPages().size(), 2);
        QVERIFY(!page()->layerPages().at(0)->backgroundImage().isNull());
        QCOMPARE(page()->allLines().size(), 8);
        QCOMPARE(line(0, 1)->head->titleText(), rightDefault);
        QCOMPARE(line(0, 1)->layoutRect, QRect(486, 140, 270, 60));
    }

    // An imported configuration of this mouse that leaves some of its buttons without a line
    // (a line taken out, a layer's lines gone, a layer its picture list no longer names, a line
    // given an address of no button). It was
    // applied under "Change Success" and became the active one; the page opened next showed only
    // its lines, and the next change of any button sent a map with those buttons blank: the left
    // button dead, with no line left to give it back. It is refused as no layout of this mouse.
    void configurationLeavingButtonsWithoutALine_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::newRow("the left button's line taken out")
            << QByteArray("<SubLine Rect=\"140,140,270,60\"") << QByteArray("<Removed Rect=\"140,140,270,60\"");
        QTest::newRow("a layer without its lines")
            << QByteArray("<levelMap image=\"PRM1_Side.png\"/>") << QByteArray("<levelMap image=\"PRM1_Gone.png\"/>");
        QTest::newRow("a layer no longer listed")
            << QByteArray("Images=\"PRM1_Top.png|PRM1_Side.png\"") << QByteArray("Images=\"PRM1_Top.png\"");
        QTest::newRow("the left button's line on another address")
            << QByteArray("SendAdderss=\"8\"") << QByteArray("SendAdderss=\"40\"");
        // Repeated at its place, a line is still one line of the page: no two lines on one address
        // for the write to refuse.
        const QByteArray sideEnd("SendAdderss=\"36\" Change=\"1\" ReName=\"NULL\" Recode=\"NULL\" ValueTyp=\"CODITEM\"/>");
        QTest::newRow("a line repeated at its place, on another address")
            << sideEnd
            << QByteArray("SendAdderss=\"44\" Change=\"1\" ReName=\"NULL\" Recode=\"NULL\" ValueTyp=\"CODITEM\"/>"
                          "<SubLine Rect=\"60,290,300,80\" DefaultText=\"@252\" DefaultCode=\"07040000\" Slope=\"Linejust\" "
                          "Direction=\"BLeft\" SendAdderss=\"44\" Change=\"1\" ReName=\"NULL\" Recode=\"NULL\" "
                          "ValueTyp=\"CODITEM\"/>");
    }
    void configurationLeavingButtonsWithoutALine()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QByteArray partial = builtInXml;
        QVERIFY(partial.contains(from));
        partial.replace(from, to);
        partial.replace("ReName=\"NULL\" Recode=\"NULL\"", "ReName=\"@210\" Recode=\"00010600\"");
        writeFile(productFile("UserConfig/Race.xml"), partial);
        const QByteArray before = road.mouse()->buttonMap();
        {
            MessageWatcher messages;
            applyRaceByClicks();
            QCOMPARE(messages.texts, QStringList{text(144)});
        }
        QCOMPARE(mapWrites(), 0);
        QCOMPARE(road.mouse()->buttonMap(), before);
        QCOMPARE(iniValue("default/UserConfig"), QStringLiteral("imageAndLines"));
        QCOMPARE(child<QLabel>("ConfigenameLabel")->toolTip(), text(10));

        // Opened again, the page has every button, and a change of one leaves the others as
        // they are on the mouse.
        QVERIFY(road.reopen());
        QCOMPARE(page()->allLines().size(), 8);
        dragCommandOnto(QStringLiteral("00011b00"), line(0, 2));
        QCOMPARE(mapWrites(), 1);
        QCOMPARE(road.mouse()->buttonMap(), expectedMap({{16, "00011b00"}}));
    }
    // The built-in configuration stays one to go back to, also from an active configuration
    // with a button more than the built-in one has.
    void builtInAppliedOverALayoutWithALineMore()
    {
        QByteArray more = builtInXml;
        const QByteArray lastTop = "<SubLine Rect=\"68,370,300,60\"";
        QVERIFY(more.contains(lastTop));
        more.replace(lastTop, "<SubLine Rect=\"500,400,200,60\" DefaultText=\"Extra\" DefaultCode=\"01060100\" "
                              "Slope=\"Linejust\" Direction=\"SRight\" SendAdderss=\"40\" Change=\"1\" "
                              "ReName=\"NULL\" Recode=\"NULL\" ValueTyp=\"CODITEM\"/>\n        " + lastTop);
        writeFile(productFile("UserConfig/Race.xml"), more);
        setIniValue(QStringLiteral("default/UserConfig"), QStringLiteral("Race"));
        QVERIFY(road.reopen());
        QCOMPARE(page()->allLines().size(), 9);
        mapBase = road.mouse()->buttonMapWrites();

        applyRaceByClicks(true, QStringLiteral("imageAndLines"));
        QCOMPARE(mapWrites(), 1);
        QCOMPARE(Road::notice()->text(), text(275));
        QCOMPARE(iniValue("default/UserConfig"), QStringLiteral("imageAndLines"));
    }

    // An imported configuration of this mouse whose line for a button stands at another place
    // (drawn longer or bent, as a layout of another version may have it), with Copy on it. Applied, only
    // the lines standing where its records stand took them: the right button kept its function
    // on the mouse and on the page, while the page opened next, built from that configuration,
    // showed Copy there, which the mouse never got, and the next change of any other button sent
    // it unasked. The record now goes to the page's one line of its button, which takes its place.
    void configurationWithAButtonsLineMoved_data()
    {
        QTest::addColumn<QByteArray>("rect");
        QTest::addColumn<QByteArray>("direction");
        QTest::newRow("drawn longer") << QByteArray("470,140,286,60") << QByteArray("SRight");
        QTest::newRow("moved and bent") << QByteArray("486,150,270,80") << QByteArray("BRight");
        // In its place but bent: the line took the record, its label stayed at the old end.
        QTest::newRow("bent in its place") << QByteArray("486,140,270,60") << QByteArray("BRight");
    }
    void configurationWithAButtonsLineMoved()
    {
        QFETCH(QByteArray, rect);
        QFETCH(QByteArray, direction);
        const QByteArray right("<SubLine Rect=\"486,140,270,60\" DefaultText=\"@245\" DefaultCode=\"01020100\" "
                               "Slope=\"Linejust\" Direction=\"SRight\" SendAdderss=\"12\" Change=\"1\" ReName=\"NULL\" "
                               "Recode=\"NULL\"");
        QByteArray moved = builtInXml;
        QVERIFY(moved.contains(right));
        QByteArray to = right;
        to.replace("486,140,270,60", rect).replace("SRight", direction);
        to.replace("ReName=\"NULL\" Recode=\"NULL\"", "ReName=\"@210\" Recode=\"00010600\"");
        moved.replace(right, to);
        writeFile(productFile("UserConfig/Race.xml"), moved);
        const QStringList r = QString::fromLatin1(rect).split(',');
        const QRect movedRect(r.at(0).toInt(), r.at(1).toInt(), r.at(2).toInt(), r.at(3).toInt());

        applyRaceByClicks();
        QCOMPARE(mapWrites(), 1);
        QCOMPARE(Road::notice()->text(), text(275));
        QCOMPARE(road.button(12), QByteArray::fromHex("00010600"));
        QCOMPARE(road.mouse()->buttonMap(), expectedMap({{12, "00010600"}}));
        // The page shows it where the configuration draws it, its label at the line's end.
        QLineInfo *shown = line(0, 1);
        QCOMPARE(shown->sendAddress, quint16(12));
        QCOMPARE(shown->layoutRect, movedRect);
        QCOMPARE(shown->head->titleText(), text(210));
        const QRect lineShown = shown->geometry();
        const QRect labelShown = shown->head->geometry();

        // Opened again: the same line, label and function, which the mouse holds.
        QVERIFY(road.reopen());
        QCOMPARE(page()->allLines().size(), 8);
        shown = line(0, 1);
        QCOMPARE(shown->layoutRect, movedRect);
        QCOMPARE(shown->geometry(), lineShown);
        QCOMPARE(shown->head->geometry(), labelShown);
        QCOMPARE(shown->head->titleText(), text(210));
        QCOMPARE(shown->effectiveKeyCode(), QStringLiteral("00010600"));
        dragCommandOnto(QStringLiteral("00011b00"), line(0, 2));
        QCOMPARE(mapWrites(), 2);
        QCOMPARE(road.mouse()->buttonMap(), expectedMap({{12, "00010600"}, {16, "00011b00"}}));

        // The built-in configuration puts the line back where it was, with its default.
        applyRaceByClicks(true, QStringLiteral("imageAndLines"));
        QCOMPARE(road.mouse()->buttonMap(), expectedMap());
        QCOMPARE(line(0, 1)->layoutRect, QRect(486, 140, 270, 60));
        QCOMPARE(line(0, 1)->head->titleText(), text(245));
    }

    // A layout whose numbers are far out of range: the line is still built (its button keeps
    // its place in the map), the page opens and draws, and the map sent keeps that button's code.
    void rectangleOutOfRange()
    {
        QByteArray wide = builtInXml;
        wide.replace("Rect=\"486,140,270,60\"", "Rect=\"486,140,2147483647,60\"");
        wide.replace("Rect=\"420,10,60,190\"", "Rect=\"2147483647,10,60,2147483647\"");
        QVERIFY(wide != builtInXml);
        writeFile(productFile("UserConfig/Broken.xml"), wide);
        setIniValue(QStringLiteral("default/UserConfig"), QStringLiteral("Broken"));

        QVERIFY(road.reopen());
        QCOMPARE(child<QLabel>("ConfigenameLabel")->toolTip(), QStringLiteral("Broken"));
        QCOMPARE(page()->allLines().size(), 8);
        QGradualChangeLine *top = page()->layerPages().at(0);
        for (QLineInfo *l : top->lineWidgets())
            QVERIFY(top->rect().contains(l->geometry().topLeft()));
        QVERIFY(TestSupport::saveScreenshot(page(), QStringLiteral("mouse_buttonpage_rect_out_of_range")));

        // "Race" draws the right button where the shipped layout does, with Copy on it: the
        // button's line takes that place and Copy goes to the mouse, as the page opened next shows.
        applyRaceByClicks();
        QCOMPARE(mapWrites(), 1);
        QCOMPARE(road.mouse()->buttonMap(), expectedMap({{12, "00010600"}}));
        QCOMPARE(line(0, 1)->layoutRect, QRect(486, 140, 270, 60));
    }

    // A configuration that gives two lines one button address, applied, or active when the page
    // opens (the second on two layers). The map has one place per address: written, the mouse
    // would get one of the two functions shown there and the other button nothing. Nothing is
    // written and the failure is said; the applied one does not become active and the page
    // shows its lines as before; a sound configuration applied afterwards reaches the mouse.
    void twoLinesOneButton_data()
    {
        QTest::addColumn<bool>("applied");
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        QTest::newRow("applied: the right button on the left one's address")
            << true << QByteArray("SendAdderss=\"12\"") << QByteArray("SendAdderss=\"8\"");
        QTest::newRow("active: a side button on the right one's address")
            << false << QByteArray("SendAdderss=\"28\"") << QByteArray("SendAdderss=\"12\"");
    }
    void twoLinesOneButton()
    {
        QFETCH(bool, applied);
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QByteArray twice = builtInXml;
        QVERIFY(twice.contains(from));
        twice.replace(from, to);
        writeFile(productFile(applied ? "UserConfig/Race.xml" : "UserConfig/Broken.xml"), twice);
        const QString rightDefault = line(0, 1)->head->titleText();
        if (!applied) {
            setIniValue(QStringLiteral("default/UserConfig"), QStringLiteral("Broken"));
            QVERIFY(road.reopen());
            Road::dropNotice();
        }
        const QByteArray before = road.mouse()->buttonMap();
        mapBase = road.mouse()->buttonMapWrites();

        if (applied)
            applyRaceByClicks();
        else
            dragCommandOnto(QStringLiteral("00011b00"), line(0, 2));
        QCOMPARE(mapWrites(), 0);
        QCOMPARE(road.mouse()->buttonMap(), before);
        QVERIFY(Road::notice());
        QCOMPARE(Road::notice()->text(), text(276));
        Road::dropNotice();
        if (applied) {
            QCOMPARE(iniValue("default/UserConfig"), QStringLiteral("imageAndLines"));
            QCOMPARE(child<QLabel>("ConfigenameLabel")->toolTip(), text(10));
            QCOMPARE(line(0, 1)->sendAddress, quint16(12));
            QCOMPARE(line(0, 1)->head->titleText(), rightDefault);
        }

        writeRace();
        applyRaceByClicks();
        QCOMPARE(mapWrites(), 1);
        QCOMPARE(road.mouse()->buttonMap(), expectedMap({{12, "00010600"}}));
        QCOMPARE(Road::notice()->text(), text(275));
    }

    // A configuration with a button whose address has no place of its own in the report: past
    // its end, before its first button byte, or inside the four bytes of the button before it.
    // The map would go out without that button, which would keep its old function (or get none)
    // under "Change Success". As for two lines on one address nothing reaches the mouse and the
    // failure is said, whichever road writes: a configuration applied, a function dragged on a
    // line, the reset dialog. The kept assignments stay; a sound configuration still goes out.
    void buttonWithoutAPlaceOfItsOwn_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        const QByteArray right("SendAdderss=\"12\"");
        const QByteArray side("SendAdderss=\"28\"");
        QTest::newRow("applied: past the report") << "applied" << right << QByteArray("SendAdderss=\"517\"");
        QTest::newRow("applied: far past the report") << "applied" << right << QByteArray("SendAdderss=\"65535\"");
        QTest::newRow("applied: inside the left button") << "applied" << right << QByteArray("SendAdderss=\"10\"");
        QTest::newRow("applied: before the first button byte") << "applied" << right << QByteArray("SendAdderss=\"4\"");
        QTest::newRow("dragged: past the report") << "dragged" << side << QByteArray("SendAdderss=\"600\"");
        QTest::newRow("dragged: inside the button before") << "dragged" << side << QByteArray("SendAdderss=\"26\"");
        QTest::newRow("reset dialog: past the report") << "reset" << side << QByteArray("SendAdderss=\"517\"");
        QTest::newRow("reset dialog: inside the button before") << "reset" << side << QByteArray("SendAdderss=\"14\"");
    }
    void buttonWithoutAPlaceOfItsOwn()
    {
        QFETCH(QString, way);
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        const bool applied = way == QLatin1String("applied");
        QByteArray misplaced = builtInXml;
        QVERIFY(misplaced.contains(from));
        misplaced.replace(from, to);
        writeFile(productFile(applied ? "UserConfig/Race.xml" : "UserConfig/Broken.xml"), misplaced);
        const QStringList kept{QStringLiteral("@213"), QStringLiteral("00011b00"), QStringLiteral("CODITEM")};
        setIniValue(QStringLiteral("MouseLines/68_370_300_60"), kept);
        if (!applied) {
            setIniValue(QStringLiteral("default/UserConfig"), QStringLiteral("Broken"));
            QVERIFY(road.reopen());
        }
        Road::dropNotice();
        const QString rightDefault = line(0, 1)->head->titleText();
        const QByteArray before = road.mouse()->buttonMap();
        const int trafficBefore = road.mouse()->traffic().size();
        mapBase = road.mouse()->buttonMapWrites();

        if (applied) {
            applyRaceByClicks();
        } else if (way == QLatin1String("dragged")) {
            dragCommandOnto(QStringLiteral("00011b00"), line(0, 2));
        } else {
            QLineInfo *middle = line(0, 2);
            click(middle, middle->startPoint);
            QMouseResetDialog *dialog = resetDialogInstance();
            QTRY_VERIFY(dialog->isVisible());
            click(dialog->disabledButton());
        }
        // Nothing at all reached the mouse: no map, no link query, no macro.
        QCOMPARE(mapWrites(), 0);
        QCOMPARE(road.mouse()->traffic().size(), trafficBefore);
        QCOMPARE(road.mouse()->buttonMap(), before);
        QVERIFY(Road::notice());
        QCOMPARE(Road::notice()->text(), text(276));
        Road::dropNotice();
        QCOMPARE(storedLine("68_370_300_60"), kept);
        if (applied) {
            QCOMPARE(iniValue("default/UserConfig"), QStringLiteral("imageAndLines"));
            QCOMPARE(child<QLabel>("ConfigenameLabel")->toolTip(), text(10));
            QCOMPARE(line(0, 1)->sendAddress, quint16(12));
            QCOMPARE(line(0, 1)->head->titleText(), rightDefault);
        }

        writeRace();
        applyRaceByClicks();
        QCOMPARE(mapWrites(), 1);
        QCOMPARE(road.mouse()->buttonMap(), expectedMap({{12, "00010600"}}));
        QCOMPARE(Road::notice()->text(), text(275));
    }

    // The built-in configuration is damaged as well: the page has no line to send, so nothing is
    // written, the failure is said, and the assignments kept from before stay kept.
    void nothingToSendWhenNoLayoutCanBeRead()
    {
        // The mouse holds the whole default map to begin with.
        emit page()->configPanel()->Itemclicked(QStringLiteral("imageAndLines"));
        QCOMPARE(road.mouse()->buttonMap(), expectedMap());
        Road::dropNotice();
        mapBase = road.mouse()->buttonMapWrites();
        writeFile(productFile("UserConfig/Broken.xml"), QByteArray("<?xml version=\"1.0\"?><Backinfos"));
        writeFile(productFile("UserConfig/imageAndLines.xml"), builtInXml.left(200));
        setIniValue(QStringLiteral("default/UserConfig"), QStringLiteral("Broken"));
        const QStringList kept{QStringLiteral("@213"), QStringLiteral("00011b00"), QStringLiteral("CODITEM")};
        setIniValue(QStringLiteral("MouseLines/486_140_270_60"), kept);
        const QByteArray before = road.mouse()->buttonMap();

        QVERIFY(road.reopen());
        QVERIFY(page()->allLines().isEmpty());
        applyRaceByClicks();
        QCOMPARE(mapWrites(), 0);
        QCOMPARE(road.mouse()->buttonMap(), before);
        QVERIFY(Road::notice());
        QCOMPARE(Road::notice()->text(), text(276));
        QCOMPARE(storedLine("486_140_270_60"), kept);
    }
    // A kept or configured assignment that cannot be what it claims: a function's name without
    // its code, a code that is not hexadecimal, a macro without a name. The page shows the
    // button's default for it and the mouse gets that default, whichever way the assignment came
    // (kept by the page, in the active configuration, in a configuration applied), and the next
    // write goes through.
    void assignmentsThatCannotBeSent_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("reName");
        QTest::addColumn<QString>("reCode");
        QTest::addColumn<QString>("valueType");
        const QStringList roads{QStringLiteral("kept"), QStringLiteral("active"), QStringLiteral("applied")};
        for (const QString &r : roads) {
            const QByteArray tag = r.toLatin1();
            QTest::newRow(tag + ": name without code") << r << "Copy" << "NULL" << "CODITEM";
            QTest::newRow(tag + ": code not hexadecimal") << r << "Copy" << "zz010600" << "CODITEM";
            QTest::newRow(tag + ": code too long") << r << "Copy" << "000106000" << "CODITEM";
            QTest::newRow(tag + ": macro without a name") << r << "NULL" << "NULL" << "MACROITEM";
        }
    }
    void assignmentsThatCannotBeSent()
    {
        QFETCH(QString, way);
        QFETCH(QString, reName);
        QFETCH(QString, reCode);
        QFETCH(QString, valueType);
        // A macro of the right button's default name: a line taken for a macro line would send it.
        writeMacro(text(245), {0x20, 0x00, 0x10, 0x2c});
        if (way == QLatin1String("kept")) {
            setIniValue(QStringLiteral("MouseLines/486_140_270_60"), QStringList{reName, reCode, valueType});
        } else {
            QByteArray xml = builtInXml;
            const QByteArray rightLine = "SendAdderss=\"12\" Change=\"1\" ReName=\"NULL\" Recode=\"NULL\" ValueTyp=\"CODITEM\"";
            QVERIFY(xml.contains(rightLine));
            xml.replace(rightLine, "SendAdderss=\"12\" Change=\"1\" ReName=\"" + reName.toUtf8() + "\" Recode=\""
                                       + reCode.toUtf8() + "\" ValueTyp=\"" + valueType.toUtf8() + "\"");
            writeFile(productFile("UserConfig/Race.xml"), xml);
            if (way == QLatin1String("active"))
                setIniValue(QStringLiteral("default/UserConfig"), QStringLiteral("Race"));
        }
        QVERIFY(road.reopen());
        road.mouse()->clearRecords();
        mapBase = road.mouse()->buttonMapWrites();
        QByteArray expected = expectedMap();
        if (way == QLatin1String("applied")) {
            applyRaceByClicks();
            QCOMPARE(mapWrites(), 1);
            QCOMPARE(road.mouse()->buttonMap(), expected);
            QCOMPARE(Road::notice()->text(), text(275));
            Road::dropNotice();
        }
        QPointer<QLineInfo> right = line(0, 1);
        QVERIFY(right);
        QCOMPARE(right->head->titleText(), text(245));

        dragCommandOnto(QStringLiteral("00011b00"), line(0, 2));
        QCOMPARE(mapWrites(), way == QLatin1String("applied") ? 2 : 1);
        QVERIFY(Road::notice());
        QCOMPARE(Road::notice()->text(), text(275));
        expected.replace(16 - 8, 4, QByteArray::fromHex("00011b00"));
        QCOMPARE(road.mouse()->buttonMap(), expected);
        QCOMPARE(road.mouse()->macroWrites(), 0);
        QVERIFY(right);
        QCOMPARE(right->head->titleText(), text(245));
        QCOMPARE(storedLine("486_140_270_60"), (QStringList{"NULL", "NULL", "CODITEM"}));
        QFile::remove(productFile("moidefConfig/") + text(245) + QStringLiteral(".bin"));
    }

    // A layout whose two layers each have a line at one rectangle (two pictures of one size with
    // a button drawn at the same place), each on its own button. What the user sets on either is
    // kept for that line alone: kept by the rectangle only, the second line's default was stored
    // over the first one's function, and reopened, the page showed the default while the mouse
    // had the function, and the next write took the function away again.
    void oneRectangleOnTwoLayers()
    {
        QByteArray shared = oneRectangleOnTwoLayersLayout();
        QVERIFY(!shared.isEmpty());
        writeFile(productFile("UserConfig/Broken.xml"), shared);
        setIniValue(QStringLiteral("default/UserConfig"), QStringLiteral("Broken"));
        QVERIFY(road.reopen());
        QCOMPARE(line(0, 1)->layoutRect, line(1, 0)->layoutRect);
        mapBase = road.mouse()->buttonMapWrites();

        dragCommandOnto(QStringLiteral("00011b00"), line(0, 1));
        QCOMPARE(mapWrites(), 1);
        QCOMPARE(road.mouse()->buttonMap(), expectedMap({{12, "00011b00"}}));
        QVERIFY(road.reopen());
        QCOMPARE(line(0, 1)->head->titleText(), text(213));
        QCOMPARE(line(1, 0)->head->titleText(), text(253));

        // The same on the other layer, shown by its arrow.
        click(child<QPushButton>("But_Reight_Move"));
        QTRY_VERIFY(line(1, 0)->isVisible());
        dragCommandOnto(QStringLiteral("00010600"), line(1, 0));
        QCOMPARE(mapWrites(), 2);
        const QByteArray both = expectedMap({{12, "00011b00"}, {28, "00010600"}});
        QCOMPARE(road.mouse()->buttonMap(), both);
        QVERIFY(road.reopen());
        QCOMPARE(line(0, 1)->head->titleText(), text(213));
        QCOMPARE(line(1, 0)->head->titleText(), text(210));

        // Set back to its default, the first line alone changes.
        const QLineInfo *right = line(0, 1);
        click(right, right->startPoint);
        QMouseResetDialog *dialog = resetDialogInstance();
        QTRY_VERIFY(dialog->isVisible());
        click(dialog->defaultButton());
        QCOMPARE(mapWrites(), 3);
        QCOMPARE(road.mouse()->buttonMap(), expectedMap({{28, "00010600"}}));
        QVERIFY(road.reopen());
        QCOMPARE(line(0, 1)->head->titleText(), text(245));
        QCOMPARE(line(1, 0)->head->titleText(), text(210));
    }

    // The same layout (two layers with a line at one rectangle), and a configuration of it that
    // gives the side layer's line there a function, applied by clicks. Matched by the rectangle
    // alone, each record went to both lines, the right button's line took the side button's
    // address, and the apply was refused as two lines on one button; the lines put back after
    // the refusal came back the same way, so every later write was refused too. Each layer's
    // line takes its own record, whether the mouse takes the configuration or not.
    void configurationOnOneRectangleOfTwoLayers_data()
    {
        QTest::addColumn<bool>("taken");
        QTest::newRow("taken by the mouse") << true;
        QTest::newRow("refused by the mouse") << false;
    }
    void configurationOnOneRectangleOfTwoLayers()
    {
        QFETCH(bool, taken);
        QByteArray shared = oneRectangleOnTwoLayersLayout();
        QVERIFY(!shared.isEmpty());
        writeFile(productFile("UserConfig/Broken.xml"), shared);
        const QByteArray sideFree = "SendAdderss=\"28\" Change=\"1\" ReName=\"NULL\" Recode=\"NULL\"";
        QVERIFY(shared.contains(sideFree));
        shared.replace(sideFree, "SendAdderss=\"28\" Change=\"1\" ReName=\"@210\" Recode=\"00010600\"");
        writeFile(productFile("UserConfig/Race.xml"), shared);
        setIniValue(QStringLiteral("default/UserConfig"), QStringLiteral("Broken"));
        QVERIFY(road.reopen());
        const QByteArray before = road.mouse()->buttonMap();
        mapBase = road.mouse()->buttonMapWrites();
        if (!taken)
            road.mouse()->setOnline(false, false);

        applyRaceByClicks();
        QCOMPARE(line(0, 1)->sendAddress, quint16(12));
        QCOMPARE(line(1, 0)->sendAddress, quint16(28));
        QCOMPARE(line(0, 1)->head->titleText(), text(245));
        QVERIFY(Road::notice());
        if (taken) {
            QCOMPARE(Road::notice()->text(), text(275));
            QCOMPARE(mapWrites(), 1);
            QCOMPARE(road.mouse()->buttonMap(), expectedMap({{28, "00010600"}}));
            QCOMPARE(iniValue("default/UserConfig"), QStringLiteral("Race"));
            QCOMPARE(line(1, 0)->head->titleText(), text(210));
            return;
        }
        QCOMPARE(Road::notice()->text(), text(276));
        QCOMPARE(mapWrites(), 0);
        QCOMPARE(iniValue("default/UserConfig"), QStringLiteral("Broken"));
        QCOMPARE(line(1, 0)->head->titleText(), text(253));

        // The page as it was, the next change goes through.
        road.mouse()->setOnline(true, false);
        Road::dropNotice();
        dragCommandOnto(QStringLiteral("00011b00"), line(0, 2));
        QCOMPARE(mapWrites(), 1);
        QCOMPARE(road.mouse()->buttonMap(), expectedMap({{16, "00011b00"}}));
        QVERIFY(before != road.mouse()->buttonMap());
    }

    // A layout naming one picture on many layers (hand-edited or imported): read once per layer,
    // a 40 KB file of 2000 such layers held the window for minutes and took gigabytes. The layers
    // share one read of the picture.
    void onePictureOnManyLayers()
    {
        constexpr int Layers = 40;
        QStringList names, images;
        for (int i = 0; i < Layers; ++i) {
            names << QStringLiteral("L%1").arg(i);
            images << QStringLiteral("PRM1_Top.png");
        }
        QByteArray many = builtInXml;
        const QByteArray namesAttr = "Names=\"Top|Side\"";
        const QByteArray imagesAttr = "Images=\"PRM1_Top.png|PRM1_Side.png\"";
        QVERIFY(many.contains(namesAttr) && many.contains(imagesAttr));
        many.replace(namesAttr, "Names=\"" + names.join('|').toUtf8() + '"');
        many.replace(imagesAttr, "Images=\"" + images.join('|').toUtf8() + '"');
        writeFile(productFile("UserConfig/Broken.xml"), many);
        setIniValue(QStringLiteral("default/UserConfig"), QStringLiteral("Broken"));
        QVERIFY(road.reopen());

        const QVector<QGradualChangeLine *> layers = page()->layerPages();
        QCOMPARE(layers.size(), Layers);
        const QImage first = layers.first()->backgroundImage();
        QVERIFY(!first.isNull());
        for (QGradualChangeLine *layer : layers) {
            QCOMPARE(layer->lineWidgets().size(), 5);
            QCOMPARE(layer->backgroundImage().cacheKey(), first.cacheKey());
        }

        // Paged on by its arrow, the next layer shows the picture and its lines.
        click(child<QPushButton>("But_Reight_Move"));
        QPointer<QLineInfo> next = line(1, 1);
        QTRY_VERIFY(next && next->isVisible());
        QCOMPARE(mapWrites(), 0);
    }

    // A function list whose code for a function is not up to eight hexadecimal digits: dropped on
    // a line, it reached the mouse as zeros or cut short under "Change Success" while the label
    // showed the function. It is not assigned; the line and the mouse stay as they were.
    void functionCodeThatCannotBeSent_data()
    {
        QTest::addColumn<QByteArray>("code");
        QTest::newRow("not hexadecimal") << QByteArray("00011g00");
        QTest::newRow("ten digits") << QByteArray("0000011b00");
        QTest::newRow("nine digits after 0x") << QByteArray("0x100011b00");
    }
    void functionCodeThatCannotBeSent()
    {
        QFETCH(QByteArray, code);
        FileRestorer palette(productFile("ConfigItemList.xml"));
        QByteArray xml = palette.original();
        const QByteArray cut = "Lift_text=\"Ctrl + X\" Cent_text=\"@213\" Code=\"00011b00\"";
        QVERIFY(xml.contains(cut));
        xml.replace(cut, "Lift_text=\"Ctrl + X\" Cent_text=\"@213\" Code=\"" + code + "\"");
        QVERIFY(palette.write(xml));
        QVERIFY(road.reopen());
        mapBase = road.mouse()->buttonMapWrites();

        QPointer<QLineInfo> right = line(0, 1);
        dragCommandOnto(QString::fromLatin1(code), right);
        QCOMPARE(mapWrites(), 0);
        QVERIFY(!Road::notice());
        QVERIFY(right);
        QCOMPARE(right->head->titleText(), text(245));
        QVERIFY(!right->head->highlighted);
        QVERIFY(right->changedCode.isEmpty());
        QVERIFY(storedLine("486_140_270_60").isEmpty());

        // The next function of the list goes out as ever, the right button on its default.
        dragCommandOnto(QStringLiteral("00010600"), line(0, 2));
        QCOMPARE(mapWrites(), 1);
        QCOMPARE(road.mouse()->buttonMap(), expectedMap({{16, "00010600"}}));
        QCOMPARE(right->head->titleText(), text(245));
        QCOMPARE(storedLine("486_140_270_60"), (QStringList{"NULL", "NULL", "CODITEM"}));
    }
};

QTEST_MAIN(TestBrokenConfigs)
#include "tst_brokenconfigs.moc"
