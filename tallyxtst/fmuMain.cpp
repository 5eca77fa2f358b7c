/*
 * Builds the main window, fills it with page groups and ties driver operations to the result panel
 * and the stored settings. The constructor makes the widgets and then calls FormCreate, which
 * creates the pages, initializes them and loads the saved values, in that order. A list row leads
 * to ShowPage, which hands over from the old group to the new one. Operations report through
 * PageNotifier to PagesChanged, which clears the panel at the start and fills it from the driver
 * afterwards. Password edits and the properties dialog go through DriverStep, which holds a driver
 * session around the work. The destructor saves the values while the pages still exist.
 */
#include "fmuMain.h"

#include "BaudRates.h"
#include "LangTranslate.h"
#include "LangUtils.h"
#include "MakerInfo.h"
#include "PageList.h"
#include "Registry.h"
#include "ShowErrors.h"
#include "StringUtils.h"
#include "UiServices.h"
#include "VersionInfo.h"
#include "fmuAbout.h"
#include "fmuTabbedPage.h"
#include "untDriver.h"
#include "untUtil.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QWindow>

#include <optional>

namespace {

QLineEdit* infoEdit(QWidget* parent, const QString& name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->setStyleSheet("background-color: #f0f0f0;");
    return edit;
}

QLabel* infoLabel(QWidget* parent, const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

// The message travels as UTF-8 in the exception; checkedPaste turns it back with fromStdString, so
// a pasted non-Latin text shows correctly.
void throwConversionError(const QString& text)
{
    throw std::runtime_error(("'" + text + "' is not a valid integer value").toStdString());
}

} // namespace

// ---- password edit ----

TPasswordEdit::TPasswordEdit(QWidget* parent) : QLineEdit(parent)
{
    // The limit does not bound the value: ten digits can already exceed an int, and
    // edtPasswordChanged refuses such a number.
    setMaxLength(100);
    setEchoMode(QLineEdit::Password);
    // A dropped text would enter the edit without passing through checkedPaste.
    setAcceptDrops(false);
    // Digits only; an empty text changes nothing.
    setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), this));
}

// The conversion ignores spaces around the number and fails on anything an int cannot hold: " 74 "
// converts to 74, while "2147483648" and an empty text do not convert and raise.
void TPasswordEdit::CheckPasswordText(const QString& text)
{
    CheckIntStr(text.toStdString(), "Password");
    bool ok = false;
    text.trimmed().toInt(&ok);
    if (!ok)
        throwConversionError(text);
}

// The key, the middle button and the menu all paste through here. A refused text leaves the edit
// as it was.
void TPasswordEdit::checkedPaste(const QString& text)
{
    try {
        CheckPasswordText(text);
    } catch (const std::exception& e) {
        Ui().showError(this, QString::fromStdString(e.what()));
        return;
    }
    // insert replaces the selection and still obeys the validator, so "-5", which toInt accepts,
    // does not get into the digits-only edit.
    insert(text.trimmed());
}

