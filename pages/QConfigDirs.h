#pragma once

#include <QWidget>

namespace Ui {
class QConfigDirs;
}
class QListWidget;
class QListWidgetItem;

// The panel of named configurations: the ".xml" files of the current product's configuration
// folder, which the user adds (from the folder's template), deletes, renames, imports, exports and
// applies. It only handles the files; the owning page applies what it is told. When the folder
// holds the built-in configuration "imageAndLines.xml", it is the first row, shown as "Default",
// and can be applied but not deleted or renamed.
class QConfigDirs : public QWidget
{
    Q_OBJECT

public:
    explicit QConfigDirs(QWidget *parent = nullptr);
    ~QConfigDirs() override;

    // Lists the folder again; the owning page calls it before it shows the panel.
    void refreshConfigFiles();

    // The list of configurations.
    QListWidget *fileList() const;
    // The name a row applies ("imageAndLines" for the built-in one) and its file.
    static QString rowName(const QListWidgetItem *item);
    static QString rowPath(const QListWidgetItem *item);
    static bool isBuiltInRow(const QListWidgetItem *item);

    // The name of the built-in configuration.
    static const QString BuiltInName;

signals:
    // Apply: the name of the configuration the user chose.
    void Itemclicked(QString text);
    // The active configuration's file was renamed or deleted here: the name that is active now
    // (the built-in one after a delete), so what shows the active name can follow at once.
    void ActiveConfigChange(QString name);

public slots:
    // Takes the button hints (and the built-in row's caption) in the current language.
    void on_LanguageChange();

private slots:
    void on_But_AddFile_clicked();
    void on_But_DeleteFile_clicked();
    void on_But_RenameFile_clicked();
    void on_But_InPutFile_clicked();
    void on_But_OutFile_clicked();
    void on_But_ToMouseConfig_clicked();

private:
    QString configFolder() const;
    // "<folder>/<name>.xml" for a name the panel can list again; empty for a refused name.
    QString configPath(const QString &name) const;
    QString askName();
    QListWidgetItem *addRow(const QString &name, const QString &path, bool builtIn);
    QListWidgetItem *rowNamed(const QString &name) const;
    // The row the list shows selected; null when none is.
    QListWidgetItem *selectedRow() const;
    static QString dialogStartFolder();

    Ui::QConfigDirs *ui;
};
