/*
 * Connects the host's component calls to an add-in object through a registry of classes, methods
 * and properties. GetClassObject looks a class up by name, creates its object and wraps it in a
 * block; the host then calls by index into the registry's lists, so registration has to come
 * first. Routines run under a guard that turns an exception into a host error and a false answer.
 * Readers turn host records into C++ values; writers free a record's old content and fill it,
 * taking text and blob memory from the host's manager, which must be set before they can succeed.
 */
#include "v8napi.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

namespace {

// Longest locale text kept from the host.
constexpr size_t kMaxLocaleLength = 256;

// The sign is tested first, because a negative index cast to unsigned long would become a huge
// number. The -1 that the searches answer for "not found" is rejected here.
bool validIndex(long index, size_t count) { return index >= 0 && static_cast<unsigned long>(index) < count; }

// Characters up to the first zero, at most maxLength.
std::u16string_view boundedText(const WCHAR_T* text, size_t maxLength)
{
    if (!text)
        return {};
    // The length is tested before the character, so nothing at or past maxLength is read. The view
    // points into the caller's buffer and has to be used or copied while that buffer lives.
    size_t length = 0;
    while (length < maxLength && text[length] != 0)
        ++length;
    return {text, length};
}

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// A decimal integer with an optional sign and leading blanks, within 32 bits; else 0.
int32_t parseInt(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    // from_chars takes a minus but no plus, so a plus is dropped first: "+12" gives 12. "+-5"
    // keeps its plus and so ends as 0 instead of -5.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-')
        text.remove_prefix(1);
    int32_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be used up: "12a", "12 " with a trailing blank and the too large
    // "3000000000" all give 0.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size())
        return 0;
    return value;
}

// A plain decimal number ("." or "," as the separator, optional exponent); else 0.
double parseDouble(std::string_view text)
{
    text = trimBlanks(text);
    // from_chars knows only the point as separator, whatever the locale, so commas are replaced in
    // a copy: "1,5" is read as 1.5.
    std::string plain(text);
    for (char& c : plain)
        if (c == ',')
            c = '.';
    size_t pos = 0;
    // The shape is checked by hand because from_chars alone would also take words such as "inf"
    // and "nan". Digits on both sides of the point are counted together, so ".5" and "5." pass
    // while "." gives 0.
    if (pos < plain.size() && (plain[pos] == '+' || plain[pos] == '-'))
        ++pos;
    size_t digits = 0;
    while (pos < plain.size() && plain[pos] >= '0' && plain[pos] <= '9')
        ++pos, ++digits;
    if (pos < plain.size() && plain[pos] == '.') {
        ++pos;
        while (pos < plain.size() && plain[pos] >= '0' && plain[pos] <= '9')
            ++pos, ++digits;
    }
    if (digits == 0)
        return 0;
    if (pos < plain.size() && (plain[pos] == 'e' || plain[pos] == 'E')) {
        ++pos;
        if (pos < plain.size() && (plain[pos] == '+' || plain[pos] == '-'))
            ++pos;
        size_t expDigits = 0;
        while (pos < plain.size() && plain[pos] >= '0' && plain[pos] <= '9')
            ++pos, ++expDigits;
        if (expDigits == 0)
            return 0;
    }
    // Anything left over rejects the text, for example the second separator of "1,234,5".
    if (pos != plain.size())
        return 0;
    // At least one digit was counted, so plain is not empty and plain[0] can be read. The plus is
    // skipped because from_chars refuses it.
    const char* begin = plain.data() + (plain[0] == '+' ? 1 : 0);
    double value = 0;
    const auto result = std::from_chars(begin, plain.data() + plain.size(), value);
    if (result.ec != std::errc() || !std::isfinite(value))
        return 0;
    return value;
}

// Float to int32 truncated toward zero; NaN and values outside int32 give 0.
int32_t truncToInt(double value)
{
    // Converting a double outside the int32 range is undefined, so the range is tested first. Both
    // bounds are exclusive and exact as doubles: 2147483647.9 passes and becomes 2147483647. NaN
    // fails the comparisons, and the negation sends it to 0.
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return 0;
    return static_cast<int32_t>(value);
}

// Host memory for `size` bytes into `*block`; false without a manager or when refused.
bool allocHost(TV8MemoryManager* manager, void** block, size_t size)
{
    *block = nullptr;
    // The size limit keeps the cast below from cutting the number where unsigned long is narrower
    // than size_t, which would yield a block smaller than the caller fills.
    if (!manager || size > static_cast<unsigned long>(-1))
        return false;
    // A manager that answers true but leaves the pointer null counts as a refusal. The pointer is
    // null after each failure, so callers can pass it on without a further test.
    if (!manager->AllocMemory(block, static_cast<unsigned long>(size)) || !*block) {
        *block = nullptr;
        return false;
    }
    return true;
}

// Runs inside the catch handlers of a noexcept function, so a second exception, for instance from
// the text conversion, is swallowed here; letting it out would end the process. Without a host
// connection the message is dropped.
void reportError(TV8UserObject& object, const char* message) noexcept
{
    if (!object.V8)
        return;
    try {
        const std::u16string source = Utf8ToUtf16(kV8ErrorSource);
        const std::u16string description = Utf8ToUtf16(message ? message : "");
        object.V8->AddError(kV8ErrorCode, source.c_str(), description.c_str(), kV8ErrorStatus);
    } catch (...) {}
}

// Runs a routine; an error escaping it goes to the host's AddError and answers false.
template <typename Fn> bool guarded(TV8UserObject& object, Fn&& fn) noexcept
{
    try {
        // The routine's own answer passes through unchanged, so a plain false adds no host error;
        // only an exception does.
        return fn();
    } catch (const std::exception& e) {
        reportError(object, e.what());
    } catch (...) {
        reportError(object, "");
    }
    return false;
}

// The component object: the three tables in front, the add-in object behind.
class TV8InterfaceBlock final : public TV8ComponentBase
{
public:
    // Takes over the object but only refers to the registration, which must outlive the block and
    // stay at its address. The object gets a pointer to that same registration.
    TV8InterfaceBlock(std::unique_ptr<TV8UserObject> object, const TClassReg& reg)
        : FObject(std::move(object)), FReg(reg)
    {
        FObject->ClassReg = &FReg;
    }

