/*
 * Reads and writes the leader-line layout file of a mouse's button-assignment picture.
 * readLineLayout walks the Backinfos root: it takes layer and picture names from their elements,
 * and one group of LeaderLineRecords from each Lines element, keyed by that element's levelMap
 * picture. writeLineLayout builds the same structure from LeaderLineLayoutInfo and
 * LeaderLineGroups and saves it. The name converters map each enum value to its stored word and
 * back; an unknown word falls back to the zero value, so a read-then-write keeps every known
 * value.
 */
#include "QBackLineMange.h"

#include "base/CommonHelpers.h"

#include <QDomDocument>
#include <QDomElement>
#include <QStringList>

namespace {

// Indexed by LineDirection. Entry 0 is empty, so NoDirection is written as an empty attribute and
// reads back as NoDirection.
const char *const kDirections[] = {"", "SLeft", "SRight", "SUp", "SDottom",
                                   "BLeft", "BRight", "BUp", "BDottom"};

// The file stores "NULL" for an unassigned function and emptyIfNull reverses it, so an empty
// reName survives a round trip; a caption that is literally "NULL" also reads back empty.
QString nullIfEmpty(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("NULL") : text;
}

QString emptyIfNull(const QString &text)
{
    return text == QLatin1String("NULL") ? QString() : text;
}

} // namespace

QBackLineMange::QBackLineMange(QObject *parent)
    : QObject(parent)
{
}

uchar QBackLineMange::lineSlopeFromName(const QString &name)
{
    // Any other word, a missing attribute included, gives Linelose.
    return name == QLatin1String("Linejust") ? Linejust : Linelose;
}

uchar QBackLineMange::lineDirectionFromName(const QString &name)
{
    // Case-sensitive linear search, so "sleft" gives NoDirection.
    for (uchar i = 1; i < sizeof(kDirections) / sizeof(kDirections[0]); ++i) {
        if (name == QLatin1String(kDirections[i]))
            return i;
    }
    return NoDirection;
}

uchar QBackLineMange::lineValueTypeFromName(const QString &name)
{
    return name == QLatin1String("MACROITEM") ? MACROITEM : CODITEM;
}

QString QBackLineMange::lineSlopeName(uchar slope)
{
    return slope == Linejust ? QStringLiteral("Linejust") : QStringLiteral("Linelose");
}

QString QBackLineMange::lineDirectionName(uchar direction)
{
    // Values past the table, such as 9, give an empty word, which reads back as NoDirection.
    if (direction >= sizeof(kDirections) / sizeof(kDirections[0]))
        return QString();
    return QLatin1String(kDirections[direction]);
}

QString QBackLineMange::lineValueTypeName(uchar type)
{
    return type == MACROITEM ? QStringLiteral("MACROITEM") : QStringLiteral("CODITEM");
}

QRect QBackLineMange::parseRect(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    int v[4] = {0, 0, 0, 0};
    // Missing parts stay 0 and extra parts are ignored: "10,20" gives QRect(10,20,0,0), and a
    // negative part fails toUInt and becomes 0.
    for (int i = 0; i < 4 && i < parts.size(); ++i) {
        bool ok = false;
        const uint n = parts.at(i).trimmed().toUInt(&ok);
        // No picture comes near this size; larger numbers made the edges computed from them
        // (position plus size) overflow.
        v[i] = ok && n <= MaxRectValue ? int(n) : 0;
    }
    return QRect(v[0], v[1], v[2], v[3]);
}

QMap<QString, QVector<LeaderLineRecord>> QBackLineMange::readLineLayout(const QString &path,
                                                                       QString *names,
                                                                       QString *images,
                                                                       QString *minImage)
{
    QMap<QString, QVector<LeaderLineRecord>> groups;
    QDomDocument doc;
    if (!loadDataDocument(path, QStringLiteral("Backinfos"), doc))
        return groups;
    const QDomElement root = doc.documentElement();

    // Unknown elements, including the Hint that writeLineLayout emits, are skipped.
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        // If such an element appears more than once, the last one sets the output.
        if (tag == QLatin1String("USer_Defined_Keylevel")) {
            if (names)
                *names = e.attribute(QStringLiteral("Names"));
        } else if (tag == QLatin1String("imageInfo")) {
            if (images)
                *images = e.attribute(QStringLiteral("Images"));
            if (minImage)
                *minImage = e.attribute(QStringLiteral("MinImage"));
        } else if (tag == QLatin1String("Lines")) {
            // The key stays empty when Lines has no levelMap; a later levelMap in the same element
            // replaces an earlier one, and it applies to the whole group wherever it stands.
            QString key;
            QVector<LeaderLineRecord> lines;
            for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
                if (c.tagName() == QLatin1String("levelMap")) {
                    key = c.attribute(QStringLiteral("image"));
                } else if (c.tagName() == QLatin1String("SubLine")) {
                    bool ok = false;
                    const int address = c.attribute(QStringLiteral("SendAdderss")).toInt(&ok);
                    // A missing or non-numeric address leaves ok false and reads as 0 below; only
                    // a number outside the 16-bit range of sendAddress drops the line.
                    if (ok && (address < 0 || address > 0xffff)) {
                        writeLog(logValue(path) + QStringLiteral(": leader line skipped, SendAdderss out of range: ")
                                 + c.attribute(QStringLiteral("SendAdderss")));
                        continue;
                    }
                    LeaderLineRecord r;
                    r.rect = parseRect(c.attribute(QStringLiteral("Rect")));
                    r.defaultText = c.attribute(QStringLiteral("DefaultText"));
                    r.defaultCode = c.attribute(QStringLiteral("DefaultCode"));
                    r.slope = lineSlopeFromName(c.attribute(QStringLiteral("Slope")));
                    r.direction = lineDirectionFromName(c.attribute(QStringLiteral("Direction")));
                    r.sendAddress = ok ? quint16(address) : 0;
                    // Any non-zero number means changeable; a non-numeric value reads as 0.
                    r.change = c.attribute(QStringLiteral("Change")).toUInt() != 0;
                    r.reName = emptyIfNull(c.attribute(QStringLiteral("ReName")));
                    r.reCode = emptyIfNull(c.attribute(QStringLiteral("Recode")));
                    r.valueType = lineValueTypeFromName(c.attribute(QStringLiteral("ValueTyp")));
                    lines.append(r);
                }
            }
            // insert replaces, so when two Lines elements name one picture, only the later group
            // is kept.
            groups.insert(key, lines);
        }
    }
    return groups;
}

