#pragma once

#include <QRadioButton>

// The round "MColor" toggle of the mouse lighting page: a disc that is red when checked and grey
// when not, with its text beside it. Checked buttons of this class with the same parent uncheck
// each other, as radio buttons do.
class QMultiSelectButton : public QRadioButton
{
    Q_OBJECT

public:
    // Checkable, text "MColor", the application font at 16 pixels.
    explicit QMultiSelectButton(QWidget *parent = nullptr);

protected:
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;

private:
    // Where the disc and the text are drawn, from the disc's left edge to the text's end.
    QRect drawnRect() const;

    bool hovered = false;
};
