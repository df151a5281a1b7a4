// Validates every shipped product file with the hub's own readers: the catalogue, each product's
// folder, key layout, effects, factory images, palette, key configurations, the mouse's DPI,
// button and lighting descriptions, the sample macro, the pictures, and every text id they use.
#include "TestSupport.h"

#include "base/CommonHelpers.h"
#include "ConfigItemList.h"
#include "By_KeyBord_Key_Info_toXml.h"
#include "ProductCatalogue.h"
#include "ProductFileNames.h"
#include "QBackLineMange.h"
#include "QConfigBuildManage_Pro.h"
#include "QDpiConfigMange.h"
#include "QJsonConfing.h"
#include "base/QXM_Process.h"

#include <QDirIterator>
#include <QDomDocument>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>

namespace {

// Builds the path of a file inside one product's folder under the install's Products directory;
// with an empty file name it returns the folder itself with a trailing slash, as the palette
// checks pass it.
QString product(const QString &dir, const QString &file)
{
    return appDirPath() + QStringLiteral("/Products/") + dir + QLatin1Char('/') + file;
}

// A data file's hex image, quoted (one string) or not (a string list).
QVector<int> hexImage(QSettings &ini, const QString &key, bool *ok)
{
    // QSettings hands back a comma list that is not quoted as a string list and a quoted one as a
    // single string, so both forms are joined into the same comma-separated text before parsing.
    const QVariant v = ini.value(key);
    const QString text = v.type() == QVariant::StringList ? v.toStringList().join(QLatin1Char(','))
                                                          : v.toString();
    // A piece that fails the checks is still appended, so each byte keeps its index in the image
    // and a later offset lookup lines up with the file even when ok is false.
    QVector<int> bytes;
    *ok = !text.isEmpty();
    // Each piece must be one or two hex digits once trimmed: "06" and "a5" pass, "100" fails the
    // 255 bound, and "0FF" fails the length check although its value is 255. Empty text from a
    // missing key fails through the isEmpty test above.
    for (const QString &piece : text.split(QLatin1Char(','))) {
        bool pieceOk = false;
        const int b = piece.trimmed().toInt(&pieceOk, 16);
        if (!pieceOk || b < 0 || b > 255 || piece.trimmed().size() > 2)
            *ok = false;
        bytes.append(b);
    }
    return bytes;
}

// If the image is shorter than the head, mid returns fewer elements and the comparison fails; it
// never reads past the end.
bool startsWith(const QVector<int> &bytes, const QVector<int> &head)
{
    return bytes.mid(0, head.size()) == head;
}

// An unreadable or missing file yields an empty array. Two missing files therefore compare equal,
// so callers that compare contents check the file's existence first.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A labelled byte range inside a report: length bytes starting at offset from, with what naming it
// in the failure message.
struct Span
{
    int from;
    int length;
    QString what;
};

// Spans must lie in [lo, hi] and not overlap; returns the first complaint.
QString checkSpans(QVector<Span> spans, int lo, int hi)
{
    // Sorting by start offset means any overlap shows up between neighbours. If A overlaps a later
    // C, every span B that starts between them also starts before A ends, so A overlaps B and is
    // reported first.
    std::sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) { return a.from < b.from; });
    for (int i = 0; i < spans.size(); ++i) {
        const Span &s = spans.at(i);
        // The upper bound is inclusive. With hi 135, a two-byte span at 134 ends on 135 and
        // passes, while one at 135 ends on 136 and is reported. An empty list returns an empty
        // string.
        if (s.from < lo || s.from + s.length - 1 > hi)
            return s.what + QStringLiteral(" outside %1..%2").arg(lo).arg(hi);
        // The previous span's end is one past its last byte: {9, 2} covers 9 and 10, so it
        // overlaps a span starting at 10, while {9, 1} does not.
        if (i > 0 && spans.at(i - 1).from + spans.at(i - 1).length > s.from)
            return spans.at(i - 1).what + QStringLiteral(" overlaps ") + s.what;
    }
    return QString();
}

} // namespace

// initTestCase loads the catalogue once and splits its folders by type. Every later slot iterates
// those two lists, reads the shipped files through the hub's own readers, and checks them against
// fixed counts and offset ranges.
class TestProductData : public QObject
{
    Q_OBJECT

private:
    // Kept for the whole run; initTestCase fails if the install is not valid, and every path below
    // is built from appDirPath().
    std::unique_ptr<TestSupport::TestInstall> install;
    // Catalogue records in catalogue order, as loadProductCatalogue returns them; catalogue()
    // compares them with the raw XML.
    QList<ProductRecord> products;
    // Folder names of records typed YKEYBORD; every other record lands in mice, and catalogue()
    // then checks that each of those is YMOUSE.
    QStringList keyboards;
    QStringList mice;

private slots:
    // The folder lists filled here drive every other slot. catalogue() pins their exact contents,
    // so an empty or shortened catalogue fails there instead of letting the loops pass with
    // nothing to check.
    void initTestCase()
    {
        install.reset(new TestSupport::TestInstall());
        QVERIFY(install->isValid());
        products = loadProductCatalogue();
        for (const ProductRecord &p : products)
            (p.ProductTyp == YKEYBORD ? keyboards : mice) << p.ProductDir;
    }

