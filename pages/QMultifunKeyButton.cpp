#include "QMultifunKeyButton.h"

#include "QLStyleKeybordTabWidget.h"
#include "QMultifunKeyBoard.h"
#include "base/QXM_Process.h"
#include "lighting/LightEffectCode.h"
#include "lighting/QLightConfigWIdget.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace {

constexpr int TextMacroFile = 5;

const QColor HoverFill(17, 184, 255, 150);
const QColor PictureFrame(255, 0, 25);

QColor legendPen(uchar kind)
{
    switch (kind) {
    case 1:
        return QColor(0, 0, 255);
    case 2:
        return QColor(51, 216, 48);
    case 3:
        return QColor(255, 95, 21);
    case 4:
        return QColor(255, 255, 255);
    default:
        return QColor(255, 0, 255);
    }
}

QColor frameColour(uchar kind)
{
    switch (kind) {
    case 2:
        return QColor(51, 216, 48);
    case 3:
        return QColor(255, 95, 21);
    case 4:
        return QColor(24, 132, 248);
    default:
        return QColor(35, 100, 239);
    }
}

} // namespace

QMultifunKeyButton::QMultifunKeyButton(QWidget *parent)
    : QLabel(parent)
{
}

QMultifunKeyButton::~QMultifunKeyButton() = default;

QMultifunKeyBoard *QMultifunKeyButton::board() const
{
    return qobject_cast<QMultifunKeyBoard *>(parentWidget());
}

uchar QMultifunKeyButton::pageMode() const
{
    const QMultifunKeyBoard *b = board();
    return b ? b->pageMode : 0;
}

void QMultifunKeyButton::on_BuildButtonInfo(int Mkeypos, int Mffectpos, QString MKeyValue, uchar MButDiypos,
                                            bool borderModel)
{
    keypos = Mkeypos;
    Effectpos = Mffectpos;
    KeyValue = MKeyValue;
    Diypos = MButDiypos;
    border = borderModel;
    displayKind = 0;
}

void QMultifunKeyButton::on_setChangobj(_KeyValueInfo *Info)
{
    assignment = Info;
    if (!Info) {
        displayKind = 0;
        return;
    }
    switch (Info->type) {
    case 0:
    case 6:
    case 7:
        pictureDisplay = false;
        displayKind = 1;
        break;
    case 1:
    case 2:
    case 4:
        pictureDisplay = true;
        displayKind = 1;
        break;
    case 3:
        displayKind = 3;
        break;
    case 5:
        displayKind = 2;
        break;
    case 8:
        displayKind = 4;
        break;
    default:
        break;
    }
    border = true;
    update();
}

void QMultifunKeyButton::on_Resetdefault(bool _frre)
{
    setText(legend);
    pictureDisplay = false;
    displayKind = 0;
    if (_frre)
        delete assignment;
    assignment = nullptr;
    update();
}

void QMultifunKeyButton::on_dispText(QString Text)
{
    setText(Text);
    pictureDisplay = false;
}

void QMultifunKeyButton::on_disphover(bool h)
{
    if (hover == h)
        return;
    hover = h;
    update();
}

void QMultifunKeyButton::setKeyColor(uchar R, uchar G, uchar B, uchar A)
{
    if (color[0] == R && color[1] == G && color[2] == B && color[3] == A)
        return;
    color[0] = R;
    color[1] = G;
    color[2] = B;
    color[3] = A;
    repaintColour();
}

void QMultifunKeyButton::repaintColour()
{
    // In lighting and music the board paints the colours of all keys.
    if (QMultifunKeyBoard *b = board())
        b->repaintKeyColour(this);
    else
        update();
}

QString QMultifunKeyButton::functionText(const _KeyValueInfo &info)
{
    if (info.type == Attrib_MacroValue) {
        QString text = languageTableInstance()->codeById(TextMacroFile);
        text.replace(QStringLiteral("%s"), info.text);
        return text;
    }
    return info.text;
}

