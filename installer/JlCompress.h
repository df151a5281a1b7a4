#pragma once

#include <QObject>
#include <QStringList>

class QIODevice;
class QuaZip;

namespace Installer {

// The installer's unpacker on top of QuaZip: unpacks every entry of an archive into a folder,
// reporting after each one, and takes back what it unpacked when an entry fails.
class JlCompress : public QObject
{
    Q_OBJECT

public:
    explicit JlCompress(QObject *parent = nullptr);

    // The absolute paths unpacked (directory entries end with "/"); empty on any failure, with
    // everything unpacked by this call removed again.
    QStringList unpackArchive(const QString &archiveFile, const QString &folder);
    QStringList unpackArchive(QuaZip &archive, const QString &folder);

    // Unpacks the entry `name` (empty: the current one) to `destination`, with the entry's mode
    // less group and other write. An entry stored as a symbolic link is refused.
    bool unpackEntry(QuaZip &archive, const QString &name, const QString &destination);

    // True when an entry's external attributes hold a Unix mode of a symbolic link. Such an entry's
    // data is the link's target: written out as a file it would stand, as a few bytes of text, where
    // the installation expects a program or data file.
    static bool isLinkEntry(quint32 externalAttributes);

    // Where the entry `name` goes under `folder`, or an empty string when it would land outside
    // it (absolute names, names climbing out with "..", the folder itself).
    static QString destinationFor(const QString &folder, const QString &name);

    static bool copyInChunks(QIODevice &in, QIODevice &out);
    // Removes files first, then folders deepest first; goes on after a failure and returns
    // true only if everything went.
    static bool removeUnpacked(const QStringList &paths);

signals:
    void signalUnCompressProgress(int curcount, int totalcount);
};

} // namespace Installer
