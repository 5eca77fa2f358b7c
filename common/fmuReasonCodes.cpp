/*
 * Lets the operator edit a 32-bit mask of reason codes as a column of check boxes, one for each
 * row of a fixed table. The bit number stored as each box's tag links everything: SetCode spreads
 * a mask over the boxes, GetCode collects it again, and EditCodeText wraps both around a modal run
 * to edit a text field. The constructor has to build, translate, wrap and only then load saved
 * states, while the destructor saves them; plain mode skips translation and storage. Wheel events
 * over the scroll area are routed to the dialog's own handler.
 */
#include "fmuReasonCodes.h"

#include "LangTranslate.h"
#include "Registry.h"
#include "StringUtils.h"
#include "TextFormat.h"
#include "untUtil.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <QWheelEvent>

// The destructor resets this when the object it points to dies, so it does not dangle; destroying
// another instance leaves it alone.
TfmReasonCodes* fmReasonCodes = nullptr;

namespace {

// Loading in the constructor and saving in the destructor both use this key, so a change here
// loses sight of the states saved before.
const char* const kParamsKey = "\\SOFTWARE\\Vellumark\\Tests\\Tallyx\\A4\\Param";

// Bit is the number in the caption minus one, and the bits are not contiguous: after 21 comes 31,
// so the last row has index 22 but bit 31. Look rows up by Bit, not by index. The ". " after the
// number has to stay, because RowText cuts the caption there.
const TReasonCodeRow kRows[] = {
    {0, N_("1. Замена фискального накопителя")},
    {1, N_("2. Замена оператора фискальных данных")},
    {2, N_("3. Изменение наименования пользователя контрольно-кассовой техники")},
    {3, N_("4. Изменение адреса и (или) места установки (применения) контрольно-кассовой техники")},
    {4, N_("5. Перевод ККТ из автономного режима в режим передачи данных")},
    {5, N_("6. Перевод ККТ из режима передачи данных в автономный режим")},
    {6, N_("7. Изменение версии модели ККТ")},
    {7, N_("8. Изменение перечня систем налогообложения, применяемых при осуществлении расчетов")},
    {8, N_("9. Изменение номера автоматического устройства для расчетов, в составе которого применяется ККТ")},
    {9, N_("10. Перевод ККТ из автоматического режима в неавтоматический режим (осуществление расчетов кассиром)")},
    {10, N_("11. Перевод ККТ из неавтоматического режима (осуществление расчетов кассиром) в автоматический режим")},
    {11, N_("12. Перевод ККТ из режима, не позволяющего формировать БСО, в режим, позволяющий формировать БСО")},
    {12, N_("13. Перевод ККТ из режима, позволяющего формировать БСО, в режим, не позволяющий формировать БСО")},
    {13, N_("14. Перевод ККТ из режима расчетов в сети Интернет (позволяющего не печатать кассовый чек и БСО) в режим, "
            "позволяющий печатать кассовый чек и БСО")},
    {14, N_("15. Перевод ККТ из режима, позволяющего печатать кассовый чек и БСО, в режим расчетов в сети Интернет "
            "(позволяющего не печатать кассовый чек и БСО)")},
    {15, N_("16. Перевод ККТ из режима, позволяющего оказывать услуги платежного агента (субагента) или банковского "
            "платежного агента, в режим, не позволяющий оказывать услуги платежного агента (субагента) или банковского "
            "платежного агента")},
    {16, N_("17. Перевод ККТ из режима, не позволяющего оказывать услуги платежного агента (субагента) или банковского "
            "платежного агента в режим, позволяющий оказывать услуги платежного агента (субагента) или банковского "
            "платежного агента")},
    {17, N_("18. Перевод ККТ из режима, позволяющего применять ККТ при приеме ставок и выплате денежных средств в виде "
            "выигрыша при осуществлении деятельности по проведению азартных игр, в режим, не позволяющий применять ККТ "
            "при приеме ставок и выплате денежных средств в виде выигрыша при осуществлении деятельности по проведению "
            "азартных игр")},
    {18,
     N_("19. Перевод ККТ из режима, не позволяющего применять ККТ при приеме ставок и выплате денежных средств в виде "
        "выигрыша при осуществлении деятельности по проведению азартных игр, в режим, позволяющий применять ККТ при "
        "приеме ставок и выплате денежных средств в виде выигрыша при осуществлении деятельности по проведению "
        "азартных игр")},
    {19,
     N_("20. Перевод ККТ из режима, позволяющего применять ККТ при приеме денежных средств при реализации лотерейных "
        "билетов, электронных лотерейных билетов, приеме лотерейных ставок и выплате денежных средств в виде выигрыша "
        "при осуществлении деятельности по проведению лотерей, в режим, не позволяющий применять ККТ при приеме "
        "денежных средств при реализации лотерейных билетов, электронных лотерейных билетов, приеме лотерейных ставок "
        "и выплате денежных средств в виде выигрыша при осуществлении деятельности по проведению лотерей")},
    {20,
     N_("21. Перевод ККТ из режима, не позволяющего применять ККТ при приеме денежных средств при реализации "
        "лотерейных билетов, электронных лотерейных билетов, приеме лотерейных ставок и выплате денежных средств в "
        "виде выигрыша при осуществлении деятельности по проведению лотерей, в режим, позволяющий применять ККТ при "
        "приеме денежных средств при реализации лотерейных билетов, электронных лотерейных билетов, приеме лотерейных "
        "ставок и выплате денежных средств в виде выигрыша при осуществлении деятельности по проведению лотерей")},
    {21, N_("22. Изменение версии ФФД")},
    {31, N_("32. Иные причины")},
};
constexpr int kRowCount = sizeof(kRows) / sizeof(kRows[0]);
// From chk13 on the captions wrap.

uint32_t SetBit32(uint32_t value, int n) { return value | (uint32_t{1} << (n & 31)); }
// The mask on n keeps the shift within 0..31, since shifting a 32-bit value by 32 or more is
// undefined. Bit 33 would therefore test bit 1.
bool TestBit32(uint32_t value, int n) { return (value >> (n & 31)) & 1u; }

} // namespace

