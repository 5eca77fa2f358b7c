// Golden texts of the full status dump, the register lists, the IBM printer, OFD, sums and
// goods reports, built from fixed driver answers.
#include "FullStatusReport.h"
#include "IBMStatusReport.h"
#include "OFDReport.h"
#include "RegisterReports.h"
#include "ReportFixture.h"
#include "SummReports.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Joins the half-open range [from, to). An end past the last line is clamped, and each line gets a
// newline, so the result compares directly with a raw string that closes on a line of its own.
std::string text(const std::vector<std::string>& lines, size_t from, size_t to)
{
    std::string out;
    for (size_t i = from; i < to && i < lines.size(); ++i)
        out += lines[i] + "\n";
    return out;
}

// Compares whole lines, padding and leading space included. A missing line gives lines.size(),
// which the tests use in both directions: less than size means present, equal to size means
// absent.
size_t find(const std::vector<std::string>& lines, const std::string& line, size_t from = 0)
{
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i] == line)
            return i;
    return lines.size();
}

// A register with two device tables (the second empty), named cash registers and operation
// registers that end at 3 with result 51.
struct DumpDevice
{
    // Parameter 71 set to false selects a register without fiscal storage, so the dump includes
    // the fiscal memory lines.
    FakeDriver d{{{71, false}, {28, true}}};
    int yields = 0;
    // The counter is incremented before it is compared and so starts at 1; -1 therefore never
    // matches and the dump runs to its end.
    int stopAtYield = -1;
    TDumpContext context;
    // Keeps a copy of each script given to the fake, so that failFrom can wrap the current one
    // instead of losing it.
    std::map<TallyxMethod, TFakeTallyx::Script> scripts;

    void script(TallyxMethod method, TFakeTallyx::Script body)
    {
        // The copy has to be stored before body is moved into the fake.
        scripts[method] = body;
        d.fake->onCall(method, std::move(body));
    }

    DumpDevice()
    {
        // This method needs no script, but its empty entry must exist: failFrom looks methods up
        // with at(), which throws for an unknown key, and treats an empty script as success.
        scripts[TallyxMethod::GetShortECRStatus] = nullptr;
        PresetLongStatus(d);
        d.set(TallyxProp::ECRMode, 4);
        d.set(TallyxProp::ECRModeDescription, "Закрытая смена");
        d.set(TallyxProp::FMSoftVersion, "F.2");
        d.set(TallyxProp::PortNumber, 2);
        d.set(TallyxProp::SerialNumber, "00012345");
        // Printed as four hex digits and in decimal, 0A5Fh, 2655; the leading zero shows that the
        // width is fixed. The extra flags below take two digits, 05h.
        d.set(TallyxProp::ECRFlags, 0x0A5F);
        d.set(TallyxProp::FMFlagsEx, 0x05);
        d.set(TallyxProp::QuantityOfOperations, 0);
        // The two voltages cover both forms of the shortest real text: 3.125 keeps all its
        // decimals and 24.0 prints as 24.
        d.set(TallyxProp::BatteryVoltage, 3.125);
        d.set(TallyxProp::PowerSourceVoltage, 24.0);
        d.set(TallyxProp::FMResultCode, 0);
        d.set(TallyxProp::EKLZResultCode, 0);
        d.set(TallyxProp::UCodePage, 2);
        d.set(TallyxProp::UDescription, "ККТ-Ф");
        d.set(TallyxProp::UMajorProtocolVersion, 1);
        d.set(TallyxProp::UMinorProtocolVersion, 2);
        d.set(TallyxProp::UMajorType, 0);
        d.set(TallyxProp::UMinorType, 4);
        d.set(TallyxProp::UModel, 19);
        // Answers for tables 1 and 2 and gives 93 from table 3 on, which ends the scan. The counts
        // come back in RowNumber and FieldNumber, the same properties that later select a cell, so
        // the dump has to take them before it reads cells. Table 2 has three fields but no rows
        // and prints its heading alone.
        script(TallyxMethod::GetTableStruct, [](TFakeTallyx& f) {
            const int table = f.value(TallyxProp::TableNumber).toInt();
            if (table > 2)
                return 93;
            f.preset(TallyxProp::TableName, table == 1 ? "Тип и режим кассы" : "Пустая");
            f.preset(TallyxProp::RowNumber, table == 1 ? 2 : 0);
            f.preset(TallyxProp::FieldNumber, table == 1 ? 2 : 3);
            return 0;
        });
        script(TallyxMethod::GetFieldStruct, [](TFakeTallyx& f) {
            f.preset(TallyxProp::FieldName, "Поле " + f.value(TallyxProp::FieldNumber).toString());
            return 0;
        });
        // The value is row * 10 + field, so row 1, field 2 gives 12 and row 2, field 1 gives 21.
        // Swapped or stale coordinates would show in the golden text.
        script(TallyxMethod::ReadTable, [](TFakeTallyx& f) {
            const int value = f.value(TallyxProp::RowNumber).toInt() * 10 + f.value(TallyxProp::FieldNumber).toInt();
            f.preset(TallyxProp::ValueOfFieldString, std::to_string(value));
            return 0;
        });
        // The amount is register * 12345 ten-thousandths: register 1 holds 1.2345 and prints 1,23,
        // register 255 holds 314.7975 and prints 314,80.
        script(TallyxMethod::GetCashReg, [](TFakeTallyx& f) {
            const int reg = f.value(TallyxProp::RegisterNumber).toInt();
            f.preset(TallyxProp::NameCashReg, "Накопление " + std::to_string(reg));
            f.preset(TallyxProp::ContentsOfCashRegister, TVariant(static_cast<int64_t>(reg) * 12345));
            return 0;
        });
        // Registers 0 to 2 hold 4, 5 and 6, so a value cannot be mistaken for its number. Code 51
        // from register 3 on marks the end of the list.
        script(TallyxMethod::GetOperationReg, [](TFakeTallyx& f) {
            const int reg = f.value(TallyxProp::RegisterNumber).toInt();
            if (reg >= 3)
                return 51;
            f.preset(TallyxProp::NameOperationReg, "Чеков " + std::to_string(reg));
            f.preset(TallyxProp::ContentsOfOperationRegister, reg + 4);
            return 0;
        });
        // Returning true asks the dump to stop. The callback captures this, so a DumpDevice must
        // not be moved after construction.
        context.yield = [this](const TReportLines&) { return ++yields == stopAtYield; };
    }

