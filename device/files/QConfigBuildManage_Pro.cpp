/*
 * Reads and writes key configurations as XML documents. readKeyAssignments loads a `KeyBoardRoot`
 * document and refuses it when its `Product` names another product. It then orders the
 * `Keylevel_ID` elements by numeric ID and turns each `KeyEdit` into an assignment through
 * readKeyEdit. writeKeyAssignments builds the whole document afresh (notes, product, one level per
 * index) and hands it to saveDomToFile. isUnreadable, holdsAssignmentsReadAsNone and
 * mustBeKeptAside share loadKeyConfiguration and readsAsNoLayers, so they judge a file by the same
 * rules as the reader, and keepDamagedCopy sets such a file aside before a save replaces it.
 */
#include "QConfigBuildManage_Pro.h"

#include "base/CommonHelpers.h"
#include "base/CurrentProduct.h"
#include "base/QXM_Process.h"

#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <algorithm>
#include <cctype>

namespace {

// One row of kTypes: the stored type token, and the note written beside it in the file's
// `Notes_KeyValueTyp` element.
struct TypeName
{
    const char *name;
    const char *note;
};

// The type names are the stored files' own tokens, kept verbatim.
const TypeName kTypes[] = {
    {"Attrib_KeyValue", "|0|基础键"},   {"Attrib_MouseValue", "|1|鼠标键"},
    {"Attrib_MediaValue", "|2|媒体键"}, {"Attrib_MacroValue", "|3|宏键"},
    {"Attrib_Order", "|4|命令键"},      {"Attrib_Group", "|5|组合键"},
    {"Attrib_KeyFn", "|6|Fn1"},         {"Attrib_KeyFn2", "|7|Fn2"},
    {"Attrib_LogitechKey", "|8|LG风格"},
};

// Two lowercase hex digits, zero-padded: 10 gives "0a", 255 gives "ff".
QString hexByte(uchar b)
{
    return QStringLiteral("%1").arg(uint(b), 2, 16, QLatin1Char('0'));
}

// Reads exactly two hex digits as a byte; anything else, including a leading sign that toUInt
// would accept, reads as 0. For example "1F" gives 31, while "+f" and "7" give 0.
uchar parseHexPair(const QString &pair)
{
    bool ok = false;
    const uint v = pair.toUInt(&ok, 16);
    return ok && pair.size() == 2 && !pair.startsWith(QLatin1Char('+')) ? uchar(v) : 0;
}

// The fixed `Notes` block that writeKeyAssignments puts first under the root; the reader passes
// over it, since it only looks at `Product` and `Keylevel_ID` children.
QDomElement notesElement(QDomDocument &doc)
{
    QDomElement notes = doc.createElement(QStringLiteral("Notes"));
    QDomElement names = doc.createElement(QStringLiteral("Notes_KeyNames"));
    names.setAttribute(QStringLiteral("KeyButtonName"), QStringLiteral("按键"));
    names.setAttribute(QStringLiteral("LeftValue"), QStringLiteral("按键左值"));
    names.setAttribute(QStringLiteral("RightValue"), QStringLiteral("按键右值"));
    names.setAttribute(QStringLiteral("KeyValueTyp"), QStringLiteral("按键类型"));
    names.setAttribute(QStringLiteral("Value"), QStringLiteral("组合键或宏"));
    notes.appendChild(names);
    QDomElement types = doc.createElement(QStringLiteral("Notes_KeyValueTyp"));
    // One attribute per type, in table order.
    for (const TypeName &t : kTypes)
        types.setAttribute(QString::fromUtf8(t.name), QString::fromUtf8(t.note));
    notes.appendChild(types);
    QDomElement values = doc.createElement(QStringLiteral("Notes_Value"));
    values.setAttribute(QStringLiteral("Attrib_Group_Key"), QStringLiteral("控制键ID"));
    values.setAttribute(QStringLiteral("Attrib_Macro_Key"), QStringLiteral("宏名称"));
    values.setAttribute(QStringLiteral("Attrib_Conmand_Key"), QStringLiteral("键值"));
    notes.appendChild(values);
    return notes;
}

// The layer number of a `Keylevel_ID`: its ID in decimal, from 0 to MaxLayerId.
uint layerNumber(const QDomElement &level, bool *ok)
{
    // Decimal only: "0x1" or an empty ID fail with ok false.
    const uint number = level.attribute(QStringLiteral("ID")).toUInt(ok, 10);
    // "256" parses but does not fit the layer byte, so it is refused like a damaged number.
    if (*ok && number > QConfigBuildManage_Pro::MaxLayerId)
        *ok = false;
    return number;
}

} // namespace