// A null count is accepted. The rows are static, so the caller must not free them.
const TReasonCodeRow* ReasonCodeRows(int* count)
{
    if (count)
        *count = kRowCount;
    return kRows;
}

namespace {

// The caption of a bit's row (translated, or as written) without its leading number, period
// and blank.
std::string RowText(int bit, bool translated)
{
    for (const auto& row : kRows) {
        if (row.Bit != bit)
            continue;
        const std::string caption = translated ? GetRes(row.Caption) : std::string(row.Caption);
        // Only the first ". " is cut: in "10. Text" the period is at 2 and the result starts at 4.
        // A translation without that mark comes back whole.
        const size_t dot = caption.find(". ");
        return dot == std::string::npos ? caption : caption.substr(dot + 2);
    }
    return {};
}

} // namespace

std::string ReasonCodeExText(int bit) { return RowText(bit, false); }

std::string ReasonCodeExCaption(int bit) { return RowText(bit, true); }

TfmReasonCodes::TfmReasonCodes(QWidget* parent, TMode mode) : TBaseForm(parent), FMode(mode)
{
    setObjectName("fmReasonCodes");
    setWindowTitle("Коды причин изменения сведений о ККТ");
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // WrapCaptions measures against this minimum, so it must be set before that call. It also
    // raises the 730 asked for below to 736.
    setMinimumWidth(736);
    resize(730, 519);

    scrlbx = new QScrollArea(this);
    scrlbx->setObjectName("scrlbx");
    scrlbx->setFrameShape(QFrame::NoFrame);
    scrlbx->setWidgetResizable(true);
    scrlbx->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Created without a parent because setWidget below hands it to the scroll area. Its layout is
    // filled before that, so the area takes over finished contents.
    FBoxes = new QWidget;
    FBoxes->setObjectName("scrlbxContents");
    auto* boxes = new QVBoxLayout(FBoxes);
    for (int i = 0; i < kRowCount; ++i) {
        auto* box = new QCheckBox(QString::fromUtf8(kRows[i].Caption), FBoxes);
        box->setObjectName(QString("chk%1").arg(i));
        // The tag is the mask bit while the object name uses the row index: the last box is
        // "chk22" with tag 31. GetCode and FindCheckBox rely on the tag.
        SetControlTag(box, kRows[i].Bit);
        boxes->addWidget(box);
    }
    boxes->addStretch();
    scrlbx->setWidget(FBoxes);
    // The viewport receives the wheel events over the check boxes first; the filter lets the
    // dialog take them before the scroll area does.
    scrlbx->viewport()->installEventFilter(this);

    pnlBotton = new QWidget(this);
    pnlBotton->setObjectName("pnlBotton");
    pnlBotton->setFixedHeight(41);
    auto* bottom = new QHBoxLayout(pnlBotton);
    bottom->addStretch();
    btnOk = new QPushButton("OK", pnlBotton);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    bottom->addWidget(btnOk);
    // EditCodeText takes over the new mask only when exec returns Accepted, which is what this
    // produces.
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(scrlbx, 1);
    layout->addWidget(pnlBotton);

    if (FMode == TMode::Persistent)
        TranslateComponent(this);
    // Wrapping comes after translation because it has to measure the final texts, and because the
    // line breaks it inserts would alter the captions to be translated.
    WrapCaptions();
    if (FMode == TMode::Persistent) {
        // Loading comes last, when the form and its boxes already have the names and tags that
        // identify them. If the key does not open, the boxes stay unchecked.
        TRegistry registry;
        if (registry.OpenKeyReadOnly(kParamsKey))
            LoadControlParams(objectName(), this, registry);
    }
}

