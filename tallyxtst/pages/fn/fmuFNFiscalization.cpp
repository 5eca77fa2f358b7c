/*
 * Builds the registration and re-registration reports of the fiscal storage and reads earlier
 * registration results back. Check boxes are turned into the numbers of the read-only tax and
 * work-mode fields; BuildRegistration checks the input, hands those numbers to the driver, writes
 * device tables and then requests the report. GetFiscalizationResult goes the other way: it
 * reports the device's values, and ShowResult puts them into the same fields and boxes. Row
 * positions in the box tables, array indexes and bit numbers must agree, or the two directions no
 * longer match.
 */
#include "fmuFNFiscalization.h"

#include "BinUtils.h"
#include "FNFiscalizationReport.h"
#include "LangTranslate.h"
#include "LangUtils.h"
#include "PageConvert.h"
#include "PageWidgets.h"
#include "UiServices.h"
#include "fmuReasonCodes.h"
#include "untDriver.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// The report-type list drops down as wide as its longest row.
class TWideDropCombo : public QComboBox
{
public:
    using QComboBox::QComboBox;
    void showPopup() override
    {
        // Measures the rows in pixels with the combo's own font and adds 10 as a margin. The
        // minimum goes to the popup's view before the base class shows it, so the closed combo
        // keeps its narrow size.
        int width = 0;
        const QFontMetrics metrics(font());
        for (int i = 0; i < count(); ++i)
            width = std::max(width, metrics.horizontalAdvance(itemText(i)));
        view()->setMinimumWidth(width + 10);
        QComboBox::showPopup();
    }
};

// Asked when FNGetOSUSupportStatus itself returns 51 or 55; the text below is for a call that
// succeeds but reports status 255.
const char kOSUWarning[] =
    N_("Текущая прошивка ККТ \r\nне поддерживает следующие параметры: \r\n ККТ в обществ. питании,\r\n "
       "Опт. торговля с организациями и ИП,\r\n ККТ с торговым автоматом.\r\nПродолжить в любом "
       "случае?");
const char kFNNoOSUWarning[] =
    N_("ФН не поддерживает ОСУ.\r\nСледующие параметры не поддерживаются:\r\n ККТ в обществ. "
       "питании,\r\n Опт. торговля с организациями и ИП,\r\n ККТ с торговым автоматом.\r\n"
       "Продолжить в любом случае?");

TReportLines fnLines() { return TReportLines(kFNLineWidth, kFNBoolWidth); }

// The mode check boxes: object name and caption, group by group.
struct TBoxRow
{
    const char* name;
    const char* caption;
};

// The row is the index in chbTax, not the bit number. Bit 3 has no box, so rows 3 and 4 stand for
// bits 4 and 5, as kTaxBits in ShowResult has it. Adding a row means changing kTaxBits and the
// loops that count to 5.
const TBoxRow kTaxBoxes[] = {{"chbTax0", N_("ОСН")},
                             {"chbTax1", N_("УСН доход")},
                             {"chbTax2", N_("УСН доход минус расход")},
                             {"chbTax4", N_("ЕСХН")},
                             {"chbTax5", N_("ПСН")}};
// Row i stands for bit i of the work mode, as ShowResult reads it back. Boxes 2, 6 and 7 are also
// used by index in this code, so the rows can't be reordered freely.
const TBoxRow kWorkModeBoxes[] = {{"chbWorkmode0", N_("Шифрование")},
                                  {"chbWorkMode1", N_("Автономный режим")},
                                  {"chbWorkMode2", N_("Автоматический режим")},
                                  {"chbWorkMode3", N_("Применение в сфере услуг")},
                                  {"chbWorkMode4", N_("Режим БСО")},
                                  {"chbWorkMode5", N_("Применение в Интернет ")},
                                  {"chbWorkMode6", N_("ККТ в обществ. питании*")},
                                  {"chbWorkMode7", N_("Опт. торговля с организациями и ИП*")}};
// Row i stands for bit i of the extended work mode. Row 7 is also one of the three boxes that
// CheckAndQueryforOSU tests.
const TBoxRow kWorkModeExBoxes[] = {{"chkWorkModeEx0", N_("Продажа подакцизн. товара")},
                                    {"chkWorkModeEx1", N_("Проведение азартных игр")},
                                    {"chkWorkModeEx2", N_("Проведение лотереи")},
                                    {"chkWorkModeEx3", N_("Призн. устан. принтера в автомате")},
                                    {"chkWorkModeEx4", N_("Торговля маркиров. товарами (1.2)")},
                                    {"chkWorkModeEx5", N_("Ломбардная деятельность (1.2)")},
                                    {"chkWorkModeEx6", N_("Страховая деятельность (1.2)")},
                                    {"chkWorkModeEx7", N_("ККТ с торговым автоматом (1.2) *")}};

