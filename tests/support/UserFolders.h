#pragma once

#include <QString>

// Private user folders for a test process: HOME and the XDG folders (config, data, cache, runtime)
// point at fresh folders under one temporary root, so tests never touch the user's files and
// parallel tests never share a lock. Call before the application object exists. Qt Core only, so the
// installer's tests, which link nothing of the hub, use it too.
namespace UserFolders {

void isolate(const QString &prefix = QStringLiteral("vortan-test"));
// The temporary root, or an empty string before isolate().
QString root();

} // namespace UserFolders
