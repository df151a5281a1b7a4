/*
 * Declares the settings page, which passes a language picked in its body on as SetCurrLanguage and
 * then refreshes the body's texts; the page deletes itself when closed.
 */
#pragma once

#include <QWidget>

namespace Ui {
class QGlobalSetWidget;
}
class InerWidget;

// The global settings page: a frame around its body InerWidget.
class QGlobalSetWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QGlobalSetWidget(QWidget *parent = nullptr);
    ~QGlobalSetWidget() override;

    bool closeToTray() const;
    InerWidget *body() const;

signals:
    void SetCurrLanguage(uchar Lan);

public slots:
    void on_MLan(uchar lan);

protected:
    void showEvent(QShowEvent *event) override;

private:
    Ui::QGlobalSetWidget *ui;
};
