/*
 * Turns a language-table text id into text and shows it in the main window's message box, with one
 * button for show or two for ask.
 */
#include "ListMessage.h"

#include "MainWidget.h"
#include "base/CommonHelpers.h"
#include "base/QXM_Process.h"

namespace ListMessage {

static bool showBox(int textId, const QColor &colour, bool oneButton)
{
    const QString text = languageTableInstance()->codeById(textId);
    MainWidget *main = GETMAININSTANCE();
    // With no main window the text is only logged, so ask then answers false.
    if (!main) {
        writeLog(text);
        return false;
    }
    return main->showMessageBox(colour, text, oneButton);
}

void show(int textId, const QColor &colour)
{
    showBox(textId, colour, true);
}

bool ask(int textId, const QColor &colour)
{
    return showBox(textId, colour, false);
}

} // namespace ListMessage
