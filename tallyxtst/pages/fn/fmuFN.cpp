/*
 * Builds the fiscal storage page: two input fields and a grid of command buttons in a scroll area,
 * with a report memo below. A typical click clears the memo, sets the driver properties the
 * command needs, runs the command on the shared driver, and turns the driver's result properties
 * into report lines. Plain commands come from two helpers that take a driver method pointer and an
 * optional report function, while commands with inputs or several steps have their own handlers.
 * Results are read from the driver only after the command has returned, so the call must come
 * before the report.
 */
#include "fmuFN.h"

#include "BinUtils.h"
#include "CodePage.h"
#include "FNStatusReport.h"
#include "LangTranslate.h"
#include "PageConvert.h"
#include "PageWidgets.h"
#include "ProgramInfo.h"
#include "Registry.h"
#include "UiServices.h"
#include "fmuReasonCodes.h"
#include "untDriver.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <stdexcept>
#include <tuple>

namespace {

// Serves both the registry lookup and the error text, so the message names exactly the value that
// was looked up.
const char kOKPKeysGuardValue[] = "OKPKeysGuard";

// Each report on this page starts from these widths, so the columns line up the same way whichever
// button produced them.
TReportLines fnLines() { return TReportLines(kFNLineWidth, kFNBoolWidth); }

} // namespace

// The conditions run left to right and stop at the first failure: the key must open, the value
// must exist and be a string, the text must parse as hex, and the result must be exactly 4 bytes.
// Hex text for 3 or 5 bytes is therefore refused just like a missing value. Each failure ends in
// the same exception, so a caller never receives an empty or partial guard.
std::vector<uint8_t> ReadOKPKeysGuard()
{
    TRegistry registry;
    std::vector<uint8_t> guard;
    std::string badGroup;
    if (registry.OpenKeyReadOnly(ProgramRegistryKey()) && registry.ValueExists(kOKPKeysGuardValue) &&
        registry.GetDataType(kOKPKeysGuardValue) == TRegistry::DataType::String &&
        TryHexToBytesStrict(registry.ReadString(kOKPKeysGuardValue).toStdString(), guard, badGroup) &&
        guard.size() == 4)
        return guard;
    throw std::runtime_error(GetResText("Код защиты команды обновления ключей ОКП не задан. Укажите 4 байта "
                                        "в hex в параметре настроек")
                                 .toStdString() +
                             " \"" + kOKPKeysGuardValue + "\" (" + ProgramRegistryKey().toStdString() + ")");
}