    void catalogue()
    {
        // Exact lists in catalogue order: four keyboards and one mouse.
        QCOMPARE(keyboards, (QStringList{"PRD1", "PRD2", "PRD3", "PRD4"}));
        QCOMPARE(mice, QStringList{"PRM1"});
        // The raw XML is read alongside the parsed records so that attributes the records do not
        // keep, such as the picture file names, can still be checked.
        const QDomElement root = loadDomFromFile(appDirPath() + "/YProduct.xml").documentElement();
        // Three hex fields separated by '|', of four, four and two digits with a "0x" prefix each,
        // in any letter case; any other shape in Productusb or a non-empty ProductBlue fails the
        // row.
        const QRegularExpression idString("^0x[0-9A-F]{4}\\|0x[0-9A-F]{4}\\|0x[0-9A-F]{2}$",
                                          QRegularExpression::CaseInsensitiveOption);
        // Exactly twelve hex digits; the set below keeps them upper-cased, so two codes that
        // differ only in letter case count as duplicates.
        const QRegularExpression code("^[0-9A-Fa-f]{12}$");
        QSet<QString> codes;
        QMap<QString, QStringList> byIds;
        // Walks the SubProduct elements in document order; dir is used only to name the failing
        // row.
        for (QDomElement e = root.firstChildElement("SubProduct"); !e.isNull(); e = e.nextSiblingElement("SubProduct")) {
            const QString dir = e.attribute("ProductDir");
            QVERIFY2(idString.match(e.attribute("Productusb")).hasMatch(), qPrintable(dir));
            const QString blue = e.attribute("ProductBlue");
            QVERIFY2(blue.isEmpty() || idString.match(blue).hasMatch(), qPrintable(dir));
            QVERIFY2(code.match(e.attribute("Productpassword")).hasMatch(), qPrintable(dir));
            QCOMPARE(e.attribute("Productimage"), dir + ".png");
            QCOMPARE(e.attribute("MInImage"), dir + "_Min.png");
            QVERIFY2(!codes.contains(e.attribute("Productpassword").toUpper()), qPrintable(dir));
            codes.insert(e.attribute("Productpassword").toUpper());
            // Only entries with ProductTyp "2" are grouped, keyed by both id strings joined with
            // '/'; two entries under one key have identical id strings.
            if (e.attribute("ProductTyp") == "2")
                byIds[blue + "/" + e.attribute("Productusb")] << dir;
        }
        // From here on the parsed records are checked, so the reader's own results are tested as
        // well as the file.
        for (const ProductRecord &p : products) {
            const char *dir = qPrintable(p.ProductDir);
            QCOMPARE(p.ProductName, p.ProductDir);
            QVERIFY2(ProductFileNames::isValidName(p.ProductDir), dir);
            QVERIFY2(QFileInfo(appDirPath() + "/Products/" + p.ProductDir).isDir(), dir);
            // Both pictures must have loaded; a missing or unreadable image leaves a null QImage.
            QVERIFY2(!p.picture.isNull() && !p.smallPicture.isNull(), dir);
            // The card's picture row at the window's default size is about 285 x 100; a mouse's
            // picture is shown at 60 % first, then at its own size once the card is resized.
            QVERIFY2(p.smallPicture.width() <= 285, dir);
            QVERIFY2(p.smallPicture.height() <= 100, dir);
            // Fixed report lengths for every product, keyboard or mouse alike.
            QCOMPARE(p.dataLength, 520u);
            QCOMPARE(p.dataLength24g, 20u);
            // Every product must have a cable id record; keyboards must also have the second
            // record checked below.
            QVERIFY(p.Productusb);
            QCOMPARE(p.ProductHardware, QString("103"));
            if (p.ProductTyp == YKEYBORD) {
                QVERIFY(p.ProductBlue);
                // The two id records of each keyboard carry fixed report id values, 0x13 and 0x06.
                QCOMPARE(int(p.ProductBlue->reportId), 0x13);
                QCOMPARE(int(p.Productusb->reportId), 0x06);
            } else {
                QCOMPARE(int(p.ProductTyp), int(YMOUSE));
            }
            // The model code is looked up in lower case, so the lookup must ignore letter case and
            // must return this very record, not another with the same code.
            QCOMPARE(productRecordForDevice(p.Productpassword.toLower()).ProductDir, p.ProductDir);
        }
        // Two pairs whose id strings only the model code tells apart; in one of them the receiver
        // and the cable share vendor and product id.
        QCOMPARE(byIds.size(), 2);
        // Counts the pairs in which both id records of a product agree in vendor and product id.
        int sharedPairs = 0;
        for (const QStringList &pair : byIds) {
            QCOMPARE(pair.size(), 2);
            // The pair's first folder is turned back into its model code, and that code is looked
            // up again, so the check uses the record the hub would pick for the device.
            const ProductRecord p = productRecordForDevice(
                std::find_if(products.begin(), products.end(), [&](const ProductRecord &r) {
                    return r.ProductDir == pair.first();
                })->Productpassword);
            if (p.ProductBlue->vendorId == p.Productusb->vendorId && p.ProductBlue->productId == p.Productusb->productId)
                ++sharedPairs;
        }
        // Exactly one of the two pairs shares its ids; the other differs in them.
        QCOMPARE(sharedPairs, 1);
    }

    // Keyboards and mice ship different file sets; both need the macro folder moidefConfig.
    void folderContents()
    {
        for (const QString &dir : keyboards) {
            // Each keyboard needs its key layout, palette, data file and two copies of the base
            // layout; missing ones are named by folder and file.
            for (const QString &f : {dir + "_KeyBoed.xml", QString("ConfigItemList.xml"), dir + "_data.ini",
                                     QString("UserConfig/Base.xml"), QString("UserConfig/Base/Base.xml")})
                QVERIFY2(QFileInfo(product(dir, f)).isFile(), qPrintable(dir + "/" + f));
            QVERIFY2(QFileInfo(product(dir, "moidefConfig")).isDir(), qPrintable(dir));
            // Both copies of the base layout must be byte for byte the same, so the hub finds the
            // same assignments whichever of the two it reads.
            QCOMPARE(readAll(product(dir, "UserConfig/Base.xml")), readAll(product(dir, "UserConfig/Base/Base.xml")));
            // The base layout reads as three layers, each with no assignment in it.
            const KeyAssignmentLayers layers =
                QConfigBuildManage_Pro().readKeyAssignments(product(dir, "UserConfig/Base.xml"), dir);
            QCOMPARE(layers.size(), 3);
            for (const KeyAssignmentLayer &l : layers)
                QVERIFY(l.isEmpty());
        }
        for (const QString &dir : mice) {
            QSettings ini(product(dir, dir + "_data.ini"), QSettings::IniFormat);
            // The mouse's layout name comes from its data file, and filePathInFolder resolves it
            // to a file in UserConfig; an empty result means it found none.
            const QString layout = ini.value("default/UserConfig").toString();
            const QString path = ProductFileNames::filePathInFolder(product(dir, "UserConfig"), layout, ".xml");
            QVERIFY2(!path.isEmpty() && QFileInfo(path).isFile(), qPrintable(dir));
            for (const QString &f : {QString("DpiEditConfig.xml"), QString("ConfigItemList.xml"),
                                     QString("UserConfig/Base/Base.xml"), QString("LightModelConfig.xml")})
                QVERIFY2(QFileInfo(product(dir, f)).isFile(), qPrintable(dir + "/" + f));
            QVERIFY2(QFileInfo(product(dir, "moidefConfig")).isDir(), qPrintable(dir));
        }
    }

