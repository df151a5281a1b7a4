#include "InstallerTestSupport.h"

#include "PayloadPacker.h"
#include "UserFolders.h"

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
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList shippedFields()
{
    return {QStringLiteral("VORTAN HUB"), QStringLiteral("VORTAN HUB"), QStringLiteral("VORTANlogo.png"),
            QStringLiteral("VORTAN"), QStringLiteral("VORTAN HUB_setup"), QStringLiteral("VORTANlogo.png"),
            QStringLiteral("1.1.0.1")};
}

QList<PayloadFile> samplePayload()
{
    const QFileDevice::Permissions file = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
        | QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const QFileDevice::Permissions exec = file | QFileDevice::ExeOwner | QFileDevice::ExeUser
        | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    return {
        {QStringLiteral("Products/"), QByteArray(), exec},
        {QStringLiteral("Products/PRD1/"), QByteArray(), exec},
        {QStringLiteral("Products/PRD1/UserConfig/"), QByteArray(), exec},
        {QStringLiteral("Products/PRD1/moidefConfig/"), QByteArray(), exec},
        {QStringLiteral("VORTAN HUB"), QByteArray("#!/bin/sh\nexit 0\n"), exec},
        {QStringLiteral("YProduct.xml"), QByteArray("<YProduct/>\n"), file},
        {QStringLiteral("VORTANlogo.png"), QByteArray("png"), file},
        {QStringLiteral("Products/PRD1/PRD1_data.ini"), QByteArray("[default]\nUserConfig=Base\n"), file},
        {QStringLiteral("Products/PRD1/UserConfig/Base.xml"), QByteArray("<shipped/>\n"), file},
        {QStringLiteral("Products/PRD1/rhythmLight.ini"), QByteArray("[new]\n"), file},
    };
}

bool writeInstaller(const QString &path, const QList<PayloadFile> &files, const QStringList &fields)
{
    QList<PayloadPacker::ZipEntry> entries;
    for (const PayloadFile &f : files)
        entries << PayloadPacker::ZipEntry{f.name, f.data, f.permissions};
    QByteArray zip;
    if (!PayloadPacker::makeZip(entries, zip))
        return false;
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
