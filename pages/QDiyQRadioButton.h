#pragma once

#include <QRadioButton>

// A layer tab: a radio button that paints its caption over a coloured bar (red when checked, bright
// green when hovered, green otherwise) in place of the style's indicator.
class QDiyQRadioButton : public QRadioButton
{
    Q_OBJECT

public:
    explicit QDiyQRadioButton(QWidget *parent = nullptr);
    ~QDiyQRadioButton() override;

    bool isHovered() const { return m_hover; }

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_hover = false;
};
