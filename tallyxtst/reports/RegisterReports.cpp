/*
 * Lists the driver's registers as text rows, one driver request per register. The three lists
 * share one cycle: let the page run and perhaps stop, set the register number, make the request,
 * then read name and content from the driver. That order matters because the properties describe
 * the latest request only. A stop or a driver error leaves by exception, and the rows already
 * written remain.
 */
#include "RegisterReports.h"

#include "LangUtils.h"
#include "TextFormat.h"
#include "Totalizers.h"
#include "untDriver.h"

#include <map>

namespace {

// Result code that ends the operation register list normally, since models may have fewer
// registers than the loop would ask for.
constexpr int kNoSuchRegister = 51;

void addCaption(TReportLines& lines, const char* caption)
{
    lines.AddText("");
    lines.AddText(TranslateCaption(caption));
    lines.AddText(" " + std::string(54, '-'));
}

// Called before each request, so the page sees only finished rows and a stop costs no further
// exchange. A context without a yield function can't be interrupted.
void yieldOrStop(const TReportLines& lines, TDumpContext& context)
{
    if (context.yield && context.yield(lines))
        throw EDumpAbort(UserAbortText());
}

} // namespace

void AddCashRegisterList(TReportLines& lines, TDriver& driver, TDumpContext& context)
{
    addCaption(lines, " ДЕНЕЖНЫЕ РЕГИСТРЫ:");
    const char sep = context.formats.decimalSeparator;
    for (int reg = 0; reg < kRegisterCount; ++reg) {
        yieldOrStop(lines, context);
        driver.setRegisterNumber(reg);
        if (driver.GetCashReg() != 0)
            throw EDumpAbort(DriverErrorAbortText(driver));
        lines.AddText(Format(" %3d.%-56s : %s",
                             {reg, driver.NameCashReg(), driver.AmountToStr(driver.ContentsOfCashRegister(), sep)}));
    }
}

void AddExtCashRegisterList(TReportLines& lines, TDriver& driver, TDumpContext& context)
{
    addCaption(lines, " ДЕНЕЖНЫЕ РЕГИСТРЫ (К):");
    const char sep = context.formats.decimalSeparator;
    // Both bounds are included, which makes 427 requests.
    for (int reg = kFirstExtCashRegister; reg <= kLastExtCashRegister; ++reg) {
        yieldOrStop(lines, context);
        driver.setRegisterNumber(reg);
        if (driver.GetCashRegEx() != 0)
            throw EDumpAbort(DriverErrorAbortText(driver));
        // Count registers hold a quantity rather than money, so they skip the amount formatting
        // and its decimal places.
        const int64_t content = driver.ContentsOfCashRegister();
        const std::string value =
            IsCountRegister(reg) ? std::to_string(CountRegisterValue(content)) : driver.AmountToStr(content, sep);
        lines.AddText(Format(" %3d.%-56s : %s", {reg, driver.NameCashRegEx(), value}));
    }
}

void AddOperationRegisterList(TReportLines& lines, TDriver& driver, TDumpContext& context)
{
    addCaption(lines, " ОПЕРАЦИОННЫЕ РЕГИСТРЫ:");
    std::map<int, int> lowHalves; // low register -> its low 16 bits, for this listing only
    for (int reg = 0; reg < kRegisterCount; ++reg) {
        yieldOrStop(lines, context);
        driver.setRegisterNumber(reg);
        const int result = driver.GetOperationReg();
        if (result == kNoSuchRegister)
            return;
        if (result != 0)
            throw EDumpAbort(DriverErrorAbortText(driver));
        const int value = driver.ContentsOfOperationRegister();
        const std::string name = driver.NameOperationReg();
        // The pairs depend on the fiscal storage, asked for every register; a failed read ends
        // the listing.
        const bool capFN = driver.CapFN();
        // The mask drops sign and upper bits: 70000 is kept as 4464 and -1 as 65535. The low
        // register still gets its own plain row below.
        if (FindPairByLow(reg, capFN))
            lowHalves[reg] = value & 0xFFFF;
        // The total appears on the row of the high register, so the low one must have been read
        // earlier in the loop; a half not stored yet would count as 0.
        if (const TRegisterPair* pair = FindPairByHigh(reg, capFN)) {
            const uint32_t total = PairTotal(lowHalves[pair->low], value);
            lines.AddText(Format(" %3d.%-50s : %d (Total: %u)", {reg, name, value, total}));
        } else {
            lines.AddText(Format(" %3d.%-50s : %d", {reg, name, value}));
        }
    }
}