void TPasswordEdit::keyPressEvent(QKeyEvent* event)
{
    // The paste key is not passed on, because the base class would insert the clipboard unchecked.
    if (event->matches(QKeySequence::Paste)) {
        checkedPaste(QApplication::clipboard()->text());
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TPasswordEdit::mouseReleaseEvent(QMouseEvent* event)
{
    // On X11 the middle button pastes the mouse selection, not the clipboard, and does so on
    // release; the base class must not see that release or it would paste too.
    if (event->button() == Qt::MiddleButton) {
        checkedPaste(QApplication::clipboard()->text(QClipboard::Selection));
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void TPasswordEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    // The standard menu's paste action is found by its object name. Its own connections are
    // dropped first, otherwise the unchecked paste would run beside the checked one.
    for (QAction* action : menu->actions())
        if (action->objectName() == "edit-paste") {
            action->disconnect();
            connect(action, &QAction::triggered, this, [this] { checkedPaste(QApplication::clipboard()->text()); });
        }
    // exec returns when the menu has closed, so the menu, which belongs to the caller, can be
    // deleted right after it.
    menu->exec(event->globalPos());
    delete menu;
}

// ---- main window ----

TfmMain::TfmMain(QWidget* parent) : TBaseForm(parent)
{
    // LoadParams and SaveParams both pass this name on with the control values, so it has to stay
    // the same from run to run.
    setObjectName("fmMain");
    setWindowTitle("ТалликсТест");
    // Keeps this a separate window even when it is given a parent.
    setWindowFlags(Qt::Window);

    auto* menuBar = new QMenuBar(this);
    QMenu* fileMenu = menuBar->addMenu("Файл");
    connect(fileMenu->addAction("Свойства драйвера..."), &QAction::triggered, this,
            [this] { ShowDriverProperties(false); });
    fileMenu->addSeparator();
    connect(fileMenu->addAction("В&ыход"), &QAction::triggered, this, &QWidget::close);
    QMenu* langMenu = menuBar->addMenu("Язык");
    actRussian = langMenu->addAction("Русский");
    actEnglish = langMenu->addAction("English");
    // The two actions are not in an exclusive group: UpdateLanguage and SelectLanguage keep
    // exactly one of them checked by setting both.
    actRussian->setCheckable(true);
    actEnglish->setCheckable(true);
    actRussian->setChecked(true);
    connect(actRussian, &QAction::triggered, this, [this] { SelectLanguage("RU"); });
    connect(actEnglish, &QAction::triggered, this, [this] { SelectLanguage("EN"); });
    QMenu* helpMenu = menuBar->addMenu("Справка");
    connect(helpMenu->addAction("О программе..."), &QAction::triggered, this, &TfmMain::ShowAbout);
    connect(helpMenu->addAction("Написать разработчикам..."), &QAction::triggered, this, &TfmMain::MailToDevelopers);

    auto* pnlMain = new QWidget(this);
    pnlMain->setObjectName("pnlMain");
    Splitter = new QSplitter(Qt::Horizontal, pnlMain);
    Splitter->setObjectName("Splitter");
    Splitter->setProperty("pathTransparent", true); // not a windowed control of its own
    Splitter->setChildrenCollapsible(false);
    ListBox = new QListWidget(Splitter);
    ListBox->setObjectName("ListBox");
    ListBox->setMinimumWidth(14);
    // This cap holds only until FitListBoxToNames raises it to the width of the longest group
    // name.
    ListBox->setMaximumWidth(kListBoxDesignWidth);
    pnlSite = new QWidget(Splitter);
    pnlSite->setObjectName("pnlSite");
    // No fixed minimum: the site keeps the shown group's minimum width, from its layout, and the
    // splitter gives the list what is left (its names' width when there is room).
    auto* siteLayout = new QVBoxLayout(pnlSite);
    siteLayout->setContentsMargins(0, 0, 0, 0);
    Splitter->addWidget(ListBox);
    Splitter->addWidget(pnlSite);
    Splitter->setStretchFactor(1, 1);
    Splitter->setSizes({kListBoxDesignWidth, 580});
    // setSizes does not emit splitterMoved, so correcting the position here does not call this
    // handler again.
    connect(Splitter, &QSplitter::splitterMoved, this, [this](int pos, int) {
        const int widest = qMax(kListBoxDragLimit, FListBoxWidth);
        if (pos > widest) // the list is never dragged wider than its names need, or 200
            Splitter->setSizes({widest, Splitter->width() - widest});
    });
    auto* mainLayout = new QHBoxLayout(pnlMain);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->addWidget(Splitter);

    pnlInfo = new QWidget(this);
    pnlInfo->setObjectName("pnlInfo");
    pnlInfo->setFixedHeight(86);
    edtResult = infoEdit(pnlInfo, "edtResult");
    edtInput = infoEdit(pnlInfo, "edtInput");
    edtOutput = infoEdit(pnlInfo, "edtOutput");
    edtTime = infoEdit(pnlInfo, "edtTime");
    edtOperator = infoEdit(pnlInfo, "edtOperator");
    edtPassword = new TPasswordEdit(pnlInfo);
    edtPassword->setObjectName("edtPassword");
    SetControlTag(edtPassword, kNoSaveTag);
    btnProperties = new QPushButton("Настройка свойств", pnlInfo);
    btnProperties->setObjectName("btnProperties");
    btnClose = new QPushButton("Закрыть", pnlInfo);
    btnClose->setObjectName("btnClose");
    auto* info = new QGridLayout(pnlInfo);
    info->setContentsMargins(4, 2, 4, 2);
    info->setVerticalSpacing(2);
    // N_ only marks the text for the catalogue, in the gettext way; the label keeps the Russian
    // text until TranslateComponent runs in FormCreate.
    info->addWidget(infoLabel(pnlInfo, N_("Результат:"), edtResult), 0, 0);
    info->addWidget(edtResult, 0, 1, 1, 3);
    info->addWidget(infoLabel(pnlInfo, N_("Пароль:"), edtPassword), 0, 4);
    info->addWidget(edtPassword, 0, 5);
    info->addWidget(infoLabel(pnlInfo, N_("Передано:"), edtInput), 1, 0);
    info->addWidget(edtInput, 1, 1);
    info->addWidget(infoLabel(pnlInfo, N_("Время:"), edtTime), 1, 2);
    info->addWidget(edtTime, 1, 3);
    info->addWidget(btnProperties, 1, 4, 1, 2);
    info->addWidget(infoLabel(pnlInfo, N_("Принято:"), edtOutput), 2, 0);
    info->addWidget(edtOutput, 2, 1);
    info->addWidget(infoLabel(pnlInfo, N_("Оператор:"), edtOperator), 2, 2);
    info->addWidget(edtOperator, 2, 3);
    info->addWidget(btnClose, 2, 4, 1, 2);
    info->setColumnStretch(1, 3);
    info->setColumnStretch(3, 1);
    edtTime->setMaximumWidth(90);
    edtOperator->setMaximumWidth(90);
    edtPassword->setMaximumWidth(90);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar);
    layout->addWidget(pnlMain, 1);
    layout->addWidget(pnlInfo);

    // The row is -1 when no item is current. Otherwise the item's data holds the group page that
    // CreatePages stored there as a QObject pointer, which is why the cast is valid.
    connect(ListBox, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            ShowPage(static_cast<TPage*>(ListBox->item(row)->data(Qt::UserRole).value<QObject*>()));
    });
    connect(edtPassword, &QLineEdit::textChanged, this, &TfmMain::edtPasswordChanged);
    // Reading the password back when editing ends replaces an emptied or refused text with the
    // value the driver really holds.
    connect(edtPassword, &QLineEdit::editingFinished, this, [this] { DriverStep([this] { ShowPassword(); }); });
    connect(btnProperties, &QPushButton::clicked, this, [this] { ShowDriverProperties(true); });
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);

    resize(745, 510 + menuBar->sizeHint().height());
    // Read after the resize, so it includes the menu bar's height; UpdateMinimumSize never goes
    // below it.
    FMinimumHeight = height();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    winId(); // the platform window exists from the start, so its frame is known to the saved geometry
    FormCreate();
}

