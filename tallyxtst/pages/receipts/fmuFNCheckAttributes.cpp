/*
 * Sends the attributes of a receipt as tags: contacts, correction data, customer, operation and
 * industry requisites, cashless payments and the internet payment sign. The constructor stacks one
 * TSection per group in a scroll area, and each button copies its section's controls into driver
 * properties and calls the driver. Simple tags go out one by one; structured ones are opened as a
 * container, filled with the values whose use boxes are ticked, and then sent. The cashless
 * section nests containers and is checked as a whole before the driver is touched. Tag numbers
 * stored on its controls tie each block's check box to its edits and labels.
 */
#include "fmuFNCheckAttributes.h"

#include "BaseForm.h"
#include "LangTranslate.h"
#include "PageConvert.h"
#include "PageWidgets.h"
#include "SysAdminPassword.h"
#include "UiServices.h"
#include "untDriver.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// Boxes carry 129 to 133 and the controls of their blocks 1025 to 1029. The constant distance
// between the ranges lets CashlessBoxClick get from a box to its controls.
constexpr int kCashlessBoxTag = 128;      // + block number
constexpr int kCashlessControlTag = 1024; // + block number: the block's edits and labels

// Day number counted from 30 December 1899, the zero day of the driver's date values: 1 January
// 1900 gives 2.
double dateOnly(const QDate& date) { return static_cast<double>(QDate(1899, 12, 30).daysTo(date)); }

double dateAndTime(const QDate& date, const QTime& time)
{
    // The time of day becomes a fraction of 86400 seconds: 06:00:00 is 21600 / 86400 = 0.25.
    // Milliseconds are dropped.
    return dateOnly(date) + (time.hour() * 3600 + time.minute() * 60 + time.second()) / 86400.0;
}

// Fixed format that does not depend on the system's locale: 1 January 1980 becomes "01.01.1980".
std::string dateText(const QDate& date) { return date.toString("dd.MM.yyyy").toStdString(); }

// A section: a group box with a grid of "box, label, control" rows and its buttons below.
class TSection
{
public:
    // A section is a short-lived helper on the stack of a Create method. The widgets it makes
    // belong to their Qt parents and outlive it.
    TSection(QWidget* parent, QVBoxLayout* column, const QString& title, const QString& name)
    {
        FBox = new QGroupBox(title, parent);
        FBox->setObjectName(name);
        FGrid = new QGridLayout(FBox);
        FGrid->setVerticalSpacing(2);
        FGrid->setColumnStretch(2, 1);
        column->addWidget(FBox);
    }
    QWidget* Box() const { return FBox; }
    // Returns the control with its own type, so a caller can create it, place it and assign it to
    // a member in one expression. The use box is optional; without one, column 0 of the row stays
    // empty.
    template <typename T>
    T* Row(const char* label, const QString& name, T* control, QCheckBox** use = nullptr, const QString& useName = {})
    {
        // Taken once, before anything is added: rowCount grows with the first widget, and the box,
        // label and control must share a row.
        const int row = FGrid->rowCount();
        control->setObjectName(name);
        if (use) {
            *use = new QCheckBox(FBox);
            (*use)->setObjectName(useName);
            (*use)->setChecked(true);
            FGrid->addWidget(*use, row, 0);
        }
        auto* caption = new QLabel(QString::fromUtf8(label), FBox);
        caption->setBuddy(control);
        FGrid->addWidget(caption, row, 1);
        FGrid->addWidget(control, row, 2);
        return control;
    }
    // Spans the label and control columns in a new row at the bottom, leaving the column of use
    // boxes free.
    void Add(QWidget* widget) { FGrid->addWidget(widget, FGrid->rowCount(), 1, 1, 2); }
    QGridLayout* Grid() const { return FGrid; }

private:
    QGroupBox* FBox;
    QGridLayout* FGrid;
};