    // init/done
    bool Init(void* connection) noexcept override
    {
        try {
            // The connection is stored before the object's own Init runs, so that Init can already
            // reach the host through V8.
            FObject->V8 = static_cast<TV8AddInDefBase*>(connection);
            return FObject->Init();
        } catch (...) {
            return false;
        }
    }

    bool setMemManager(void* manager) noexcept override
    {
        try {
            // Stored before the object is told, so its SetMemManager can already allocate. Names
            // and texts handed to the host come from this manager.
            FObject->V8MM = static_cast<TV8MemoryManager*>(manager);
            return FObject->SetMemManager();
        } catch (...) {
            return false;
        }
    }

    long GetInfo() noexcept override
    {
        try {
            return FObject->GetInfo();
        } catch (...) {
            return 0;
        }
    }

    void Done() noexcept override
    {
        try {
            FObject->Done();
        } catch (...) {}
    }

    // language extender
    bool RegisterExtensionAs(WCHAR_T** wsExtensionName) noexcept override
    {
        if (!wsExtensionName)
            return false;
        try {
            // V8AllocWideStr sets the out-pointer itself, to null on failure. The catch below
            // covers the conversion, which can throw before that call is reached.
            return V8AllocWideStr(FObject->V8MM, Utf8ToUtf16(FReg.RegisterExtensionAs), wsExtensionName);
        } catch (...) {
            *wsExtensionName = nullptr;
            return false;
        }
    }

    long GetNProps() noexcept override { return FReg.PropCount(); }

    long FindProp(const WCHAR_T* wsPropName) noexcept override { return FReg.FindProp(wsPropName); }

    const WCHAR_T* GetPropName(long lPropNum, long lPropAlias) noexcept override
    {
        if (!validIndex(lPropNum, FReg.PropList.size()))
            return nullptr;
        const TPropReg& prop = FReg.PropList[static_cast<size_t>(lPropNum)];
        // Alias 0 selects the main name and any other value the localized one. The answer is a
        // fresh copy in host memory, and no pointer to it is kept here.
        return allocName(lPropAlias == 0 ? prop.WideName : prop.WideNameLoc);
    }