TfmMain::~TfmMain()
{
    if (FParamsLoaded) // a start that could not restore the values must not overwrite them
        SaveParams();
    FPage = nullptr;
    // The callback captures this window, so it is detached before the pages go and the window is
    // destroyed.
    PageNotifier().OnChange = nullptr;
    FPages.reset();
    FreeDriver();
}

// The result matters to some callers: LoadParams uses it to decide whether the values may be saved
// at exit.
bool TfmMain::Step(const std::function<void()>& step) { return RunGuarded(this, step); }

bool TfmMain::DriverStep(const std::function<void()>& step)
{
    // Declared outside the condition so that the session lasts until the step has returned. A
    // nested call finds the session already held by this thread and runs without taking another.
    std::optional<TDriverSession> session;
    if (!TDriverSession::HeldHere()) { // else inside an operation of this thread
        session.emplace();
        if (!session->Acquired()) {
            Ui().showError(this, GetResText("Драйвер занят другой операцией"));
            return false;
        }
    }
    return Step(step);
}

void TfmMain::FormCreate()
{
    // The catalogue must be bound before anything is translated, and both come before CreatePages,
    // which translates the group names for the list.
    Step([this] {
        BindCatalogue("TallyxTst");
        TranslateComponent(this);
    });
    FPages = std::make_unique<TPages>();
    PageNotifier().OnChange = [this](QObject*, TChangeType changeType) { PagesChanged(changeType); };
    Step([this] { CreatePages(); });
    FitListBoxToNames();
    // The saved values are loaded after the pages have initialized themselves, so a saved value
    // replaces what Initialize set.
    InitializePages();
    LoadParams();
    // Takes the window title while it is still the plain program name; UpdateCaption below adds
    // the version and the connection to it.
    SetApplicationTitle(windowTitle() + " " + "KKT");
    UpdateLanguage();
    // Both calls need the driver. In one step, a failure in the first skips the second, and one
    // message is shown instead of two.
    Step([this] {
        UpdateCaption();
        ShowPassword();
    });
}

