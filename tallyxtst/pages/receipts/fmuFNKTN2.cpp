/*
 * Lets an operator run the driver's marking-code commands by hand: the code and its item data are
 * entered at the top, buttons call the driver, and the answers appear as text in memResult. The
 * builders create the controls and attach the click handlers, which copy fields into driver
 * properties, run the command and read the answer back from the same driver object. Those
 * properties are shared by the commands, so a handler sets its inputs just before the call and
 * reads the outputs right after it. The functions ahead of the page class turn numeric answers
 * into display text.
 */
#include "fmuFNKTN2.h"

#include "BinUtils.h"
#include "LangTranslate.h"
#include "PageConvert.h"
#include "PageWidgets.h"
#include "ReceiptCodes.h"
#include "ReportText.h"
#include "fmuFNKTN.h"
#include "fmuNotificationRead.h"
#include "gs1_parser.h"
#include "untDriver.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

#include <map>

namespace {

// Spelling under which the unprintable 0x1D appears in the memo. The key and paste handlers write
// it and SetBarcode turns it back into one character, so typing, pasting and sending must agree on
// this constant.
const QString kGSMark = QStringLiteral("<0x1D>");
// Laid out as GS1 elements: 01 with a 14-digit GTIN, 21 with a serial, then 91 and 92. The serial
// has no fixed length, so a separator has to end it before 91 can be recognised.
const char kSampleCode[] = "010460701234567821ABC1234<0x1D>91EE06<0x1D>92dGVzdHNpZ25hdHVyZQ==";

// The row order is part of the logic: UpdateForm and btnFNCheckItemBarcodeClick work with row
// numbers, not captions. Rows 0 to 5 are statuses 1 to 6 and row 6 is status 255, so adding or
// moving a row means changing both methods.
const char* const kItemStatuses[] = {
    N_("1. Штучный товар, реализован"),         N_("2. Мерный товар, в стадии реализации"),
    N_("3. Штучный товар, возвращен"),          N_("4. Часть товара, возвращена"),
    N_("5. Штучный товар, в стадии реаизации"), N_("6. Мерный товар, реализован"),
    N_("255. Статус товара не изменился"),
};

// A text of a code table, "неизвестное значение" for any other code.
QString codeText(const std::map<int, const char*>& table, int value, const char* other = N_("неизвестное значение"))
{
    // A lookup with find leaves the const table alone and lets an unlisted code fall back to the
    // caller's wording. GetResText is applied to the chosen text only, whichever of the two it is.
    auto it = table.find(value);
    return GetResText(it == table.end() ? other : it->second);
}

// The two leading spaces indent the text below the line with the numeric value, which the callers
// print first.
QString quoted(const char* text) { return "  \"" + GetResText(text) + "\""; }

QString CheckItemLocalErrorToStr(int value)
{
    // The braces build a temporary map that lives until codeText returns. That is long enough,
    // because the result is a QString and keeps no reference to the table.
    return codeText({{0, N_("КМ проверен в ФН")},
                     {1, N_("КМ данного типа не подлежит проверке в ФН")},
                     {2, N_("ФН не содержит ключ проверки кода проверки этого КМ")},
                     {3, N_("Проверка невозможна, так как отсутствуют теги 91 и / или 92 или их формат неверный")},
                     {4, N_("Внутренняя ошибка в ФН при проверке этого КМ")}},
                    value);
}

// Serves the driver's MarkingType2, printed with the local check. MarkingTypeToStr below serves
// MarkingType, a different numbering, so the two tables can't be exchanged.
QString MarkingTypeToStr2(int value)
{
    return codeText({{0, N_("Тип КМ не идентифицирован")},
                     {1, N_("Короткий КМ")},
                     {2, N_("КМ со значением кода проверки длиной 88 символов, подлежащим проверке в ФН")},
                     {3, N_("КМ со значением кода проверки длиной 44 символа, не подлежащим проверке в ФН")},
                     {4, N_("КМ со значением кода проверки длиной 44 символа, подлежащим проверке в ФН")},
                     {5, N_("КМ со значением кода проверки длиной 4 символа, не подлежащим проверке в ФН")},
                     {255, N_("КМ не подлежит проверке")}},
                    value);
}

QString KMServerErrorCodeToStr(int value)
{
    // An unlisted code takes the third argument instead of the default wording. AddResultLines
    // prints the number in front of this text, so a code such as 32 can still be told from the
    // line.
    return codeText(
        {{0, N_("Ошибок нет")}, {255, N_("Сервер не ответил в течение таймаута или онлайн-проверка не выполнялась")}},
        value, "");
}

QString ReasonErrorToStr(int value)
{
    // Applies to the checking status only when the server error code is 32; see AddResultLines.
    // There is no entry for 6, which therefore gets the default text like any other unlisted code.
    return codeText({{1, N_("Неверный фискальный признак")},
                     {2, N_("Неверный формат ответа")},
                     {3, N_("Неверный номер запроса в ответе")},
                     {4, N_("Неверный номер ФН")},
                     {5, N_("Неверный CRC блока данных")},
                     {7, N_("Неверная длина ответа")}},
                    value);
}

QString MarkingTypeexToStr(int value)
{
    // Subtype text that MarkingTypeToStr appends after the colon for GS1 Data Matrix codes; other
    // marking types don't use it.
    return codeText({{0, N_("КМ-88")},
                     {1, N_("Симметричный")},
                     {2, N_("Табачный")},
                     {3, N_("КМ-44")},
                     {255, N_("GS-1 без маркировки")}},
                    value, "");
}

QString MCCheckStatusToStr(int value)
{
    return codeText({{0, N_("работа с КМ временно заблокирована")},
                     {1, N_("нет КМ на проверке")},
                     {2, N_("передан КМ в команде B1h")},
                     {3, N_("сформирован запрос о статусе КМ в команде B5h")},
                     {4, N_("получен ответ на запрос о статусе КМ в команде B6h")}},
                    value);
}

QString MCNotificationStatusToStr(int value)
{
    return codeText(
        {{0, N_("уведомление о реализации не формируется")}, {1, N_("начато формирование уведомления о реализации")}},
        value);
}

QString MCStorageSizeToStr(int value)
{
    return codeText(
        {{0, N_("менее чем 50%")}, {1, N_("от 50 до 80%")}, {2, N_("от 80 до 90%")}, {3, N_("более чем 90%")}}, value);
}

QString MessageStateToStr(int value)
{
    return codeText({{0, N_("нет активного обмена")},
                     {1, N_("начато чтение уведомления")},
                     {2, N_("ожидание квитанции на уведомление")}},
                    value);
}

QString num(int value) { return QString::number(value); }

} // namespace