// The identity documents of the customer data: caption, code.
const TCodeRows kCustomerDocumentTypes = {
    {N_("21. Паспорт гражданина Российской Федерации"), 21},
    {N_("22. Паспорт гражданина Российской Федерации, дипломатический паспорт, служебный паспорт, удостоверяющие "
        "личность гражданина Российской Федерации за пределами Российской Федерации"),
     22},
    {N_("26. Временное удостоверение личности гражданина Российской Федерации, выдаваемое на период оформления "
        "паспорта гражданина Российской Федерации"),
     26},
    {N_("27. Свидетельство о рождении гражданина Российской Федерации (для граждан Российской Федерации в возрасте "
        "до 14 лет)"),
     27},
    {N_("28. Иные документы, признаваемые документами, удостоверяющими личность гражданина Российской Федерации в "
        "соответствии с законодательством Российской Федерации"),
     28},
    {N_("31. Паспорт иностранного гражданина"), 31},
    {N_("32. Иные документы, признаваемые документами, удостоверяющими личность иностранного гражданина в "
        "соответствии с законодательством Российской Федерации и международным договором Российской Федерации"),
     32},
    {N_("33. Документ, выданный иностранным государством и признаваемый в соответствии с международным договором "
        "Российской Федерации в качестве документа, удостоверяющего личность лица без гражданства."),
     33},
    {N_("34. Вид на жительство (для лиц без гражданства)"), 34},
    {N_("35. Разрешение на временное проживание (для лиц без гражданства)"), 35},
    {N_("36. Свидетельство о рассмотрении ходатайства о признании лица без гражданства беженцем на территории "
        "Российской Федерации по существу"),
     36},
    {N_("37. Удостоверение беженца"), 37},
    {N_("38. Иные документы, признаваемые документами, удостоверяющими личность лиц без гражданства в соответствии "
        "с законодательством Российской Федерации и международным договором Российской Федерации"),
     38},
    {N_("40. Документ, удостоверяющий личность лица, не имеющего действительного документа, удостоверяющего "
        "личность, на период рассмотрения заявления о признании гражданином Российской Федерации или о приеме в "
        "гражданство Российской Федерации"),
     40}};

} // namespace

TfmFNCheckAttributes::TfmFNCheckAttributes(QWidget* owner) : TPage(owner)
{
    setObjectName("fmFNCheckAttributes");
    setWindowTitle("Атрибуты чека");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName("ScrollBox1");
    ScrollBox1->setWidgetResizable(true);
    ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(ScrollBox1);
    // Made without a parent because the scroll area takes ownership in setWidget.
    auto* panel = new QWidget;
    panel->setObjectName("pnlSections");
    // Set before the content: the layout of a hidden page is computed only when it is shown.
    ScrollBox1->setWidget(panel);
    auto* column = new QVBoxLayout(panel);
    column->setSpacing(4);

    // The order of these calls is the order of the sections on the page.
    CreateContacts(panel, column);
    CreateCorrection(panel, column);
    CreateCustomer(panel, column);
    CreateOperation(panel, column);
    CreateIndustry(panel, column);
    CreateCashless(panel, column);
    CreateInternet(panel, column);
    column->addStretch(1);
    // The boxes start unticked and have sent no toggled signal yet, so each block is greyed out by
    // hand. This works only after setWidget, since the controls are searched for below ScrollBox1.
    for (const TCashlessBlock& block : Cashless)
        CashlessBoxClick(block.box);

    connect(cbCorrectionType, &QComboBox::currentIndexChanged, this, [this] { UpdateCorrectionType(); });
    TranslatePage();
    // The combo was filled before its signal was connected, so the state of the document number
    // has to be set once here.
    UpdateCorrectionType();
    UpdateCashlessButton();
}