void TfmMain::CreatePages()
{
    int groupIndex = 0;
    for (const TPageGroup& group : PageGroups()) {
        auto* groupPage = new TfmTabbedPage(this);
        // Keeps the object names distinct: the first group keeps its own name, the second becomes
        // fmTabbedPage_1, the third fmTabbedPage_2.
        if (groupIndex > 0)
            groupPage->setObjectName(QString("fmTabbedPage_%1").arg(groupIndex));
        // The group goes in before its own pages, and InitializePages walks the same order.
        FPages->InsertItem(groupPage);
        // Moves the page from the window into the site as a plain child widget; Qt::Widget clears
        // any window flags, so it is embedded and does not open on its own.
        groupPage->setParent(pnlSite, Qt::Widget);
        pnlSite->layout()->addWidget(groupPage);
        groupPage->hide();
        // The number is the item's position padded to two digits: with an empty list the text
        // begins "  01. ", with eleven items "  12. ". ListBoxNumbersWidth cuts the text at the
        // first dot, so this format must keep one right after the number.
        auto* item = new QListWidgetItem(
            QString("  %1. %2").arg(ListBox->count() + 1, 2, 10, QChar('0')).arg(GetResText(group.name)), ListBox);
        item->setData(Qt::UserRole, QVariant::fromValue<QObject*>(groupPage));
        item->setSizeHint(QSize(0, 22));
        for (const TPageEntry& entry : group.pages) {
            // Built straight into its tab sheet: moving a finished page costs the start-up time.
            QWidget* sheet = groupPage->AddSheet();
            TPage* page = CreatePageOf(entry, sheet);
            FPages->InsertItem(page);
            groupPage->AddPage(page, sheet);
        }
        ++groupIndex;
    }
}

void TfmMain::InitializePages()
{
    for (int i = 0; i < FPages->Count(); ++i) {
        TPage* page = FPages->Items(i);
        // Each page has its own step, so one that fails does not keep the later ones from
        // initializing.
        Step([page] { page->Initialize(); });
    }
}

