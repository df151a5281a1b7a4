#pragma once

class QTabWidget;

// A tab widget whose tab bar is hidden is switched by the hub alone (a page's own buttons, the
// main window's page changes). Qt still switches any tab widget by Ctrl+Tab and Ctrl+Shift+Tab from
// whichever child holds the keyboard focus, which took the window or a page to a tab its buttons
// did not show, past the handling that goes with leaving it: those keys are kept from `tabs`, and
// from the tab widgets around it. Neither `tabs` nor its hidden bar takes the keyboard focus, so
// that Tab passes on to the controls of its pages.
void keepTabKeysOut(QTabWidget *tabs);
