/*
 * Tests the leader-line code: QBackLineMange's name tables and rectangle parser, its reader of
 * Backinfos layout files, and QUserKeyBordConfig's writer and reader. Files are written into a
 * temporary folder. readLineLayout returns the records grouped under the image named by each Lines
 * element's levelMap, and fills the three caption and image strings through pointers. The
 * round-trip case writes with writeUserKeyConfig, then expects readLineLayout and
 * readUserKeyConfig to give the same groups back.
 */
#include "TestSupport.h"

#include "base/CommonHelpers.h"
#include "QBackLineMange.h"
#include "QUserKeyBordConfig.h"

#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>

// Leader-line layouts: reading, writing and the user's new mouse configurations.
class TestLeaderLines : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;

    // Truncate matters because b.xml is rewritten by every data row; a shorter text must not keep
    // the tail of a longer one.
    QString write(const QString &name, const QByteArray &text)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(text);
        return path;
    }

private slots:
    void nameTables()
    {
        // The eight names map to 1..8 in this order, spelled exactly as the tables hold them.
        const QStringList directions{"SLeft", "SRight", "SUp", "SDottom", "BLeft", "BRight", "BUp", "BDottom"};
        for (int i = 0; i < directions.size(); ++i) {
            QCOMPARE(int(QBackLineMange::lineDirectionFromName(directions.at(i))), i + 1);
            QCOMPARE(QBackLineMange::lineDirectionName(uchar(i + 1)), directions.at(i));
        }
        // Matching is case-sensitive: "sleft" is not a known name and gives 0.
        QCOMPARE(int(QBackLineMange::lineDirectionFromName("sleft")), 0);
        QCOMPARE(int(QBackLineMange::lineSlopeFromName("Linejust")), 1);
        // An unknown slope or value type also gives 0, the same as Linelose or CODITEM, so the
        // result alone cannot tell them apart.
        QCOMPARE(int(QBackLineMange::lineSlopeFromName("Linelose")), 0);
        QCOMPARE(int(QBackLineMange::lineSlopeFromName("x")), 0);
        QCOMPARE(int(QBackLineMange::lineValueTypeFromName("MACROITEM")), 1);
        QCOMPARE(int(QBackLineMange::lineValueTypeFromName("CODITEM")), 0);
        QCOMPARE(int(QBackLineMange::lineValueTypeFromName("")), 0);
    }

    void rects_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRect>("rect");
        // The text is x,y,width,height. QRect's bottom-right corner is inclusive, so width 30 and
        // height 8 end at 10+30-1=39 and 20+8-1=27.
        QTest::newRow("four numbers") << "10,20,30,8" << QRect(QPoint(10, 20), QPoint(39, 27));
        // A missing height reads as 0; the other three fields are still taken.
        QTest::newRow("three numbers") << "10,20,30" << QRect(10, 20, 30, 0);
        // A field that is not a number becomes 0 on its own, and the rest are kept.
        QTest::newRow("not a number") << "10,x,30,8" << QRect(10, 0, 30, 8);
        // A negative field is also set to 0.
        QTest::newRow("negative") << "-5,20,30,8" << QRect(0, 20, 30, 8);
        QTest::newRow("empty") << "" << QRect(0, 0, 0, 0);
        // 65535 is the largest value a field keeps.
        QTest::newRow("largest") << "65535,1,65535,2" << QRect(65535, 1, 65535, 2);
        // Each field is checked against 0..65535 on its own: only the huge width drops to 0.
        QTest::newRow("too wide") << "486,140,2147483647,60" << QRect(486, 140, 0, 60);
        // 65536 and 4294967295 both fall past 16 bits, so x and y drop to 0 while width and height
        // stay.
        QTest::newRow("too far") << "65536,4294967295,30,8" << QRect(0, 0, 30, 8);
    }

    void rects()
    {
        QFETCH(QString, text);
        QFETCH(QRect, rect);
        QCOMPARE(QBackLineMange::parseRect(text), rect);
    }

    void readLayout()
    {
        const QString path = write("a.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<Backinfos>
    <Hint SLeft="1左直线"/>
    <USer_Defined_Keylevel Names="NULL"/>
    <imageInfo Images="T.png" MinImage="M.png" Count="1"/>
    <Lines>
        <levelMap image="T.png"/>
        <SubLine Rect="10,20,30,8" DefaultText="@244" DefaultCode="01010100" Slope="Linejust" Direction="SLeft" SendAdderss="8" Change="0" ReName="NULL" Recode="NULL" ValueTyp="CODITEM"/>
        <Other/>
        <SubLine Rect="1,2,3,4" DefaultText="@191" DefaultCode="01050100" Slope="Linelose" Direction="BLeft" SendAdderss="24" Change="1" ReName="123" Recode="0x00" ValueTyp="MACROITEM"/>
        <SubLine Rect="1,2,3,4" SendAdderss="65544"/>
    </Lines>
    <Lines><SubLine Rect="5,5,5,5" SendAdderss="12"/></Lines>
</Backinfos>)");
        // The three outputs start with sentinels so that each one can be seen to be overwritten.
        QString names = "n", images = "i", minImage = "m";
        const auto groups = QBackLineMange().readLineLayout(path, &names, &images, &minImage);
        QCOMPARE(names, QString("NULL"));
        QCOMPARE(images, QString("T.png"));
        QCOMPARE(minImage, QString("M.png"));
        // The second Lines has no levelMap, so its one line is filed under the empty key.
        QCOMPARE(groups.keys(), (QStringList{"", "T.png"})); // no levelMap: the empty key
        // 65544 would wrap to address 8, another button's: the line is dropped.
        const QVector<LeaderLineRecord> lines = groups.value("T.png");
        QCOMPARE(lines.size(), 2);
        const LeaderLineRecord &a = lines.at(0);
        // Rect "10,20,30,8" is parsed as in the rectangle table above: corners (10,20) and
        // (39,27).
        QCOMPARE(a.rect, QRect(QPoint(10, 20), QPoint(39, 27)));
        QCOMPARE(a.defaultText, QString("@244"));
        QCOMPARE(int(a.slope), 1);
        QCOMPARE(int(a.direction), 1);
        QCOMPARE(int(a.sendAddress), 8);
        QVERIFY(!a.change);
        // "NULL" in ReName and Recode reads as an empty string.
        QVERIFY(a.reName.isEmpty() && a.reCode.isEmpty());
        QCOMPARE(int(a.valueType), 0);
        const LeaderLineRecord &b = lines.at(1);
        // The Other element between the SubLines is skipped; BLeft is the fifth direction name.
        QCOMPARE(int(b.direction), 5);
        QVERIFY(b.change);
        QCOMPARE(b.reName, QString("123"));
        QCOMPARE(b.reCode, QString("0x00"));
        QCOMPARE(int(b.valueType), 1);
    }

    void otherFilesReadAsNothing_data()
    {
        QTest::addColumn<QByteArray>("text");
        // A KeyBoardRoot root, unclosed tags and a missing file must all read as no groups.
        QTest::newRow("key configuration") << QByteArray("<KeyBoardRoot><Lines/></KeyBoardRoot>");
        QTest::newRow("malformed") << QByteArray("<Backinfos><Lines>");
        QTest::newRow("missing") << QByteArray();
    }

    void otherFilesReadAsNothing()
    {
        QFETCH(QByteArray, text);
        const QString path = text.isEmpty() ? dir.filePath("none.xml") : write("b.xml", text);
        QString names = "n", images = "i", minImage = "m";
        QVERIFY(QBackLineMange().readLineLayout(path, &names, &images, &minImage).isEmpty());
        // Joining the three outputs checks in one step that all of them still hold their
        // sentinels.
        QCOMPARE(names + images + minImage, QString("nim"));
    }

    void writeReadRoundTrip()
    {
        LeaderLineRecord a;
        a.rect = QRect(150, 120, 200, 60);
        a.defaultText = "@244";
        a.defaultCode = "01010100";
        a.slope = Linejust;
        a.direction = SLeft;
        a.sendAddress = 8;
        LeaderLineRecord b = a;
        b.rect = QRect(120, 430, 240, 120);
        b.direction = BDottom;
        b.sendAddress = 24;
        b.change = true;
        b.reName = QStringLiteral("宏");
        b.reCode = "0x00";
        b.valueType = MACROITEM;
        LeaderLineRecord c = a;
        c.sendAddress = 12;
        const LeaderLineLayoutInfo info{"L1|L2", "T.png|U.png", "M.png"};
        // U.png comes first in this vector, and the written file keeps that order, as the first
        // levelMap shows.
        const QVector<LeaderLineGroup> groups{{"U.png", {c}}, {"T.png", {a, b}}};
        const QString path = dir.filePath("user.xml");
        QVERIFY(QUserKeyBordConfig().writeUserKeyConfig(path, info, groups));

        const QDomDocument doc = loadDomFromFile(path);
        const QDomElement root = doc.documentElement();
        QCOMPARE(root.tagName(), QString("Backinfos"));
        QCOMPARE(root.firstChildElement().tagName(), QString("Hint"));
        // Count comes out as 2; with two groups and two image names, this case does not show which
        // of them it follows.
        QCOMPARE(root.firstChildElement("imageInfo").attribute("Count"), QString("2"));
        const QDomElement firstLines = root.firstChildElement("Lines");
        QCOMPARE(firstLines.firstChildElement().tagName(), QString("levelMap"));
        QCOMPARE(firstLines.firstChildElement().attribute("image"), QString("U.png"));
        // An empty reName is written as "NULL", the value the reader turns back into an empty
        // string.
        QCOMPARE(firstLines.firstChildElement("SubLine").attribute("ReName"), QString("NULL"));

        QString names, images, minImage;
        const auto back = QBackLineMange().readLineLayout(path, &names, &images, &minImage);
        QCOMPARE(names, info.names);
        QCOMPARE(images, info.images);
        QCOMPARE(minImage, info.minImage);
        // Equality covers every field, including b's non-ASCII reName and its MACROITEM value
        // type.
        QCOMPARE(back.value("T.png"), (QVector<LeaderLineRecord>{a, b}));
        QCOMPARE(back.value("U.png"), QVector<LeaderLineRecord>{c});
        QCOMPARE(QUserKeyBordConfig().readUserKeyConfig(path), back);
        QVERIFY(QUserKeyBordConfig().readUserKeyConfig(dir.filePath("nothing.xml")).isEmpty());
        // Writing into a folder that does not exist returns false.
        QVERIFY(!QUserKeyBordConfig().writeUserKeyConfig(dir.filePath("no/such/folder.xml"), info, groups));
    }
};

VORTAN_TEST_MAIN(TestLeaderLines)
#include "tst_leaderlines.moc"