void TfmMain::LoadParams()
{
    // Sets plain combo boxes to their first item, or to -1 when empty, so one without a saved
    // value has a known selection. The metaObject comparison leaves classes derived from QComboBox
    // alone. It is a std::function because it calls itself.
    std::function<void(QWidget*)> resetCombos = [&](QWidget* control) {
        for (QObject* child : control->children())
            if (auto* widget = qobject_cast<QWidget*>(child))
                resetCombos(widget);
        if (auto* combo = qobject_cast<QComboBox*>(control);
            combo && combo->metaObject() == &QComboBox::staticMetaObject)
            combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
    };
    resetCombos(this);

    int pageIndex = 0, tabIndex = 0;
    // Stays true when the key does not exist, as on a first run, so the values are saved at exit.
    // It turns false only when restoring fails, and then the destructor leaves the stored values
    // alone.
    bool loaded = true;
    TRegistry registry;
    if (registry.OpenKey(RegistryKey(), false)) {
        loaded = Step([&] {
            LoadControlParams(objectName(), this, registry);
            // A missing value and one that cannot be read as an integer both give the fallback, so
            // one bad entry does not stop the rest from loading.
            auto readInt = [&](const char* name, int fallback) {
                try {
                    return registry.ValueExists(name) ? registry.ReadInteger(name) : fallback;
                } catch (const ERegistryException&) {
                    return fallback;
                }
            };
            pageIndex = readInt("PageIndex", 0);
            // The number of groups may differ from when the index was saved: with 5 groups, a
            // stored 7 or -1 opens the first.
            if (pageIndex < 0 || pageIndex >= ListBox->count())
                pageIndex = 0;
            tabIndex = readInt("TabIndex", 0);
            // Starts from the present frame, so a missing value keeps the current one. The move
            // calls shift the rectangle without changing the size just set, as setTop and setLeft
            // would. The value names must match those in SaveParams letter for letter.
            QRect geometry = OuterGeometry();
            geometry.setWidth(readInt("MPWidth", geometry.width()));
            geometry.setHeight(readInt("MPHeigth", geometry.height()));
            geometry.moveTop(readInt("MPTop", geometry.top()));
            geometry.moveLeft(readInt("MPLeft", geometry.left()));
            // Applied at once and also kept, because showEvent applies it again when the real
            // frame margins can be known.
            FSavedGeometry = geometry;
            ApplySavedGeometry();
        });
    }
    if (ListBox->count() > 0) {
        ListBox->setCurrentRow(pageIndex);
        // setCurrentRow gives no signal when the row is already current, so the page is shown
        // directly as well; ShowPage ignores the repeat. SetTab works on FPage and therefore comes
        // last.
        ShowPage(static_cast<TPage*>(ListBox->item(pageIndex)->data(Qt::UserRole).value<QObject*>()));
        SetTab(tabIndex);
    }
    FParamsLoaded = loaded;
}

QMargins TfmMain::FrameMargins()
{
    winId(); // creates the platform window, which knows its frame margins
    // Without a platform window the frame counts as zero wide.
    return windowHandle() ? windowHandle()->frameMargins() : QMargins();
}

QRect TfmMain::OuterGeometry()
{
    // pos() already includes the frame but size() does not, so only the size is enlarged. With a
    // frame of 4 at the left, right and bottom and 30 at the top, a 745 by 600 window gives 753 by
    // 634.
    const QMargins frame = FrameMargins();
    return QRect(pos(), size() + QSize(frame.left() + frame.right(), frame.top() + frame.bottom()));
}

void TfmMain::ApplySavedGeometry()
{
    if (!FSavedGeometry)
        return;
    QRect geometry = *FSavedGeometry;
    // Keep the window on a screen that exists now.
    QScreen* screen = QGuiApplication::screenAt(geometry.center());
    // A centre outside all screens, as after a monitor is unplugged, moves the window to the
    // primary one.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        // The size is limited first because the position's limits depend on it. On an area from 0
        // to 1919, a window 800 wide may start at 1920 - 800 = 1120 at most, so a saved left of
        // 1500 becomes 1120.
        geometry.setWidth(qBound(200, geometry.width(), area.width()));
        geometry.setHeight(qBound(200, geometry.height(), area.height()));
        geometry.moveLeft(qBound(area.left(), geometry.left(), area.right() - geometry.width() + 1));
        geometry.moveTop(qBound(area.top(), geometry.top(), area.bottom() - geometry.height() + 1));
    }
    // The values are the outer frame's: take the frame off the size.
    const QMargins frame = FrameMargins();
    resize(geometry.size() - QSize(frame.left() + frame.right(), frame.top() + frame.bottom()));
    move(geometry.topLeft());
}

void TfmMain::ResizeOuter(const QSize& size)
{
    // A saved geometry still waiting for the first show would otherwise undo this size.
    FSavedGeometry.reset();
    const QMargins frame = FrameMargins();
    resize(size - QSize(frame.left() + frame.right(), frame.top() + frame.bottom()));
}

