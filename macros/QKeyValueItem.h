#pragma once

#include "QEditMacroItemBase.h"

// A key step: the key's short name in a box, under an arrow down for a press or over an arrow up
// for a release.
class QKeyValueItem : public QEditMacroItemBase
{
    Q_OBJECT

public:
    explicit QKeyValueItem(QWidget *parent = nullptr);

    int ClassTyp() const override { return 2; }
    // text: the key's short name; code: its Windows virtual key.
    void setValues(QString text, int press, int code, int delay) override;
    QEditMacroItemBase *clone() const override;
    uint codeValue() const override { return mCode; }

public slots:
    void on_timeout();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    uint mCode = 0;
};
