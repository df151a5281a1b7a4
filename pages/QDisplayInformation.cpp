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
    setAppFont(this, 35);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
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
