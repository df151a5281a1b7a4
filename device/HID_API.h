#pragma once

#include <QWidget>

// The device list page and owner of the attached devices. For now only what the main window
// wires: its signals and its language refresh. It has no current device yet.
class HID_API : public QWidget
{
    Q_OBJECT

public:
    explicit HID_API(QWidget *parent = nullptr);
    ~HID_API() override;

signals:
    void CLosingUsb();
    void freeDevicePageMemory();
    void ClearMouseDataBuff();
    void ClearKeyboardDataBuff();

public slots:
    void on_RefreshLangual();
};

// The device list page, once constructed; null before and after.
HID_API *GETUSBINSTANCE();
