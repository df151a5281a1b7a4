// The preview's effect generators, tick by tick, and the reading of their key groups from the
// lighting tables: no thread, no widget.
#include "TestSupport.h"

#include "lighting/PreviewGenerators.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

namespace {

QColor at(const uchar *frame, int offset)
{
    return QColor(frame[offset], frame[offset + 1], frame[offset + 2]);
}

// The per-key output of a tick as offset -> (colour, alpha).
QMap<int, QPair<QColor, int>> keysOf(const PreviewTick &t)
{
    QMap<int, QPair<QColor, int>> out;
    for (const PreviewKeyColour &k : t.keys.keys)
        out.insert(k.offset, qMakePair(QColor(k.R, k.G, k.B), int(k.alpha)));
    return out;
}

} // namespace

class TestPreviewGenerators : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    // A lighting tables file with the given text; its path.
    QString tables(const QByteArray &text)
    {
        const QString path = dir.filePath(QStringLiteral("t%1.ini").arg(m_files++));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return path;
    }
    int m_files = 0;

    // A generator with `code` loaded from `text`, at speed 4 and brightness `l`.
    void load(PreviewGenerators &g, int code, const QByteArray &text, int l = 4, bool multi = false,
              QColor colour = QColor(10, 20, 30))
    {
        g.setParams(multi, 4, l, uchar(colour.red()), uchar(colour.green()), uchar(colour.blue()));
        g.resetForEffect(code);
        QVERIFY(g.loadEffectConfig(tables(text), code));
    }

    const QVector<ushort> someKeys{8, 11, 14};

