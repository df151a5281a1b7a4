#pragma once

#include <QImage>
#include <QSize>
#include <QThreadPool>

#include <future>

// Qt's own conversion and smooth scaling, as the pictures the tests check against. On the calling
// thread Qt splits a large picture among the shared pool's workers and waits for them on a
// semaphore that a worker can still touch after the wait returned, which now and then smashed the
// test's stack; called from one of those workers Qt does the whole picture itself. The wait here is
// a future's, which outlives the worker's last touch.
namespace PictureReference {

template<class Work>
QImage onAPoolWorker(Work work)
{
    auto promise = std::make_shared<std::promise<QImage>>();
    std::future<QImage> result = promise->get_future();
    QThreadPool::globalInstance()->start([promise, work] { promise->set_value(work()); });
    return result.get();
}

inline QImage inFormat(const QImage &image, QImage::Format format)
{
    return onAPoolWorker([image, format] { return image.convertToFormat(format); });
}

inline QImage smoothlyScaled(const QImage &image, const QSize &size)
{
    return onAPoolWorker([image, size] {
        return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    });
}

} // namespace PictureReference
