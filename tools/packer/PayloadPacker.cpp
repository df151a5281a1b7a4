/*
 * Builds the installer file by turning a folder tree into entries, zipping them in memory and
 * writing them after the installer program. packInstaller drives the path: it reads the program,
 * calls entriesOfFolder and then makeZip, and writes the program, eight zero bytes, the ZIP and
 * trailerBytes. It then reads the output back through the installer's own trailer reader and
 * FileSliceDevice, and deletes the output if anything differs. installerBytes builds the same
 * layout in memory. Every failure goes through setError, which fills the optional message and
 * returns false, so callers can return its result directly.
 */
#include "PayloadPacker.h"

#include "FileSliceDevice.h"
#include "PayloadTrailer.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <zlib.h>

namespace PayloadPacker {

// Lets each failure path be a single return statement: the message is written only when the caller
// passed somewhere to put it, and the result is always false.
static bool setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Builds the archive straight into zip through a QBuffer over it, so no temporary file is
// involved. Entries go in in the order given, and the first failure returns at once with its
// message.
bool makeZip(const QList<ZipEntry> &entries, QByteArray &zip, QString *error)
{
    zip.clear();
    QBuffer buffer(&zip);
    QuaZip archive(&buffer);
    // Stores names as UTF-8 so that names outside ASCII survive.
    archive.setUtf8Enabled(true);
    if (!archive.open(QuaZip::mdCreate))
        return setError(error, QStringLiteral("cannot create the archive (%1)").arg(archive.getZipError()));
    // A fixed time keeps the payload the same from one build to the next.
    const QDateTime stamp(QDate(2020, 1, 1), QTime(0, 0));
    for (const ZipEntry &entry : entries) {
        QuaZipNewInfo info(entry.name);
        // Every entry gets the same fixed stamp, and the permissions become the entry's Unix mode.
        info.dateTime = stamp;
        info.setPermissions(entry.permissions);
        // A trailing slash marks a folder, which is how entriesOfFolder names them.
        const bool isDir = entry.name.endsWith(QLatin1Char('/'));
        QuaZipFile file(&archive);
        // No password is used. Folders are opened with method and level 0 and hold no data; files
        // are deflated at the best compression level.
        if (!file.open(QIODevice::WriteOnly, info, nullptr, 0, isDir ? 0 : Z_DEFLATED,
                       isDir ? 0 : Z_BEST_COMPRESSION))
            return setError(error, QStringLiteral("cannot add %1 (%2)").arg(entry.name).arg(file.getZipError()));
        // A short write counts as a failure. Folder entries write nothing.
        if (!isDir && file.write(entry.data) != entry.data.size())
            return setError(error, QStringLiteral("cannot write %1").arg(entry.name));
        file.close();
        // Errors from finishing the entry only show up after close, so they are checked here as
        // well.
        if (file.getZipError() != 0)
            return setError(error, QStringLiteral("cannot close %1").arg(entry.name));
    }
    // Closing writes the archive's central directory; zip holds a complete archive only after this
    // step succeeds.
    archive.close();
    if (archive.getZipError() != 0)
        return setError(error, QStringLiteral("cannot finish the archive (%1)").arg(archive.getZipError()));
    return true;
}

// Collects every file and folder under folder, hidden and system entries included, with names
// relative to it. Any symbolic link fails the whole call.
bool entriesOfFolder(const QString &folder, QList<ZipEntry> &entries, QString *error)
{
    entries.clear();
    // Both absolute: QDir hands a relative path back unchanged as "relative" to a relative folder,
    // and a folder named "payload" would put every entry under "payload/".
    const QString base = QFileInfo(folder).absoluteFilePath();
    const QDir root(base);
    QStringList paths;
    QDirIterator it(base, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next();
    // Sorting the full paths gives the same order on every run. A folder's path is a prefix of its
    // contents' paths, so the folder sorts first: "a/b" comes before "a/b.txt", which comes before
    // "a/b/c".
    paths.sort();
    for (const QString &path : qAsConst(paths)) {
        const QFileInfo info(path);
        // Checked before isDir because QFileInfo follows links, so a link to a folder would
        // otherwise be taken for a folder.
        if (info.isSymLink())
            return setError(error, QStringLiteral("%1 is a symbolic link").arg(path));
        ZipEntry entry;
        // For example, base /tmp/p and path /tmp/p/bin/app give bin/app.
        entry.name = root.relativeFilePath(path);
        entry.permissions = info.permissions();
        if (info.isDir()) {
            // The trailing slash is what makes makeZip store this entry as a folder.
            entry.name += QLatin1Char('/');
        } else {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return setError(error, QStringLiteral("cannot read %1").arg(path));
            // The whole file is read into memory, since the archive is built in memory as well.
            entry.data = file.readAll();
        }
        entries << entry;
    }
    return true;
}

// Writes little-endian whatever the host: byte i holds bits 8i to 8i+7, so 258 becomes 02 01 00 00
// 00 00 00 00. The cast to unsigned keeps the shifts well defined for negative values.
static void appendInt64(QByteArray &out, qint64 value)
{
    const quint64 v = static_cast<quint64>(value);
    for (int i = 0; i < 8; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

// Lays out the magic, then each field as its UTF-8 byte length followed by its bytes, then the
// archive's length and offset. Lengths count bytes, not characters, so a field "é" gets length 2.
QByteArray trailerBytes(const QStringList &fields, qint64 archiveLength, qint64 archiveOffset)
{
    QByteArray out;
    appendInt64(out, Installer::trailerMagic());
    for (const QString &field : fields) {
        const QByteArray utf8 = field.toUtf8();
        appendInt64(out, utf8.size());
        out.append(utf8);
    }
    appendInt64(out, archiveLength);
    appendInt64(out, archiveOffset);
    return out;
}

// Uses the same layout that packInstaller writes to disk. With a 1000-byte program, the zero gap
// spans bytes 1000 to 1007 and the archive offset is 1008.
QByteArray installerBytes(const QByteArray &program, const QByteArray &zip, const QStringList &fields)
{
    QByteArray out = program;
    out.append(QByteArray(8, '\0'));
    const qint64 offset = out.size();
    out.append(zip);
    out.append(trailerBytes(fields, zip.size(), offset));
    return out;
}

bool packInstaller(const QString &program, const QString &folder, const QString &output,
                   const QStringList &fields, QString *error)
{
    // Checked first, so a wrong field count fails before any file is read.
    if (fields.size() != Installer::TrailerFieldCount)
        return setError(error, QStringLiteral("the trailer takes %1 fields").arg(Installer::TrailerFieldCount));
    QFile programFile(program);
    if (!programFile.open(QIODevice::ReadOnly))
        return setError(error, QStringLiteral("cannot read %1").arg(program));
    const QByteArray programBytes = programFile.readAll();
    programFile.close();

    QList<ZipEntry> entries;
    if (!entriesOfFolder(folder, entries, error))
        return false;
    // An empty folder is refused rather than packed as an empty archive.
    if (entries.isEmpty())
        return setError(error, QStringLiteral("%1 is empty").arg(folder));
    QByteArray zip;
    if (!makeZip(entries, zip, error))
        return false;

    // Must equal the archive's position in the written file: the program bytes, then the 8 zero
    // bytes written below.
    const qint64 offset = programBytes.size() + 8;
    // QSaveFile writes to a temporary file and replaces output only on commit, so a failed write
    // leaves no half-written file under that name.
    QSaveFile out(output);
    if (!out.open(QIODevice::WriteOnly))
        return setError(error, QStringLiteral("cannot write %1").arg(output));
    // The individual writes are not checked, because commit fails if any of them failed.
    out.write(programBytes);
    out.write(QByteArray(8, '\0'));
    out.write(zip);
    out.write(trailerBytes(fields, zip.size(), offset));
    if (!out.commit())
        return setError(error, QStringLiteral("cannot write %1: %2").arg(output, out.errorString()));

    // Read back with the installer's reader: a field or number that happens to hold the magic
    // bytes would make the installer refuse its own file, so such a build fails here.
    QString why;
    bool same = false;
    {
        QFile check(output);
        Installer::PayloadTrailer trailer;
        // The trailer must match what was written exactly: the same fields, the same offset and
        // the same archive length.
        if (check.open(QIODevice::ReadOnly) && Installer::readPayloadTrailer(check, trailer, &why)) {
            same = trailer.fields == fields && trailer.archiveOffset == offset
                && trailer.archiveLength == zip.size();
            if (!same)
                why = QStringLiteral("the trailer reads back differently");
        }
        // Each check runs only if the ones before it passed, so why names the first difference
        // found.
        if (same) {
            // Reads only the archive's byte range of the file, as the installer would, and
            // compares it byte for byte with zip.
            Installer::FileSliceDevice slice(output, offset, zip.size());
            same = slice.open(QIODevice::ReadOnly) && slice.readAll() == zip;
            if (!same)
                why = QStringLiteral("the archive reads back differently");
            slice.close();
        }
        if (same) {
            // A fresh slice is opened because the one above was read to its end and closed.
            Installer::FileSliceDevice slice(output, offset, zip.size());
            QuaZip archive(&slice);
            // Opening the archive from the slice shows that it works when read from its own start
            // inside the larger file. The entry count must also match what was packed.
            same = archive.open(QuaZip::mdUnzip) && archive.getEntriesCount() == entries.size();
            archive.close();
            if (!same)
                why = QStringLiteral("the archive does not open from the installer file");
        }
    }
    if (!same) {
        // Removing the output on any mismatch leaves no file behind that the installer would
        // refuse.
        QFile::remove(output);
        return setError(error, why);
    }
    // Sets mode 755: read, write and execute for the owner, read and execute for group and others.
    QFile::setPermissions(output, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                      | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser
                                      | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                      | QFileDevice::ReadOther | QFileDevice::ExeOther);
    return true;
}

} // namespace PayloadPacker
