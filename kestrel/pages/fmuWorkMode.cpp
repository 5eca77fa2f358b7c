/*
 * Shows tax systems, work modes and agent kinds as check boxes whose array index is the bit number
 * in the stored value. FormShow enables the boxes that suit the chosen FFD and loads them from
 * RegParams and, for a re-registration, from the device; the Get methods pack them back into
 * bytes. Next validates the input and asks about OSU support, and writes to RegParams only after
 * every check has passed. Extended reason codes can be typed or edited through the EditReasonCodes
 * function.
 */
#include "fmuWorkMode.h"

#include "Abort.h"
#include "BinUtils.h"
#include "UiServices.h"
#include "fmuReasonCodes.h"
#include "untController.h"
#include "untDriver.h"
#include "untRegChecks.h"
#include "untUtils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// The index is the bit number. The null at 3 makes no box but keeps the later ones in place:
// ticking the first and the last gives 1 + 32 = 33.
const char* const kTaxCaptions[6] = {"ОСН", "УСН доход", "УСН доход минус расход", nullptr, "ЕСХН", "ПСН"};
// Order matters beyond the value: other methods address boxes 2, 6 and 7 by index.
const char* const kWorkModeCaptions[8] = {"Шифрование",
                                          "Автономный режим",
                                          "Автоматический режим",
                                          "Применение в сфере услуг",
                                          "Режим БСО",
                                          "Применение в Интернет",
                                          "ККТ в общественном питании (ФФД 1.2 + ОСУ)",
                                          "Опт. торговля с организациями и ИП (ФФД 1.2 + ОСУ)"};
// FormShow enables entries 4 to 7 only when the FFD value is above 3.
const char* const kWorkModeExCaptions[8] = {"Продажа подакцизных товаров",
                                            "Проведение азартных игр",
                                            "Проведение лотереи",
                                            "Установка принтера в автомате",
                                            "Торговля маркиров. товарами (ФФД 1.2)",
                                            "Ломбардная деятельность (ФФД 1.2)",
                                            "Страховая деятельность (ФФД 1.2)",
                                            "ККТ с торговым автоматом (ФФД 1.2 + ОСУ)"};
const char* const kAgentCaptions[7] = {"Банк. плат. агент", "Банк. плат. субагент", "Плат. агент", "Плат. субагент",
                                       "Поверенный",        "Комиссионер",          "Агент"};

// Packs ticked boxes into a byte, box i giving bit i, so N must not exceed 8. Missing boxes are
// skipped, and a disabled box counts as clear even if its tick still shows. With boxes 0 and 2
// ticked the result is 1 + 4 = 5; with box 2 disabled it is 1.
template <size_t N> uint8_t bitsOf(const std::array<QCheckBox*, N>& boxes)
{
    uint8_t bits = 0;
    for (size_t i = 0; i < N; ++i)
        if (boxes[i] && boxes[i]->isChecked() && boxes[i]->isEnabled())
            SetBit(bits, static_cast<int>(i));
    return bits;
}

bool Confirm(QWidget* parent, const QString& text)
{
    return Ui().ask(parent, "Внимание", text, BoxKinds::WarningOkCancel);
}

} // namespace

// Turns the field's text into a 32-bit mask. The field accepts up to 20 digits, far more than 32
// bits need, so the value is read as 64 bits and checked before the cast: 4294967295 passes,
// 4294967296 throws EInputError.
uint32_t ParseReasonCodes(const QString& text)
{
    const qint64 value = StrToInt64(text);
    if (value < 0 || value > 0xFFFFFFFFLL)
        throw EInputError(QString("Некорректное значение расширенных кодов причин: %1\r\nДопустимо от 0 до 4294967295")
                              .arg(text.trimmed())
                              .toStdString());
    return static_cast<uint32_t>(value);
}

