#pragma once

#include <QLabel>
#include <QPixmap>

// The ghost that follows the mouse cursor while an entry of a function list is dragged: a text,
// or a small picture and a text.
class QTextAndpictue : public QLabel
{
    Q_OBJECT

public:
    explicit QTextAndpictue(QWidget *parent = nullptr);

    void setDragKind(uchar kind);
    void setDragPixmapText(const QPixmap &picture, const QString &text);
    void setDragText(const QString &text);

    QString mText;
    uchar mKind = 0; // 0 text only, 2 picture and text
    QPixmap mPixmap;

protected:
    void paintEvent(QPaintEvent *event) override;
};
