#include "QInputDialog.h"
#include "ui_QInputDialog.h"

#include "AppFont.h"
#include "base/CommonHelpers.h"
#include "base/QXM_Process.h"

namespace Vortan {

namespace {
QInputDialog *g_inputDialog = nullptr;
}

QInputDialog *QInputDialog::instance()
{
    return g_inputDialog;
}

QString QInputDialog::getText(const QString &prompt)
{
    if (!g_inputDialog)
        g_inputDialog = new QInputDialog;
    g_inputDialog->ui->label->setText(prompt);
    // The one dialog outlives language switches: each prompt takes the current button texts.
    g_inputDialog->setButtonTexts();
    // Only a confirmed prompt gives its text: a run ended otherwise (the hub quitting from the
    // tray under the prompt) is a cancel, whatever was typed.
    const int result = g_inputDialog->exec();
    return result == QDialog::Accepted ? g_inputDialog->ui->InputEdit->text() : QString();
}

QInputDialog::QInputDialog()
    : QDialog(nullptr)
    , ui(new Ui::QInputDialog)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setButtonTexts();
    // Enter confirms, as in any one-line prompt. The buttons take no focus, so the dialog would
    // never make one of them its default by itself and Enter did nothing.
    ui->But_Confirm->setDefault(true);
    setAppFont(ui->label, 15);
    setAppFont(ui->InputEdit, 15);
}

QInputDialog::~QInputDialog()
{
    if (g_inputDialog == this)
        g_inputDialog = nullptr;
    delete ui;
}

void QInputDialog::setButtonTexts()
{
    ui->But_Confirm->setText(languageTableInstance()->codeById(1));
    ui->But_Concel->setText(languageTableInstance()->codeById(2));
}

QLineEdit *QInputDialog::inputEdit() const { return ui->InputEdit; }
QLabel *QInputDialog::promptLabel() const { return ui->label; }

void QInputDialog::showEvent(QShowEvent *event)
{
    ui->InputEdit->clear();
    ui->InputEdit->clearFocus();
    clearFocus();
    QDialog::showEvent(event);
}

void QInputDialog::on_But_Confirm_clicked()
{
    accept();
}

void QInputDialog::on_But_Concel_clicked()
{
    ui->InputEdit->clear();
    hide();
}

void QInputDialog::reject()
{
    // Escape and a window-system close are a cancel: the caller never gets the typed text.
    ui->InputEdit->clear();
    QDialog::reject();
}

} // namespace Vortan
