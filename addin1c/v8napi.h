#pragma once

// Binding of the 1C:Enterprise native component interface: the host's value record and
// interfaces, the component object handed to the host, the class registry, value readers and
// writers, and the three exports.
//
// Linux ABI choices (check these first against a real host):
// - The host is built with g++, so every interface below is a C++ abstract class laid out by
//   the Itanium C++ ABI: the virtual destructor comes first and takes two table slots (complete
//   and deleting destructor), so every later slot sits one further than in the Windows layout.
// - `long` and `unsigned long` are the host's own types: 64-bit on x86-64, 32-bit on i386.
// - Wide texts are zero-terminated UTF-16 in char16_t (wchar_t is 32-bit here).
// - Calls use the platform's default convention, `this` first.

#include "LogFile.h" // TLogValue
#include "WideText.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using WCHAR_T = char16_t;

// Type codes of the value record (the type is vt & V8_VT_MASK).
enum : uint32_t
{
    V8_VT_EMPTY = 0,
    V8_VT_NULL = 1,
    V8_VT_I2 = 2,
    V8_VT_I4 = 3,
    V8_VT_R4 = 4,
    V8_VT_R8 = 5,
    V8_VT_DATE = 6,
    V8_VT_PSTR = 8,
    V8_VT_INTERFACE = 9,
    V8_VT_ERROR = 10,
    V8_VT_BOOL = 11,
    V8_VT_I1 = 13,
    V8_VT_UI1 = 14,
    V8_VT_UI2 = 15,
    V8_VT_UI4 = 16,
    V8_VT_PWSTR = 22,
    V8_VT_BLOB = 23,
};
inline constexpr uint32_t V8_VT_MASK = 0xFFF;

// The host's tagged value. The value area is as large as its largest published member, the
// platform's struct tm (56 bytes on x86-64 glibc, 44 on i386), so the record is 64 or 52 bytes
// here (48 on Windows). Parameter arrays are consecutive records.
struct V8Variant
{
    union
    {
        int8_t i8Val;
        int16_t shortVal;
        int32_t lVal;
        uint8_t ui8Val; // also the Boolean's byte
        uint16_t ushortVal;
        uint32_t ulVal;
        int64_t llVal;
        uint64_t ullVal;
        int32_t errCode;
        float fltVal;
        double dblVal;
        double date; // days since 1899-12-30
        uint8_t IDVal[16];
        V8Variant* pvarVal;
        struct tm tmVal;
        struct
        {
            void* pInterfaceVal;
            uint8_t InterfaceID[16];
        } iface;
        struct
        {
            char* pstrVal;
            uint32_t strLen; // bytes
        } str;
        struct
        {
            WCHAR_T* pwstrVal;
            uint32_t wstrLen; // characters
        } wstr;
    };
    uint32_t cbElements;
    uint32_t vt;
};

#if UINTPTR_MAX > 0xFFFFFFFFu
static_assert(sizeof(V8Variant) == 64, "value record on x86-64");
static_assert(offsetof(V8Variant, cbElements) == 56 && offsetof(V8Variant, vt) == 60);
#else
static_assert(sizeof(V8Variant) == 52, "value record on i386 with glibc");
static_assert(offsetof(V8Variant, cbElements) == 44 && offsetof(V8Variant, vt) == 48);
#endif
static_assert(offsetof(V8Variant, wstr.wstrLen) == sizeof(void*) && offsetof(V8Variant, str.strLen) == sizeof(void*));
static_assert(sizeof(WCHAR_T) == 2);

// The host's memory manager. Table: two destructor slots, AllocMemory, FreeMemory.
class TV8MemoryManager
{
public:
    virtual ~TV8MemoryManager() = default;
    virtual bool AllocMemory(void** pMemory, unsigned long ulCountByte) = 0;
    virtual void FreeMemory(void** pMemory) = 0;
};

