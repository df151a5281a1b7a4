#pragma once

#include <QString>

#include <functional>

// The product whose page the hub has open, named by its folder under "Products/". The frame knows it
// and installs the source; readers that are called without a folder ask here. Only the GUI thread
// gets an answer: a device thread is handed its folder when its task is requested.
void setCurrentProductSource(std::function<QString()> source);

// The current product's folder name; empty off the GUI thread, with no source or no product.
QString currentProductName();

// "<installation folder>/Products/<name>"; empty for an empty name.
QString productFolderPath(const QString &name);
