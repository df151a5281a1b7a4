#include "QInputDialogCopy.h"
#include "ui_QInputDialogCopy.h"

#include "base/QXM_Process.h"

QInputDialogCopy::QInputDialogCopy(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::QInputDialogCopy)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    setAttribute(Qt::WA_TranslucentBackground);
    ui->But_Confirm->setText(languageTableInstance()->codeById(1));
    ui->But_Concel->setText(languageTableInstance()->codeById(2));
    exec();
}

QInputDialogCopy::~QInputDialogCopy()
{
    delete ui;
}

QString QInputDialogCopy::text() const
{
    // Only a confirmed name: a run ended otherwise (the hub quitting from the tray under the
    // prompt) is a cancel, whatever was typed.
    return result() == QDialog::Accepted ? ui->InputEdit->text() : QString();
}

QLineEdit *QInputDialogCopy::inputEdit() const
{
    return ui->InputEdit;
}

void QInputDialogCopy::on_But_Confirm_clicked()
{
    if (ui->InputEdit->text().isEmpty())
        return;
    accept();
}

void QInputDialogCopy::on_But_Concel_clicked()
{
    ui->InputEdit->clear();
    hide();
}

void QInputDialogCopy::reject()
{
    // Escape and a window-system close are a cancel: the caller never gets the typed text.
    ui->InputEdit->clear();
    QDialog::reject();
}
