/*
 * Helpers for the installer tests: they keep user folders under a private root, read and write
 * files, build a sample payload, pack it into an installer file and record a folder tree.
 * writeInstaller has PayloadPacker zip the entries, patches link entries in the finished bytes
 * with markAsLink, then hands the zip and trailer fields to installerBytes. snapshot turns a tree
 * into a map, so comparing two snapshots shows any change.
 */
#include "InstallerTestSupport.h"

#include "PayloadPacker.h"
#include "UserFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace InstallerTest {

void isolateUserFolders()
{
    UserFolders::isolate(QStringLiteral("vortan-installer-test"));
}

QString isolatedRoot()
{
    return UserFolders::root();
}

QString homePath()
{
    return isolatedRoot() + QStringLiteral("/home");
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // True only if the file opened and every byte was written; a short write returns false.
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList shippedFields()
{
    return {QStringLiteral("VORTAN HUB"), QStringLiteral("VORTAN HUB"), QStringLiteral("VORTANlogo.png"),
            QStringLiteral("VORTAN"), QStringLiteral("VORTAN HUB_setup"), QStringLiteral("VORTANlogo.png"),
            QStringLiteral("1.1.0.1")};
}

QByteArray sampleProgram()
{
    QFile self(QCoreApplication::applicationFilePath());
    if (!self.open(QIODevice::ReadOnly))
        return QByteArray();
    // The first 64 bytes of the running test binary plus a marker line; empty if the binary cannot
    // be opened.
    return self.read(64) + QByteArray("\nthe sample hub\n");
}

QList<PayloadFile> samplePayload()
{
    // Files get read and write for the owner and read for the rest; `exec` adds every execute bit
    // and is used for folders and the hub.
    const QFileDevice::Permissions file = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
        | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const QFileDevice::Permissions exec = file | QFileDevice::ExeOwner | QFileDevice::ExeUser
        | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    return {
        {QStringLiteral("Products/"), QByteArray(), exec},
        {QStringLiteral("Products/PRD1/"), QByteArray(), exec},
        {QStringLiteral("Products/PRD1/UserConfig/"), QByteArray(), exec},
        {QStringLiteral("Products/PRD1/moidefConfig/"), QByteArray(), exec},
        {QStringLiteral("VORTAN HUB"), sampleProgram(), exec},
        {QStringLiteral("YProduct.xml"), QByteArray("<YProduct/>\n"), file},
        {QStringLiteral("VORTANlogo.png"), QByteArray("png"), file},
        {QStringLiteral("Products/PRD1/PRD1_data.ini"), QByteArray("[default]\nUserConfig=Base\n"), file},
        {QStringLiteral("Products/PRD1/UserConfig/Base.xml"), QByteArray("<shipped/>\n"), file},
        {QStringLiteral("Products/PRD1/rhythmLight.ini"), QByteArray("[new]\n"), file},
    };
}

static quint16 le16(const QByteArray &bytes, int at)
{
    // Little-endian: the bytes 0x34 then 0x12 give 0x1234; `at + 1` must lie inside `bytes`.
    return quint16(quint8(bytes.at(at)) | quint8(bytes.at(at + 1)) << 8);
}

bool markAsLink(QByteArray &zip, const QString &name)
{
    const QByteArray wanted = name.toUtf8();
    // Searching again from `at + 4` moves past the signature just found.
    for (int at = zip.indexOf("PK\x01\x02"); at >= 0; at = zip.indexOf("PK\x01\x02", at + 4)) {
        // 46 is the fixed length of a central directory record; the name follows it directly.
        if (at + 46 > zip.size())
            break;
        const int nameLength = le16(zip, at + 28);
        if (zip.mid(at + 46, nameLength) != wanted)
            continue;
        // Offset 5 is the high byte of "version made by", which holds the host system.
        zip[at + 5] = char(3); // made by: Unix
        const quint32 mode = 0120777;
        // The external attributes start at offset 38 and keep the Unix mode in their top half:
        // 0120777 is 0xA1FF, so byte 40 gets 0xFF and byte 41 gets 0xA1.
        zip[at + 40] = char(mode & 0xFF);
        zip[at + 41] = char(mode >> 8);
        return true;
    }
    return false;
}

bool writeInstaller(const QString &path, const QList<PayloadFile> &files, const QStringList &fields)
{
    QList<PayloadPacker::ZipEntry> entries;
    for (const PayloadFile &f : files)
        entries << PayloadPacker::ZipEntry{f.name, f.data, f.permissions};
    QByteArray zip;
    if (!PayloadPacker::makeZip(entries, zip))
        return false;
    // Links are marked once the zip exists; a link name with no record fails the whole write.
    for (const PayloadFile &f : files) {
        if (f.link && !markAsLink(zip, f.name))
            return false;
    }
    return writeFile(path, PayloadPacker::installerBytes(QByteArray(4096, 'P'), zip, fields));
}

QMap<QString, QByteArray> snapshot(const QString &root)
{
    QMap<QString, QByteArray> tree;
    const QDir base(root);
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString name = base.relativeFilePath(path);
        // A link is recorded as "name -> target" with no content, so a changed target shows up as
        // a different key.
        if (info.isSymLink())
            tree.insert(name + QStringLiteral(" -> ") + info.symLinkTarget(), QByteArray());
        else if (info.isDir())
            tree.insert(name + QLatin1Char('/'), QByteArray());
        else
            tree.insert(name, readFile(path));
    }
    return tree;
}

} // namespace InstallerTest