bool QBackLineMange::writeLineLayout(const QString &path, const LeaderLineLayoutInfo &info,
                                     const QVector<LeaderLineGroup> &groups)
{
    QDomDocument doc;
    // Added first, so the saved file opens with the XML declaration naming UTF-8.
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"),
                                                    QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement root = doc.createElement(QStringLiteral("Backinfos"));

    QDomElement hint = doc.createElement(QStringLiteral("Hint"));
    // Written as attributes of Hint, each pairing a stored word with a caption for people who edit
    // the file; readLineLayout ignores the element.
    const char *const hints[][2] = {
        {"SLeft", "1左直线"},  {"SRight", "2右直线"},   {"SUp", "3上直线"},     {"SDottom", "4下直线"},
        {"BLeft", "5左拐线"},  {"BRight", "6右拐线"},   {"BUp", "7上拐线"},     {"BDottom", "8下拐线"},
        {"Linelose", "0负极"}, {"Linejust", "1正极"},   {"Change", "允许修改"}, {"ReName", "修改后键名"},
        {"Recode", "修改后代码"}, {"ValueTyp", "值类型"}, {"CODITEM", "0常用命令"}, {"MACROITEM", "1宏文件"},
    };
    for (const auto &h : hints)
        hint.setAttribute(QString::fromUtf8(h[0]), QString::fromUtf8(h[1]));
    root.appendChild(hint);

    QDomElement levels = doc.createElement(QStringLiteral("USer_Defined_Keylevel"));
    levels.setAttribute(QStringLiteral("Names"), info.names);
    root.appendChild(levels);
    QDomElement imageInfo = doc.createElement(QStringLiteral("imageInfo"));
    imageInfo.setAttribute(QStringLiteral("Images"), info.images);
    imageInfo.setAttribute(QStringLiteral("MinImage"), info.minImage);
    // split keeps empty parts, so an empty images string still gives a Count of 1.
    imageInfo.setAttribute(QStringLiteral("Count"), info.images.split(QLatin1Char('|')).size());
    root.appendChild(imageInfo);

    for (const LeaderLineGroup &g : groups) {
        QDomElement lines = doc.createElement(QStringLiteral("Lines"));
        QDomElement levelMap = doc.createElement(QStringLiteral("levelMap"));
        levelMap.setAttribute(QStringLiteral("image"), g.image);
        lines.appendChild(levelMap);
        for (const LeaderLineRecord &r : g.lines) {
            QDomElement line = doc.createElement(QStringLiteral("SubLine"));
            // Written as x,y,width,height, the order parseRect reads back.
            line.setAttribute(QStringLiteral("Rect"), QStringLiteral("%1,%2,%3,%4")
                                                          .arg(r.rect.x())
                                                          .arg(r.rect.y())
                                                          .arg(r.rect.width())
                                                          .arg(r.rect.height()));
            line.setAttribute(QStringLiteral("DefaultText"), r.defaultText);
            line.setAttribute(QStringLiteral("DefaultCode"), r.defaultCode);
            line.setAttribute(QStringLiteral("Slope"), lineSlopeName(r.slope));
            line.setAttribute(QStringLiteral("Direction"), lineDirectionName(r.direction));
            line.setAttribute(QStringLiteral("SendAdderss"), uint(r.sendAddress));
            line.setAttribute(QStringLiteral("Change"), r.change ? 1 : 0);
            line.setAttribute(QStringLiteral("ReName"), nullIfEmpty(r.reName));
            line.setAttribute(QStringLiteral("Recode"), nullIfEmpty(r.reCode));
            line.setAttribute(QStringLiteral("ValueTyp"), lineValueTypeName(r.valueType));
            lines.appendChild(line);
        }
        root.appendChild(lines);
    }
    // The root goes in after the declaration, so the header stays first in the output.
    doc.appendChild(root);
    const bool ok = saveDomToFile(path, doc);
    if (!ok)
        writeLog(QStringLiteral("Leader-line layout not saved: ") + logValue(path));
    return ok;
}
