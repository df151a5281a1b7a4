/*
 * Parses a keyboard layout document into heap-allocated key records grouped by layer, plus the
 * product, picture, layer, effect and mode-byte values the caller asks for through optional
 * out-pointers. Both readers load through loadLayout and pass every KeyArrs element to
 * readKeyArrsElement, so they keep the same keys. Numeric attributes go through range-checking
 * helpers that report a misfit through a flag instead of wrapping it; the caller then logs and
 * drops the key, effect or parameter. The returned records belong to the caller until
 * freeKeyLayoutMap deletes them.
 */
#include "By_KeyBord_Key_Info_toXml.h"

#include "base/CommonHelpers.h"

#include <QDebug>
#include <QDomDocument>
#include <QDomElement>

namespace {

// A missing attribute also reads as 0, so callers cannot tell it from a written 0.
int intAttr(const QDomElement &e, const char *name)
{
    return e.attribute(QLatin1String(name)).toInt(); // not a number: 0
}

// Reads through a 64-bit integer so a negative or oversized value is caught before narrowing: with
// max 255, "300" or "-1" clears fits and gives 0. Text that is not a number returns 0 without
// touching fits. fits is only ever lowered, so one flag can gather several attributes, and the
// caller must start it at true.
uint uintAttr(const QDomElement &e, const char *name, bool *fits, uint max)
{
    bool ok = false;
    const QString text = e.attribute(QLatin1String(name));
    const qlonglong v = text.toLongLong(&ok);
    if (!ok)
        return 0;
    if (v < 0 || v > qlonglong(max)) {
        *fits = false;
        return 0;
    }
    return uint(v);
}

// Bounds to the 16-bit short range: "40000" clears fits and gives 0. As with uintAttr, fits is
// only lowered.
int shortAttr(const QDomElement &e, const char *name, bool *fits)
{
    const int v = intAttr(e, name);
    if (v < -32768 || v > 32767) {
        *fits = false;
        return 0;
    }
    return v;
}

bool loadLayout(const QString &path, QDomDocument &doc)
{
    return loadDataDocument(path, QStringLiteral("KeyBoardRoot"), doc);
}

} // namespace

By_KeyBord_Key_Info_toXml::By_KeyBord_Key_Info_toXml(QObject *parent)
    : QObject(parent)
{
}

// Stores the SubKey children of one KeyArrs under the ID of its KeyArrsTilte child. With no
// KeyArrsTilte the layer is -1; with several, the last wins wherever it stands among the keys.
// Rejected keys are logged by name and skipped, so a layer can hold fewer keys than its element.
void By_KeyBord_Key_Info_toXml::readKeyArrsElement(const QDomElement &element, const QString &path,
                                                    KeyLayoutMap &result)
{
    int layer = -1;
    QList<KeyLayoutRecord *> keys;
    for (QDomElement c = element.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        if (c.tagName() == QLatin1String("KeyArrsTilte")) {
            layer = intAttr(c, "ID");
        } else if (c.tagName() == QLatin1String("SubKey")) {
            bool fits = true;
            const uint diy = uintAttr(c, "Diypos", &fits, 255);
            if (!fits) {
                writeLog(QStringLiteral("%1: key %2 skipped, Diypos out of range")
                             .arg(logValue(path), logValue(c.attribute(QStringLiteral("KeyName")))));
                continue;
            }
            // The key's rectangle is scaled and its edges added up when the key is placed on the
            // picture: a value far past any picture would overflow there.
            bool placeFits = true;
            const int x = shortAttr(c, "x", &placeFits);
            const int y = shortAttr(c, "y", &placeFits);
            const int width = shortAttr(c, "width", &placeFits);
            const int height = shortAttr(c, "height", &placeFits);
            if (!placeFits) {
                writeLog(QStringLiteral("%1: key %2 skipped, its rectangle lies out of range")
                             .arg(logValue(path), logValue(c.attribute(QStringLiteral("KeyName")))));
                continue;
            }
            // Allocated only after every range check has passed, so a skipped key never leaks a
            // record.
            auto *r = new KeyLayoutRecord;
            r->KeyText = c.attribute(QStringLiteral("KeyText"));
            r->KeyName = c.attribute(QStringLiteral("KeyName"));
            r->KeyValue = c.attribute(QStringLiteral("KeyValue"));
            r->keypos = intAttr(c, "keypos");
            r->Effectpos = intAttr(c, "Effectpos");
            r->x = x;
            r->y = y;
            r->width = width;
            r->height = height;
            r->Diypos = uchar(diy);
            keys.append(r);
        }
    }
    // A later list for the same layer replaces the earlier one; its records must not leak.
    auto old = result.find(layer);
    // Example: two KeyArrs both with ID 0, holding 5 and then 3 keys, leave layer 0 with the 3
    // after the 5 earlier records are deleted. An element with no fitting keys still replaces the
    // layer with an empty list.
    if (old != result.end())
        qDeleteAll(old.value());
    result.insert(layer, keys);
}