    bool GetPropVal(const long lPropNum, V8Variant* pvarPropVal) noexcept override
    {
        return propCall(lPropNum, pvarPropVal, true);
    }

    bool SetPropVal(const long lPropNum, V8Variant* pvarPropVal) noexcept override
    {
        return propCall(lPropNum, pvarPropVal, false);
    }

    bool IsPropReadable(const long lPropNum) noexcept override
    {
        return validIndex(lPropNum, FReg.PropList.size()) && FReg.PropList[static_cast<size_t>(lPropNum)].IsReadable;
    }

    bool IsPropWritable(const long lPropNum) noexcept override
    {
        return validIndex(lPropNum, FReg.PropList.size()) && FReg.PropList[static_cast<size_t>(lPropNum)].IsWritable;
    }

    long GetNMethods() noexcept override { return FReg.MethCount(); }

    long FindMethod(const WCHAR_T* wsMethodName) noexcept override
    {
        // The index is found before logging starts, so an exception while logging cannot change
        // the answer.
        const long index = FReg.FindMethod(wsMethodName);
        try {
            if (index >= 0)
                GetLogFile()->Debug("_FindMethod: " + std::to_string(index));
            GetLogFile()->Debug("_FindMethod: " + std::to_string(index));
        } catch (...) {}
        return index;
    }

    const WCHAR_T* GetMethodName(const long lMethodNum, const long lMethodAlias) noexcept override
    {
        try {
            GetLogFile()->SetEnabled(false);
            GetLogFile()->Debug("_GetMethodName " + std::to_string(lMethodNum));
        } catch (...) {}
        if (!validIndex(lMethodNum, FReg.MethList.size()))
            return nullptr;
        const TMethReg& meth = FReg.MethList[static_cast<size_t>(lMethodNum)];
        return allocName(lMethodAlias == 0 ? meth.WideName : meth.WideNameLoc);
    }

    long GetNParams(const long lMethodNum) noexcept override
    {
        if (!validIndex(lMethodNum, FReg.MethList.size()))
            return 0;
        return FReg.MethList[static_cast<size_t>(lMethodNum)].ParamCount;
    }

    bool GetParamDefValue(const long lMethodNum, const long lParamNum, V8Variant* pvarParamDefValue) noexcept override
    {
        if (!pvarParamDefValue || !validIndex(lMethodNum, FReg.MethList.size()))
            return false;
        const TDefParamList& defs = FReg.MethList[static_cast<size_t>(lMethodNum)].DefParams;
        const TDefParamList::TDefParamValue* found = nullptr;
        // Numbers are compared counting from 0, so a default added with Num 3 is found for
        // lParamNum 2. The loop runs to the end, so of two defaults for one parameter the later
        // wins.
        for (const auto& def : defs.Values)
            if (def.Num == lParamNum)
                found = &def;
        if (!found)
            return false;
        try {
            // Texts go to the host as fresh copies in its own memory.
            switch (found->Value.vt) {
            case V8_VT_PSTR: return FObject->V8SetString(pvarParamDefValue, found->Text);
            case V8_VT_PWSTR: return FObject->V8SetWString(pvarParamDefValue, std::u16string_view(found->Wide));
            default:
                // The values set by AddInt, AddBool, AddDouble and AddDate hold no pointer, so the
                // record can be copied whole. The old content is freed first; copying over it
                // would lose the pointer to its text.
                FObject->V8ClearVar(pvarParamDefValue);
                *pvarParamDefValue = found->Value;
                return true;
            }
        } catch (...) {
            return false;
        }
    }

    bool HasRetVal(const long lMethodNum) noexcept override
    {
        return validIndex(lMethodNum, FReg.MethList.size()) &&
               FReg.MethList[static_cast<size_t>(lMethodNum)].IsFunction;
    }

    bool CallAsProc(const long lMethodNum, V8Variant* paParams, const long lSizeArray) noexcept override
    {
        const TMethReg* meth = callable(lMethodNum, paParams, lSizeArray);
        if (!meth)
            return false;
        return guarded(*FObject, [&] {
            // A procedure gets a null return record, so its routine must not write a result
            // without testing for that.
            if (!meth->IsFunction)
                return meth->Execute(*FObject, nullptr, paParams, lSizeArray);
            // A function used as a statement: its result goes to a scratch record and is dropped.
            V8Variant scratch{};
            // The destructor frees whatever the routine left in the scratch record, also when the
            // routine throws, so a text result nobody reads does not stay allocated.
            struct Clear
            {
                TV8UserObject& object;
                V8Variant& record;
                ~Clear() { object.V8ClearVar(&record); }
            } clear{*FObject, scratch};
            return meth->Execute(*FObject, &scratch, paParams, lSizeArray);
        });
    }

