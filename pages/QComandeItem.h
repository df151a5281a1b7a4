#pragma once

#include "QConfigListItemBase.h"

// A command row of a function list: the shortcut or key on the left, its description in the
// middle. The first move after a left press starts a drag; the release drops the command.
class QComandeItem : public QConfigListItemBase
{
    Q_OBJECT

public:
    explicit QComandeItem(QWidget *parent = nullptr);
    ~QComandeItem() override;

    // ConfigItemKind 1.
    int itemKind() override;

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_hovered = false;
};