    // Checks each keyboard's key layout as readKeyboardLayout returns it: the keys, their
    // positions in the report and on the picture, and the lighting effects with their offsets.
    void keyLayouts()
    {
        for (const QString &dir : keyboards) {
            const char *name = qPrintable(dir);
            QString infoName, infoId, images, audio, layerTexts;
            short typ = -1;
            uchar diyNum = 0, model = 0;
            QMap<uchar, KeyEffectRecord> effects;
            KeyboardModeParams params;
            bool found = false;
            // The reader fills the out-parameters and returns the keys in a map keyed by layer;
            // the records it allocates are released by freeKeyLayoutMap at the end of the loop
            // body.
            auto map = By_KeyBord_Key_Info_toXml().readKeyboardLayout(
                product(dir, dir + "_KeyBoed.xml"), &infoName, &infoId, &images, &audio, &layerTexts, &typ,
                &effects, &diyNum, &model, &params, &found);
            // Taken before the keys check below; value() returns an empty list if layer 0 is
            // missing, and the keys check then fails.
            const QList<KeyLayoutRecord *> keys = map.value(0);
            QCOMPARE(map.keys(), QList<int>{0});
            // Between 84 and 99 keys per layout.
            QVERIFY2(keys.size() >= 84 && keys.size() <= 99, name);
            // typ is a byte offset: it opens the two-byte "light mode" span below. diyNum 126 sets
            // the range Diypos may take.
            QCOMPARE(typ, short(17));
            QCOMPARE(int(diyNum), 126);
            QCOMPARE(int(model), 1);
            QCOMPARE(layerTexts, QString("@_10|Fn|Fn2"));
            QCOMPARE(audio, QString("@168|@169|@170|@171|@172|@173|@98"));
            QVERIFY(found);
            // The mode byte must fall inside the 8..135 block whose spans are checked below.
            QVERIFY2(params.ios >= 8 && params.ios <= 135, name);
            QCOMPARE(int(params.Win), 0);

            // The board picture is the first '|'-separated entry of the image list.
            const QImage board(product(dir, images.section('|', 0, 0)));
            QVERIFY2(!board.isNull(), name);
            QSet<QString> names;
            // One set per field, so a duplicate name or offset is caught on the second key that
            // uses it.
            QSet<int> keyposes, effectposes, diyposes;
            for (int i = 0; i < keys.size(); ++i) {
                const KeyLayoutRecord *k = keys.at(i);
                const QString what = dir + " " + k->KeyName;
                QVERIFY2(!names.contains(k->KeyName) && k->KeyName.startsWith("KEY_"), qPrintable(what));
                QVERIFY2(!keyposes.contains(k->keypos), qPrintable(what));
                QVERIFY2(!effectposes.contains(k->Effectpos), qPrintable(what));
                QVERIFY2(!diyposes.contains(k->Diypos), qPrintable(what));
                names << k->KeyName;
                keyposes << k->keypos;
                effectposes << k->Effectpos;
                diyposes << k->Diypos;
                // keypos steps by 4 from 8 to 508, which gives 126 slots; Effectpos steps by 3
                // from 8 to 383, which also gives 126.
                QVERIFY2((k->keypos - 8) % 4 == 0 && k->keypos >= 8 && k->keypos <= 508, qPrintable(what));
                QVERIFY2((k->Effectpos - 8) % 3 == 0 && k->Effectpos >= 8 && k->Effectpos <= 383, qPrintable(what));
                // With diyNum 126 Diypos runs from 8 to 133. The last bound, Diypos + 2 * 126 <=
                // 391, allows up to 139, so with 126 it adds nothing.
                QVERIFY2(k->Diypos >= 8 && k->Diypos < 8 + diyNum && k->Diypos + 2 * diyNum <= 391, qPrintable(what));
                // "0x" followed by eight lower-case hex digits; factoryImages reads these as four
                // bytes by position, so any other shape would misalign them.
                QVERIFY2(QRegularExpression("^0x[0-9a-f]{8}$").match(k->KeyValue).hasMatch(), qPrintable(what));
                const QRect r(k->x, k->y, k->width, k->height);
                // QRect::contains with a rectangle needs the whole key inside the picture, not
                // just a corner.
                QVERIFY2(!r.isEmpty() && board.rect().contains(r), qPrintable(what));
                // Each key is tested against the keys before it only, so every pair is compared
                // once.
                for (int j = 0; j < i; ++j) {
                    const KeyLayoutRecord *o = keys.at(j);
                    QVERIFY2(!r.intersects(QRect(o->x, o->y, o->width, o->height)), qPrintable(what + " / " + o->KeyName));
                }
                // Only texts beginning with '@' are text ids; the legend lookup returns "NULL" for
                // one it cannot find.
                if (k->KeyText.startsWith('@'))
                    QVERIFY2(By_KeyBord_Key_Info_toXml::keyCapLegend(k->KeyText) != "NULL", qPrintable(what));
            }
            QVERIFY2(names.contains("KEY_FN"), name);

            // Effects: the 16 codes; offsets clear of the block's fixed bytes and of each other.
            QCOMPARE(effects.keys(), (QList<uchar>{81, 82, 83, 84, 85, 87, 88, 90, 91, 92, 93, 94, 95, 96, 97, 98}));
            QSet<int> modelCodes;
            // The fixed bytes of the block, plus the two-byte light mode at typ and the mode byte
            // at ios; every effect's two-byte speed and brightness slot is added below.
            QVector<Span> spans{{9, 1, "rate"}, {11, 1, "top speed"}, {23, 1, "win lock"}, {32, 1, "sleep"},
                                {typ, 2, "light mode"}, {params.ios, 1, "mode byte"}};
            for (const KeyEffectRecord &e : effects) {
                const QString what = dir + " effect " + QString::number(e.NameCode);
                // ModelCode must also fit in a byte; factoryImages compares it with one byte of
                // the factory image.
                QVERIFY2(!modelCodes.contains(e.ModelCode) && e.ModelCode <= 255, qPrintable(what));
                modelCodes << e.ModelCode;
                // The painted effect and off, codes 97 and 98, have no speed or brightness slot,
                // and -1 marks that; every other effect adds its two bytes to the spans.
                if (e.NameCode == 97 || e.NameCode == 98)
                    QCOMPARE(int(e.luminance_Speedindex), -1);
                else
                    spans.append({e.luminance_Speedindex, 2, what});
                // Codes 95 to 98 have no colour slot of their own; the others need a two-byte slot
                // between 8 and 511.
                if (e.NameCode >= 95)
                    QVERIFY2(e.Colour_Index < 0, qPrintable(what));
                else
                    QVERIFY2(e.Colour_Index >= 8 && e.Colour_Index + 2 <= 511, qPrintable(what));
            }
            // The off effect is told apart by the fixed value -999 rather than any other negative
            // number.
            QCOMPARE(effects.value(98).Colour_Index, qint16(-999));
            // Every span must lie within bytes 8 to 135 and none may share a byte with another.
            const QString clash = checkSpans(spans, 8, 135);
            QVERIFY2(clash.isEmpty(), qPrintable(dir + ": " + clash));
            // Frees the records the reader allocated; keys points into them, so nothing may use it
            // after this line.
            By_KeyBord_Key_Info_toXml::freeKeyLayoutMap(map);
        }
    }

