/*
 * Builds a row of mutually exclusive radio-button tabs from captions and reports the clicked tab
 * as ButtonChange, with its caption and without it. The constructor places its own horizontal
 * layout on the widget and creates a button group with no parent, which the destructor frees.
 * BuildButtons gives each tab the id of its caption's index, and UnBuilbButtons detaches the tabs
 * and frees them later.
 */
#include "QLayerNavigationBar.h"
#include "ui_QLayerNavigationBar.h"

#include "QDiyQRadioButton.h"
#include "frame/AppFont.h"

#include <QButtonGroup>
#include <QHBoxLayout>

QLayerNavigationBar::QLayerNavigationBar(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::QLayerNavigationBar)
{
    ui->setupUi(this);
    horizontalLayout = new QHBoxLayout(this);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(2);
    horizontalLayout->setContentsMargins(1, 1, 1, 1);
    // The group has no parent, so the destructor deletes it itself, before ui.
    mbuttonGroup = new QButtonGroup();
    mbuttonGroup->setExclusive(true);
    // idClicked carries the id that BuildButtons gave the tab, which is its caption's index.
    connect(mbuttonGroup, &QButtonGroup::idClicked, this,
            &QLayerNavigationBar::on_mbuttonGroup_buttonClicked);
}

QLayerNavigationBar::~QLayerNavigationBar()
{
    delete mbuttonGroup;
    delete ui;
}

void QLayerNavigationBar::BuildButtons(QStringList captions, int minimumWidth)
{
    // Captions beyond MaxButtons are dropped: 300 captions give 255 tabs.
    const int count = qMin(captions.size(), MaxButtons);
    for (int i = 0; i < count; ++i) {
        const QString &caption = captions.at(i);
        auto *button = new QDiyQRadioButton(this);
        button->setObjectName(QStringLiteral("LayerRadioButton_") + caption);
        horizontalLayout->addWidget(button);
        // With minimumWidth 0, a six-character caption such as "Layer1" gets 6 × 18 = 108 px.
        button->setMinimumWidth(minimumWidth > 0 ? minimumWidth : 18 * caption.size());
        button->setText(caption);
        mbuttonGroup->addButton(button, i);
        setAppFont(button, 18);
    }
}

void QLayerNavigationBar::UnBuilbButtons()
{
    // The tabs may be emptied from a tab's own click: they leave the group and the layout now and
    // are freed once that click has returned.
    const QList<QDiyQRadioButton *> buttons = findChildren<QDiyQRadioButton *>();
    for (QDiyQRadioButton *button : buttons) {
        mbuttonGroup->removeButton(button);
        horizontalLayout->removeWidget(button);
        button->close();
        // Dropping the parent takes the tab out of this widget's children at once, so a following
        // findChildren no longer returns it, even before deleteLater frees it.
        button->setParent(nullptr);
        button->deleteLater();
    }
}

void QLayerNavigationBar::on_mbuttonGroup_buttonClicked(int id)
{
    QAbstractButton *button = mbuttonGroup->button(id);
    // If no button has this id, the caption is sent empty. The overload with text is emitted
    // before the one with the id alone.
    emit ButtonChange(id, button ? button->text() : QString());
    emit ButtonChange(id);
}