TfmWorkMode::TfmWorkMode(QWidget* parent) : TParamPage(parent)
{
    setObjectName("fmWorkMode");
    setWindowTitle("Тип налогообложения и режим работы ККТ");

    // The generic boxes parameter lets one lambda serve arrays of different lengths; the captions
    // array must have at least as many entries.
    auto makeGroup = [this](const QString& title, auto& boxes, const char* const* captions, const char* prefix,
                            int columns) {
        auto* group = new QGroupBox(title, this);
        auto* grid = new QGridLayout(group);
        grid->setContentsMargins(6, 2, 6, 2);
        grid->setVerticalSpacing(1);
        int cell = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            // The slot gets no box, which is why the loops over these arrays test for null.
            if (!captions[i])
                continue;
            boxes[i] = new QCheckBox(captions[i], group);
            // The name uses the bit number, not the grid position, so the box after the gap is
            // "chkTax4".
            boxes[i]->setObjectName(QString("%1%2").arg(prefix).arg(i));
            // Since cell counts only the boxes made, a skipped caption leaves no hole. In the
            // agent group with 4 columns, the fifth box has cell 4 and lands in row 1, column 0.
            grid->addWidget(boxes[i], cell / columns, cell % columns);
            ++cell;
        }
        return group;
    };
    QGroupBox* taxGroup = makeGroup("Системы налогообложения", chkTax, kTaxCaptions, "chkTax", 5);
    QGroupBox* modeGroup = makeGroup("Режим работы", chkWorkMode, kWorkModeCaptions, "chkWorkMode", 1);
    QGroupBox* modeExGroup = makeGroup("Дополнительные режимы", chkWorkModeEx, kWorkModeExCaptions, "chkWorkModeEx", 1);
    QGroupBox* agentGroup = makeGroup("Признак агента (ФФД 1.05)", chkAgent, kAgentCaptions, "chkAgent", 4);
    grpAgent = agentGroup;
    grpAgent->setObjectName("lblAgent");

    edtAutomatNumber = new QLineEdit(this);
    edtAutomatNumber->setObjectName("edtAutomatNumber");
    edtAutomatNumber->setMaxLength(20);
    lblReasonCode = new QLabel("Код причины перерегистрации:", this);
    lblReasonCode->setObjectName("lblReasonCode");
    cbReasonCode = new QComboBox(this);
    cbReasonCode->setObjectName("cbReasonCode");
    // Captions must stay consecutive from 2, because Next works out the code from the index.
    cbReasonCode->addItems({"2. Замена ОФД", "3. Изменение реквизитов", "4. Изменение настроек ККТ"});
    cbReasonCode->setCurrentIndex(0);
    lblReasonCodexEx = new QLabel("Расширенн. коды причин изменения сведений о ККТ (ФФД 1.2):", this);
    lblReasonCodexEx->setObjectName("lblReasonCodexEx");
    edtReasonCodes = new QLineEdit("0", this);
    edtReasonCodes->setObjectName("edtReasonCodes");
    edtReasonCodes->setMaxLength(20);
    edtReasonCodes->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edtReasonCodes));
    btnSelectReasonCodes = new QPushButton("Выбрать коды...", this);
    btnSelectReasonCodes->setObjectName("btnSelectReasonCodes");

    auto* automatRow = new QHBoxLayout;
    automatRow->addWidget(new QLabel("Номер автомата:", this));
    automatRow->addWidget(edtAutomatNumber);
    automatRow->addSpacing(12);
    automatRow->addWidget(lblReasonCode);
    automatRow->addWidget(cbReasonCode);
    automatRow->addStretch();
    auto* reasonRow = new QHBoxLayout;
    reasonRow->addWidget(lblReasonCodexEx);
    reasonRow->addWidget(edtReasonCodes);
    reasonRow->addWidget(btnSelectReasonCodes);
    reasonRow->addStretch();
    auto* modes = new QHBoxLayout;
    modes->addWidget(modeGroup);
    modes->addWidget(modeExGroup);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(4);
    layout->addWidget(taxGroup);
    layout->addLayout(modes);
    layout->addWidget(agentGroup);
    layout->addLayout(automatRow);
    layout->addLayout(reasonRow);
    layout->addStretch();

    // Kept as a function member, so the way codes are edited can be replaced. It returns true when
    // the changed text is to be used.
    EditReasonCodes = [this](QString& text) {
        // The program's dialog; a page without one (no program around it) makes its own.
        TfmReasonCodes* dialog = fmReasonCodes;
        if (!dialog) {
            // Made on first need and reused afterwards.
            if (!FReasonCodes)
                FReasonCodes = new TfmReasonCodes(this, TfmReasonCodes::TMode::Plain);
            dialog = FReasonCodes;
        }
        return dialog->EditCodeText(text);
    };
    // The clicked signal comes from the operator's action, not from setChecked, so code that loads
    // the boxes has to call UpdateAutomatNumber itself.
    connect(chkWorkMode[2], &QCheckBox::clicked, this, [this] { UpdateAutomatNumber(); });
    connect(btnSelectReasonCodes, &QPushButton::clicked, this, [this] { btnSelectReasonCodesClick(); });
}

