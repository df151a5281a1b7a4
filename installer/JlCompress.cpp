#include "JlCompress.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>
#include <quazip/unzip.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace Installer {

JlCompress::JlCompress(QObject *parent) : QObject(parent)
{
}

QString JlCompress::destinationFor(const QString &folder, const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\')))
        return QString();
    const QString root = QDir::cleanPath(QDir(folder).absolutePath());
    QString dest = QDir::cleanPath(root + QLatin1Char('/') + name);
    // The comparison takes the separator with it, so "/x/VORTAN2" is not inside "/x/VORTAN".
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    if (!dest.startsWith(prefix) || dest.size() <= prefix.size())
        return QString();
    if (name.endsWith(QLatin1Char('/')))
        dest += QLatin1Char('/');
    return dest;
}

QStringList JlCompress::unpackArchive(const QString &archiveFile, const QString &folder)
{
    QuaZip archive(archiveFile);
    return unpackArchive(archive, folder);
}

// The archive's central directory, which names the entries, has no checksum: a damaged byte in a
// name there would unpack the entry under another name, and the CRC of its data would still match.
// Every archive writes the name a second time in the local header in front of the entry's data;
// the two have to agree. `entry` is open and nothing has been read from it yet.
static bool localNameMatches(QuaZip &archive, QuaZipFile &entry)
{
    unzFile unz = archive.getUnzFile();
    // An archive opened by name reads through a file of QuaZip's own, out of reach: the name is read
    // through a second one.
    QFile named(archive.getZipName());
    QIODevice *device = archive.getIoDevice();
    if (!device && named.open(QIODevice::ReadOnly))
        device = &named;
    unz_file_info64 central;
    if (!unz || !device
        || unzGetCurrentFileInfo64(unz, &central, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    QByteArray centralName(int(central.size_filename), '\0');
    if (unzGetCurrentFileInfo64(unz, nullptr, centralName.data(), uLong(centralName.size()), nullptr, 0,
                                nullptr, 0)
        != UNZ_OK)
        return false;
    // QuaZip has checked that the local name is as long as this one; it lies just before the
    // local extra field, which lies just before the data.
    const qint64 dataPos = qint64(unzGetCurrentFileZStreamPos64(unz));
    const qint64 namePos = dataPos - entry.getLocalExtraField().size() - centralName.size();
    if (namePos < 0)
        return false;
    const qint64 saved = device->pos();
    QByteArray localName;
    if (device->seek(namePos))
        localName = device->read(centralName.size());
    device->seek(saved);
    return localName == centralName;
}

QStringList JlCompress::unpackArchive(QuaZip &archive, const QString &folder)
{
    if (!archive.isOpen() && !archive.open(QuaZip::mdUnzip)) {
        qDebug() << "cannot open the archive, error" << archive.getZipError();
        return QStringList();
    }
    if (!archive.goToFirstFile()) {
        qDebug() << "the archive has no entries";
        archive.close();
        return QStringList();
    }
    const int total = archive.getEntriesCount();
    QStringList unpacked;
    do {
        // The name comes from the entry's information: QuaZip's getCurrentFileName reads a name
        // of 256 bytes or more only partly and hands back whatever memory follows for the rest.
        QuaZipFileInfo64 info;
        const QString name = archive.getCurrentFileInfo(&info) ? info.name : QString();
        const QString dest = destinationFor(folder, name);
        if (dest.isEmpty() || !unpackEntry(archive, QString(), dest)) {
            qDebug() << "cannot unpack" << name << (dest.isEmpty() ? "(outside the folder)" : "");
            removeUnpacked(unpacked);
            archive.close();
            return QStringList();
        }
        unpacked << dest;
        emit signalUnCompressProgress(unpacked.size(), total);
    } while (archive.goToNextFile());

    const int error = archive.getZipError();
    archive.close();
    if (error != 0 || archive.getZipError() != 0 || unpacked.size() != total) {
        qDebug() << "the archive ended with error" << error << "after" << unpacked.size() << "of" << total;
        removeUnpacked(unpacked);
        return QStringList();
    }
    return unpacked;
}

bool JlCompress::unpackEntry(QuaZip &archive, const QString &name, const QString &destination)
{
    if (archive.getMode() != QuaZip::mdUnzip)
        return false;
    if (!name.isEmpty() && !archive.setCurrentFile(name))
        return false;

    QuaZipFile entry(&archive);
    if (!entry.open(QIODevice::ReadOnly) || entry.getZipError() != 0)
        return false;
    if (!localNameMatches(archive, entry)) {
        qDebug() << "the entry's two names differ: the archive is damaged";
        return false;
    }

    QuaZipFileInfo64 info;
    if (!archive.getCurrentFileInfo(&info))
        return false;
    if (isLinkEntry(info.externalAttr)) {
        qDebug() << info.name << "is stored as a symbolic link: refused";
        return false;
    }

    const bool isDir = destination.endsWith(QLatin1Char('/'));
    const QString folder = isDir ? destination : QFileInfo(destination).absolutePath();
    if (!QDir().mkpath(folder))
        return false;
    // The packed mode is kept (no mode stored: the file's default), but nothing unpacked is left
    // for other users to change.
    const QFile::Permissions stored = info.getPermissions();
    const QFile::Permissions permissions = stored & ~QFile::Permissions(QFileDevice::WriteGroup | QFileDevice::WriteOther);

    if (isDir) {
        entry.close();
        if (!QFileInfo(destination).isDir())
            return false;
        if (stored != 0)
            QFile::setPermissions(destination, permissions);
        return true;
    }

    QFile out(destination);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    if (!copyInChunks(entry, out) || entry.getZipError() != 0) {
        out.close();
        out.remove();
        return false;
    }
    const bool written = out.flush() && out.error() == QFileDevice::NoError;
    out.close();
    entry.close();
    if (!written || entry.getZipError() != 0) {
        // A CRC mismatch shows only when the entry is closed.
        QFile::remove(destination);
        return false;
    }
    if (stored != 0)
        QFile::setPermissions(destination, permissions);
    return true;
}

bool JlCompress::isLinkEntry(quint32 externalAttributes)
{
    // The Unix mode sits in the high 16 bits; its file type field says "symbolic link" as 0120000.
    const quint32 mode = externalAttributes >> 16;
    return (mode & 0170000u) == 0120000u;
}

bool JlCompress::copyInChunks(QIODevice &in, QIODevice &out)
{
    char buffer[4096];
    while (!in.atEnd()) {
        const qint64 got = in.read(buffer, sizeof buffer);
        if (got <= 0)
            return false;
        if (out.write(buffer, got) != got)
            return false;
    }
    return true;
}

bool JlCompress::removeUnpacked(const QStringList &paths)
{
    bool ok = true;
    QStringList folders;
    for (const QString &path : paths) {
        if (path.endsWith(QLatin1Char('/'))) {
            folders << path;
            continue;
        }
        if (!QFile::remove(path)) {
            qDebug() << "cannot remove" << path;
            ok = false;
        }
    }
    std::sort(folders.begin(), folders.end(), [](const QString &a, const QString &b) {
        return a.count(QLatin1Char('/')) > b.count(QLatin1Char('/'));
    });
    for (const QString &folder : folders) {
        if (!QDir().rmdir(folder)) {
            qDebug() << "cannot remove" << folder;
            ok = false;
        }
    }
    return ok;
}

} // namespace Installer
