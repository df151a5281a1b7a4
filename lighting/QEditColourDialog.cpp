/*
 * Keeps the current colour as three bytes and mirrors it into the hex text, the three RGB fields
 * and a swatch style sheet. Input arrives four ways: a left click on StrawColourLabel reads the
 * pixel under the pointer and repaints the GradientRampEdit gradient from it; a click on the ramp
 * reads the pixel again and makes it current; a preset button sets its fixed colour; Enter in a
 * field parses all three fields. The last three emit ChickColorChange with the new bytes, while
 * setCurrentColour, called from outside, only updates what is shown. Both screen reads go through
 * the static pickScreenColour.
 */
#include "QEditColourDialog.h"
#include "ui_QEditColourDialog.h"

#include "frame/AppFont.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QIntValidator>
#include <QPixmap>
#include <QScreen>

#include <algorithm>

namespace {

// The ramp's stops when nothing was picked on the hue strip; its disabled look keeps them.
const QColor InitialRamp[4] = {QColor(255, 0, 0), QColor(200, 0, 0), QColor(50, 0, 0), QColor(10, 0, 0)};

QString rgba(const QColor &c, int alpha)
{
    // Alpha is written as given, so 255 is opaque and 100 gives the faint look that rampStyle uses
    // for the disabled ramp.
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

QString gradient(const QColor stops[4], int alpha)
{
    // The four stops sit at 0, 0.43, 0.83 and 1 along a diagonal from upper right to lower left,
    // and every stop gets the same alpha.
    return QStringLiteral("qlineargradient(spread:pad, x1:0.7, y1:-0.5, x2:0, y2:0.6, stop:0 %1, "
                          "stop:0.433333 %2, stop:0.833333 %3, stop:1 %4)")
        .arg(rgba(stops[0], alpha), rgba(stops[1], alpha), rgba(stops[2], alpha), rgba(stops[3], alpha));
}

// One component times a factor, in single precision, truncated and kept within a byte.
int scaled(int component, float factor)
{
    // For example 200 times 0.8f gives 160, and 255 times 0.3f gives 76.5, truncated to 76; with
    // the factors below 1 used here the cap of 255 is not reached.
    return std::min(255, int(float(component) * factor));
}

uchar fieldByte(const QString &text)
{
    bool ok = false;
    // Empty or non-numeric text fails to parse and reads as 0.
    const int value = text.toInt(&ok);
    // A field can hold a value its validator has not accepted yet (300 while typing): it is
    // kept within a byte rather than wrapped.
    return uchar(ok ? std::clamp(value, 0, 255) : 0);
}

} // namespace

QEditColourDialog::QEditColourDialog(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::QEditColourDialog)
{
    ui->setupUi(this);
    ui->label->hide();
    // The validator is parented to its field, so the field deletes it.
    for (QLineEdit *field : {ui->RedLable, ui->GreenLable, ui->BlueLable})
        field->setValidator(new QIntValidator(0, 255, field));
    for (QWidget *w : {static_cast<QWidget *>(ui->RedLable), static_cast<QWidget *>(ui->GreenLable),
                       static_cast<QWidget *>(ui->BlueLable), static_cast<QWidget *>(ui->Label_RGB),
                       static_cast<QWidget *>(ui->HexLable), static_cast<QWidget *>(ui->label_Hex)})
        setAppFont(w, 10);

    // Keyed by button pointer, so on_GroupCheck finds a preset's colour from the button the group
    // reports.
    mPresets.insert(ui->BiyColor_1, QColor(255, 0, 0));
    mPresets.insert(ui->BiyColor_2, QColor(255, 114, 0));
    mPresets.insert(ui->BiyColor_3, QColor(255, 240, 5));
    mPresets.insert(ui->BiyColor_4, QColor(0, 215, 15));
    mPresets.insert(ui->BiyColor_5, QColor(238, 0, 241));
    mPresets.insert(ui->BiyColor_6, QColor(255, 0, 138));
    mPresets.insert(ui->BiyColor_7, QColor(0, 0, 255));
    mPresetGroup = new QButtonGroup(this);
    for (QAbstractButton *b : {ui->BiyColor_1, ui->BiyColor_2, ui->BiyColor_3, ui->BiyColor_4, ui->BiyColor_5,
                               ui->BiyColor_6, ui->BiyColor_7})
        mPresetGroup->addButton(b);

    connect(ui->StrawColourLabel, &QGradientRampEditWidget::LeftClick, this, &QEditColourDialog::on_StrawColourLabelClick);
    connect(ui->GradientRampEdit, &QGradientRampEditWidget::LeftClick, this, &QEditColourDialog::on_GradientRampEditClick);
    connect(mPresetGroup, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this,
            &QEditColourDialog::on_GroupCheck);
    // By Qt's rules, returnPressed fires only while the field's validator accepts the text.
    for (QLineEdit *field : {ui->RedLable, ui->GreenLable, ui->BlueLable})
        connect(field, &QLineEdit::returnPressed, this, &QEditColourDialog::on_ColoreditingFinished);
}

QEditColourDialog::~QEditColourDialog()
{
    delete ui;
}

void QEditColourDialog::setCurrentColour(uchar R, uchar G, uchar B)
{
    mR = R;
    mG = G;
    mB = B;
    showColour();
}

QColor QEditColourDialog::currentColour() const
{
    return QColor(mR, mG, mB, 255);
}

QString QEditColourDialog::hexColourText() const
{
    return ui->HexLable->text();
}

void QEditColourDialog::setColourEditEnabled(bool enabled)
{
    for (QWidget *w : std::initializer_list<QWidget *>{
             ui->GradientRampEdit, ui->StrawColourLabel, ui->BiyColor_1, ui->BiyColor_2, ui->BiyColor_3,
             ui->BiyColor_4, ui->BiyColor_5, ui->BiyColor_6, ui->BiyColor_7, ui->CurrntColourLabel, ui->HexLable,
             ui->RedLable, ui->GreenLable, ui->BlueLable, ui->line, ui->widget})
        w->setEnabled(enabled);
}

bool QEditColourDialog::isColourEditEnabled() const
{
    // isEnabledTo(this) reports the state set by setColourEditEnabled, not whether an ancestor
    // page is disabled.
    return ui->GradientRampEdit->isEnabledTo(this);
}

void QEditColourDialog::setMultiColourEnabled(bool enabled)
{
    ui->MColorButton->setEnabled(enabled);
}

bool QEditColourDialog::isMultiColourEnabled() const
{
    return ui->MColorButton->isEnabledTo(this);
}

void QEditColourDialog::setMultiColourChecked(bool checked)
{
    ui->MColorButton->setChecked(checked);
}

bool QEditColourDialog::isMultiColourChecked() const
{
    return ui->MColorButton->isChecked();
}

bool QEditColourDialog::pickScreenColour(uchar &R, uchar &G, uchar &B)
{
    const QPoint global = QCursor::pos();
    QImage image;
    // When the pointer is over one of this application's windows, that window renders the single
    // pixel itself.
    if (QWidget *under = QApplication::widgetAt(global)) {
        QWidget *top = under->window();
        const QPoint local = top->mapFromGlobal(global);
        // Guards the 1x1 grab against a point that maps outside the window's rectangle.
        if (top->rect().contains(local))
            image = top->grab(QRect(local, QSize(1, 1))).toImage();
    }
    if (image.isNull()) {
        // Otherwise the desktop is grabbed on the screen under the pointer, or on the primary
        // screen if no screen is found there.
        QScreen *screen = QGuiApplication::screenAt(global);
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen) {
            const QPixmap grabbed = screen->grabWindow(0, global.x(), global.y(), 1, 1);
            if (!grabbed.isNull())
                image = grabbed.toImage();
        }
    }
    // valid(0, 0) makes sure the grabbed image really has the one pixel before it is read.
    if (image.isNull() || !image.valid(0, 0))
        return false;
    const QColor c = image.pixelColor(0, 0);
    // The outputs are written only on this success path.
    R = uchar(c.red());
    G = uchar(c.green());
    B = uchar(c.blue());
    return true;
}

