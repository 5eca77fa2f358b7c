/*
 * Lets the operator enter a goods marking code and hand it to the driver as the item code data of
 * a receipt. The chosen marking type steers everything: it sets the hint above the memo, opens or
 * closes the GTIN field, and decides which driver properties are filled on sending. The input
 * stays in the widgets until the button is pressed; the click handler then copies it into the
 * shared driver and issues the command last.
 */
#include "fmuFNKTN.h"

#include "LangTranslate.h"
#include "PageConvert.h"
#include "PageWidgets.h"
#include "gs1_parser.h"
#include "untDriver.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Fills the type combo, and SelectedCode gives back the constant of the chosen row. A type added
// here also needs a case in dataInfo, or its hint will be blank.
const TCodeRows kMarkingTypes = {
    {N_("Нераспознанный код (0)"), kMarkingUnknown},
    {N_("Код EAN-8, UPC-E (17672)"), kMarkingEAN8},
    {N_("Код EAN-13, UPC-A (17677)"), kMarkingEAN13},
    {N_("Код ITF-14 (18702)"), kMarkingITF14},
    {N_("Код GS1 Data Matrix (17485)"), kMarkingGS1DataMatrix},
    {N_("Код мехового изделия (21062)"), kMarkingFur},
    {N_("Код EGAIS 2.0 PDF14 (50452)"), kMarkingEGAIS20},
    {N_("Код EGAIS 3.0 Data Matrix (50462)"), kMarkingEGAIS30},
};

// Returns the untranslated literal; N_ only marks it, so the caller has to pass it through
// GetResText.
const char* dataInfo(int code)
{
    switch (code) {
    case kMarkingUnknown: return N_("Массив информации шк товара. Длина до 30 байт");
    case kMarkingGS1DataMatrix: return N_("Серийный номер (и GTIN)");
    case kMarkingEAN8: return N_("Код товара в кодировке EAN-8 в формате ASCII. 8 цифр");
    case kMarkingEAN13: return N_("Код товара в кодировке EAN-13 в формате ASCII. 13 цифр");
    case kMarkingITF14: return N_("Код товара в кодировке ITF-14 в формате ASCII. 14 цифр");
    case kMarkingFur: return N_("Код мехового изделия. 20 символов (СС-ЦЦЦЦЦЦ-СССССССССС)");
    case kMarkingEGAIS20: return N_("Код EGAIS 2.0 в кодировке ASCII. 23 символа (с 9 по 31 из 68)");
    case kMarkingEGAIS30: return N_("Код EGAIS 3.0 в кодировке ASCII. Первые 14 символов из 150");
    default: return "";
    }
}

} // namespace

// Joins a code that was wrapped or pasted over several lines: "0104", a break and "6000" give
// "01046000". Spaces and tabs are kept, since they may belong to the code.
QString MemoTextWithoutBreaks(const QPlainTextEdit* memo)
{
    QString text = memo->toPlainText();
    text.remove('\r');
    text.remove('\n');
    return text;
}

TfmFNKTN::TfmFNKTN(QWidget* owner) : TPage(owner)
{
    setObjectName("fmFNKTN");
    setWindowTitle("КТ");
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QWidget(this);
    fields->setObjectName("pnlFields");
    auto* form = new QFormLayout(fields);
    form->setContentsMargins(0, 0, 0, 0);
    cbMarkingType = AddRow(fields, "Тип маркировки:", "cbMarkingType", CreateCombo(fields, 16));
    cbMarkingType->setToolTip("MarkingType");
    FillCodeCombo(cbMarkingType, kMarkingTypes);
    lblDataInfo = new QLabel("Serial:", fields);
    lblDataInfo->setObjectName("lblDataInfo");
    lblDataInfo->setWordWrap(true);
    form->addRow(lblDataInfo);
    memBarcode = new QPlainTextEdit(fields);
    memBarcode->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Tab moves on to the next field instead of putting a tab character into the code.
    memBarcode->setTabChangesFocus(true);
    AddRow(fields, "Код товара", "memBarcode", memBarcode);
    auto* modes = new QWidget(fields);
    auto* modesLayout = new QHBoxLayout(modes);
    modesLayout->setContentsMargins(0, 0, 0, 0);
    rbASCII = new QRadioButton("Интерпретировать как ASCII", modes);
    rbASCII->setObjectName("rbASCII");
    // The two buttons exclude each other because they share the parent widget; the send handler
    // reads only rbHEX.
    rbASCII->setChecked(true);
    rbHEX = new QRadioButton("Интерпретировать как HEX", modes);
    rbHEX->setObjectName("rbHEX");
    modesLayout->addWidget(rbASCII);
    modesLayout->addWidget(rbHEX);
    modesLayout->addStretch(1);
    modes->setObjectName("pnlModes");
    form->addRow(modes);
    edtGTIN = AddRow(fields, "GTIN:", "edtGTIN", CreateEdit(fields, ""));
    edtGTIN->setToolTip("GTIN");
    layout->addWidget(fields, 1);

    btnFNSendItemCodeData = AddDriverButton(this, "btnFNSendItemCodeData", "Передать КТ", "FNSendItemCodeData",
                                            [this] { btnFNSendItemCodeDataClick(); });
    auto* row = new QHBoxLayout;
    row->addWidget(btnFNSendItemCodeData);
    row->addStretch(1);
    layout->addLayout(row);

    // Connected after the combo is filled and edtGTIN and lblDataInfo exist, because the handler
    // uses both.
    connect(cbMarkingType, &QComboBox::currentIndexChanged, this, [this] { cbMarkingTypeChange(); });
    TranslatePage();
    // The filling raised no call to the handler, so the first type's state is applied here.
    cbMarkingTypeChange();
}

void TfmFNKTN::UpdatePage() { cbMarkingTypeChange(); }

void TfmFNKTN::cbMarkingTypeChange()
{
    // With no row selected the hint and the GTIN field stay as they were.
    if (cbMarkingType->currentIndex() < 0)
        return;
    const int code = SelectedCode(cbMarkingType);
    const bool gtin = code == kMarkingGS1DataMatrix;
    // Disabling keeps the typed GTIN, so it is there again when the operator returns to GS1 Data
    // Matrix.
    edtGTIN->setEnabled(gtin);
    SetButtonFaceColour(edtGTIN, !gtin);
    lblDataInfo->setText(GetResText(dataInfo(code)));
}

void TfmFNKTN::btnFNSendItemCodeDataClick()
{
    const std::string text = MemoTextWithoutBreaks(memBarcode).toStdString();
    TDriver& driver = Driver();
    driver.setMarkingType(SelectedCode(cbMarkingType));
    if (driver.MarkingType() == kMarkingGS1DataMatrix) {
        // A mistyped hex serial is refused, never sent cut short.
        driver.setSerialNumber(rbHEX->isChecked() ? StrictHexToStr(text, "SerialNumber") : text);
        // The GTIN is taken as typed in both modes; the HEX choice concerns the memo only.
        driver.setGTIN(EditText(edtGTIN));
    } else if (rbHEX->isChecked()) {
        // Unlike the serial number, the barcode is handed over still as hex digits, through its
        // own property.
        driver.setBarcodeHex(text);
    } else {
        driver.setBarCode(text);
    }
    driver.FNSendItemCodeData();
}