    // What the shipped key layouts are said to hold, value by value. The editable attributes come
    // first: they decide which controls the lighting page offers, and with "EDIT_N" on the painted
    // effect its colour panel stays disabled and every key is painted white.
    void keyLayoutsHoldTheirStatedValues()
    {
        for (const QString &dir : keyboards) {
            const QString path = product(dir, dir + "_KeyBoed.xml");
            QString infoName, infoId, images, audio, layerTexts;
            short typ = -1;
            uchar diyNum = 0, model = 0;
            QMap<uchar, KeyEffectRecord> effects;
            KeyboardModeParams params;
            bool found = false;
            // The same reader call as in keyLayouts, but only the effects and mode parameters are
            // used, so the key records are freed at once.
            auto map = By_KeyBord_Key_Info_toXml().readKeyboardLayout(path, &infoName, &infoId, &images, &audio,
                                                                      &layerTexts, &typ, &effects, &diyNum, &model,
                                                                      &params, &found);
            By_KeyBord_Key_Info_toXml::freeKeyLayoutMap(map);
            const auto what = [&](int code) { return qPrintable(dir + " effect " + QString::number(code)); };

            // Fixed on: brightness, colour and multicolour; the painted effect: its colour; off: nothing.
            QVERIFY2(effects.contains(81) && effects.contains(97) && effects.contains(98), qPrintable(dir));
            QCOMPARE(effects.value(81).EditModel, QString("EDIT_L,EDIT_C,EDIT_M"));
            QCOMPARE(effects.value(97).EditModel, QString("EDIT_C"));
            QCOMPARE(effects.value(98).EditModel, QString("EDIT_N"));
            // Most effects everything; those without a colour of their own (the rainbow-like ones)
            // brightness and speed only.
            int all = 0;
            for (const KeyEffectRecord &e : effects) {
                if (e.NameCode == 81 || e.NameCode == 97 || e.NameCode == 98)
                    continue;
                // The expected attributes follow from Colour_Index: a negative one, no colour
                // slot, gives "EDIT_L,EDIT_S", and any other gives "EDIT_A".
                const QString expected = e.Colour_Index < 0 ? QString("EDIT_L,EDIT_S") : QString("EDIT_A");
                QVERIFY2(e.EditModel == expected, what(e.NameCode));
                all += e.EditModel == QLatin1String("EDIT_A");
            }
            // With the 16 effects, 16 / 2 = 8, so at least 9 of the 13 effects checked in the loop
            // must be "EDIT_A".
            QVERIFY2(all > effects.size() / 2, qPrintable(dir));

            // The mode byte at 35 with Mac 2, or at 8 with Mac 1; Windows 0; three layer captions.
            QVERIFY2(params.ios == 8 || params.ios == 35, qPrintable(dir));
            // ios and Mac must agree: 35 goes with 2, 8 goes with 1.
            QVERIFY2(params.Mac == (params.ios == 35 ? 2 : 1), qPrintable(dir));
            QCOMPARE(int(params.Win), 0);
            // Three '|'-separated captions, one per layer of the key assignments.
            QCOMPARE(layerTexts.split('|').size(), 3);
        }
    }

    // The lighting tables: every section the hub reads, every offset a key of the layout, the
    // standard map a whole report with colours at the keys only.
    void lightingTables()
    {
        for (const QString &dir : keyboards) {
            // readKeyArrs is another reader of the same layout; each key's Effectpos is the start
            // of its three lighting bytes, and the table offsets below must be among them.
            auto map = By_KeyBord_Key_Info_toXml().readKeyArrs(product(dir, dir + "_KeyBoed.xml"));
            QSet<int> keys;
            for (const KeyLayoutRecord *k : map.value(0))
                keys << k->Effectpos;
            By_KeyBord_Key_Info_toXml::freeKeyLayoutMap(map);
            const QString path = product(dir, "rhythmLight.ini");
            QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));
            // The file must contain CR LF and never two line feeds in a row.
            QVERIFY(!readAll(path).contains("\n\n") && readAll(path).contains("\r\n"));
            QSettings ini(path, QSettings::IniFormat);
            // Set before the first value is read, so text values are decoded as UTF-8.
            ini.setIniCodec("utf-8");
            QCOMPARE(ini.status(), QSettings::NoError);
            const auto what = [&](const QString &key) { return qPrintable(dir + " " + key); };
            // Complaints of the readers below, checked once each section is read.
            QStringList problems;
            // A row of offsets: decimal numbers, each a key.
            const auto offsets = [&](QString text, const QString &key, QSet<int> *seen) {
                text.remove(' ').remove('\r').remove('\n');
                if (text.isEmpty())
                    problems << key + ": empty row";
                for (const QString &part : text.split(',')) {
                    bool ok = false;
                    const int o = part.toInt(&ok);
                    if (!ok || !keys.contains(o))
                        problems << key + ": " + part + " is no key";
                    else if (seen)
                        *seen << o;
                }
            };
            // Reads rows 1 to Index_numble of a section. With a count of 2, RowButton_3 must not
            // exist. A count of -1 or 0 gives an empty list. Each row must come back as one
            // string, which means it was quoted, since QSettings turns an unquoted comma list into
            // a string list.
            const auto rows = [&](const QString &section) {
                const int n = ini.value(section + "/Index_numble").toInt();
                if (ini.contains(section + "/RowButton_" + QString::number(n + 1)))
                    problems << section + ": more rows than counted";
                QStringList out;
                for (int i = 1; i <= n; ++i) {
                    const QVariant v = ini.value(section + "/RowButton_" + QString::number(i));
                    if (v.type() != QVariant::String)
                        problems << section + ": a comma list not quoted";
                    out << v.toString();
                }
                return out;
            };