// 1-3: contacts and the user requisite.
void TfmFNCheckAttributes::CreateContacts(QWidget* panel, QVBoxLayout* column)
{
    TSection contacts(panel, column, QString(), "gbContacts");
    QWidget* box = contacts.Box();
    edtCustomerEmail =
        contacts.Row(N_("E-mail или Тел. покупателя:"), "edtCustomerEmail", CreateEdit(box, "+79001234567"));
    btnFnSendCustomerEmail = AddDriverButton(box, "btnFnSendCustomerEmail", "Передать e-mail (тел.) покупателя",
                                             "FNSendCustomerEmail", [this] {
                                                 TDriver& driver = Driver();
                                                 driver.setCustomerEmail(EditText(edtCustomerEmail));
                                                 Check(driver.FNSendCustomerEmail());
                                             });
    contacts.Add(btnFnSendCustomerEmail);
    edtSenderEmail = contacts.Row(N_("E-mail отправителя:"), "edtSenderEmail", CreateEdit(box, "sender@example.com"));
    btnSendSenderEmail =
        AddDriverButton(box, "btnSendSenderEmail", "Передать e-mail отправителя", "FNSendSenderEmail", [this] {
            TDriver& driver = Driver();
            driver.setEmailAddress(EditText(edtSenderEmail));
            Check(driver.FNSendSenderEmail());
        });
    contacts.Add(btnSendSenderEmail);
    edtUserAttributeName =
        contacts.Row(N_("Имя доп. реквизита пользователя:"), "edtUserAttributeName", CreateEdit(box, "", 64));
    edtUserAttributeValue =
        contacts.Row(N_("Значение доп. реквизита пользователя:"), "edtUserAttributeValue", CreateEdit(box, "", 256));
    // Name and value are two properties of one driver call and go out together.
    btnSendUserAttribute = AddDriverButton(box, "btnSendUserAttribute", "Передать доп. реквизит пользователя",
                                           "FNSendUserAttribute", [this] {
                                               TDriver& driver = Driver();
                                               driver.setUserAttributeName(EditText(edtUserAttributeName));
                                               driver.setUserAttributeValue(EditText(edtUserAttributeValue));
                                               Check(driver.FNSendUserAttribute());
                                           });
    contacts.Add(btnSendUserAttribute);
}

// 4: correction data.
void TfmFNCheckAttributes::CreateCorrection(QWidget* panel, QVBoxLayout* column)
{
    TSection correction(panel, column, N_("Атрибуты чека коррекции"), "gbCorrection");
    QWidget* box = correction.Box();
    cbCorrectionType = correction.Row(N_("Тип коррекции:"), "cbCorrectionType", CreateCombo(box));
    // The position in the list is the value sent in tag 1173, so the order and number of entries
    // must match the codes 0 and 1.
    cbCorrectionType->addItems({N_("0. Cамостоятельно "), N_("1. По предписанию")});
    edtDocNumber = correction.Row(N_("Номер предписания налог. органа:"), "edtDocNumber", CreateEdit(box, "0", 32));
    dtpDate = correction.Row(N_("Дата док-та основания корр.:"), "dtpDate", new QDateEdit(QDate::currentDate(), box));
    btnSendCorrectionData = AddDriverButton(box, "btnSendCorrectionData", "Передать данные коррекции", "FNSendTag",
                                            [this] { btnSendCorrectionDataClick(); });
    correction.Add(btnSendCorrectionData);
}

// 5: customer data.
void TfmFNCheckAttributes::CreateCustomer(QWidget* panel, QVBoxLayout* column)
{
    TSection customer(panel, column, N_("Сведения о покупателе (ФФД 1.2)"), "gbCustomer");
    QWidget* box = customer.Box();
    edtCustomer = customer.Row(N_("Покупатель:"), "edtCustomer", CreateEdit(box, "", 256), &chkCustomer, "chkCustomer");
    edtCustomerINN = customer.Row(N_("ИНН покупателя:"), "edtCustomerINN", CreateEdit(box, "", 12), &chkCustomerINN,
                                  "chkCustomerINN");
    // The filter limits typing to digits, and the edit is created with a length of 12.
    SetKeyFilter(edtCustomerINN, kDigits);
    edtCustomerAddress = customer.Row(N_("Адрес покупателя:"), "edtCustomerAddress", CreateEdit(box, "", 256),
                                      &chkCustomerAddress, "chkCustomerAddress");
    dtCustomerBirthday =
        customer.Row(N_("Д.р.. покупателя:"), "dtCustomerBirthday", new QDateEdit(QDate(1980, 1, 1), box),
                     &chkCustomerBirthday, "chkCustomerBirthday");
    edtCustomerOrigin = customer.Row(N_("Гражданство:"), "edtCustomerOrigin", CreateEdit(box, "643", 3),
                                     &chkCustomerOrigin, "chkCustomerOrigin");
    edtCustomerOrigin->setToolTip("Код страны происхождения (до 3-х цифр)");
    SetKeyFilter(edtCustomerOrigin, kDigits);
    cbCustomerDocumentType = customer.Row(N_("Вид док-та, удост. личность:"), "cbCustomerDocumentType",
                                          CreateCombo(box), &chkCustomerDocumentType, "chkCustomerDocumentType");
    FillCodeCombo(cbCustomerDocumentType, kCustomerDocumentTypes);
    // The list that drops down is made much wider than the combo itself, as the document captions
    // are whole sentences.
    cbCustomerDocumentType->view()->setMinimumWidth(1600);
    edtCustomerDocumentData =
        customer.Row(N_("Данные док-та, удост. личность:"), "edtCustomerDocumentData", CreateEdit(box, "", 64),
                     &chkCustomerDocumentData, "chkCustomerDocumentData");
    btnSendCustomerData =
        AddDriverButton(box, "btnSendCustomerData", "Передать сведения о покупателе",
                        "FNBeginSTLVTag, FNAddTag, FNSendSTLVTag", [this] { btnSendCustomerDataClick(); });
    customer.Add(btnSendCustomerData);
}

