/*
 * Stores each macro as a JSON file "<name>.bin" in a macro folder. The file holds an outer object
 * keyed by the macro's name, whose inner object holds the time, the byte count, the bytes as
 * "0x.." text and the run settings. The folder comes from the constructor or, when none was given,
 * from the current product on the GUI thread. Every read goes through readMacroObject, which
 * refuses files that fail to load or parse or lack the named object, and run counts read back are
 * held to 1..99. renameMacroFile rewrites the name prefix in the bytes, writes the new file and
 * only then removes the old one.
 */
#include "QJsonConfing.h"

#include "base/CommonHelpers.h"
#include "base/CurrentProduct.h"
#include "ProductFileNames.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

// Suffix of every macro file; ProductFileNames builds paths with it and strips it off.
const QString kSuffix = QStringLiteral(".bin");

// The macro's inner object, or an empty optional-like result through `ok`.
QJsonObject readMacroObject(const QString &path, const QString &key, bool *ok)
{
    *ok = false;
    // filePathInFolder gives an empty path for a refused name, and that path is refused here
    // without a log.
    if (path.isEmpty())
        return QJsonObject();
    QByteArray bytes;
    QString why;
    if (!readDataFile(path, bytes, &why)) {
        writeLog(QStringLiteral("%1: refused, %2").arg(logValue(path), why));
        return QJsonObject();
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        writeLog(QStringLiteral("%1: refused, not well-formed JSON at offset %2: %3")
                     .arg(logValue(path), QString::number(error.offset), error.errorString()));
        return QJsonObject();
    }
    const QJsonValue value = doc.object().value(key);
    if (!doc.isObject() || !value.isObject()) {
        writeLog(QStringLiteral("%1: refused, it holds no macro named \"%2\"").arg(logValue(path), logValue(key)));
        return QJsonObject();
    }
    *ok = true;
    return value.toObject();
}

int intOf(const QJsonObject &object, const QString &key)
{
    const QJsonValue v = object.value(key);
    // A string, a missing key or any other non-number reads as 0.
    return v.isDouble() ? v.toInt() : 0;
}

// The repeat count goes to the keyboard in one byte, and the editor writes 1 to 99. A count
// outside that (a damaged or hand-made file) would reach the keyboard cut to its low byte, or as
// zero, which makes the key run its macro no time at all: it is held to the nearest count the
// editor could have written.
constexpr int MinRunCount = 1;
constexpr int MaxRunCount = 99;

int runCountOf(const QJsonObject &object)
{
    // For example 0 or a missing count gives 1, and 300 gives 99.
    return qBound(MinRunCount, intOf(object, QStringLiteral("RunOne")), MaxRunCount);
}

} // namespace

QJsonConfing::QJsonConfing(QObject *parent)
    : QObject(parent)
{
}

QJsonConfing::QJsonConfing(const QString &macroFolder, QObject *parent)
    : QObject(parent)
    , m_folder(macroFolder)
{
}

QString QJsonConfing::macroDirPath() const
{
    if (!m_folder.isEmpty())
        return m_folder;
    // Only the GUI thread knows the open product; a report thread must pass its folder in.
    const QString product = productFolderPath(currentProductName());
    // Empty when no product folder is known.
    if (product.isEmpty())
        return QString();
    return product + QStringLiteral("/moidefConfig");
}

