#pragma once

#include <QFont>

class QWidget;

// The application font "FontDir/OPPOSans-H.ttf", registered on first use. The shared font's pixel
// size is set on every call. When the file can't be registered the shared font is the
// application's default font, never a null one.
void setAppFont(QWidget *widget, int pixelSize);
QFont *appFont(int pixelSize);
