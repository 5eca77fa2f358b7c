/*
 * Wraps the driver control, which works through properties: a method sets the inputs, makes the
 * call, checks its result code and reads the outputs. Check turns a nonzero code into a silent
 * abort, so the helpers built on it return only after success. Because the properties are shared
 * state, an exchange must not be mixed with another one; TDriverSession provides that exclusion
 * between threads. Driver() creates the one shared object on first use and does not take a session
 * itself.
 */
#include "untDriver.h"

#include "BinUtils.h"
#include "LangUtils.h"
#include "TextFormat.h"

#include <atomic>
#include <chrono>
#include <iterator>
#include <mutex>
#include <thread>

namespace {

std::unique_ptr<TDriver> gDriver;
std::function<std::unique_ptr<ITallyxControl>()> gFactory;
// A plain mutex polled with try_lock: ThreadSanitizer follows it (it misreads the timed lock).
std::mutex gSessionMutex;
// Threads now inside the session constructor's wait. It is atomic because OthersWaiting reads it
// without holding the mutex.
std::atomic<int> gSessionWaiters{0};
// The thread holding the session: an operation started from inside another one on the same
// thread (a page that lets the message loop run mid-operation) is refused at once.
std::atomic<std::thread::id> gSessionOwner{};

// The two result codes after which PrintText repeats the same line instead of failing.
bool isBusy(int code) { return code == 80 || code == 75; }

// Splits a text into lines: CR LF, CR or LF end a line.
std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            // A CR LF pair is one line end; without this skip the LF would add an empty line.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            line.push_back(c);
        }
    }
    // Text after the last line end is a line too, but a final line end adds nothing: "a\n" gives
    // one line, "a\n\n" gives two, and an empty text gives none.
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// Byte length of the first count characters of a UTF-8 text.
size_t utf8Prefix(const std::string& s, int count)
{
    size_t pos = 0;
    for (int n = 0; n < count && pos < s.size(); ++n) {
        ++pos;
        // Bytes of the form 10xxxxxx continue a character, so a cut never falls inside one. For
        // "Да!" and count 2 the result is 4 bytes.
        while (pos < s.size() && (static_cast<unsigned char>(s[pos]) & 0xC0) == 0x80)
            ++pos;
    }
    return pos;
}

} // namespace

// The factory is consulted only at this moment; without one the standard control is created. Sleep
// is a replaceable function, so the pause between print retries can be exchanged.
TDriver::TDriver() : TVmTallyx(gFactory ? gFactory() : CreateTallyxControl())
{
    Sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
}

TDriver::TDriver(std::unique_ptr<ITallyxControl> control) : TVmTallyx(std::move(control))
{
    Sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
}

void TDriver::Check(int resultCode)
{
    if (resultCode != 0)
        throw EAbort();
}

// Tables 18 and 19 have model-dependent numbers, held in model parameters 72 and 73; other numbers
// pass unchanged. The lookup is a driver call of its own and aborts if it fails.
int TDriver::CorrectTableNumber(int number)
{
    if (number != 18 && number != 19)
        return number;
    setModelParamNumber(number == 18 ? 72 : 73);
    Check(ReadModelParamValue());
    return ModelParamValue().toInt();
}

int TDriver::ReadTableInt(int table, int row, int field)
{
    setRowNumber(row);
    setTableNumber(CorrectTableNumber(table));
    setFieldNumber(field);
    Check(ReadTable());
    return ValueOfFieldInteger();
}

std::string TDriver::ReadTableStr(int table, int row, int field)
{
    setRowNumber(row);
    setTableNumber(CorrectTableNumber(table));
    setFieldNumber(field);
    Check(ReadTable());
    return ValueOfFieldString();
}

// Any nonzero result gives defValue, so this read does not abort. The table number goes to the
// driver as given, without the model lookup.
int TDriver::ReadTableDef(int table, int row, int field, int defValue)
{
    setRowNumber(row);
    setTableNumber(table);
    setFieldNumber(field);
    if (ReadTable() != 0)
        return defValue;
    return ValueOfFieldInteger();
}

void TDriver::WriteTableInt(int table, int row, int field, int value)
{
    // Renumbered as the reads are, so that a value read from table 18 goes back to the same table.
    setTableNumber(CorrectTableNumber(table));
    setRowNumber(row);
    setFieldNumber(field);
    setValueOfFieldInteger(value);
    Check(WriteTable());
}

// The value goes through its text form before it becomes an integer, so the variant's own type
// does not matter as long as its text reads as a number.
int TDriver::ReadIntParam(int paramId)
{
    setModelParamNumber(paramId);
    Check(ReadModelParamValue());
    return TVariant(ModelParamValue().toString()).toInt();
}