private slots:
    // Which sections make an effect previewable, and what each loads.
    void readEffectGroups_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QVector<QVector<ushort>>>("groups");
        const QByteArray twoRows = "Index_numble=2\nRowButton_1=\"8,11,,x,014\"\nRowButton_2=140\n";
        QTest::newRow("raindrops, quoted, empty and non-numbers give 0, leading zero")
            << 85 << "[RAINDROPS]\n" + twoRows << true << QVector<QVector<ushort>>{{8, 11, 0, 0, 14}, {140}};
        QTest::newRow("an unquoted comma list reads as empty")
            << 91 << QByteArray("[NEON_STREAM]\nIndex_numble=1\nRowButton_1=8,11,14\n") << true
            << QVector<QVector<ushort>>{{0}};
        QTest::newRow("-1 has no preview") << 93 << QByteArray("[SINE_WAVE]\nIndex_numble=-1\nRowButton_1=8\n")
                                           << false << QVector<QVector<ushort>>();
        QTest::newRow("a missing count has no preview") << 94 << QByteArray("[ROTATING_WINDMILL]\nRowButton_1=8\n")
                                                        << false << QVector<QVector<ushort>>();
        QTest::newRow("no section: FIXED_ON still previews") << 81 << QByteArray() << true << QVector<QVector<ushort>>();
        QTest::newRow("no section: RESPIRE does not") << 82 << QByteArray() << false << QVector<QVector<ushort>>();
        QTest::newRow("an effect without generator, counted")
            << 84 << QByteArray("[FLASH_AWAY]\nIndex_numble=1\n") << true << QVector<QVector<ushort>>();
        QTest::newRow("a code without a section at all") << 0 << QByteArray() << true << QVector<QVector<ushort>>();
    }
    void readEffectGroups()
    {
        QFETCH(int, code);
        QFETCH(QByteArray, text);
        QFETCH(bool, result);
        QFETCH(QVector<QVector<ushort>>, groups);
        PreviewGenerators g;
        QCOMPARE(g.loadEffectConfig(tables(text), code), result);
        QCOMPARE(g.groups(code), groups);
    }

    // A damaged count reads at most 255 groups (the generators count them in a byte): a count of
    // a billion read row by row held the window without end.
    void damagedGroupCount_data()
    {
        QTest::addColumn<QByteArray>("count");
        QTest::newRow("a hundred thousand") << QByteArray("100000");
        QTest::newRow("the largest int") << QByteArray("2147483647");
    }
    void damagedGroupCount()
    {
        QFETCH(QByteArray, count);
        PreviewGenerators g;
        const QByteArray rows = "RowButton_1=\"8,11\"\nRowButton_2=140\n";
        QVERIFY(g.loadEffectConfig(tables("[RAINDROPS]\nIndex_numble=" + count + "\n" + rows), 85));
        QCOMPARE(g.groups(85).size(), 255);
        QCOMPARE(g.groups(85).at(0), (QVector<ushort>{8, 11}));
        QCOMPARE(g.groups(85).at(1), (QVector<ushort>{140}));
        // The effect runs on them.
        g.setParams(false, 4, 4, 10, 20, 30);
        PreviewTick t;
        g.tick(85, someKeys, QString(), t);
        QVERIFY(t.hasFrame && !t.stop);
    }

    void snakeAndStarsRows()
    {
        PreviewGenerators g;
        QVERIFY(g.loadEffectConfig(tables("[RETRO_SNAKE]\nIndex_numble=2\nRowButton_1=\"8,11\"\n"), 90));
        QCOMPARE(g.snakePath(true), (QVector<ushort>{8, 11}));
        QCOMPARE(g.snakePath(false), (QVector<ushort>{0})); // missing: one empty part
        QVERIFY(g.loadEffectConfig(tables("[STARS_TWINKLE]\nIndex_numble=1\nRowButton_1=\"8, 11,\\r\\n 14\"\n"), 88));
        QCOMPARE(g.starCandidates(), (QVector<ushort>{8, 11, 14}));
    }

    // The standard map: hexadecimal, blanks and line breaks ignored, at most 520 bytes.
    void standardColourMap_data()
    {
        QTest::addColumn<QByteArray>("buffs");
        QTest::addColumn<QByteArray>("expect");
        QTest::newRow("short") << QByteArray("\"06, 88,\\r\\n01,ff\"") << QByteArray::fromHex("068801ff");
        QByteArray many = "\"";
        for (int i = 0; i < 530; ++i)
            many += (i ? "," : "") + QByteArray::number(i % 256, 16);
        many += "\"";
        QByteArray expect;
        for (int i = 0; i < 520; ++i)
            expect += char(i % 256);
        QTest::newRow("more than 520 parts") << many << expect;
        QTest::newRow("unquoted: empty") << QByteArray("06,88,01") << QByteArray();
    }
    void standardColourMap()
    {
        QFETCH(QByteArray, buffs);
        QFETCH(QByteArray, expect);
        PreviewGenerators g;
        QVERIFY(g.loadEffectConfig(tables("[STANDARMCOLOURMAP]\nBuffs=" + buffs + "\n"), 81));
        QByteArray full = expect + QByteArray(520 - expect.size(), '\0');
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(g.standardMap()), 520), full);
        // Read once: a second load of the same effect keeps the map it has.
        QVERIFY(g.readEffectGroups(tables("[STANDARMCOLOURMAP]\nBuffs=\"ff\"\n"), 81));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(g.standardMap()), 520), full);
    }

    // FIXED_ON and RESPIRE: the single colour on every key, or the standard map with multicolour.
    void fixedOnFrames()
    {
        PreviewGenerators g;
        load(g, 81, "", 2);
        PreviewTick t;
        g.tick(81, {8, 11, 0, 519, 600}, QString(), t);
        QVERIFY(t.hasFrame && t.frame);
        QCOMPARE(int(t.frameAlpha), 120);
        QCOMPARE(t.pauseMs, 200);
        QVERIFY(!t.pauseFirst);
        QCOMPARE(at(t.frame, 8), QColor(10, 20, 30));
        QCOMPARE(at(t.frame, 11), QColor(10, 20, 30));
        // No key at offset 0 or past the frame: nothing outside the keys is written.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(t.frame), 8), QByteArray(8, '\0'));
        QCOMPARE(int(t.frame[517]), 0);

        // Multicolour without a STANDARMCOLOURMAP section: black everywhere at the brightness alpha.
        PreviewGenerators m;
        load(m, 81, "[RESPIRE]\nIndex_numble=1\n", 4, true);
        PreviewTick tm;
        m.tick(81, someKeys, QString(), tm);
        QVERIFY(tm.frame);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(tm.frame), 520), QByteArray(520, '\0'));
        QCOMPARE(int(tm.frameAlpha), 180);
    }

    void respireBreathes()
    {
        PreviewGenerators g;
        load(g, 82, "[RESPIRE]\nIndex_numble=1\n", 1);
        QVector<int> alphas;
        QVector<int> levels;
        for (int i = 0; i < 62 + 61; ++i) {
            PreviewTick t;
            levels << g.level();
            g.tick(82, someKeys, QString(), t);
            QVERIFY(t.pauseFirst);
            QCOMPARE(t.pauseMs, 30);
            alphas << t.frameAlpha;
        }
        // The floor while level <= 85, 108 at the top (level 183), then down again.
        for (int i = 0; i < levels.size(); ++i)
            if (levels.at(i) <= 85)
                QCOMPARE(alphas.at(i), 10);
        QCOMPARE(levels.at(61), qint16(183));
        QCOMPARE(alphas.at(61), 108);
        QCOMPARE(levels.at(62), qint16(180));
        QCOMPARE(levels.at(62 + 57), qint16(9));
        QCOMPARE(levels.at(62 + 58), qint16(12)); // turned below 10
    }

    void rainbowColours()
    {
        PreviewGenerators g;
        load(g, 83, "[RAINBOW]\nIndex_numble=1\n", 1);
        QVector<QColor> colours;
        QVector<int> alphas;
        for (int i = 0; i < 63; ++i) {
            PreviewTick t;
            g.tick(83, someKeys, QString(), t);
            colours << at(t.frame, 11);
            alphas << t.frameAlpha;
        }
        QCOMPARE(colours.at(0), QColor(255, 0, 0));
        QCOMPARE(colours.at(1), QColor(255, 69, 0));
        QCOMPARE(colours.at(2), QColor(255, 255, 127));
        QCOMPARE(alphas.mid(0, 3), (QVector<int>{10, 10, 10}));
        for (int i = 3; i <= 60; ++i)
            QCOMPARE(colours.at(i), QColor(0, 255, 0)); // the whole first rise
        QCOMPARE(colours.at(61), QColor(0, 255, 123)); // from the top turn on
        QCOMPARE(colours.at(62), QColor(0, 255, 123));
    }

    void raindrops()
    {
        PreviewGenerators g;
        // One group of one key, one of two keys.
        load(g, 85, "[RAINDROPS]\nIndex_numble=2\nRowButton_1=8\nRowButton_2=\"11,14\"\n", 4, false, QColor(100, 200, 50));
        PreviewTick t;
        g.tick(85, someKeys, QString(), t);
        QVERIFY(t.pauseFirst);
        QCOMPARE(int(t.frameAlpha), 180);
        QCOMPARE(at(t.frame, 8), QColor(0, 0, 0));      // one key: never drawn
        QCOMPARE(at(t.frame, 11), QColor(70, 140, 35)); // 70 % trail
        QCOMPARE(at(t.frame, 14), QColor(100, 200, 50)); // full colour ahead
        // With fewer than 10 groups every group keeps one drop; dead drops come back next tick.
        for (int i = 0; i < 5; ++i) {
            PreviewTick n;
            g.tick(85, someKeys, QString(), n);
            QVERIFY(g.raindropCount() <= 2);
        }
        PreviewTick n;
        g.tick(85, someKeys, QString(), n);
        QCOMPARE(g.raindropCount(), 1); // the two-key drop lives one drawn tick; the one-key none
    }

    void stars()
    {
        PreviewGenerators g;
        QByteArray all = "[STARS_TWINKLE]\nIndex_numble=1\nRowButton_1=\"";
        for (int i = 0; i < 40; ++i)
            all += (i ? "," : "") + QByteArray::number(8 + 3 * i);
        load(g, 88, all + ",0\"\n");
        PreviewTick t;
        g.tick(88, someKeys, QString(), t);
        QVERIFY(t.clearDisp && t.hasFrame);
        QCOMPARE(int(t.frameAlpha), 180);
        QCOMPARE(g.starCount(), 35);
        const QByteArray first(reinterpret_cast<const char *>(t.frame), 520);
        PreviewTick again;
        g.tick(88, someKeys, QString(), again);
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(again.frame), 520), first); // stars never change
    }

    void retroSnake()
    {
        PreviewGenerators g;
        load(g, 90, "[RETRO_SNAKE]\nIndex_numble=2\nRowButton_1=\"8,11,14,17,20\"\nRowButton_2=\"\"\n", 2);
        QVector<int> heads;
        for (int tick = 0; tick < 5; ++tick) {
            PreviewTick t;
            g.tick(90, someKeys, QString(), t);
            QVERIFY(t.keys.clearFirst);
            const auto keys = keysOf(t);
            QCOMPARE(keys.size(), tick + 1);
            // The head is sent twice; the second value (j = 1) is what shows.
            const int head = 8 + 3 * tick;
            QCOMPARE(keys.value(head).second, 25 * 2 + 100 - 5);
            if (tick > 0)
                QCOMPARE(keys.value(head - 3).second, 25 * 2 + 100 - 10);
            QCOMPARE(t.keys.keys.first().offset, ushort(head));
        }
        // Then the other path, which is empty: nothing drawn, and back to the first one.
        PreviewTick empty;
        g.tick(90, someKeys, QString(), empty);
        QVERIFY(keysOf(empty).isEmpty());
        PreviewTick back;
        g.tick(90, someKeys, QString(), back);
        QCOMPARE(keysOf(back).keys(), QList<int>{8});
    }

    void neonStreamAlphaWraps()
    {
        PreviewGenerators g;
        load(g, 91, "[NEON_STREAM]\nIndex_numble=3\nRowButton_1=8\nRowButton_2=11\nRowButton_3=14\n", 4);
        PreviewTick t;
        g.tick(91, someKeys, QString(), t);
        const auto keys = keysOf(t);
        // The groups have moved on by one: group 0 is now the second row.
        QCOMPARE(keys.value(11).second, 180);
        QCOMPARE(keys.value(14).second, 220);
        QCOMPARE(keys.value(8).second, 4); // 260 shows its low 8 bits
        QCOMPARE(t.pauseMs, 30);
    }

    void sineWave()
    {
        PreviewGenerators g;
        load(g, 93, "[SINE_WAVE]\nIndex_numble=2\nRowButton_1=\"8,11,14,17,20\"\nRowButton_2=\"23,26,29,32,35\"\n", 3,
             false, QColor(1, 2, 3));
        PreviewTick t;
        g.tick(93, someKeys, QString(), t);
        QVERIFY(t.keys.clearFirst);
        QCOMPARE(t.pauseMs, 130 - 15 * 4);
        const auto keys = keysOf(t);
        // Column 0 at its first position (0): centre and upper key; column 1 one further (1).
        QCOMPARE(keys.value(8).second, 5 * 3 + 130);
        QCOMPARE(keys.value(11).second, 25 * 3);
        QCOMPARE(keys.value(26).second, 5 * 3 + 160 - 2);
        QCOMPARE(keys.value(23).second, 25 * 3 + 50);
        QCOMPARE(keys.value(29).second, 25 * 3);
        QCOMPARE(keys.value(26).first, QColor(1, 2, 3));
    }

    void windmillAndWaterfall()
    {
        PreviewGenerators g;
        load(g, 94, "[ROTATING_WINDMILL]\nIndex_numble=2\nRowButton_1=\"8,11\"\nRowButton_2=\"14,0\"\n", 2);
        PreviewTick t;
        g.tick(94, someKeys, QString(), t);
        const auto keys = keysOf(t);
        QCOMPARE(keys.size(), 3);
        QCOMPARE(keys.value(8).second, 25 * 2 + 40); // five sends, the last one shows
        const QVector<QColor> list = PreviewGenerators::eighteenColours();
        QCOMPARE(keys.value(8).first, list.last()); // the palette turned before drawing
        QCOMPARE(keys.value(14).first, list.first());
        QCOMPARE(t.pauseMs, 130 - 30 * 4);

        PreviewGenerators w;
        QByteArray six = "[COLORFUL_WATERFALL]\nIndex_numble=8\n";
        for (int i = 1; i <= 8; ++i)
            six += "RowButton_" + QByteArray::number(i) + "=" + QByteArray::number(5 + 3 * i) + "\n";
        load(w, 95, six, 1);
        PreviewTick f;
        w.tick(95, someKeys, QString(), f);
        const auto wk = keysOf(f);
        QCOMPARE(wk.value(8).second, 25 + 80);
        QCOMPARE(wk.value(11).second, 25 + 80 - 20);
        QCOMPARE(wk.value(23).second, 10); // group 5: the floor
        QCOMPARE(wk.value(26).second, 10);
        // A group past the 7-colour palette repeats its colours from the start.
        QCOMPARE(wk.value(29).first, wk.value(8).first);
        QVERIFY(wk.value(26).first != wk.value(8).first);
    }

    // A hand-made table whose groups repeat their keys thousands of times (255 groups of 4000
    // entries, a 4 MB file) kept a core busy: every tick went through each entry, five times for
    // the windmill and the blossom. The groups of the effects that light a whole group in one
    // colour, and the star candidates, hold each key once; a tick shows what it showed before.
    void repeatedKeysAreTakenOnce_data()
    {
        QTest::addColumn<int>("code");
        QTest::newRow("windmill") << 94;
        QTest::newRow("waterfall") << 95;
        QTest::newRow("blossoming") << 96;
        QTest::newRow("stars") << 88;
    }
    void repeatedKeysAreTakenOnce()
    {
        QFETCH(int, code);
        const QByteArray section = LightEffectNames::effectSectionName(code).toLatin1();
        // Group 1 names 8, 11 and 14 over and over (and no key, 0), group 2 the keys 14 and 17.
        QByteArray repeated;
        for (int i = 0; i < 4000; ++i)
            repeated += QByteArray(i ? "," : "") + QByteArray::number(8 + 3 * (i % 3)) + (i % 100 ? "" : ",0");
        const QByteArray rows = "RowButton_1=\"" + repeated + "\"\nRowButton_2=\"14,17,14,17\"\n";
        const QByteArray plainRows = "RowButton_1=\"8,0,11,14\"\nRowButton_2=\"14,17\"\n";
        PreviewGenerators g;
        load(g, code, "[" + section + "]\nIndex_numble=2\n" + rows, 3, true);
        PreviewGenerators plain;
        load(plain, code, "[" + section + "]\nIndex_numble=2\n" + plainRows, 3, true);
        if (code == 88) {
            QCOMPARE(g.starCandidates(), (QVector<ushort>{8, 0, 11, 14}));
        } else {
            QCOMPARE(g.groups(code), (QVector<QVector<ushort>>{{8, 0, 11, 14}, {14, 17}}));
            for (int i = 0; i < 3; ++i) {
                PreviewTick t, p;
                g.tick(code, someKeys, QString(), t);
                plain.tick(code, someKeys, QString(), p);
                QCOMPARE(keysOf(t), keysOf(p));
                QVector<int> order, plainOrder;
                for (const PreviewKeyColour &k : t.keys.keys)
                    order << k.offset;
                for (const PreviewKeyColour &k : p.keys.keys)
                    plainOrder << k.offset;
                QCOMPARE(order, plainOrder);
            }
        }
    }

    // Pauses per speed; speed and brightness from outside are kept to 1..4.
    void pausesAndClamping_data()
    {
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("respire");
        QTest::addColumn<int>("waterfall");
        QTest::newRow("1") << 1 << 120 << 135;
        QTest::newRow("4") << 4 << 30 << 90;
        QTest::newRow("0 is 1") << 0 << 120 << 135;
        QTest::newRow("9 is 4") << 9 << 30 << 90;
    }
    void pausesAndClamping()
    {
        QFETCH(int, speed);
        QFETCH(int, respire);
        QFETCH(int, waterfall);
        PreviewGenerators g;
        QVERIFY(g.loadEffectConfig(tables("[RESPIRE]\nIndex_numble=1\n"), 82));
        g.setParams(false, speed, 7, 1, 1, 1);
        QCOMPARE(g.luminance(), 4);
        PreviewTick t;
        g.tick(82, someKeys, QString(), t);
        QCOMPARE(t.pauseMs, respire);
        PreviewGenerators w;
        w.resetForEffect(95);
        QVERIFY(w.loadEffectConfig(tables("[COLORFUL_WATERFALL]\nIndex_numble=1\nRowButton_1=8\n"), 95));
        w.setSpeedLuminance(speed, 1);
        PreviewTick f;
        w.tick(95, someKeys, QString(), f);
        QCOMPARE(f.pauseMs, waterfall);
    }

    // Group effects whose groups hold no key reload them each tick and stop when that fails;
    // no keys at all: nothing is produced.
    void emptyGroupsAndKeys()
    {
        PreviewGenerators g;
        const QString path = tables("[NEON_STREAM]\nIndex_numble=1\nRowButton_1=8,11\n");
        QVERIFY(g.loadEffectConfig(path, 91));
        PreviewTick reload;
        g.tick(91, someKeys, path, reload);
        QVERIFY(!reload.stop && !reload.hasKeys && !reload.hasFrame);
        PreviewTick gone;
        g.tick(91, someKeys, dir.filePath("missing.ini"), gone);
        QVERIFY(gone.stop);

        PreviewGenerators f;
        load(f, 81, "");
        PreviewTick none;
        f.tick(81, {}, QString(), none);
        QVERIFY(!none.hasFrame && !none.hasKeys && !none.clearDisp);
        for (int code : {97, 98}) {
            PreviewTick stop;
            f.tick(code, someKeys, QString(), stop);
            QVERIFY(stop.stop);
        }
        PreviewTick noGenerator;
        f.tick(84, someKeys, QString(), noGenerator);
        QVERIFY(!noGenerator.hasFrame && !noGenerator.hasKeys && !noGenerator.stop);
    }

    // A music effect's colour, in either form the file can give it; short values read 0.
    void labelColour()
    {
        const QString path = tables("[A]\nq=\"95,0,198\"\nlist=1,2,3\nshort=\"7,8\"\nbad=\"x,300,-4\"\n");
        QSettings ini(path, QSettings::IniFormat);
        QCOMPARE(LightEffectNames::labelColour(ini.value("A/q")), QColor(95, 0, 198));
        QCOMPARE(LightEffectNames::labelColour(ini.value("A/list")), QColor(1, 2, 3));
        QCOMPARE(LightEffectNames::labelColour(ini.value("A/short")), QColor(7, 8, 0));
        QCOMPARE(LightEffectNames::labelColour(ini.value("A/bad")), QColor(0, 255, 0));
        QCOMPARE(LightEffectNames::labelColour(ini.value("A/missing")), QColor(0, 0, 0));
    }

    // Every effect with the shipped tables of the largest keyboard: its groups are keys of the
    // layout, and a tick draws only there.
    void shippedTables()
    {
        TestSupport::TestInstall install({QStringLiteral("Products/PRD3")});
        QVERIFY(install.isValid());
        const QString path = install.filePath(QStringLiteral("Products/PRD3/rhythmLight.ini"));
        QVERIFY(QFile::exists(path));
        QVector<ushort> keys;
        for (int k = 0; k < 99; ++k)
            keys << ushort(8 + 3 * k);
        for (int code : {81, 82, 83, 85, 90, 91, 93, 94, 95, 96}) {
            PreviewGenerators g;
            g.setParams(true, 4, 4, 255, 0, 0);
            g.resetForEffect(code);
            QVERIFY2(g.loadEffectConfig(path, code), qPrintable(QString::number(code)));
            QVERIFY2(!PreviewGenerators::isGroupEffect(code) || !g.groupsEmpty(code), qPrintable(QString::number(code)));
            for (int i = 0; i < 3; ++i) {
                PreviewTick t;
                g.tick(code, keys, path, t);
                QVERIFY(t.hasFrame || t.hasKeys);
                for (const PreviewKeyColour &k : t.keys.keys)
                    QVERIFY(keys.contains(k.offset));
            }
        }
        PreviewGenerators stars;
        QVERIFY(!stars.loadEffectConfig(path, 88)); // not offered on screen
    }
};

QTEST_GUILESS_MAIN(TestPreviewGenerators)
#include "tst_previewgenerators.moc"