void TfmWorkMode::UpdateAutomatNumber() { edtAutomatNumber->setEnabled(chkWorkMode[2]->isChecked()); }

// Sets or clears each existing box from first to last inclusive and leaves the others alone. Bits
// 33 over 0 to 5 tick boxes 0 and 5, clear 1, 2 and 4, and pass over an empty slot 3.
void TfmWorkMode::SetBoxes(QCheckBox* const* boxes, int first, int last, int bits)
{
    for (int i = first; i <= last; ++i)
        if (boxes[i])
            boxes[i]->setChecked(TestBit(bits, i));
}

// Works in three steps: enable what suits the FFD and the job, load the stored values, then let
// the device's state fill in for a re-registration.
void TfmWorkMode::FormShow()
{
    const TRegParams& params = GetController().RegParams;
    const bool ffd12 = params.FFD > 3;
    const bool reRegistration = !params.FirstTime;
    TDisconnectGuard disconnect;

    UpdateAutomatNumber();
    for (int i = 4; i <= 7; ++i)
        chkWorkModeEx[i]->setEnabled(ffd12);
    chkWorkMode[6]->setEnabled(ffd12);
    chkWorkMode[7]->setEnabled(ffd12);
    for (QWidget* w : std::initializer_list<QWidget*>{cbReasonCode, lblReasonCode, edtReasonCodes, lblReasonCodexEx,
                                                      btnSelectReasonCodes})
        w->setEnabled(reRegistration);
    grpAgent->setEnabled(params.FFD == kFFD105);
    // bitsOf ignores disabled boxes, so for other formats GetAgent returns 0 whatever ticks
    // remain.
    for (QCheckBox* box : chkAgent)
        box->setEnabled(params.FFD == kFFD105);

    // kNotChosen is a marker, not a set of bits, so it is shown as no ticks.
    SetBoxes(chkTax.data(), 0, 5, params.TaxSystem == kNotChosen ? 0 : params.TaxSystem);
    SetBoxes(chkWorkMode.data(), 0, 7, params.WorkMode == kNotChosen ? 0 : params.WorkMode);
    if (params.WorkModeEx == kNotChosen) {
        SetBoxes(chkWorkModeEx.data(), 0, 7, 0);
    } else {
        SetBoxes(chkWorkModeEx.data(), 0, 3, params.WorkModeEx);
        // For other formats boxes 4 to 7 keep their earlier ticks, but being disabled they do not
        // reach the result.
        if (ffd12)
            SetBoxes(chkWorkModeEx.data(), 4, 7, params.WorkModeEx);
    }
    // The agent value falls back to the device's table even on a first registration, unlike the
    // three groups above, which start empty.
    SetBoxes(chkAgent.data(), 0, 6, params.Agent == kNotChosen ? ReadTableIntDef(18, 1, 16) : params.Agent);
    // The short reason list is shown only when re-registering with the same FN.
    const bool showReason = reRegistration && !params.NewFN;
    cbReasonCode->setVisible(showReason);
    lblReasonCode->setVisible(showReason);
    // Must follow the loads above: it fills the same boxes, and run earlier its values would be
    // cleared where nothing has been chosen yet.
    if (reRegistration)
        ReadReRegistrationState();
    // Repeated because the loads may have changed box 2 since the first call.
    UpdateAutomatNumber();
}

// Brings in settings the device already holds, under the disconnect guard of FormShow. Work mode
// and tax system are taken only while not chosen, so coming back to the page keeps the operator's
// choice.
void TfmWorkMode::ReadReRegistrationState()
{
    const TRegParams& params = GetController().RegParams;
    // Asked once, as both table reads below are skipped for this model.
    const bool model19 = IsUModel19();
    if (params.OFDEnabled && !model19)
        edtAutomatNumber->setText(QString::fromStdString(ReadTableStr(24, 1, 1)));
    if (!model19) {
        const int v = ReadTableIntDef(18, 1, 21);
        SetBoxes(chkWorkModeEx.data(), 0, 3, v);
        if (params.FFD > 3)
            SetBoxes(chkWorkModeEx.data(), 4, 7, v);
    }
    TVmTallyx& driver = Driver();
    // A failed query shows no message; the boxes simply keep what was loaded before.
    if (driver.FNGetFiscalizationResult() == 0) {
        if (params.WorkMode == kNotChosen)
            SetBoxes(chkWorkMode.data(), 0, 7, driver.WorkMode());
        if (params.TaxSystem == kNotChosen)
            SetBoxes(chkTax.data(), 0, 5, driver.TaxType());
    }
}