    bool CallAsFunc(const long lMethodNum, V8Variant* pvarRetValue, V8Variant* paParams,
                    const long lSizeArray) noexcept override
    {
        const TMethReg* meth = callable(lMethodNum, paParams, lSizeArray);
        if (!meth || !pvarRetValue)
            return false;
        return guarded(*FObject, [&] {
            // A procedure called as a function also gets null here, and the host's return record
            // then stays as it was.
            return meth->Execute(*FObject, meth->IsFunction ? pvarRetValue : nullptr, paParams, lSizeArray);
        });
    }

    // locale
    void SetLocale(const WCHAR_T* loc) noexcept override
    {
        try {
            // The object keeps its own copy, since the host's text need not outlive this call. It
            // is stored before SetLocale runs, so an override can read it.
            FObject->locale = std::u16string(boundedText(loc, kMaxLocaleLength));
            FObject->SetLocale();
        } catch (...) {}
    }

private:
    const WCHAR_T* allocName(const std::u16string& name) noexcept
    {
        WCHAR_T* result = nullptr;
        // The success flag can be ignored: result is null exactly when the allocation failed, and
        // null is also the answer for an unknown index.
        V8AllocWideStr(FObject->V8MM, name, &result);
        return result;
    }

    const TMethReg* callable(long index, const V8Variant* params, long count) const noexcept
    {
        // An empty parameter array may be null, but a count above 0 needs a real one. The index is
        // tested before the list is accessed.
        if (!validIndex(index, FReg.MethList.size()) || count < 0 || (count > 0 && !params))
            return nullptr;
        const TMethReg& meth = FReg.MethList[static_cast<size_t>(index)];
        // A row without a routine counts as not callable, so CallAsProc and CallAsFunc need only
        // one null test.
        return meth.Execute ? &meth : nullptr;
    }

    bool propCall(long index, V8Variant* value, bool reading) noexcept
    {
        if (!value || !validIndex(index, FReg.PropList.size()))
            return false;
        const TPropReg& prop = FReg.PropList[static_cast<size_t>(index)];
        if (!prop.PropGetSet)
            return false;
        // One routine serves both directions and learns from the flag whether to fill the value or
        // take it.
        return guarded(*FObject, [&] { return prop.PropGetSet(*FObject, value, reading); });
    }

    // Owned by the block and freed with it in DestroyObject.
    std::unique_ptr<TV8UserObject> FObject;
    const TClassReg& FReg;
};

// Protects the joined class names and their published copies, which RegisterClass and ClassNames
// both change.
std::mutex gClassNamesMutex;

} // namespace

bool V8NameEquals(const WCHAR_T* hostText, std::u16string_view name)
{
    if (!hostText)
        return false;
    for (size_t i = 0; i < name.size(); ++i)
        if (hostText[i] != name[i])
            return false; // also stops at the host's zero
    // Rejects a longer host text: "OpenShift" against the name "Open" passes the loop, but
    // position 4 holds "S" and not the zero. The comparison is exact, case included.
    return hostText[name.size()] == 0;
}

bool V8AllocWideStr(TV8MemoryManager* manager, std::u16string_view text, WCHAR_T** result)
{
    if (!result)
        return false;
    void* block = nullptr;
    // One more character is requested for the closing zero. The result is assigned before the
    // success test, so the caller sees null after a failure.
    const bool ok = allocHost(manager, &block, (text.size() + 1) * sizeof(WCHAR_T));
    *result = static_cast<WCHAR_T*>(block);
    if (!ok)
        return false;
    // An empty view may carry a null pointer, which memcpy must not be given even for zero bytes.
    if (!text.empty())
        std::memcpy(block, text.data(), text.size() * sizeof(WCHAR_T));
    (*result)[text.size()] = 0;
    return true;
}

// Readers

