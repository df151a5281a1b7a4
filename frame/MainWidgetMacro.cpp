#include "MainWidget.h"

// Reads the macro file named `file` from the product's macro folder and loads it into the macro
// editor page.
void MainWidget::readMacroIntoEditPage(const QString &file)
{
    Q_UNUSED(file);
}
