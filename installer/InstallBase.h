#pragma once

#include "BasicWindow.h"

#include <QString>

class ProgressLabel;
class QMovie;
class QPropertyAnimation;
namespace Ui {
class InstallBaseClass;
}
namespace Installer {
class InstallJob;
}

// The installer's window: the animation, the install button, and a panel that unfolds with the
// install folder and the two shortcut boxes. The install runs on the thread pool; the window then
// registers it and its button starts the installed hub. A failed install ends in a state that
// says so and whose button only closes.
class InstallBase : public BasicWindow
{
    Q_OBJECT
    Q_PROPERTY(int curHeight READ curHeight WRITE setCurHeight)

public:
    // `payloadPath` is the file carrying the payload: the installer's own file unless a test hands
    // it another packed file.
    explicit InstallBase(QWidget *parent = nullptr, const QString &payloadPath = QString());
    ~InstallBase() override;

    int curHeight() const { return m_curHeight; }
    void setCurHeight(int height);

    // Appends "/VORTAN" unless one part of the path is exactly "VORTAN"; doubled separators go.
    static QString appendBrandFolder(const QString &path);

    // True from the install press until the finished or failed state.
    bool isBusy() const { return m_busy; }
    bool hasFailed() const { return m_failed; }
    ProgressLabel *progressLabel() const { return m_progress; }

signals:
    void signalUpdateProgress(double progress);
    void signalUpdateState(QString state);

public slots:
    void onCustomBtnClicked();
    void onInstallBtnClicked();
    void onInstallOver();
    void onUpdateProgress(double progress);
    void onUpdateState(QString state);

private slots:
    void onHeightAnimationFinished();
    void browseInstallFolder();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void startInstall();
    void finishInstall();
    void showFailed(const QString &text);
    void runFinishPress();
    QString trailerField(int number) const;

    Ui::InstallBaseClass *ui;
    QString m_payloadPath;
    int m_curHeight = 0;
    QPropertyAnimation *m_heightAnimation = nullptr;
    QMovie *m_movie = nullptr;
    ProgressLabel *m_progress = nullptr;
    Installer::InstallJob *m_job = nullptr;
    bool m_busy = false;
    bool m_failed = false;
};