void QEditColourDialog::on_StrawColourLabelClick()
{
    uchar r = 0, g = 0, b = 0;
    if (!pickScreenColour(r, g, b))
        return;
    const QColor picked(r, g, b);
    // The ramp runs from the picked colour through 80%, 30% and 10% of it; for (200, 100, 50) the
    // stops are (160, 80, 40), (60, 30, 15) and (20, 10, 5). The current colour is not changed and
    // nothing is emitted.
    const auto times = [&](float f) { return QColor(scaled(r, f), scaled(g, f), scaled(b, f)); };
    ui->GradientRampEdit->setStyleSheet(rampStyle(picked, times(0.8f), times(0.3f), times(0.1f)));
}

void QEditColourDialog::on_GradientRampEditClick()
{
    uchar r = 0, g = 0, b = 0;
    if (!pickScreenColour(r, g, b))
        return;
    setCurrentColour(r, g, b);
    // The signal carries the stored bytes, which setCurrentColour has just set.
    emit ChickColorChange(mR, mG, mB);
}

void QEditColourDialog::on_GroupCheck(QAbstractButton *objButton)
{
    const auto it = mPresets.constFind(objButton);
    // A button that has no preset entry is ignored.
    if (it == mPresets.constEnd())
        return;
    setCurrentColour(uchar(it->red()), uchar(it->green()), uchar(it->blue()));
    emit ChickColorChange(mR, mG, mB);
}

