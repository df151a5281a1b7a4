#include "MainWidget.h"

#include "device/files/QJsonConfing.h"
#include "macros/QEditPage.h"

// Reads the macro file named `file` from the product's macro folder and loads it into the macro
// editor page. A missing or unreadable file gives an empty buffer, which the editor treats as a new
// macro.
void MainWidget::readMacroIntoEditPage(const QString &file)
{
    if (!mEditPage)
        return;
    int runWay = 0;
    int runOne = 0;
    const QVector<uchar> macro = QJsonConfing().readMacroFile(file, &runWay, &runOne);
    mEditPage->loadMacro(macro, runWay, runOne);
}
