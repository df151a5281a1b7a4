#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QList>
#include <QString>
#include <QStringList>

// Writes the installer file format: [program][8 zero bytes][ZIP][trailer]. The trailer is the magic
// number, seven length-prefixed UTF-8 fields, the archive's length and its absolute offset, all
// integers 64-bit little-endian.
namespace PayloadPacker {

struct ZipEntry
{
    QString name;                          // relative, "/"-separated; a folder ends with "/"
    QByteArray data;
    QFileDevice::Permissions permissions;  // stored as the entry's Unix mode
};

// A deflated ZIP with UTF-8 names of the given entries, in their order.
bool makeZip(const QList<ZipEntry> &entries, QByteArray &zip, QString *error = nullptr);
// The entries of a folder tree, sorted, folders before what they hold; false on symbolic links or
// unreadable files.
bool entriesOfFolder(const QString &folder, QList<ZipEntry> &entries, QString *error = nullptr);

QByteArray trailerBytes(const QStringList &fields, qint64 archiveLength, qint64 archiveOffset);
// The whole installer file.
QByteArray installerBytes(const QByteArray &program, const QByteArray &zip, const QStringList &fields);

// Packs `folder` behind `program` into `output` (made executable), then reads `output` back with the
// installer's reader; false, with no output left, unless it finds exactly what was written.
bool packInstaller(const QString &program, const QString &folder, const QString &output,
                   const QStringList &fields, QString *error = nullptr);

} // namespace PayloadPacker