bool QJsonConfing::macroFileExists(const QString &name) const
{
    const QString path = ProductFileNames::filePathInFolder(macroDirPath(), name, kSuffix);
    // Only a regular file counts; a folder with the name does not.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

bool QJsonConfing::writeMacroFile(const QString &name, const QString &mdfdata, int runWay, int runOne)
{
    const QString folder = macroDirPath();
    const QString path = ProductFileNames::filePathInFolder(folder, name, kSuffix);
    if (path.isEmpty()) {
        writeLog(QStringLiteral("Macro not saved, refused name: ") + logValue(name));
        return false;
    }
    // Creates the folder and its parents when needed.
    if (!QDir().mkpath(folder))
        return false;

    QJsonObject inner;
    inner.insert(QStringLiteral("Time"), macroTimeStamp());
    // Counts the "0x" markers: "0x0a0x1f" splits into 3 parts, which gives 2 bytes.
    inner.insert(QStringLiteral("buffsize"), mdfdata.split(QStringLiteral("0x")).size() - 1);
    inner.insert(QStringLiteral("mdfdata"), mdfdata);
    inner.insert(QStringLiteral("RunWay"), runWay);
    inner.insert(QStringLiteral("RunOne"), runOne);
    QJsonObject outer;
    outer.insert(name, inner);

    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the previous macro in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = QJsonDocument(outer).toJson(QJsonDocument::Indented);
    // A short write is cancelled, so nothing replaces the file.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QVector<uchar> QJsonConfing::readMacroFile(const QString &name, int *runWay, int *runOne) const
{
    // Delegates to the static form, which needs no GUI thread when it is given a folder.
    return readMacroFile(macroDirPath(), name, runWay, runOne);
}

QVector<uchar> QJsonConfing::readMacroFile(const QString &folder, const QString &name, int *runWay,
                                           int *runOne)
{
    bool ok = false;
    const QJsonObject object =
        readMacroObject(ProductFileNames::filePathInFolder(folder, name, kSuffix), name, &ok);
    if (!ok)
        return QVector<uchar>();
    // Null out-pointers are skipped, and on failure neither is written.
    if (runWay)
        *runWay = intOf(object, QStringLiteral("RunWay"));
    if (runOne)
        *runOne = runCountOf(object);
    return decodeMdfData(object.value(QStringLiteral("mdfdata")).toString());
}

void QJsonConfing::readMacroRunMode(const QString &path, int *runWay, int *runOne)
{
    // The key is the file name without ".bin", the name under which writeMacroFile stored the
    // object.
    const QString key = ProductFileNames::stripSuffix(QFileInfo(path).fileName(), kSuffix);
    bool ok = false;
    const QJsonObject object = readMacroObject(path, key, &ok);
    if (!ok)
        return;
    if (runWay)
        *runWay = intOf(object, QStringLiteral("RunWay"));
    if (runOne)
        *runOne = runCountOf(object);
}

bool QJsonConfing::renameMacroFile(const QString &oldName, const QString &newName)
{
    const QString folder = macroDirPath();
    const QString oldPath = ProductFileNames::filePathInFolder(folder, oldName, kSuffix);
    const QString newPath = ProductFileNames::filePathInFolder(folder, newName, kSuffix);
    // Refuses a name that ProductFileNames rejects, an unchanged name, and a target that already
    // exists, so no other macro is overwritten.
    if (oldPath.isEmpty() || newPath.isEmpty() || oldName == newName || QFileInfo::exists(newPath))
        return false;

    bool ok = false;
    const QJsonObject object = readMacroObject(oldPath, oldName, &ok);
    if (!ok)
        return false;
    const QVector<uchar> bytes = decodeMdfData(object.value(QStringLiteral("mdfdata")).toString());
    // The buffer starts with the name's length byte and the name; a buffer shorter than that is
    // damaged, and cutting it would drop bytes of the steps.
    if (bytes.isEmpty() || bytes.size() < 1 + int(bytes.at(0)))
        return false;

    // The new name's UTF-8 byte count goes into the first byte.
    const QByteArray nameBytes = newName.toUtf8();
    QVector<uchar> renamed;
    renamed.reserve(bytes.size() - bytes.at(0) + nameBytes.size());
    renamed.append(uchar(nameBytes.size()));
    for (const char c : nameBytes)
        renamed.append(uchar(c));
    for (int i = 1 + bytes.at(0); i < bytes.size(); ++i)
        renamed.append(bytes.at(i));

    // The run settings are carried over from the old file.
    if (!writeMacroFile(newName, encodeMdfData(renamed), intOf(object, QStringLiteral("RunWay")),
                        intOf(object, QStringLiteral("RunOne"))))
        return false;
    // The new file is confirmed on disk before the old one is removed, so a failure leaves at
    // least one copy.
    if (!QFileInfo(newPath).isFile())
        return false;
    return QFile::remove(oldPath);
}

QStringList QJsonConfing::macroFileNames(bool baseNames) const
{
    // Lists the files with suffix "bin" in the folder; with baseNames, ".bin" is stripped from
    // each.
    QStringList names = ProductFileNames::listFolderFiles(macroDirPath(), QStringLiteral("bin"));
    if (baseNames) {
        for (QString &n : names)
            n = ProductFileNames::stripSuffix(n, kSuffix);
    }
    return names;
}

QString QJsonConfing::macroTimeStamp()
{
    // Local time, with two spaces between date and time.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd  hh-mm-ss"));
}

QString QJsonConfing::encodeMdfData(const QVector<uchar> &bytes)
{
    QString text;
    // Four characters per byte.
    text.reserve(bytes.size() * 4);
    for (const uchar b : bytes)
        text += QStringLiteral("0x%1").arg(uint(b), 2, 16, QLatin1Char('0'));
    return text;
}

QVector<uchar> QJsonConfing::decodeMdfData(const QString &mdfdata)
{
    QVector<uchar> bytes;
    // Splits at the "0x" markers and drops empty pieces. A piece that is not hex becomes 0, and a
    // piece with more than two digits keeps only its low byte: "0x0a0x1ff" gives 0a ff.
    const QStringList parts = mdfdata.split(QStringLiteral("0x"), Qt::SkipEmptyParts);
    bytes.reserve(parts.size());
    for (const QString &part : parts) {
        bool ok = false;
        const qulonglong value = part.toULongLong(&ok, 16);
        bytes.append(ok ? uchar(value & 0xff) : uchar(0));
    }
    return bytes;
}
