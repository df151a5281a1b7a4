/*
 * Reads a mouse lighting description XML into per-mode records and LED zone lists, filling the
 * caller's outputs as matching elements turn up. Only the root's direct children are looked at:
 * the picture, test and direction elements each set one output, each LightInfo element yields
 * modes, and each Moudels element yields one zone list. Inside LightInfo, the per-mode lists are
 * strings of '@'-separated entries matched to the names list by position, and each entry holds its
 * value after a '|'. Malformed modes and zones are logged and skipped while the rest of the file
 * is still read.
 */
#include "QMouseLightInfoXml.h"

#include "base/CommonHelpers.h"

#include <QDomDocument>
#include <QDomElement>
#include <QStringList>

#include <algorithm>

namespace {

// No mouse report is longer than 16 bits can count.
constexpr int MaxModeAddress = 0xFFFF;

// Base-10 parse of the trimmed text; anything toInt rejects, such as "0x10" or "", gives 0, so a
// bad attribute reads as zero instead of failing.
int decimal(const QString &text)
{
    return text.trimmed().toInt(); // empty or unreadable: 0
}

// The value field of a per-mode entry "id|value" with every "0x" removed; false when the entry has
// no "|".
bool entryValue(const QStringList &entries, int j, QString &value)
{
    // Entries are taken by position j, so a list shorter than the names list counts as missing
    // this mode's entry.
    if (j >= entries.size())
        return false;
    const QString &entry = entries.at(j);
    const int bar = entry.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return false;
    // Everything after the first '|' is kept with each "0x" dropped: "3|0x1A" gives "1A", which
    // callers then parse in the base they choose.
    value = entry.mid(bar + 1).remove(QStringLiteral("0x"));
    return true;
}

QVector<int> numbers(const QString &text)
{
    QVector<int> out;
    // Empty parts are kept and read as 0, so "10,,30,40" gives the four numbers 10, 0, 30, 40 and
    // the count still matches the text's commas.
    for (const QString &part : text.split(QLatin1Char(','), Qt::KeepEmptyParts))
        out.append(decimal(part));
    return out;
}

} // namespace

QMouseLightInfoXml::QMouseLightInfoXml(QObject *parent)
    : QObject(parent)
{
}

int QMouseLightInfoXml::editCode(const QString &token)
{
    // The code is the token's position in this array, EDIT_N being 0 and EDIT_D 6; matching is
    // exact and case-sensitive.
    static const char *const tokens[] = {"EDIT_N", "EDIT_L", "EDIT_S", "EDIT_C", "EDIT_M", "EDIT_A", "EDIT_D"};
    for (int i = 0; i < 7; ++i)
        if (token == QLatin1String(tokens[i]))
            return i;
    return -1;
}

