#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace Registration {
struct UninstallRecord;
}

namespace Installer {

// The installation that the uninstall record names, when it is safe to replace: the record's
// "InstallPath" is absolute and holds an ELF program named "ExeName", "ExeName" is a plain file
// name, and the folder is neither "/", the home folder, one of its ancestors, nor a standard
// location.
struct PreviousInstall
{
    bool valid = false;
    QString path;    // canonical path of the folder
    QString exeName;
    QString reason;  // why the record does not count, for the log
    // What that install put into the folder (relative entries, folders end with "/"), when the
    // list of installed files was kept for it. Without the list only `exeName` is the installer's.
    bool hasFileList = false;
    QStringList files;
};
PreviousInstall judgePreviousInstall(const Registration::UninstallRecord *record);

// What the worker hands back to the window when it has finished.
struct InstallResult
{
    bool success = false;
    QString failText;          // the failed state's text
    QStringList trailerFields; // fields 1 to 7 of the payload
    QString installDir;        // where the hub now is, as chosen
    QStringList installedFiles; // what the install put there, relative (folders end with "/")
    PreviousInstall previous;  // the installation that was replaced, if any
};

// The worker's side of an install: its reports and its result. Created and owned by the window
// in the GUI thread; `runInstallTask` fills it on a pool thread and its signals reach the window
// queued. The window reads the result only after the task's finished signal.
class InstallJob : public QObject
{
    Q_OBJECT

public:
    explicit InstallJob(QObject *parent = nullptr) : QObject(parent) {}
    const InstallResult &result() const { return m_result; }
    InstallResult &mutableResult() { return m_result; }

signals:
    void signalUpdateProgress(double progress);
    void signalUpdateState(QString state);

private:
    InstallResult m_result;
};

// The install: reads and checks the payload of `payloadPath` (no symbolic links), unpacks it beside
// `installFolder` (beside where it leads, when it is a symbolic link), makes sure it holds the
// executable that the payload names and that this machine runs it, carries the previous
// installation's user files over, puts the new folder in place and removes what the previous
// install put into its folder. A failure at any step before the new
// folder is in place leaves everything as it was.
void runInstallTask(const QString &installFolder, const QString &payloadPath, InstallJob *job);

// Deletes a folder tree except hidden entries (and the folders that keep them). Symbolic links
// are deleted, never followed; `keep`, and everything in it, is left alone. The folder's
// parents stay. An empty path does nothing and gives false.
bool removeDirRecursive(const QString &path, const QString &keep = QString());

// Removes from `folder` what an install put there: each entry of `entries` (relative; folders end
// with "/"), then the folders that held them and the folder itself once they are empty. Whatever
// else is there stays: the user's files, a folder standing where a file was listed, entries under
// `keep`. Nothing is reached through a symbolic link; a listed link is removed, not followed.
void removeInstalledEntries(const QString &folder, const QStringList &entries, const QString &keep = QString());

// Whether `header` (the first bytes of a file) is an ELF program that runs where the program with
// the header `reference` runs: the same word size, byte order and machine, and an executable or
// position-independent executable. `why` says why not.
bool elfHeaderRunsLike(const QByteArray &header, const QByteArray &reference, QString *why = nullptr);
// Whether the file at `path` is an ELF program (an executable or a position-independent one), for
// whatever machine. `why` says why not.
bool isElfProgram(const QString &path, QString *why = nullptr);
// Whether the file at `path` is a program this machine runs, judged against the installer's own
// executable, which this machine is running.
bool isProgramForThisMachine(const QString &path, QString *why = nullptr);

// The installer's own program file, which carries the payload. The kernel's link to the running
// program opens the very file this process runs whatever its path has become: moved or renamed
// while the window was open, or in a folder whose name is not UTF-8 (a path Qt cannot hand back to
// the file system). Without that link, the path Qt gives.
QString ownProgramFile();

// Copies the user's files of an installation into a new one, the user's copy winning: data.ini,
// Log.txt and Log.txt.1, each product's UserConfig/ and moidefConfig/ and PageParam.ini, from each
// product's <dir>_data.ini the active configuration (when the new installation has that file) and
// the "MouseLines" group, and from each product's rhythmLight.ini the music tab's choices (for the
// effects the new file has).
bool copyUserFiles(const QString &from, const QString &to);

// Moves every entry of `from` into `to`, merging folders; an entry already in `to` is replaced
// when `overwrite` is set and left as it is otherwise.
bool moveTreeOver(const QString &from, const QString &to, bool overwrite);

// The lock file that the running hub holds.
QString hubLockPath(const QString &exeName);

QString failedText();
QString hubRunningText();

} // namespace Installer
