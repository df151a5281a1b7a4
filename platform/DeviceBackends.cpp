/*
 * Chooses where the hub's HID devices come from and installs that choice as the process's HID
 * backend and notifier. Selecting the simulator makes it once, reads the product catalogue from
 * the installation folder and plugs a cable keyboard, a receiver keyboard and a mouse from it. The
 * keyboards start from their product's factory images. Selecting real devices clears the installed
 * backend and the simulator's notifier, but keeps the simulator, so selecting it again reuses the
 * same devices. selectedDeviceNotifier installs the Linux notifier lazily, only when nothing is
 * installed and the simulator is not selected.
 */
#include "DeviceBackends.h"

#include "DeviceNotifier.h"
#include "HidBackend.h"
#include "linux/DeviceNotifierLinux.h"
#include "sim/SimHidBackend.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QXmlStreamReader>

#include <memory>

namespace {

// Only what the simulated devices need of a catalogue entry, under the catalogue's own names.
struct CatalogueEntry
{
    // Set only when the attribute parses as exactly three '|'-separated fields (see idRecord);
    // otherwise empty.
    std::optional<SimProduct::Ids> ProductBlue;
    std::optional<SimProduct::Ids> Productusb;
    QString ProductDir;
    // A missing or non-numeric attribute reads as 0, which matches neither type, so
    // plugShippedDevices never picks such an entry.
    uchar ProductTyp = 0; // 1 mouse, 2 keyboard
    QString ProductName;
    QString Productpassword;
    quint32 dataLength = 0;
    quint32 dataLength24g = 0;
};

enum : uchar { CatalogueMouse = 1, CatalogueKeyboard = 2 };

// g_sim outlives a switch back to real devices, so the simulated devices keep their state between
// selections.
bool g_simulate = false;
std::unique_ptr<SimHidBackend> g_sim;

// Every "0x" is removed before splitting, and empty fields are kept so that a missing field still
// fails the count; e.g. "0x1234|0x5678|0x05" gives vendor 0x1234, product 0x5678, report 0x05,
// while a non-hex field reads as 0.
std::optional<SimProduct::Ids> idRecord(const QString &text)
{
    QString s = text;
    s.remove(QStringLiteral("0x"));
    const QStringList parts = s.split(QLatin1Char('|'), Qt::KeepEmptyParts);
    if (parts.size() != 3)
        return std::nullopt;
    SimProduct::Ids r;
    r.vendorId = quint16(parts.at(0).toUInt(nullptr, 16));
    r.productId = quint16(parts.at(1).toUInt(nullptr, 16));
    r.reportId = quint16(parts.at(2).toUInt(nullptr, 16));
    return r;
}

// Only what the simulated devices need of the catalogue: ids, type, name and model code.
QList<CatalogueEntry> readCatalogue(const QString &path)
{
    QList<CatalogueEntry> out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    QXmlStreamReader xml(&file);
    // A file whose root element is not YProduct gives an empty catalogue, so no device is plugged.
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("YProduct"))
        return out;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("SubProduct")) {
            const QXmlStreamAttributes a = xml.attributes();
            CatalogueEntry p;
            p.ProductBlue = idRecord(a.value(QLatin1String("ProductBlue")).toString());
            p.Productusb = idRecord(a.value(QLatin1String("Productusb")).toString());
            p.ProductDir = a.value(QLatin1String("ProductDir")).toString();
            p.ProductTyp = uchar(a.value(QLatin1String("ProductTyp")).toString().toUInt());
            p.ProductName = a.value(QLatin1String("ProductName")).toString();
            p.Productpassword = a.value(QLatin1String("Productpassword")).toString();
            p.dataLength = a.value(QLatin1String("dataLength")).toString().toUInt();
            p.dataLength24g = a.value(QLatin1String("dataLength24g")).toString().toUInt();
            out.append(p);
        }
        // Skipping the element's children, for SubProduct and any other element, moves the loop on
        // to the next sibling.
        xml.skipCurrentElement();
    }
    return out;
}

