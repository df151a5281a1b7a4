#pragma once

#include <QDialog>

namespace Ui {
class QInputDialogCopy;
}
class QLineEdit;

// A one-line name prompt that runs itself when constructed; text() is the entered name, empty
// after cancel.
class QInputDialogCopy : public QDialog
{
    Q_OBJECT

public:
    explicit QInputDialogCopy(QWidget *parent = nullptr);
    ~QInputDialogCopy() override;

    QString text() const;
    QLineEdit *inputEdit() const;

public slots:
    void reject() override;

private slots:
    void on_But_Confirm_clicked();
    void on_But_Concel_clicked();

private:
    Ui::QInputDialogCopy *ui;
};
