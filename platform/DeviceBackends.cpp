#include "DeviceBackends.h"

#include "DeviceNotifier.h"
#include "HidBackend.h"
#include "device/files/ProductRecord.h"
#include "sim/SimHidBackend.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QXmlStreamReader>

#include <memory>

namespace {

bool g_simulate = false;
std::unique_ptr<SimHidBackend> g_sim;

std::optional<UsbIdRecord> idRecord(const QString &text)
{
    QString s = text;
    s.remove(QStringLiteral("0x"));
    const QStringList parts = s.split(QLatin1Char('|'), Qt::KeepEmptyParts);
    if (parts.size() != 3)
        return std::nullopt;
    UsbIdRecord r;
    r.vendorId = quint16(parts.at(0).toUInt(nullptr, 16));
    r.productId = quint16(parts.at(1).toUInt(nullptr, 16));
    r.reportId = quint16(parts.at(2).toUInt(nullptr, 16));
    return r;
}

// Only what the simulated devices need of the catalogue: ids, type, name and model code.
QList<ProductRecord> readCatalogue(const QString &path)
{
    QList<ProductRecord> out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    QXmlStreamReader xml(&file);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("YProduct"))
        return out;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("SubProduct")) {
            const QXmlStreamAttributes a = xml.attributes();
            ProductRecord p;
            p.ProductBlue = idRecord(a.value(QLatin1String("ProductBlue")).toString());
            p.Productusb = idRecord(a.value(QLatin1String("Productusb")).toString());
            p.ProductDir = a.value(QLatin1String("ProductDir")).toString();
            p.ProductTyp = uchar(a.value(QLatin1String("ProductTyp")).toString().toUInt());
            p.ProductName = a.value(QLatin1String("ProductName")).toString();
            p.Productpassword = a.value(QLatin1String("Productpassword")).toString();
            p.ProductHardware = a.value(QLatin1String("ProductHardware")).toString();
            p.dataLength = a.value(QLatin1String("dataLength")).toString().toUInt();
            p.dataLength24g = a.value(QLatin1String("dataLength24g")).toString().toUInt();
            out.append(p);
        }
        xml.skipCurrentElement();
    }
    return out;
}

void plugShippedDevices(SimHidBackend &sim, const QList<ProductRecord> &catalogue)
{
    const ProductRecord *cable = nullptr;
    const ProductRecord *receiver = nullptr;
    const ProductRecord *mouse = nullptr;
    for (const ProductRecord &p : catalogue) {
        if (p.ProductTyp == YKEYBORD && p.Productusb && !cable)
            cable = &p;
        else if (p.ProductTyp == YMOUSE && !mouse && (p.Productusb || p.ProductBlue))
            mouse = &p;
    }
    // The receiver keyboard is another product than the cable one where the catalogue has one,
    // so that the two cards differ.
    for (const ProductRecord &p : catalogue) {
        if (p.ProductTyp == YKEYBORD && p.ProductBlue && (&p != cable || !receiver)) {
            receiver = &p;
            if (&p != cable)
                break;
        }
    }
    if (cable)
        sim.plug(SimDeviceSpec::kbdCable(*cable));
    if (receiver)
        sim.plug(SimDeviceSpec::kbdReceiver(*receiver, true));
    if (mouse)
        sim.plug(SimDeviceSpec::mouse(*mouse, !mouse->Productusb));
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
        if (g_sim && deviceNotifier() == g_sim->notifier())
            setDeviceNotifier(nullptr);
        return;
    }
    if (!g_sim) {
        g_sim.reset(new SimHidBackend);
        plugShippedDevices(*g_sim, readCatalogue(installDir + QStringLiteral("/YProduct.xml")));
    }
    setHidBackend(g_sim.get());
    setDeviceNotifier(g_sim->notifier());
}

bool simulatedDevicesSelected()
{
    return g_simulate;
}
