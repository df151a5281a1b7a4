#include "HID_API.h"

#include <QPointer>

namespace {
QPointer<HID_API> g_usbInstance;
}

HID_API *GETUSBINSTANCE()
{
    return g_usbInstance.data();
}

HID_API::HID_API(QWidget *parent)
    : QWidget(parent)
{
    g_usbInstance = this;
}

HID_API::~HID_API() = default;

void HID_API::on_RefreshLangual()
{
}