// effects and modeParamsFound are reset before the load, so a failed load still leaves them empty
// and false. Every other output keeps its prior value unless its element is present, and a
// repeated element overwrites the earlier one.
By_KeyBord_Key_Info_toXml::KeyLayoutMap By_KeyBord_Key_Info_toXml::readKeyboardLayout(
    const QString &path, QString *infoName, QString *infoId, QString *images, QString *audioEffects,
    QString *layerTexts, short *typIndex, QMap<uchar, KeyEffectRecord> *effects, uchar *diyNum,
    uchar *displayModel, KeyboardModeParams *modeParams, bool *modeParamsFound)
{
    KeyLayoutMap result;
    if (effects)
        effects->clear();
    if (modeParamsFound)
        *modeParamsFound = false;
    QDomDocument doc;
    if (!loadLayout(path, doc))
        return result;

    const QDomElement root = doc.documentElement();
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        qDebug() << tag;
        if (tag == QLatin1String("KeyArrs")) {
            readKeyArrsElement(e, path, result);
        } else if (tag == QLatin1String("BoardButtonDispModel")) {
            const QString model = e.attribute(QStringLiteral("Model"));
            // Any Model other than these two leaves displayModel as the caller set it.
            if (displayModel && model == QLatin1String("border"))
                *displayModel = 1;
            else if (displayModel && model == QLatin1String("TextAndImage"))
                *displayModel = 2;
        } else if (tag == QLatin1String("ProductInfo")) {
            if (infoName)
                *infoName = e.attribute(QStringLiteral("name"));
            if (infoId)
                *infoId = e.attribute(QStringLiteral("Id"));
        } else if (tag == QLatin1String("AudionEffect")) {
            if (audioEffects)
                *audioEffects = e.attribute(QStringLiteral("names"));
        } else if (tag == QLatin1String("Images")) {
            if (images)
                *images = e.attribute(QStringLiteral("names"));
        } else if (tag == QLatin1String("LaverTexts")) {
            if (layerTexts)
                *layerTexts = e.attribute(QStringLiteral("names"));
        } else if (tag == QLatin1String("parameterAddrs")) {
            // The three values share one flag, so a single misfit drops the whole set: an ios of
            // 70000 exceeds 0xffff and leaves both modeParams and modeParamsFound untouched, even
            // when Mac and Win fit.
            bool fits = true;
            KeyboardModeParams p;
            p.ios = quint16(uintAttr(e, "ios", &fits, 0xffff));
            p.Mac = uchar(uintAttr(e, "Mac", &fits, 0xff));
            p.Win = uchar(uintAttr(e, "Win", &fits, 0xff));
            if (!fits) {
                writeLog(logValue(path) + QStringLiteral(": parameterAddrs out of range, ignored"));
            } else {
                if (modeParams)
                    *modeParams = p;
                if (modeParamsFound)
                    *modeParamsFound = true;
            }
        } else if (tag == QLatin1String("KeyEffect")) {
            for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
                if (c.tagName() == QLatin1String("Attribute")) {
                    bool ok = false;
                    const int typ = c.attribute(QStringLiteral("Typ_Index")).toInt(&ok);
                    // A missing or non-numeric Typ_Index still writes 0. Only a number outside the
                    // short range keeps the caller's value and is logged.
                    if (!ok || (typ >= -32768 && typ <= 32767)) {
                        if (typIndex)
                            *typIndex = short(ok ? typ : 0);
                    } else {
                        writeLog(logValue(path) + QStringLiteral(": Typ_Index out of range, ignored"));
                    }
                    bool fits = true;
                    const uint num = uintAttr(c, "DiyNum", &fits, 255);
                    if (!fits)
                        writeLog(logValue(path) + QStringLiteral(": DiyNum out of range, ignored"));
                    else if (diyNum)
                        *diyNum = uchar(num);
                } else if (c.tagName() == QLatin1String("Effect")) {
                    bool ok = true;
                    QString bad;
                    // bad receives the name of the first attribute that does not fit; the log uses
                    // that name to fetch and print the attribute's raw text.
                    const KeyEffectRecord r = readKeyEffect(c, &ok, &bad);
                    if (!ok) {
                        writeLog(QStringLiteral("%1: effect skipped, %2 out of range: %3")
                                     .arg(logValue(path), bad, logValue(c.attribute(bad))));
                        continue;
                    }
                    // NameCode is at most 255 here, so the byte key loses nothing. A later effect
                    // with the same NameCode replaces the earlier one.
                    if (effects)
                        effects->insert(uchar(r.NameCode), r);
                }
            }
        }
    }
    return result;
}