// 6: operation requisite.
void TfmFNCheckAttributes::CreateOperation(QWidget* panel, QVBoxLayout* column)
{
    TSection operation(panel, column, N_("Операционный реквизит чека (ФФД 1.2)"), "gbOperation");
    QWidget* box = operation.Box();
    edtOperationID = operation.Row(N_("Ид. операции:"), "edtOperationID", CreateEdit(box, "0", 3), &chkOperationID,
                                   "chkOperationID");
    SetKeyFilter(edtOperationID, kDigits);
    edtOperationData = operation.Row(N_("Данные операции:"), "edtOperationData", CreateEdit(box, "", 64),
                                     &chkOperationData, "chkOperationData");
    // Date and time share one panel so that they form a single row under a single use box; they
    // are also sent as one value.
    auto* operationDateTime = new QWidget(box);
    auto* operationDateTimeLayout = new QHBoxLayout(operationDateTime);
    operationDateTimeLayout->setContentsMargins(0, 0, 0, 0);
    dtOperationDate = new QDateEdit(QDate::currentDate(), operationDateTime);
    dtOperationDate->setObjectName("dtOperationDate");
    dtOperationTime = new QTimeEdit(QTime(0, 0), operationDateTime);
    dtOperationTime->setObjectName("dtOperationTime");
    dtOperationTime->setDisplayFormat("HH:mm:ss");
    operationDateTimeLayout->addWidget(dtOperationDate, 1);
    operationDateTimeLayout->addWidget(dtOperationTime, 1);
    operation.Row(N_("Дата, время операции:"), "pnlOperationDateTime", operationDateTime, &chkOperationDateTime,
                  "chkOperationDateTime");
    btnSendOperationRequisite =
        AddDriverButton(box, "btnSendOperationRequisite", "Передать операционный реквизит",
                        "FNBeginSTLVTag, FNAddTag, FNSendSTLVTag", [this] { btnSendOperationRequisiteClick(); });
    operation.Add(btnSendOperationRequisite);
}

// 7: industry requisite.
void TfmFNCheckAttributes::CreateIndustry(QWidget* panel, QVBoxLayout* column)
{
    TSection industry(panel, column, N_("Отраслевой реквизит (ФФД 1.2)"), "gbIndustry");
    QWidget* box = industry.Box();
    edtFOIV = industry.Row(N_("Ид. ФОИВ:"), "edtFOIV", CreateEdit(box, "001", 3), &chkFOIV, "chkFOIV");
    edtIndustryDocNumber = industry.Row(N_("№ док-та основания:"), "edtIndustryDocNumber", CreateEdit(box, "", 32),
                                        &chkIndustryDocNumber, "chkIndustryDocNumber");
    edtIndustryReqValue = industry.Row(N_("Значение отрасл. рекв:"), "edtIndustryReqValue", CreateEdit(box, "", 256),
                                       &chkIndustryReqValue, "chkIndustryReqValue");
    dtIndustryDocDate =
        industry.Row(N_("Дата док-та основан.:"), "dtIndustryDocDate", new QDateEdit(QDate::currentDate(), box),
                     &chkIndustryDocDate, "chkIndustryDocDate");
    // Two buttons send the same four fields: this one binds them to an item, the next one attaches
    // them to the receipt.
    btnSendIndustryRequisiteOperation = AddDriverButton(
        box, "btnSendIndustryRequisiteOperation", "Передать рекв. предмета расчета",
        "FNSendSTLVTagOperation, FNSendTagOperation", [this] { btnSendIndustryRequisiteOperationClick(); });
    industry.Add(btnSendIndustryRequisiteOperation);
    btnSendIndustryRequisite =
        AddDriverButton(box, "btnSendIndustryRequisite", "Передать рекв. чека",
                        "FNBeginSTLVTag, FNAddTag, FNSendSTLVTag", [this] { btnSendIndustryRequisiteClick(); });
    industry.Add(btnSendIndustryRequisite);
}

