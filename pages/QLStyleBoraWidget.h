#pragma once

#include "device/files/LeaderLineRecord.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVector>
#include <QWidget>

#include <memory>

namespace Ui {
class QLStyleBoraWidget;
}
class QButtonGroup;
class QConfigDirs;
class QConfigList;
class QGradualChangeLine;
class QLabel;
class QLeftMuenTabWidget;
class QLineInfo;
class QSettings;

// The mouse's button-assignment page: on the left the function lists of the product's palette, a
// configuration panel and a lock; in the middle one picture of the mouse per layer with a leader
// line from every button to the name of its function, arrows to page through the layers and a
// layer bar. Functions and macros dropped on the lines, a reset or switch-off of a button and a
// picked configuration are written to the mouse at once, as the whole button map followed by the
// stream of every macro the buttons carry, and kept in the product's settings file so that the
// page shows them again next time.
class QLStyleBoraWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QLStyleBoraWidget(QWidget *parent = nullptr);
    ~QLStyleBoraWidget() override;

    // Builds one function list and one tab button per tab of the palette at `path`, in the
    // palette's order; nothing when a tab of the palette has no entries.
    void loadFunctionTabs(const QString &path);
    // The layer pages and lines of the leader-line layout at `path`, with the assignments the
    // product's settings file keeps applied over it.
    void loadLineLayout(const QString &path);
    // Has the product's DPI description parsed; it becomes the one the DPI page and the mouse
    // commands read.
    void loadDpiDescription(const QString &path);

    // Whether the tab button with id 2 (the macro tab) is the checked one; false without it.
    bool macroTabChecked();
    // Appends a row for the configuration file `file` (full path) to the first list that starts
    // with a new-configuration button; nothing when there is none.
    void addUserConfigRow(QString file);

    // Every leader line of every layer page, page after page, each page's lines in order.
    QVector<QLineInfo *> allLines() const;
    // The layer pages, in order.
    QVector<QGradualChangeLine *> layerPages() const;
    // Puts a record's function on the lines whose rectangle is the record's: those of the layers
    // showing `image` when there are such, else those of every layer; a record without a
    // function puts the default back. Returns the lines it went to.
    QVector<QLineInfo *> applyLineRecord(const LeaderLineRecord &record, const QString &image = QString());
    void applyRecordToLine(QLineInfo *line, const LeaderLineRecord &record);
    // The records of an applied configuration that fitted no line, each with its picture: each
    // goes to the page's one line of its button, unless a record already took that line.
    void applyMovedLineRecords(const QVector<QPair<LeaderLineRecord, QString>> &records,
                               const QSet<QLineInfo *> &taken);

    // What a new configuration is written from: the loaded layout's names and pictures, and the
    // page's leader lines grouped by picture.
    LeaderLineLayoutInfo lineLayoutInfo() const;
    QVector<LeaderLineGroup> lineGroups() const;
    // A line as a leader-line record (its rectangle, default and the function assigned to it).
    static LeaderLineRecord recordOf(const QLineInfo *line);

    // The left tab widget of function lists.
    QLeftMuenTabWidget *leftTabWidget() const;
    QConfigDirs *configPanel() const { return configDirs; }
    QLabel *lockLabel() const { return lockCover; }
    // The function list of each left tab, in tab order.
    QVector<QConfigList *> dragSources;
    // "<installation folder>/Products/<product folder>"; the macro tab refills from it.
    QString productFolder;
    // One tab button per left tab, ids 0, 1, 2... in tab order.
    QButtonGroup *tabButtons = nullptr;

signals:
    // A complete write of the buttons to the mouse.
    void ConfigDataChange();

public slots:
    // The one place where the page writes to the mouse.
    void on_LineValueDtdaChange();
    void on_ConfigChangeTofile();
    // Empties the page: tabs, lists, tab buttons, layer pages and lines.
    void on_ClearItems();
    // The new-macro button of the macro list: names the macro and opens the editor for it.
    void on_toEditDefinepage();
    // A configuration row asked to be opened.
    void on_ChangeConfig(QString open_file);
    // Shows left tab `Buttonid`; the macro tab (2) lists the macro files on disk again.
    void TabBarClicked(int Buttonid);
    // A macro row's delete box: removes the row and its file.
    void on_DeleteMacroUi(QString MacroFile);
    // A configuration row's delete box: removes the row and its file.
    void on_DeleteConfigUi(QString File);
    // A macro row released outside itself.
    void on_toEditMacroUi(QString file);
    // Kept for the create-macro entry point of the page.
    void on_toCreatMacr();
    void on_ButtonChange(int id, QString text);
    void on_But_Left_Move_clicked();
    void on_But_Reight_Move_clicked();
    void on_ButLock_LeftWidget_clicked(bool checked);
    void on_ButConfig_clicked(bool checked);
    // A configuration picked in the panel: it becomes the active one and is applied.
    void on_ConfigDirs_Itemclicked(QString itemtext);
    void on_LanguageChange();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshPageArrows();
    // Shows layer `index` (nothing for an index without a layer) and marks it on the bar and the
    // arrows.
    void showLayer(int index);
    void showLayerOnBar();
    void showConfigName(const QString &name);
    // Puts the configuration's shown name into its label, shortened to the label's width.
    void fitConfigName();
    void setListsEnabled(bool locked, bool panelOpen);
    void placeConfigPanel();
    void placeLockCover();
    void storeLines();
    // Sends the lines to the mouse; true when the mouse took them all.
    bool writeLinesToMouse();
    // Whether a record of the layout has the rectangle of one of the page's lines (true for a
    // page without lines).
    bool fitsSomeLine(const QMap<QString, QVector<LeaderLineRecord>> &groups) const;
    bool leavesAButtonWithoutALine(const QMap<QString, QVector<LeaderLineRecord>> &groups, const QString &images,
                                   quint16 *address) const;
    std::unique_ptr<QSettings> productSettings() const;
    QString productDir() const;
    static void notice(int titleId, int textId);

    Ui::QLStyleBoraWidget *ui;
    QList<QPointer<QLineInfo>> allLineList;
    QLabel *lockCover = nullptr;
    QConfigDirs *configDirs = nullptr;
    LeaderLineLayoutInfo m_layoutInfo;
    QString m_configName;
    // Counts the times the page was emptied: a write that waits sees by it whether the lines it
    // sent are still the page's.
    quint32 m_clearCount = 0;
    // The name the label stands for, whole (it is also the label's tool tip).
    QString m_configCaption;
};

// The button-assignment page constructed last; null when there is none.
QLStyleBoraWidget *boraWidgetInstance();
