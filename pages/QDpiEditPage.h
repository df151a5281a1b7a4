#pragma once

#include "device/files/DpiConfigRecord.h"

#include <QButtonGroup>
#include <QPointer>
#include <QVector>
#include <QWidget>

namespace Ui {
class QDpiEditPage;
}
class EditDpiLine;
class QLabel;
class QListWidget;
class QListWidgetItem;

// The mouse page's DPI page: the mouse's sensitivity levels on the line editor and in a strip of
// values, the report rates and lift-off distances the product's description offers, and the
// system's wheel scroll speed where the product allows it. Every change is written to the mouse at
// once and its outcome shown as a notice.
class QDpiEditPage : public QWidget
{
    Q_OBJECT

public:
    explicit QDpiEditPage(QWidget *parent = nullptr);
    ~QDpiEditPage() override;

    // Builds the product's report-rate and lift-off rows and its scale from its description.
    void loadDpiPage(const QString &productDir);
    // Shows the levels the mouse reported (at most five).
    void setLevelValues(const QVector<DpiLevelRecord> &levels);
    // Hands the scroll speed to the outside scroll-speed tool.
    void applyWheelScrollLines(int value);

    EditDpiLine *lineEditor() const;
    QListWidget *levelList() const;
    // The value label of level list item i.
    QLabel *levelLabel(int i) const;

    // Report-rate and lift-off buttons; their ids are the values the mouse stores.
    QButtonGroup ReportButtons;
    QButtonGroup LodButtons;

signals:
    void RemoveListItem(uchar pindex);
    void ReTabWidgetPage(uchar PageId);
    void DpisChange(ushort *vals, uchar cout);

public slots:
    void on_SetDeflutDpi(uchar inx);
    void on_ClearuiPage();
    void on_windowChange();
    void on_RefreshLangual();
    void on_ConfigPage();
    void on_ReportButtons_buttonClicked(int butId);
    void on_LodButtons_buttonClicked(int lod);
    void on_PopPoint(uchar pindex, ushort dpi);
    void on_HidePoint(uchar pindex);
    void on_DpivalueChange(uchar dex, ushort val);
    void on_RefreshValus(ushort *vals, uchar cout);
    void on_DpiChangeEnd(int tvalue);
    void on_Slider_SPLValue_sliderReleased();
    void on_Slider_SPLValue_valueChanged(int value);
    void on_QDpiListWIdget_itemClicked(QListWidgetItem *item);
    void on_ButReSetDefultClicke();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildRow(const QVector<QString> &entries, QWidget *row, bool lift);
    void fitWrappedLabels();
    QList<QLabel *> wrappedLabels() const;
    void setItemValue(int index, int value);
    // The setting write of a rate or lift-off button, with the notice; on a failure the button
    // the mouse still has is checked again.
    void finishSettingWrite(bool ok, int titleId, QButtonGroup &group, int clicked, int previous);

    Ui::QDpiEditPage *ui;
    // The levels and the current level's index the mouse has, as read from it or last written.
    QVector<ushort> m_mouseLevels;
    int m_mouseCurrent = -1;
    void showMouseLevels();
    int m_rateBefore = -1;
    int m_lodBefore = -1;
    // Rows of an earlier product, closed when the page was left; deleted at the next load.
    QList<QPointer<QWidget>> m_retired;
};