// Whether a palette function's stored `Value` can reach the keyboard as it stands: two or eight
// hexadecimal digits. Anything else reads as no value or as zeros, which the key-map sync would
// send as 00 00 00 00 and leave the key dead while the page showed the function's caption.
bool QConfigBuildManage_Pro::isSendableValue(const QString &value)
{
    // Length is checked first: "1f" and "0000001f" pass, while "1f0" and "" fail.
    if (value.size() != 2 && value.size() != 8)
        return false;
    for (const QChar c : value) {
        // Characters outside ASCII are mapped to 0 before isxdigit, which then rejects them, so no
        // wide code unit reaches the C function.
        if (!isxdigit(c.unicode() < 128 ? c.toLatin1() : 0))
            return false;
    }
    return true;
}

QConfigBuildManage_Pro::QConfigBuildManage_Pro(QObject *parent)
    : QObject(parent)
{
}

QString QConfigBuildManage_Pro::currentProductName()
{
    return ::currentProductName();
}

// Linear search of kTypes, where the index found is the type. "Attrib_Order" gives 4, and an
// unknown name falls back to 0, the same as "Attrib_KeyValue".
uchar QConfigBuildManage_Pro::keyValueTypeFromName(const QString &name)
{
    for (uchar i = 0; i < sizeof(kTypes) / sizeof(kTypes[0]); ++i) {
        if (name == QLatin1String(kTypes[i].name))
            return i;
    }
    return 0;
}

QString QConfigBuildManage_Pro::keyValueTypeName(uchar type)
{
    // 9 and above give an empty name, which the writer would store as an empty `KeyValueTyp`.
    if (type >= sizeof(kTypes) / sizeof(kTypes[0]))
        return QString();
    return QLatin1String(kTypes[type].name);
}

std::optional<_KeyValueInfo> QConfigBuildManage_Pro::readKeyEdit(const QDomNode &node)
{
    // toElement gives a null element for text, comments and other non-element nodes, so those
    // yield no assignment.
    const QDomElement e = node.toElement();
    if (e.isNull() || e.tagName() != QLatin1String("KeyEdit"))
        return std::nullopt;
    _KeyValueInfo r;
    r.KeyButtonName = e.attribute(QStringLiteral("KeyButtonName"));
    r.type = keyValueTypeFromName(e.attribute(QStringLiteral("KeyValueTyp")));
    // Only the palette type carries a binary `Value` and a `Lang`; every other type keeps just its
    // `LeftValue` caption.
    if (r.type != Attrib_LogitechKey) {
        r.text = e.attribute(QStringLiteral("LeftValue"));
        return r;
    }
    const QString value = e.attribute(QStringLiteral("Value"));
    // Lengths other than 2 and 8 leave value and valueLength untouched; readKeyAssignments drops
    // such an entry anyway, since isSendableValue fails for it.
    if (value.size() == 2) {
        // A plain key usage: the device expects it as the entry 00 00 00 UU.
        r.value[3] = parseHexPair(value);
        r.valueLength = 1;
    } else if (value.size() == 8) {
        // Eight digits fill bytes 0 to 3 in order: "0102a0ff" gives 01 02 a0 ff.
        for (int i = 0; i < 4; ++i)
            r.value[i] = parseHexPair(value.mid(2 * i, 2));
        r.valueLength = 4;
    }
    bool ok = false;
    // A missing or non-numeric `Lang` leaves ok false, so the id becomes 0.
    const uint lang = e.attribute(QStringLiteral("Lang")).toUInt(&ok);
    // A text id beyond the field would wrap into an unrelated id: read it as a literal caption.
    if (ok && lang > 0x7fff) {
        writeLog(QStringLiteral("Key configuration: Lang out of range for ") + logValue(r.KeyButtonName));
        ok = false;
    }
    // Bounded to 0x7fff above, so the cast to qint16 keeps the number unchanged.
    r.Lang = ok ? qint16(lang) : 0;
    // An id from 1 up takes its caption from the language table; 0 keeps the file's own
    // `LeftValue`.
    if (r.Lang >= 1)
        r.text = languageTableInstance()->codeById(r.Lang);
    else
        r.text = e.attribute(QStringLiteral("LeftValue"));
    return r;
}