void TfmMain::showEvent(QShowEvent* event)
{
    TBaseForm::showEvent(event);
    // A spontaneous show comes from the window system, for example on restoring a minimized
    // window. The saved geometry is used once and dropped, so later shows keep where the user put
    // the window.
    if (FSavedGeometry && !event->spontaneous()) {
        ApplySavedGeometry();
        FSavedGeometry.reset();
    }
}

void TfmMain::SaveParams()
{
    TRegistry registry;
    // When the key cannot be opened, nothing is saved and no message is shown.
    if (!registry.OpenKey(RegistryKey(), true))
        return;
    Step([&] {
        SaveControlParams(objectName(), this, registry);
        // This is -1 when no row is current; LoadParams reads that back as the first group.
        registry.WriteInteger("PageIndex", ListBox->currentRow());
        registry.WriteInteger("TabIndex", GetTabIndex());
        const QRect geometry = OuterGeometry();
        registry.WriteInteger("MPWidth", geometry.width());
        registry.WriteInteger("MPHeigth", geometry.height());
        registry.WriteInteger("MPTop", geometry.top());
        registry.WriteInteger("MPLeft", geometry.left());
    });
}

void TfmMain::ShowPage(TPage* page)
{
    if (!page || page == FPage)
        return;
    // The old group's UpdateObject runs before the new group's UpdatePage, so the new one reads
    // what the old one has handed over.
    if (FPage)
        Step([this] { FPage->UpdateObject(); });
    // The new group is shown before the old one is hidden, so the site is not left empty between
    // them. An error in either hook is shown by Step and does not stop the switch.
    page->setVisible(true);
    Step([page] { page->UpdatePage(); });
    if (FPage)
        FPage->hide();
    FPage = page;
    // Comes after the switch because the minimum depends on the group now visible.
    UpdateMinimumSize();
}

// Accepts a group or a page on one of its tabs. A page found in no group changes nothing.
void TfmMain::SetPage(TPage* page)
{
    for (int row = 0; row < ListBox->count(); ++row) {
        auto* group = static_cast<TfmTabbedPage*>(ListBox->item(row)->data(Qt::UserRole).value<QObject*>());
        // Stays -1 when the page is the group itself, which then keeps its current tab.
        int tab = -1;
        if (group != page)
            for (int i = 0; i < group->PageControl->count() && tab < 0; ++i)
                if (group->PageAt(i) == page)
                    tab = i;
        if (group == page || tab >= 0) {
            ListBox->setCurrentRow(row);
            // Needed when the row was already current, as setCurrentRow then sends no signal.
            ShowPage(group);
            if (tab >= 0)
                group->PageControl->setCurrentIndex(tab);
            return;
        }
    }
}

int TfmMain::GetTabIndex() const
{
    const int row = ListBox->currentRow();
    if (row < 0)
        return 0;
    auto* group = qobject_cast<TfmTabbedPage*>(ListBox->item(row)->data(Qt::UserRole).value<QObject*>());
    // A tab control without tabs has index -1, which is returned as 0.
    return group ? qMax(0, group->PageControl->currentIndex()) : 0;
}

void TfmMain::SetTab(int index)
{
    auto* group = qobject_cast<TfmTabbedPage*>(FPage);
    // An index outside the group's tabs, as a saved one may be, leaves the current tab unchanged.
    if (group && index >= 0 && index < group->PageControl->count())
        group->PageControl->setCurrentIndex(index);
}

