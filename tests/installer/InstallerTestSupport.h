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

// A small hub installation as the payload: the executable (mode 0755), a catalogue and one
// product with its configuration, macro folder, lighting table and data file.
struct PayloadFile
{
    QString name;
    QByteArray data;
    QFileDevice::Permissions permissions;
};
QList<PayloadFile> samplePayload();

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
