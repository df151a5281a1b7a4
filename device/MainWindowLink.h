#pragma once

class QColor;
class QObject;
class QString;

// Connects a device thread's signal (SIGNAL(...)) to a slot of the main window (SLOT(...)), queued
// across threads as usual. Nothing happens while no main window exists (device tests run without
// one); a missing slot is written to the log.
void connectToMainWindow(QObject *sender, const char *signal, const char *slot);

// Shows the main window's message dialog from any thread without waiting for the answer (the dialog
// belongs to the GUI thread). Nothing happens while no main window exists.
void showMessageOnMainWindow(const QColor &colour, const QString &text, bool oneButton);