QMap<int, MouseLightModeRecord> QMouseLightInfoXml::readLightModelConfig(const QString &path, QString &imageName,
                                                                       QMap<int, QVector<MouseLedZone>> &zoneLists,
                                                                       qint16 &currentAddress, uchar &currentValue,
                                                                       bool &pageOpen, bool &testMode,
                                                                       QString &directionConfig)
{
    QMap<int, MouseLightModeRecord> modes;
    QDomDocument doc;
    // On failure the empty map is returned before any output parameter is assigned.
    if (!loadDataDocument(path, QStringLiteral("LightModel"), doc))
        return modes;
    const QDomElement root = doc.documentElement();

    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        if (tag == QLatin1String("image")) {
            if (e.hasAttribute(QStringLiteral("data")))
                imageName = e.attribute(QStringLiteral("data"));
        } else if (tag == QLatin1String("TestModel")) {
            if (e.hasAttribute(QStringLiteral("Test")))
                testMode = decimal(e.attribute(QStringLiteral("Test"))) != 0;
        } else if (tag == QLatin1String("DirectionConfig")) {
            if (e.hasAttribute(QStringLiteral("Coonfig")))
                directionConfig = e.attribute(QStringLiteral("Coonfig"));
        } else if (tag == QLatin1String("LightInfo")) {
            // Lists keyed by child tag; a repeated tag keeps its last datas, and a child with no
            // datas attribute stores an empty string, which below counts as a list the file lacks.
            QMap<QString, QString> lists;
            for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
                const QString name = c.tagName();
                if (name == QLatin1String("Current")) {
                    if (c.hasAttribute(QStringLiteral("Address")))
                        currentAddress = qint16(decimal(c.attribute(QStringLiteral("Address"))));
                    if (c.hasAttribute(QStringLiteral("value")))
                        currentValue = uchar(decimal(c.attribute(QStringLiteral("value"))));
                } else if (name == QLatin1String("Page")) {
                    if (c.hasAttribute(QStringLiteral("Open")))
                        pageOpen = decimal(c.attribute(QStringLiteral("Open"))) != 0;
                } else {
                    lists.insert(name, c.attribute(QStringLiteral("datas")));
                }
            }
            const QString namesText = lists.value(QStringLiteral("LightNames"));
            // Without a names list this LightInfo adds no modes, although Current and Page above
            // have already set their outputs.
            if (namesText.isEmpty())
                continue;
            const QStringList names = namesText.split(QLatin1Char('|'), Qt::KeepEmptyParts);
            // Edit entries are paired with names by position; each is an id followed by
            // '|'-separated tokens.
            const QStringList edits = lists.value(QStringLiteral("EditAttribute")).split(QLatin1Char('@'), Qt::KeepEmptyParts);
            const char *const valueLists[] = {"MemAddress", "MemValue", "luminositys", "speeds", "Direction"};
            QVector<QStringList> values;
            QVector<bool> present;
            for (const char *name : valueLists) {
                const QString text = lists.value(QLatin1String(name));
                present.append(!text.isEmpty());
                values.append(text.split(QLatin1Char('@'), Qt::KeepEmptyParts));
            }
            for (int j = 0; j < names.size(); ++j) {
                MouseLightModeRecord record;
                // A later name with the same id replaces the earlier mode at the insert below.
                const int id = decimal(names.at(j));
                if (j < edits.size()) {
                    const QStringList fields = edits.at(j).split(QLatin1Char('|'), Qt::KeepEmptyParts);
                    // The edit entry is used only when its first field is this mode's id; split
                    // always yields at least one field, so first() has something to read. The id
                    // field is no token and editCode skips it: "3|EDIT_L|EDIT_S" gives codes 1 and
                    // 2.
                    if (decimal(fields.first()) == id) {
                        for (const QString &field : fields) {
                            const int code = editCode(field);
                            if (code >= 0)
                                record.editAttributes.append(quint8(code));
                        }
                    }
                }
                // A list the file lacks reads as zeros; a present one must hold the mode's entry.
                QString v[5];
                bool complete = true;
                for (int k = 0; k < 5; ++k) {
                    // Every missing entry is logged before the mode is dropped, so one log line
                    // appears per list that lacks it.
                    if (present.at(k) && !entryValue(values.at(k), j, v[k])) {
                        writeLog(QStringLiteral("light description %1: mode %2 has no %3 entry, left out")
                                     .arg(path, QString::number(id), QLatin1String(valueLists[k])));
                        complete = false;
                    }
                }
                if (!complete)
                    continue;
                record.memAddress = v[0].toInt(); // decimal, although the file writes "0x"
                // The page reads and writes the byte after the mode's byte too: an offset far past
                // any report would overflow there, so the mode has no byte of its own.
                if (record.memAddress > MaxModeAddress) {
                    writeLog(QStringLiteral("light description %1: mode %2 has a MemAddress outside any report, its byte ignored: %3")
                                 .arg(path, QString::number(id), logValue(v[0])));
                    record.memAddress = -1;
                }
                // These four are parsed as hex once "0x" is stripped, so "1A" is 26; text the
                // parse rejects, and the empty value of an absent list, gives 0.
                record.memValue = v[1].toUInt(nullptr, 16);
                record.luminosity = quint8(v[2].toUInt(nullptr, 16));
                record.speed = qint16(v[3].toInt(nullptr, 16));
                record.direction = quint8(v[4].toInt(nullptr, 16));
                modes.insert(id, record);
            }
        } else if (tag == QLatin1String("Moudels")) {
            // Zones are gathered wherever MoudelName stands among the children; when several
            // appear, the last one sets the id.
            QVector<MouseLedZone> zones;
            bool named = false;
            int id = 0;
            for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
                if (c.tagName() == QLatin1String("MoudelName")) {
                    named = true;
                    id = decimal(c.attribute(QStringLiteral("data")));
                } else if (c.tagName() == QLatin1String("Moudel")) {
                    const QVector<int> rect = numbers(c.attribute(QStringLiteral("Rect")));
                    const QVector<int> colour = numbers(c.attribute(QStringLiteral("Colose")));
                    // Only the first four Rect numbers and the first three Colose numbers are
                    // used; extra ones are ignored.
                    if (rect.size() < 4 || colour.size() < 3) {
                        writeLog(QStringLiteral("light description %1: a zone with a short Rect or Colose, left out").arg(path));
                        continue;
                    }
                    // The zone is drawn in widget coordinates: its edges are added up there, and
                    // a value far past any widget would overflow.
                    const auto fits = [](int v) { return v >= -32768 && v <= 32767; };
                    if (!std::all_of(rect.begin(), rect.begin() + 4, fits)) {
                        writeLog(QStringLiteral("light description %1: a zone with a Rect out of range, left out").arg(path));
                        continue;
                    }
                    MouseLedZone zone;
                    zone.rect = QRect(rect.at(0), rect.at(1), rect.at(2), rect.at(3));
                    // Channels are clamped, not rejected: "300,-5,128" gives 255, 0, 128.
                    zone.colour = QColor(qBound(0, colour.at(0), 255), qBound(0, colour.at(1), 255),
                                         qBound(0, colour.at(2), 255));
                    zone.multiColour = decimal(c.attribute(QStringLiteral("MColos"))) != 0;
                    // Decimal only; a missing or unreadable memAdder gives 0.
                    zone.memAdder = c.attribute(QStringLiteral("memAdder")).trimmed().toUInt();
                    zones.append(zone);
                }
            }
            if (!named) {
                writeLog(QStringLiteral("light description %1: zones without MoudelName, left out").arg(path));
                continue;
            }
            // A later Moudels element with the same id replaces the earlier list.
            zoneLists.insert(id, zones);
        }
    }
    return modes;
}
