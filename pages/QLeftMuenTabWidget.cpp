/*
 * Fills a tab widget whose tab bar is hidden with function pages, each a hint label above a
 * QConfigList filled from records. The owner switches pages itself and reads a page's list through
 * listOfPage. The delete helpers find the first tab whose list begins with a create-macro or
 * create-config row. They then remove the named row and its file from the matching folder of the
 * current product.
 */
#include "QLeftMuenTabWidget.h"

#include "AppFont.h"
#include "QConfigList.h"
#include "QConfigListItemBase.h"
#include "QMlanguageLabel.h"
#include "base/CurrentProduct.h"
#include "frame/HiddenTabs.h"

#include <QTabBar>
#include <QVBoxLayout>

QLeftMuenTabWidget::QLeftMuenTabWidget(QWidget *parent)
    : QTabWidget(parent)
{
    keepTabKeysOut(this);
}

QLeftMuenTabWidget::~QLeftMuenTabWidget() = default;

QConfigList *QLeftMuenTabWidget::addFunctionPage(QString title, QString hint, quint16 hintId,
                                                 QWidget *owner, const QVector<ConfigItemRecord> &records)
{
    // The bar is hidden again on every added page, because the owning page does the switching with
    // its own buttons.
    tabBar()->hide();

    // The page is first the owner's child; addTab later moves it into this widget's stack.
    auto *page = new QWidget(owner);
    page->setObjectName(QStringLiteral("backWidget_") + hint);
    page->setStyleSheet(QStringLiteral("background-color:#00000000; Padding:0px; border:none;"));
    auto *layout = new QVBoxLayout(page);

    auto *hintLabel = new QMlanguageLabel(page);
    // A nonzero id lets the label change its text when the language switches; 0 keeps the literal
    // hint.
    hintLabel->textId = hintId;
    hintLabel->setStyleSheet(
        QStringLiteral("QLabel{color: rgb(255, 255, 255);  border-bottom:1px solid #474747;}"));
    setAppFont(hintLabel, 12);
    hintLabel->setText(hint);
    hintLabel->setWordWrap(true);
    layout->addWidget(hintLabel);

    auto *list = new QConfigList(page);
    list->setObjectName(QStringLiteral("TAB_") + title);
    list->setStyleSheet(QStringLiteral(
        "QListWidget{border:none;background-color:#00000000;  outline:none;} QListWidget::item  {  "
        "Padding:0px; outline:none;  min-height:35px; color:#ffffff; background-color:#00000000;}"));
    layout->addWidget(list);
    // Still the owner's child here: the new-macro button finds the owner through it.
    list->fillFromRecords(records);

    // addTab reparents the page, so the list must be filled before this call, while it is still
    // the owner's child.
    addTab(page, title);
    return list;
}

QConfigList *QLeftMuenTabWidget::listOfPage(int index) const
{
    QWidget *page = widget(index);
    // widget() gives null for an index out of range, and then no list is searched.
    return page ? page->findChild<QConfigList *>() : nullptr;
}

QConfigList *QLeftMuenTabWidget::firstListStartingWith(int kind) const
{
    // Tabs are checked in order; pages with no list or an empty list are skipped, and the first
    // match wins.
    for (int i = 0; i < count(); ++i) {
        QConfigList *list = listOfPage(i);
        if (!list || list->count() == 0)
            continue;
        QConfigListItemBase *first = list->rowWidget(0);
        if (first && first->itemKind() == kind)
            return list;
    }
    return nullptr;
}

// A folder of the current product; none without a product.
static QString productSubFolder(const QString &sub)
{
    // An empty product path gives an empty folder instead of a bare suffix such as "/UserConfig".
    const QString product = productFolderPath(currentProductName());
    return product.isEmpty() ? QString() : product + sub;
}

void QLeftMuenTabWidget::deleteMacro(QString name)
{
    // If no tab starts with the create-macro row, nothing is removed.
    if (QConfigList *list = firstListStartingWith(CreateMacroButton))
        list->deleteFileRow(name, productSubFolder(QStringLiteral("/moidefConfig")), QStringLiteral(".bin"));
}

void QLeftMuenTabWidget::deleteConfig(QString name)
{
    if (QConfigList *list = firstListStartingWith(CreateConfigButton))
        list->deleteFileRow(name, productSubFolder(QStringLiteral("/UserConfig")), QStringLiteral(".xml"));
}
