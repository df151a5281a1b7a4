#pragma once

#include "device/files/DpiConfigRecord.h"

#include <QVector>
#include <QWidget>

class QDpiEditPage;

// The mouse page. For now only what the main window reaches; it holds the DPI page as its child
// "mDpiEditPage".
class QLStyleMouseTabWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QLStyleMouseTabWidget(QWidget *parent = nullptr);
    ~QLStyleMouseTabWidget() override;

    void loadProductPage(const QString &productDir);
    void setDpiLevels(const QVector<DpiLevelRecord> &levels, int current);
    void releaseMousePage();

signals:
    void Cleartabs();
    void Exit();

public slots:
    void ButExit_on_clicked();
    void on_RefreshLangual();

private:
    QDpiEditPage *mDpiEditPage = nullptr;
};