KeyAssignmentLayers QConfigBuildManage_Pro::readKeyAssignments(const QString &path)
{
    // Takes the main window's product, so only for the GUI thread.
    return readKeyAssignments(path, currentProductName());
}

KeyAssignmentLayers QConfigBuildManage_Pro::readKeyAssignments(const QString &path,
                                                               const QString &productName)
{
    KeyAssignmentLayers layers;
    QDomDocument doc;
    // loadDataDocument also checks the root tag; any failure gives an empty list.
    if (!loadDataDocument(path, QStringLiteral("KeyBoardRoot"), doc))
        return layers;
    const QDomElement root = doc.documentElement();

    // Keyed by layer number, so a later element with the same ID replaces the earlier one, and the
    // map keeps numbers sorted.
    QMap<uint, QDomElement> byNumber;
    // A single pass: a foreign `Product` that comes after some layers still refuses the whole
    // file.
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == QLatin1String("Product")) {
            if (e.attribute(QStringLiteral("name")) != productName) {
                writeLog(QStringLiteral("%1: refused, it belongs to product \"%2\", not \"%3\"")
                             .arg(logValue(path), logValue(e.attribute(QStringLiteral("name"))), logValue(productName)));
                return KeyAssignmentLayers();
            }
        } else if (e.tagName() == QLatin1String("Keylevel_ID")) {
            // A layer whose number is damaged is left out: taken as layer 0 it would replace the
            // standard layer's assignments with its own.
            const QString id = e.attribute(QStringLiteral("ID"));
            bool ok = false;
            const uint number = layerNumber(e, &ok);
            if (!ok) {
                writeLog(QStringLiteral("%1: a layer with ID \"%2\" left out, not a layer number from 0 to %3")
                             .arg(logValue(path), logValue(id), QString::number(MaxLayerId)));
                continue;
            }
            byNumber.insert(number, e);
        }
    }
    const int count = byNumber.size();
    // One entry per distinct layer number that was accepted.
    layers.resize(count);
    for (int k = 0; k < count; ++k) {
        const QDomElement level = byNumber.value(uint(k));
        // Only `KeyEdit` children become assignments; readKeyEdit skips every other node.
        for (QDomNode n = level.firstChild(); !n.isNull(); n = n.nextSibling()) {
            const std::optional<_KeyValueInfo> r = readKeyEdit(n);
            if (!r)
                continue;
            // A palette function whose value cannot be sent is no assignment: the key shows its own
            // legend and the sync sends the layer's default for it.
            const QString value = n.toElement().attribute(QStringLiteral("Value"));
            if (r->type == Attrib_LogitechKey && !QConfigBuildManage_Pro::isSendableValue(value)) {
                writeLog(QStringLiteral("%1: layer %2, key %3: assignment that cannot be sent, read as none: %4 \"%5\"")
                             .arg(logValue(path), QString::number(k), logValue(r->KeyButtonName),
                                  logValue(r->text), logValue(value)));
                continue;
            }
            // Keyed by button name: a later `KeyEdit` for the same button in this layer replaces
            // the earlier one.
            layers[k].insert(r->KeyButtonName, *r);
        }
    }
    return layers;
}

