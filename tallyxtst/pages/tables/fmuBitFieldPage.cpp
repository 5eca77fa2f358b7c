/*
 * Edits one 32-bit table field as a list of check boxes, with the whole number beside them in a
 * read-only edit. A read keeps the full device value in FReadValue and spreads it over the boxes;
 * a click or a write merges the boxes back into it through shownValue. The boxes are built late,
 * so code that needs them goes through Boxes() and not FBoxes. The two derived pages supply a
 * field number, a label, titles and a bit table.
 */
#include "fmuBitFieldPage.h"

#include "LangTranslate.h"
#include "PageWidgets.h"
#include "ReportText.h"
#include "TableBits.h"
#include "untDriver.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kTable = 17;
constexpr int kRow = 1;

// Bits 6 to 9 have no row here, so they stay outside the mask and a write returns them as the
// device holds them.
const std::vector<TBitBox> kMinimizeBoxes = {
    {"chkBit0", 0, N_("Не формировать тег 1048  \"Наименование пользователя\"")},
    {"chkBit1", 1, N_("Не формировать тег 1018 \"ИНН пользователя\"")},
    {"chkBit2", 2, N_("Не формировать тег 1009 \"Адрес расчетов\"")},
    {"chkBit3", 3, N_("Не формировать тег 1187 \"Место расчетов\"")},
    {"chkBit4", 4, N_("Не формировать тег 1200 \"Сумма НДС за предмет расчета\"")},
    {"chkBit5", 5, N_("Не формировать автоматически тег 1212 \"Признак предмета расчета\" (только для ФФД 1.05)")},
    {"chkBit10", 10, N_("Не формировать тег 1199 \"Ставка НДС\"")},
    {"chkBit11", 11, N_("Не формировать тег 1060 \"Адрес сайта ФНС\"")},
    {"chkBit12", 12, N_("Формировать тег 1200 \"Сумма НДС за предмет расчета\"")},
};

const std::vector<TBitBox> kAttributeBoxes = {
    {"chkAttribute0", 0, N_("(1048) Наименование пользователя")},
    {"chkAttribute1", 1, N_("(1009) Адрес расчетов")},
    {"chkAttribute2", 2, N_("(1178) Место расчетов")},
    {"chkAttribute3", 3, N_("(1117) Эл. почта отправителя")},
    {"chkAttribute4", 4, N_("(1008) Тел. или адр. покупателя")},
    {"chkAttribute5", 5, N_("(1212) Признак предмета расчета")},
    {"chkAttribute6", 6, N_("(1060) Не печатать сайт ФНС")},
    {"chkAttribute7", 7, N_(" (1102, 1103, 1104, 1105, 1106, 1107) Не печатать налог на весь чек целиком")},
    {"chkAttribute8", 8, N_(" (1199, 1200) Не печатать ставку и сумму НДС за предмет расчета")},
    {"chkAttribute9", 9, N_("(1227) Не печатать наименование покупателя")},
    {"chkAttribute10", 10,
     N_(" (1222, 1223, 1005, 1016, 1026, 1044, 1073, 1074, 1075) Не печатать признак и данные агента по предмету "
        "расчета")},
    {"chkAttribute11", 11, N_(" (1224, 1171, 1225, 1226) Не печатать данные и ИНН поставщика")},
    {"chkAttribute12", 12, N_("(1229) Не печатать акциз")},
    {"chkAttribute13", 13, N_("(1230) Не печатать код страны происхождения")},
    {"chkAttribute14", 14, N_("(1038, 1042) Печатать номер смены и номер чека в смене")},
    {"chkAttribute15", 15, N_(" (2106) Не печатать результат проверки КТ")},
    {"chkAttribute16", 16, N_("(1055) Печатать СНО на 6, 7 и 9 форматах чека")},
    {"chkAttribute17", 17, N_("(1208) (ФФД 1.2) Не печатать меру количества предмета расчета")},
    {"chkAttribute18", 18, N_("(1228) (ФФД 1.2) Печатать ИНН покупателя")},
};

// The caption of a check box, wrapped to the page's width; a click on it clicks the box.
class TBoxCaption : public QLabel
{
public:
    TBoxCaption(const QString& text, QCheckBox* box, QWidget* parent) : QLabel(text, parent), FBox(box)
    {
        setWordWrap(true);
        setBuddy(box);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QLabel::mouseReleaseEvent(event);
        // click() and not setChecked(): only a click emits clicked, the signal that boxClicked is
        // connected to.
        if (FBox->isEnabled())
            FBox->click();
    }

private:
    QCheckBox* FBox;
};

} // namespace