            // Previews: not offered, offered without groups, and the group effects.
            for (const char *section : {"FLASH_AWAY", "RAINBOW_WHEEL", "RIPPLES_SHINING", "STARS_TWINKLE",
                                        "SHADOW_DISAPPEAR", "REACTION"})
                QCOMPARE(ini.value(QString(section) + "/Index_numble").toInt(), -1);
            for (const char *section : {"RESPIRE", "RAINBOW"})
                QCOMPARE(ini.value(QString(section) + "/Index_numble").toInt(), 1);
            for (const char *section : {"FIXED_ON", "SELF_DEFINE", "LIGHT_OFF"})
                QVERIFY2(!ini.childGroups().contains(section), what(section));
            QSet<int> all;
            // Although STARS_TWINKLE counts -1 rows, its first row is read directly and must name
            // every key of the layout, each once or more.
            offsets(ini.value("STARS_TWINKLE/RowButton_1").toString(), "STARS_TWINKLE", &all);
            QCOMPARE(all, keys);
            QCOMPARE(rows("RETRO_SNAKE").size(), 2);
            // Each effect's allowed number of group rows as minimum and maximum: {10, 30} allows
            // 10 to 30 rows, {2, 2} exactly two.
            const QMap<QString, QPair<int, int>> counts{{"RAINDROPS", {10, 30}}, {"RETRO_SNAKE", {2, 2}},
                                                        {"NEON_STREAM", {9, 17}}, {"SINE_WAVE", {15, 20}},
                                                        {"ROTATING_WINDMILL", {7, 8}}, {"COLORFUL_WATERFALL", {6, 6}},
                                                        {"BLOSSOMING", {8, 11}}};
            for (auto it = counts.begin(); it != counts.end(); ++it) {
                const QStringList groups = rows(it.key());
                // The iterator's arrow reaches the pair, so first is the minimum and second the
                // maximum.
                QVERIFY2(groups.size() >= it->first && groups.size() <= it->second, what(it.key()));
                QSet<int> covered;
                for (const QString &g : groups)
                    offsets(g, it.key(), &covered);
                // The effects that sweep the whole board reach every key.
                if (it.key() != "RAINDROPS" && it.key() != "NEON_STREAM" && it.key() != "SINE_WAVE")
                    QVERIFY2(covered == keys, what(it.key()));
            }
            // Gathered in one list so that all complaints about the rows appear in one failure
            // message.
            QVERIFY2(problems.isEmpty(), qPrintable(dir + ": " + problems.join("; ")));

            // The standard multicolour map: a whole report, coloured at the keys only.
            QString buffs = ini.value("STANDARMCOLOURMAP/Buffs").toString();
            buffs.remove(' ').remove('\r').remove('\n');
            const QStringList bytes = buffs.split(',');
            // The map is a whole 520-byte report whose first eight bytes are a fixed header.
            QCOMPARE(bytes.size(), 520);
            QCOMPARE(bytes.mid(0, 8).join(','), QString("06,88,01,00,01,00,00,02"));
            QVector<int> image;
            for (const QString &b : bytes) {
                bool ok = false;
                image << b.toInt(&ok, 16);
                QVERIFY2(ok && b.size() == 2, what("Buffs " + b));
            }
            // A non-zero byte must lie in some key's three-byte slot, which starts at that byte or
            // one or two before it; a key at Effectpos 8 covers bytes 8, 9 and 10.
            for (int i = 8; i < 520; ++i)
                if (image.at(i) != 0)
                    QVERIFY2(keys.contains(i) || keys.contains(i - 1) || keys.contains(i - 2), what(QString::number(i)));
            // Each key's slot must carry colour in at least one of its three bytes.
            for (int k : keys)
                QVERIFY2(image.at(k) + image.at(k + 1) + image.at(k + 2) > 0, what(QString::number(k)));

