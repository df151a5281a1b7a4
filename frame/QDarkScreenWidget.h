#pragma once

#include <QWidget>

// A single dark veil that a page lays over a part of itself.
class QDarkScreenWidget : public QWidget
{
    Q_OBJECT

public:
    // The veil, or null.
    static QDarkScreenWidget *instance();

    // Shows the veil over `Parent` (creating it there when none exists); a veil that exists is
    // shown again where and as large as it was created.
    static void Disp(QWidget *Parent);
    // Hides, closes (it deletes itself) and forgets the veil; nothing when there is none.
    static void UnDisp();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    explicit QDarkScreenWidget(QWidget *parent);
};