// The host's connection object; only AddError is called. Table: two destructor slots, then
// the methods in this order.
class TV8AddInDefBase
{
public:
    virtual ~TV8AddInDefBase() = default;
    virtual bool AddError(unsigned short wcode, const WCHAR_T* source, const WCHAR_T* descr, long scode) = 0;
    virtual bool Read(WCHAR_T* wszPropName, V8Variant* pVal, long* pErrCode, WCHAR_T** errDescriptor) = 0;
    virtual bool Write(WCHAR_T* wszPropName, V8Variant* pVar) = 0;
    virtual bool RegisterProfileAs(WCHAR_T* wszProfileName) = 0;
    virtual bool SetEventBufferDepth(long lDepth) = 0;
    virtual long GetEventBufferDepth() = 0;
    virtual bool ExternalEvent(WCHAR_T* wszSource, WCHAR_T* wszMessage, WCHAR_T* wszData) = 0;
    virtual void CleanEventBuffer() = 0;
    virtual bool SetStatusLine(WCHAR_T* wszStatusLine) = 0;
    virtual void ResetStatusLine() = 0;
    virtual const void* GetPlatformInfo() = 0;
    virtual bool Alert(const WCHAR_T* queryText) = 0;
};

// The three tables of the component object, each a C++ interface with the destructor first.
class TV8InitDoneBase
{
public:
    virtual ~TV8InitDoneBase() = default;
    virtual bool Init(void* connection) = 0;
    virtual bool setMemManager(void* manager) = 0;
    virtual long GetInfo() = 0;
    virtual void Done() = 0;
};

class TV8LanguageExtenderBase
{
public:
    virtual ~TV8LanguageExtenderBase() = default;
    virtual bool RegisterExtensionAs(WCHAR_T** wsExtensionName) = 0;
    virtual long GetNProps() = 0;
    virtual long FindProp(const WCHAR_T* wsPropName) = 0;
    virtual const WCHAR_T* GetPropName(long lPropNum, long lPropAlias) = 0;
    virtual bool GetPropVal(const long lPropNum, V8Variant* pvarPropVal) = 0;
    virtual bool SetPropVal(const long lPropNum, V8Variant* pvarPropVal) = 0;
    virtual bool IsPropReadable(const long lPropNum) = 0;
    virtual bool IsPropWritable(const long lPropNum) = 0;
    virtual long GetNMethods() = 0;
    virtual long FindMethod(const WCHAR_T* wsMethodName) = 0;
    virtual const WCHAR_T* GetMethodName(const long lMethodNum, const long lMethodAlias) = 0;
    virtual long GetNParams(const long lMethodNum) = 0;
    virtual bool GetParamDefValue(const long lMethodNum, const long lParamNum, V8Variant* pvarParamDefValue) = 0;
    virtual bool HasRetVal(const long lMethodNum) = 0;
    virtual bool CallAsProc(const long lMethodNum, V8Variant* paParams, const long lSizeArray) = 0;
    virtual bool CallAsFunc(const long lMethodNum, V8Variant* pvarRetValue, V8Variant* paParams,
                            const long lSizeArray) = 0;
};

class TV8LocaleBase
{
public:
    virtual ~TV8LocaleBase() = default;
    virtual void SetLocale(const WCHAR_T* loc) = 0;
};

// The component object the host gets from GetClassObject: three table pointers in a row (the
// init/done, language-extender and locale tables); the host reaches each table by converting
// to its base. The compiler's this-adjusting thunks lead every entry to the add-in object.
class TV8ComponentBase : public TV8InitDoneBase, public TV8LanguageExtenderBase, public TV8LocaleBase
{};
static_assert(sizeof(TV8ComponentBase) == 3 * sizeof(void*));

class TClassReg;

// Base of add-in objects: the host's manager and connection, the locale, and the value writers.
// A writer first clears the target record; writers answer false for a null record.
class TV8UserObject
{
public:
    TV8UserObject() = default;
    virtual ~TV8UserObject() = default;
    TV8UserObject(const TV8UserObject&) = delete;
    TV8UserObject& operator=(const TV8UserObject&) = delete;

