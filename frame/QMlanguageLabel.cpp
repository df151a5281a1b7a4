/*
 * On each LanguageChange it reloads its text by textId; with textId 0 it keeps the text it has.
 */
#include "QMlanguageLabel.h"

#include "base/QXM_Process.h"

QMlanguageLabel::QMlanguageLabel(QWidget *parent)
    : QLabel(parent)
{
    connect(languageTableInstance(), SIGNAL(LanguageChange()), this, SLOT(on_RefreshLangual()));
}

void QMlanguageLabel::on_RefreshLangual()
{
    if (textId != 0)
        setText(languageTableInstance()->codeById(textId));
}
