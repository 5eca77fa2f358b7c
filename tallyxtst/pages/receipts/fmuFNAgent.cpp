/*
 * Sends the agent and supplier tags of a receipt, either bound to the last item or as tags of the
 * whole document. The two radio buttons choose the path when a button is pressed: the "Position"
 * methods use the driver's operation calls and, for grouped data, wrap the tags in a container,
 * while the "Document" methods send each tag by itself. SendValue and SendString serve both paths,
 * taking the driver method to call as a parameter. The public send methods test the use boxes
 * themselves, so a caller from another page need not do so.
 */
#include "fmuFNAgent.h"

#include "BinUtils.h"
#include "LangUtils.h"
#include "PageConvert.h"
#include "PageWidgets.h"
#include "untDriver.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A row of a group: use box, label, edit.
QLineEdit* addValueRow(QGridLayout* grid, QWidget* parent, int tag, const char* label, int maxLength, QCheckBox*& use)
{
    // A new QGridLayout already reports one row, so the first entry lands in row 1 and row 0 stays
    // empty without taking up height. Later calls append below, which fixes the order on screen to
    // the order of the calls.
    const int row = grid->rowCount();
    // The box is written straight into the caller's member through the reference. It starts
    // ticked, so a tag is sent unless the user turns it off.
    use = new QCheckBox(parent);
    use->setObjectName(QString("chkUse%1").arg(tag));
    use->setChecked(true);
    auto* edit = CreateEdit(parent, "", maxLength);
    edit->setObjectName(QString("edt%1").arg(tag));
    edit->setMinimumWidth(70);
    auto* caption = new QLabel(QString::fromUtf8(label), parent);
    caption->setBuddy(edit);
    grid->setColumnStretch(2, 1);
    grid->addWidget(use, row, 0);
    grid->addWidget(caption, row, 1);
    grid->addWidget(edit, row, 2);
    return edit;
}

// The agent-sign boxes, bit by bit.
const char* const kSigns[7] = {N_("Банк. пл. агент"), N_("Банк. пл. субагент"), N_("Пл. агент"), N_("Пл. субагент"),
                               N_("Поверенный"),      N_("Комиссионер"),        N_("Агент")};

} // namespace

// The page is built from top to bottom, then the signal is connected, and UpdateView sets the
// first state, since the initial choice was made before the connection existed.
TfmFNAgent::TfmFNAgent(QWidget* owner) : TPage(owner)
{
    setObjectName("fmFNAgent");
    setWindowTitle("Агент");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    layout->addWidget(CreateChoice());
    layout->addWidget(CreateAgentSign());
    auto* groups = new QWidget(this);
    groups->setObjectName("pnlGroups");
    auto* groupsLayout = new QHBoxLayout(groups);
    groupsLayout->setContentsMargins(0, 0, 0, 0);
    groupsLayout->addWidget(CreateAgentData(groups), 3);
    auto* right = new QWidget(groups);
    right->setObjectName("pnlSupplier");
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(CreateSupplierData(right));
    rightLayout->addWidget(CreateSupplierINN(right));
    rightLayout->addStretch(1);
    groupsLayout->addWidget(right, 2);
    layout->addWidget(groups);
    auto* note = new QLabel("* Можно указать несколько телефонных номеров, разделив их запятой", this);
    note->setObjectName("lblNote");
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addStretch(1);

    // One connection covers both radio buttons: they share a parent and exclude each other, so
    // choosing either one toggles this one.
    connect(rbTagsPosition, &QRadioButton::toggled, this, [this] { UpdateView(); });
    TranslatePage();
    UpdateView();
}

