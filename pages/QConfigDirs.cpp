/*
 * Manages the product's configuration files shown in a list, where each row keeps its name, file
 * path and built-in flag in item data roles that the static row accessors read back.
 * refreshConfigFiles rebuilds the rows from the folder's ".xml" files with the built-in file
 * first, and the add, delete, rename, import and export handlers change files on disk and then
 * update the affected row in place. Names typed by the user go through configPath, which refuses
 * dotted or unstorable names. Deleting or renaming the active configuration is followed in the
 * product's settings file and reported through ActiveConfigChange.
 */
#include "QConfigDirs.h"
#include "ui_QConfigDirs.h"

#include "AppFont.h"
#include "ListMessage.h"
#include "QInputDialogCopy.h"
#include "base/CommonHelpers.h"
#include "base/CurrentProduct.h"
#include "base/QXM_Process.h"
#include "device/files/ProductFileNames.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>

namespace {

// Appended to a name to form its file name, and stripped from listed file names to get the name
// back.
const QString kSuffix = QStringLiteral(".xml");
const QString kIcon = QStringLiteral(":/new/prefix1/Imges/QLStyleKeybordTabWidget/icon18x18/fileicon.png");

// Starting at Qt::UserRole keeps these apart from the display text and icon roles of each row.
enum Role { PathRole = Qt::UserRole, NameRole, BuiltInRole };

// The product's active configuration ("default/UserConfig" of its settings file) follows a
// rename or delete of its file, so it never names a file that is gone. `to` empty: the file was
// deleted, and the built-in configuration, when the folder has one, is active again. Returns the
// name that is active now when it changed, else an empty string.
QString followActiveConfig(const QString &from, const QString &to, bool builtInExists)
{
    const QString product = currentProductName();
    if (product.isEmpty())
        return QString();
    // The settings file is "<product folder>/<product>_data.ini"; for a product "K1" that is
    // "<folder>/K1_data.ini".
    QSettings ini(productFolderPath(product) + QLatin1Char('/') + product + QStringLiteral("_data.ini"),
                  QSettings::IniFormat);
    ini.setIniCodec("utf-8");
    const QString key = QStringLiteral("default/UserConfig");
    // Only a change to the configuration that is active right now is followed; any other active
    // name is left alone.
    if (ini.value(key).toString() != from)
        return QString();
    QString active;
    if (!to.isEmpty())
        active = to;
    else if (builtInExists)
        active = QConfigDirs::BuiltInName;
    else
        return QString();
    ini.setValue(key, active);
    ini.sync();
    // sync writes at once so that status reports a failed write; then the change is only logged
    // and nothing is reported as active.
    if (ini.status() != QSettings::NoError) {
        writeLog(QStringLiteral("Active configuration not updated: ") + logValue(ini.fileName()));
        return QString();
    }
    return active;
}

} // namespace

// Compared with row names and file names, so the built-in row keeps this name while its caption is
// translated.
const QString QConfigDirs::BuiltInName = QStringLiteral("imageAndLines");

QConfigDirs::QConfigDirs(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::QConfigDirs)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_StyledBackground);
    connect(languageTableInstance(), &QXM_Process::LanguageChange, this, &QConfigDirs::on_LanguageChange);
    // Applies the current language once at construction; the connection above handles later
    // switches.
    on_LanguageChange();
}

QConfigDirs::~QConfigDirs()
{
    delete ui;
}

QListWidget *QConfigDirs::fileList() const
{
    return ui->ConfigFileListWidget;
}

QString QConfigDirs::rowName(const QListWidgetItem *item)
{
    // Accepts null so callers can pass currentItem() or a lookup result directly.
    return item ? item->data(NameRole).toString() : QString();
}

QString QConfigDirs::rowPath(const QListWidgetItem *item)
{
    return item ? item->data(PathRole).toString() : QString();
}

bool QConfigDirs::isBuiltInRow(const QListWidgetItem *item)
{
    return item && item->data(BuiltInRole).toBool();
}

QString QConfigDirs::configFolder() const
{
    const QString product = productFolderPath(currentProductName());
    // Empty without a current product folder; otherwise the product folder plus "/UserConfig".
    return product.isEmpty() ? QString() : product + QStringLiteral("/UserConfig");
}

QString QConfigDirs::configPath(const QString &name) const
{
    // A name with a dot would make a file the list never shows again ("a.b.xml" is not listed);
    // one the settings file cannot keep would be lost as the active configuration.
    if (name.contains(QLatin1Char('.')) || !ProductFileNames::isStorableName(name))
        return QString();
    return ProductFileNames::filePathInFolder(configFolder(), name, kSuffix);
}

QString QConfigDirs::dialogStartFolder()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // The desktop location can be empty or absent; the home folder is the fallback.
    if (!desktop.isEmpty() && QDir(desktop).exists())
        return desktop;
    return QDir::homePath();
}

QString QConfigDirs::askName()
{
    QInputDialogCopy dialog(this);
    return dialog.text();
}

