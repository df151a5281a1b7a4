#include "QLStyleBoraWidget.h"

#include "AppFont.h"
#include "MainWidget.h"
#include "QConfigList.h"
#include "QConfigListItemBase.h"
#include "QLStylRadioButton.h"
#include "QLeftMuenTabWidget.h"
#include "QUserConfig_Item.h"
#include "base/QXM_Process.h"
#include "device/files/ConfigItemList.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace {
QPointer<QLStyleBoraWidget> g_boraWidget;
}

QLStyleBoraWidget *boraWidgetInstance()
{
    return g_boraWidget.data();
}

QLStyleBoraWidget::QLStyleBoraWidget(QWidget *parent)
    : QWidget(parent)
    , tabButtons(new QButtonGroup)
{
    setObjectName(QStringLiteral("QLStyleBoraWidget"));
    setStyleSheet(QStringLiteral("#QLStyleBoraWidget\n{\n  background-color:#010203;\n}"));
    auto *pageLayout = new QHBoxLayout(this);

    LeftWidget = new QWidget(this);
    LeftWidget->setObjectName(QStringLiteral("LeftWidget"));
    LeftWidget->setMaximumWidth(300);
    LeftWidget->setStyleSheet(QStringLiteral(
        "#LeftWidget\n{\n border:none;\n border-radius:25px;\n background-color: rgb(33, 34,42);\n}"));
    auto *leftLayout = new QVBoxLayout(LeftWidget);
    leftLayout->setSpacing(1);
    leftLayout->setContentsMargins(1, 1, 1, 1);

    Tab_BarWidget = new QWidget(LeftWidget);
    Tab_BarWidget->setObjectName(QStringLiteral("Tab_BarWidget"));
    Tab_BarWidget->setMinimumHeight(30);
    horizontalLayout = new QHBoxLayout(Tab_BarWidget);
    horizontalLayout->setSpacing(1);
    horizontalLayout->setContentsMargins(1, 1, 0, 1);
    leftLayout->addWidget(Tab_BarWidget);

    tabWidget_2 = new QLeftMuenTabWidget(LeftWidget);
    tabWidget_2->setObjectName(QStringLiteral("tabWidget_2"));
    tabWidget_2->setMinimumWidth(295);
    tabWidget_2->setCursor(Qt::PointingHandCursor);
    tabWidget_2->setDocumentMode(true);
    leftLayout->addWidget(tabWidget_2);

    pageLayout->addWidget(LeftWidget);
    pageLayout->addStretch(1);

    connect(tabButtons, &QButtonGroup::idClicked, this,
            &QLStyleBoraWidget::TabBarClicked);
    g_boraWidget = this;
}

QLStyleBoraWidget::~QLStyleBoraWidget()
{
    delete tabButtons;
}

void QLStyleBoraWidget::loadFunctionTabs(const QString &path)
{
    QStringList tabKeys;
    const ConfigItemTabs tabs = loadConfigItems(path, &tabKeys);
    // A tab without entries (or two tabs of one key) means the palette is not what the page
    // expects: no tab is built.
    if (tabKeys.size() != tabs.size())
        return;
    QXM_Process *table = languageTableInstance();
    // The palette's own order: the macro tab must stay the third.
    for (int i = 0; i < tabKeys.size(); ++i) {
        const QStringList parts = tabKeys.at(i).split(QLatin1Char('|'));
        short titleId = 0;
        short hintId = 0;
        const QString title = table->codeByRef(parts.value(0), &titleId);
        const QString hint = table->codeByRef(parts.value(1), &hintId);
        QConfigList *list = tabWidget_2->addFunctionPage(title, hint, quint16(hintId), this,
                                                         tabs.value(tabKeys.at(i)));
        dragSources.append(list);

        auto *button = new QLStylRadioButton(Tab_BarWidget);
        button->setObjectName(QStringLiteral("Button_") + QString::number(i));
        setAppFont(button, 13);
        button->setText(title);
        button->textId = quint16(titleId);
        horizontalLayout->addWidget(button, 1);
        tabButtons->addButton(button, i);
    }
}

bool QLStyleBoraWidget::macroTabChecked()
{
    QAbstractButton *macroTab = tabButtons->button(2);
    return macroTab && macroTab->isChecked();
}

void QLStyleBoraWidget::addUserConfigRow(QString file)
{
    for (int i = 0; i < tabWidget_2->count(); ++i) {
        QConfigList *list = tabWidget_2->listOfPage(i);
        if (!list || list->count() == 0)
            continue;
        QConfigListItemBase *first = list->rowWidget(0);
        if (!first || first->itemKind() != CreateConfigButton)
            continue;
        auto *row = new QUserConfig_Item(this);
        row->setFilePath(file);
        connect(row, &QUserConfig_Item::OPenConfigFile, this, &QLStyleBoraWidget::on_ChangeConfig);
        row->setItemTexts(QFileInfo(file).fileName(), QString(), QStringLiteral("0x00"));
        auto *item = new QListWidgetItem(list);
        list->setItemWidget(item, row);
        return;
    }
}

LeaderLineLayoutInfo QLStyleBoraWidget::lineLayoutInfo() const
{
    return LeaderLineLayoutInfo();
}

QVector<LeaderLineGroup> QLStyleBoraWidget::lineGroups() const
{
    return QVector<LeaderLineGroup>();
}

void QLStyleBoraWidget::on_ClearItems()
{
    QList<QWidget *> pages;
    for (int i = 0; i < tabWidget_2->count(); ++i)
        pages.append(tabWidget_2->widget(i));
    tabWidget_2->clear();
    // Deferred: a list of these pages can be in the middle of one of its own slots.
    for (QWidget *page : pages) {
        page->close();
        page->deleteLater();
    }
    while (QLayoutItem *item = horizontalLayout->takeAt(0))
        delete item;
    for (QLStylRadioButton *button : Tab_BarWidget->findChildren<QLStylRadioButton *>()) {
        tabButtons->removeButton(button);
        button->hide();
        button->close();
        button->deleteLater();
    }
    dragSources.clear();
}

void QLStyleBoraWidget::on_toEditDefinepage()
{
}

void QLStyleBoraWidget::on_ChangeConfig(QString)
{
}

void QLStyleBoraWidget::TabBarClicked(int Buttonid)
{
    if (MainWidget *main = GETMAININSTANCE())
        main->fadeOutBackground(300);
    tabWidget_2->setCurrentIndex(Buttonid);
    if (Buttonid == 2) {
        if (QConfigList *list = tabWidget_2->listOfPage(2))
            list->refillMacroRows(productFolder);
    }
}

void QLStyleBoraWidget::on_DeleteMacroUi(QString MacroFile)
{
    tabWidget_2->deleteMacro(MacroFile);
}

void QLStyleBoraWidget::on_DeleteConfigUi(QString File)
{
    tabWidget_2->deleteConfig(File);
}

void QLStyleBoraWidget::on_toEditMacroUi(QString)
{
}

void QLStyleBoraWidget::on_toCreatMacr()
{
}

void QLStyleBoraWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    tabWidget_2->setCurrentIndex(0);
    if (QAbstractButton *first = tabButtons->button(0))
        first->setChecked(true);
}
