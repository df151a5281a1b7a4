#pragma once

#include "device/files/ConfigItemRecord.h"
#include "device/files/KeyValueInfo.h"

#include <QListWidget>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QVector>

class QConfigListItemBase;
class QTextAndpictue;

// One function list of a page's left pane: a list widget whose rows are the row widgets of the
// function palette (group headers, commands, macros, configurations and the two "new" buttons).
// It folds groups, shows a floating label beside the cursor while a row is dragged, and turns a
// row's release into a drop: text and code for the mouse's leader lines, or a key assignment for
// the on-screen keyboard.
class QConfigList : public QListWidget
{
    Q_OBJECT

public:
    explicit QConfigList(QWidget *parent = nullptr);
    ~QConfigList() override;

    // Appends one row per record, in order, and files them into groups: a group header starts a
    // group; rows before the first header form a group without one. Records of a kind no row is
    // made for are skipped.
    void fillFromRecords(const QVector<ConfigItemRecord> &records);
    // Makes the row widget of `kind`, connects it, appends it as the last row and returns its item;
    // null for a kind that has no row. File rows (macros, configurations) take `left` as their
    // file name in the product's folder.
    QListWidgetItem *createItemRow(uchar kind, QString left, QString centre, QString code);
    // Removes the first row whose left text is `name` (grouped rows first, then any row).
    void removeRowByText(QString name);
    // Lists the macro files of `productFolder` again in place of the macro rows; only in a list
    // that starts with a new-macro button.
    void refillMacroRows(QString productFolder);

    // Deletes the file of the first row named `name` (or "<folder>/<name><suffix>" when no row
    // has that name), then the row. False, after showing why, when the file stays: the list is
    // then unchanged.
    bool deleteFileRow(const QString &name, const QString &folder, const QString &suffix);

    // The row widget of item `row`, or null.
    QConfigListItemBase *rowWidget(int row) const;
    // The floating label of a drag.
    QTextAndpictue *dragLabel() const;

    // Which page the list serves: 1 the mouse's button-assignment page, 2 the keyboard page.
    uchar deviceKind = 1;

signals:
    // The cursor moved during a drag (global position).
    void DragLeftMove(QPoint GPos);
    // Mouse page, a drop from any tab but the macro tab: the row's label, code, typ (0 command,
    // 1 macro) and the text ids of its left and centre texts.
    void DragLeftRePress(QString text, QString _code, uchar typ, ushort _leftcode, ushort _centcode);
    // Mouse page, a drop while the macro tab is selected: the label, the macro picture, code, typ.
    void DragLeftPixRePress(QString text, QPixmap Pixname, QString _code, uchar typ);
    // Keyboard page, a drop: the global cursor position and the key assignment it carries.
    void Drag_KeyEditPage_RePress(QPoint pos, _KeyValueInfo info);

public slots:
    // A group header folds (Ex true) or unfolds its group, one row at a time.
    void on_Expande(QConfigListItemBase *obj, bool Ex);
    // A macro row's delete box: deletes the macro's file and its row.
    void on_deleteItem(QString itemname);
    // A row was released: hides the floating label and passes the drop on.
    void on_DragLeftRePress(QString _Cent_text, QPixmap img, QString code, uchar typ, ushort leftcode,
                            ushort centcode);
    // A row starts a drag: shows the floating label at the cursor.
    void on_DragLeftPress(QString _Cent_text, QPixmap img);
    // The cursor moved during a drag: the floating label follows it.
    void on_DragLeftMove(QPoint GlobalPos);

protected:
    void hideEvent(QHideEvent *event) override;

private:
    QListWidgetItem *itemForWidget(const QWidget *widget) const;
    QListWidgetItem *findRowByText(const QString &name) const;
    void removeRow(QListWidgetItem *item);
    bool removeFileAndRow(QListWidgetItem *item, const QString &path);
    void moveGhostTo(const QPoint &globalPos);
    static QString filePathOf(QConfigListItemBase *row);

    // Groups of rows in display order; a header, when there is one, is a group's first row.
    QVector<QVector<QListWidgetItem *>> groups;
    QPointer<QTextAndpictue> dragGhost;
    bool m_ownsGhost = false; // true only for a list without the main window
    // "<installation folder>/Products/<product>", where the file rows' files are.
    QString m_productFolder;
};