int32_t V8ToInt(const V8Variant* value)
{
    // Numbers are truncated while texts must be whole integers: the number 12.5 gives 12, the text
    // "12,5" gives 0. Booleans fall to the default here and are read by V8GetBool.
    switch (V8Type(value)) {
    case V8_VT_I2: return value->shortVal;
    case V8_VT_I4: return value->lVal;
    case V8_VT_R4: return truncToInt(value->fltVal);
    case V8_VT_R8: return truncToInt(value->dblVal);
    case V8_VT_DATE: return truncToInt(value->date);
    case V8_VT_ERROR: return value->errCode;
    case V8_VT_I1: return value->i8Val;
    case V8_VT_UI1: return value->ui8Val;
    case V8_VT_UI2: return value->ushortVal;
    // Values above 2147483647 come out negative: 4294967295 gives -1.
    case V8_VT_UI4: return static_cast<int32_t>(value->ulVal);
    case V8_VT_PWSTR: return parseInt(V8GetWideStr(value));
    default: return 0;
    }
}

int32_t V8GetInt(const V8Variant* value) { return V8Type(value) == V8_VT_I4 ? value->lVal : V8ToInt(value); }

double V8ToDouble(const V8Variant* value)
{
    switch (V8Type(value)) {
    case V8_VT_I2: return value->shortVal;
    case V8_VT_I4: return value->lVal;
    case V8_VT_R4: return value->fltVal;
    case V8_VT_DATE: return value->date;
    case V8_VT_ERROR: return value->errCode;
    case V8_VT_I1: return value->i8Val;
    case V8_VT_UI1: return value->ui8Val;
    case V8_VT_UI2: return value->ushortVal;
    case V8_VT_UI4: return value->ulVal;
    case V8_VT_PWSTR: return parseDouble(V8GetWideStr(value));
    default: return 0; // type 5 included: V8GetDouble reads it
    }
}

// A double record is read only here; V8ToDouble answers 0 for it. Callers that may meet one have
// to use this function.
double V8GetDouble(const V8Variant* value) { return V8Type(value) == V8_VT_R8 ? value->dblVal : V8ToDouble(value); }

bool V8GetBool(const V8Variant* value)
{
    // Other types go through the integer reader, so 0.5 is truncated to 0 and reads as false. The
    // text "1" is true, the text "true" is false.
    return V8Type(value) == V8_VT_BOOL ? value->ui8Val != 0 : V8ToInt(value) != 0;
}

std::string V8GetWideStr(const V8Variant* value)
{
    if (V8Type(value) != V8_VT_PWSTR || !value->wstr.pwstrVal)
        return {};
    // wstrLen is only the upper limit: with a length of 10 and a zero at position 4, four
    // characters are read.
    return Utf16ToUtf8(boundedText(value->wstr.pwstrVal, value->wstr.wstrLen));
}

TLogValue V8ToVariant(const V8Variant* value)
{
    // Types not named here, such as dates and the small integers, become an empty text and not a
    // number.
    switch (V8Type(value)) {
    case V8_VT_I4: return int64_t{V8GetInt(value)};
    case V8_VT_R8: return V8GetDouble(value);
    case V8_VT_PSTR:
    case V8_VT_PWSTR: return V8GetWideStr(value);
    case V8_VT_BOOL: return V8GetBool(value);
    default: return std::string();
    }
}

// Writers

void TV8UserObject::V8ClearVar(V8Variant* value)
{
    // The record must be initialised on entry: its type decides whether the pointer is freed, so
    // random memory would reach FreeMemory.
    if (!value)
        return;
    switch (V8Type(value)) {
    case V8_VT_PSTR:
    case V8_VT_PWSTR:
    case V8_VT_BLOB:
        // The pointer sits at the start of the value area for all three types.
        if (value->str.pstrVal && V8MM) {
            // FreeMemory takes the address of a pointer, so it gets a local copy; the record's own
            // pointer is wiped below.
            void* block = value->str.pstrVal;
            V8MM->FreeMemory(&block);
        }
        break;
    default:
        // An interface value is dropped without a call: there is no reference counting
        // contract for it on this platform.
        break;
    }
    // Zeroing gives the empty state that V8SetEmpty relies on and removes the freed pointer, so
    // clearing the same record twice frees nothing twice.
    std::memset(static_cast<void*>(value), 0, sizeof(V8Variant));
}