    const TClassReg* ClassReg = nullptr;
    TV8MemoryManager* V8MM = nullptr;
    TV8AddInDefBase* V8 = nullptr;
    std::u16string locale;

    virtual bool Init() { return true; }
    virtual long GetInfo() { return 2000; }
    virtual void SetLocale() {}
    virtual void Done() {}
    virtual bool SetMemManager() { return true; }

    // Gives back host memory of a string or byte block (when a manager is known), then zeroes the record.
    void V8ClearVar(V8Variant* value);
    // Clears the record and gives it the type; false for a null record.
    bool V8Reset(V8Variant* value, uint32_t type);
    bool V8SetEmpty(V8Variant* value);
    bool V8SetNULL(V8Variant* value);
    bool V8SetInt(V8Variant* value, int32_t data);
    bool V8SetDouble(V8Variant* value, double data);
    bool V8SetInt64(V8Variant* value, int64_t data);
    bool V8SetUInt64(V8Variant* value, uint64_t data);
    bool V8SetUInt(V8Variant* value, uint32_t data);
    bool V8SetDate(V8Variant* value, double data);
    bool V8SetBool(V8Variant* value, bool data);
    // String and block writers answer false when the host refuses memory (the record is then
    // of the new type with a null pointer and length 0).
    bool V8SetPChar(V8Variant* value, const char* data);
    bool V8SetString(V8Variant* value, const std::string& data);
    bool V8SetWString(V8Variant* value, std::u16string_view data);
    // UTF-8 text written as a wide string.
    bool V8SetWString(V8Variant* value, const std::string& utf8);
    bool V8SetPWideChar(V8Variant* value, const WCHAR_T* data);
    bool V8SetBlob(V8Variant* value, const void* data, size_t size);
};

// Method routine: (object, return record or null for a procedure, parameters, count).
using TV8MethodRoutine = std::function<bool(TV8UserObject& object, V8Variant* retValue, V8Variant* params, long count)>;
// Property routine: (object, value record, true for reading and false for writing).
using TV8PropRoutine = std::function<bool(TV8UserObject& object, V8Variant* value, bool reading)>;
// The class's virtual constructor.
using TV8UserClass = std::function<std::unique_ptr<TV8UserObject>()>;

// Default parameter values of one method. Texts are copied when added, and handed to the host
// as fresh copies in host memory.
class TDefParamList
{
public:
    struct TDefParamValue
    {
        int32_t Num = 0; // 0-based
        V8Variant Value{};
        std::string Text;    // type 8
        std::u16string Wide; // type 22
    };

    int32_t ValueCount() const { return static_cast<int32_t>(Values.size()); }
    // Parameter numbers count from 1 here.
    V8Variant& AddParam(int32_t Num);
    void AddInt(int32_t value, int32_t Num);
    void AddBool(bool value, int32_t Num);
    void AddDouble(double value, int32_t Num);
    void AddDate(double value, int32_t Num);
    void AddAString(const std::string& value, int32_t Num);
    void AddWString(std::u16string_view value, int32_t Num);

    std::deque<TDefParamValue> Values;
    TDefParamValue* TempParam = nullptr;
};

struct TMethReg
{
    std::string MethName;    // English
    std::string MethNameLoc; // localized
    std::u16string WideName;
    std::u16string WideNameLoc;
    bool IsFunction = true;
    int32_t ParamCount = 0;
    TDefParamList DefParams;
    TV8MethodRoutine Execute;
};

struct TPropReg
{
    std::string PropName;
    std::string PropNameLoc;
    std::u16string WideName;
    std::u16string WideNameLoc;
    bool IsReadable = false;
    bool IsWritable = false;
    TV8PropRoutine PropGetSet;
};

