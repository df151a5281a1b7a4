#pragma once

#include "device/files/ConfigItemRecord.h"

#include <QTabWidget>
#include <QVector>

class QConfigList;

// The left pane of the keyboard page and of the mouse's button-assignment page: one page per tab
// of the product's function palette, each with its hint line and its function list. The owning
// page switches the tabs with its own buttons, so the tab bar stays hidden.
class QLeftMuenTabWidget : public QTabWidget
{
    Q_OBJECT

public:
    explicit QLeftMuenTabWidget(QWidget *parent = nullptr);
    ~QLeftMuenTabWidget() override;

    // Adds a tab titled `title` whose hint line shows `hint` (text id `hintId`, 0 for a literal, so
    // it follows language switches) and whose list holds `records`; returns the list. `owner` is
    // the page whose new-macro button opens its create-macro dialog.
    QConfigList *addFunctionPage(QString title, QString hint, quint16 hintId, QWidget *owner,
                                 const QVector<ConfigItemRecord> &records);
    // Removes the macro's row from the macro tab and deletes its file.
    void deleteMacro(QString name);
    // Removes the configuration's row from the configuration tab and deletes its file.
    void deleteConfig(QString name);

    // The function list of tab `index`, or null.
    QConfigList *listOfPage(int index) const;

private:
    QConfigList *firstListStartingWith(int kind) const;
};
