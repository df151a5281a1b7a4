#pragma once

#include <QDialog>

namespace Ui {
class QInputDialog;
}
class QLineEdit;
class QLabel;

// The hub's own one-line text prompt (no relative of Qt's dialog of that name, hence the
// namespace). One instance, kept for the whole run; every prompt starts empty.
namespace Vortan {

class QInputDialog : public QDialog
{
    Q_OBJECT

public:
    // Shows `prompt` modally and returns the entered text; empty after cancel, Escape or a
    // window-system close.
    static QString getText(const QString &prompt);
    // The dialog, once getText has created it.
    static QInputDialog *instance();

    ~QInputDialog() override;

    QLineEdit *inputEdit() const;
    QLabel *promptLabel() const;

public slots:
    void reject() override;

private slots:
    void on_But_Confirm_clicked();
    void on_But_Concel_clicked();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QInputDialog();
    void setButtonTexts();

    Ui::QInputDialog *ui;
};

} // namespace Vortan