// Decodes two bits: bit 0 says whether the check could be made at all, bit 1 whether its outcome
// was positive. The text has one or two lines, without a line break at the end.
QString CheckItemLocalResultToStr(int value)
{
    QString text = quoted(TestBit(value, 0) ? N_("код маркировки проверен фискальным накопителем с использованием "
                                                 "ключа проверки КП")
                                            : N_("код маркировки не может быть проверен фискальным накопителем с "
                                                 "использованием ключа проверки КП"));
    // A negative verdict is written only when bit 0 says that a check took place. So 3 gives
    // "checked" and "positive", 1 gives "checked" and "negative", and 0 gives the single line that
    // the code can't be checked.
    if (TestBit(value, 1))
        text += "\n" + quoted(N_("результат проверки КП КМ фискальным накопителем с использованием ключа проверки КП "
                                 "положительный"));
    else if (TestBit(value, 0))
        text += "\n" + quoted(N_("результат проверки КП КМ фискальным накопителем с использованием ключа проверки КП "
                                 "отрицательный"));
    return text;
}

QString KMServerCheckingStatusToStr(int value)
{
    // The first index is the bit number; the second is 0 for the text of a set bit and 1 for the
    // text of a clear one. A new bit needs its row here and a higher limit in the loop below.
    static const char* const kBits[5][2] = {
        {N_("код маркировки проверен"), N_("код маркировки не был проверен ФН и (или) ОИСМ")},
        {N_("результат проверки КП КМ положительный"),
         N_("результат проверки КП КМ отрицательный или код маркировки не был проверен")},
        {N_("проверка статуса ОИСМ выполнена"), N_("сведения о статусе товара от ОИСМ не получены")},
        {N_("от ОИСМ получены сведения, что планируемый статус товара корректен"),
         N_("от ОИСМ получены сведения, что планируемый статус товара некорректен или сведения о статусе товара от "
            "ОИСМ не получены")},
        {N_("результат проверки КП КМ сформирован ККТ, работающей в автономном режиме"),
         N_("результат проверки КП КМ и статуса товара сформирован ККТ, работающей в режиме передачи данных")},
    };
    QStringList lines;
    for (int bit = 0; bit < 5; ++bit)
        lines << quoted(kBits[bit][TestBit(value, bit) ? 0 : 1]);
    return lines.join("\n");
}

