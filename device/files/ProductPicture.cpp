#include "ProductPicture.h"

#include "base/CommonHelpers.h"
#include "base/PictureWork.h"

#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>

struct ProductPicture::Shared
{
    QString path;
    QMutex mutex; // records are copied into device threads; the first use may come from any
    bool decoded = false;
    QImage image;
};

ProductPicture::ProductPicture(const QString &path)
{
    if (path.isEmpty())
        return;
    d = std::make_shared<Shared>();
    d->path = path;
}

QString ProductPicture::path() const
{
    return d ? d->path : QString();
}

QImage ProductPicture::image() const
{
    if (!d)
        return QImage();
    QMutexLocker lock(&d->mutex);
    if (!d->decoded) {
        QImage image = read(d->path);
        // Kept in the form a pixmap is made of, so that a card showing the picture shares these
        // pixels instead of converting a second copy.
        if (!image.isNull()) {
            const QImage::Format format =
                image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
            image = pictureInFormat(image, format);
        }
        d->image = image;
        d->decoded = true;
    }
    return d->image;
}

bool ProductPicture::isDecoded() const
{
    if (!d)
        return false;
    QMutexLocker lock(&d->mutex);
    return d->decoded;
}

QImage ProductPicture::read(const QString &path)
{
    if (path.isEmpty())
        return QImage();
    QImageReader reader(path);
    // The size comes from the file's header; a format that cannot tell it is decoded as it is.
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > MaxPixels) {
        writeLog(QStringLiteral("%1: refused, too large: %2 x %3 pixels, at most %4 pixels")
                     .arg(logValue(path))
                     .arg(size.width())
                     .arg(size.height())
                     .arg(MaxPixels));
        return QImage();
    }
    return reader.read();
}