    // Runs the dump as the page does: an abort's message becomes the last line.
    std::vector<std::string> dump()
    {
        TReportLines lines(kDumpLineWidth, kDumpBoolWidth, kDumpSeparatorWidth);
        try {
            WriteFullStatus(lines, *d.driver, context);
        } catch (const EAbort& e) {
            // Lines written before the abort stay in the report. Exceptions other than EAbort are
            // not caught and fail the test.
            lines.AddText(e.what());
        }
        return lines.Lines();
    }
};

// From its nth call on, the method fails with code; calls before keep the device's script.
void failFrom(DumpDevice& dev, TallyxMethod method, int nth, int code)
{
    // The call counter lives on the heap because the callback is held as a copyable function
    // object; with shared ownership its copies count the same calls.
    struct Wrap
    {
        TFakeTallyx::Script before;
        int calls = 0;
    };
    auto wrap = std::make_shared<Wrap>();
    // Taken before the new callback is installed. The stored entry is not updated, so wrapping the
    // same method twice would start again from the device's own script.
    wrap->before = dev.scripts.at(method);
    dev.d.fake->onCall(method, [wrap, nth, code](TFakeTallyx& f) {
        // Counts from 1, so nth = 1 fails at once and nth = 3 lets two calls through. The failure
        // then lasts, since the test is "at least nth".
        return ++wrap->calls >= nth ? code : (wrap->before ? wrap->before(f) : 0);
    });
}

// The separator of the status and table sections. The heading of the cash registers is followed by
// a longer one, so that line is spelled out where it is checked.
const std::string kSep = " ----------------------------------------------------";

} // namespace

TEST(FullStatusDump, GoldenTextOfStatusPrinterAndTables)
{
    DumpDevice device;
    const auto lines = device.dump();
    // The cash register heading splits the dump: this test owns what comes before it, the next one
    // what follows. The blank line in front of the heading belongs to this half.
    const size_t cash = find(lines, " ДЕНЕЖНЫЕ РЕГИСТРЫ:");
    ASSERT_LT(cash, lines.size());
    // The newline right after the opening parenthesis is the empty first line of the report. The
    // mode label ends in a space before its line break, so trimming trailing blanks in this text
    // breaks the comparison.
    EXPECT_EQ(text(lines, 0, cash), R"(
 ----------------------------------------------------
 Полное состояние
 ----------------------------------------------------

 ----------------------------------------------------
 Запрос состояния:
 ----------------------------------------------------
 Режим: 
 4, Закрытая смена
 ----------------------------------------------------
 Версия ПО               : C.1
 Сборка ПО               : 37421
 Дата ПО                 : 05.03.2024
 ----------------------------------------------------
 Версия ПО ФП            : F.2
 Сборка ПО ФП            : 12
 Дата ПО ФП              : 05.03.2024
 ----------------------------------------------------
 Подрежим                : 0, Бумага есть
 Статус режима           : 1
 Номер ККМ в зале        : 1
 Номер документа         : 58
 Интерфейс подключения   : 2
 Количество фискализаций : 1
 Осталось фискализаций   : 11
 Последняя закрытая смена: 4
 Свободных записей в ФП  : 2100
 Дата                    : 05.03.2024
 Время                   : 14:07:09
 Заводской номер         : 00012345
 ИНН                     : 007707083893
 ----------------------------------------------------
 Флаги                   : 0A5Fh, 2655
 ----------------------------------------------------
 Увеличенная точность количества  : [нет]
 Бумага на выходе из накопителя   : [нет]
 Бумага на входе в накопитель     : [нет]
 ЭКЛЗ почти заполнена             : [нет]
 Денежный ящик открыт             : [да]
 Крышка корпуса поднята           : [нет]
 Рычаг термоголовки чека опущен   : [нет]
 Рычаг термоголовки журнала опущен: [нет]
 Оптический датчик чека           : [нет]
 Оптический датчик журнала        : [нет]
 ЭКЛЗ есть                        : [нет]
 2 знака после запятой в цене     : [да]
 Нижний датчик ПД                 : [нет]
 Верхний датчик ПД                : [нет]
 Рулон чековой ленты              : [нет]
 Рулон контрольной ленты          : [нет]
 ----------------------------------------------------
 Флаги ФП                : C1h, 193
 Доп. Флаги ФП           : 05h, 5
 ----------------------------------------------------
 24 часа в ФП кончились           : [нет]
 Смена в ФП открыта               : [нет]
 Последняя запись в ФП повреждена : [нет]
 Батарея ФП заряжена более 80 %   : [да]
 Переполнение ФП                  : [нет]
 ФП2 есть                         : [нет]
 ФП1 есть                         : [да]
 Режим АСПД                       : [да]
 Повреждены 3 или более записей   : [нет]
 Повреждена запись фискализации   : [нет]
 ----------------------------------------------------

 ----------------------------------------------------
 Краткий запрос состояния:
 ----------------------------------------------------
 Режим: 
 4, Закрытая смена
 ----------------------------------------------------
 Подрежим                : 0, Бумага есть
 Статус режима           : 1
 Количество операций в чеке: 0
 Напряжение батареи, В   : 3,125
 Напряжение источника, В : 24
 Ошибка ФП               : 0
 Ошибка ЭКЛЗ             : 0
 ----------------------------------------------------
 Флаги                   : 0A5Fh, 2655
 ----------------------------------------------------
 Увеличенная точность количества  : [нет]
 Бумага на выходе из накопителя   : [нет]
 Бумага на входе в накопитель     : [нет]
 ЭКЛЗ почти заполнена             : [нет]
 Денежный ящик открыт             : [да]
 Крышка корпуса поднята           : [нет]
 Рычаг термоголовки чека опущен   : [нет]
 Рычаг термоголовки журнала опущен: [нет]
 Оптический датчик чека           : [нет]
 Оптический датчик журнала        : [нет]
 ЭКЛЗ есть                        : [нет]
 2 знака после запятой в цене     : [да]
 Нижний датчик ПД                 : [нет]
 Верхний датчик ПД                : [нет]
 Рулон чековой ленты              : [нет]
 Рулон контрольной ленты          : [нет]
 ----------------------------------------------------

 ----------------------------------------------------
 Параметры принтера:
 ----------------------------------------------------
 Кодовая страница    : 2
 Описание устройства : ККТ-Ф
 Версия протокола    : 1
 Подверсия протокола : 2
 Тип устройства      : 0
 Подтип устройства   : 4
 Модель устройства   : 19

 ----------------------------------------------------
 ТАБЛИЦЫ:
 ----------------------------------------------------

 ----------------------------------------------------
 ТАБЛИЦА 1. Тип и режим кассы. Рядов:2 Полей:2
 Ряд.Поле. Наименование:Значение
 ----------------------------------------------------
 01.01. Поле 1:11
 01.02. Поле 2:12
 ----------------------------------------------------
 02.01. Поле 1:21
 02.02. Поле 2:22
 ----------------------------------------------------

 ----------------------------------------------------
 ТАБЛИЦА 2. Пустая. Рядов:0 Полей:3
 Ряд.Поле. Наименование:Значение
 ----------------------------------------------------

)");
}

