#pragma once

#include <QLabel>

// The grey busy mask over the whole window content, optionally with the download text.
class QMaskGrayLabel : public QLabel
{
    Q_OBJECT

public:
    explicit QMaskGrayLabel(QWidget *parent = nullptr);

    bool mShowText = false;

protected:
    void paintEvent(QPaintEvent *event) override;
};