void QEditColourDialog::on_MColorButton_clicked(bool checked)
{
    emit MoreColorChange(checked);
}

void QEditColourDialog::on_ColoreditingFinished()
{
    mR = fieldByte(ui->RedLable->text());
    mG = fieldByte(ui->GreenLable->text());
    mB = fieldByte(ui->BlueLable->text());
    // The fields keep the text the user typed; only the swatch and the hex text follow the parsed
    // bytes.
    setSwatch();
    ui->HexLable->setText(QString::asprintf("#%02X%02X%02X", mR, mG, mB));
    emit ChickColorChange(mR, mG, mB);
}

void QEditColourDialog::showColour()
{
    // %02X gives two upper-case digits per byte: (255, 114, 0) becomes "#FF7200".
    ui->HexLable->setText(QString::asprintf("#%02X%02X%02X", mR, mG, mB));
    ui->RedLable->setText(QString::number(mR));
    ui->GreenLable->setText(QString::number(mG));
    ui->BlueLable->setText(QString::number(mB));
    setSwatch();
}

void QEditColourDialog::setSwatch()
{
    // The swatch is the radio button's indicator, restyled as an 18-pixel rounded square in the
    // current colour.
    ui->CurrntColourLabel->setStyleSheet(
        QStringLiteral("QRadioButton::indicator{border:none;min-width:18px;min-height:18px;"
                       "background-color:rgb(%1, %2, %3);border-radius:4px;} ")
            .arg(mR)
            .arg(mG)
            .arg(mB));
}

QString QEditColourDialog::rampStyle(const QColor &top, const QColor &high, const QColor &mid, const QColor &low) const
{
    const QColor picked[4] = {top, high, mid, low};
    // The enabled look uses the picked stops at full opacity, while the disabled look always uses
    // InitialRamp at alpha 100.
    return QStringLiteral("QLabel{border-radius:10px;background-color:%1;}\n"
                          "QLabel:disabled{border-radius:10px;background-color:%2;}")
        .arg(gradient(picked, 255), gradient(InitialRamp, 100));
}