void TfmReasonCodes::WrapCaptions()
{
    // A check box does not wrap its text: a caption wider than the dialog's minimum width is
    // broken into lines by hand, at word boundaries.
    const QMargins margins = FBoxes->layout()->contentsMargins();
    QStyle* style = FBoxes->style();
    // The width left for text once everything beside it is taken off. With margins of 9, a scroll
    // bar of 16, an indicator of 13 and a spacing of 6, it is 736 - 18 - 16 - 13 - 6 - 8 = 675
    // pixels.
    const int available =
        minimumWidth() - margins.left() - margins.right() - style->pixelMetric(QStyle::PM_ScrollBarExtent) -
        style->pixelMetric(QStyle::PM_IndicatorWidth) - style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing) - 8;
    for (QObject* child : FBoxes->children()) {
        auto* box = qobject_cast<QCheckBox*>(child);
        if (!box)
            continue;
        const QFontMetrics metrics = box->fontMetrics();
        QStringList lines;
        QString line;
        // Words are added to the line until the next one would not fit. Only blanks split the
        // text, so a break already present would stay inside a word; this is meant to run once, on
        // unbroken captions.
        for (const QString& word : box->text().split(' ', Qt::SkipEmptyParts)) {
            const QString longer = line.isEmpty() ? word : line + ' ' + word;
            // The check for an empty line lets a single word wider than the limit stand on its own
            // line instead of pushing an empty line before it.
            if (!line.isEmpty() && metrics.horizontalAdvance(longer) > available) {
                lines << line;
                line = word;
            } else {
                line = longer;
            }
        }
        // The loop stores a line only when the next word overflows it, so the last one is still
        // pending here.
        lines << line;
        box->setText(lines.join('\n'));
    }
}

TfmReasonCodes::~TfmReasonCodes()
{
    if (fmReasonCodes == this)
        fmReasonCodes = nullptr;
    // A plain form leaves the stored states of the persistent one untouched.
    if (FMode != TMode::Persistent)
        return;
    // The child widgets are still alive here, as the base class destroys them later, so their
    // states can be read. An exception leaving a destructor would end the program, hence the catch
    // of everything.
    try {
        TRegistry registry;
        if (registry.OpenKey(kParamsKey, true))
            SaveControlParams(objectName(), this, registry);
    } catch (...) {
        // Settings that cannot be written are not worth a failure on exit.
    }
}

// Builds the mask from the checked boxes alone, so bits 22 to 30, which have no row, are zero in
// the result. Bits 0 and 31 checked give 0x80000001, or 2147483649.
uint32_t TfmReasonCodes::GetCode() const
{
    uint32_t result = 0;
    for (QObject* child : FBoxes->children()) {
        auto* box = qobject_cast<QCheckBox*>(child);
        if (box && box->isChecked())
            result = SetBit32(result, ControlTag(box));
    }
    return result;
}

// Sets or clears every box, so nothing of the earlier selection remains. Bits without a box are
// dropped: 4194305 (bits 22 and 0) reads back from GetCode as 1.
void TfmReasonCodes::SetCode(uint32_t value)
{
    for (int i = 0; i < 32; ++i)
        if (QCheckBox* box = FindCheckBox(i))
            box->setChecked(TestBit32(value, i));
}

// Expects a bit number, not a row index, and returns nullptr for a bit without a row, which
// callers have to check.
QCheckBox* TfmReasonCodes::FindCheckBox(int tag) const
{
    for (QObject* child : FBoxes->children()) {
        auto* box = qobject_cast<QCheckBox*>(child);
        if (box && ControlTag(box) == tag)
            return box;
    }
    return nullptr;
}

bool TfmReasonCodes::EditCodeText(QString& text)
{
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok)
        throw EConvertError(Format(GetRes("\"%s\" не является целым числом"), {text.toStdString()}));
    // Going through the unsigned type makes negative input well defined: "-1" becomes all ones and
    // checks every box, and OK then returns 2151677951, because bits 22 to 30 have no box.
    SetCode(static_cast<uint32_t>(static_cast<qulonglong>(value) & 0xFFFFFFFFu));
    // On any other way out the caller's text is left as it was.
    if (exec() != QDialog::Accepted)
        return false;
    text = QString::number(GetCode());
    return true;
}

void TfmReasonCodes::wheelEvent(QWheelEvent* event)
{
    QScrollBar* bar =
        (event->modifiers() & Qt::ShiftModifier) ? scrlbx->horizontalScrollBar() : scrlbx->verticalScrollBar();
    // A positive delta means the wheel was turned away from the user, which must lower the bar's
    // value, hence the subtraction. The bar limits the value to its range, so no check is needed
    // at the ends.
    bar->setValue(bar->value() - event->angleDelta().y());
    event->accept();
}

bool TfmReasonCodes::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == scrlbx->viewport() && event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent*>(event));
        // Returning true keeps the event from the viewport; all other events go on to the base
        // class.
        return true;
    }
    return TBaseForm::eventFilter(watched, event);
}