// N comes from the table while boxes is a bare pointer, so the compiler doesn't check that the
// array has room for N entries. The panel owns the boxes; the array just refers to them.
template <size_t N> void addBoxes(QWidget* panel, QVBoxLayout* column, QCheckBox** boxes, const TBoxRow (&rows)[N])
{
    for (size_t i = 0; i < N; ++i) {
        boxes[i] = new QCheckBox(QString::fromUtf8(rows[i].caption), panel);
        boxes[i]->setObjectName(rows[i].name);
        column->addWidget(boxes[i]);
    }
}

} // namespace

// The controls are all made before ConnectControls, because the handlers read several of them at
// once. Filling in start values thus fires none of these handlers, and the closing UpdateForm
// brings the page into its first state.
TfmFNFiscalization::TfmFNFiscalization(QWidget* owner) : TPage(owner)
{
    setObjectName("fmFNFiscalization");
    setWindowTitle("Фискализация ФН");
    // The parameters and the buttons above, the report below at the page's whole width.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    auto* top = new QHBoxLayout;
    top->setSpacing(3);
    QWidget* panel = nullptr;
    QScrollArea* scroll = CreateParamsScroll(this, panel);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    CreateFields(panel, column);
    CreateModeBoxes(panel, column);
    top->addWidget(scroll, 1);
    top->addWidget(CreateButtons());
    layout->addLayout(top, 1);
    Memo = CreateReportMemo(this);
    Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(Memo, 1);
    ConnectControls();
    TranslatePage();
    // The device tables (automatic-device number, fields 21 and 22) are written before the report
    // is built, so a refused report leaves them changed.
    for (QPushButton* button : {btnFNFiscalization, btnFNBuildReregistrationReport})
        button->setToolTip(button->toolTip() + "\n" +
                           GetResText("Номер автомата и поля 21, 22 таблицы ФН записываются до формирования отчета"));
    UpdateForm();
}

void TfmFNFiscalization::CreateFields(QWidget* panel, QVBoxLayout* column)
{
    auto* fields = new QWidget(panel);
    fields->setObjectName("pnlFields");
    auto* form = new QFormLayout(fields);
    form->setContentsMargins(0, 0, 0, 0);
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    form->setVerticalSpacing(2);

    cbReportTypeInt = AddRow(fields, "Тип отчета:", "cbReportTypeInt", new TWideDropCombo(fields));
    // The row index goes to the driver unchanged as the report type, so the order of these rows
    // matters.
    cbReportTypeInt->addItems({N_("Отчет о регистрации ККТ"),
                               N_("Отчет об изменении параметров регистрации ККТ в связи с заменой ФН"),
                               N_("Отчет об изменении параметров регистрации ККТ без замены ФН")});
    cbReportTypeInt->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbReportTypeInt->setMinimumContentsLength(15);
    cbINNType = AddRow(fields, "Тип ИНН:", "cbINNType", CreateCombo(fields));
    // Row 0 means 12 characters and row 1 means 10; UpdateForm and BuildRegistration both rely on
    // these positions.
    cbINNType->addItems({N_("ИП (12 цифр)"), N_("ЮР. лицо (10 цифр)")});
    edtINN = AddRow(fields, "ИНН:", "edtINN", CreateEdit(fields, "123456789012"));
    FINNFilter = SetKeyFilter(edtINN, kDigitsAndPoint, 12);
    edtKKTRegistrationNumber = AddRow(fields, "РНМ ККТ:", "edtKKTRegistrationNumber", CreateEdit(fields, ""));
    edtTaxType = AddRow(fields, "Код налогообложения:", "edtTaxType", CreateEdit(fields, "0"));
    edtWorkMode = AddRow(fields, "Режим работы:", "edtWorkMode", CreateEdit(fields, "0"));
    edtWorkModeEx = AddRow(fields, "Расш. режим работы:", "edtWorkModeEx", CreateEdit(fields, "0"));
    // These numbers aren't typed: the box handlers and ShowResult write them, and
    // BuildRegistration converts the first two back.
    for (QLineEdit* edit : {edtTaxType, edtWorkMode, edtWorkModeEx}) {
        edit->setReadOnly(true);
        SetKeyFilter(edit, kDigitsAndPoint);
    }
    edtAutomatNumber = AddRow(fields, "Номер автомата:", "edtAutomatNumber", CreateEdit(fields, ""));
    cbReasonCode = AddRow(fields, "Код причины перерегистрации:", "cbReasonCode", CreateCombo(fields));
    cbReasonCode->addItems(
        {N_("1. Замена ФН"), N_("2. Замена ОФД"), N_("3. Изменение реквизитов"), N_("4. Изменение настроек ККТ")});
    // Row 1 stands for reason code 2, since BuildRegistration adds one to the index.
    cbReasonCode->setCurrentIndex(1);
    QWidget* reasonRow = CreateReasonCodeRow(fields);
    AddRow(fields, "Коды причин изм. сведений о ККТ (ФФД 1.2):", "pnlReasonCodeEx", reasonRow);
    edtRegistrationNumber = AddRow(fields, "Номер фискализации:", "edtRegistrationNumber", CreateEdit(fields, "1"));
    edtTagNumber = AddRow(fields, "Номер тега:", "edtTagNumber", CreateEdit(fields, "0"));
    // Wraps just the long label, recognised by its buddy, the reason-code row. It has to come
    // after the rows are added, because findChildren returns the labels that exist at that moment.
    for (QLabel* label : fields->findChildren<QLabel*>())
        label->setWordWrap(label->buddy() == reasonRow);
    column->addWidget(fields);
}

