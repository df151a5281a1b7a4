#pragma once

#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QWidget>

class QPainter;
class QTimer;

// Base of the rows of the function lists: a small custom-painted widget that shows one palette
// entry or one file, resolves its texts through the language table, and reports a drag through
// its signals (press, global moves, release) instead of the toolkit's drag and drop.
class QConfigListItemBase : public QWidget
{
    Q_OBJECT

public:
    explicit QConfigListItemBase(QWidget *parent = nullptr);
    ~QConfigListItemBase() override;

    // The row's kind (a ConfigItemKind value); the base returns -1.
    virtual int itemKind();
    // Whether the row's group is folded; only a group header can be.
    virtual bool isCollapsed();
    // Sets the left and centre texts ("@<id>" resolves to the text of that id and keeps the id, so
    // the text follows language switches) and the function code, which is kept as given.
    virtual void setItemTexts(QString left, QString centre, QString code);

    // The left text as shown; the lists find rows by it.
    QString liftText() const { return m_liftText; }
    // The centre text as shown.
    QString centText() const { return m_centText; }
    // The function code (hexadecimal digits), as the palette gives it.
    QString code() const { return m_code; }
    // Text ids of the left and centre texts; 0 for a literal text.
    quint16 liftTextId() const { return m_liftTextId; }
    quint16 centTextId() const { return m_centTextId; }
    // Whether a drag of this row is under way.
    bool isDragging() const { return m_dragging; }
    // Where the button was last released on this row (global). A drop lands there: the pointer
    // may already be elsewhere by the time the release is handled.
    QPoint releasePos() const { return m_releasePos; }

signals:
    // A click on the row.
    void clicked();
    void clicked(bool click);
    // A drag starts: the label to show beside the cursor and its picture (none for a command).
    void DragLeftPress(QString Text, QPixmap pic);
    // The cursor moved during a drag (global position).
    void DragLeftMove(QPoint GlobalPoint);
    // The button was released: what the row carries. ButtonTyp is 0 for a command, 1 for a macro.
    void DragLeftRePress(QString Text, QPixmap pic, QString ReSetObjCode, uchar ButtonTyp,
                         ushort Left_Code, ushort Cent_Code);
    // A group header folds (Ex true) or unfolds its group.
    void Expande(QConfigListItemBase *obj, bool Ex);

public slots:
    // Takes the texts of the kept ids in the current language.
    void on_LangueChange();

protected:
    // The label a command or a macro row shows and drags: the centre text, else the left text.
    QString dragLabel() const;
    // The delete box of the file rows: the right 20 pixels, from y = 5 down by the row's height.
    QRect deleteBox() const;
    // The line that closes the command and file rows at their bottom.
    void drawSeparator(QPainter &painter) const;
    // One tick of the hover fade of a header or a button: towards 150 while hovered, back to 255
    // after; the timer stops at either end.
    static void stepGreyLevel(bool hovered, quint16 &greyLevel, int step, QTimer *timer);
    // The look of the new-macro and new-configuration buttons: a dark rounded bar, 25 pixels in
    // from either side, with the left text centred in the grey of `greyLevel`.
    void paintButtonCaption(QPainter &painter, quint16 greyLevel) const;

    QString m_liftText;
    QString m_centText;
    QString m_code;
    quint16 m_liftTextId = 0;
    quint16 m_centTextId = 0;
    bool m_dragging = false;
    QPoint m_releasePos;
};
