/*
 * Lets the user compose one tag, send it alone or tied to an operation, or ask the driver to
 * describe a tag number. The selected type decides through usesValue which value controls
 * UpdateEnabled switches on. UpdateDrvObject then relies on that enabled state to choose what it
 * converts and passes to the driver, so the state must be current before a send. A description
 * request runs the other way: the driver's answer selects the type, refreshes the controls and
 * fills in length and description.
 */
#include "fmuFNTag.h"

#include "BinUtils.h"
#include "LangTranslate.h"
#include "PageConvert.h"
#include "PageWidgets.h"
#include "UiServices.h"
#include "untDriver.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <optional>
#include <stdexcept>

namespace {

// These are groups of value controls, not tag types. One type can use several: type 3 needs both
// kBin and kLength.
enum TValueKind
{
    kInt,
    kStr,
    kFVLN,
    kBin,
    kLength,
    kDateTime
};

// The value controls a tag type uses.
bool usesValue(int code, TValueKind kind)
{
    // The codes are the tag types stored in the combo, not its row numbers. Types 8 and 9 match no
    // case, so all value controls are disabled for them. A type that gains a value control must be
    // added here, or its value will not be sent.
    switch (kind) {
    case kInt: return code == 0 || code == 1 || code == 2;
    case kStr: return code == 7;
    case kFVLN: return code == 11 || code == 4;
    case kBin: return code == 3 || code == 5;
    case kLength: return code == 3 || code == 5 || code == 11 || code == 4;
    case kDateTime: return code == 6;
    }
    return false;
}

} // namespace

TfmFNTag::TfmFNTag(QWidget* owner) : TPage(owner)
{
    setObjectName("fmFNTag");
    setWindowTitle("Теги ОФД");
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QWidget(this);
    fields->setObjectName("pnlFields");
    auto* form = new QFormLayout(fields);
    form->setContentsMargins(0, 0, 0, 0);
    edtTagNumber = AddRow(fields, "Номер тега:", "edtTagNumber", CreateEdit(fields, "0"));
    cbTagType = AddRow(fields, "Тип тега:", "cbTagType", CreateCombo(fields, 12));
    // Row and code differ: code 11 sits in row 4 and code 5 in row 5. Code must therefore go
    // through SelectedCode or findData, not the row index.
    FillCodeCombo(cbTagType, {{N_("0. Тип Byte"), 0},
                              {N_("1. Тип Uint16"), 1},
                              {N_("2. Тип UInt32"), 2},
                              {N_("3. Тип VLN"), 3},
                              {N_("11. Тип FVLN"), 11},
                              {N_("5. Тип \"битовое поле\""), 5},
                              {N_("6. Тип UnixTime\""), 6},
                              {N_("7. Тип \"строка\"\""), 7},
                              {N_("8. Тип STLV"), 8},
                              {N_("9. Тип ByteArray"), 9}});
    edtTagValueInt = AddRow(fields, "Значение тега целое:", "edtTagValueInt", CreateEdit(fields, "0"));
    edtTagValueStr = AddRow(fields, "Значение тега строка:", "edtTagValueStr", CreateEdit(fields, " "));
    edtTagVAlueFVLN = AddRow(fields, "Значение тега FVLN:", "edtTagVAlueFVLN", CreateEdit(fields, "0"));
    edtTagValueBin = AddRow(fields, "Значение тега BIN:", "edtTagValueBin", CreateEdit(fields, "0"));
    edtTagValueLength = AddRow(fields, "Длина значеня тега, байт:", "edtTagValueLength", CreateEdit(fields, "0"));
    auto* dateTime = new QWidget(fields);
    auto* dateTimeLayout = new QHBoxLayout(dateTime);
    dateTimeLayout->setContentsMargins(0, 0, 0, 0);
    dtPickerDate = new QDateEdit(QDate::currentDate(), dateTime);
    dtPickerDate->setObjectName("dtPickerDate");
    dtPickerDate->setCalendarPopup(true);
    dtPickerTime = new QTimeEdit(QTime::currentTime(), dateTime);
    dtPickerTime->setObjectName("dtPickerTime");
    dtPickerTime->setDisplayFormat("HH:mm:ss");
    dateTimeLayout->addWidget(dtPickerDate, 1);
    dateTimeLayout->addWidget(dtPickerTime, 1);
    AddRow(fields, "Значение тега дата и время:", "pnlDateTime", dateTime);
    edtTagDescription = AddRow(fields, "Описание:", "edtTagDescription", CreateEdit(fields, ""));
    edtTagDescription->setReadOnly(true);
    layout->addWidget(fields);

    auto* buttons = new QWidget(this);
    buttons->setObjectName("pnlButtons");
    // The properties are filled anew at each press, so the tag sent reflects the fields as they
    // are now.
    btnFNSendTag = AddDriverButton(buttons, "btnFNSendTag", "Отправить тег", "FNSendTag", [this] {
        UpdateDrvObject();
        Driver().FNSendTag();
    });
    btnSendTagOperation = AddDriverButton(buttons, "btnSendTagOperation", "Отпр. тег привязанный к операции",
                                          "FNSendTagOperation", [this] {
                                              UpdateDrvObject();
                                              Driver().FNSendTagOperation();
                                          });
    btnFNGetTagDescription = AddDriverButton(buttons, "btnFNGetTagDescription", "Получить описание тега",
                                             "FNGetTagDescription", [this] { btnFNGetTagDescriptionClick(); });
    btnSetCurrent = AddLocalButton(buttons, "btnSetCurrent", N_("Текущие дата и время"), "", [this] {
        // One reading serves both controls; two separate readings around midnight could pair the
        // old date with the new time.
        const QDateTime now = QDateTime::currentDateTime();
        dtPickerDate->setDate(now.date());
        dtPickerTime->setTime(now.time());
    });
    auto* grid = new QGridLayout(buttons);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(btnFNSendTag, 0, 0);
    grid->addWidget(btnSendTagOperation, 0, 1);
    grid->addWidget(btnFNGetTagDescription, 1, 0);
    grid->addWidget(btnSetCurrent, 1, 1);
    layout->addWidget(buttons);
    layout->addStretch(1);

    // This signal covers changes made by code as well as by the user, while activated also fires
    // when the user picks the row that is already selected.
    connect(cbTagType, &QComboBox::currentIndexChanged, this, [this] { UpdateEnabled(); });
    connect(cbTagType, &QComboBox::activated, this, [this] { UpdateEnabled(); });
    TranslatePage();
    // The combo was filled before the signals were connected, so the first state has to be set
    // explicitly.
    UpdateEnabled();
}