bool TDriver::ReadBoolParam(int paramId)
{
    setModelParamNumber(paramId);
    Check(ReadModelParamValue());
    const TVariant value = ModelParamValue();
    return value == TVariant(true);
}

// The type tells the driver which value property to use and must match the one set next: the
// callers pass 0 with TagValueInt, 7 with TagValueStr and 6 with TagValueDateTime.
void TDriver::SetTag(int tag, int type)
{
    setTagNumber(tag);
    setTagType(type);
}

void TDriver::AddTagByte(int tag, int value)
{
    SetTag(tag, 0);
    setTagValueInt(value);
    Check(FNAddTag());
}

void TDriver::AddTagStr(int tag, const std::string& value)
{
    SetTag(tag, 7);
    setTagValueStr(value);
    Check(FNAddTag());
}

void TDriver::AddTagUnixTime(int tag, double value)
{
    SetTag(tag, 6);
    setTagValueDateTime(value);
    Check(FNAddTag());
}

// Prepared exactly like AddTagStr; only the final call differs. The variants ending in Operation
// differ from this one in the same way.
void TDriver::SendTagStr(int tag, const std::string& value)
{
    SetTag(tag, 7);
    setTagValueStr(value);
    Check(FNSendTag());
}

void TDriver::SendTagUnixTime(int tag, double value)
{
    SetTag(tag, 6);
    setTagValueDateTime(value);
    Check(FNSendTag());
}

void TDriver::SendTagStrOperation(int tag, const std::string& value)
{
    SetTag(tag, 7);
    setTagValueStr(value);
    Check(FNSendTagOperation());
}

void TDriver::SendTagUnixTimeOperation(int tag, double value)
{
    SetTag(tag, 6);
    setTagValueDateTime(value);
    Check(FNSendTagOperation());
}

void TDriver::BeginSTLVTag(int tag)
{
    setTagNumber(tag);
    Check(FNBeginSTLVTag());
}

void TDriver::SendSTLVTag(int tag)
{
    setTagNumber(tag);
    Check(FNSendSTLVTag());
}

void TDriver::SendSTLVTagOperation(int tag)
{
    setTagNumber(tag);
    Check(FNSendSTLVTagOperation());
}

void TDriver::SetSumm(int index, int64_t value)
{
    static constexpr TallyxProp kProps[] = {
        TallyxProp::Summ1,  TallyxProp::Summ2,  TallyxProp::Summ3,  TallyxProp::Summ4,
        TallyxProp::Summ5,  TallyxProp::Summ6,  TallyxProp::Summ7,  TallyxProp::Summ8,
        TallyxProp::Summ9,  TallyxProp::Summ10, TallyxProp::Summ11, TallyxProp::Summ12,
        TallyxProp::Summ13, TallyxProp::Summ14, TallyxProp::Summ15, TallyxProp::Summ16};
    // Numbers start at 1, so 1 selects the first property. For 0 or 17 the exception is thrown
    // before the control is touched.
    if (index < 1 || index > static_cast<int>(std::size(kProps)))
        throw std::out_of_range("Summ" + std::to_string(index));
    control().set(kProps[index - 1], TVariant(value));
}

void TDriver::SetTaxValue(int index, int64_t value)
{
    static constexpr TallyxProp kProps[] = {TallyxProp::TaxValue1,  TallyxProp::TaxValue2,  TallyxProp::TaxValue3,
                                            TallyxProp::TaxValue4,  TallyxProp::TaxValue5,  TallyxProp::TaxValue6,
                                            TallyxProp::TaxValue7,  TallyxProp::TaxValue8,  TallyxProp::TaxValue9,
                                            TallyxProp::TaxValue10, TallyxProp::TaxValue11, TallyxProp::TaxValue12};
    if (index < 1 || index > static_cast<int>(std::size(kProps)))
        throw std::out_of_range("TaxValue" + std::to_string(index));
    control().set(kProps[index - 1], TVariant(value));
}

// Amounts are in ten-thousandths. With PointPosition set two decimals are shown; otherwise the
// division drops the fraction without rounding, so 129999 gives "12".
std::string TDriver::AmountToStr(int64_t amount, char decimalSeparator)
{
    if (PointPosition())
        return FormatMoney(amount, 2, decimalSeparator);
    return std::to_string(amount / 10000);
}

// Returns how many characters of the font fit on a line: print width 576 and character width 12
// give 48. The metrics are requested under the administrator password, so the caller's password is
// put back on success and on failure alike.
int TDriver::GetPrintStringWidth(int font)
{
    const int savedPassword = Password();
    try {
        setPassword(SysAdminPassword());
        setFontType(font);
        Check(GetFontMetrics());
        const int charWidth = CharWidth();
        // A character width of 0 would make the division fail, so 40 is used instead.
        const int width = charWidth == 0 ? 40 : PrintWidth() / charWidth;
        setPassword(savedPassword);
        // A metric that gives no whole character would never shorten a line.
        return width < 1 ? 40 : width;
    } catch (...) {
        setPassword(savedPassword);
        throw;
    }
}