// Puts the code field and its "..." button into one widget, so the form can treat them as a single
// row.
QWidget* TfmFNFiscalization::CreateReasonCodeRow(QWidget* fields)
{
    auto* reasonRow = new QWidget(fields);
    auto* reasonLayout = new QHBoxLayout(reasonRow);
    reasonLayout->setContentsMargins(0, 0, 0, 0);
    edtReasonCodeEx = CreateEdit(reasonRow, "0");
    edtReasonCodeEx->setObjectName("edtReasonCodeEx");
    reasonLayout->addWidget(edtReasonCodeEx, 1);
    btn1 = AddLocalButton(reasonRow, "btn1", "...", "", [this] { btn1Click(); });
    // At least 32 pixels, or more if the style or font needs a wider button.
    btn1->setFixedWidth(qMax(32, btn1->minimumSizeHint().width()));
    return reasonRow;
}

void TfmFNFiscalization::CreateModeBoxes(QWidget* panel, QVBoxLayout* column)
{
    addBoxes(panel, column, chbTax, kTaxBoxes);
    column->addSpacing(6);
    addBoxes(panel, column, chbWorkMode, kWorkModeBoxes);
    column->addSpacing(6);
    addBoxes(panel, column, chkWorkModeEx, kWorkModeExBoxes);
    const QString osuHint = N_("* Требуется ФФД 1.2 и ФН с поддержкой ОСУ");
    // The same three boxes that CheckAndQueryforOSU tests; the two places have to be kept alike.
    for (QCheckBox* box : {chbWorkMode[6], chbWorkMode[7], chkWorkModeEx[7]})
        box->setToolTip(osuHint);
    lblInfosupport = new QLabel(osuHint, panel);
    lblInfosupport->setObjectName("lblInfosupport");
    lblInfosupport->setWordWrap(true);
    column->addWidget(lblInfosupport);
    column->addStretch(1);
}

// Registration and re-registration share BuildRegistration, and the two result requests share
// GetFiscalizationResult; a flag picks the variant.
QWidget* TfmFNFiscalization::CreateButtons()
{
    auto* right = new QWidget(this);
    right->setObjectName("pnlRight");
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(3);
    btnFNBeginFiscalization = AddDriverButton(right, "btnFNBeginFiscalization", "Начать отчет о регистрации ККТ",
                                              "FNBeginRegistrationReport", [this] { btnFNBeginFiscalizationClick(); });
    btnFNFiscalization = AddDriverButton(right, "btnFNFiscalization", "Сформировать отчет о регистрации ККТ",
                                         "FNBuildRegistrationReport", [this] { BuildRegistration(false); });
    btnFNBuildReregistrationReport =
        AddDriverButton(right, "btnFNBuildReregistrationReport", "Сформ. отчет о перерегистрации ККТ",
                        "FNBuildReregistrationReport", [this] { BuildRegistration(true); });
    btnFNGetFiscalizationResult =
        AddDriverButton(right, "btnFNGetFiscalizationResult", "Запрос итогов фискализации", "FNGetFiscalizationResult",
                        [this] { GetFiscalizationResult(false); });
    btnFNGetFiscalizationResultByNumber =
        AddDriverButton(right, "btnFNGetFiscalizationResultByNumber", "Запрос итогов фискализ. по номеру",
                        "FNGetFiscalizationResultByNumber", [this] { GetFiscalizationResult(true); });
    btnReadRegistrationDoc = AddDriverButton(right, "btnReadRegistrationDoc", "Запрос документа о регистрации",
                                             "FNGetDocumentAsString", [this] { btnReadRegistrationDocClick(); });
    btnReadRegistrationTag = AddDriverButton(right, "btnReadRegistrationTag", "Запрос тега документа о регистрации",
                                             "FNRequestRegistrationTLV", [this] { btnReadRegistrationTagClick(); });
    rightLayout->addStretch(1);
    return right;
}

