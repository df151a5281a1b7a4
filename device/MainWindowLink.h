#pragma once

class QObject;

// Connects a device thread's signal (SIGNAL(...)) to a slot of the main window (SLOT(...)), queued
// across threads as usual. Nothing happens while no main window exists (device tests run without
// one); a missing slot is written to the log.
void connectToMainWindow(QObject *sender, const char *signal, const char *slot);
