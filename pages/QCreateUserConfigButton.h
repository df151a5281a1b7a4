#pragma once

#include "QConfigListItemBase.h"

class QTimer;

// The first row of a configuration list: a button that asks for a name and stores the mouse's
// current button assignment as a new configuration of that name.
class QCreateUserConfigButton : public QConfigListItemBase
{
    Q_OBJECT

public:
    explicit QCreateUserConfigButton(QWidget *parent = nullptr);
    ~QCreateUserConfigButton() override;

    // ConfigItemKind 8.
    int itemKind() override;

public slots:
    // One step of the hover fade.
    void on_timeout();

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer *m_timer = nullptr;
    bool m_hovered = false;
    quint16 m_greyLevel = 255;
};