class TClassReg
{
public:
    TV8UserClass UserClass;
    std::string RegisterExtensionAs;
    std::string NatApiClassName;
    std::deque<TPropReg> PropList; // position = the host's number
    std::deque<TMethReg> MethList;

    int32_t PropCount() const { return static_cast<int32_t>(PropList.size()); }
    int32_t MethCount() const { return static_cast<int32_t>(MethList.size()); }

    TMethReg& AddFunc(const std::string& MethName, const std::string& MethNameLoc, TV8MethodRoutine ExecuteProc,
                      int32_t ParamCount);
    TMethReg& AddProc(const std::string& MethName, const std::string& MethNameLoc, TV8MethodRoutine ExecuteProc,
                      int32_t ParamCount);
    TMethReg& AddMethod(const std::string& MethName, const std::string& MethNameLoc, bool IsFunction,
                        TV8MethodRoutine ExecuteProc, int32_t ParamCount);
    TPropReg& AddProp(const std::string& PropName, const std::string& PropNameLoc, bool IsReadable, bool IsWritable,
                      TV8PropRoutine PropGetSet);

    // Lowest index whose localized or English name equals the name exactly; -1 when none.
    long FindMethod(const WCHAR_T* name) const;
    long FindProp(const WCHAR_T* name) const;
};

// The registry of add-in classes; registered while the library loads.
class TClassRegList
{
public:
    TClassReg& RegisterClass(TV8UserClass UserClass, const std::string& RegisterExtensionAs,
                             const std::string& NatApiClassName);
    int32_t ClassCount() const { return static_cast<int32_t>(ClassList.size()); }
    const TClassReg* FindClass(const WCHAR_T* name) const;
    // The registered names joined by "|", zero-terminated. A returned buffer stays valid until
    // the library unloads, also after later registrations.
    const WCHAR_T* ClassNames();

    std::deque<TClassReg> ClassList;

private:
    std::u16string FNames;
    std::vector<std::unique_ptr<std::u16string>> FPublished;
};

TClassRegList& ClassRegList();

// Exact comparison of a host text with a name; reads at most name.size() + 1 characters.
bool V8NameEquals(const WCHAR_T* hostText, std::u16string_view name);

// Host memory holding the text and a zero; result is null and the answer false without a
// manager or when the host refuses.
bool V8AllocWideStr(TV8MemoryManager* manager, std::u16string_view text, WCHAR_T** result);

// Readers of one record; a null record reads as Empty.
int32_t V8ToInt(const V8Variant* value);
int32_t V8GetInt(const V8Variant* value);
double V8ToDouble(const V8Variant* value);
double V8GetDouble(const V8Variant* value);
bool V8GetBool(const V8Variant* value);
// Type 22: the characters up to the stored length or the first zero, whichever comes first, as
// UTF-8; a null pointer or any other type gives "".
std::string V8GetWideStr(const V8Variant* value);
// Integer, double, text (type 8 reads as ""), Boolean; any other type gives "".
TLogValue V8ToVariant(const V8Variant* value);

inline uint32_t V8Type(const V8Variant* value) { return value ? (value->vt & V8_VT_MASK) : V8_VT_EMPTY; }

// AddError arguments for an error that escapes a routine.
inline constexpr unsigned short kV8ErrorCode = 1006;
inline constexpr const char* kV8ErrorSource = "Внешняя компонента";
inline constexpr long kV8ErrorStatus = static_cast<int32_t>(0x80004005u); // E_FAIL

#if defined(__GNUC__)
#define V8NAPI_EXPORT __attribute__((visibility("default")))
#else
#define V8NAPI_EXPORT
#endif

// The library's exports; no C++ exception leaves them.
extern "C" {
V8NAPI_EXPORT long GetClassObject(const WCHAR_T* wsName, TV8ComponentBase** pIntf) noexcept;
V8NAPI_EXPORT long DestroyObject(TV8ComponentBase** pIntf) noexcept;
V8NAPI_EXPORT const WCHAR_T* GetClassNames() noexcept;
}