// Font 0 leaves wrapping to the driver. For other fonts the text is split into lines and cut to
// the font's width here. An abort midway leaves the earlier pieces printed.
void TDriver::PrintText(const std::string& text, int font)
{
    if (font == 0) {
        setStringForPrinting(text);
        Check(PrintStringWithWrap());
        return;
    }
    const int width = GetPrintStringWidth(font);
    for (std::string line : splitLines(text)) {
        // The body runs once even for an empty line, so blank lines in the text are printed. The
        // width is at least 1, so every pass removes something from a non-empty line and the loop
        // ends.
        do {
            const size_t take = utf8Prefix(line, width);
            setStringForPrinting(line.substr(0, take));
            int result = 0;
            // A busy printer gets up to five tries with a pause after each; another code, success
            // or error, ends the tries at once. Check then aborts on whatever code is left.
            for (int attempt = 1; attempt <= 5; ++attempt) {
                setFontType(font);
                result = PrintStringWithFont();
                if (!isBusy(result))
                    break;
                Sleep(50);
            }
            Check(result);
            line.erase(0, take);
        } while (!line.empty());
    }
}

int TDriver::SendCommand(const std::vector<uint8_t>& bytes)
{
    setBinaryConversion(1);
    setTransferBytes(BytesToHex(bytes));
    return ExchangeBytes();
}

// The response is filled in whatever the result, so callers must look at the returned code before
// using the bytes.
int TDriver::SendCommand(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& response)
{
    const int result = SendCommand(bytes);
    response = HexToBytes(TransferBytes());
    return result;
}

bool TDriver::IsModelType2() { return IsModelType2(GetModelID()); }

bool TDriver::IsModelType2(int modelId)
{
    // Model numbers 16 to 47 map to bits 0 to 31 of the mask. A smaller or negative number wraps
    // to a large unsigned value and fails the range test, which also keeps the shift below 32. The
    // mask ends in binary 1001, so 16 and 19 belong to the type while 17 and 18 don't.
    const uint32_t bit = static_cast<uint32_t>(modelId) - 16u;
    return bit <= 31 && ((0x67DF7839u >> bit) & 1u) != 0;
}

// If creation fails, gDriver stays empty and the next call tries again.
TDriver& Driver()
{
    if (!gDriver) {
        try {
            gDriver = std::make_unique<TDriver>();
        } catch (const std::exception& e) {
            throw EDriverCreate(GetRes("Ошибка создания объекта драйвера: ") + e.what());
        }
    }
    return *gDriver;
}

// References obtained from Driver() are dangling after this; the next Driver() call builds a new
// object.
void FreeDriver() { gDriver.reset(); }

bool DriverExists() { return gDriver != nullptr; }

// Affects only objects created later; to switch an existing shared driver, FreeDriver has to come
// first.
void SetDriverControlFactory(std::function<std::unique_ptr<ITallyxControl>()> factory)
{
    gFactory = std::move(factory);
}

TDriverSession::TDriverSession(int waitMs)
{
    // Trying to lock a std::mutex that the same thread already owns is undefined behaviour, so
    // this test must come before the loop.
    if (HeldHere())
        return;
    // A negative waitMs selects the default wait. The steady clock keeps the deadline right when
    // the system time is changed.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs < 0 ? DefaultWaitMs : waitMs);
    // Counted as waiting before the first try: a worker that has just let the driver go sees
    // it and gives it up for its next request.
    ++gSessionWaiters;
    // The lock is tried before the clock is looked at, so a wait of 0 still makes one attempt. At
    // the deadline FAcquired stays false and the caller has no session.
    while (!(FAcquired = gSessionMutex.try_lock()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    --gSessionWaiters;
    if (FAcquired)
        gSessionOwner.store(std::this_thread::get_id());
}

bool TDriverSession::OthersWaiting() { return gSessionWaiters.load() > 0; }

// A default thread id equals no running thread, so a free session is held by nobody.
bool TDriverSession::HeldHere() { return gSessionOwner.load() == std::this_thread::get_id(); }

TDriverSession::~TDriverSession()
{
    if (FAcquired) {
        // The owner is cleared before the unlock; done afterwards, it could wipe the id just
        // stored by the next holder. The mutex must be released by the thread that locked it, so a
        // session may not be destroyed on another thread.
        gSessionOwner.store(std::thread::id());
        gSessionMutex.unlock();
    }
}

std::string BoolToYesNo(bool value) { return GetRes(value ? "[да]" : N_("[нет]")); }