bool TV8UserObject::V8Reset(V8Variant* value, uint32_t type)
{
    if (!value)
        return false;
    // The order matters: clearing needs the old type to know what to free, and it would wipe a
    // type set before it.
    V8ClearVar(value);
    value->vt = type;
    return true;
}

bool TV8UserObject::V8SetEmpty(V8Variant* value)
{
    if (!value)
        return false;
    V8ClearVar(value);
    return true;
}

bool TV8UserObject::V8SetNULL(V8Variant* value) { return V8Reset(value, V8_VT_NULL); }

bool TV8UserObject::V8SetInt(V8Variant* value, int32_t data)
{
    if (!V8Reset(value, V8_VT_I4))
        return false;
    value->lVal = data;
    return true;
}

bool TV8UserObject::V8SetDouble(V8Variant* value, double data)
{
    if (!V8Reset(value, V8_VT_R8))
        return false;
    value->dblVal = data;
    return true;
}

// A double holds whole numbers exactly only up to 2 to the power 53, so 9007199254740993 is stored
// as 9007199254740992.
bool TV8UserObject::V8SetInt64(V8Variant* value, int64_t data) { return V8SetDouble(value, static_cast<double>(data)); }

bool TV8UserObject::V8SetUInt64(V8Variant* value, uint64_t data)
{
    return V8SetDouble(value, static_cast<double>(data));
}

bool TV8UserObject::V8SetUInt(V8Variant* value, uint32_t data)
{
    // V8ToInt casts an unsigned record to a signed number, so a large value stored that way would
    // be read back as negative. 3000000000 is therefore stored as a double, 2000000000 as
    // unsigned.
    if (data > 2147483647u)
        return V8SetDouble(value, static_cast<double>(data));
    if (!V8Reset(value, V8_VT_UI4))
        return false;
    value->ulVal = data;
    return true;
}

bool TV8UserObject::V8SetDate(V8Variant* value, double data)
{
    if (!V8Reset(value, V8_VT_DATE))
        return false;
    value->date = data;
    return true;
}

bool TV8UserObject::V8SetBool(V8Variant* value, bool data)
{
    if (!V8Reset(value, V8_VT_BOOL))
        return false;
    // A Boolean lives in ui8Val, the field V8GetBool reads; the default values use the same one.
    value->ui8Val = data ? 1 : 0;
    return true;
}

bool TV8UserObject::V8SetPChar(V8Variant* value, const char* data)
{
    // A null text leaves the record untouched and still counts as success when there is a record.
    if (!data)
        return value != nullptr;
    return V8SetString(value, std::string(data));
}

bool TV8UserObject::V8SetString(V8Variant* value, const std::string& data)
{
    if (!value || data.size() >= UINT32_MAX)
        return false;
    // Clearing comes before the allocation, so after a refusal the record has the text type with a
    // null pointer and length 0, not its former value.
    V8ClearVar(value);
    value->vt = V8_VT_PSTR;
    void* block = nullptr;
    if (!allocHost(V8MM, &block, data.size() + 1))
        return false;
    std::memcpy(block, data.c_str(), data.size() + 1);
    value->str.pstrVal = static_cast<char*>(block);
    // The whole text with its closing zero is copied, but the length stops at the first zero: five
    // bytes "ab", zero, "cd" take six bytes and report length 2.
    value->str.strLen = static_cast<uint32_t>(std::strlen(data.c_str()));
    return true;
}

bool TV8UserObject::V8SetWString(V8Variant* value, std::u16string_view data)
{
    if (!value || data.size() >= UINT32_MAX)
        return false;
    // The old block is freed before the new text is copied, so data must not point into the record
    // being written.
    V8ClearVar(value);
    value->vt = V8_VT_PWSTR;
    WCHAR_T* text = nullptr;
    if (!V8AllocWideStr(V8MM, data, &text))
        return false;
    value->wstr.pwstrVal = text;
    // Counts UTF-16 units without the closing zero. Unlike in V8SetString, zeros inside the text
    // are counted too.
    value->wstr.wstrLen = static_cast<uint32_t>(data.size());
    return true;
}

bool TV8UserObject::V8SetWString(V8Variant* value, const std::string& utf8)
{
    // The converted text is a temporary that lives until the call returns, long enough for the
    // view to be copied.
    return V8SetWString(value, std::u16string_view(Utf8ToUtf16(utf8)));
}