// Needs the items from CreatePages, and runs before LoadParams so that a saved window size
// replaces the one worked out here.
void TfmMain::FitListBoxToNames()
{
    // Each item shows its whole name: the list takes the widest one (at least its design width),
    // and the window grows by as much, and at least to hold the widest page beside it (the page
    // layout test holds every page to kPageAreaWidth). No page is laid out here: that waits for
    // its first show.
    const int margin = 2 * (ListBox->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, ListBox) + 1);
    int widest = 0;
    for (int i = 0; i < ListBox->count(); ++i)
        widest = qMax(widest, ListBox->fontMetrics().horizontalAdvance(ListBox->item(i)->text()) + margin);
    // Room for the vertical scroll bar is included, so the names stay whole when it appears.
    const int needed = widest + 2 * ListBox->frameWidth() + ListBox->verticalScrollBar()->sizeHint().width();
    FListBoxWidth = qMax(kListBoxDesignWidth, needed);
    ListBox->setMaximumWidth(qMax(ListBox->maximumWidth(), FListBoxWidth));
    // If the names need 240 and the window is 745 wide, the growth gives 745 + 240 - 165 = 820 and
    // the page area 240 + 20 + 730 = 990, so the window becomes 990 wide.
    const int windowWidth =
        qMax(width() + FListBoxWidth - kListBoxDesignWidth, FListBoxWidth + kListBoxSlack + kPageAreaWidth);
    if (windowWidth > width()) {
        resize(windowWidth, height());
        if (QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
    Splitter->setSizes({FListBoxWidth, Splitter->width() - FListBoxWidth});
}

int TfmMain::ListBoxNumbersWidth() const
{
    const int margin = 2 * (ListBox->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, ListBox) + 1);
    int widest = 0;
    for (int i = 0; i < ListBox->count(); ++i) {
        // Keeps the part before the first dot and adds an ellipsis: "  01. Name" is measured as "
        // 01. …", what remains readable when the name is cut off.
        const QString number = ListBox->item(i)->text().section('.', 0, 0) + ". " + QChar(0x2026);
        widest = qMax(widest, ListBox->fontMetrics().horizontalAdvance(number) + margin);
    }
    return widest + 2 * ListBox->frameWidth();
}

void TfmMain::UpdateMinimumSize()
{
    // Every page fits beside the list's numbers (the layout test holds every page to
    // kPageAreaWidth and to the default height); a group that needs more raises the minimum.
    const int siteWidth = qMax(kPageAreaWidth, pnlSite->minimumSizeHint().width());
    // With numbers 50 wide, a handle of 5 and a site of 730, the minimum width is 785; the height
    // is the larger of the default and what the whole layout needs.
    const QSize minimum(ListBoxNumbersWidth() + Splitter->handleWidth() + siteWidth,
                        qMax(FMinimumHeight, layout()->totalMinimumSize().height()));
    // event() calls this on every layout request, so an unchanged minimum is not set again.
    if (minimumSize() != minimum)
        setMinimumSize(minimum);
}

bool TfmMain::event(QEvent* event)
{
    // The base class handles the request first, so the size is measured on the updated layout.
    const bool done = TBaseForm::event(event);
    if (event->type() == QEvent::LayoutRequest) // a page shown for the first time may need more room
        UpdateMinimumSize();
    return done;
}

void TfmMain::PagesChanged(TChangeType changeType)
{
    // Nothing thrown while filling the panel may reach the code that sent the notification.
    try {
        if (changeType == ctStart) {
            // The time shown later is counted from here, so it is right only when a ctStart came
            // before the other change.
            FTickCount = Ui().tickCount();
            for (QLineEdit* edit : {edtInput, edtOutput, edtResult, edtTime, edtOperator})
                edit->clear();
            pnlInfo->repaint(); // paints the cleared panel without taking queued clicks
            return;
        }
        if (!DriverExists()) // the operation may have freed the driver: do not create it again here
            return;
        TDriver& driver = Driver();
        const int code = driver.ResultCode();
        const QString description = QString::fromStdString(driver.ResultCodeDescription());
        edtInput->setText(QString::fromStdString(driver.ECRInput()));
        edtOutput->setText(QString::fromStdString(driver.ECROutput()));
        edtResult->setText(QString("(%1) %2").arg(code).arg(description));
        edtTime->setText(QString::number(Ui().tickCount() - FTickCount) + " " + GetResText("мс"));
        edtOperator->setText(QString::number(driver.OperatorNumber()));
        // The operation may have changed the connection settings that the caption shows.
        UpdateCaption();
    } catch (...) {
        // the panel may stay partly empty
    }
}

QString TfmMain::GetDefCaption() const
{
    return GetResText("ТалликсТест") + " " + "KKT" + " " + QString::fromStdString(GetFileVersionInfoStr()) + " [" +
           GetProgID() + "]" + BuildWidthText();
}

