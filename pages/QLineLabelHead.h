#pragma once

#include <QLabel>
#include <QPixmap>
#include <QString>

// The label at the end of a leader line: the name of the function the button carries, with a
// macro icon for a macro, or only a ring for a switched-off button. It grows with its text, centred
// over the line's end.
class QLineLabelHead : public QLabel
{
    Q_OBJECT

public:
    explicit QLineLabelHead(QWidget *parent = nullptr);

    // Places the label over the anchor (x, y) with `text`; `width` is not used (the text decides).
    void placeAt(int x, int y, int width, int height, const QString &text);
    void setTitle(const QString &text);
    void setTitleWithIcon(const QString &text, const QPixmap &icon);
    void setHighlighted(bool on);

    int anchorX = 0;
    int anchorY = 0;
    bool highlighted = false;
    uchar mode = 0; // 0 text, 2 icon and text
    QPixmap icon;
    quint16 textId = 0; // the text's id when it came from the language table, else 0
    bool pressed = false;

    // The label's own text (the QLabel text follows it).
    QString titleText() const { return m_text; }

signals:
    void clicked();
    void head_select_Manage(QLabel *label);
    void SetLineHeadSelectstatic(QLineLabelHead *label, bool open);

public slots:
    void on_RefreshLangual();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void applyGeometry(int height, bool withIcon);

    QString m_text;
};