bool TV8UserObject::V8SetPWideChar(V8Variant* value, const WCHAR_T* data)
{
    if (!data)
        return value != nullptr;
    // The view finds its length by searching for the zero, so data has to be terminated.
    return V8SetWString(value, std::u16string_view(data));
}

bool TV8UserObject::V8SetBlob(V8Variant* value, const void* data, size_t size)
{
    if (!data)
        return value != nullptr;
    if (!value || size >= UINT32_MAX)
        return false;
    V8ClearVar(value);
    value->vt = V8_VT_BLOB;
    void* block = nullptr;
    // An empty blob still takes one byte, so the record gets a real pointer with length 0 and the
    // host is not asked for zero bytes.
    if (!allocHost(V8MM, &block, size == 0 ? 1 : size))
        return false;
    if (size > 0)
        std::memcpy(block, data, size);
    value->str.pstrVal = static_cast<char*>(block);
    value->str.strLen = static_cast<uint32_t>(size);
    return true;
}

// Registry

V8Variant& TDefParamList::AddParam(int32_t Num)
{
    TDefParamValue& entry = Values.emplace_back();
    // Callers count parameters from 1, while the host asks from 0.
    entry.Num = Num - 1;
    // Lets the two text adders reach the new entry's own strings, since the returned reference
    // covers only its value record.
    TempParam = &entry;
    return entry.Value;
}

void TDefParamList::AddInt(int32_t value, int32_t Num)
{
    V8Variant& v = AddParam(Num);
    v.vt = V8_VT_I4;
    v.lVal = value;
}

void TDefParamList::AddBool(bool value, int32_t Num)
{
    V8Variant& v = AddParam(Num);
    v.vt = V8_VT_BOOL;
    v.ui8Val = value ? 1 : 0;
}

void TDefParamList::AddDouble(double value, int32_t Num)
{
    V8Variant& v = AddParam(Num);
    v.vt = V8_VT_R8;
    v.dblVal = value;
}

void TDefParamList::AddDate(double value, int32_t Num)
{
    V8Variant& v = AddParam(Num);
    v.vt = V8_VT_DATE;
    v.date = value;
}

void TDefParamList::AddAString(const std::string& value, int32_t Num)
{
    // Only the type goes into the record. The text stays in the entry, and GetParamDefValue makes
    // a host copy of it for each request.
    AddParam(Num).vt = V8_VT_PSTR;
    TempParam->Text = value;
}

void TDefParamList::AddWString(std::u16string_view value, int32_t Num)
{
    AddParam(Num).vt = V8_VT_PWSTR;
    TempParam->Wide = std::u16string(value);
}

TMethReg& TClassReg::AddFunc(const std::string& MethName, const std::string& MethNameLoc, TV8MethodRoutine ExecuteProc,
                             int32_t ParamCount)
{
    return AddMethod(MethName, MethNameLoc, true, std::move(ExecuteProc), ParamCount);
}

TMethReg& TClassReg::AddProc(const std::string& MethName, const std::string& MethNameLoc, TV8MethodRoutine ExecuteProc,
                             int32_t ParamCount)
{
    return AddMethod(MethName, MethNameLoc, false, std::move(ExecuteProc), ParamCount);
}

TMethReg& TClassReg::AddMethod(const std::string& MethName, const std::string& MethNameLoc, bool IsFunction,
                               TV8MethodRoutine ExecuteProc, int32_t ParamCount)
{
    // Rows are appended because the position in the list is the number the host calls by;
    // inserting one earlier would shift the numbers after it.
    TMethReg& meth = MethList.emplace_back();
    meth.MethName = MethName;
    meth.MethNameLoc = MethNameLoc;
    // The wide names are prepared once, so that lookups and name answers need no conversion.
    meth.WideName = Utf8ToUtf16(MethName);
    meth.WideNameLoc = Utf8ToUtf16(MethNameLoc);
    meth.IsFunction = IsFunction;
    meth.ParamCount = ParamCount;
    meth.Execute = std::move(ExecuteProc);
    return meth;
}

