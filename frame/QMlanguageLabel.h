#pragma once

#include <QLabel>

// A label that shows a text of the language table and follows language switches.
class QMlanguageLabel : public QLabel
{
    Q_OBJECT

public:
    explicit QMlanguageLabel(QWidget *parent = nullptr);

    quint16 textId = 0; // 0: the owner's own text, never replaced

public slots:
    void on_RefreshLangual();
};