namespace {

// Whether the loaded key configuration holds assignments and yet reads as no layers for
// `productName`: it names another product, or none of its layers has a number that can be read.
bool readsAsNoLayers(const QDomDocument &doc, const QString &productName, QString *why)
{
    // Holds the first product name that differs from `productName`, for the message.
    QString foreignProduct;
    bool numberedLayer = false;
    bool assignments = false;
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == QLatin1String("Product")) {
            const QString name = e.attribute(QStringLiteral("name"));
            if (name != productName && foreignProduct.isNull())
                foreignProduct = name;
        } else if (e.tagName() == QLatin1String("Keylevel_ID")) {
            bool ok = false;
            // Only ok matters here; the number itself is dropped.
            layerNumber(e, &ok);
            numberedLayer = numberedLayer || ok;
            // A layer counts as holding assignments when it has any `KeyEdit` child, whether or
            // not its number is valid.
            assignments = assignments || !e.firstChildElement(QStringLiteral("KeyEdit")).isNull();
        }
    }
    if (!assignments)
        return false; // nothing in it to lose
    // The product is checked before the numbering, so a file that fails both is reported for its
    // product.
    if (!foreignProduct.isNull()) {
        if (why)
            *why = QStringLiteral("it belongs to product \"%1\", not \"%2\"")
                       .arg(logValue(foreignProduct), logValue(productName));
        return true;
    }
    if (!numberedLayer) {
        if (why)
            *why = QStringLiteral("none of its layers has a number from 0 to %1").arg(QConfigBuildManage_Pro::MaxLayerId);
        return true;
    }
    return false;
}

// Loads the key configuration at `path`: false, saying why, when it cannot be read as one. A
// missing file is no key configuration either, but `missing` tells it apart.
bool loadKeyConfiguration(const QString &path, QDomDocument &doc, bool *missing, QString *why)
{
    // Missing means nothing at the path and no link either: a link to nothing counts as present,
    // so it is later reported as unreadable rather than missing.
    const QFileInfo info(path);
    *missing = !info.exists() && !info.isSymLink();
    if (*missing)
        return false;
    QString reason;
    // The loader's reason is passed on only when the caller asked for one.
    if (!loadDomFromFile(path, doc, &reason)) {
        if (why)
            *why = reason;
        return false;
    }
    const QString tag = doc.documentElement().tagName();
    if (tag != QLatin1String("KeyBoardRoot")) {
        if (why)
            *why = QStringLiteral("its root element is \"%1\", not \"KeyBoardRoot\"").arg(logValue(tag));
        return false;
    }
    return true;
}

} // namespace

// True only when loading failed for a reason other than absence; a readable file of another
// product gives false here.
bool QConfigBuildManage_Pro::isUnreadable(const QString &path, QString *why)
{
    QDomDocument doc;
    bool missing = false;
    return !loadKeyConfiguration(path, doc, &missing, why) && !missing;
}

bool QConfigBuildManage_Pro::holdsAssignmentsReadAsNone(const QString &path, const QString &productName,
                                                        QString *why)
{
    QDomDocument doc;
    bool missing = false;
    // why goes only to readsAsNoLayers, so a file that cannot be loaded gives false with no
    // reason.
    return loadKeyConfiguration(path, doc, &missing, nullptr) && readsAsNoLayers(doc, productName, why);
}

bool QConfigBuildManage_Pro::mustBeKeptAside(const QString &path, const QString &productName, QString *why)
{
    QDomDocument doc;
    bool missing = false;
    // One load serves both checks: a load failure other than a missing file keeps the file aside,
    // and a missing file does not.
    if (!loadKeyConfiguration(path, doc, &missing, why))
        return !missing;
    return readsAsNoLayers(doc, productName, why);
}

