#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class QKeyLableItem;
}
class Battery;
class DeviceRecord;
class QCheckBox;
class QLabel;
class QPushButton;

// One device on the device list page: the product's picture and name, the link type, a
// connection dot and, for a wireless device that is online, a battery gauge. The body darkens
// while the device is offline; a click makes the device current and opens its page.
//
// The card never owns its device: it holds it weakly, so a device that leaves while a click is
// waiting is seen as gone instead of being used after its release.
class QKeyLableItem : public QWidget
{
    Q_OBJECT

public:
    explicit QKeyLableItem(QWidget *parent = nullptr);
    ~QKeyLableItem() override;

    QString dirpath;

    quint32 deviceId() const { return mDeviceId; }
    void setDeviceId(quint32 id) { mDeviceId = id; }
    // The device record, or none once the device has left.
    std::shared_ptr<DeviceRecord> deviceRecord() const { return mRecord.lock(); }
    void setDeviceRecord(const std::shared_ptr<DeviceRecord> &record) { mRecord = record; }
    // The card picture: stored and shown as it is.
    void setCardImage(const QImage &image);
    QImage cardImage() const { return mImage; }

    QLabel *pictureLabel() const;
    QPushButton *nameButton() const;
    QCheckBox *connectIcon() const;
    QCheckBox *connectTypeIcon() const;
    Battery *batteryGauge() const;
    QWidget *body() const;

signals:
    void HidItem(QWidget *thisptr, bool show);

public slots:
    void On_UpdataConnect();
    void On_UpdataProduct();
    void On_UpPowvalue();
    void on_test();
    void on_LanguageChange();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showCardPicture(bool scaledForMouse);
    // The status bar's gaps as drawn, narrowed only when its texts would not fit whole otherwise.
    void fitStatusBar();

    Ui::QKeyLableItem *ui;
    quint32 mDeviceId = 0;
    std::weak_ptr<DeviceRecord> mRecord;
    QImage mImage;
};
