#pragma once

#include <QButtonGroup>
#include <QWidget>

// The mouse page's DPI page. For now only what the main window reaches: the two button groups
// whose ids are the device values, and its re-layout on a window-state change.
class QDpiEditPage : public QWidget
{
    Q_OBJECT

public:
    explicit QDpiEditPage(QWidget *parent = nullptr);
    ~QDpiEditPage() override;

    // Report-rate and lift-off buttons; their ids are the values the mouse reports.
    QButtonGroup ReportButtons;
    QButtonGroup LodButtons;

public slots:
    void on_windowChange();
};
