#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// What the installer's tests share. They link nothing of the hub, so they keep their own small
// helpers: private user folders, fixture installers and tree snapshots.
namespace InstallerTest {

// Points HOME and the XDG folders at a fresh private folder (no desktop folder, no applications
// folder); call before the application object exists.
void isolateUserFolders();
QString isolatedRoot();
QString homePath();

// Writes `data` to `path`, making its folders; false on failure.
bool writeFile(const QString &path, const QByteArray &data);
QByteArray readFile(const QString &path);

// The trailer fields of the shipped installer.
QStringList shippedFields();

// A stand-in for the hub program: the ELF header of the running test program (so of a program this
// machine runs) and a few bytes more. Needs the application object.
QByteArray sampleProgram();

// A small hub installation as the payload: the executable (mode 0755), a catalogue and one
// product with its configuration, macro folder, lighting table and data file.
struct PayloadFile
{
    QString name;
    QByteArray data; // for a link, its target
    QFileDevice::Permissions permissions;
    bool link = false; // stored with the Unix mode of a symbolic link
};
QList<PayloadFile> samplePayload();

// Gives the central directory record of `name` in `zip` the Unix mode of a symbolic link (0120777),
// made on Unix, as an archiver that keeps links writes it; false when there is no such entry.
bool markAsLink(QByteArray &zip, const QString &name);

// Packs files into an installer file at `path`; entries in the given order, folders first.
bool writeInstaller(const QString &path, const QList<PayloadFile> &files,
                    const QStringList &fields = shippedFields());

// Every file and folder under `root` (relative names, folders end with "/") with each file's
// content, so that a test can tell whether anything changed.
QMap<QString, QByteArray> snapshot(const QString &root);

} // namespace InstallerTest

#define INSTALLER_TEST_MAIN(TestObject)                                                           \
    int main(int argc, char **argv)                                                               \
    {                                                                                             \
        InstallerTest::isolateUserFolders();                                                      \
        QApplication app(argc, argv);                                                             \
        TestObject tc;                                                                            \
        return QTest::qExec(&tc, argc, argv);                                                     \
    }
