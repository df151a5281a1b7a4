#pragma once

#include <QColor>

// The message dialog of the main window as the function and configuration lists use it: one
// button, a text of the language table. Without a main window the text goes to the log.
namespace ListMessage {

const QColor Grey(178, 179, 180);
const QColor Blue(0, 169, 224);

// Texts the lists show.
enum : int {
    DuplicateName = 140, // "Duplicate file name！"
    NameRefused = 108,   // "Name out of limit"
    ChangeFailed = 276,  // "Change failed": a copy, import, rename or write that did not happen
    DeleteFailed = 142,  // a file that could not be deleted
    CopyQuestion = 138,  // "Do you want to copy files to the configuration?"
    WrongFormat = 139    // "Inconsistent file format！xxx.ini"
};

// Shows text `textId` with one button; returns when the dialog is closed.
void show(int textId, const QColor &colour = Grey);
// Asks text `textId` with yes and cancel; true only for yes.
bool ask(int textId, const QColor &colour = Blue);

} // namespace ListMessage
