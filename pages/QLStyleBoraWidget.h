#pragma once

#include "device/files/LeaderLineRecord.h"

#include <QString>
#include <QVector>
#include <QWidget>

class QButtonGroup;
class QConfigList;
class QHBoxLayout;
class QLeftMuenTabWidget;

// The mouse's button-assignment page. For now only its left pane: the function lists of the
// product's palette with their tab buttons, and what the lists call on the page (the selected
// tab, macro and configuration rows, a new configuration). The leader lines come later.
class QLStyleBoraWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QLStyleBoraWidget(QWidget *parent = nullptr);
    ~QLStyleBoraWidget() override;

    // Builds one function list and one tab button per tab of the palette at `path`, in the
    // palette's order; nothing when a tab of the palette has no entries.
    void loadFunctionTabs(const QString &path);
    // Whether the tab button with id 2 (the macro tab) is the checked one; false without it.
    bool macroTabChecked();
    // Appends a row for the configuration file `file` (full path) to the first list that starts
    // with a new-configuration button; nothing when there is none.
    void addUserConfigRow(QString file);

    // What a new configuration is written from: the loaded layout's names and pictures, and the
    // page's leader lines grouped by picture. Empty while the page has no lines.
    LeaderLineLayoutInfo lineLayoutInfo() const;
    QVector<LeaderLineGroup> lineGroups() const;

    // The left tab widget of function lists.
    QLeftMuenTabWidget *leftTabWidget() const { return tabWidget_2; }
    // The function list of each left tab, in tab order.
    QVector<QConfigList *> dragSources;
    // "<installation folder>/Products/<product folder>"; the macro tab refills from it.
    QString productFolder;
    // One tab button per left tab, ids 0, 1, 2... in tab order.
    QButtonGroup *tabButtons = nullptr;

public slots:
    // Empties the left pane: tabs, lists and tab buttons.
    void on_ClearItems();
    // The new-macro button of the macro list.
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

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *LeftWidget = nullptr;
    QWidget *Tab_BarWidget = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QLeftMuenTabWidget *tabWidget_2 = nullptr;
};

// The button-assignment page constructed last; null when there is none.
QLStyleBoraWidget *boraWidgetInstance();