// 8: cashless payments.
void TfmFNCheckAttributes::CreateCashless(QWidget* panel, QVBoxLayout* column)
{
    TSection cashless(panel, column, N_("Сведения обо всех оплатах по чеку безнал (тег 1234):"), "gbCashless");
    QWidget* box = cashless.Box();
    QGridLayout* grid = cashless.Grid();
    // The blocks are numbered from 1 for captions, names and tags, but from 0 in the Cashless
    // array.
    for (int n = 1; n <= 5; ++n) {
        TCashlessBlock& block = Cashless[n - 1];
        block.box = new QCheckBox(GetResText("Оплата безналичными %1:").arg(n), box);
        block.box->setObjectName(QString("CheckBox%1").arg(n));
        SetControlTag(block.box, kCashlessBoxTag + n);
        grid->addWidget(block.box, grid->rowCount(), 0, 1, 3);
        // Describes the four edits of a block. The last member points at the block's own field,
        // which the loop below fills with the created edit.
        const struct
        {
            const char* label;
            const char* text;
            int maxLength;
            QLineEdit** edit;
        } kEdits[4] = {{N_("Сумма оплаты, руб.:"), "0", 0, &block.summ},
                       {N_("Признак способа оплаты:"), "1", 0, &block.methodSign},
                       {N_("Идентификаторы оплаты:"), "", 256, &block.identifiers},
                       {N_("Дополнительные сведения:"), "", 256, &block.information}};
        for (int k = 0; k < 4; ++k) {
            // Names run through the blocks without a gap: block 2, k = 0 gives 1 * 4 + 0 + 1 =
            // "Edit5", and the last edit of block 5 is "Edit20".
            QLineEdit* edit = cashless.Row(kEdits[k].label, QString("Edit%1").arg((n - 1) * 4 + k + 1),
                                           CreateEdit(box, kEdits[k].text, kEdits[k].maxLength));
            *kEdits[k].edit = edit;
            SetControlTag(edit, kCashlessControlTag + n);
            // Row does not hand out the label it makes, so the label is fetched from column 1 of
            // the row just added. It gets the same tag as the edit, and both are greyed out
            // together.
            SetControlTag(qobject_cast<QWidget*>(grid->itemAtPosition(grid->rowCount() - 1, 1)->widget()),
                          kCashlessControlTag + n);
        }
        SetKeyFilter(block.methodSign, kDigits);
        // The handler keeps a copy of the box pointer; the block is found again from the box's
        // tag.
        connect(block.box, &QCheckBox::toggled, this, [this, b = block.box] { CashlessBoxClick(b); });
    }
    Button1 = AddDriverButton(box, "Button1", "Передать сведения обо всех оплатах по чеку безнал.",
                              "FNBeginSTLVTag, FNAddTag, FNSendSTLVTag", [this] { Button1Click(); });
    cashless.Add(Button1);
}