TfmFN::TfmFN(QWidget* owner) : TPage(owner)
{
    setObjectName("fmFN");
    setWindowTitle("Состояние ФН");
    // Buttons above, the report below, so both fit the page's width.
    auto* layout = new QVBoxLayout(this);
    // The scroll area takes 3 parts of the height and the memo 2, so on a low window the buttons
    // scroll instead of pushing the report out of view.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("sbButtons");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* panel = new QWidget;
    panel->setObjectName("pnlButtons");
    // Set before the content: the layout of a hidden page is computed only when it is shown.
    scroll->setWidget(panel);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 4, 0);
    auto* fields = new QWidget(panel);
    fields->setObjectName("pnlFields");
    auto* form = new QHBoxLayout(fields);
    form->setContentsMargins(0, 0, 0, 0);
    edtRequestType = CreateEdit(fields, "0");
    edtDocumentNumber = CreateEdit(fields, "0");
    // Label, object name and edit are kept together in one tuple, so a new input needs one more
    // entry here. The tooltip is the object name without its 3-letter prefix: "edtRequestType"
    // shows "RequestType".
    for (auto [label, name, edit] : {std::tuple{N_("Код запроса:"), "edtRequestType", edtRequestType},
                                     std::tuple{N_("№ документа:"), "edtDocumentNumber", edtDocumentNumber}}) {
        edit->setObjectName(name);
        edit->setToolTip(QString(name).mid(3));
        SetKeyFilter(edit, kDigitsAndPoint);
        auto* caption = new QLabel(label, fields);
        caption->setBuddy(edit);
        form->addWidget(caption);
        form->addWidget(edit, 1);
    }
    column->addWidget(fields);

    // Buttons are created as direct children of this panel and get no position here. The loop
    // after the last one places them, so the order of creation is the order on screen.
    auto* buttons = new QWidget(panel);
    buttons->setObjectName("pnlGrid");
    btnFNGetStatus =
        AddReportButton(buttons, "btnFNGetStatus", "Запрос статуса ФН", "FNGetStatus", &TVmTallyx::FNGetStatus,
                        [](TReportLines& l) { AddFNStatus(l, Driver(), SystemReportFormats()); });
    btnFNGetSerial =
        AddReportButton(buttons, "btnFNGetSerial", "Запрос номера ФН", "FNGetSerial", &TVmTallyx::FNGetSerial,
                        [](TReportLines& l) { l.AddLine("Номер ФН", Driver().SerialNumber()); });
    btnFNGetExpirationTime = AddReportButton(
        buttons, "btnFNGetExpirationTime", "Запрос срока действ. ФН", "FNGetExpirationTime",
        &TVmTallyx::FNGetExpirationTime, [](TReportLines& l) { AddFNExpiration(l, Driver(), SystemReportFormats()); });
    btnFNGetVersion = AddReportButton(buttons, "btnFNGetVersion", "Запрос версии ФН", "FNGetVersion",
                                      &TVmTallyx::FNGetVersion, [](TReportLines& l) { AddFNVersion(l, Driver()); });
    btnFNReadFiscalBarcode = AddDriverButton(buttons, "btnFNReadFiscalBarcode", "Прочитать QR чека",
                                             "FNReadFiscalBarcode", [this] { btnFNReadFiscalBarcodeClick(); });
    btnFNResetState = AddDriverButton(buttons, "btnFNResetState", "Сбросить состояние ФН", "FNResetState",
                                      [this] { btnFNResetStateClick(); });
    btnFNUpdateOKPKeys =
        AddDriverButton(buttons, "btnFNUpdateOKPKeys", "Обновление ключей ОКП",
                        N_("Требуется прошивка 13.02.23 и новее"), [this] { btnFNUpdateOKPKeysClick(); });
    btnFNCancelDocument = AddReportButton(buttons, "btnFNCancelDocument", "Отменить документ в ФН", "FNCancelDocument",
                                          &TVmTallyx::FNCancelDocument);
    btnFNFindDocument = AddDriverButton(buttons, "btnFNFindDocument", "Найти фиск. документ", "FNFindDocument",
                                        [this] { btnFNFindDocumentClick(); });
    btnFNOpenSession = AddDriverButton(buttons, "btnFNOpenSession", "Открыть смену в ФН", "OpenSession",
                                       [this] { btnFNOpenSessionClick(); });
    btnFNBeginOpenSessioin = AddReportButton(buttons, "btnFNBeginOpenSessioin", "Начать откр. смены в ФН",
                                             "FNBeginOpenSession", &TVmTallyx::FNBeginOpenSession);
    btnFNBeginCloseSession = AddReportButton(buttons, "btnFNBeginCloseSession", "Начать закр. смены в ФН",
                                             "FNBeginCloseSession", &TVmTallyx::FNBeginCloseSession);
    // The session is closed through PrintReportWithCleaning rather than a method with the FN
    // prefix. No report function is given, so the memo stays empty after a successful run.
    btnFNCloseSession = AddReportButton(buttons, "btnFNCloseSession", "Закрыть смену в ФН", "PrintReportWithCleaning",
                                        &TVmTallyx::PrintReportWithCleaning);
    btnFNGetCurrentSessionParams = AddReportButton(buttons, "btnFNGetCurrentSessionParams", "Параметры текущей смены",
                                                   "FNGetCurrentSessionParams", &TVmTallyx::FNGetCurrentSessionParams,
                                                   [](TReportLines& l) { AddFNSessionParams(l, Driver()); });
    // The confirmation comes before the operation: Cancel changes nothing, not even the memo.
    btnFNCloseFiscalMode = AddLocalButton(buttons, "btnFNCloseFiscalMode", N_("Закрыть фиск. режим"),
                                          "FNCloseFiscalMode", [this] { btnFNCloseFiscalModeClick(); });
    btnFNBeginCloseFiscalMode = AddReportButton(buttons, "btnFNBeginCloseFiscalMode", "Начать закр. фиск. режима",
                                                "FNBeginCloseFiscalMode", &TVmTallyx::FNBeginCloseFiscalMode);
    btnBeginCalculationStateReport =
        AddReportButton(buttons, "btnBeginCalculationStateReport", "Начать отчет о сост. расчетов",
                        "FNBeginCalculationStateReport", &TVmTallyx::FNBeginCalculationStateReport);
    btnBuildCalculationStateReport =
        AddReportButton(buttons, "btnBuildCalculationStateReport", "Сформ. отчет о сост. расчетов",
                        "FNBuildCalculationStateReport", &TVmTallyx::FNBuildCalculationStateReport,
                        [](TReportLines& l) { AddCalculationStateReport(l, Driver(), SystemReportFormats()); });
    // Saving needs no driver, so this is a local button like the one that closes the fiscal mode.
    btnSaveAs = AddLocalButton(buttons, "btnSaveAs", N_("Сохранить..."), "", [this] { btnSaveAsClick(); });
    btnFNCountersSync = AddDriverButton(buttons, "btnFNCountersSync", "Синхр регистры со счетч. ФН", "FNCountersSync",
                                        [] { Driver().FNCountersSync(); });
    btnFNGetFreeMemoryResource = AddQueryButton(
        buttons, "btnFNGetFreeMemoryResource", N_("Запр. ресурса своб. памяти ФН"), "FNGetFreeMemoryResource",
        &TVmTallyx::FNGetFreeMemoryResource, [](TReportLines& l) { AddFreeMemoryResource(l, Driver()); });
    // The query helper suits requests whose failure should just leave the memo empty; commands
    // whose result code must go through Check use AddReportButton.
    btnFNGetImplementation =
        AddQueryButton(buttons, "btnFNGetImplementation", N_("Запрос исполнения ФН"), "FNGetImplementation",
                       &TVmTallyx::FNGetImplementation,
                       [](TReportLines& l) { l.AddLine("Исполнение ФН:", Driver().FNImplementation()); });
    btnFNGetDocumentSize =
        AddQueryButton(buttons, "btnFNGetDocumentSize", N_("Запрос размера док-та в ФН"), "FNGetDocumentSize",
                       &TVmTallyx::FNGetDocumentSize, [](TReportLines& l) { AddFNDocumentSize(l, Driver()); });
    btnFNGetOSUSupportStatus =
        AddQueryButton(buttons, "btnFNGetOSUSupportStatus", N_("Запрос статуса поддержки ОСУ"), "FNGetOSUSupportStatus",
                       &TVmTallyx::FNGetOSUSupportStatus, [](TReportLines& l) {
                           l.AddLine("Статус поддержки ОСУ:", OSUSupportStatusToStr(Driver().FNOSUSupportStatus()));
                       });
    auto* grid = new QGridLayout(buttons);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(4);
    int index = 0;
    // Direct children come back in creation order and fill two columns row by row: index 0 goes to
    // row 0, column 0, index 1 to row 0, column 1, and index 2 to row 1, column 0. Inserting a
    // button above shifts those created after it. Restricting the search to direct children keeps
    // nested buttons out of the grid.
    for (QPushButton* button : buttons->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        grid->addWidget(button, index / 2, index % 2);
        ++index;
    }
    column->addWidget(buttons);
    column->addStretch(1);
    layout->addWidget(scroll, 3);
    Memo = CreateReportMemo(this);
    layout->addWidget(Memo, 2);
    // Comes last, when the labels, buttons and memo of the page already exist.
    TranslatePage();
}