QWidget* TfmFNAgent::CreateChoice()
{
    auto* choice = new QWidget(this);
    choice->setObjectName("pnlChoice");
    auto* choiceLayout = new QHBoxLayout(choice);
    choiceLayout->setContentsMargins(0, 0, 0, 0);
    rbTagsPosition = new QRadioButton("Передавать теги в составе позиции", choice);
    rbTagsPosition->setObjectName("rbTagsPosition");
    rbTagsPosition->setChecked(true);
    rbTagsDocument = new QRadioButton("Передавать теги в составе документа", choice);
    rbTagsDocument->setObjectName("rbTagsDocument");
    choiceLayout->addWidget(rbTagsPosition);
    choiceLayout->addWidget(rbTagsDocument);
    choiceLayout->addStretch(1);
    return choice;
}

QWidget* TfmFNAgent::CreateAgentSign()
{
    auto* signs = new QWidget(this);
    signs->setObjectName("pnlAgentSign");
    auto* signGrid = new QGridLayout(signs);
    signGrid->setContentsMargins(0, 0, 0, 0);
    signGrid->setVerticalSpacing(0);
    // Four boxes fill row 0 and three fill row 1; box 5, for example, goes to row 1, column 1.
    // That leaves cell (1, 3) free for the button. The index i is also the bit number used by
    // GetAgentSign, so the order of kSigns must not change.
    for (int i = 0; i < 7; ++i) {
        chkAgent[i] = new QCheckBox(QString::fromUtf8(kSigns[i]), signs);
        chkAgent[i]->setObjectName(QString("chkAgent%1").arg(i));
        signGrid->addWidget(chkAgent[i], i / 4, i % 4);
    }
    btnFNSendAgentSign = AddDriverButton(signs, "btnFNSendAgentSign", "Передать признак агента",
                                         "FNSendTagOperation, FNSendTag", [this] {
                                             // The choice is read at the moment of the click, so
                                             // the button itself needs no update when the radio
                                             // buttons change.
                                             if (rbTagsPosition->isChecked())
                                                 SendAgentSignPosition();
                                             else
                                                 SendAgentSignDocument();
                                         });
    signGrid->addWidget(btnFNSendAgentSign, 1, 3);
    return signs;
}

QWidget* TfmFNAgent::CreateAgentData(QWidget* groups)
{
    auto* agent = new QGroupBox("Данные агента", groups);
    agent->setObjectName("gbAgentData");
    auto* agentGrid = new QGridLayout(agent);
    agentGrid->setVerticalSpacing(2);
    edt1075 = addValueRow(agentGrid, agent, 1075, N_("Тел. оператора перевода*:"), 0, chkUse1075);
    edt1044 = addValueRow(agentGrid, agent, 1044, N_("Опер. плат. агента:"), 24, chkUse1044);
    edt1073 = addValueRow(agentGrid, agent, 1073, N_("Тел. плат. агента*:"), 0, chkUse1073);
    edt1074 = addValueRow(agentGrid, agent, 1074, N_("Тел. опер. по приему плат.*:"), 0, chkUse1074);
    edt1026 = addValueRow(agentGrid, agent, 1026, N_("Наим. операт. перевода:"), 64, chkUse1026);
    edt1005 = addValueRow(agentGrid, agent, 1005, N_("Адр. операт. перевода:"), 256, chkUse1005);
    edt1016 = addValueRow(agentGrid, agent, 1016, N_("ИНН операт. перевода:"), 12, chkUse1016);
    btnSendAgentData = AddDriverButton(agent, "btnSendAgentData", "Передать данные агента",
                                       "FNBeginSTLVTag, FNAddTag, FNSendSTLVTagOperation, FNSendTag", [this] {
                                           if (rbTagsPosition->isChecked())
                                               SendAgentDataPosition();
                                           else
                                               SendAgentDataDocument();
                                       });
    // The button takes a fresh row under the values and spans the label and edit columns.
    agentGrid->addWidget(btnSendAgentData, agentGrid->rowCount(), 1, 1, 2);
    return agent;
}