// 9: internet payment sign.
void TfmFNCheckAttributes::CreateInternet(QWidget* panel, QVBoxLayout* column)
{
    TSection internet(panel, column, N_("Признак расчета в интернет (тег 1125)"), "gbTag1125");
    QWidget* box = internet.Box();
    // Starts with the stored setting. Because the signal is connected further down, this first
    // text is not written back.
    edtSysAdminPassword = internet.Row(N_("Пароль сист. администратора:"), "edtSysAdminPassword",
                                       CreateEdit(box, QString::number(SysAdminPasswordSetting()), 100));
    edtSysAdminPassword->setEchoMode(QLineEdit::Password);
    SetKeyFilter(edtSysAdminPassword, kDigits);
    connect(edtSysAdminPassword, &QLineEdit::textChanged, this, [](const QString& text) {
        bool ok = false;
        const int password = text.toInt(&ok);
        // The setting follows the edit at each change. A text that is no int, such as an empty one
        // or a number above 2147483647, leaves the last good value in place.
        if (ok)
            SetSysAdminPasswordSetting(password);
    });
    btnTag1125 = AddDriverButton(box, "btnTag1125", "Передать признак расчета в интернет", "FNSendTag",
                                 [this] { btnTag1125Click(); });
    internet.Add(btnTag1125);
}

// The base class would also enable the cashless button when no payment is ticked, so its rule is
// applied again afterwards.
void TfmFNCheckAttributes::EnableButtons(bool value)
{
    TPage::EnableButtons(value);
    if (value)
        UpdateCashlessButton();
}

// The order number belongs to a correction by order, entry 1; btnSendCorrectionDataClick uses the
// same condition to send tag 1179.
void TfmFNCheckAttributes::UpdateCorrectionType() { edtDocNumber->setEnabled(cbCorrectionType->currentIndex() == 1); }

void TfmFNCheckAttributes::CashlessBoxClick(QCheckBox* box)
{
    const int tag = ControlTag(box);
    // Only tags 129 to 133 stand for a block. Another value would give a target tag outside the
    // blocks' range.
    if (tag < kCashlessBoxTag + 1 || tag > kCashlessBoxTag + 5)
        return;
    // The search goes through nested widgets too, so the match relies on the tag alone. For box 2
    // it is 130 + (1024 - 128) = 1026, the tag of the edits and labels in block 2.
    for (QWidget* control : ScrollBox1->findChildren<QWidget*>())
        if (ControlTag(control) == tag + (kCashlessControlTag - kCashlessBoxTag))
            control->setEnabled(box->isChecked());
    // Ticking the first box or clearing the last one changes whether there is something to send.
    UpdateCashlessButton();
}

void TfmFNCheckAttributes::UpdateCashlessButton()
{
    // Button1 is created after the five blocks, so a call that comes earlier has nothing to set.
    if (!Button1)
        return;
    bool any = false;
    for (const TCashlessBlock& block : Cashless)
        any = any || block.box->isChecked();
    Button1->setEnabled(any);
}

// Sends up to three separate tags in a fixed order: the type, the order number for entry 1 only,
// and the date. Each send has its own Check, and the tag type selects which value property is
// filled: 0 with TagValueInt, 7 with TagValueStr, 6 with TagValueDateTime.
void TfmFNCheckAttributes::btnSendCorrectionDataClick()
{
    TDriver& driver = Driver();
    driver.setTagNumber(1173);
    driver.setTagType(0);
    driver.setTagValueInt(cbCorrectionType->currentIndex());
    Check(driver.FNSendTag());
    if (cbCorrectionType->currentIndex() == 1) {
        driver.setTagNumber(1179);
        driver.setTagType(7);
        driver.setTagValueStr(EditText(edtDocNumber));
        Check(driver.FNSendTag());
    }
    driver.setTagNumber(1178);
    driver.setTagType(6);
    // A whole day number without a time part.
    driver.setTagValueDateTime(dateOnly(dtpDate->date()));
    Check(driver.FNSendTag());
}

// Tag 1256 is a container of string tags: the birthday and the document code are turned into text
// as well. Unticked fields are left out entirely, while a ticked field with an empty edit is still
// added.
void TfmFNCheckAttributes::btnSendCustomerDataClick()
{
    TDriver& driver = Driver();
    driver.setTagID(0); // a top-level container, whatever an earlier one left in TagID
    driver.BeginSTLVTag(1256);
    if (chkCustomer->isChecked())
        driver.AddTagStr(1227, EditText(edtCustomer));
    if (chkCustomerINN->isChecked())
        driver.AddTagStr(1228, EditText(edtCustomerINN));
    if (chkCustomerBirthday->isChecked())
        driver.AddTagStr(1243, dateText(dtCustomerBirthday->date()));
    if (chkCustomerOrigin->isChecked())
        driver.AddTagStr(1244, EditText(edtCustomerOrigin));
    // Sends the code paired with the caption and not the position in the list: the third entry
    // gives "26".
    if (chkCustomerDocumentType->isChecked())
        driver.AddTagStr(1245, std::to_string(SelectedCode(cbCustomerDocumentType)));
    if (chkCustomerDocumentData->isChecked())
        driver.AddTagStr(1246, EditText(edtCustomerDocumentData));
    if (chkCustomerAddress->isChecked())
        driver.AddTagStr(1254, EditText(edtCustomerAddress));
    driver.SendSTLVTag(1256);
}

