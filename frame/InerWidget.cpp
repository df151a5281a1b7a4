/*
 * Builds the settings page body and keeps its three boxes in step with data.ini and the autostart
 * entry. The constructor sets fonts and fills texts and box items through RefreshLangual. It then
 * points the autostart entry at this executable and selects each box from the stored or real
 * state. The activated handlers write each choice back through writeSetting, which opens data.ini
 * anew for every write. A language change also refreshes this page's texts and tells the rest of
 * the hub.
 */
#include "InerWidget.h"
#include "ui_InerWidget.h"

#include "AppFont.h"
#include "base/CommonHelpers.h"
#include "MainWidget.h"
#include "base/QXM_Process.h"
#include "platform/Autostart.h"
#include "platform/Shell.h"

#include <QCoreApplication>
#include <QScopedPointer>
#include <QSettings>
#include <QUrl>

namespace {

// Both branches return a newly allocated QSettings on data.ini beside the executable, which the
// caller owns and deletes.
QSettings *openAppDataIni()
{
    if (MainWidget *main = GETMAININSTANCE())
        return main->appDataIni();
    auto *settings = new QSettings(appDirPath() + QStringLiteral("/data.ini"), QSettings::IniFormat);
    settings->setIniCodec("utf-8");
    return settings;
}

// Writes one setting and makes sure it reached the file; a failure is logged.
bool writeSetting(const QString &key, const QVariant &value)
{
    QScopedPointer<QSettings> ini(openAppDataIni());
    ini->setValue(key, value);
    // The status reflects the write only after sync has flushed it, so an unwritable file shows up
    // here.
    ini->sync();
    if (ini->status() != QSettings::NoError) {
        writeLog(QStringLiteral("data.ini: writing %1 failed (status %2)")
                     .arg(key, QString::number(int(ini->status()))));
        return false;
    }
    return true;
}

// "system/TrayIcon" as the close box writes it ("true" or "false"), or a number (0 off, any other
// on). Anything else takes the default, off: a stray text must not read as on.
bool trayIconSetting(const QVariant &value)
{
    const QString text = value.toString().trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    // Only whole numbers count: " 2 " trims to 2 and reads on, "0" reads off, and "yes" fails to
    // parse and reads off.
    bool ok = false;
    const qlonglong number = text.toLongLong(&ok);
    return ok && number != 0;
}

} // namespace

InerWidget::InerWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::InerWidget)
{
    ui->setupUi(this);
    ui->Currn_Langue->setToolTip(QStringLiteral("抱歉!多区域语言暂时仅支持中文 后续更新"));
    ui->ButCheckUpda->setToolTip(QStringLiteral("(暂无更新)"));
    // Replaces whatever the form held with two fixed entries; the saved language index then picks
    // between them.
    ui->Currn_Langue->clear();
    ui->Currn_Langue->addItem(QStringLiteral("中文简体"));
    ui->Currn_Langue->addItem(QStringLiteral("English"));
    for (QWidget *w : {static_cast<QWidget *>(ui->BigLabel_1), static_cast<QWidget *>(ui->BigLabel_2),
                       static_cast<QWidget *>(ui->BigLabel_3), static_cast<QWidget *>(ui->Currn_Langue),
                       static_cast<QWidget *>(ui->CloseComboxTyp),
                       static_cast<QWidget *>(ui->StarteComBox), static_cast<QWidget *>(ui->UpdaLabel),
                       static_cast<QWidget *>(ui->LabelTime), static_cast<QWidget *>(ui->ButCheckUpda),
                       static_cast<QWidget *>(ui->But_toWed)})
        setAppFont(w, 18);
    for (QWidget *w : {ui->MinLabel_1, ui->MinLabel_2, ui->MinLabel_3})
        setAppFont(w, 20);
    // Icon and text share the button's 150 pixels.
    setAppFont(ui->But_toWed, 16);

    // Must run before the boxes are selected: it gives the close and start boxes their two items,
    // without which the setCurrentIndex calls below would have nothing to select.
    RefreshLangual();

    // A hub installed elsewhere keeps "data.ini": its autostart entry must run this executable.
    Autostart::refresh(QCoreApplication::applicationFilePath());

    QScopedPointer<QSettings> ini(openAppDataIni());
    // The start box shows what is really there: the entry, not only what was last saved.
    ui->StarteComBox->setCurrentIndex(Autostart::isEnabled() ? 0 : 1);
    // The box's index mirrors the flag: 0 for closing to the tray, 1 otherwise.
    closeToTray = trayIconSetting(ini->value(QStringLiteral("system/TrayIcon")));
    ui->CloseComboxTyp->setCurrentIndex(closeToTray ? 0 : 1);
    ui->Currn_Langue->setCurrentIndex(int(languageIndexFromSetting(ini->value(QStringLiteral("system/Languageindex")))));
}