void TfmMain::UpdateCaption()
{
    TDriver& driver = Driver();
    // Starts from the default caption each time, so connection texts do not pile up. Type 0 on
    // port 3 adds " [Serial: COM3 Baudrate ...]"; a type without a branch below adds nothing.
    QString caption = GetDefCaption();
    const int type = driver.ConnectionType();
    if (type == 0)
        caption +=
            QString(" [Serial: COM%1 Baudrate %2]").arg(driver.ComNumber()).arg(IntToBaudRate(driver.BaudRate()));
    else if (type == 1 || type == 2)
        caption += QString(" [DCOM:%1 COM%2 Baudrate %3]")
                       .arg(QString::fromStdString(driver.ComputerName()))
                       .arg(driver.ComNumber())
                       .arg(IntToBaudRate(driver.BaudRate()));
    else if (type == 6)
        caption += QString(" [TCP: %1: %2]").arg(QString::fromStdString(driver.IPAddress())).arg(driver.TCPPort());
    setWindowTitle(caption);
}

void TfmMain::UpdateLanguage()
{
    // Every language other than "EN" is marked as Russian.
    const bool english = GetLanguage() == "EN";
    actEnglish->setChecked(english);
    actRussian->setChecked(!english);
}

void TfmMain::ShowPassword()
{
    // Without the blocker, setText would signal a change and edtPasswordChanged would write the
    // same password back to the driver. It is released even when reading the password throws.
    const QSignalBlocker blocker(edtPassword);
    edtPassword->setText(QString::number(Driver().Password()));
}

void TfmMain::edtPasswordChanged(const QString& text)
{
    if (text.isEmpty())
        return; // nothing typed yet: the driver keeps its password
    // Runs on each change, so typing 123 sets 1, then 12, then 123. The validator lets only digits
    // through, so the conversion fails just on numbers too large for an int, and the driver then
    // keeps the last value it took.
    DriverStep([&] {
        bool ok = false;
        const int value = text.toInt(&ok);
        if (!ok)
            throwConversionError(text);
        Driver().setPassword(value);
    });
}

void TfmMain::ShowDriverProperties(bool updatePage)
{
    // False when the driver was busy or the dialog failed, and then the page is left untouched.
    // The session taken here ends before the page's hooks run.
    const bool shown = DriverStep([this, updatePage] {
        Driver().ShowProperties();
        // The menu's dialog passes false and leaves the password edit and the caption as they are.
        if (updatePage) {
            ShowPassword();
            UpdateCaption();
        }
    });
    // The page's hooks take the driver themselves. Its values are read after either dialog: the
    // page writes what it shows, so the values from before the dialog would undo it.
    if (shown && FPage) {
        FPage->ShowDriverValues();
        if (updatePage)
            Step([this] { FPage->UpdatePage(); });
    }
}

void TfmMain::SelectLanguage(const QString& lang)
{
    SetLanguage(lang.toStdString());
    // A click toggles a checkable action before this runs, so choosing the language already marked
    // would uncheck it; setting both puts the mark back.
    actEnglish->setChecked(lang == "EN");
    actRussian->setChecked(lang != "EN");
    Ui().showInfo(this, GetResText("Внимание"), GetResText("Для измения языка необходимо перезапустить приложение"));
}

void TfmMain::ShowAbout()
{
    ShowAboutBox(this, ApplicationTitle(),
                 {GetResText("Версия теста: ") + QString::fromStdString(GetModuleVersion()) + BuildWidthText()});
}

void TfmMain::MailToDevelopers()
{
    QUrl url(QString("mailto:") + MakerInfo::SupportMail);
    QUrlQuery query;
    query.addQueryItem("subject", GetResText("ТалликсТест") + "  " + QString::fromStdString(GetModuleVersion()));
    // The query is already percent-encoded, which the Cyrillic subject and its spaces need;
    // StrictMode takes it as encoded and does not try to correct it.
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    Ui().openUrl(url.toString(QUrl::FullyEncoded));
}