// The toggled signal fires for changes made by code as well as by the operator, which is why
// ShowResult has to block it. Both work-mode groups lead to one handler, which rebuilds both
// numbers.
void TfmFNFiscalization::ConnectControls()
{
    for (QCheckBox* box : chbTax)
        connect(box, &QCheckBox::toggled, this, [this] { TaxBoxClick(); });
    for (QCheckBox* box : chbWorkMode)
        connect(box, &QCheckBox::toggled, this, [this] { WorkModeBoxClick(); });
    for (QCheckBox* box : chkWorkModeEx)
        connect(box, &QCheckBox::toggled, this, [this] { WorkModeBoxClick(); });
    connect(cbINNType, &QComboBox::currentIndexChanged, this, [this] { UpdateForm(); });
}

void TfmFNFiscalization::UpdatePage() { UpdateForm(); }

void TfmFNFiscalization::UpdateForm()
{
    // The same box decides in BuildRegistration whether the automatic-device number is written, so
    // the field is open exactly when its content will be used.
    edtAutomatNumber->setEnabled(chbWorkMode[2]->isChecked());
    // This limits the greatest length; the exact length is checked in BuildRegistration.
    FINNFilter->setMaxLength(cbINNType->currentIndex() == 0 ? 12 : 10);
}

// Rebuilds the tax number from the five boxes alone. A device value with bit 3 set, as ShowResult
// may leave in the field, is therefore replaced at the next click on a tax box.
void TfmFNFiscalization::TaxBoxClick()
{
    bool boxes[5];
    for (int i = 0; i < 5; ++i)
        boxes[i] = chbTax[i]->isChecked();
    edtTaxType->setText(QString::number(TaxTypeOfBoxes(boxes)));
}

// Takes the value from the boxes and not from edtWorkModeEx. BuildRegistration writes it to field
// 21 of the fiscal storage table.
int TfmFNFiscalization::ExtendedWorkMode() const
{
    bool boxes[8];
    for (int i = 0; i < 8; ++i)
        boxes[i] = chkWorkModeEx[i]->isChecked();
    return BitsOfBoxes(boxes);
}

// Also calls UpdateForm, because box 2 opens or closes the automatic-device number field.
void TfmFNFiscalization::WorkModeBoxClick()
{
    bool boxes[8];
    for (int i = 0; i < 8; ++i)
        boxes[i] = chbWorkMode[i]->isChecked();
    edtWorkMode->setText(QString::number(BitsOfBoxes(boxes)));
    edtWorkModeEx->setText(QString::number(ExtendedWorkMode()));
    UpdateForm();
}

// Tells whether the operation may go on. With none of the three marked boxes checked it returns
// true without asking the device. Otherwise unsupported firmware or an unsupported storage leads
// to a question, and false means the operator declined; callers must then stop before changing
// anything.
bool TfmFNFiscalization::CheckAndQueryforOSU()
{
    if (!chkWorkModeEx[7]->isChecked() && !chbWorkMode[6]->isChecked() && !chbWorkMode[7]->isChecked())
        return true;
    TDriver& driver = Driver();
    const int code = driver.FNGetOSUSupportStatus();
    if (code == 55 || code == 51)
        return Ui().ask(this, GetResText("Внимание"), GetResText(kOSUWarning), BoxKinds::WarningOkCancel);
    // Any other failure: the status is unknown, so nothing is sent on it.
    Check(code);
    // The query succeeded, so the firmware knows the request; 255 is the answer for a storage
    // without the support.
    if (driver.FNOSUSupportStatus() == 255)
        return Ui().ask(this, GetResText("Внимание"), GetResText(kFNNoOSUWarning), BoxKinds::WarningOkCancel);
    return true;
}

