#pragma once

#include <QImage>
#include <QSize>

// Conversions and scalings of large pictures done by the GUI thread alone.
//
// Qt's own QImage::convertToFormat and smooth QImage::scaled split a large picture among the shared
// worker threads and wait for them on a semaphore in their own stack frame. Qt 5.15's semaphore
// release can still write into the semaphore after that wait has returned: one bit of whatever the
// GUI thread has put at that place of its stack by then is cleared (a rare "stack smashing detected"
// abort while a keyboard page opened). The painter does the same work on the calling thread, with
// no worker and no such wait.

// `image` in `format`, one the painter draws into (Format_ARGB32_Premultiplied, Format_RGB32); a
// null image stays null.
QImage pictureInFormat(const QImage &image, QImage::Format format);
inline QImage premultipliedPicture(const QImage &image)
{
    return pictureInFormat(image, QImage::Format_ARGB32_Premultiplied);
}

// `image` smoothly scaled to `size`, in Format_ARGB32_Premultiplied; a null image or an empty size
// gives a null image.
QImage smoothlyScaledPicture(const QImage &image, const QSize &size);
