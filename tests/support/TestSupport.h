#pragma once

#include <QApplication>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest/QtTest>

class QWidget;
struct ProductRecord;

// What every test program of the hub shares: a private installation folder, private user folders,
// and a place for screenshots.
namespace TestSupport {

QString sourceDataDir();   // data/ of the source tree
QString genDataDir();      // the data the build made (product pictures)
QString testsSourceDir();  // tests/ of the source tree (fixtures)

// Copies a folder tree; false on the first failure.
bool copyTree(const QString &from, const QString &to);
// Copies the installation data (shipped and generated) into `dir`: all of it, or only the listed
// relative paths (files or folders).
bool copyInstallation(const QString &dir, const QStringList &only = QStringList());

// A temporary copy of the installation data, made the hub's installation folder for this process.
class TestInstall
{
public:
    explicit TestInstall(const QStringList &only = QStringList());
    bool isValid() const { return m_valid; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &relative) const { return m_dir.filePath(relative); }

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
};

// The product of that name in the catalogue of the installation the hub reads; an empty record
// when there is none.
ProductRecord shippedProduct(const QString &name);

// Points HOME and the XDG folders (config, data, cache, runtime) at fresh folders private to this
// process, so tests never touch the user's files and parallel tests never share a lock.
void isolateUserFolders();
QString isolatedRoot();

// Writes a black RGB picture of the given size as a PNG file. With `pixels` false the file holds
// the header and one row: enough for a reader to tell the size, not to decode (any size is cheap).
bool writeBlackPng(const QString &path, int width, int height, bool pixels = true);

// Saves a grab of the widget as <screenshot dir>/<name>.png (VORTAN_SCREENSHOT_DIR, else the
// current folder); for people to look at.
bool saveScreenshot(QWidget *widget, const QString &name);

} // namespace TestSupport

// Like QTEST_MAIN, but the user folders are made private before the application exists.
#define VORTAN_TEST_MAIN(TestObject)                                                              \
    int main(int argc, char **argv)                                                               \
    {                                                                                             \
        TestSupport::isolateUserFolders();                                                        \
        QApplication app(argc, argv);                                                             \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                  \
        TestObject tc;                                                                            \
        return QTest::qExec(&tc, argc, argv);                                                     \
    }
