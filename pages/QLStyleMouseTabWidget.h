#pragma once

#include "device/files/DpiConfigRecord.h"

#include <QVector>
#include <QWidget>

namespace Ui {
class QLStyleMouseTabWidget;
}
class QButtonGroup;
class QDpiEditPage;
class QLStyleBoraWidget;
class QMouseLightEditPage;

// The page of one mouse: its button-assignment page, its DPI page and its lighting page, chosen by
// three round buttons on the left, and an exit back to the device list. The main window builds it
// once and loads a product into it each time a mouse card is opened.
class QLStyleMouseTabWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QLStyleMouseTabWidget(QWidget *parent = nullptr);
    ~QLStyleMouseTabWidget() override;

    // Loads the files of the product in folder `productDir` under "Products" into the three pages
    // and shows the button-assignment page.
    void loadProductPage(const QString &productDir);
    // The levels the mouse reported and its current level, counted from 1 (a level of 0 or above
    // the count selects the first).
    void setDpiLevels(const QVector<DpiLevelRecord> &levels, int current);
    void releaseMousePage();

    QLStyleBoraWidget *buttonPage() const { return mBoraWidget; }
    QDpiEditPage *dpiPage() const { return mDpiEditPage; }
    QMouseLightEditPage *lightPage() const { return mLightEditPage; }
    QButtonGroup *leftButtons() const { return mButtonGroup; }
    int currentTab() const;

signals:
    void Exit();
    void Cleartabs();

public slots:
    void ButExit_on_clicked();
    void on_ReTabWidgetPage(uchar PageId);
    void butlefit_on_buttonClicked(int buttonId);
    void on_HideLampEffect(bool hide);
    void on_RefreshLangual();
    void on_ConfigDataChange();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Ui::QLStyleMouseTabWidget *ui;
    QLStyleBoraWidget *mBoraWidget = nullptr;
    QDpiEditPage *mDpiEditPage = nullptr;
    QMouseLightEditPage *mLightEditPage = nullptr;
    QButtonGroup *mButtonGroup = nullptr;
    // Counts the times the pages were emptied (Cleartabs): a load that sees it change while it
    // waits on the mouse stops there.
    int mClears = 0;
};
