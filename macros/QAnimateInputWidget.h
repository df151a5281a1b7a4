#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class QAnimateInputWidget;
}

// The dialog in which the user names a new macro from the mouse's button-assignment page. It
// refuses a name that is too long, that can't be a file name, or that already names a macro of
// the current product. One dialog for the whole run.
class QAnimateInputWidget : public QDialog
{
    Q_OBJECT

public:
    explicit QAnimateInputWidget(QWidget *parent = nullptr);
    ~QAnimateInputWidget() override;

    // The name accepted by the last run; empty when that run was left any other way (Esc, a
    // close of the window system) or is still going on.
    QString macroName() const { return mName; }

signals:
    void GenerFile(QString file);

public slots:
    void on_lineEdit_cursorPositionChanged(int oldPos, int newPos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void tryAccept();
    void message(int textId);

    Ui::QAnimateInputWidget *ui;
    QString mName;
};

// The one macro name dialog, made on first use.
QAnimateInputWidget *animateInputWidgetInstance();
