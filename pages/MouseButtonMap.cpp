/*
 * Turns leader-line records into what the button page writes to the mouse and what it keeps in the
 * settings file. assignedTitle accepts a record only when its code passes isSendableCode, and
 * looks its title up in the language table. build folds the page's lines into an address-to-code
 * map plus a list of macro names, and macroCode gives each macro line the entry for its macro's
 * index. sharedAddress finds two lines that would collide in that map. The store functions come in
 * matched pairs that write and read back a line's settings key and value.
 */
#include "MouseButtonMap.h"

#include "base/CommonHelpers.h"
#include "base/QXM_Process.h"
#include "device/files/QBackLineMange.h"

#include <QSet>

#include <cctype>

namespace MouseButtonMap {

bool isSendableCode(const QString &code)
{
    // What the button map takes faithfully: up to eight hexadecimal digits, "0x" allowed. Other
    // text would reach the mouse as zeros (the button switched off) or cut short.
    QString digits = code;
    // Every "0x" anywhere in the text is removed. For example, "0x00FF00FF" leaves eight digits
    // and passes, while "0x123456789" leaves nine and fails.
    digits.remove(QStringLiteral("0x"));
    digits.remove(QStringLiteral("0X"));
    if (digits.isEmpty() || digits.size() > 8)
        return false;
    for (const QChar c : qAsConst(digits)) {
        // A non-ASCII character is tested as 0, which isxdigit rejects, so a full-width digit
        // fails.
        if (!isxdigit(c.unicode() < 128 ? c.toLatin1() : 0))
            return false;
    }
    return true;
}

QString assignedTitle(const LeaderLineRecord &record, short *id)
{
    if (id)
        *id = 0;
    // A function named without a code it can send is no assignment: shown, the page would claim
    // a function the mouse never gets.
    if (record.reName.isEmpty())
        return QString();
    if (record.valueType != MACROITEM && !isSendableCode(record.reCode)) {
        writeLog(QStringLiteral("mouse button %1: assignment that cannot be sent, the default is shown: %2")
                     .arg(record.sendAddress)
                     .arg(logValue(record.reName + QStringLiteral(" ") + record.reCode)));
        return QString();
    }
    if (record.valueType == MACROITEM) {
        if (id)
            *id = 0;
        return record.reName;
    }
    short resolved = 0;
    // A function's name goes through the language table, which gives both the shown title and the
    // text id it resolved.
    const QString title = languageTableInstance()->codeByRef(record.reName, &resolved);
    if (id)
        *id = resolved;
    return title;
}

QString macroCode(int index)
{
    // Takes the low byte of index as two lowercase hex digits: index 3 gives "03010003" and index
    // 26 gives "0301001a".
    return QStringLiteral("030100%1").arg(index & 0xFF, 2, 16, QLatin1Char('0'));
}

ButtonMap build(const QVector<ButtonLine> &lines)
{
    ButtonMap map;
    // Macro lines are held for a second pass, so their entries overwrite code lines at the same
    // address.
    QVector<int> macroLines;
    for (int i = 0; i < lines.size(); ++i) {
        const ButtonLine &line = lines.at(i);
        if (line.valueType == MACROITEM) {
            macroLines.append(i);
            // Each distinct title is listed once, so lines naming the same macro share one index.
            if (!map.macros.contains(line.title))
                map.macros.append(line.title);
        } else if (line.valueType == CODITEM) {
            map.keys.insert(line.address, line.code);
        }
    }
    for (int i : qAsConst(macroLines)) {
        const ButtonLine &line = lines.at(i);
        // For example, macro "A" at 5, a code at 5 and macro "B" at 6 give macros ["A","B"] and
        // keys {5: "03010000", 6: "03010001"}.
        map.keys.insert(line.address, macroCode(map.macros.indexOf(line.title)));
    }
    return map;
}

bool sharedAddress(const QVector<ButtonLine> &lines, quint16 *address)
{
    QSet<quint16> seen;
    for (const ButtonLine &line : lines) {
        // Only the kinds of line that build puts in the map can collide.
        if (line.valueType != CODITEM && line.valueType != MACROITEM)
            continue;
        if (seen.contains(line.address)) {
            if (address)
                *address = line.address;
            return true;
        }
        seen.insert(line.address);
    }
    return false;
}

QString storeKey(const QRect &rect)
{
    return QStringLiteral("%1_%2_%3_%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

QStringList storeValue(const LeaderLineRecord &record)
{
    // "NULL" stands in for an empty field, so a stored value always has three non-empty parts for
    // applyStoreValue to split.
    const auto orNull = [](const QString &text) { return text.isEmpty() ? QStringLiteral("NULL") : text; };
    return {orNull(record.reName), orNull(record.reCode), QBackLineMange::lineValueTypeName(record.valueType)};
}

bool rectFromKey(const QString &key, QRect *rect)
{
    const QStringList parts = key.split(QLatin1Char('_'));
    if (parts.size() != 4)
        return false;
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts.at(i).toInt(&ok);
        if (!ok)
            return false;
    }
    if (rect)
        *rect = QRect(v[0], v[1], v[2], v[3]);
    return true;
}

QString storeKey(const QRect &rect, int line)
{
    return storeKey(rect) + QLatin1Char('_') + QString::number(line);
}

bool lineFromKey(const QString &key, QRect *rect, int *line)
{
    const int cut = key.lastIndexOf(QLatin1Char('_'));
    if (rectFromKey(key, rect)) {
        if (line)
            *line = -1;
        return true;
    }
    if (cut < 0)
        return false;
    bool ok = false;
    const int n = key.mid(cut + 1).toInt(&ok);
    // A negative line or a non-numeric tail rejects the key, and so does a front part that is not
    // four numbers.
    if (!ok || n < 0 || !rectFromKey(key.left(cut), rect))
        return false;
    if (line)
        *line = n;
    return true;
}

bool applyStoreValue(const QStringList &value, LeaderLineRecord *record)
{
    if (value.size() != 3 || !record)
        return false;
    const auto emptyIfNull = [](const QString &text) {
        // Only the exact text "NULL" reads back as empty, mirroring storeValue.
        return text == QLatin1String("NULL") ? QString() : text;
    };
    record->reName = emptyIfNull(value.at(0));
    record->reCode = emptyIfNull(value.at(1));
    record->valueType = QBackLineMange::lineValueTypeFromName(value.at(2));
    return true;
}

} // namespace MouseButtonMap