// One factory image of a product's data file: comma-separated hex bytes, header included.
QByteArray factoryImage(const QSettings &ini, const QString &key)
{
    const QVariant value = ini.value(key);
    // QSettings hands back an unquoted value containing commas as a string list, so it is joined
    // again before splitting.
    const QString text = value.type() == QVariant::StringList ? value.toStringList().join(QLatin1Char(','))
                                                              : value.toString();
    QByteArray out;
    for (const QString &piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        out.append(char(piece.trimmed().toUInt(nullptr, 16)));
    return out;
}

// A simulated keyboard starts from its product's factory configuration and base colours, so that
// the pages show a lighting effect the key layout knows.
SimDeviceSetup withFactoryImages(SimDeviceSetup setup, const CatalogueEntry &product, const QString &installDir)
{
    const QString path = QStringLiteral("%1/Products/%2/%2_data.ini").arg(installDir, product.ProductDir);
    // A product without a folder or data file keeps the setup as the factory functions made it.
    if (product.ProductDir.isEmpty() || !QFile::exists(path))
        return setup;
    const QSettings ini(path, QSettings::IniFormat);
    const QByteArray config = factoryImage(ini, QStringLiteral("KeyboradConfig/Config"));
    // The first 8 bytes are the header; e.g. a 150-byte image gives config bytes 8..135 and
    // configExtra bytes 136..149.
    if (config.size() > 8) {
        setup.config = config.mid(8, 128);
        if (config.size() > 136)
            setup.configExtra = config.mid(136, 14);
    }
    const QByteArray base = factoryImage(ini, QStringLiteral("BaseColorMap/coloMap"));
    if (base.size() > 8) {
        setup.base = base.mid(8, 512);
        // Padding to 512 bytes keeps the replace at offset 504 in range even for a short image.
        setup.base.append(QByteArray(qMax(0, 512 - setup.base.size()), '\0'));
        setup.base.replace(504, 4, QByteArray::fromHex("00005aa5"));
    }
    return setup;
}

// The first keyboard with a Productusb record becomes the cable keyboard; the first mouse with
// either record becomes the mouse.
void plugShippedDevices(SimHidBackend &sim, const QList<CatalogueEntry> &catalogue, const QString &installDir)
{
    const CatalogueEntry *cable = nullptr;
    const CatalogueEntry *receiver = nullptr;
    const CatalogueEntry *mouse = nullptr;
    for (const CatalogueEntry &p : catalogue) {
        if (p.ProductTyp == CatalogueKeyboard && p.Productusb && !cable)
            cable = &p;
        else if (p.ProductTyp == CatalogueMouse && !mouse && (p.Productusb || p.ProductBlue))
            mouse = &p;
    }
    // The receiver keyboard is another product than the cable one where the catalogue has one,
    // so that the two cards differ.
    for (const CatalogueEntry &p : catalogue) {
        // With [K1 (usb and blue), K2 (blue)]: K1 is the cable keyboard; K1 sets receiver first
        // without a break, then K2 replaces it and breaks. With K1 alone, both cards use K1.
        if (p.ProductTyp == CatalogueKeyboard && p.ProductBlue && (&p != cable || !receiver)) {
            receiver = &p;
            if (&p != cable)
                break;
        }
    }
    if (cable)
        sim.plug(withFactoryImages(SimDeviceSetup::kbdCable(*cable), *cable, installDir));
    if (receiver)
        sim.plug(withFactoryImages(SimDeviceSetup::kbdReceiver(*receiver, true), *receiver, installDir));
    if (mouse)
        sim.plug(SimDeviceSetup::mouse(*mouse, !mouse->Productusb));
}

} // namespace

void selectDeviceBackends(bool simulate)
{
    selectDeviceBackends(simulate, QCoreApplication::applicationDirPath());
}

void selectDeviceBackends(bool simulate, const QString &installDir)
{
    g_simulate = simulate;
    if (!simulate) {
        setHidBackend(nullptr);
        // The notifier is cleared only when it is the simulator's, so a notifier installed by
        // other code stays.
        if (g_sim && deviceNotifier() == g_sim->notifier())
            setDeviceNotifier(nullptr);
        return;
    }
    // The catalogue is read and the devices are plugged only when the simulator is first made.
    if (!g_sim) {
        g_sim.reset(new SimHidBackend);
        plugShippedDevices(*g_sim, readCatalogue(installDir + QStringLiteral("/YProduct.xml")), installDir);
    }
    setHidBackend(g_sim.get());
    setDeviceNotifier(g_sim->notifier());
}

bool simulatedDevicesSelected()
{
    return g_simulate;
}

DeviceNotifier *selectedDeviceNotifier()
{
    DeviceNotifier *notifier = deviceNotifier();
    // With the simulator selected, a missing notifier stays null instead of falling back to the
    // Linux one.
    if (!notifier && !g_simulate) {
        notifier = linuxDeviceNotifier();
        setDeviceNotifier(notifier);
    }
    return notifier;
}