// The method pointer and the report function are copied into the click handler, so they outlive
// this call. The driver is fetched on each click, not when the page is built. The result code goes
// through Check before the report function reads the driver's properties.
QPushButton* TfmFN::AddReportButton(QWidget* parent, const QString& name, const QString& caption, const QString& hint,
                                    int (TVmTallyx::*method)(), std::function<void(TReportLines&)> report)
{
    return AddDriverButton(parent, name, caption, hint, [this, method, report] {
        Memo->clear();
        TDriver& driver = Driver();
        Check((driver.*method)());
        // An empty function means the command has nothing to show; calling it untested would throw
        // std::bad_function_call.
        if (report) {
            TReportLines lines = fnLines();
            report(lines);
            ShowReport(Memo, lines);
        }
    });
}

// Differs from AddReportButton in two ways: a non-zero result ends the handler without passing
// through Check, and the report function is called without a test. Each caller must therefore pass
// a real function.
QPushButton* TfmFN::AddQueryButton(QWidget* parent, const QString& name, const QString& caption, const QString& hint,
                                   int (TVmTallyx::*method)(), std::function<void(TReportLines&)> report)
{
    return AddDriverButton(parent, name, caption, hint, [this, method, report] {
        Memo->clear();
        TDriver& driver = Driver();
        if ((driver.*method)() != 0)
            return;
        TReportLines lines = fnLines();
        report(lines);
        ShowReport(Memo, lines);
    });
}

