#pragma once

#include <QWidget>

namespace Ui {
class QMouseResetDialog;
}
class QPushButton;
class QTimer;

// The small popup of the button page with "disabled" and "Default key" for the selected leader
// line. One dialog serves every layer page; the page that selects a line makes itself its parent,
// places it at the line's label and shows it. A hovered button's text fades to grey and back.
class QMouseResetDialog : public QWidget
{
    Q_OBJECT

public:
    explicit QMouseResetDialog(QWidget *parent = nullptr);
    ~QMouseResetDialog() override;

    // 2: the two buttons show "disabled" and "Default key" in the current language.
    void setMode(uchar mode);
    uchar mode() const { return m_mode; }

    QPushButton *disabledButton() const;
    QPushButton *defaultButton() const;
    // The grey level of each button's text (255 white, 150 fully dimmed).
    int defaultLevel() const { return m_defaultLevel; }
    int disabledLevel() const { return m_disabledLevel; }

signals:
    // 1 use the button's default function, 2 switch the button off.
    void buttonstatic(uchar Buttonstaic);
    void MouseLeaveEvent();

public slots:
    void TimerOut();
    void TimerOut2();
    void on_ButDisabled_clicked();
    void on_ButDeFault_clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fadeTick(QTimer *timer, bool &dimming, int &level, QPushButton *button);

    Ui::QMouseResetDialog *ui;
    QTimer *m_defaultTimer = nullptr;
    QTimer *m_disabledTimer = nullptr;
    bool m_defaultDimming = false;
    bool m_disabledDimming = false;
    int m_defaultLevel = 255;
    int m_disabledLevel = 255;
    uchar m_mode = 0;
};

// The one reset dialog, made without a parent on first use, and made again should it ever have
// gone (it must outlive every layer page it was lent to).
QMouseResetDialog *resetDialogInstance();
