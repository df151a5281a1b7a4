#pragma once

#include <QWidget>

namespace Ui {
class InerWidget;
}
class QComboBox;
class QLabel;
class QPushButton;

// The body of the global settings page: language, close to the tray, start with the session,
// the version and the two web pages.
class InerWidget : public QWidget
{
    Q_OBJECT

public:
    explicit InerWidget(QWidget *parent = nullptr);
    ~InerWidget() override;

    // Closing the main window hides it to the tray; mirrors "system/TrayIcon" as loaded at start
    // and changed by the close box.
    bool closeToTray = false;

    QComboBox *languageBox() const;
    QComboBox *closeBox() const;
    QComboBox *startBox() const;
    QPushButton *updateButton() const;
    QPushButton *websiteButton() const;
    QLabel *versionLabel() const;
    QLabel *label(const char *name) const;

signals:
    void MLan(uchar lan);

public slots:
    void RefreshLangual();

private slots:
    void on_Currn_Langue_activated(int index);
    void on_CloseComboxTyp_activated(int index);
    void on_StarteComBox_activated(int index);
    void on_But_toWed_clicked();
    void on_ButCheckUpda_clicked();

private:
    Ui::InerWidget *ui;
};
