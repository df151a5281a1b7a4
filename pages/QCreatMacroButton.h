#pragma once

#include "QConfigListItemBase.h"

class QTimer;

// The first row of the macro list: a button that starts a new macro (its list connects the click
// to the owning page). The caption darkens while the pointer is on it.
class QCreatMacroButton : public QConfigListItemBase
{
    Q_OBJECT

public:
    explicit QCreatMacroButton(QWidget *parent = nullptr);
    ~QCreatMacroButton() override;

    // ConfigItemKind 5.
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