// Sends the row index, 0 to 2, as the report type. Declining the question leaves the memo as it
// was, since it is cleared afterwards.
void TfmFNFiscalization::btnFNBeginFiscalizationClick()
{
    if (!CheckAndQueryforOSU())
        return;
    Memo->clear();
    TDriver& driver = Driver();
    driver.setReportTypeInt(cbReportTypeInt->currentIndex());
    Check(driver.FNBeginRegistrationReport());
}

// Works in stages: the support question, the length checks, the conversions, the driver
// properties, the device tables, then the report. The early stages can still refuse without
// changing the device; from the first WriteTable on, a failure leaves earlier table writes in
// place.
void TfmFNFiscalization::BuildRegistration(bool reregistration)
{
    if (!CheckAndQueryforOSU())
        return;
    // Counts the characters as typed, spaces included. A wrong length throws before the memo is
    // cleared, so the previous report stays visible.
    const int innLength = static_cast<int>(edtINN->text().size());
    if (cbINNType->currentIndex() == 0 && innLength != 12)
        throw std::runtime_error(GetResText("Длина ИНН должна быть 12 символов").toStdString());
    if (cbINNType->currentIndex() == 1 && innLength != 10)
        throw std::runtime_error(GetResText("Длина ИНН должна быть 10 символов").toStdString());

    Memo->clear();
    TReportLines lines = fnLines();
    // Shows the collected lines on every way out, also when a later call throws, so the heading
    // appears even for a refused report. The guard is declared after lines and therefore runs
    // while they still exist.
    auto show = qScopeGuard([&] { ShowReport(Memo, lines); });
    lines.AddMemoLine(
        GetRes(reregistration ? "Сформировать отчет о перерегистрации" : "Сформировать отчет о регистрации ККТ"));
    lines.AddSeparator();
    // Every text is converted before the first property is set.
    const int taxType = StrToInt(EditText(edtTaxType));
    const int workMode = StrToInt(EditText(edtWorkMode));
    // Read as 64-bit so that codes above 2147483647 fit: 2147483648 becomes the unsigned value
    // with bit 31 alone set. The later cast to int passes the same 32 bits on to the table as a
    // negative number.
    const uint32_t reasonCodeEx = static_cast<uint32_t>(StrToInt64(EditText(edtReasonCodeEx)));

    TDriver& driver = Driver();
    // The reason code belongs to re-registration; a first registration leaves the driver's
    // property alone.
    if (reregistration)
        driver.setRegistrationReasonCode(cbReasonCode->currentIndex() + 1);
    driver.setINN(EditText(edtINN));
    driver.setKKTRegistrationNumber(TrimText(EditText(edtKKTRegistrationNumber)));
    driver.setTaxType(taxType);
    driver.setWorkMode(workMode);
    if (chbWorkMode[2]->isChecked()) {
        // The table number isn't fixed: it is read from the device as a model parameter, and the
        // automatic-device number then goes to row 1, field 1 of that table. A failed read stops
        // here, before a wrong table could be written.
        driver.setModelParamNumber(75);
        Check(driver.ReadModelParamValue());
        driver.setTableNumber(driver.ModelParamValue().toInt());
        driver.setRowNumber(1);
        driver.setFieldNumber(1);
        driver.setValueOfFieldString(EditText(edtAutomatNumber));
        Check(driver.WriteTable());
    }
    const int fsTable = driver.FSTableNumber();
    // Models of the second type skip both table writes. For the others, field 22 with the extended
    // reason codes is written when field 17 of table 17 holds 3 or more; field 21 doesn't depend
    // on that value.
    if (!driver.IsModelType2()) {
        driver.WriteTableInt(fsTable, 1, 21, ExtendedWorkMode());
        if (driver.ReadTableInt(17, 1, 17) >= 3)
            driver.WriteTableInt(fsTable, 1, 22, static_cast<int>(reasonCodeEx));
    }
    const int savedTimeout = driver.Timeout();
    {
        // Restores the timeout even when Check throws, so the longer wait doesn't stay with later
        // operations. A saved value of 3000 is raised to 10000 for this call and then put back;
        // 15000 is kept throughout.
        auto restore = qScopeGuard([&] { driver.setTimeout(savedTimeout); });
        if (savedTimeout < 10000)
            driver.setTimeout(10000);
        Check(reregistration ? driver.FNBuildReregistrationReport() : driver.FNBuildRegistrationReport());
    }
    // Runs after the inner block has ended, so the calls made here use the operator's own timeout
    // again.
    AddFNDocumentAndSign(lines, driver);
}