QWidget* TfmFNAgent::CreateSupplierData(QWidget* right)
{
    auto* supplier = new QGroupBox("Данные поставщика", right);
    supplier->setObjectName("gbSupplierData");
    auto* supplierGrid = new QGridLayout(supplier);
    supplierGrid->setVerticalSpacing(2);
    edt1171 = addValueRow(supplierGrid, supplier, 1171, N_("Тел. поставщика*:"), 0, chkUse1171);
    edt1225 = addValueRow(supplierGrid, supplier, 1225, N_("Наим. поставщика:"), 256, chkUse1225);
    btnSendSupplierData = AddDriverButton(supplier, "btnSendSupplierData", "Передать данные поставщика",
                                          "FNBeginSTLVTag, FNAddTag, FNSendSTLVTagOperation, FNSendTag", [this] {
                                              if (rbTagsPosition->isChecked())
                                                  SendSupplierDataPosition();
                                              else
                                                  SendSupplierDataDocument();
                                          });
    supplierGrid->addWidget(btnSendSupplierData, supplierGrid->rowCount(), 1, 1, 2);
    return supplier;
}

QWidget* TfmFNAgent::CreateSupplierINN(QWidget* right)
{
    auto* inn = new QWidget(right);
    inn->setObjectName("pnlSupplierINN");
    auto* innGrid = new QGridLayout(inn);
    edtSupplierINN = addValueRow(innGrid, inn, 1226, N_("ИНН поставщика:"), 12, chkUse1226);
    // Replaces the name "edt1226" that addValueRow has just given the edit.
    edtSupplierINN->setObjectName("edtSupplierINN");
    btnSendSupplierINN = AddDriverButton(inn, "btnSendSupplierINN", "Передать ИНН поставщика", "FNSendTagOperation",
                                         [this] { SendSupplierINN(); });
    innGrid->addWidget(btnSendSupplierINN, innGrid->rowCount(), 1, 1, 2);
    return inn;
}

void TfmFNAgent::UpdatePage() { UpdateView(); }

// The base class switches the buttons on without regard to the item or document choice, so
// UpdateView has to run after it. When disabling there is nothing to correct.
void TfmFNAgent::EnableButtons(bool value)
{
    TPage::EnableButtons(value);
    if (value)
        UpdateView();
}

// The supplier's name and INN are sent only with an item; SendSupplierDataDocument sends the phone
// numbers alone. Their controls are therefore greyed out while the document choice is active.
void TfmFNAgent::UpdateView()
{
    const bool position = rbTagsPosition->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{edtSupplierINN, btnSendSupplierINN, edt1225, chkUse1225})
        control->setEnabled(position);
}

// Box i sets bit i: boxes 0 and 6 ticked give 1 + 64 = 65. With seven boxes the largest value is
// 127, which fits the byte, and no box gives 0.
uint8_t TfmFNAgent::GetAgentSign() const
{
    uint8_t sign = 0;
    for (int i = 0; i < 7; ++i)
        if (chkAgent[i]->isChecked())
            SetBit(sign, i);
    return sign;
}

// The order of this list is the order in which the tags are sent, on both paths. The last member
// marks the phone tags, whose text may hold several numbers.
std::vector<TfmFNAgent::TAgentValue> TfmFNAgent::AgentValues() const
{
    return {{1075, chkUse1075, edt1075, true}, {1044, chkUse1044, edt1044, false}, {1073, chkUse1073, edt1073, true},
            {1074, chkUse1074, edt1074, true}, {1026, chkUse1026, edt1026, false}, {1005, chkUse1005, edt1005, false},
            {1016, chkUse1016, edt1016, false}};
}

// Tag type 7 goes with a value in TagValueStr. TagID is left alone on purpose: when send is
// FNAddTag, it still names the container opened by the caller.
void TfmFNAgent::SendString(int tag, const std::string& text, int (TVmTallyx::*send)())
{
    TDriver& driver = Driver();
    driver.setTagNumber(tag);
    driver.setTagType(7);
    driver.setTagValueStr(text);
    Check((driver.*send)());
}

