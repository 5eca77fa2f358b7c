#pragma once

#include "BaseForm.h"
#include "ProgramInfo.h"
#include "untPages.h"

#include <QLineEdit>

#include <memory>
#include <optional>

class QListWidget;
class QSplitter;
class QAction;
class QPushButton;
class TRegistry;

// The password edit: digits only; a paste is checked first and refused with a message.
class TPasswordEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TPasswordEdit(QWidget* parent = nullptr);
    // Raises when the text may not be pasted (over 1024 characters, or not an integer).
    static void CheckPasswordText(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void checkedPaste(const QString& text);
};

// The test program's main window: page groups on the left, the group's pages on tabs, and the
// result panel of the last driver operation at the bottom.
class TfmMain : public TBaseForm
{
    Q_OBJECT
public:
    explicit TfmMain(QWidget* parent = nullptr);
    ~TfmMain() override;

    void SetPage(TPage* page);
    TPages& Pages() { return *FPages; }
    TPage* CurrentGroup() const { return FPage; }
    int GetTabIndex() const;
    // Resizes the window so that its outer frame has that size (in place of a saved size).
    void ResizeOuter(const QSize& size);

    static QString RegistryKey() { return ProgramRegistryKey(); }
    QString GetDefCaption() const;
    void UpdateCaption();

    QListWidget* ListBox;
    QSplitter* Splitter;
    QWidget* pnlSite;
    QWidget* pnlInfo;
    QLineEdit* edtResult;
    QLineEdit* edtInput;
    QLineEdit* edtOutput;
    QLineEdit* edtTime;
    QLineEdit* edtOperator;
    TPasswordEdit* edtPassword;
    QPushButton* btnProperties;
    QPushButton* btnClose;
    QAction* actRussian;
    QAction* actEnglish;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void CreatePages();
    void InitializePages();
    void LoadParams();
    void SaveParams();
    void ApplySavedGeometry();
    // The window's outer frame (position and size with the frame), as the settings keep it.
    QRect OuterGeometry();
    QMargins FrameMargins();
    void ShowPage(TPage* page);
    void SetTab(int index);
    void FitListBoxToNames();
    // The width at which the list still shows every group's number.
    int ListBoxNumbersWidth() const;
    void UpdateMinimumSize();
    void UpdateLanguage();
    void ShowPassword();
    void PagesChanged(TChangeType changeType);
    void edtPasswordChanged(const QString& text);
    // The driver's settings dialog: "Настройка свойств" (updatePage) and the menu's
    // "Свойства драйвера...".
    void ShowDriverProperties(bool updatePage);
    void SelectLanguage(const QString& lang);
    void ShowAbout();
    void MailToDevelopers();
    // Runs one start-up step; an error is shown and the next steps still run.
    bool Step(const std::function<void()>& step);
    // A step on the driver: waits for a page worker's request in flight, as a page operation
    // does; refused while the driver stays busy.
    bool DriverStep(const std::function<void()>& step);

    TPage* FPage = nullptr;
    std::unique_ptr<TPages> FPages;
    quint32 FTickCount = 0;
    bool FParamsLoaded = false;
    static constexpr int kListBoxDesignWidth = 165;
    static constexpr int kListBoxDragLimit = 200;
    static constexpr int kListBoxSlack = 20;   // kept between the list's and the page's widths
    static constexpr int kPageAreaWidth = 730; // the widest page's minimum width
    int FListBoxWidth = kListBoxDesignWidth;
    // The window's minimum height: its default height, which every page fits.
    int FMinimumHeight = 0;
    // The saved outer geometry, applied once the window frame is known (at the first show).
    std::optional<QRect> FSavedGeometry;
};