QListWidgetItem *QConfigDirs::addRow(const QString &name, const QString &path, bool builtIn)
{
    // The built-in row shows translated text 10 instead of its name, while NameRole keeps the real
    // name for applying and lookups.
    auto *item = new QListWidgetItem(QIcon(kIcon), builtIn ? textById(10) : name, ui->ConfigFileListWidget);
    item->setData(PathRole, path);
    item->setData(NameRole, name);
    item->setData(BuiltInRole, builtIn);
    item->setFont(*appFont(15));
    return item;
}

QListWidgetItem *QConfigDirs::rowNamed(const QString &name) const
{
    for (int i = 0; i < ui->ConfigFileListWidget->count(); ++i) {
        QListWidgetItem *item = ui->ConfigFileListWidget->item(i);
        // Linear search by NameRole, not by caption; the first match is returned.
        if (rowName(item) == name)
            return item;
    }
    return nullptr;
}

void QConfigDirs::refreshConfigFiles()
{
    // The list is cleared before the product check, so without a product the panel shows no rows.
    ui->ConfigFileListWidget->clear();
    const QString product = productFolderPath(currentProductName());
    if (product.isEmpty())
        return;
    const QString folder = configFolder();
    // Only "<name>.xml": a name with a further dot is not a configuration of this panel.
    const QStringList files =
        ProductFileNames::listFolderFiles(folder, QStringLiteral("xml"), ProductFileNames::CompleteSuffix);
    const QString builtInFile = BuiltInName + kSuffix;
    // Added before the loop so the built-in row is always the top one; with files "a.xml" and
    // "imageAndLines.xml" the rows are the built-in one, then "a".
    if (files.contains(builtInFile))
        addRow(BuiltInName, folder + QLatin1Char('/') + builtInFile, true);
    for (const QString &file : files) {
        if (file == builtInFile)
            continue;
        // stripSuffix turns "office.xml" into the row name "office".
        addRow(ProductFileNames::stripSuffix(file, kSuffix), folder + QLatin1Char('/') + file, false);
    }
}

QListWidgetItem *QConfigDirs::selectedRow() const
{
    // The buttons act on the row the user picked, which the list shows selected. The current row
    // alone is not that: Tab into the list makes its first row current without selecting it.
    QListWidgetItem *item = ui->ConfigFileListWidget->currentItem();
    return item && item->isSelected() ? item : nullptr;
}

void QConfigDirs::on_But_ToMouseConfig_clicked()
{
    QListWidgetItem *item = selectedRow();
    if (!item)
        return;
    // Emits the row's name, not its caption, so the built-in row applies "imageAndLines" in any
    // language.
    emit Itemclicked(rowName(item));
}

void QConfigDirs::on_But_AddFile_clicked()
{
    // askName and the message boxes run their own event loops, in which the panel may be
    // destroyed; self is checked after each of them.
    QPointer<QConfigDirs> self(this);
    QString name = askName();
    QString path;
    while (true) {
        // An empty answer ends the add with no change; a refused or existing name shows a message
        // and asks again.
        if (!self || name.isEmpty())
            return;
        path = configPath(name);
        if (path.isEmpty())
            ListMessage::show(ListMessage::NameRefused);
        else if (QFileInfo::exists(path))
            ListMessage::show(ListMessage::DuplicateName);
        else
            break;
        if (!self)
            return;
        name = askName();
    }
    // A new configuration is a copy of the folder's "Base/Base.xml" template; a failed copy, such
    // as a missing template, adds no row.
    const QString templatePath = configFolder() + QStringLiteral("/Base/Base.xml");
    if (!QFile::copy(templatePath, path)) {
        writeLog(QStringLiteral("Configuration not added: ") + path);
        ListMessage::show(ListMessage::ChangeFailed);
        return;
    }
    // Appended without rereading the folder, so the new row stays last until the next refresh.
    addRow(name, path, false);
}

void QConfigDirs::on_But_DeleteFile_clicked()
{
    QListWidgetItem *item = selectedRow();
    // With no selected row, or the built-in row selected, nothing is deleted.
    if (!item || isBuiltInRow(item))
        return;
    const QString path = rowPath(item);
    const QFileInfo file(path);
    // A file that is already gone is not an error and the row still goes; isSymLink also covers a
    // dangling link, which exists reports as absent.
    if ((file.exists() || file.isSymLink()) && !QFile::remove(path)) {
        writeLog(QStringLiteral("Configuration not deleted: ") + path);
        ListMessage::show(ListMessage::DeleteFailed);
        return;
    }
    // Whether the built-in file exists decides whether the active configuration falls back to it
    // or is left unchanged.
    const QString active = followActiveConfig(
        rowName(item), QString(), QFileInfo::exists(configFolder() + QLatin1Char('/') + BuiltInName + kSuffix));
    // takeItem detaches the row from the list, and deleting it frees the item.
    delete ui->ConfigFileListWidget->takeItem(ui->ConfigFileListWidget->row(item));
    if (!active.isEmpty())
        emit ActiveConfigChange(active);
}