void TfmFNCheckAttributes::btnSendOperationRequisiteClick()
{
    // The number is converted and checked before the first driver call, so a bad value leaves no
    // half-filled container behind. An unticked field is not checked.
    int operationId = 0;
    if (chkOperationID->isChecked()) {
        operationId = StrToInt(EditText(edtOperationID));
        // A byte tag: a larger value would wrap to its low byte.
        if (operationId < 0 || operationId > 255)
            throw std::runtime_error(GetResText("Ид. операции должен быть в диапазоне [0..255]").toStdString());
    }
    TDriver& driver = Driver();
    driver.setTagID(0);
    driver.BeginSTLVTag(1270);
    if (chkOperationID->isChecked())
        driver.AddTagByte(1271, operationId);
    if (chkOperationData->isChecked())
        driver.AddTagStr(1272, EditText(edtOperationData));
    // What is passed is a day number with a fraction, as built by dateAndTime: 06:00 on a given
    // day is that day's number plus 0.25.
    if (chkOperationDateTime->isChecked())
        driver.AddTagUnixTime(1273, dateAndTime(dtOperationDate->date(), dtOperationTime->time()));
    driver.SendSTLVTag(1270);
}

// Gathers the ticked industry fields as pairs of tag and text in ascending tag order. Both send
// methods use it, so the receipt and the item get the same contents.
std::vector<std::pair<int, std::string>> TfmFNCheckAttributes::IndustryValues() const
{
    std::vector<std::pair<int, std::string>> values;
    if (chkFOIV->isChecked())
        values.emplace_back(1262, EditText(edtFOIV));
    if (chkIndustryDocDate->isChecked())
        values.emplace_back(1263, dateText(dtIndustryDocDate->date()));
    if (chkIndustryDocNumber->isChecked())
        values.emplace_back(1264, EditText(edtIndustryDocNumber));
    if (chkIndustryReqValue->isChecked())
        values.emplace_back(1265, EditText(edtIndustryReqValue));
    return values;
}

void TfmFNCheckAttributes::btnSendIndustryRequisiteClick()
{
    TDriver& driver = Driver();
    driver.setTagID(0);
    // The receipt's container has tag 1261; the item's container in the method below has tag 1260
    // with the same inner tags.
    driver.BeginSTLVTag(1261);
    for (const auto& [tag, value] : IndustryValues())
        driver.AddTagStr(tag, value);
    driver.SendSTLVTag(1261);
}

void TfmFNCheckAttributes::btnSendIndustryRequisiteOperationClick()
{
    TDriver& driver = Driver();
    // The driver's capability decides the form. With it, the values travel in one container bound
    // to the item; without it, each value is bound to the item as a tag of its own.
    if (driver.CapCashCore()) {
        driver.setTagID(0);
        driver.BeginSTLVTag(1260);
        for (const auto& [tag, value] : IndustryValues())
            driver.AddTagStr(tag, value);
        driver.SendSTLVTagOperation(1260);
    } else {
        for (const auto& [tag, value] : IndustryValues())
            driver.SendTagStrOperation(tag, value);
    }
}

