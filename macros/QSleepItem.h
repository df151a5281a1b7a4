#pragma once

#include "QEditMacroItemBase.h"

#include <QPointer>

class QLabel;
class QLineEdit;

// The delay block that stands in front of a key or mouse step while the editor edits times: the
// step's delay, shown in the largest unit that fits (ms, s, min, h), typed in milliseconds. What the
// user types becomes the linked step's delay, at least 10 ms.
class QSleepItem : public QEditMacroItemBase
{
    Q_OBJECT

public:
    explicit QSleepItem(QWidget *parent = nullptr);
    ~QSleepItem() override;

    // 3 while it stands for a step, 4 once it has none.
    int ClassTyp() const override { return mLinked ? 3 : 4; }
    // Shows `delay` (50 when negative) and hands it to the linked step.
    void setValues(QString text, int press, int code, int delay) override;
    QEditMacroItemBase *clone() const override;

    void setLinkedItem(QEditMacroItemBase *item) { mLinked = item; }
    QEditMacroItemBase *linkedItem() const { return mLinked; }
    // The linked step's delay becomes 0 (the block is being removed).
    void resetLinkedDelay();

    // What the block shows: the converted delay and its unit.
    QString shownText() const { return mShown; }
    QLineEdit *edit() const { return mEdit; }
    QLabel *unitLabel() const { return mLabel; }
    // The unit again, in the current language.
    void retranslate();
    // A delay still being typed (its field has the focus) goes to the step as if the field were
    // left.
    void takeTypedDelay();

public slots:
    void toreturn(QString str);
    void on_textChanged(QString text);
    void on_Edit_Enter();
    void SetCheck(bool Check) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void fill(int delay);
    void followWidth(const QString &text);
    void styleLabel();
    void styleEdit();
    // Raises the delay to 10 ms when the block has a step and hands the delay to that step.
    void handOver(bool byUser);
    // The linked step takes `delay`; a change the user made marks the macro changed.
    void setLinkedDelay(uint delay, bool byUser);
    void onEditFocusOut();
    // Back to the settled delay, its unit and width.
    void showSettled();

    QLineEdit *mEdit = nullptr;
    QLabel *mLabel = nullptr;
    QString mShown;
    QPointer<QEditMacroItemBase> mLinked;
    // The delay the block last settled on (filled, entered, or taken when its field was left).
    // Every key typed shows in mDelay at once; a field emptied and left goes back to this.
    uint mSettled = 50;
    bool mFilling = false;
};
