#pragma once

#include <QStringList>
#include <QWidget>

namespace Ui {
class QLayerNavigationBar;
}
class QButtonGroup;
class QHBoxLayout;

// A horizontal bar of layer tabs built from a list of captions; it reports the tab the user picks.
// The mouse's button page fills it with the mouse's layers; the keyboard page keeps an empty one.
class QLayerNavigationBar : public QWidget
{
    Q_OBJECT

public:
    // Most tabs a bar holds: the caption count is one byte.
    static constexpr int MaxButtons = 255;

    explicit QLayerNavigationBar(QWidget *parent = nullptr);
    ~QLayerNavigationBar() override;

    // Appends one tab per caption (ids continue from 0 in caption order of this call); each tab is
    // 18 px per character wide, or `minimumWidth` when that is above 0. Checks none of them.
    void BuildButtons(QStringList captions, int minimumWidth);

    QHBoxLayout *horizontalLayout = nullptr;
    QButtonGroup *mbuttonGroup = nullptr;

signals:
    void ButtonChange(int id, QString Text);
    void ButtonChange(int id);

public slots:
    // Removes every tab; a click can no longer reach an old id.
    void UnBuilbButtons();

private slots:
    void on_mbuttonGroup_buttonClicked(int id);

private:
    Ui::QLayerNavigationBar *ui;
};