// Reads a registration result, the one with the entered number or, without byNumber, the one the
// device gives by default. The number is converted before the memo is cleared, so an unreadable
// number keeps the old report.
void TfmFNFiscalization::GetFiscalizationResult(bool byNumber)
{
    TDriver& driver = Driver();
    if (byNumber)
        driver.setRegistrationNumber(StrToInt(EditText(edtRegistrationNumber)));
    Memo->clear();
    TReportLines lines = fnLines();
    // Fetched ahead of the request, so no other driver call comes between the request and the
    // reading of its outputs in AddFiscalizationResult.
    const int fsTable = driver.FSTableNumber();
    Check(byNumber ? driver.FNGetFiscalizationResultByNumber() : driver.FNGetFiscalizationResult());
    const TFiscalizationResult result =
        AddFiscalizationResult(lines, driver, byNumber, fsTable, SystemReportFormats(), ReasonCodeExCaption);
    // Reached after a successful request; a failed one leaves the fields and boxes as the operator
    // set them and the memo empty.
    ShowResult(result);
    ShowReport(Memo, lines);
}

// Overwrites the operator's entries with the device's values, which BuildRegistration would then
// use as its input.
void TfmFNFiscalization::ShowResult(const TFiscalizationResult& result)
{
    edtINN->setText(QString::fromStdString(result.INN));
    edtKKTRegistrationNumber->setText(QString::fromStdString(result.KKTRegistrationNumber));
    // The boxes change without their click handlers, so the device's tax bit 3 (which has no
    // box) stays in the field; the work-mode fields are then built once from the boxes.
    static const int kTaxBits[5] = {0, 1, 2, 4, 5};
    // Maps box index to bit number: a tax type of 18 has bits 1 and 4 set, which checks chbTax[1]
    // and chbTax[3] and clears the other three.
    for (int i = 0; i < 5; ++i) {
        const QSignalBlocker blocker(chbTax[i]);
        chbTax[i]->setChecked(TestBit(result.TaxType, kTaxBits[i]));
    }
    for (int i = 0; i < 8; ++i) {
        const QSignalBlocker blocker(chbWorkMode[i]);
        chbWorkMode[i]->setChecked(TestBit(result.WorkMode, i));
    }
    for (int i = 0; i < 8; ++i) {
        const QSignalBlocker blocker(chkWorkModeEx[i]);
        chkWorkModeEx[i]->setChecked(TestBit(result.WorkModeEx, i));
    }
    // The raw device value goes in, not one rebuilt from the boxes. Calling TaxBoxClick here would
    // lose bit 3.
    edtTaxType->setText(QString::number(result.TaxType));
    // Called by hand because the blocked boxes sent no signal; it also updates the state of the
    // automatic-device number field.
    WorkModeBoxClick();
}

void TfmFNFiscalization::btnReadRegistrationDocClick()
{
    Memo->clear();
    const int number = StrToInt(EditText(edtRegistrationNumber));
    TDriver& driver = Driver();
    // Request type 1 goes together with the registration number set below. The property stays in
    // the driver, so code that reads by document number has to set its own type first, as the data
    // page does with 0.
    driver.setRequestDocumentType(1);
    driver.setShowTagNumber(true);
    driver.setRegistrationNumber(number);
    // A failed call shows nothing: the output property may hold an earlier document.
    if (driver.FNGetDocumentAsString() == 0)
        Memo->setPlainText(QString::fromStdString(driver.StringForPrinting()));
}

void TfmFNFiscalization::btnReadRegistrationTagClick()
{
    Memo->clear();
    // Both numbers are converted before the first property is set, so a bad entry doesn't leave
    // the driver with a new tag and an old registration number.
    const int tag = StrToInt(EditText(edtTagNumber));
    const int number = StrToInt(EditText(edtRegistrationNumber));
    TDriver& driver = Driver();
    driver.setTagNumber(tag);
    driver.setRegistrationNumber(number);
    if (driver.FNRequestRegistrationTLV() == 0)
        Memo->setPlainText(QString::fromStdString(StrToHex(driver.TLVData())));
}

void TfmFNFiscalization::btn1Click()
{
    // The code editor is a shared form that may not exist yet; the button then does nothing.
    if (!fmReasonCodes)
        return;
    QString text = edtReasonCodeEx->text();
    // The editor works on a copy of the text, so a false result leaves the field unchanged.
    if (fmReasonCodes->EditCodeText(text))
        edtReasonCodeEx->setText(text);
}
