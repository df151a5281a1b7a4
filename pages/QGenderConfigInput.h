#pragma once

#include <QDialog>

namespace Ui {
class QGenderConfigInput;
}
class QLabel;
class QLineEdit;
class QTimer;

// The small name dialog of the new-configuration button: a line edit, Enter accepts a name for
// which no file exists yet, "X" or Escape ends it. Its hint label pulses while it is up.
class QGenderConfigInput : public QDialog
{
    Q_OBJECT

public:
    explicit QGenderConfigInput(QWidget *parent = nullptr);
    ~QGenderConfigInput() override;

    // Asks for a file name and returns "<folder>/<name><suffix>", or an empty string when the
    // folder is empty, a dialog is already open, or the user gave no acceptable name (empty,
    // refused by the file-name check, or the name of an existing file).
    static QString askConfigFileName(QString folder, QString suffix);

    QLineEdit *lineEdit() const;
    QLabel *inputLabel() const;
    // The dialog askConfigFileName has open; null when none.
    static QGenderConfigInput *openDialog();

public slots:
    // Escape: ends the dialog like the "X" button.
    void reject() override;

private slots:
    // Enter (or the edit losing the focus): accepts a new name, or says why it can't.
    void on_lineEdit_editingFinished();
    // The "X" button.
    void on_Exit();
    // One step of the hint label's pulse.
    void on_Timeer();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The path of the entered name when it can be a new file; empty otherwise.
    QString acceptablePath() const;

    Ui::QGenderConfigInput *ui;
    bool m_falling = false;
    quint8 m_labelGrey = 180;
    QTimer *m_timer = nullptr;
    bool m_checking = false;
};