void QMultifunKeyButton::mousePressEvent(QMouseEvent *event)
{
    const uchar mode = pageMode();
    if (event->button() == Qt::RightButton && mode == 0) {
        setText(legend);
        pictureDisplay = false;
        displayKind = 0;
        _KeyValueInfo *held = assignment;
        assignment = nullptr;
        QMultifunKeyBoard *b = board();
        QLStyleKeybordTabWidget *page = keyboardPageInstance();
        // The popup told of the function the key is losing.
        if (held && page)
            page->hideKeyInfoPopup();
        if (held && b) {
            // The record belongs to the layer, which deletes it (or keeps it when the layer no
            // longer holds it for this key).
            const int layer = page ? page->currentLayer() : -1;
            if (layer >= 0 && layer < b->keyLayers.size())
                b->removeKeyAssignment(uchar(layer), held);
        }
    } else if (event->button() == Qt::RightButton && mode == 1) {
        color[0] = color[1] = color[2] = 0;
    } else if (event->button() == Qt::LeftButton && mode == 1) {
        QLightConfigWIdget *light = lightConfigPageInstance();
        QMultifunKeyBoard *b = board();
        // A key without DIY entries of its own takes no colour: the keyboard would not show it.
        if (light && b && light->selectedLightEffect() == EffectSelfDefine && diyPaintable) {
            color[0] = b->paintColor[0];
            color[1] = b->paintColor[1];
            color[2] = b->paintColor[2];
            // Opaque, as a key the selection rectangle paints: the keyboard's stored colours show
            // translucent, and a painted key would otherwise look paler than the colour it got.
            color[3] = 255;
            // The colour goes to the keyboard once this press is over: its write may wait with
            // events, and a key must not be inside its own event while the keyboard it belongs
            // to can be taken away.
            QPointer<QMultifunKeyButton> self(this);
            QTimer::singleShot(0, b, [self] {
                QLStyleKeybordTabWidget *page = keyboardPageInstance();
                if (self && page)
                    page->on_Add_DiyLightSiganl(self.data());
            });
        }
    }
    event->accept();
    repaintColour();
}

void QMultifunKeyButton::enterEvent(QEvent *event)
{
    if (pageMode() == 0 && assignment) {
        if (QLStyleKeybordTabWidget *page = keyboardPageInstance())
            page->showKeyInfoPopup(objectName(), functionText(*assignment));
    }
    hover = true;
    update();
    QLabel::enterEvent(event);
}

void QMultifunKeyButton::leaveEvent(QEvent *event)
{
    if (QLStyleKeybordTabWidget *page = keyboardPageInstance())
        page->hideKeyInfoPopup();
    hover = false;
    update();
    QLabel::leaveEvent(event);
}

void QMultifunKeyButton::paintEvent(QPaintEvent *)
{
    // In lighting and music the board paints the key's colour.
    if (pageMode() != 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (hover) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(HoverFill);
        painter.drawRoundedRect(rect(), 5, 5);
    }
    if (!border) {
        if (pictureDisplay)
            return;
        painter.setRenderHint(QPainter::TextAntialiasing);
        QFont font;
        if (displayKind >= 2 && displayKind <= 4) {
            font = QFont(QStringLiteral("Arial"), 9);
            font.setBold(true);
        } else {
            const int length = text().size();
            font = QFont(QStringLiteral("Arial Black"), length <= 1 ? 12 : (length == 2 ? 8 : 6));
            font.setWeight(1);
        }
        painter.setFont(font);
        painter.setPen(legendPen(displayKind));
        painter.drawText(rect(), Qt::AlignCenter, text());
    } else if (displayKind != 0) {
        QPen pen(pictureDisplay ? PictureFrame : frameColour(displayKind));
        pen.setWidth(2);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRect(1, 1, width() - 2, height() - 2), 3, 3);
    }
}