InerWidget::~InerWidget()
{
    delete ui;
}

QComboBox *InerWidget::languageBox() const { return ui->Currn_Langue; }
QComboBox *InerWidget::closeBox() const { return ui->CloseComboxTyp; }
QComboBox *InerWidget::startBox() const { return ui->StarteComBox; }
QPushButton *InerWidget::updateButton() const { return ui->ButCheckUpda; }
QPushButton *InerWidget::websiteButton() const { return ui->But_toWed; }
QLabel *InerWidget::versionLabel() const { return ui->UpdaLabel; }
QLabel *InerWidget::label(const char *name) const
{
    return findChild<QLabel *>(QLatin1String(name));
}

void InerWidget::RefreshLangual()
{
    ui->BigLabel_1->setText(textById(63));
    ui->MinLabel_1->setText(textById(312));
    ui->BigLabel_2->setText(textById(65));
    ui->MinLabel_2->setText(textById(310));
    ui->BigLabel_3->setText(textById(72));
    ui->MinLabel_3->setText(textById(311));
    ui->UpdaLabel->setText(textById(71) + QStringLiteral(" 1.0.2 ") + textById(314));
    ui->ButCheckUpda->setText(textById(313));
    ui->But_toWed->setText(textById(315));
    // clear() resets the selection, so each box's index is read first and put back on the
    // retranslated items.
    for (QComboBox *box : {ui->CloseComboxTyp, ui->StarteComBox}) {
        const int index = box->currentIndex();
        box->clear();
        box->addItem(textById(316));
        box->addItem(textById(98));
        box->setCurrentIndex(index);
    }
}

void InerWidget::on_Currn_Langue_activated(int index)
{
    if (MainWidget *main = GETMAININSTANCE())
        main->fadeOutBackground(300);
    // The new index is saved before anyone is told, and a failed write is only logged: the switch
    // still happens for this run.
    writeSetting(QStringLiteral("system/Languageindex"), index);
    emit MLan(uchar(index));
    RefreshLangual();
    // Broadcast only after this page has refreshed its own texts.
    emit languageTableInstance()->LanguageChange();
}

void InerWidget::on_CloseComboxTyp_activated(int index)
{
    // Each box holds two entries; any other index, such as -1, changes nothing.
    if (index != 0 && index != 1)
        return;
    closeToTray = index == 0;
    writeSetting(QStringLiteral("system/TrayIcon"), closeToTray);
}

void InerWidget::on_StarteComBox_activated(int index)
{
    if (index != 0 && index != 1)
        return;
    const bool on = index == 0;
    const bool done = on ? Autostart::enable(QCoreApplication::applicationFilePath())
                         : Autostart::disable();
    if (!done) {
        // The box goes back to what is really there; the saved choice stays as it was.
        writeLog(QStringLiteral("autostart: %1 %2 failed")
                     .arg(on ? QStringLiteral("writing") : QStringLiteral("removing"))
                     .arg(Autostart::entryPath()));
        ui->StarteComBox->setCurrentIndex(Autostart::isEnabled() ? 0 : 1);
        return;
    }
    // The choice is saved only once the entry really changed, so data.ini never records a state
    // the entry lacks.
    writeSetting(QStringLiteral("system/OpenAutoStart"), on);
}

void InerWidget::on_But_toWed_clicked()
{
    Shell::openUrl(QUrl(QStringLiteral(VORTAN_WEBSITE_URL)));
}

void InerWidget::on_ButCheckUpda_clicked()
{
    Shell::openUrl(QUrl(QStringLiteral(VORTAN_UPDATE_URL)));
}