namespace {

// Compares sizes first, then 64 KiB blocks in step. An empty read from a before its end counts as
// a difference, and the final atEnd on b confirms both files ended together.
bool sameBytes(const QString &a, const QString &b)
{
    QFile fa(a);
    QFile fb(b);
    if (fa.size() != fb.size() || !fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 Block = 64 * 1024;
    while (!fa.atEnd()) {
        const QByteArray x = fa.read(Block);
        if (x.isEmpty() || x != fb.read(Block))
            return false;
    }
    return fb.atEnd();
}

} // namespace

QString QConfigBuildManage_Pro::keepDamagedCopy(const QString &path)
{
    // Tries "<path>.damaged" first, then ".damaged-2" up to ".damaged-100".
    constexpr int MaxCopies = 100;
    for (int k = 1; k <= MaxCopies; ++k) {
        const QString copy = path + (k == 1 ? QStringLiteral(".damaged") : QStringLiteral(".damaged-%1").arg(k));
        const QFileInfo there(copy);
        // Something already holds the name: it is reused only when it is a regular file, not a
        // link, with the same bytes; otherwise the next name is tried.
        if (there.exists() || there.isSymLink()) {
            if (there.isFile() && !there.isSymLink() && sameBytes(path, copy))
                return copy;
            continue;
        }
        // First free name: the file is copied there, and a failed copy gives an empty result.
        return QFile::copy(path, copy) ? copy : QString();
    }
    // All 100 names are held by other contents.
    return QString();
}

bool QConfigBuildManage_Pro::writeKeyAssignments(const QString &path, const KeyAssignmentLayers &layers,
                                                 const QStringList &layerCaptions)
{
    // Takes the main window's product, so only for the GUI thread.
    return writeKeyAssignments(path, layers, layerCaptions, currentProductName());
}

bool QConfigBuildManage_Pro::writeKeyAssignments(const QString &path, const KeyAssignmentLayers &layers,
                                                 const QStringList &layerCaptions,
                                                 const QString &productName)
{
    QDomDocument doc;
    // The document is built in full each time, so the file holds only what is passed in.
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"),
                                                    QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement root = doc.createElement(QStringLiteral("KeyBoardRoot"));
    root.appendChild(notesElement(doc));
    QDomElement product = doc.createElement(QStringLiteral("Product"));
    product.setAttribute(QStringLiteral("name"), productName);
    root.appendChild(product);

    // For example, 2 layers and 4 captions give 4 `Keylevel_ID` elements, the last two with no
    // `KeyEdit`; 3 layers and 1 caption give layers 1 and 2 empty names, since QStringList::value
    // returns an empty string past the end.
    const int count = std::max(layers.size(), layerCaptions.size());
    for (int k = 0; k < count; ++k) {
        QDomElement level = doc.createElement(QStringLiteral("Keylevel_ID"));
        level.setAttribute(QStringLiteral("name"), layerCaptions.value(k));
        level.setAttribute(QStringLiteral("ID"), k);
        if (k < layers.size()) {
            // Sorted so the same assignments always give the same file.
            QStringList keys = layers.at(k).keys();
            std::sort(keys.begin(), keys.end());
            for (const QString &key : keys) {
                const _KeyValueInfo &r = layers.at(k).value(key);
                QDomElement edit = doc.createElement(QStringLiteral("KeyEdit"));
                edit.setAttribute(QStringLiteral("KeyButtonName"), r.KeyButtonName);
                edit.setAttribute(QStringLiteral("LeftValue"), r.text);
                edit.setAttribute(QStringLiteral("KeyValueTyp"), keyValueTypeName(r.type));
                // Palette functions store their bytes and text id. Other types keep only
                // `LeftValue` with `Value` "NULL", except the combination type, which is written
                // without a `Value`.
                if (r.type == Attrib_LogitechKey) {
                    QString value;
                    if (r.valueLength == 1) {
                        // A one-byte value may sit in byte 0 (made by the function lists) or byte 3
                        // (read from a file): write its one non-zero byte.
                        uchar b = 0;
                        // Example: bytes {1f,0,0,0} and {0,0,0,1f} both write "1f", and all zeros
                        // write "00".
                        for (uchar v : r.value) {
                            if (v != 0) {
                                b = v;
                                break;
                            }
                        }
                        value = hexByte(b);
                    } else if (r.valueLength == 4) {
                        // Four bytes give eight digits, e.g. 01 02 a0 ff as "0102a0ff", the form
                        // readKeyEdit reads back.
                        for (uchar v : r.value)
                            value += hexByte(v);
                    }
                    // Any other valueLength leaves value empty, so the entry is dropped as not
                    // sendable on the next read.
                    edit.setAttribute(QStringLiteral("Value"), value);
                    edit.setAttribute(QStringLiteral("Lang"), int(r.Lang));
                } else if (r.type != Attrib_Group) {
                    edit.setAttribute(QStringLiteral("Value"), QStringLiteral("NULL"));
                }
                level.appendChild(edit);
            }
        }
        root.appendChild(level);
    }
    doc.appendChild(root);
    const bool ok = saveDomToFile(path, doc);
    // A failed save is logged with the path and reported as false.
    if (!ok)
        writeLog(QStringLiteral("Key configuration not saved: ") + logValue(path));
    return ok;
}
