#pragma once

#include <QWidget>

// The keyboard page. For now only what the main window reaches.
class QLStyleKeybordTabWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QLStyleKeybordTabWidget(QWidget *parent = nullptr);
    ~QLStyleKeybordTabWidget() override;

    void SetconfigUi(const QString &productDir);
    void releaseKeyboardPage();

public slots:
    void ButExit_on_clicked();
    void on_RefreshLangual();
    void on_MacroFileChangge(QString macro);
};

// The keyboard page once constructed; null before and after.
QLStyleKeybordTabWidget *keyboardPageInstance();