void QConfigDirs::on_But_RenameFile_clicked()
{
    QPointer<QConfigDirs> self(this);
    QListWidgetItem *item = nullptr;
    QString name;
    QString path;
    while (true) {
        name = askName();
        if (!self)
            return;
        // The selection is read again after every question.
        item = selectedRow();
        // Cancelling, losing the selection or selecting the built-in row while the question was
        // open ends the rename.
        if (!item || isBuiltInRow(item) || name.isEmpty())
            return;
        // The built-in name is refused even when its file is absent, so no ordinary row can take
        // that name.
        path = configPath(name);
        if (path.isEmpty())
            ListMessage::show(ListMessage::NameRefused);
        else if (QFileInfo::exists(path) || name == BuiltInName)
            ListMessage::show(ListMessage::DuplicateName);
        else
            break;
        if (!self)
            return;
    }
    // On failure the row keeps its old name and path, so it still matches the file on disk.
    if (!QFile::rename(rowPath(item), path)) {
        writeLog(QStringLiteral("Configuration not renamed: ") + rowPath(item));
        ListMessage::show(ListMessage::ChangeFailed);
        return;
    }
    // The new name is never empty, so the built-in fallback argument has no effect here.
    const QString active = followActiveConfig(rowName(item), name, false);
    // Caption, name and path change together so the row matches the renamed file without a
    // refresh.
    item->setText(name);
    item->setData(NameRole, name);
    item->setData(PathRole, path);
    if (!active.isEmpty())
        emit ActiveConfigChange(active);
}

void QConfigDirs::on_But_InPutFile_clicked()
{
    QPointer<QConfigDirs> self(this);
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("导入文件"), dialogStartFolder(),
                                                      QStringLiteral("Xml file(*.xml)"));
    if (!self || file.isEmpty())
        return;
    // The confirmation runs its own event loop, so the panel is checked again after it returns.
    if (!ListMessage::ask(ListMessage::CopyQuestion, ListMessage::Blue) || !self)
        return;
    const QFileInfo chosen(file);
    // suffix is the part after the last dot, so "team.v2.xml" passes this check.
    if (chosen.suffix() != QLatin1String("xml")) {
        ListMessage::show(ListMessage::WrongFormat, ListMessage::Blue);
        return;
    }
    // Takes the part before the first dot: "team.v2.xml" becomes "team" and is stored as
    // "team.xml", a file the list shows again.
    const QString name = chosen.fileName().section(QLatin1Char('.'), 0, 0);
    // The name has no dot by construction, so only isStorableName is checked here rather than
    // configPath.
    const QString path = ProductFileNames::isStorableName(name)
        ? ProductFileNames::filePathInFolder(configFolder(), name, kSuffix)
        : QString();
    if (path.isEmpty()) {
        ListMessage::show(ListMessage::NameRefused, ListMessage::Blue);
        return;
    }
    // Both the list and the disk are checked, so a listed row whose file is gone also blocks the
    // import.
    if (rowNamed(name) || QFileInfo::exists(path)) {
        ListMessage::show(ListMessage::DuplicateName, ListMessage::Blue);
        return;
    }
    if (!QFile::copy(file, path)) {
        writeLog(QStringLiteral("Configuration not imported: ") + file);
        ListMessage::show(ListMessage::ChangeFailed, ListMessage::Blue);
        return;
    }
    addRow(name, path, false);
}

void QConfigDirs::on_But_OutFile_clicked()
{
    QPointer<QConfigDirs> self(this);
    QString target = QFileDialog::getSaveFileName(this, QStringLiteral("导出文件"), dialogStartFolder(),
                                                  QStringLiteral("xml file(*.xml)"));
    if (!self || target.isEmpty())
        return;
    // A name typed without a suffix gets the filter's, as a save dialog on other systems gives it:
    // only ".xml" files are listed and imported again.
    if (QFileInfo(target).suffix().isEmpty())
        target += QStringLiteral(".xml");
    // The selection is read after the dialog closes, so the exported file is the row selected
    // then; with none, nothing is written.
    QListWidgetItem *item = selectedRow();
    if (!item)
        return;
    // An existing file is never overwritten.
    if (!QFile::copy(rowPath(item), target)) {
        writeLog(QStringLiteral("Configuration not exported: ") + target);
        ListMessage::show(ListMessage::ChangeFailed);
    }
}

void QConfigDirs::on_LanguageChange()
{
    // Tooltips use text ids 56 to 60; the built-in row's caption uses id 10, as in addRow.
    ui->But_OutFile->setToolTip(textById(56));
    ui->But_InPutFile->setToolTip(textById(57));
    ui->But_RenameFile->setToolTip(textById(58));
    ui->But_DeleteFile->setToolTip(textById(59));
    ui->But_AddFile->setToolTip(textById(60));
    for (int i = 0; i < ui->ConfigFileListWidget->count(); ++i) {
        QListWidgetItem *item = ui->ConfigFileListWidget->item(i);
        // Only the built-in row has a translated caption; other rows show their file names.
        if (isBuiltInRow(item))
            item->setText(textById(10));
    }
}