// The driver takes its argument from a property, so the number is set before the call and the
// barcode text is read after it. Since the memo is cleared first, input that cannot be converted
// does not leave an old barcode on screen.
void TfmFN::btnFNReadFiscalBarcodeClick()
{
    Memo->clear();
    TDriver& driver = Driver();
    driver.setDocumentNumber(StrToInt(EditText(edtDocumentNumber)));
    Check(driver.FNReadFiscalBarcode());
    Memo->setPlainText(QString::fromStdString(driver.BarCode()));
}

void TfmFN::btnFNResetStateClick()
{
    Memo->clear();
    TDriver& driver = Driver();
    // The request type must be in the driver before FNResetState, which has no parameters of its
    // own.
    driver.setRequestType(StrToInt(EditText(edtRequestType)));
    Check(driver.FNResetState());
}

// The guard is read before anything is sent, so an invalid setting raises here and the device gets
// no command. The raw answer comes back as bytes rather than through driver properties, and the
// result is taken from it separately.
void TfmFN::btnFNUpdateOKPKeysClick()
{
    Memo->clear();
    const std::vector<uint8_t> guard = ReadOKPKeysGuard();
    std::vector<uint8_t> answer;
    Check(Driver().SendCommand(OKPKeysCommand(guard), answer));
    // An answer that yields no result byte leaves the memo empty; the value is dereferenced only
    // inside this branch.
    if (const auto result = OKPKeysResultByte(answer)) {
        TReportLines lines = fnLines();
        lines.AddText(" " + OKPKeysResultText(*result));
        ShowReport(Memo, lines);
    }
}

// Uses the same number field as the barcode request. The report is built from the driver itself,
// because the fields of the found document are left in its properties by FNFindDocument.
void TfmFN::btnFNFindDocumentClick()
{
    Memo->clear();
    TDriver& driver = Driver();
    driver.setDocumentNumber(StrToInt(EditText(edtDocumentNumber)));
    Check(driver.FNFindDocument());
    TReportLines lines = fnLines();
    AddFoundDocument(lines, driver, SystemReportFormats(), ReasonCodeExCaption);
    ShowReport(Memo, lines);
}

void TfmFN::btnFNOpenSessionClick()
{
    Memo->clear();
    TDriver& driver = Driver();
    Check(driver.OpenSession());
    // The key update state is reported from the driver after this second request, so both calls
    // have to pass before the two values are read.
    Check(driver.GetShortECRStatus());
    TReportLines lines = fnLines();
    lines.AddMemoLine(GetRes("Состояние обновления ключей:"));
    lines.AddText(" " + GetUpdateKeysResult(driver.UpdateKeysResultCode(), driver.UpdateKeysStatus()));
    ShowReport(Memo, lines);
}

// The question is asked outside RunOperation, and only the confirmed part runs inside it. The memo
// is cleared there too, so a refused question leaves the previous report readable.
void TfmFN::btnFNCloseFiscalModeClick()
{
    if (!Ui().ask(this, GetResText("Закрытие фискального режима?"),
                  GetResText("Вы уверены, что хотите произвести закрытие фискального режима?") + "\n" +
                      GetResText("Данное действие необратимо."),
                  BoxKinds::WarningOkCancel))
        return;
    RunOperation([this] {
        Memo->clear();
        TDriver& driver = Driver();
        Check(driver.FNCloseFiscalMode());
        TReportLines lines = fnLines();
        AddFNDocumentAndSign(lines, driver);
        ShowReport(Memo, lines);
    });
}

// An empty name means the dialog was cancelled, and nothing is written. The text is taken from the
// memo after the dialog closes, split into lines and handed over for saving.
void TfmFN::btnSaveAsClick()
{
    const QString fileName = Ui().getSaveFileName(
        this, GetResText("Сохранить"), GetResText("Текстовые файлы (*.txt)") + ";;" + GetResText("Все файлы (*)"));
    if (fileName.isEmpty())
        return;
    SaveLinesToFile1251(fileName.toStdString(), SplitTextLines(Memo->toPlainText().toStdString()));
}
