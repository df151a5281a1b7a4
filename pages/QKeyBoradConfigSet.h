#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class QKeyBoradConfigSet;
}
class QComboBox;
class QKeyBoradMApMange;
class DeviceRecord;

// The keyboard's system settings page: sleep time, report rate, Top Speed low-latency mode, Mac mode
// and Windows-key lock of the open keyboard, each a combo box. Picking an item patches the
// keyboard's cached configuration block and hands it to the device dispatcher, which sends it at
// once. Each show reads the cache afresh. GUI thread only.
class QKeyBoradConfigSet : public QWidget
{
    Q_OBJECT

public:
    explicit QKeyBoradConfigSet(QWidget *parent = nullptr);
    ~QKeyBoradConfigSet() override;

    // The Mac mode option is offered only while the open keyboard's mode byte lies inside its
    // configuration block.
    void setMacModeAvailable(bool available);

    QComboBox *sleepCombo() const;
    QComboBox *reportRateCombo() const;
    QComboBox *topSpeedCombo() const;
    QComboBox *macModeCombo() const;
    QComboBox *winLockCombo() const;

signals:
    // A patched 520-byte configuration image for the current keyboard; the receiver takes it.
    void KeyBoradConfigPramChange(uchar *DATAPTR);

public slots:
    void on_Comboxactivated(int index);
    void on_LangualChange();
    // Loads the combo boxes from the current keyboard's cached configuration (as a show does).
    void readConfig();

protected:
    void showEvent(QShowEvent *event) override;

private:
    static QKeyBoradMApMange *currentKeyMap();

    Ui::QKeyBoradConfigSet *ui;
    // The keyboard whose values the boxes were last loaded from.
    std::weak_ptr<DeviceRecord> m_shownKeyboard;
    bool m_keyboardShown = false;
};
