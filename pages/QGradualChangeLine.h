#pragma once

#include "device/files/LeaderLineRecord.h"

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QVector>
#include <QWidget>

class QLabel;
class QLineInfo;
class QLineLabelHead;

// One layer of the button page: the layer's picture of the mouse with a leader line per button.
// Functions and macros dragged from the function lists are dropped on a line; a click on a line or
// its label opens the reset dialog. Every change of a line's assignment ends in
// LineValueDtdaChange(), on which the button page writes the whole button map. Only the layer the
// page shows takes drags, drops and reset answers.
class QGradualChangeLine : public QWidget
{
    Q_OBJECT

public:
    // At most this many lines on one layer.
    static constexpr int MaxLines = 255;

    explicit QGradualChangeLine(QWidget *parent = nullptr);
    ~QGradualChangeLine() override;

    // The picture is read as the catalogue's pictures are: one larger than any product picture
    // is refused unread (logged), and the layer shows its lines without it.
    void setBackgroundImage(const QString &path);
    // A picture already read; layers showing the same picture share its pixels.
    void setBackgroundImage(const QImage &image);
    // The page shows the layout (picture and lines) at this scale of its own coordinates: 1 shows
    // it as the layout file gives it. Set before the lines are built.
    void setLayoutScale(qreal scale);
    qreal layoutScale() const { return m_layoutScale; }
    // A rectangle of the layout as the page shows it.
    QRect toPage(const QRect &layoutRect) const;
    // One line per record (at most MaxLines), in order; then the lines grow in.
    void buildLines(const QVector<LeaderLineRecord> &records);
    QVector<QLineInfo *> lineWidgets() const { return lines; }
    QVector<QLineLabelHead *> headWidgets() const { return heads; }
    QImage backgroundImage() const { return background; }

    // Whether this layer is the one its picture stack shows (a page outside a stack always is).
    bool isShownLayer() const;

    QString imageName;
    int selectedIndex = -1;
    QLineInfo *dropLine = nullptr;
    QLineLabelHead *dropHead = nullptr;

signals:
    void DispLineAnimation();
    void LineValueDtdaChange();

public slots:
    void on_MouseLeaveEvent();
    void on_MouseDragMove(QPoint GPos);
    void on_MouseDragRePress(QString Select_text, QString ObjCode, uchar buttonTyp, ushort leftcode,
                             ushort centcode);
    void on_MouseDragPixRePress(QString Select_text, QPixmap img, QString ObjCode, uchar buttonTyp);
    void on_enterWidget(QWidget *widget);
    void on_leaveWidget(QWidget *widget);
    void on_head_select_Manage(QLabel *label);
    void on_LineInfo_select_Manage(QWidget *widget);
    void on_LineKeyButtonStatic(uchar button);
    void on_SetLineSelectstatic(QLineInfo *line, bool open);
    void on_SetLineHeadSelectstatic(QLineLabelHead *label, bool open);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void addLine(const LeaderLineRecord &record);
    void connectLines();
    void selectLine(int index);
    void placeResetDialog();
    // Steps 1 to 3 of a drop: whether the drop target may take a new function. Shows why not
    // for a button that cannot be changed; `self` tells whether the page survived that message.
    bool dropAllowed();
    // Ends a drop that is not taken: the line and its label go back to idle, the selection ends.
    void refuseDrop(QLineInfo *line, QLineLabelHead *head);
    // A drop (taken or refused) ends the selection; `target` is the line it was meant for.
    void endSelectionByDrop(const QLineInfo *target);
    void enableAll();

    QVector<QLineInfo *> lines;
    QVector<QLineLabelHead *> heads;
    QImage background;
    qreal m_layoutScale = 1.0;
    QImage m_scaledBackground;
};