By_KeyBord_Key_Info_toXml::KeyLayoutMap By_KeyBord_Key_Info_toXml::readKeyArrs(const QString &path, int *layerCount)
{
    KeyLayoutMap result;
    if (layerCount)
        *layerCount = 0;
    QDomDocument doc;
    if (!loadLayout(path, doc))
        return result;
    const QDomElement root = doc.documentElement();
    if (layerCount) {
        // The last one counts, as in the full reader.
        const QDomElement texts = root.lastChildElement(QStringLiteral("LaverTexts"));
        // Empty parts are kept: "a||b" gives 3 layers. An empty or absent names attribute still
        // gives 1, because an empty text splits into one empty part; only a file without the
        // element leaves 0.
        if (!texts.isNull())
            *layerCount = texts.attribute(QStringLiteral("names")).split(QLatin1Char('|'), Qt::KeepEmptyParts).size();
    }
    for (QDomElement e = root.firstChildElement(QStringLiteral("KeyArrs")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("KeyArrs")))
        readKeyArrsElement(e, path, result);
    return result;
}

// Calling it again on the emptied map does nothing.
void By_KeyBord_Key_Info_toXml::freeKeyLayoutMap(KeyLayoutMap &map)
{
    for (auto it = map.begin(); it != map.end(); ++it)
        qDeleteAll(it.value());
    map.clear();
}

QString By_KeyBord_Key_Info_toXml::keyCapLegend(const QString &code)
{
    // The function-local static is built once, and C++ makes that first construction thread-safe,
    // which matters because the readers also run on report threads. Lookup is by exact text, so
    // "@01" or "@21" gives "NULL".
    static const QMap<QString, QString> legends{
        {QStringLiteral("@1"), QStringLiteral("[\n{")},
        {QStringLiteral("@2"), QStringLiteral("]\n}")},
        {QStringLiteral("@3"), QStringLiteral("|\n\\")},
        {QStringLiteral("@4"), QStringLiteral(":\n;")},
        {QStringLiteral("@5"), QStringLiteral("''\n'")},
        {QStringLiteral("@6"), QStringLiteral("<\n,")},
        {QStringLiteral("@7"), QStringLiteral(">\n.")},
        {QStringLiteral("@8"), QStringLiteral("/\n?")},
        {QStringLiteral("@9"), QStringLiteral("`\n~")},
        {QStringLiteral("@10"), QStringLiteral("-\n_")},
        {QStringLiteral("@11"), QStringLiteral("=\n+")},
        {QStringLiteral("@12"), QStringLiteral("/")},
        {QStringLiteral("@13"), QStringLiteral("*")},
        {QStringLiteral("@14"), QStringLiteral("一")},
        {QStringLiteral("@15"), QStringLiteral("+")},
        {QStringLiteral("@16"), QStringLiteral(".")},
        {QStringLiteral("@17"), QStringLiteral("←")},
        {QStringLiteral("@18"), QStringLiteral("→")},
        {QStringLiteral("@19"), QStringLiteral("↑")},
        {QStringLiteral("@20"), QStringLiteral("↓")},
    };
    return legends.value(code, QStringLiteral("NULL"));
}

// Every field is read even after a misfit, so the record comes back filled, but ok tells the
// caller to discard it. EditModel is copied as text without checks.
KeyEffectRecord By_KeyBord_Key_Info_toXml::readKeyEffect(const QDomElement &element, bool *ok,
                                                         QString *outOfRange)
{
    KeyEffectRecord r;
    bool fits = true;
    // The first attribute that does not fit its field is the one named.
    const auto check = [&](const char *name, bool attributeFits) {
        if (!attributeFits && fits && outOfRange)
            *outOfRange = QLatin1String(name);
        fits = fits && attributeFits;
    };
    // f is reset before each attribute because the helpers only ever lower it, and check must see
    // each attribute's own result.
    bool f = true;
    r.NameCode = quint16(uintAttr(element, "NameCode", &f, 255));
    check("NameCode", f);
    f = true;
    // The keyboard keeps the effect's code in one byte of its configuration block: a larger code
    // would reach it cut to its low byte, which names another effect.
    r.ModelCode = quint16(uintAttr(element, "ModelCode", &f, 0xff));
    check("ModelCode", f);
    f = true;
    r.luminance_Speedindex = qint16(shortAttr(element, "luminance_Speedindex", &f));
    check("luminance_Speedindex", f);
    f = true;
    r.Colour_Index = qint16(shortAttr(element, "Colour_Index", &f));
    check("Colour_Index", f);
    r.EditModel = element.attribute(QStringLiteral("EditModel"));
    if (ok)
        *ok = fits;
    return r;
}