// The four getters read the widgets, not RegParams, so they give the choice on screen even before
// Next stores it.
uint8_t TfmWorkMode::GetTaxSystem() const { return bitsOf(chkTax); }
uint8_t TfmWorkMode::GetWorkMode() const { return bitsOf(chkWorkMode); }
uint8_t TfmWorkMode::GetWorkModeEx() const { return bitsOf(chkWorkModeEx); }
uint8_t TfmWorkMode::GetAgent() const { return bitsOf(chkAgent); }

// Returns true when the wizard may go on, either because nothing stands in the way or because the
// operator agreed to continue.
bool TfmWorkMode::CheckOSUSupport()
{
    TDisconnectGuard disconnect;
    const uint8_t mode = GetWorkMode();
    // Only extra mode 7 and work modes 6 and 7 need OSU. A work mode of 63 with an extra mode of
    // 127 has none of them and returns without querying the device; a work mode of 64 goes on to
    // the query.
    if (!TestBit(GetWorkModeEx(), 7) && !TestBit(mode, 6) && !TestBit(mode, 7))
        return true;
    TVmTallyx& driver = Driver();
    const int code = driver.FNGetOSUSupportStatus();
    // These two codes lead to a question about the firmware instead of an error, so the operator
    // can still continue.
    if (code == 55 || code == 51)
        return Confirm(this, "Текущая прошивка ККТ \r\nне поддерживает следующие параметры: \r\n"
                             " ККТ в обществ. питании,\r\n Опт. торговля с организациями и ИП,\r\n"
                             " ККТ с торговым автоматом.\r\nПродолжить в любом случае?");
    // A query that failed otherwise tells nothing about the FN.
    CheckResult(code);
    // The status is looked at only after the query's own code has gone through CheckResult; a
    // value other than 255 lets the wizard go on without a question.
    if (driver.FNOSUSupportStatus() == 255)
        return Confirm(this, "ФН не поддерживает ОСУ.\r\nСледующие параметры не поддерживаются:\r\n"
                             " ККТ в обществ. питании,\r\n Опт. торговля с организациями и ИП,\r\n"
                             " ККТ с торговым автоматом.\r\nПродолжить в любом случае?");
    return true;
}

void TfmWorkMode::btnSelectReasonCodesClick()
{
    RunGuarded(this, [this] {
        // Parsing before the dialog opens rejects a value out of range and gives the dialog a
        // plain decimal number.
        QString text = QString::number(ParseReasonCodes(edtReasonCodes->text()));
        // The field changes only if the edit function is set and returns true; a cancelled edit
        // leaves the text alone.
        if (EditReasonCodes && EditReasonCodes(text))
            edtReasonCodes->setText(text);
    });
}

// The checks run from the cheapest to the one that may query the device, and each throws to stop.
// No parameter is assigned before the last has passed, so a refusal leaves RegParams unchanged.
void TfmWorkMode::Next()
{
    TController& controller = GetController();
    TRegParams& params = controller.RegParams;
    if (GetTaxSystem() == 0)
        throw EInputError("Внимание!\r\nВыберите систему налогообложения");
    const uint32_t reasons = ParseReasonCodes(edtReasonCodes->text());
    // Zero is accepted on a first registration and for other formats. The field starts at "0", so
    // here the operator has to pick at least one reason.
    if (params.FFD == kFFD12 && !params.FirstTime && reasons == 0)
        throw EInputError("Внимание!\r\nНе выбрана ни один из расширенных кодов\r\nпричин изменения сведений о ККТ.\r\n"
                          "Если причины нет в списке, укажите \"32. Иные причины\"");
    // A refusal comes after the operator has answered a question, so EAbort is thrown without a
    // text of its own.
    if (!CheckOSUSupport())
        throw EAbort();
    params.WorkMode = GetWorkMode();
    params.WorkModeEx = GetWorkModeEx();
    params.TaxSystem = GetTaxSystem();
    params.AutomatNumber = edtAutomatNumber->text().toStdString();
    // Index 0 gives code 2 and index 2 gives code 4, the numbers shown in the captions.
    params.ReasonCode = cbReasonCode->currentIndex() + 2;
    params.Agent = GetAgent();
    params.ReasonCodesEx = reasons;
    controller.NextPageClass = "TfmFiscalizationBefore";
}