TPropReg& TClassReg::AddProp(const std::string& PropName, const std::string& PropNameLoc, bool IsReadable,
                             bool IsWritable, TV8PropRoutine PropGetSet)
{
    TPropReg& prop = PropList.emplace_back();
    prop.PropName = PropName;
    prop.PropNameLoc = PropNameLoc;
    prop.WideName = Utf8ToUtf16(PropName);
    prop.WideNameLoc = Utf8ToUtf16(PropNameLoc);
    prop.IsReadable = IsReadable;
    prop.IsWritable = IsWritable;
    prop.PropGetSet = std::move(PropGetSet);
    return prop;
}

long TClassReg::FindMethod(const WCHAR_T* name) const
{
    if (!name)
        return -1;
    // Both names of a row are tried before the next row, and the first hit wins, so a later row
    // with a repeated name cannot be found by that name.
    for (size_t i = 0; i < MethList.size(); ++i)
        if (V8NameEquals(name, MethList[i].WideNameLoc) || V8NameEquals(name, MethList[i].WideName))
            return static_cast<long>(i);
    return -1;
}

long TClassReg::FindProp(const WCHAR_T* name) const
{
    if (!name)
        return -1;
    for (size_t i = 0; i < PropList.size(); ++i)
        if (V8NameEquals(name, PropList[i].WideNameLoc) || V8NameEquals(name, PropList[i].WideName))
            return static_cast<long>(i);
    return -1;
}

TClassReg& TClassRegList::RegisterClass(TV8UserClass UserClass, const std::string& RegisterExtensionAs,
                                        const std::string& NatApiClassName)
{
    TClassReg& reg = ClassList.emplace_back();
    reg.UserClass = std::move(UserClass);
    reg.RegisterExtensionAs = RegisterExtensionAs;
    reg.NatApiClassName = NatApiClassName;
    std::lock_guard lock(gClassNamesMutex);
    // The bar goes only between names: registering "A" and then "B" gives "A|B".
    if (!FNames.empty())
        FNames += u'|';
    FNames += Utf8ToUtf16(NatApiClassName);
    return reg;
}

const TClassReg* TClassRegList::FindClass(const WCHAR_T* name) const
{
    if (!name)
        return nullptr;
    for (const TClassReg& reg : ClassList)
        if (V8NameEquals(name, Utf8ToUtf16(reg.NatApiClassName)))
            return &reg;
    return nullptr;
}

const WCHAR_T* TClassRegList::ClassNames()
{
    std::lock_guard lock(gClassNamesMutex);
    // The host receives a bare pointer, so a text once published is neither changed nor dropped
    // here. A new copy is made only when the names have changed, and as each has its own
    // allocation, growth of the list does not move its characters.
    if (FPublished.empty() || *FPublished.back() != FNames)
        FPublished.push_back(std::make_unique<std::u16string>(FNames));
    return FPublished.back()->c_str();
}

TClassRegList& ClassRegList()
{
    // Built on first use, so a registration running during static initialisation in another source
    // finds the list ready.
    static TClassRegList list;
    return list;
}

// Exports

extern "C" {

long GetClassObject(const WCHAR_T* wsName, TV8ComponentBase** pIntf) noexcept
{
    if (!pIntf)
        return 0;
    try {
        const TClassReg* reg = ClassRegList().FindClass(wsName);
        if (!reg || !reg->UserClass)
            return 0;
        // Each call creates a new object. On any failure the answer is 0 and the caller's pointer
        // keeps its former value.
        std::unique_ptr<TV8UserObject> object = reg->UserClass();
        if (!object)
            return 0;
        *pIntf = new TV8InterfaceBlock(std::move(object), *reg);
        return 1;
    } catch (...) {
        return 0;
    }
}

long DestroyObject(TV8ComponentBase** pIntf) noexcept
{
    if (pIntf && *pIntf) {
        // The caller's pointer is cleared before the delete, so a second call with the same
        // variable does nothing. The cast names the type GetClassObject created, so only its
        // blocks may be passed; deleting one also frees the add-in object.
        TV8ComponentBase* block = *pIntf;
        *pIntf = nullptr;
        delete static_cast<TV8InterfaceBlock*>(block);
    }
    return 0;
}

const WCHAR_T* GetClassNames() noexcept
{
    try {
        return ClassRegList().ClassNames();
    } catch (...) {
        return nullptr;
    }
}

} // extern "C"
