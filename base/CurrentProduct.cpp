/*
 * Stores one product-name source, set by setCurrentProductSource, and calls it only on the
 * application's thread; productFolderPath builds the folder's path under the installation folder's
 * "Products" directory.
 */
#include "CurrentProduct.h"

#include "CommonHelpers.h"

#include <QCoreApplication>
#include <QThread>

namespace {

std::function<QString()> &productSource()
{
    static std::function<QString()> source;
    return source;
}

} // namespace

void setCurrentProductSource(std::function<QString()> source)
{
    productSource() = std::move(source);
}

QString currentProductName()
{
    // Without an application, or off its thread, the source is never called and the answer is
    // empty.
    if (QCoreApplication::instance() == nullptr
        || QThread::currentThread() != QCoreApplication::instance()->thread())
        return QString();
    const auto &source = productSource();
    return source ? source() : QString();
}

QString productFolderPath(const QString &name)
{
    if (name.isEmpty())
        return QString();
    return appDirPath() + QStringLiteral("/Products/") + name;
}