// Builds the value row, the empty scroll panel and the mask. The table is copied into FBoxTable
// because buildBoxes needs it later, after the constructor has returned.
TBitFieldPage::TBitFieldPage(QWidget* owner, int field, const QString& valueLabel, const std::vector<TBitBox>& boxes)
    : TPage(owner), FField(field), FBoxTable(boxes)
{
    auto* layout = new QVBoxLayout(this);
    auto* top = new QWidget(this);
    top->setObjectName("pnlValue");
    auto* row = new QHBoxLayout(top);
    row->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(valueLabel, top);
    edtValue = new QLineEdit(top);
    edtValue->setObjectName("edtValue");
    edtValue->setReadOnly(true);
    label->setBuddy(edtValue);
    row->addWidget(label);
    row->addWidget(edtValue, 1);
    btnReadValue = AddDriverButton(top, "btnReadValue", "Прочитать", "ReadTable", [this] { btnReadValueClick(); });
    btnWriteValue = AddDriverButton(top, "btnWriteValue", "Записать", "WriteTable", [this] { btnWriteValueClick(); });
    layout->addWidget(top);

    layout->addWidget(CreateParamsScroll(this, FPanel), 1);
    // The mask comes from the table, so it is complete before any box exists: bits 0 to 5 and 10
    // to 12 give 0x1C3F. The & 31 keeps the shift below the width of the type, where a larger one
    // would be undefined.
    for (const TBitBox& box : FBoxTable)
        FMask |= 1u << (box.bit & 31);
}

const std::vector<QCheckBox*>& TBitFieldPage::Boxes()
{
    if (FBoxes.empty())
        buildBoxes();
    return FBoxes;
}

void TBitFieldPage::showEvent(QShowEvent* event)
{
    // Built before the base handler runs, so the page is complete on its first show; on later
    // shows this just returns the existing list.
    Boxes();
    TPage::showEvent(event);
}

// Runs once per page, guarded by Boxes(), since it installs the panel's layout. FBoxes is filled
// in the order of FBoxTable.
void TBitFieldPage::buildBoxes()
{
    // One grid for all boxes: a box and its wrapped caption a row.
    auto* grid = new QGridLayout(FPanel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnStretch(1, 1);
    int line = 0;
    for (const TBitBox& box : FBoxTable) {
        auto* check = new QCheckBox(FPanel);
        check->setObjectName(box.name);
        check->setAccessibleName(box.caption);
        check->setToolTip(GetResText("Бит %1").arg(box.bit));
        // GetValue and SetValue take the bit from this property, so they do not depend on a box's
        // position; row 6 of the first table, for instance, is bit 10.
        check->setProperty("bit", box.bit);
        connect(check, &QCheckBox::clicked, this, &TBitFieldPage::boxClicked);
        grid->addWidget(check, line, 0, Qt::AlignTop);
        // Translated at once: captions keep their leading blanks out of the message id.
        grid->addWidget(new TBoxCaption(QString::fromStdString(TranslateCaption(box.caption)), check, FPanel), line, 1);
        ++line;
        FBoxes.push_back(check);
    }
    // The empty last row takes the spare height, which keeps the boxes packed at the top.
    grid->setRowStretch(line, 1);
}

// Ticked boxes for bits 1 and 10 give 2 + 1024 = 1026. Bits without a box are missing from the
// result, so it must be merged before it is written.
uint32_t TBitFieldPage::GetValue()
{
    uint32_t value = 0;
    for (const QCheckBox* box : Boxes())
        if (box->isChecked())
            value |= 1u << (box->property("bit").toInt() & 31);
    return value;
}

// With the first table, 66 (bits 1 and 6) ticks chkBit1; bit 6 has no box but survives in
// FReadValue and in the number shown.
void TBitFieldPage::SetValue(uint32_t value)
{
    FReadValue = value;
    edtValue->setText(QString::number(value));
    for (QCheckBox* box : Boxes()) {
        const QSignalBlocker block(box);
        box->setChecked((value >> (box->property("bit").toInt() & 31)) & 1u);
    }
}

// After reading 66, ticking chkBit0 as well gives 67: the mask limits the change to bits with a
// box. Before the first read the base is 0.
uint32_t TBitFieldPage::shownValue() { return MergeBitField(FReadValue.value_or(0), FMask, GetValue()); }

void TBitFieldPage::boxClicked() { edtValue->setText(QString::number(shownValue())); }

void TBitFieldPage::btnReadValueClick()
{
    // The cast keeps the bit pattern, so a negative int becomes the same 32 bits unsigned.
    SetValue(static_cast<uint32_t>(Driver().ReadTableInt(kTable, kRow, FField)));
}

void TBitFieldPage::btnWriteValueClick()
{
    TDriver& driver = Driver();
    // The device's value now: the bits without a box are written back as they are.
    FReadValue = static_cast<uint32_t>(driver.ReadTableInt(kTable, kRow, FField));
    // The ticks win for bits with a box, the fresh device value for the rest: device 64 with only
    // chkBit0 ticked gives 65.
    const uint32_t value = shownValue();
    driver.WriteTableInt(kTable, kRow, FField, static_cast<int>(value));
    // FReadValue keeps the value from before the write. Later merges still come out right, because
    // they replace its masked bits with the boxes.
    edtValue->setText(QString::number(value));
}

TfmMinimizeEF::TfmMinimizeEF(QWidget* owner) : TBitFieldPage(owner, 28, N_("Значение Т17 П28:"), kMinimizeBoxes)
{
    setObjectName("fmMinimizeEF");
    setWindowTitle("Минимизация ЭФ");
    // The check boxes do not exist yet at this point, which is why buildBoxes translates their
    // captions itself.
    TranslatePage();
}

TfmPrintCheckAttributeParams::TfmPrintCheckAttributeParams(QWidget* owner)
    : TBitFieldPage(owner, 12, N_("Значение Т17 П12:"), kAttributeBoxes)
{
    setObjectName("fmPrintCheckAttributeParams");
    setWindowTitle("Печать реквизитов");
    TranslatePage();
}
