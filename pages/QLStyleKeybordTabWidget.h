#pragma once

#include "QDisplayInformation.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

namespace Ui {
class QLStyleKeybordTabWidget;
}
class QAbstractButton;
class QButtonGroup;
class QConfigList;
class QKeyBoradConfigSet;
class QLeftMuenTabWidget;
class QLightConfigWIdget;
class QMultifunKeyBoard;
class QMultifunKeyButton;

// The device page of a keyboard: a top bar (exit, view title, lighting-mode buttons, layer selector),
// a column of four view buttons, and four views: lighting and key assignment (each beside the
// on-screen keyboard), the keyboard's system options, and the firmware line with the factory reset.
// It loads a product into its parts (SetconfigUi), saves the active key configuration and asks the
// device side to send it, and empties itself when the keyboard is left or removed.
//
// One page for the whole run, on the GUI thread. Several of its flows wait with events (dialogs,
// busy pauses, device writes): a device can leave during any of them, so each flow checks after
// its waits that the load it started from is still the page's.
class QLStyleKeybordTabWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QLStyleKeybordTabWidget(QWidget *parent = nullptr);
    ~QLStyleKeybordTabWidget() override;

    // Loads the product whose folder under "Products" is `product`.
    void SetconfigUi(const QString &product);
    // Empties the page.
    void releaseKeyboardPage();
    void loadLeftTabs(QString palettePath);

    // The layer the selector shows (-1 with none), and every layer's caption in order.
    int currentLayer() const;
    QStringList layerNames() const;
    // Whether the standard layer of the active configuration file holds an Fn or Fn2 key.
    bool usesFnLayerKeys() const;
    // The active configuration file "<UserConfig>/<name>.xml"; empty when the name is refused.
    QString configFilePath() const;

    // Sends `deviceId`'s cached DIY colour map through the device dispatcher and waits for it with
    // events under the busy overlay; false when the keyboard is gone or did not take it.
    bool uploadDiyColorMap(quint32 deviceId);

    // The page's parts.
    QMultifunKeyBoard *keyBoard() const;
    QLightConfigWIdget *lightPage() const;
    QKeyBoradConfigSet *systemPage() const;
    QLeftMuenTabWidget *leftTabs() const;
    QDisplayInformation *keyInfoPopup() const { return mKeyInfoPopup.data(); }
    // Where the key popup of that size opens for the pointer at `cursor`: beside it, on the
    // pointer's screen, never under it.
    static QPoint keyInfoPopupPlace(const QPoint &cursor, const QSize &size);
    const QVector<QConfigList *> &listPages() const { return mListPages; }

    QButtonGroup *mViewGroup = nullptr;
    QString mLayerTexts;
    QVector<QConfigList *> mListPages;
    QButtonGroup *mTabButtonGroup = nullptr;
    QButtonGroup *mLightModeGroup = nullptr;
    QPointer<QDisplayInformation> mKeyInfoPopup;
    short mTypIndex = 17;
    uchar mDiyNum = 126;

signals:
    void Exit();
    void KeybortCleartabs();
    void _TabChangeLayerkeyWidget(uchar id);
    void PageChange(uchar pageid);
    void ResetKeyboradConfig(QString KeysFile);
    void SetKeyboardKeys(QString filePath, int leveId, bool _disp, bool fn, bool reset);

public slots:
    void ButExit_on_clicked();
    void on_RefreshLangual();
    void ON_SAEVE(bool openac = true);
    // Saves as ON_SAEVE does and asks for every layer: a change that reached layers besides the
    // one shown (a key's assignments taken off every layer).
    void saveEveryLayer(bool openac = true);
    void on_MacroFileChangge(QString file);
    void on_ButResetConfing_clicked();
    void on_butlefit_on_buttonClicked(QAbstractButton *but);
    void on_RestDispText(int id);
    void on_DispNotEffct(bool op);
    void on_TabBarClicked(int buttonid);
    void refreshMacroList();
    void showKeyInfoPopup(QString keyObjectName, QString text);
    void hideKeyInfoPopup();
    void on_Add_DiyLightSiganl(QMultifunKeyButton *but);
    void on_toEditDefinepage();

private slots:
    void on_LayerbarButtonChange(int id);

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeKeyBoard();
    QString layerCaption(const QString &part) const;
    QStringList layerCaptions() const;
    void fillLayerCombo();
    // Saves the layers and asks for the sync; `everyLayer` asks for all of them.
    void saveAndSync(bool openac, bool everyLayer);
    // Whether a layer other than `layer` holds a macro key.
    bool macroOnOtherLayer(int layer) const;
    void release(bool toDeviceList);
    // Once the dispatcher has run the reset, the lighting view shows the effect the keyboard has.
    void showLightingAfterReset();

    Ui::QLStyleKeybordTabWidget *ui;
    // Counts loads and releases: a flow that waited finds out whether the page was emptied or
    // loaded again meanwhile.
    quint64 mLoadSerial = 0;
};

// The keyboard page once constructed; null before and after.
QLStyleKeybordTabWidget *keyboardPageInstance();
