/*
 * Styles the button as a tab, with a hidden indicator and a coloured bottom border when checked.
 * On each LanguageChange from the language table, it replaces its text with the entry for textId.
 */
#include "QLStylRadioButton.h"

#include "base/QXM_Process.h"

QLStylRadioButton::QLStylRadioButton(QWidget *parent)
    : QRadioButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral(
        "QRadioButton    {      color: rgb(200, 200, 200);      border-bottom:3px solid #00000000;"
        "      padding-bottom:3px;      text-align: center center;    }    QRadioButton:checked    {"
        "      border-bottom:5px solid #305284;    }    QRadioButton:hover    {      color: rgb(255, "
        "255, 255);    }    QRadioButton::indicator     {      padding-left:12px;      width:0px;"
        "      height:0px;     }"));
    connect(languageTableInstance(), SIGNAL(LanguageChange()), this, SLOT(on_RefreshLangual()));
}

void QLStylRadioButton::on_RefreshLangual()
{
    // A zero textId leaves the text as it was set.
    if (textId != 0)
        setText(languageTableInstance()->codeById(textId));
}
