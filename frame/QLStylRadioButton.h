#pragma once

#include <QRadioButton>

// A tab-like radio button (blue underline when checked) that shows a text of the language table
// and follows language switches.
class QLStylRadioButton : public QRadioButton
{
    Q_OBJECT

public:
    explicit QLStylRadioButton(QWidget *parent = nullptr);

    quint16 textId = 0; // 0: the owner's own text, never replaced

public slots:
    void on_RefreshLangual();
};
