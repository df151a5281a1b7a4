#pragma once

#include "QConfigListItemBase.h"

// A configuration row: one file of the product's configuration folder. A left press opens it;
// the "X" at its right end deletes it.
class QUserConfig_Item : public QConfigListItemBase
{
    Q_OBJECT

public:
    explicit QUserConfig_Item(QWidget *parent = nullptr);
    ~QUserConfig_Item() override;

    // ConfigItemKind 7.
    int itemKind() override;
    // Shows the file names without their ".xml"; the texts are names, never text ids.
    void setItemTexts(QString left, QString centre, QString code) override;

    // The configuration's file; delete acts on exactly this file.
    QString filePath() const { return m_filePath; }
    void setFilePath(const QString &path) { m_filePath = path; }

signals:
    // The delete box was pressed; the configuration's name.
    void DeleteItem(QString MacroFile);
    // A left press outside the delete box; the configuration's name.
    void OPenConfigFile(QString MacroFile);

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool m_hovered = false;
    bool m_linked = false;
    QString m_filePath;
};
