/*
 * Parses `DpiEditModel` documents into a DpiConfigRecord and keeps the last record parsed as the
 * process-wide current one, guarded by a mutex. loadDpiConfig turns a product folder name into its
 * file path, clears the current record first and then parses. parseDpiConfig fills a new record
 * from one element per setting and only then publishes it. Readers take the record through
 * currentDpiConfig as a shared pointer, so a replaced record lives on while a holder keeps it.
 */
#include "QDpiConfigMange.h"

#include "base/CommonHelpers.h"
#include "ProductFileNames.h"

#include <QDomDocument>
#include <QDomElement>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

namespace {

// Function-local statics are created on first use, and C++ makes that initialisation thread-safe.
QMutex &cacheMutex()
{
    static QMutex mutex;
    return mutex;
}

// Read and written only while cacheMutex is held.
QSharedPointer<DpiConfigRecord> &current()
{
    static QSharedPointer<DpiConfigRecord> record;
    return record;
}

void setCurrent(const QSharedPointer<DpiConfigRecord> &record)
{
    QMutexLocker lock(&cacheMutex());
    current() = record;
}

int number(const QDomElement &e, const char *name)
{
    // A missing attribute also reads as 0.
    return e.attribute(QLatin1String(name)).toInt(); // not a number: 0
}

// An offset into the mouse's configuration report. The users add a level's or a byte's position to
// it; an offset far past any report would overflow there, so it reads as "no such setting".
int offset(const QDomElement &e, const char *name, const QString &path)
{
    // Accepts -1 to 0xFFFF; -1 is the "no such setting" marker and passes unchanged, while for
    // example 70000 is logged and becomes -1.
    const int v = number(e, name);
    if (v >= -1 && v <= 0xFFFF)
        return v;
    writeLog(QStringLiteral("DPI description %1: %2 %3 of %4 lies outside any report, ignored")
                 .arg(logValue(path), QLatin1String(name), QString::number(v), e.tagName()));
    return -1;
}

QVector<QString> entries(const QString &text)
{
    // Empty parts are kept: "a||b" gives three entries, and "" gives one empty entry.
    return text.split(QLatin1Char('|')).toVector();
}

QVector<int> numbers(const QString &text)
{
    QVector<int> values;
    // Each part goes through toInt: "400|x|800" gives 400, 0, 800.
    for (const QString &part : text.split(QLatin1Char('|')))
        values.append(part.toInt());
    return values;
}

} // namespace

QDpiConfigMange::QDpiConfigMange(QObject *parent)
    : QObject(parent)
{
}

QSharedPointer<DpiConfigRecord> QDpiConfigMange::currentDpiConfig()
{
    QMutexLocker lock(&cacheMutex());
    return current();
}

QSharedPointer<DpiConfigRecord> QDpiConfigMange::loadDpiConfig(const QString &product)
{
    // An empty name reads nothing and leaves the current record as it is.
    if (product.isEmpty())
        return currentDpiConfig();
    // Cleared before the name check and the parse, so a refused name or a failed parse leaves no
    // current record.
    setCurrent(QSharedPointer<DpiConfigRecord>());
    if (!ProductFileNames::isValidName(product)) {
        writeLog(QStringLiteral("DPI description not loaded, refused product name: ") + logValue(product));
        return QSharedPointer<DpiConfigRecord>();
    }
    return parseDpiConfig(
        QStringLiteral("%1/Products/%2/DpiEditConfig.xml").arg(appDirPath(), product));
}

QSharedPointer<DpiConfigRecord> QDpiConfigMange::parseDpiConfig(const QString &path)
{
    QDomDocument doc;
    if (!loadDataDocument(path, QStringLiteral("DpiEditModel"), doc))
        return QSharedPointer<DpiConfigRecord>();
    const QDomElement root = doc.documentElement();

    // Fields that no element sets keep DpiConfigRecord's defaults.
    auto record = QSharedPointer<DpiConfigRecord>::create();
    // A repeated element overwrites the fields set by an earlier one.
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        if (tag == QLatin1String("MouseSensor")) {
            record->sensorAddress = offset(e, "Address", path);
            record->sensorData = e.attribute(QStringLiteral("data"));
        } else if (tag == QLatin1String("MouseRORs")) {
            record->reportRateAddress = offset(e, "Address", path);
            record->reportRates = entries(e.attribute(QStringLiteral("data")));
        } else if (tag == QLatin1String("MouseLod")) {
            record->liftAddress = offset(e, "Address", path);
            const QString data = e.attribute(QStringLiteral("data"));
            // "null" data marks the lift setting as absent, overriding the Address just read.
            if (data == QLatin1String("null"))
                record->liftAddress = -1;
            else
                record->liftHeights = entries(data);
        } else if (tag == QLatin1String("MouseDPis")) {
            record->dpiValues = numbers(e.attribute(QStringLiteral("Values")));
            record->dpiMidValues = numbers(e.attribute(QStringLiteral("MidValues")));
            record->dpiMaxValue = number(e, "MaxValue");
        } else if (tag == QLatin1String("MouseDPisAddress")) {
            record->dpiXAddress = offset(e, "Xs", path);
            record->dpiYAddress = offset(e, "Ys", path);
            record->dpiColorAddress = offset(e, "Colors", path);
            record->currentDpiAddress = offset(e, "CurrntDpi", path);
        } else if (tag == QLatin1String("WheelSpeed")) {
            record->wheelSpeedEnabled = number(e, "OPen") != 0;
        }
    }
    // Published only after every field is set, so other threads never see a half-filled record.
    setCurrent(record);
    return record;
}
