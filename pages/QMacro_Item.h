#pragma once

#include "QConfigListItemBase.h"

#include <QDateTime>

// A macro row of the macro list: one macro file of the product's macro folder. A press held for
// more than 200 ms and then moved drags the macro; a left click opens it in the macro editor, a
// right click renames it, a click (press and release) on the "X" at its right end deletes it.
class QMacro_Item : public QConfigListItemBase
{
    Q_OBJECT

public:
    explicit QMacro_Item(QWidget *parent = nullptr);
    ~QMacro_Item() override;

    // ConfigItemKind 3.
    int itemKind() override;
    // Shows the file names without their ".bin"; the texts are names, never text ids.
    void setItemTexts(QString left, QString centre, QString code) override;

    // The macro's file; delete and rename act on exactly this file.
    QString filePath() const { return m_filePath; }
    void setFilePath(const QString &path) { m_filePath = path; }

    // The picture a macro drag shows.
    static QPixmap dragPicture();

signals:
    // The delete box was clicked (pressed and released in it, no drag); the macro's name.
    void DeleteItem(QString MacroFile);
    // A left-button release outside the row; the macro's name.
    void OPenMacroFile(QString MacroFile);

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void rename();

    bool m_hovered = false;
    bool m_linked = false;
    QDateTime m_pressTime; // set from a left press to the next release
    bool m_pressInDeleteBox = false; // the left press began in the delete box
    QString m_filePath;
};