QString MarkingTypeToStr(int markingType, int markingTypeEx)
{
    // Built once, on the first call, and reused, unlike the small tables above that are made anew
    // at each lookup.
    static const std::map<int, const char*> kTypes = {
        {0, N_("Нераспознанный код")},
        {17485, N_("Код GS1 Data Matrix")},
        {17672, N_("Код EAN-8, UPC-E")},
        {17677, N_("Код EAN-13, UPC-A")},
        {18702, N_("Код ITF-14")},
        {20232, N_("ОСУ EAN-8")},
        {20237, N_("ОСУ EAN-13")},
        {20238, N_("ОСУ GTIN ITF14")},
        {21062, N_("Код мехового изделия")},
        {50452, N_("Код EGAIS 2.0 PDF14")},
        {50462, N_("Код EGAIS 3.0 Data Matrix")},
    };
    QString text = codeText(kTypes, markingType, N_("Неизвестный тип"));
    // markingTypeEx is looked at for this one type only, so for other types the caller may pass
    // whatever the driver currently holds.
    if (markingType == kMarkingGS1DataMatrix)
        text += ": " + MarkingTypeexToStr(markingTypeEx);
    return text;
}

void TBarcodeMemo::keyPressEvent(QKeyEvent* event)
{
    // Compares the text the key press produces rather than a key code, so a keyboard-style scanner
    // that sends the separator as a character is handled like a key combination. Returning here
    // keeps the raw character out of the memo.
    if (event->text() == QString(QChar(0x1D))) {
        textCursor().insertText(kGSMark);
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// Handles pasted and dropped data. Anything without text or without a separator goes to the base
// class unchanged; only text that contains 0x1D is rewritten.
void TBarcodeMemo::insertFromMimeData(const QMimeData* source)
{
    if (!source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QString text = source->text();
    if (!text.contains(QChar(0x1D))) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    // Works on a copy of the text. This has to be finished before the clipboard is touched,
    // because setting new clipboard contents may destroy the object that source points to.
    text.replace(QChar(0x1D), kGSMark);
    // A paste leaves the shown form on the clipboard too.
    QClipboard* clipboard = QGuiApplication::clipboard();
    // A drop arrives with mime data of its own, so the comparison leaves the clipboard alone in
    // that case. After setText source must not be used again; the insertion below needs only the
    // local copy.
    if (source == clipboard->mimeData())
        clipboard->setText(text);
    // Inserting through the cursor replaces a selection, as a normal paste does, and keeps the
    // step undoable.
    textCursor().insertText(text);
}

TfmFNKTN2::TfmFNKTN2(QWidget* owner) : TPage(owner)
{
    setObjectName("fmFNKTN2");
    setWindowTitle("КТ 2");
    auto* layout = new QVBoxLayout(this);
    QWidget* panel = nullptr;
    QScrollArea* scroll = CreateParamsScroll(this, panel);
    // The column layout has to be on the panel before the builders run: they fetch it with
    // parent->layout() and use it without a null check. Their call order is the order of the
    // blocks on the page.
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 4, 0);
    BuildCode(panel);
    BuildParams(panel);
    BuildButtons(panel);
    column->addStretch(1);
    layout->addWidget(scroll, 3);
    // Created after the buttons whose handlers write to it. That works because the handlers reach
    // it through this at the time of a click, not when they are built.
    memResult = CreateReportMemo(this, "memResult");
    layout->addWidget(memResult, 1);

    // Connected only after the builders have created the controls and set their first values, so
    // filling the status list doesn't run UpdateForm on a half-built page. The explicit call at
    // the end sets the starting state instead.
    connect(cbItemStatus, &QComboBox::currentIndexChanged, this, [this] { UpdateForm(); });
    connect(chkDivisionalQuantity, &QCheckBox::toggled, this, [this] { UpdateForm(); });
    connect(chkOSUSign, &QCheckBox::toggled, this, [this] { UpdateForm(); });
    TranslatePage();
    UpdateForm();
}

void TfmFNKTN2::BuildCode(QWidget* parent)
{
    auto* label = new QLabel("Данные штрихкода. Символ 0x1D следует записать как <0x1D>. При вставке в поле ввода "
                             "заменяется автоматически",
                             parent);
    label->setObjectName("lblBarcode");
    label->setWordWrap(true);
    memBarcode = new TBarcodeMemo(parent);
    memBarcode->setObjectName("memBarcode");
    memBarcode->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    memBarcode->setTabChangesFocus(true);
    memBarcode->setPlainText(kSampleCode);
    memBarcode->setFixedHeight(memBarcode->fontMetrics().lineSpacing() * 3 + 10);
    label->setBuddy(memBarcode);
    // The two radio buttons share a parent of their own, which is what makes Qt treat them as one
    // exclusive pair.
    auto* modes = new QWidget(parent);
    modes->setObjectName("pnlModes");
    auto* row = new QHBoxLayout(modes);
    row->setContentsMargins(0, 0, 0, 0);
    rbASCII = new QRadioButton("Интерпретировать как ASCII", modes);
    rbASCII->setObjectName("rbASCII");
    rbASCII->setChecked(true);
    rbHEX = new QRadioButton("Интерпретировать как HEX", modes);
    rbHEX->setObjectName("rbHEX");
    row->addWidget(rbASCII);
    row->addWidget(rbHEX);
    row->addStretch(1);
    // The cast relies on the constructor having given the panel a QVBoxLayout; another layout type
    // there would make it invalid.
    auto* column = static_cast<QVBoxLayout*>(parent->layout());
    column->addWidget(label);
    column->addWidget(memBarcode);
    column->addWidget(modes);
}

void TfmFNKTN2::BuildParams(QWidget* parent)
{
    auto* fields = new QWidget(parent);
    fields->setObjectName("pnlFields");
    auto* form = new QFormLayout(fields);
    form->setContentsMargins(0, 0, 0, 0);
    cbItemStatus = AddRow(fields, "Статус товара:", "cbItemStatus", CreateCombo(fields, 16));
    cbItemStatus->setToolTip("ItemStatus");
    for (const char* text : kItemStatuses)
        cbItemStatus->addItem(QString::fromUtf8(text));
    // A combo box selects its first row by itself when items are added. Row -1 takes that back, so
    // no status is chosen at first, the measure fields start disabled and a check sends status 0.
    cbItemStatus->setCurrentIndex(-1);
    cbMeasureUnit = AddRow(fields, "Мера количества:", "cbMeasureUnit", CreateCombo(fields, 16));
    cbMeasureUnit->setToolTip("MeasureUnit");
    // Filled from code rows, so the unit is read back with SelectedCode and not from the row
    // number.
    FillCodeCombo(cbMeasureUnit, kMeasureUnits);
    edtQuantity = AddRow(fields, "Количество:", "edtQuantity", CreateEdit(fields, "1", 25));
    edtQuantity->setToolTip("Quantity");
    chkDivisionalQuantity =
        AddRow(fields, "", "chkDivisionalQuantity", new QCheckBox("Дробное кол-во (ФФД 1.2):", fields));
    chkDivisionalQuantity->setToolTip("DivisionalQuantity");
    edtNumerator = AddRow(fields, "Числитель:", "edtNumerator", CreateEdit(fields, "1", 25));
    edtNumerator->setToolTip("Numerator");
    edtDenominator = AddRow(fields, "Знаменатель:", "edtDenominator", CreateEdit(fields, "1", 25));
    edtDenominator->setToolTip("Denominator");
    chkOSUSign = AddRow(fields, "", "chkOSUSign", new QCheckBox("Признак ОСУ", fields));
    chkOSUSign->setToolTip("MCOSUSign");
    chkSeparateKT = AddRow(fields, "", "chkSeparateKT", new QCheckBox("Выделять КТ из КМ", fields));
    // This field and edtCheckSum hold the input for the confirmation command.
    // btnReadNotificationClick fills both after a successful read, and they can also be typed by
    // hand.
    edtNotificationNumber = AddRow(fields, "№", "edtNotificationNumber", CreateEdit(fields, "1", 25));
    edtNotificationNumber->setToolTip("NotificationNumber");
    edtCheckSum = AddRow(fields, "CRC", "edtCheckSum", CreateEdit(fields, "1", 25));
    edtCheckSum->setToolTip("CheckSum");
    auto* note = new QLabel("Выгрузка уведомлений на закладке \"Архив ФН\"", fields);
    note->setObjectName("lblNotificationsNote");
    form->addRow(note);
    parent->layout()->addWidget(fields);
}

void TfmFNKTN2::BuildButtons(QWidget* parent)
{
    auto* buttons = new QWidget(parent);
    buttons->setObjectName("pnlButtons");
    // Makes a button for a driver command without input from the page. A click clears the memo,
    // runs the method, hands its result to Check and only then calls report, which reads the
    // answer from the driver. The inner handler captures method and report by value, since the
    // locals of BuildButtons are gone when the click comes.
    auto simple = [this, buttons](const char* name, const char* caption, const char* hint, int (TVmTallyx::*method)(),
                                  std::function<void()> report = {}) {
        return AddDriverButton(buttons, name, caption, hint, [this, method, report] {
            memResult->clear();
            Check((Driver().*method)());
            if (report)
                report();
        });
    };
    btnFNSendItemBarcode = AddDriverButton(buttons, "btnFNSendItemBarcode", "Передать и распознать КТ",
                                           "FNSendItemBarcode", [this] { btnFNSendItemBarcodeClick(); });
    btnFNCheckItemBarcode = AddDriverButton(buttons, "btnFNCheckItemBarcode", "Проверить код маркировки",
                                            "FNCheckItemBarcode", [this] { btnFNCheckItemBarcodeClick(); });
    // Shared by accept and decline: both commands leave their outcome in KMServerCheckingStatus,
    // which is shown as a number and then as its five bit texts.
    auto savedResult = [this] {
        const int status = Driver().KMServerCheckingStatus();
        AddLines(
            {GetResText("Сохраненный результат проверки КМ: ") + num(status), KMServerCheckingStatusToStr(status)});
    };
    btnFNAcceptMakringCode = simple("btnFNAcceptMakringCode", N_("Принять КМ"), "FNAcceptMakringCode",
                                    &TVmTallyx::FNAcceptMakringCode, savedResult);
    btnFNDeclineMarkingCode = simple("btnFNDeclineMarkingCode", N_("Отвергнуть КМ"), "FNDeclineMarkingCode",
                                     &TVmTallyx::FNDeclineMarkingCode, savedResult);
    btnFNGetKMServerExchangeStatus =
        simple("btnFNGetKMServerExchangeStatus", N_("Получить сост. передачи увед."), "FNGetKMServerExchangeStatus",
               &TVmTallyx::FNGetKMServerExchangeStatus, [this] {
                   TDriver& d = Driver();
                   // The date and the time are added into one value for FormatDateTime. A sum of
                   // exactly 0 is taken to mean that no notification is waiting, and the line then
                   // says that all of them have been acknowledged.
                   const double when = d.Date() + d.Time();
                   AddLines({GetResText("Состояние передачи уведомлений   : ") + num(d.MessageState()) + ", " +
                                 MessageStateToStr(d.MessageState()),
                             GetResText("Количество уведомлений в очереди : ") + num(d.MessageCount()),
                             GetResText("Номер текущего уведомления       : ") + num(d.MessageNumber()),
                             GetResText("Дата и время текущего уведомления: ") +
                                 (when != 0 ? QString::fromStdString(FormatDateTime(when, SystemReportFormats()))
                                            : GetResText("на все уведомления получена квитанция")),
                             GetResText("Заполн. обл. хранения уведомлений  : ") + num(d.FreeMemorySize()) + "%"});
               });
    btnFNGetMarkingCodeWorkStatus =
        simple("btnFNGetMarkingCodeWorkStatus", N_("Запрос статуса по работе с КМ"), "FNGetMarkingCodeWorkStatus",
               &TVmTallyx::FNGetMarkingCodeWorkStatus, [this] {
                   TDriver& d = Driver();
                   AddLines({GetResText("Состояние проверки КМ               : ") + num(d.MCCheckStatus()) + ", " +
                                 MCCheckStatusToStr(d.MCCheckStatus()),
                             GetResText("Сост. по форм. уведомления          : ") + num(d.MCNotificationStatus()) +
                                 ", " + MCNotificationStatusToStr(d.MCNotificationStatus()),
                             GetResText("Флаги разрешения команд работы с КМ : ") + num(d.MCCommandFlags()),
                             GetResText("Кол-во сохр. результатов проверки КМ: ") + num(d.MCCheckResultSavedCount()),
                             GetResText("Кол-во КМ, вкл. в уведомление о реализации: ") + num(d.MCRealizationCount()),
                             GetResText("Заполнение области хранения уведомлений   : ") + num(d.MCStorageSize()) +
                                 ", " + MCStorageSizeToStr(d.MCStorageSize()),
                             GetResText("Количество уведомлений в очереди: ") + num(d.MessageCount())});
               });
    btnFNMarkingClearBuffer = simple("btnFNMarkingClearBuffer", N_("Очистить рез-ты проверок КМ"),
                                     "FNMarkingClearBuffer", &TVmTallyx::FNMarkingClearBuffer);
    btnFNBeginReadNotifications =
        simple("btnFNBeginReadNotifications", N_("Начать чтение уведомлений"), "FNBeginReadNotifications",
               &TVmTallyx::FNBeginReadNotifications, [this] {
                   TDriver& d = Driver();
                   AddLines({GetResText("Количество уведомлений    : ") + num(d.NotificationCount()),
                             GetResText("Номер первого уведомления : ") + num(d.NotificationNumber()),
                             GetResText("Размер первого уведомления: ") + num(d.NotificationSize())});
               });
    // One click fetches one block and shows it as hex with its offset. btnReadNotification goes
    // through ReadNotification instead and shows the whole data together with its CRC.
    btnFNReadNotificationBlock =
        simple("btnFNReadNotificationBlock", N_("Прочитать блок уведомления"), "FNReadNotificationBlock",
               &TVmTallyx::FNReadNotificationBlock, [this] {
                   TDriver& d = Driver();
                   AddLines({GetResText("Номер текущего уведомления   : ") + num(d.NotificationNumber()),
                             GetResText("Смещение текущего уведомления: ") + num(d.DataOffset()),
                             GetResText("Размер текущего уведомления  : ") + num(d.NotificationSize()),
                             GetResText("Блок данных                  : ") + "\n" +
                                 QString::fromStdString(StrToHex(d.DataBlock()))});
               });
    btnReadNotification = AddDriverButton(buttons, "btnReadNotification", "Прочитать уведомление", "",
                                          [this] { btnReadNotificationClick(); });
    btnFNConfirmNotificationRead = AddDriverButton(buttons, "btnFNConfirmNotificationRead", "Подтвердить выгрузку",
                                                   "FNConfirmNotificationRead", [this] {
                                                       // The notification read just now stays shown.
                                                       TDriver& d = Driver();
                                                       // Both fields are converted before either property
                                                       // is set, so a conversion that throws can't leave
                                                       // the driver with a new number beside an old
                                                       // checksum.
                                                       const int number = StrToInt(EditText(edtNotificationNumber));
                                                       const int checkSum = StrToInt(EditText(edtCheckSum));
                                                       d.setNotificationNumber(number);
                                                       d.setCheckSum(checkSum);
                                                       Check(d.FNConfirmNotificationRead());
                                                   });
    auto* grid = new QGridLayout(buttons);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(4);
    int index = 0;
    // Visits the direct children in the order of their creation, so the order of the statements
    // above decides the places. With two columns, index 4 lands in row 2, column 0. The grid is
    // created last because this loop, not the button helper, does the placing.
    for (QPushButton* button : buttons->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        grid->addWidget(button, index / 2, index % 2);
        ++index;
    }
    parent->layout()->addWidget(buttons);
}

void TfmFNKTN2::UpdatePage() { UpdateForm(); }

// Recomputes each enabled state from the current selections, so it can be called at any time and
// in any order. It runs at start, when the page is updated, and when the status or one of the two
// driving check boxes changes.
void TfmFNKTN2::UpdateForm()
{
    const int row = cbItemStatus->currentIndex();
    // Rows 1, 3 and 5 are statuses 2, 4 and 6. With row 3 and the fraction box ticked, the unit,
    // numerator and denominator are open and the quantity is closed; without the tick it is the
    // other way round for quantity and fraction.
    const bool measured = row == 1 || row == 3 || row == 5;
    const bool divisional = chkDivisionalQuantity->isChecked();
    cbMeasureUnit->setEnabled(measured);
    edtQuantity->setEnabled(measured && !divisional);
    edtNumerator->setEnabled(measured && divisional);
    edtDenominator->setEnabled(measured && divisional);
    chkSeparateKT->setEnabled(chkOSUSign->isChecked());
    // The option means something only together with the OSU sign, so it is cleared and not just
    // greyed out. The box has no handler connected here, so clearing it doesn't lead back into
    // this method.
    if (!chkOSUSign->isChecked())
        chkSeparateKT->setChecked(false);
}

void TfmFNKTN2::AddLines(const QStringList& lines)
{
    for (const QString& line : lines)
        memResult->appendPlainText(line);
}

// Moves the memo's code into the driver. Both send and check call it before their command, after
// the options that go with the code have been set.
void TfmFNKTN2::SetBarcode()
{
    const QString text = MemoTextWithoutBreaks(memBarcode);
    TDriver& driver = Driver();
    // Hex digits go to the driver as they stand. The visible separator form isn't translated in
    // this mode, so a separator has to be written as the digits 1D.
    if (rbHEX->isChecked()) {
        driver.setBarcodeHex(text.toStdString());
        return;
    }
    QString code = text;
    // Case is ignored, so a hand-typed <0x1d> works too. Each mark of six characters shrinks to
    // one: the sample code's two marks become two 0x1D characters.
    code.replace(QRegularExpression(QRegularExpression::escape(kGSMark), QRegularExpression::CaseInsensitiveOption),
                 QString(QChar(0x1D)));
    driver.setBarCode(code.toStdString());
}

// Appends the outcome of a check in up to three stages: the local check, the server's answer code,
// and the details belonging to that code. reasonLabel comes from the caller because the two
// buttons pad it differently.
void TfmFNKTN2::AddResultLines(const QString& reasonLabel)
{
    TDriver& d = Driver();
    const int local = d.CheckItemLocalResult();
    // -1 stands for "no result" here and for the server code below. Without a local result nothing
    // is printed, not even a server code; without a server code the report ends after the local
    // part.
    if (local == -1)
        return;
    AddLines({GetResText("Статус локальной проверки    : ") + num(local), CheckItemLocalResultToStr(local),
              GetResText("Результат локальной проверки : ") + num(d.CheckItemLocalError()) + ", " +
                  CheckItemLocalErrorToStr(d.CheckItemLocalError()),
              GetResText("Распознанный тип КМ          : ") + num(d.MarkingType2()) + ", " +
                  MarkingTypeToStr2(d.MarkingType2())});
    const int server = d.KMServerErrorCode();
    if (server == -1)
        return;
    AddLines({GetResText("Код ответа ФН на команду онлайн-проверки: ") + num(server) + ", " +
              KMServerErrorCodeToStr(server)});
    const int status = d.KMServerCheckingStatus();
    // The meaning of status depends on the server code. With 0 it is a set of bits, with 32 a
    // reason number, and with other codes it isn't printed. For example status 4 is "status check
    // done" after 0, but "wrong FN number" after 32.
    if (server == 0)
        AddLines({GetResText("Результат проверки КМ        : ") + num(status), KMServerCheckingStatusToStr(status),
                  GetResText("Реквизиты ответа сервера     : ") + QString::fromStdString(d.TLVDataHex())});
    else if (server == 32)
        AddLines({reasonLabel + num(status) + ", " + ReasonErrorToStr(status)});
}

void TfmFNKTN2::btnFNSendItemBarcodeClick()
{
    memResult->setPlainText("");
    TDriver& driver = Driver();
    driver.setMCOSUSign(chkOSUSign->isChecked());
    // Has to come before the GTIN step below, which in ASCII mode reads the converted code back
    // from driver.BarCode() and may then replace it.
    SetBarcode();
    if (chkOSUSign->isChecked() && chkSeparateKT->isChecked()) {
        // In HEX mode the code is the memo's bytes, not a stale BarCode of the driver.
        const std::string code =
            rbHEX->isChecked() ? HexToStr(MemoTextWithoutBreaks(memBarcode).toStdString()) : driver.BarCode();
        std::string gtin;
        // A code that can't be parsed isn't an error here: gtin stays empty and the full code set
        // by SetBarcode is sent. The hex conversion above lies outside the try, so an exception
        // from it would leave the handler.
        try {
            gtin = GetGTIN(code);
        } catch (...) {}
        if (!gtin.empty())
            driver.setBarCode(gtin);
    }
    // On a non-zero result the memo stays empty and the answer properties, which may belong to an
    // earlier command, are not read.
    if (driver.FNSendItemBarcode() != 0)
        return;
    memResult->setPlainText(GetResText("Распознанный тип КТ: ") +
                            MarkingTypeToStr(driver.MarkingType(), driver.MarkingTypeEx()));
    AddResultLines(GetResText("Причина ошибки               : "));
}

// Builds the measure data for a check as one hex string: the unit (2108), the quantity (1023) and,
// for a fraction, the container 1291 with numerator 1293 and denominator 1294. It overwrites the
// driver's tag properties and TLVDataHex, so the caller must store the returned string there
// afterwards.
std::string TfmFNKTN2::MeasuredGoodsTLV()
{
    TDriver& d = Driver();
    std::string tlv;
    // Encodes the tag currently described by the driver's properties and appends it. Each
    // GetTagAsTLV call replaces TLVDataHex, which is why the pieces are collected in a local
    // string.
    auto piece = [&] {
        Check(d.GetTagAsTLV());
        tlv += d.TLVDataHex();
    };
    d.setTagNumber(2108);
    d.setTagType(0);
    // The tag type and the value setter belong together: type 0 goes with TagValueInt, type 11
    // below with TagValueFVLND and type 3 with TagValueVLN.
    d.setTagValueInt(SelectedCode(cbMeasureUnit));
    piece();
    const bool divisional = chkDivisionalQuantity->isChecked();
    d.setTagNumber(1023);
    d.setTagType(11);
    // With a fraction the quantity is fixed at 1 and the disabled quantity field is not read. One
    // third is sent as 1023 = 1 plus a container with 1293 = 1 and 1294 = 3.
    d.setTagValueFVLND(divisional ? 1.0 : StrToFloat(EditText(edtQuantity)));
    piece();
    if (divisional) {
        // A fresh top-level container, each step checked, no stale lengths in the VLN children.
        d.setTagID(0);
        d.setTagNumber(1291);
        d.setTagType(8);
        Check(d.FNBeginSTLVTag());
        for (auto [tag, edit] : {std::pair{1293, edtNumerator}, std::pair{1294, edtDenominator}}) {
            d.setTagNumber(tag);
            d.setTagType(3);
            d.setTagValueLength(0);
            d.setTagValueVLN(EditText(edit));
            Check(d.FNAddTag());
        }
        // The loop has left the number and type of the last child, 1294, in the driver. They must
        // name the container again before it is encoded.
        d.setTagNumber(1291);
        d.setTagType(8);
        piece();
    }
    return tlv;
}

void TfmFNKTN2::btnFNCheckItemBarcodeClick()
{
    memResult->clear();
    TDriver& driver = Driver();
    const int row = cbItemStatus->currentIndex();
    // Without a selection the status is 0, the last row is 255, and the rest are one above their
    // row: row 1 gives 2, row 3 gives 4.
    const int status = row < 0 ? 0 : row == 6 ? 255 : row + 1;
    driver.setItemStatus(status);
    // Cleared first, so that a status without measure data isn't sent with the TLV of an earlier
    // command.
    driver.setTLVDataHex("");
    // Status 6 (measured, sold) enables the measure controls but sends no measure data.
    if (status == 2 || status == 4)
        driver.setTLVDataHex(MeasuredGoodsTLV());
    driver.setMCCheckWithOSU(chkOSUSign->isChecked());
    SetBarcode();
    Check(driver.FNCheckItemBarcode());
    AddResultLines(GetResText("Причина ошибки             : "));
}

void TfmFNKTN2::btnReadNotificationClick()
{
    memResult->clear();
    TNotificationRead read;
    // On failure the handler stops before the fields are touched, so the number and checksum
    // entered earlier stay in place.
    if (!ReadNotification(Driver(), read, [this](int result) { Check(result); })) {
        AddLines({GetResText("Уведомление не прочитано")});
        return;
    }
    const int checkSum = NotificationCheckSum(read.data);
    AddLines({GetResText("Уведомление: ") + num(read.number), GetResText("CRC: ") + num(checkSum)});
    // The notification carries a CRC of its own. A difference from the computed one only adds a
    // warning line: the data is still shown.
    const int stored = static_cast<int>(BinToInt(read.data, 3, 2));
    if (stored != checkSum)
        AddLines({GetResText("Внимание: CRC в уведомлении %1 не совпадает с вычисленным").arg(stored)});
    AddLines({GetResText("Данные:"), QString::fromStdString(StrToHex(read.data))});
    edtNotificationNumber->setText(num(read.number));
    // The computed checksum is offered for confirmation, not the stored one, even when the two
    // differ.
    edtCheckSum->setText(num(checkSum));
}