void TfmFNTag::UpdatePage() { UpdateEnabled(); }

// Besides guiding the user, the enabled flags decide what UpdateDrvObject sends. A control
// switched on or off elsewhere would change the tag's contents.
void TfmFNTag::UpdateEnabled()
{
    const int code = SelectedCode(cbTagType);
    edtTagValueInt->setEnabled(usesValue(code, kInt));
    edtTagValueStr->setEnabled(usesValue(code, kStr));
    edtTagVAlueFVLN->setEnabled(usesValue(code, kFVLN));
    edtTagValueBin->setEnabled(usesValue(code, kBin));
    edtTagValueLength->setEnabled(usesValue(code, kLength));
    dtPickerDate->setEnabled(usesValue(code, kDateTime));
    dtPickerTime->setEnabled(usesValue(code, kDateTime));
}

// Numeric texts are converted into locals first and the driver is touched afterwards, so a failed
// conversion leaves its properties as they were. An empty optional means that the type does not
// use the value, and the matching property is not set. isEnabled is also false while a parent
// widget is disabled, so the page must be enabled when this runs.
void TfmFNTag::UpdateDrvObject()
{
    const int tagNumber = StrToInt(EditText(edtTagNumber));
    const int tagType = SelectedCode(cbTagType);
    std::optional<int> valueInt;
    // Parsing in 64 bits admits the upper half of the unsigned range, which an int cannot hold.
    // The casts keep the low 32 bits: 4294967295 is handed over as -1, the same bit pattern.
    if (edtTagValueInt->isEnabled())
        valueInt = static_cast<int>(static_cast<uint32_t>(StrToInt64(EditText(edtTagValueInt))));
    std::optional<double> valueFVLN;
    if (edtTagVAlueFVLN->isEnabled())
        valueFVLN = StrToFloat(EditText(edtTagVAlueFVLN));
    std::optional<int> length;
    if (edtTagValueLength->isEnabled())
        length = StrToInt(EditText(edtTagValueLength));
    std::optional<std::string> valueBin;
    // The length is read again here because it sets the size of the binary value. The limit of 8
    // is the width of int64_t, and the field's initial 0 is rejected until a length is typed. The
    // value 300 with length 2 is converted into two bytes.
    if (edtTagValueBin->isEnabled()) {
        const int64_t value = StrToInt64(EditText(edtTagValueBin));
        const int bytes = StrToInt(EditText(edtTagValueLength));
        // An empty value with a typed length would make an inconsistent tag.
        if (bytes < 1 || bytes > 8)
            throw std::runtime_error(GetResText("Длина значения тега BIN должна быть от 1 до 8 байт").toStdString());
        valueBin = IntToBin(value, bytes);
    }

    TDriver& driver = Driver();
    driver.setTagNumber(tagNumber);
    driver.setTagType(tagType);
    if (valueInt)
        driver.setTagValueInt(*valueInt);
    // The string needs no numeric conversion that could fail, so it is read only when it is set.
    if (edtTagValueStr->isEnabled())
        driver.setTagValueStr(EditText(edtTagValueStr));
    if (valueFVLN)
        driver.setTagValueFVLND(*valueFVLN);
    if (valueBin)
        driver.setTagValueBin(*valueBin);
    if (dtPickerDate->isEnabled()) {
        // Whole seconds of the picked date and time of day.
        const QTime time = dtPickerTime->time();
        // Days form the whole part and the time of day the fraction: 18:00:00 is 64800 seconds, or
        // 0.75 of a day. 1900-01-01 at that time gives 2.75.
        const int seconds = time.hour() * 3600 + time.minute() * 60 + time.second();
        driver.setTagValueDateTime(static_cast<double>(QDate(1899, 12, 30).daysTo(dtPickerDate->date())) +
                                   seconds / 86400.0);
    }
    if (length)
        driver.setTagValueLength(*length);
}

// Only the tag number is sent; the value fields are neither read nor changed, except for the
// length, which is overwritten with the driver's answer.
void TfmFNTag::btnFNGetTagDescriptionClick()
{
    TDriver& driver = Driver();
    driver.setTagNumber(StrToInt(EditText(edtTagNumber)));
    Check(driver.FNGetTagDescription());
    const int type = driver.TagType();
    // findData returns -1 for a type the combo does not list. The selection then stays as it was
    // and the error names the type, but length and description are still shown.
    const int row = cbTagType->findData(type);
    if (row >= 0)
        cbTagType->setCurrentIndex(row);
    else
        Ui().showError(this, GetResText("Тип тега не поддерживается страницей:") + " " + QString::number(type));
    // setCurrentIndex emits no change signal when the row is already selected, so the controls are
    // refreshed here in either case.
    UpdateEnabled();
    edtTagValueLength->setText(QString::number(driver.TagValueLength()));
    edtTagDescription->setText(QString::fromStdString(driver.TagDescription()));
}