// Goes through the ticked blocks and stops at the first fault, leaving its text with the block
// number in FCashlessError. Button1Click shows that text. The additional information is not
// examined and may be empty.
bool TfmFNCheckAttributes::CheckCashless()
{
    FCashlessError.clear();
    for (int n = 1; n <= 5; ++n) {
        const TCashlessBlock& block = Cashless[n - 1];
        // Unticked blocks are not sent, so whatever their edits hold does not matter.
        if (!block.box->isChecked())
            continue;
        int64_t kopecks = 0;
        if (!TryParseKopecks(EditText(block.summ), kopecks)) {
            FCashlessError = GetResText("Неверно указана сумма в блоке \"Оплата безналичными %1\"").arg(n);
            return false;
        }
        const int sign = StrToInt(EditText(block.methodSign));
        // The sign is sent as a byte: 255 passes, 256 is refused.
        if (sign < 0 || sign > 255) {
            FCashlessError =
                GetResText("Признак способа оплаты в блоке \"Оплата безналичными %1\" имеет недопустимое значение. "
                           "[0..255]")
                    .arg(n);
            return false;
        }
        // An identifier made of blanks alone counts as missing.
        if (block.identifiers->text().trimmed().isEmpty()) {
            FCashlessError = GetResText("Не указан идентификатор оплаты в блоке \"Оплата безналичными %1\"").arg(n);
            return false;
        }
    }
    return true;
}

// Builds a tree with two levels: the root 1234 holds one container 1235 for each ticked block, and
// each of those holds 1082, 1236, 1237 and 1238. With blocks 1 and 3 ticked, the root gets two
// children and eight values in total.
void TfmFNCheckAttributes::Button1Click()
{
    // The whole section is checked first, so an error in block 5 is found before a container is
    // opened for block 1.
    if (!CheckCashless()) {
        Ui().showError(this, GetResText("Ошибка в параметрах:") + "\r\n" + FCashlessError);
        return;
    }
    TDriver& driver = Driver();
    driver.setTagID(0);
    driver.setTagNumber(1234);
    Check(driver.FNBeginSTLVTag());
    // Kept because TagID is overwritten as soon as a child container is opened.
    const int root = driver.TagID();
    for (const TCashlessBlock& block : Cashless) {
        if (!block.box->isChecked())
            continue;
        int64_t kopecks = 0;
        // The return value is not needed: CheckCashless has just accepted the same text.
        TryParseKopecks(EditText(block.summ), kopecks);
        // TagID names the parent when a container is opened. Without this line the second payment
        // would be nested in the first one instead of in the root.
        driver.setTagID(root);
        driver.setTagNumber(1235);
        Check(driver.FNBeginSTLVTag());
        // From here on the child's number is written to TagID before each FNAddTag, so the four
        // values land in this payment whatever the previous call left there.
        const int child = driver.TagID();
        driver.setTagID(child);
        driver.setTagNumber(1082);
        // Type 3 takes its value as decimal text in kopecks together with a length: an amount of
        // 12.50 roubles is passed as "1250" with length 6.
        driver.setTagType(3);
        driver.setTagValueVLN(std::to_string(kopecks));
        driver.setTagValueLength(6);
        Check(driver.FNAddTag());
        driver.setTagID(child);
        driver.setTagNumber(1236);
        driver.setTagType(0);
        driver.setTagValueInt(StrToInt(EditText(block.methodSign)));
        Check(driver.FNAddTag());
        driver.setTagID(child);
        driver.setTagNumber(1237);
        driver.setTagType(7);
        driver.setTagValueStr(EditText(block.identifiers));
        Check(driver.FNAddTag());
        driver.setTagID(child);
        driver.setTagNumber(1238);
        driver.setTagType(7);
        driver.setTagValueStr(EditText(block.information));
        Check(driver.FNAddTag());
    }
    // The root container is the one sent.
    driver.setTagID(root);
    // TagNumber still holds 1238 from the last payment, so the root needs its tag as well as its
    // number.
    driver.setTagNumber(1234);
    Check(driver.FNSendSTLVTag());
}

void TfmFNCheckAttributes::btnTag1125Click()
{
    TDriver& driver = Driver();
    // This one command runs under the system administrator's password, while other pages share the
    // same driver object and its Password property.
    const int savedPassword = driver.Password();
    // The guard puts the old password back on leaving the method, also when an exception leaves it
    // early.
    auto restore = qScopeGuard([&] { driver.setPassword(savedPassword); });
    // Read from the setting, which the password edit keeps up to date, and not from the edit,
    // whose text may not be a number at the moment.
    driver.setPassword(SysAdminPasswordSetting());
    driver.setTagNumber(1125);
    driver.setTagType(0);
    driver.setTagValueInt(1);
    Check(driver.FNSendTag());
}