            // Music: each effect's rows, its settings, and the switch.
            for (const char *name : {"Audio_dance_Soft", "Dazzling_rock", "Clouds_Rise_and_snow_fly",
                                     "Light_Field_Change", "The_gurgling_stream", "Blooming_passion"}) {
                const QString section(name);
                // Capture time between 20 and 60, a colour of three values from 0 to 255, the
                // multicolour flag spelled "true" or "false", and bounded gain and smoothing.
                const int grab = ini.value(section + "/GrabAudioTime").toInt();
                QVERIFY2(grab >= 20 && grab <= 60, what(section));
                const QStringList rgb = ini.value(section + "/LabelColorMap").toString().split(',');
                QCOMPARE(rgb.size(), 3);
                for (const QString &c : rgb)
                    QVERIFY2(c.toInt() >= 0 && c.toInt() <= 255, what(section));
                QVERIFY(ini.value(section + "/MColour").toString() == "true" || ini.value(section + "/MColour").toString() == "false");
                QVERIFY2(ini.value(section + "/SliderGain").toInt() <= 200 && ini.value(section + "/SliderSmooth").toInt() <= 100,
                         what(section));
                QVERIFY2(!ini.value(section + "/other").toString().isEmpty(), what(section));
                // This effect names all keys with the word "All" instead of offsets, so its rows
                // are not parsed.
                if (section == "Light_Field_Change") {
                    QCOMPARE(ini.value(section + "/RowButton_1").toString(), QString("All"));
                    continue;
                }
                // At least one row and fewer than 256.
                const QStringList music = rows(section);
                QVERIFY2(!music.isEmpty() && music.size() < 256, what(section));
                for (const QString &row : music) {
                    // Only these two effects may group offsets with '|' inside a row; each group
                    // is checked as a row of offsets of its own.
                    const bool grouped = section == "Audio_dance_Soft" || section == "Blooming_passion";
                    QVERIFY2(grouped || !row.contains('|'), what(section));
                    for (const QString &part : row.split('|'))
                        offsets(part, section, nullptr);
                }
            }
            QVERIFY2(problems.isEmpty(), qPrintable(dir + ": " + problems.join("; ")));
            // The default music effect must name a section that exists in the file.
            QVERIFY(ini.childGroups().contains(ini.value("AudioParam/DefaultAudio").toString()));
            // The shared capture time is 30 or 35, and time editing ships switched off.
            QVERIFY(QList<int>({30, 35}).contains(ini.value("AudioParam/GrabAudioTime").toInt()));
            QCOMPARE(ini.value("AudioParam/EditTime").toString(), QString("false"));
        }
    }

    // Music lighting ships switched on: a user's first pick of a music effect starts the capture.
    void musicSwitchShipsOn()
    {
        for (const QString &dir : keyboards) {
            QSettings ini(product(dir, "rhythmLight.ini"), QSettings::IniFormat);
            ini.setIniCodec("utf-8");
            QCOMPARE(ini.status(), QSettings::NoError);
            // The switch must read exactly "true"; any other spelling fails.
            QVERIFY2(ini.value("AudioParam/OPen").toString() == QString("true"), qPrintable(dir));
        }
    }

    void factoryImages()
    {
        for (const QString &dir : keyboards) {
            const char *name = qPrintable(dir);
            QSettings ini(product(dir, dir + "_data.ini"), QSettings::IniFormat);
            // Every keyboard's default layout is Base, the layout folderContents checks.
            QCOMPARE(ini.value("default/UserConfig").toString(), QString("Base"));
            bool ok = false;
            const QVector<int> config = hexImage(ini, "KeyboradConfig/Config", &ok);
            // Each factory image is at most one 520-byte report and opens with its own fixed
            // eight-byte header.
            QVERIFY2(ok && config.size() <= 520 && startsWith(config, {0x06, 0x84, 0, 0, 1, 0, 0x80, 0}), name);
            const QVector<int> diy = hexImage(ini, "DiyColorMap/coloMap", &ok);
            QVERIFY2(ok && diy.size() <= 520 && startsWith(diy, {0x06, 0x86, 0, 0, 1, 0, 0x80, 1}), name);
            const QVector<int> base = hexImage(ini, "BaseColorMap/coloMap", &ok);
            // The base colour map needs at least 516 bytes, because bytes 512 to 515 must hold 0,
            // 0, 0x5a, 0xa5.
            QVERIFY2(ok && base.size() >= 516 && base.size() <= 520 && startsWith(base, {0x06, 0x8a, 0, 0, 1, 0, 0, 2}), name);
            QCOMPARE(base.mid(512, 4), (QVector<int>{0, 0, 0x5a, 0xa5}));
            const QVector<int> fn = hexImage(ini, "Fn_default/KeyCode", &ok);
            QVERIFY2(ok && fn.size() <= 520 && startsWith(fn, {0x06, 0x03, 0x01, 0, 1, 0, 0xf8, 0x01}), name);

            // Consistent with the layout: the current effect's code, the mode byte, every effect's
            // speed and brightness; the Fn layer keeps Fn and most keys.
            short typ = 17;
            uchar diyNum = 126, model = 0;
            QMap<uchar, KeyEffectRecord> effects;
            KeyboardModeParams params;
            // Null out-parameters are passed for the text values not needed here.
            auto map = By_KeyBord_Key_Info_toXml().readKeyboardLayout(product(dir, dir + "_KeyBoed.xml"), nullptr,
                                                                      nullptr, nullptr, nullptr, nullptr, &typ,
                                                                      &effects, &diyNum, &model, &params);
            bool known = false;
            for (const KeyEffectRecord &e : effects) {
                // The byte after typ must match one effect's ModelCode; with typ 17 that is byte
                // 18. QVector::value returns 0 past the end, so a short image cannot crash the
                // test.
                known = known || e.ModelCode == config.value(typ + 1);
                // Skips the -1 of codes 97 and 98. The slot's first byte must be 1 to 4 and the
                // high nibble of its second at least 1.
                if (e.luminance_Speedindex > 0) {
                    QVERIFY2(config.value(e.luminance_Speedindex) >= 1 && config.value(e.luminance_Speedindex) <= 4, name);
                    QVERIFY2((config.value(e.luminance_Speedindex + 1) >> 4) >= 1, name);
                }
            }
            QVERIFY2(known, name);
            // The configuration image carries the Windows value, 0, at the mode byte.
            QCOMPARE(config.value(params.ios), int(params.Win));
            int changed = 0;
            for (const KeyLayoutRecord *k : map.value(0)) {
                // Each key's four bytes in the Fn image are compared with its own value:
                // "0x0a0b0c0d" decodes to {0x0a, 0x0b, 0x0c, 0x0d}. An entry cut short by the end
                // of the image differs and so counts as changed.
                const QVector<int> entry = fn.mid(k->keypos, 4);
                QVector<int> own;
                for (int i = 0; i < 4; ++i)
                    own << k->KeyValue.mid(2 + 2 * i, 2).toInt(nullptr, 16);
                if (k->KeyName == "KEY_FN")
                    QCOMPARE(entry, (QVector<int>{0x0d, 0, 0, 0}));
                if (entry != own)
                    ++changed;
            }
            // Between 1 and 12 keys are assigned something other than their own value in the Fn
            // layer.
            QVERIFY2(changed >= 1 && changed <= 12, name);
            By_KeyBord_Key_Info_toXml::freeKeyLayoutMap(map);
        }
    }

    void palettes()
    {
        // PRD1's palette is the reference; every keyboard's palette must be the same bytes.
        const QByteArray shared = readAll(product("PRD1", "ConfigItemList.xml"));
        for (const QString &dir : keyboards) {
            QCOMPARE(readAll(product(dir, "ConfigItemList.xml")), shared);
            QStringList keys;
            // The keys list receives the tab captions in order, and the result maps each caption
            // to its items.
            const ConfigItemTabs tabs = loadConfigItems(product(dir, "ConfigItemList.xml"), &keys, product(dir, ""));
            QCOMPARE(keys, (QStringList{"@196|@193", "@201|@193", "@18|@194", "@125|@195"}));
            const int macros = listMacroFiles(appDirPath() + "/Products/" + dir).size();
            QCOMPARE(tabs.value(keys.at(0)).size(), 45);
            QCOMPARE(tabs.value(keys.at(1)).size(), 103);
            // The macro tab holds one item more than the macro files found in the product's
            // folder.
            QCOMPARE(tabs.value(keys.at(2)).size(), 1 + macros);
            QCOMPARE(tabs.value(keys.at(3)).size(), 37);
        }
        for (const QString &dir : mice) {
            QStringList keys;
            const ConfigItemTabs tabs = loadConfigItems(product(dir, "ConfigItemList.xml"), &keys, product(dir, ""));
            // The number of captions equals the number of tabs; the third tab's caption starts
            // with text id 18 and its first item is the button to create a macro.
            QCOMPARE(keys.size(), tabs.size());
            QVERIFY(keys.value(2).startsWith("@18|"));
            QCOMPARE(tabs.value(keys.at(2)).first().kind, uchar(CreateMacroButton));
        }
        // A shortcut sends what its row says: "Ctrl + Shift + Esc" is the modifier bits of its
        // modifiers and the usage that the Keys tab gives its key ("Eneter" is how the row spells
        // Enter). A wrong digit would send another shortcut under the row's name.
        for (const QString &dir : keyboards + mice) {
            QStringList keys;
            const ConfigItemTabs tabs = loadConfigItems(product(dir, "ConfigItemList.xml"), &keys, QString());
            QMap<QString, QString> usage;
            // Maps each key's text in lower case to its two-character usage code; the modifier
            // keys have longer codes and are left out, which the count below relies on.
            for (const ConfigItemRecord &r : tabs.value(keys.value(1)))
                if (r.code.size() == 2)
                    usage.insert(r.liftText.toLower(), r.code);
            QCOMPARE(usage.size(), 103 - 8); // the eight modifier keys are four-byte codes
            const QMap<QString, int> modifiers{{"ctrl", 0x01}, {"shift", 0x02}, {"alt", 0x04}, {"lwindows", 0x08}};
            int shortcuts = 0;
            for (const ConfigItemRecord &r : tabs.value(keys.value(0))) {
                // Only command items whose text has at least one '+' count as shortcuts; every
                // part before the last must be a modifier.
                const QStringList parts = r.liftText.split('+');
                if (r.kind != CommandItem || parts.size() < 2)
                    continue;
                int bits = 0;
                for (const QString &m : parts.mid(0, parts.size() - 1)) {
                    QVERIFY2(modifiers.contains(m.trimmed().toLower()), qPrintable(dir + " " + r.liftText));
                    bits |= modifiers.value(m.trimmed().toLower());
                }
                QString key = parts.last().trimmed().toLower();
                if (key == "eneter")
                    key = "enter";
                QVERIFY2(usage.contains(key), qPrintable(dir + " " + r.liftText));
                // A shortcut's code is "00", the modifier bits as two hex digits, the key's usage
                // code, then "00". Ctrl + Shift has bits 0x03, so the code starts "0003".
                QCOMPARE(r.code, QString::asprintf("00%02x", bits) + usage.value(key) + "00");
                ++shortcuts;
            }
            // Each product offers exactly 38 shortcuts.
            QCOMPARE(shortcuts, 38);
        }
        // Every command code has one of the two lengths the function lists assign.
        for (const QString &dir : keyboards + mice) {
            QStringList keys;
            const ConfigItemTabs tabs = loadConfigItems(product(dir, "ConfigItemList.xml"), &keys, QString());
            // Every command code in every tab is two or eight lower-case hex digits.
            for (const QVector<ConfigItemRecord> &tab : tabs)
                for (const ConfigItemRecord &r : tab)
                    if (r.kind == CommandItem)
                        QVERIFY2(QRegularExpression("^([0-9a-f]{2}|[0-9a-f]{8})$").match(r.code).hasMatch(),
                                 qPrintable(dir + " " + r.liftText + " " + r.code));
        }
    }

    void mouseDescriptions()
    {
        for (const QString &dir : mice) {
            QSettings ini(product(dir, dir + "_data.ini"), QSettings::IniFormat);
            // Checks both the layout named in the data file and the base layout.
            for (const QString &file : {"UserConfig/" + ini.value("default/UserConfig").toString() + ".xml",
                                        QString("UserConfig/Base/Base.xml")}) {
                QString names, images, minImage;
                // Returns the leader lines grouped by picture name; each picture in the
                // '|'-separated list must have its group.
                const auto groups = QBackLineMange().readLineLayout(product(dir, file), &names, &images, &minImage);
                QVERIFY2(!groups.isEmpty(), qPrintable(file));
                QVERIFY2(!QImage(product(dir, minImage)).isNull(), qPrintable(file));
                for (const QString &image : images.split('|')) {
                    QCOMPARE(QImage(product(dir, image)).size(), QSize(900, 630));
                    QVERIFY2(groups.contains(image), qPrintable(image));
                }
                for (const QVector<LeaderLineRecord> &lines : groups) {
                    QSet<int> addresses;
                    QVector<QRect> rects;
                    for (const LeaderLineRecord &l : lines) {
                        // Each line's rectangle lies within the 900 x 630 picture, and its send
                        // address is a multiple of 4 from 8 to 76, which allows 18 addresses.
                        QVERIFY2(QRect(0, 0, 900, 630).contains(l.rect), qPrintable(file));
                        QVERIFY2(l.sendAddress >= 8 && l.sendAddress <= 76 && l.sendAddress % 4 == 0, qPrintable(file));
                        // Addresses, like rectangles, must differ only within one picture's group;
                        // two pictures may reuse them.
                        QVERIFY2(!addresses.contains(l.sendAddress), qPrintable(file));
                        addresses << l.sendAddress;
                        QVERIFY(l.direction != NoDirection);
                        for (const QRect &o : rects)
                            QVERIFY2(!o.intersects(l.rect), qPrintable(file));
                        rects << l.rect;
                    }
                }
            }

            // The DPI description is looked up by folder name; a null result fails the test.
            const auto dpi = QDpiConfigMange().loadDpiConfig(dir);
            QVERIFY(dpi);
            const int levels = dpi->dpiValues.size();
            QVERIFY(levels >= 1);
            // The X and Y levels take two bytes per level and the colours three: with 4 levels
            // that is 8, 8 and 12 bytes.
            QVector<Span> spans{{dpi->sensorAddress, 1, "sensor"}, {dpi->reportRateAddress, 1, "rate"},
                                {dpi->currentDpiAddress, 1, "current level"}, {dpi->dpiXAddress, 2 * levels, "X levels"},
                                {dpi->dpiYAddress, 2 * levels, "Y levels"}, {dpi->dpiColorAddress, 3 * levels, "colours"}};
            // -1 means the mouse has no lift setting, so no span is added for it.
            if (dpi->liftAddress != -1)
                spans.append({dpi->liftAddress, 1, "lift"});
            // Scale: ascending multiples of 100, at least two steps, a maximum of 10 or more.
            QVERIFY(dpi->dpiMidValues.size() >= 2);
            for (int i = 0; i < dpi->dpiMidValues.size(); ++i) {
                QCOMPARE(dpi->dpiMidValues.at(i) % 100, 0);
                QVERIFY(i == 0 || dpi->dpiMidValues.at(i) > dpi->dpiMidValues.at(i - 1));
            }
            // The scale's ticks are placed by index: from the second value on, the middle values
            // are evenly spaced, so a level dropped on tick i gets value i.
            const int steps = dpi->dpiMidValues.size() - 1;
            // The first middle value is unconstrained apart from the hundreds and ascending
            // checks. With {100, 1000, 2000, 3000}, steps is 3 and value i times 3 equals i times
            // 3000 for i from 1 to 3.
            for (int i = 1; i <= steps; ++i)
                QCOMPARE(dpi->dpiMidValues.at(i) * steps, i * dpi->dpiMidValues.last());
            QVERIFY(dpi->dpiMaxValue >= 10 && dpi->dpiMaxValue % 100 == 0 && dpi->dpiMaxValue > dpi->dpiMidValues.last());
            // Each report rate and lift height entry is two comma-separated parts, the first a
            // positive number.
            for (const QString &entry : dpi->reportRates + dpi->liftHeights)
                QVERIFY2(entry.split(',').size() == 2 && entry.section(',', 0, 0).toInt() > 0, qPrintable(entry));

            // The lighting description shares the configuration block.
            const QDomElement light = loadDomFromFile(product(dir, "LightModelConfig.xml")).documentElement();
            QCOMPARE(light.tagName(), QString("LightModel"));
            QVERIFY(!QImage(product(dir, light.firstChildElement("image").attribute("data"))).isNull());
            const QDomElement info = light.firstChildElement("LightInfo");
            spans.append({info.firstChildElement("Current").attribute("Address").toInt(), 1, "current mode"});
            // Entries of the address list look like "id|0xNN". The id must match the name list at
            // the same index, and the part after '|' with "0x" removed is read as a decimal
            // number, so "3|0x48" gives 48.
            const QStringList ids = info.firstChildElement("LightNames").attribute("datas").split('|');
            const QStringList addresses = info.firstChildElement("MemAddress").attribute("datas").split('@');
            QCOMPARE(addresses.size(), ids.size());
            QMap<int, int> modeAddress;
            for (int i = 0; i < ids.size(); ++i) {
                QCOMPARE(addresses.at(i).section('|', 0, 0), ids.at(i));
                const int at = addresses.at(i).section('|', 1).remove("0x").toInt();
                modeAddress.insert(ids.at(i).toInt(), at);
                // Each of these lists has one '@'-separated entry per mode, in the same order,
                // each starting with its mode's id.
                for (const char *list : {"EditAttribute", "MemValue", "luminositys", "speeds", "Direction"}) {
                    const QStringList entries = info.firstChildElement(list).attribute("datas").split('@');
                    QCOMPARE(entries.size(), ids.size());
                    QCOMPARE(entries.at(i).section('|', 0, 0), ids.at(i));
                }
            }
            int zoneEnd = 0;
            for (QDomElement m = light.firstChildElement("Moudels"); !m.isNull(); m = m.nextSiblingElement("Moudels")) {
                const int id = m.firstChildElement("MoudelName").attribute("data").toInt();
                QVERIFY(modeAddress.contains(id));
                for (QDomElement z = m.firstChildElement("Moudel"); !z.isNull(); z = z.nextSiblingElement("Moudel")) {
                    QCOMPARE(z.attribute("Rect").split(',').size(), 4);
                    QCOMPARE(z.attribute("Colose").split(',').size(), 3);
                    // A zone's four bytes must end inside its mode's eight-byte block: for a mode
                    // at 40 and memAdder 3, end is 47, below 48, while memAdder 4 would fail.
                    const int end = modeAddress.value(id) + z.attribute("memAdder").toInt() + 4;
                    QVERIFY(end < (modeAddress.value(id) + 8));
                    zoneEnd = qMax(zoneEnd, end);
                }
            }
            // Each mode takes eight bytes, and together with the DPI spans they must fit within 8
            // to 407 without overlap.
            for (auto it = modeAddress.begin(); it != modeAddress.end(); ++it)
                spans.append({it.value(), 8, "light mode " + QString::number(it.key())});
            const QString clash = checkSpans(spans, 8, 407);
            QVERIFY2(clash.isEmpty(), qPrintable(dir + ": " + clash));
        }
    }

    void sampleMacro()
    {
        int runWay = 0, runOne = 0;
        // Reads the sample macro "123" from PRD4's macro folder; its bytes start with 3 followed
        // by the three characters of its name.
        const QVector<uchar> bytes = QJsonConfing::readMacroFile(product("PRD4", "moidefConfig"), "123", &runWay, &runOne);
        QCOMPARE(bytes.size(), 28);
        QCOMPARE(bytes.mid(0, 4), (QVector<uchar>{3, '1', '2', '3'}));
        QCOMPARE(runWay, 1);
        QCOMPARE(runOne, 1);
        // Only PRD4 ships a macro; every other product's macro folder lists none.
        for (const QString &dir : keyboards + mice)
            QCOMPARE(QJsonConfing(product(dir, "moidefConfig")).macroFileNames(true),
                     dir == "PRD4" ? QStringList{"123"} : QStringList());
    }

    void everyTextIdExistsInBothTables()
    {
        QSet<int> ids;
        // An id reference is '@', an optional '_', then digits, standing between the start, the
        // end, '|' or '@': "@_10|Fn|Fn2" gives 10, and "@168|@169" gives 168 and 169.
        const QRegularExpression ref("(?:^|[|@])@_?(\\d+)(?=$|[|@])");
        // Every XML file under Products in any subfolder, plus the catalogue.
        QDirIterator it(appDirPath() + "/Products", {"*.xml"}, QDir::Files, QDirIterator::Subdirectories);
        QStringList files{appDirPath() + "/YProduct.xml"};
        while (it.hasNext())
            files << it.next();
        for (const QString &file : files) {
            QDomDocument doc = loadDomFromFile(file);
            QVERIFY2(!doc.isNull(), qPrintable(file));
            // Walks each document depth first with a stack of elements, so every attribute of
            // every element is scanned.
            QList<QDomElement> stack{doc.documentElement()};
            while (!stack.isEmpty()) {
                const QDomElement e = stack.takeLast();
                const QDomNamedNodeMap attrs = e.attributes();
                for (int i = 0; i < attrs.size(); ++i) {
                    const QDomAttr a = attrs.item(i).toAttr();
                    for (auto m = ref.globalMatch(a.value()); m.hasNext();)
                        ids << m.next().captured(1).toInt();
                    // Effect codes and the mode names of the lighting descriptions are text ids
                    // without an '@', so they are collected separately.
                    if (e.tagName() == "Effect" && a.name() == "NameCode")
                        ids << a.value().toInt();
                }
                if (e.tagName() == "LightNames")
                    for (const QString &id : e.attribute("datas").split('|'))
                        ids << id.toInt();
                // "NULL" marks a description with no direction entries; otherwise each
                // '@'-separated entry starts with a text id before its first '|'.
                if (e.tagName() == "DirectionConfig" && e.attribute("Coonfig") != "NULL")
                    for (const QString &entry : e.attribute("Coonfig").split('@'))
                        ids << entry.section('|', 0, 0).toInt();
                for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
                    stack << c;
            }
        }
        // A few ids known to be in use must have been found, so a walk that gathered nothing
        // cannot pass the table check below.
        QVERIFY(ids.contains(244) && ids.contains(10) && ids.contains(168) && ids.contains(98));
        for (uchar language : {uchar(0), uchar(1)}) {
            // Switches the shared table instance between the two languages; it is left on language
            // 1 when the test ends.
            languageTableInstance()->setLanguage(language);
            // codeById returns "not Code" for an id that table lacks.
            for (int id : ids)
                QVERIFY2(languageTableInstance()->codeById(id) != "not Code",
                         qPrintable(QString("text %1 missing in table %2").arg(id).arg(language)));
        }
    }
};

VORTAN_TEST_MAIN(TestProductData)
#include "tst_productdata.moc"
