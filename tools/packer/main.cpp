// Build-time tool: makes the installer file that carries the hub installation.
// Usage: vortan_packer <installer program> <payload folder> <output> <field 1> ... <field 7>

#include "PayloadPacker.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 11) {
        std::fprintf(stderr, "usage: vortan_packer <installer program> <payload folder> <output> <field 1..7>\n");
        return 2;
    }
    QString error;
    if (!PayloadPacker::packInstaller(args.at(1), args.at(2), args.at(3), args.mid(4), &error)) {
        std::fprintf(stderr, "packer: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("packer: wrote %s\n", qPrintable(args.at(3)));
    return 0;
}
