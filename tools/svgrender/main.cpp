// Build-time tool: renders the SVG sources of a resource folder to PNG and writes the .qrc that lists
// them. Usage: vortan_svgrender <source dir> <output dir> <qrc prefix> <qrc file>
// Every *.svg becomes a PNG of the same relative name, sized by the SVG's width and height; every
// other file is copied unchanged. Runs on the offscreen platform, so the build needs no display.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>
#include <QTextStream>

#include <cstdio>

// Renders at the SVG's own default size onto a transparent canvas; an unreadable file or one
// without width and height gives a message and false, and nothing is written.
static bool renderSvg(const QString &src, const QString &dst)
{
    QSvgRenderer renderer(src);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "svgrender: cannot read %s\n", qPrintable(src));
        return false;
    }
    const QSize size = renderer.defaultSize();
    if (size.isEmpty()) {
        std::fprintf(stderr, "svgrender: %s has no size\n", qPrintable(src));
        return false;
    }
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        renderer.render(&painter);
    }
    QDir().mkpath(QFileInfo(dst).absolutePath());
    if (!image.save(dst, "PNG")) {
        std::fprintf(stderr, "svgrender: cannot write %s\n", qPrintable(dst));
        return false;
    }
    return true;
}

static bool copyFile(const QString &src, const QString &dst)
{
    QDir().mkpath(QFileInfo(dst).absolutePath());
    // QFile::copy does not overwrite an existing file, so an old copy from an earlier build is
    // removed first.
    QFile::remove(dst);
    if (!QFile::copy(src, dst)) {
        std::fprintf(stderr, "svgrender: cannot copy %s\n", qPrintable(src));
        return false;
    }
    return true;
}

int main(int argc, char **argv)
{
    // The platform must be chosen before QGuiApplication is built; a platform already set in the
    // environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: vortan_svgrender <source dir> <output dir> <qrc prefix> <qrc file>\n");
        return 2;
    }
    const QDir srcDir(args.at(1));
    const QDir outDir(args.at(2));
    const QString prefix = args.at(3);
    const QString qrcPath = args.at(4);

    QStringList entries;
    QDirIterator it(srcDir.absolutePath(), QDir::Files, QDirIterator::Subdirectories);
    bool ok = true;
    // A failure does not stop the walk, so one run reports every bad file; the call stands before
    // `&& ok` so it still runs after an earlier failure.
    while (it.hasNext()) {
        const QString src = it.next();
        QString rel = srcDir.relativeFilePath(src);
        const QString fileName = QFileInfo(rel).fileName();
        if (fileName == QLatin1String("CMakeLists.txt") || fileName.startsWith(QLatin1String("README"))
            || fileName.startsWith(QLatin1Char('.')))
            continue;
        // The match is case-sensitive: a file ending in ".SVG" is copied as it is, not rendered.
        if (rel.endsWith(QLatin1String(".svg"))) {
            rel.chop(4);
            rel += QLatin1String(".png");
            ok = renderSvg(src, outDir.filePath(rel)) && ok;
        } else {
            ok = copyFile(src, outDir.filePath(rel)) && ok;
        }
        // The entry is the output name, so the .qrc lists the PNG and not the SVG.
        entries << rel;
    }
    if (!ok)
        return 1;
    // Sorting keeps the .qrc the same whatever order the directory walk returns.
    entries.sort();

    // QSaveFile replaces the .qrc only on a successful commit, so a failed write leaves the
    // previous file in place.
    QSaveFile qrc(qrcPath);
    if (!qrc.open(QIODevice::WriteOnly))
        return 1;
    QTextStream out(&qrc);
    out.setCodec("UTF-8");
    out << "<RCC>\n    <qresource prefix=\"" << prefix << "\">\n";
    for (const QString &e : entries)
        out << "        <file>" << e.toHtmlEscaped() << "</file>\n";
    out << "    </qresource>\n</RCC>\n";
    out.flush();
    return qrc.commit() ? 0 : 1;
}