// The heading and its separator take two lines, so register n stands at cash + 2 + n: register 0
// at + 2 and register 255 at + 257. The operation section starts with its blank line at + 258.
TEST(FullStatusDump, RegistersFollowTheTablesAndOperationRegistersEndAt51)
{
    DumpDevice device;
    const auto lines = device.dump();
    const size_t cash = find(lines, " ДЕНЕЖНЫЕ РЕГИСТРЫ:");
    // Must hold before the indexed checks below, as operator[] does not check its range.
    ASSERT_LT(cash + 258, lines.size());
    EXPECT_EQ(lines[cash + 1], " ------------------------------------------------------");
    EXPECT_EQ(lines[cash + 2], "   0.Накопление 0                                 : 0,00");
    EXPECT_EQ(lines[cash + 3], "   1.Накопление 1                                 : 1,23");
    EXPECT_EQ(lines[cash + 257], " 255.Накопление 255                               : 314,80");
    // Fewer operation registers than 256 is the normal end: no error line.
    EXPECT_EQ(text(lines, cash + 258, lines.size()), R"(
 ----------------------------------------------------
 ОПЕРАЦИОННЫЕ РЕГИСТРЫ:
 ----------------------------------------------------
   0.Чеков 0                                      : 4,00
   1.Чеков 1                                      : 5,00
   2.Чеков 2                                      : 6,00
 ----------------------------------------------------
)");
}

