#pragma once

#include <QString>
#include <QWidget>

class QEditMacroPage_Iner;
class QPainter;
class QTimer;

// One step of a macro on the recording canvas: a key, a mouse button or, while the editor edits
// times, the delay block in front of a step. What every step has: press or release, selection,
// text and delay. Drags of a step are forwarded to the canvas, which owns the steps.
class QEditMacroItemBase : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool check READ isCheck WRITE SetCheck)

public:
    explicit QEditMacroItemBase(QWidget *parent = nullptr);
    ~QEditMacroItemBase() override;

    // 1 mouse step, 2 key step, 3 delay block linked to a step, 4 delay block without a step.
    virtual int ClassTyp() const { return 0; }
    virtual void setValues(QString text, int press, int code, int delay);
    virtual bool isCheck() const { return mSelected; }
    virtual void SetCheck(bool Check);
    virtual bool isPress() const { return mPress; }
    // A parentless copy of the same size: the picture that follows the pointer during a drag.
    virtual QEditMacroItemBase *clone() const { return nullptr; }

    uint delayValue() const { return mDelay; }
    void setDelayValue(uint delay) { mDelay = delay; }
    // A key step's Windows virtual-key code; 0 for other steps.
    virtual uint codeValue() const { return 0; }
    QString text() const { return mText; }

signals:
    void Rightchec(QEditMacroItemBase *But);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

    // The hover fade of key and mouse steps: the step comes up from faint to opaque in 32 ticks
    // of 20 ms. Not while times are edited, and never twice at once.
    void startHoverFade();
    void hoverFadeTick();
    // A press on a key or mouse step: a right press asks the canvas to remove the step (nothing of
    // it may be used afterwards); another one makes it the current step and toggles its selection.
    void pressEventStep(QMouseEvent *event);
    // The arrow of key and mouse steps: down at the bottom for a press, up at the top for a release.
    void paintArrow(QPainter &painter) const;

    // The canvas this step lies on, or null (a drag copy, a step not yet placed).
    QEditMacroPage_Iner *canvas() const;
    // The canvas, only when it is the editor's canvas (named "EditValueWidget"): drags go there.
    QEditMacroPage_Iner *dragCanvas() const;

    bool mPress = true;
    bool mSelected = false;
    QString mText;
    uint mDelay = 0;
    bool mDragging = false;
    QTimer *mFadeTimer = nullptr;
    quint16 mFadeAlpha = 255;
};
