#pragma once

#include "QConfigListItemBase.h"

class QTimer;

// A group header of a function list: its title and an arrow; a left click folds or unfolds the
// rows of its group. The caption darkens while the pointer is on it.
class QExPandeItem : public QConfigListItemBase
{
    Q_OBJECT

public:
    explicit QExPandeItem(QWidget *parent = nullptr);
    ~QExPandeItem() override;

    // ConfigItemKind 0.
    int itemKind() override;
    // Whether the header's group is folded (false at construction).
    bool isCollapsed() override;

    // The grey of the caption (255 normal, down to 150 under the pointer).
    quint16 greyLevel() const { return m_greyLevel; }

public slots:
    // One step of the hover fade.
    void on_timeout();

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    quint16 m_greyLevel = 255;
    bool m_hovered = false;
    bool m_collapsed = false;
    QTimer *m_timer = nullptr;
};