// The same code can mean different things by place: 93 from the table structure call ends the scan
// quietly, while 93 from a field of a table is an error. The last line also shows which path was
// taken: the scan and the cash registers write the code with its description, a plain driver abort
// leaves only "Operation aborted".
TEST(FullStatusDump, TableScanEnds)
{
    struct Case
    {
        const char* name;
        // Changes a fresh device before its dump, either by making a method fail from a given call
        // or by choosing the yield that stops it.
        std::function<void(DumpDevice&)> prepare;
        const char* lastLine; // nullptr: the dump reaches the registers
    };
    const Case cases[] = {
        {"no first table: no table, the registers follow",
         [](DumpDevice& dev) { failFrom(dev, TallyxMethod::GetTableStruct, 1, 93); }, nullptr},
        {"93 inside a table is an error, not the end",
         [](DumpDevice& dev) { failFrom(dev, TallyxMethod::GetFieldStruct, 3, 93); },
         "<Прервано в результате ошибки: 93 Ошибка 93>"},
        {"another code of the first table read ends the dump",
         [](DumpDevice& dev) { failFrom(dev, TallyxMethod::GetTableStruct, 1, 55); },
         "<Прервано в результате ошибки: 55 Ошибка 55>"},
        {"a failed cash register read ends the dump with its error",
         [](DumpDevice& dev) { failFrom(dev, TallyxMethod::GetCashReg, 3, 2); },
         "<Прервано в результате ошибки: 2 Ошибка 2>"},
        {"a failed operation register read other than 51",
         [](DumpDevice& dev) { failFrom(dev, TallyxMethod::GetOperationReg, 2, 4); }, "Operation aborted"},
        {"a failed status read", [](DumpDevice& dev) { failFrom(dev, TallyxMethod::GetShortECRStatus, 1, 1); },
         "Operation aborted"},
        {"stop pressed during the table scan", [](DumpDevice& dev) { dev.stopAtYield = 8; },
         "<Прервано пользователем>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, because failure scripts and yield counts would otherwise carry
        // over into the next one.
        DumpDevice device;
        c.prepare(device);
        const auto lines = device.dump();
        ASSERT_FALSE(lines.empty());
        if (c.lastLine) {
            EXPECT_EQ(lines.back(), c.lastLine);
        } else {
            const size_t tables = find(lines, " ТАБЛИЦЫ:");
            ASSERT_LT(tables + 3, lines.size());
            // With no table found, the section heading is followed directly by the blank line and
            // heading of the cash registers. The closing separator shows that the operation
            // registers were reached and finished too.
            EXPECT_EQ(lines[tables + 1], kSep);
            EXPECT_EQ(lines[tables + 2], "");
            EXPECT_EQ(lines[tables + 3], " ДЕНЕЖНЫЕ РЕГИСТРЫ:");
            EXPECT_EQ(lines.back(), kSep);
        }
    }
}

// The heading of table 1 is already written when the eighth yield asks to stop. It has to survive,
// and no later section may start.
TEST(FullStatusDump, StopDuringTheTablesIsTheLastLineAfterWhatWasWritten)
{
    DumpDevice device;
    device.stopAtYield = 8; // within table 1
    const auto lines = device.dump();
    EXPECT_EQ(lines.back(), "<Прервано пользователем>");
    EXPECT_LT(find(lines, " ТАБЛИЦА 1. Тип и режим кассы. Рядов:2 Полей:2"), lines.size());
    EXPECT_EQ(find(lines, " ДЕНЕЖНЫЕ РЕГИСТРЫ:"), lines.size());
}

TEST(FullStatusDump, CallsInTheOrderOfItsSections)
{
    DumpDevice device;
    // Discards whatever the set-up recorded, so the comparison starts with the dump's own first
    // call.
    device.d.fake->takeTrace();
    device.dump();
    Trace calls = Only(device.d.fake->takeTrace(), {"Get", "ModelParamNumber="});
    // The register loops add hundreds of further calls, so only the first nine are compared. The
    // minimum keeps resize from padding a shorter trace with empty strings, which would blur the
    // failure message.
    calls.resize(std::min<size_t>(calls.size(), 9));
    // Device metrics are read again for each part: the full status, the short status and the
    // printer parameters. Parameter 71 is likewise asked for in both status parts, so an answer is
    // not carried from one to the other.
    EXPECT_EQ(calls, (Trace{"GetDeviceMetrics()", "GetECRStatus()", "ModelParamNumber=28", "ModelParamNumber=71",
                            "GetDeviceMetrics()", "GetShortECRStatus()", "ModelParamNumber=71", "GetDeviceMetrics()",
                            "GetTableStruct()"}));
}

// Parameter 71 is read after the program version lines are written, which makes the software date
// the last line before the abort. Parameter 28 comes earlier in the sequence and needs an answer
// here, or the dump would stop for a different reason.
TEST(FullStatusDump, AFailedReadOfTheFiscalStorageCapabilityEndsTheDump)
{
    DumpDevice device;
    FakeDriver::answerParams(*device.d.fake, {{28, true}}); // parameter 71 answers 93
    const auto lines = device.dump();
    ASSERT_GE(lines.size(), 2u);
    // The abort message is the last line, so the last line of real content is one before it.
    EXPECT_EQ(lines[lines.size() - 2], " Дата ПО                 : 05.03.2024");
    EXPECT_EQ(lines.back(), "Operation aborted");
    EXPECT_EQ(device.d.fake->callCount(TallyxMethod::GetShortECRStatus), 0);
}

// With parameter 71 true, the fiscal memory version, flags and error and the serial number
// disappear, while the taxpayer number stays.
TEST(FullStatusDump, FiscalStorageModelLeavesOutTheFiscalMemoryLines)
{
    DumpDevice device;
    FakeDriver::answerParams(*device.d.fake, {{71, true}, {28, false}});
    const auto lines = device.dump();
    // These strings repeat lines of the golden text character by character. Padding changed there
    // has to be changed here too, since a line spelled differently also counts as absent.
    for (const char* absent : {" Версия ПО ФП            : F.2", " Флаги ФП                : C1h, 193",
                               " Заводской номер         : 00012345", " Ошибка ФП               : 0",
                               " ЭКЛЗ есть                        : [нет]", " Режим АСПД                       : [да]"})
        EXPECT_EQ(find(lines, absent), lines.size()) << absent;
    EXPECT_LT(find(lines, " ИНН                     : 007707083893"), lines.size());
}

// Prints the fewest digits that read back as the same double. 0.1 + 0.2 is not exactly the double
// nearest to 0.3, so it needs all 17 digits, while 3.0 needs no decimal part.
TEST(FullStatusDump, ShortestRealText)
{
    EXPECT_EQ(ShortestFloatText(12.34, ','), "12,34");
    EXPECT_EQ(ShortestFloatText(3.0, ','), "3");
    EXPECT_EQ(ShortestFloatText(0.1 + 0.2, '.'), "0.30000000000000004");
}

namespace {

// Runs one list on its own and, like the dump, turns an abort into the last line. Both column
// widths are 0 because the lists do their own padding.
std::vector<std::string> runList(const std::function<void(TReportLines&, TDumpContext&)>& list, int stopAtYield = -1)
{
    TReportLines lines(0, 0);
    TDumpContext context;
    int yields = 0;
    // Refers to the local counter, so the list must not keep the context after it returns.
    context.yield = [&](const TReportLines&) { return ++yields == stopAtYield; };
    try {
        list(lines, context);
    } catch (const EAbort& e) {
        lines.AddText(e.what());
    }
    return lines.Lines();
}

// Registers missing from values hold 1. With endAt = 256 the registers 0 to 255 all answer; a
// smaller endAt gives 51 from that number on. The map is captured by value because the script
// outlives this call.
void operationRegisters(FakeDriver& d, std::map<int, int> values, int endAt = 256)
{
    d.fake->onCall(TallyxMethod::GetOperationReg, [values, endAt](TFakeTallyx& f) {
        const int reg = f.value(TallyxProp::RegisterNumber).toInt();
        if (reg >= endAt)
            return 51;
        f.preset(TallyxProp::NameOperationReg, "Рег " + std::to_string(reg));
        const auto it = values.find(reg);
        f.preset(TallyxProp::ContentsOfOperationRegister, it == values.end() ? 1 : it->second);
        return 0;
    });
}

} // namespace

// Some counters are 32 bits wide and split over two registers, the low half first. With parameter
// 71 true the pair here is 196 and 197, without it 195 and 196. The line of the high half shows
// its own value and then the total; the low half, or a register outside the pair, prints alone.
TEST(RegisterLists, OperationRegistersJoinPairsByFiscalStorage)
{
    struct Case
    {
        bool capFN;
        int reg;
        const char* line;
    };
    // In the last row register 186 and its partner both hold the default 1, so the total is 1 *
    // 65536 + 1 = 65537.
    const Case cases[] = {
        {true, 196, " 196.Рег 196                                            : 70000"},
        {true, 197, " 197.Рег 197                                            : 3 (Total: 201072)"},
        {false, 196, " 196.Рег 196                                            : 3 (Total: 201072)"},
        {false, 197, " 197.Рег 197                                            : 2"},
        {true, 186, " 186.Рег 186                                            : 1 (Total: 65537)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.reg) + (c.capFN ? " with FN" : " without FN"));
        FakeDriver d({{71, c.capFN}});
        // 70000 contributes only its low 16 bits (4464): 3 << 16 | 4464 = 201072.
        operationRegisters(d, {{195, 70000}, {196, c.capFN ? 70000 : 3}, {197, c.capFN ? 3 : 2}});
        const auto lines =
            runList([&](TReportLines& l, TDumpContext& ctx) { AddOperationRegisterList(l, *d.driver, ctx); });
        // Three heading lines (blank, title, separator) come first, so register n stands at index
        // 3 + n.
        ASSERT_EQ(lines.size(), 3u + 256u);
        EXPECT_EQ(lines[3 + static_cast<size_t>(c.reg)], c.line);
    }
}

// Code 51 at register 200 leaves exactly 200 register lines and no closing text. Any separator
// after the list is therefore the caller's to add.
TEST(RegisterLists, OperationListEndsSilentlyAt51AndOtherwiseWithTheError)
{
    FakeDriver d({{71, false}});
    operationRegisters(d, {}, 200);
    auto lines = runList([&](TReportLines& l, TDumpContext& ctx) { AddOperationRegisterList(l, *d.driver, ctx); });
    EXPECT_EQ(text(lines, 0, 3),
              "\n ОПЕРАЦИОННЫЕ РЕГИСТРЫ:\n ------------------------------------------------------\n");
    EXPECT_EQ(lines.size(), 3u + 200u);
    EXPECT_EQ(lines.back(), " 199.Рег 199                                            : 1");

    // Code 4 from the first register on. This list reports it with code and description, whereas
    // the full dump ends on the same code with the plain abort message.
    d.fake->onCall(TallyxMethod::GetOperationReg, [](TFakeTallyx&) { return 4; });
    lines = runList([&](TReportLines& l, TDumpContext& ctx) { AddOperationRegisterList(l, *d.driver, ctx); });
    EXPECT_EQ(lines.back(), "<Прервано в результате ошибки: 4 Ошибка 4>");
}

// The list covers registers 4096 to 4522, which is 427 lines. Amounts are divided by 10000 and
// printed with two decimals; 4228 and 4229 are counts and lose the decimal part, while 4227 before
// them is still an amount.
TEST(RegisterLists, ExtendedCashRegistersShowCountsAsWholeNumbers)
{
    FakeDriver d;
    d.set(TallyxProp::PointPosition, true);
    d.fake->onCall(TallyxMethod::GetCashRegEx, [](TFakeTallyx& f) {
        const int reg = f.value(TallyxProp::RegisterNumber).toInt();
        f.preset(TallyxProp::NameCashRegEx, "К" + std::to_string(reg));
        // The value 125000 is 12.5, exactly halfway between two whole numbers, so it shows the
        // direction of rounding; 120000 would give 12 under any rule.
        f.preset(TallyxProp::ContentsOfCashRegister, TVariant(int64_t{reg == 4229 ? 125000 : 120000}));
        return 0;
    });
    const auto lines = runList([&](TReportLines& l, TDumpContext& ctx) { AddExtCashRegisterList(l, *d.driver, ctx); });
    ASSERT_EQ(lines.size(), 3u + 427u);
    EXPECT_EQ(lines[1], " ДЕНЕЖНЫЕ РЕГИСТРЫ (К):");
    // Register numbers start at 4096 and the list has three heading lines, so register 4228 is at
    // index 135.
    auto line = [&](int reg) { return lines[3 + static_cast<size_t>(reg - 4096)]; };
    EXPECT_EQ(line(4227), " 4227.К4227                                                    : 12,00");
    EXPECT_EQ(line(4228), " 4228.К4228                                                    : 12");
    // Halves of a count go to the even neighbour.
    EXPECT_EQ(line(4229), " 4229.К4229                                                    : 12");
    EXPECT_EQ(lines.back(), " 4522.К4522                                                    : 12,00");
}

TEST(RegisterLists, CashListEndsAtTheFirstFailureOrAtStop)
{
    FakeDriver d;
    // Two reads succeed and the third fails, which leaves two register lines and the error line
    // after the heading.
    d.fake->setResults(TallyxMethod::GetCashReg, {0, 0, 3});
    d.fake->setDescription(3, "Команда не поддерживается");
    auto lines = runList([&](TReportLines& l, TDumpContext& ctx) { AddCashRegisterList(l, *d.driver, ctx); });
    ASSERT_EQ(lines.size(), 3u + 2u + 1u);
    // PointPosition is not set in this test, so the amount has no decimals.
    EXPECT_EQ(lines[3], "   0.                                                         : 0");
    EXPECT_EQ(lines.back(), "<Прервано в результате ошибки: 3 Команда не поддерживается>");

    FakeDriver d2;
    // The list yields once before each register. Ten registers are written, then the eleventh
    // yield stops it before register 10 is added.
    lines = runList([&](TReportLines& l, TDumpContext& ctx) { AddCashRegisterList(l, *d2.driver, ctx); }, 11);
    EXPECT_EQ(lines.size(), 3u + 10u + 1u);
    EXPECT_EQ(lines.back(), "<Прервано пользователем>");
}

// Each status byte is listed first as decimal and unpadded hex, then bit by bit from bit 0. Byte 1
// is 0x81 = 129, so bits 0 and 7 are marked. Byte 4 has no bit list, and byte 6 is a number, here
// 12, with a note in place of bits.
TEST(IBMStatusReport, ShortReportGoldenText)
{
    FakeDriver d;
    d.set(TallyxProp::OperatorNumber, 30);
    d.set(TallyxProp::IBMFlags, 1);
    d.set(TallyxProp::IBMStatusByte1, 0x81);
    d.set(TallyxProp::IBMStatusByte2, 0x40);
    d.set(TallyxProp::IBMStatusByte3, 0x80);
    d.set(TallyxProp::IBMStatusByte4, 2);
    d.set(TallyxProp::IBMStatusByte5, 0x20);
    d.set(TallyxProp::IBMStatusByte6, 12);
    d.set(TallyxProp::IBMStatusByte7, 0x08);
    d.set(TallyxProp::IBMStatusByte8, 0x07);
    TReportLines lines(0, 0);
    AddShortIBMStatus(lines, *d.driver);
    // Text() does not end with a newline but the raw string does, so one is added for the
    // comparison.
    EXPECT_EQ(lines.Text() + "\n", R"(Номер оператора: 30
-------------------------------------
Байт состояния 1: 129 = 0x81h
Байт состояния 2: 64 = 0x40h
Байт состояния 3: 128 = 0x80h
Байт состояния 4: 2 = 0x2h
Байт состояния 5: 32 = 0x20h
Байт состояния 6: 12 = 0xCh
Байт состояния 7: 8 = 0x8h
Байт состояния 8: 7 = 0x7h
-------------------------------------
Флаги: 1
[x] Буфер печати пуст
-------------------------------------
Байт состояния 1: 129 = 0x81h
1.0 [x] Command complete
1.1 [ ] Cash receipt right home position
1.2 [ ] Left home position
1.3 [ ] Document right home position
1.4 [ ] Reserved. Always 0
1.5 [ ] Ribbon cover open
1.6 [ ] Cash receipt print error
1.7 [x] Command reject
-------------------------------------
Байт состояния 2: 64 = 0x40h
2.0 [ ] Document ready
2.1 [ ] Document present under the front sensor
2.2 [ ] Document present under the top sensor
2.3 [ ] Reserved. Always equals 1
2.4 [ ] Print buffer held
2.5 [ ] Open throat position
2.6 [x] Buffer empty
2.7 [ ] Buffer Full
-------------------------------------
Байт состояния 3: 128 = 0x80h
3.0 [ ] Memory sector is full
3.1 [ ] Home error
3.2 [ ] Document error
3.3 [ ] Flash EPROM load error or MCT load error
3.4 [ ] Reserved. Always equals 0
3.5 [ ] User flash storage sector is full
3.6 [ ] Firmware error
3.7 [x] Command complete
-------------------------------------
Байт состояния 4: 2 = 0x2h
-------------------------------------
Байт состояния 5: 32 = 0x20h
5.0 [ ] Printer ID Request Address command
5.1 [ ] EC Level
5.2 [ ] MICR Read
5.3 [ ] MCT Read
5.4 [ ] User flash read
5.5 [x] Reserved. Defaults to 1
5.6 [ ] Reserved
5.7 [ ] Reserved
-------------------------------------
Байт состояния 6: 12 = 0xCh
    Contains the current line count
-------------------------------------
Байт состояния 7: 8 = 0x8h
7.0 [ ] Station selection low order bit
7.1 [ ] Reserved
7.2 [ ] Reserved
7.3 [x] Cash drawer status
7.4 [ ] Print key pressed
7.5 [ ] Reserved. Defaults to 1
7.6 [ ] Station Selection high order bit
7.7 [ ] Document feed error
-------------------------------------
Байт состояния 8: 7 = 0x7h
8.0 [x] Fiscal offline mode
8.1 [x] Fiscal offline mode
8.2 [x] Fiscal offline mode
8.3 [ ] Reserved
8.4 [ ] Reserved
8.5 [ ] Reserved
8.6 [ ] Reserved
8.7 [ ] Reserved
-------------------------------------
)");
}

TEST(IBMStatusReport, LongReportHeaderAndFlags)
{
    FakeDriver d;
    d.set(TallyxProp::OperatorNumber, 30);
    d.set(TallyxProp::Date, kDate);
    d.set(TallyxProp::Time, kTime);
    d.set(TallyxProp::SessionNumber, 7);
    d.set(TallyxProp::IBMDocumentNumber, 120);
    d.set(TallyxProp::IBMLastSaleReceiptNumber, 100);
    d.set(TallyxProp::IBMLastBuyReceiptNumber, 2);
    d.set(TallyxProp::IBMLastReturnSaleReceiptNumber, 3);
    d.set(TallyxProp::IBMLastReturnBuyReceiptNumber, 4);
    d.set(TallyxProp::IBMSessionDay, 0x105); // only the low byte counts
    d.set(TallyxProp::IBMSessionMonth, 3);
    d.set(TallyxProp::IBMSessionYear, 24);
    d.set(TallyxProp::IBMSessionHour, 9);
    d.set(TallyxProp::IBMSessionMin, 5);
    d.set(TallyxProp::IBMSessionSec, 0);
    // In ten-thousandths: 1234.5678 prints as 1234,57 because PointPosition is set on the next
    // line.
    d.set(TallyxProp::Summ1, TVariant(int64_t{12345678}));
    d.set(TallyxProp::PointPosition, true);
    // 0x1A is 26, binary 11010, so bits 1, 3 and 4 are set. They match the second, fourth and
    // fifth flag lines, counted from bit 0.
    d.set(TallyxProp::IBMFlags, 0x1A);
    TReportLines lines(0, 0);
    AddLongIBMStatus(lines, *d.driver, TReportFormats());
    EXPECT_EQ(text(lines.Lines(), 0, 12), R"(30         Номер оператора
05.03.2024 Текущая дата
14:07:09   Текущее время
7          Последняя закрытая смена
120        Номер документа
100        Количество чеков продаж
2          Количество чеков покупок
3          Количество чеков возврата продаж
4          Количество чеков возврата покупок
05.03.24   Дата начала открытой смены
09:05:00   Время начала открытой смены
1234,57    Наличные в кассе
)");
    // Looked up by its heading, so the check does not depend on how many lines the report puts
    // between the table and the flags.
    const size_t flags = find(lines.Lines(), "Флаги: 26");
    EXPECT_EQ(text(lines.Lines(), flags, flags + 6), R"(Флаги: 26
[ ] Сериализована
[x] Фискализирована
[ ] Активизирована
[x] Смена открыта
[x] 24 часа кончились
)");
}

TEST(OFDReport, ExchangeTicketAndNotificationBlocks)
{
    FakeDriver d;
    // 0x25 is binary 100101: bits 0, 2 and 5 are set, which gives yes on the first, third and
    // sixth of the six status lines.
    d.set(TallyxProp::InfoExchangeStatus, 0x25);
    d.set(TallyxProp::MessageState, 1);
    d.set(TallyxProp::MessageCount, 3);
    // Shows two readings of the same property. The exchange status prints it signed as -10, the
    // ticket as an unsigned 32-bit number, 4294967296 - 10 = 4294967286.
    d.set(TallyxProp::DocumentNumber, -10);
    d.set(TallyxProp::Date, kDate);
    d.set(TallyxProp::Time, kTime);
    // The length is given because the third byte is zero; without it the string would end after
    // two bytes and the report would lose half of the sign.
    d.set(TallyxProp::FiscalSignOFD, std::string("\x01\xAB\x00\xFF", 4));
    d.set(TallyxProp::MessageNumber, 17);
    d.set(TallyxProp::FreeMemorySize, 42);
    TReportLines lines(24, 40);
    AddInfoExchangeStatus(lines, *d.driver, TReportFormats());
    AddOFDTicket(lines, *d.driver, TReportFormats());
    AddKMServerExchangeStatus(lines, *d.driver, TReportFormats());
    // The three blocks go into one report and read the same date, time and message properties, so
    // a preset here can change more than one of them.
    EXPECT_EQ(lines.Text() + "\n", R"( ----------------------------------------
 Статус инф. обмена      : 25h
 ----------------------------------------
 Транспортное соединение установлено     : [да]
 Есть сообщение для передачи в ОФД       : [нет]
 Ожидание ответного сообщения от ОФД     : [да]
 Есть команда от ОФД                     : [нет]
 Изменились настройки соединения с ОФД   : [нет]
 Ожидание ответа на команду от ОФД       : [да]
 ----------------------------------------
 Состояние чтения сообщения              : [да]
 Количество сообщений для ОФД: 3
 Номер документа для ОФД первого в очереди: -10
 Дата и время документа для ОФД первого в очереди: 05.03.2024 14:07:09
 ----------------------------------------
Квитанция
 ----------------------------------------
 Дата и время            : 05.03.2024 14:07:09
 Фискальный признак ОФД  : 01 AB 00 FF
 Номер ФД                : 4294967286
Состояние передачи уведомлений   : 1, начато чтение уведомления
Количество уведомлений в очереди : 3
Номер текущего уведомления       : 17
Дата и время текущего уведомления: 05.03.2024 14:07:09
Заполн. обл. хранения уведомлений  : 42%
)");
    // A zero date and time stand for an empty queue and are replaced by a sentence instead of
    // being printed as a date. State 7 has no text of its own and gets the fallback.
    d.set(TallyxProp::Date, 0.0);
    d.set(TallyxProp::Time, 0.0);
    d.set(TallyxProp::MessageState, 7);
    // A new report, so that the indexes below count from the first line of this block.
    TReportLines km(24, 40);
    AddKMServerExchangeStatus(km, *d.driver, TReportFormats());
    EXPECT_EQ(km.Lines()[0], "Состояние передачи уведомлений   : 7, неизвестное значение");
    EXPECT_EQ(km.Lines()[3], "Дата и время текущего уведомления: на все уведомления получена квитанция");
}

// The first argument decides whether there is an error at all: with 0 the code 5 is ignored and 0
// is printed. Otherwise the code is printed even when no text is known for it, as with 9.
TEST(OFDReport, ErrorAndStateTexts)
{
    EXPECT_EQ(OFDErrorToStr(0, 5), "0, Нет ошибок");
    EXPECT_EQ(OFDErrorToStr(1, 9), "9, Неизвестный код ошибки");
    EXPECT_EQ(OFDErrorToStr(1, 6), "6, Неверный ИНН ОФД");
    EXPECT_EQ(MessageStateToStr(2), "ожидание квитанции на уведомление");
    // Not being installed takes precedence over the state. A service that is still starting reads
    // as stopped.
    EXPECT_EQ(ServiceStateText({false, ssStopped}), "Служба не установлена");
    EXPECT_EQ(ServiceStateText({true, ssRunning}), "Служба запущена");
    EXPECT_EQ(ServiceStateText({true, ssStartPending}), "Служба остановлена");
}

namespace {

using TableCells = std::map<std::tuple<int, int>, TVariant>;

// The exchange details of a register whose tables 16 to 20 (row 1) hold cells; others hold 0.
std::string ExchangeDetails(const TableCells& table)
{
    // Tables 18 and 19 are renumbered through parameters 72 and 73. Answering with the same
    // numbers lets the keys of the cell map equal the numbers that reach ReadTable.
    FakeDriver d{{{73, 19}, {72, 18}}};
    d.fake->onCall(TallyxMethod::ReadTable, [table](TFakeTallyx& f) {
        const auto it =
            table.find({f.value(TallyxProp::TableNumber).toInt(), f.value(TallyxProp::FieldNumber).toInt()});
        const TVariant value = it == table.end() ? TVariant(0) : it->second;
        // One answer has to serve both integer and string reads. A text cell gives 0 as an
        // integer, since text such as a server name cannot be converted, and a number also fills
        // the string property. A cell that is not listed reads as 0 or as empty text.
        f.preset(TallyxProp::ValueOfFieldInteger, value.isString() ? TVariant(0) : value);
        f.preset(TallyxProp::ValueOfFieldString, it == table.end() ? std::string() : value.toString());
        return 0;
    });
    TReportLines lines(24, 40);
    // A value-initialised state reads as not installed, which fixes the last line of the report
    // without asking the system.
    AddOFDExchangeDetails(lines, *d.driver, [] { return TServiceState{}; });
    return lines.Text() + "\n";
}

} // namespace

TEST(OFDReport, ExchangeDetailsFromTheDeviceTables)
{
    // Keys are table and field. In table 20 a nonzero field 6 lets error code 3 from field 7
    // through, and the empty field 9 leaves no line between its neighbours. In table 16, fields 3
    // to 6 and 20 to 23 are the parts of the two addresses; 21 to 23 are not listed and print as
    // 0.
    const TableCells table = {
        {{20, 6}, 1},
        {{20, 7}, 3},
        {{20, 8}, "Соединение"},
        {{20, 9}, ""},
        {{20, 10}, "Ответ"},
        {{18, 12}, "7704211201"},
        {{19, 1}, "ofd.example"},
        {{19, 2}, 7777},
        {{16, 1}, 1},
        {{16, 3}, 192},
        {{16, 4}, 168},
        {{16, 5}, 1},
        {{16, 6}, 20},
        {{16, 19}, 0},
        {{16, 20}, 10},
        {{16, 24}, 1080},
    };
    EXPECT_EQ(ExchangeDetails(table), R"( ----------------------------------------
 Лог обмена с ОФД
 ----------------------------------------
 Код ответа ОФД: 3, Неверный номер ФД
 Соединение
 Ответ
 ----------------------------------------
 Параметры обмена с ОФД
 ----------------------------------------
 ИНН ОФД    : 7704211201
 Сервер ОФД : ofd.example
 Порт ОФД   : 7777

 IP KKT     : Статический
 IP ККТ     : 192.168.1.20

 Socks5 клиент: Выключен
 IP Socks5  : 10.0.0.0
 Порт Socks5: 1080

 Ferrule    : Служба не установлена
)");
}

TEST(OFDReport, DynamicAddressAndSocks5On)
{
    // Field 1 = 0 and field 19 = 1 reverse both switches of the previous test. Field 23 is the
    // last address part, so its 7 must come after two zeros from the unlisted fields 21 and 22.
    const std::string text = ExchangeDetails({{{16, 1}, 0}, {{16, 19}, 1}, {{16, 20}, 10}, {{16, 23}, 7}});
    // The newlines at both ends make the search match a whole line rather than part of a longer
    // one.
    EXPECT_NE(text.find("\n IP KKT     : Динамический\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n Socks5 клиент: Включен\n IP Socks5  : 10.0.0.7\n"), std::string::npos) << text;
}

TEST(SummReports, NonClearableSumsAndGoodsRegisters)
{
    FakeDriver d;
    d.set(TallyxProp::CheckType, 1);
    // Sum n holds n + 0.5, so each line differs and a shifted index shows. The total is 136 for 1
    // to 16 plus 16 halves, 144,00. The first report uses only the first four sums.
    for (int i = 0; i < 16; ++i)
        d.driver->SetSumm(i + 1, (i + 1) * 10000 + 5000);
    d.set(TallyxProp::WareCode, 12);
    // The only goods register that is set: 1234500 prints as 123,45 and the other seven as 0,00.
    // PointPosition is not set, yet two decimals appear, so these reports do not depend on it.
    d.set(TallyxProp::RegSaleRec, TVariant(int64_t{1234500}));
    TReportLines lines(0, 0);
    AddNonClearableSumm(lines, *d.driver, ',');
    AddNonClearableSummEx(lines, *d.driver, 1, ',');
    AddWareBaseCashRegs(lines, *d.driver, ',');
    EXPECT_EQ(lines.Text() + "\n", R"(Приход: 1,50
Возврат прихода: 2,50
Расход: 3,50
Возврат расхода: 4,50
Необн. суммы прихода:
Summ1 : 1,50
Summ2 : 2,50
Summ3 : 3,50
Summ4 : 4,50
Summ5 : 5,50
Summ6 : 6,50
Summ7 : 7,50
Summ8 : 8,50
Summ9 : 9,50
Summ10: 10,50
Summ11: 11,50
Summ12: 12,50
Summ13: 13,50
Summ14: 14,50
Summ15: 15,50
Summ16: 16,50
-------------------------
Total : 144,00
Запрос денежных регистров по коду товара: 12

Регистр продаж по данному товару в чеке: 123,45
Регистр покупок по данному товару в чеке: 0,00
Регистр возврата продаж по данному товару в чеке: 0,00
Регистр возврата покупок по данному товару в чеке: 0,00
Регистр продаж по данному товару за смену: 0,00
Регистр покупок по данному товару за смену: 0,00
Регистр возврата продаж по данному товару за смену: 0,00
Регистр возврата покупок по данному товару за смену: 0,00
)");
}

// Type 5 changes the layout: four named corrections in place of numbered sums, and no total. Sum 1
// is 1000000 ten-thousandths, printed as 100,00.
TEST(SummReports, CorrectionSumsAndTypeNames)
{
    FakeDriver d;
    d.set(TallyxProp::CheckType, 5);
    for (int i = 0; i < 4; ++i)
        d.driver->SetSumm(i + 1, (i + 1) * 1000000);
    TReportLines lines(0, 0);
    AddNonClearableSummEx(lines, *d.driver, 5, ',');
    EXPECT_EQ(lines.Text() + "\n", R"(Необн. суммы коррекции:
Коррекция прихода         : 100,00
Коррекция возврата прихода: 200,00
Коррекция расхода         : 300,00
Коррекция возврата расхода: 400,00
)");
    EXPECT_EQ(CheckTypeToStr(4), "возврата расхода");
    // A type outside the known ones gives empty text, not an error or a placeholder.
    EXPECT_EQ(CheckTypeToStr(6), "");
}
