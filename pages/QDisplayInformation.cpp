#include "QDisplayInformation.h"
#include "ui_QDisplayInformation.h"

#include "AppFont.h"
#include "base/QXM_Process.h"

namespace {
constexpr int TextObjectKey = 3;
constexpr int TextKeyName = 4;
}

QDisplayInformation::QDisplayInformation(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::QDisplayInformation)
{
    ui->setupUi(this);
    // The labels take the font themselves: the form's style sheet keeps them from inheriting it.
    setAppFont(this, 35);
    setAppFont(ui->CurValue, 35);
    setAppFont(ui->DefultValue, 35);
    // It shows beside the pointer and never takes it: a window that took the pointer would take it
    // from the key under it, which would close it, open it again and lose the key's clicks.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint | Qt::WindowStaysOnTopHint
                   | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
}

QDisplayInformation::~QDisplayInformation()
{
    delete ui;
}

void QDisplayInformation::setTexts(QString current, QString name)
{
    ui->CurValue->setText(languageTableInstance()->codeById(TextObjectKey) + current);
    ui->DefultValue->setText(languageTableInstance()->codeById(TextKeyName) + name);
}

QString QDisplayInformation::currentText() const
{
    return ui->CurValue->text();
}

QString QDisplayInformation::nameText() const
{
    return ui->DefultValue->text();
}