void TfmFNAgent::SendValue(const TAgentValue& value, int (TVmTallyx::*send)())
{
    const std::string text = EditText(value.edit);
    // A single value is sent even when its text is empty, while a list with no numbers in it sends
    // nothing.
    if (!value.list) {
        SendString(value.tag, text, send);
        return;
    }
    // Empty pieces (",," or a trailing comma) carry no number and are not sent.
    for (const std::string& piece : SplitTagList(text))
        SendString(value.tag, piece, send);
}

// The same sign byte travels under tag 1222 for an item and under tag 1057 for the document. Tag
// type 0 goes with a value in TagValueInt.
void TfmFNAgent::SendAgentSignPosition()
{
    TDriver& driver = Driver();
    driver.setTagNumber(1222);
    driver.setTagType(0);
    driver.setTagValueInt(GetAgentSign());
    Check(driver.FNSendTagOperation());
}

void TfmFNAgent::SendAgentSignDocument()
{
    TDriver& driver = Driver();
    driver.setTagNumber(1057);
    driver.setTagType(0);
    driver.setTagValueInt(GetAgentSign());
    Check(driver.FNSendTag());
}

void TfmFNAgent::SendAgentDataPosition()
{
    const auto values = AgentValues();
    // With no box ticked no container is opened, so an empty tag 1223 is never sent.
    if (std::none_of(values.begin(), values.end(), [](const TAgentValue& v) { return v.use->isChecked(); }))
        return;
    TDriver& driver = Driver();
    // 0 opens a top-level container; a number left from an earlier container would nest this one
    // inside it.
    driver.setTagID(0);
    driver.setTagNumber(1223);
    Check(driver.FNBeginSTLVTag());
    // The driver returns the number of the new container in TagID. It is kept here because the
    // final send must name this container.
    const int container = driver.TagID();
    // With two phone numbers in 1075 and an INN in 1016, three tags are added: 1075, 1075 and
    // 1016.
    for (const TAgentValue& value : values)
        if (value.use->isChecked())
            SendValue(value, &TVmTallyx::FNAddTag);
    // SendString has overwritten TagNumber with that of the last added tag, so the container's
    // number and tag are set again before sending.
    driver.setTagID(container);
    driver.setTagNumber(1223);
    Check(driver.FNSendSTLVTagOperation());
}

// No container here: each ticked value becomes a tag of the document, and a list of phones repeats
// its tag once per number.
void TfmFNAgent::SendAgentDataDocument()
{
    for (const TAgentValue& value : AgentValues())
        if (value.use->isChecked())
            SendValue(value, &TVmTallyx::FNSendTag);
}

// The INN goes straight to the item as a tag of its own and is not part of container 1224.
void TfmFNAgent::SendSupplierINN()
{
    if (chkUse1226->isChecked())
        SendString(1226, EditText(edtSupplierINN), &TVmTallyx::FNSendTagOperation);
}

// Follows the same steps as SendAgentDataPosition: open the container, keep its number, add the
// ticked values, then name the container again and send it.
void TfmFNAgent::SendSupplierDataPosition()
{
    if (!chkUse1171->isChecked() && !chkUse1225->isChecked())
        return;
    TDriver& driver = Driver();
    driver.setTagID(0);
    driver.setTagNumber(1224);
    Check(driver.FNBeginSTLVTag());
    const int container = driver.TagID();
    if (chkUse1171->isChecked())
        SendValue({1171, chkUse1171, edt1171, true}, &TVmTallyx::FNAddTag);
    if (chkUse1225->isChecked())
        SendString(1225, EditText(edt1225), &TVmTallyx::FNAddTag);
    driver.setTagID(container);
    driver.setTagNumber(1224);
    Check(driver.FNSendSTLVTagOperation());
}

// The phone list is the only supplier value for a document; the name has no document form here,
// and UpdateView disables its edit in this mode.
void TfmFNAgent::SendSupplierDataDocument()
{
    if (chkUse1171->isChecked())
        SendValue({1171, chkUse1171, edt1171, true}, &TVmTallyx::FNSendTag);
}
