#pragma once

#include <QWidget>

namespace Ui {
class QDisplayInformation;
}

// The key information popup of the on-screen keyboard: a small frameless window that stays on top
// while the pointer rests on an assigned key, with the key's function and the key's name.
class QDisplayInformation : public QWidget
{
    Q_OBJECT

public:
    explicit QDisplayInformation(QWidget *parent = nullptr);
    ~QDisplayInformation() override;

    // First line text 3 and `current`, second line text 4 and `name`.
    void setTexts(QString current, QString name);
    QString currentText() const;
    QString nameText() const;

private:
    Ui::QDisplayInformation *ui;
};
