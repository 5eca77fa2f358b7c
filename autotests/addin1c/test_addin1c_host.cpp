// A test host of our own: loads the built add-in with dlopen and drives it the way a g++-built
// 1C host does, through the component's tables slot by slot. It uses none of the add-in's
// headers: the layouts below are written from the host's side.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#ifndef VQ_ADDIN_PATH
#error "VQ_ADDIN_PATH must name the built add-in"
#endif

namespace {

using WCHAR = char16_t;

// The host's value record: a value area as large as struct tm, then cbElements and vt.
struct HostValue
{
    // The largest member sets the size of the value area. With 8-byte pointers struct tm takes 56
    // bytes, so cbElements lands at 56 and vt at 60. With 4-byte pointers it takes 44, which puts
    // vt at 48.
    union
    {
        int8_t i8;
        uint8_t u8;
        int16_t i16;
        uint16_t u16;
        int32_t i32;
        uint32_t u32;
        double r8;
        struct tm tmVal;
        struct
        {
            void* ptr;
            uint32_t len;
        } ref;
    } u;
    uint32_t cbElements;
    uint32_t vt;
};
#if UINTPTR_MAX > 0xFFFFFFFFu
// The add-in reads these records by offset, so a layout that drifts must stop the build here
// instead of showing up as wrong types during a run.
static_assert(sizeof(HostValue) == 64 && offsetof(HostValue, vt) == 60);
#else
static_assert(sizeof(HostValue) == 52 && offsetof(HostValue, vt) == 48);
#endif

// The fixed 32-bit base type matches the vt field, so codes can be stored in it and compared with
// it without a cast.
enum : uint32_t
{
    VT_EMPTY = 0,
    VT_I4 = 3,
    VT_R8 = 5,
    VT_BOOL = 11,
    VT_PWSTR = 22
};

// Tables as the Itanium C++ ABI lays them out: offset to top, type info, then the slots (two
// for the virtual destructor).
template <size_t N> struct HostTable
{
    // These two words stand in front of the slots, and an object's table pointer skips them: it
    // holds the address of slots[0]. Both stay zero here, as the host objects are complete objects
    // without run-time type information.
    std::ptrdiff_t offsetToTop = 0;
    const void* typeInfo = nullptr;
    void* slots[N];
};

// The slot functions are static and take the object as an explicit first argument. That matches
// how this ABI passes `this`, so the add-in can call them as virtual methods.
template <typename F> void* slotOf(F f) { return reinterpret_cast<void*>(f); }

// Memory manager: tracks every block; can refuse requests.
struct HostMemory
{
    // Must stay the first member: the add-in treats the object's address as an interface and loads
    // the table pointer from offset 0.
    void* const* vptr;
    std::map<void*, size_t> blocks;
    // Calls arrive from inside the add-in, so misuse is noted here and turned into a test failure
    // later, in TearDown.
    std::vector<std::string> faults;
    bool refuse = false;
    // Counts granted requests, including those the host makes itself through wide(). A test that
    // measures the add-in must take its starting value after building the parameters.
    int allocCount = 0;

    static bool Alloc(HostMemory* self, void** p, unsigned long size)
    {
        if (!p) {
            self->faults.push_back("AllocMemory with a null pointer");
            return false;
        }
        // A refusal also clears the caller's pointer, so a stale address can't be mistaken for a
        // new block.
        if (self->refuse) {
            *p = nullptr;
            return false;
        }
        *p = std::malloc(size == 0 ? 1 : size);
        // The address is the key that Free looks up later. A request for zero bytes still gets one
        // byte from malloc, so it has an address of its own to record.
        self->blocks[*p] = size;
        ++self->allocCount;
        return true;
    }
    // The block is struck off the list before it is freed. A second release of the same address,
    // or one of a foreign pointer, therefore becomes a recorded fault and doesn't reach std::free.
    static void Free(HostMemory* self, void** p)
    {
        if (!p || !*p) {
            self->faults.push_back("FreeMemory of null");
            return;
        }
        if (self->blocks.erase(*p) == 0) {
            self->faults.push_back("FreeMemory of an unknown or freed block");
            return;
        }
        std::free(*p);
        *p = nullptr;
    }
    // Fills both destructor slots. The fixture owns this object, so a call through either slot is
    // a fault.
    static void Destructor(HostMemory* self) { self->faults.push_back("destructor called"); }

    // The order is the contract: slots 0 and 1 are the destructors, 2 allocates and 3 frees. One
    // table serves all instances.
    static inline HostTable<4> table{
        0, nullptr, {slotOf(&Destructor), slotOf(&Destructor), slotOf(&Alloc), slotOf(&Free)}};

    HostMemory() : vptr(table.slots) {}
    // Gives back what a failed test left behind. The fixture looks at the list in TearDown, which
    // runs before its members are destroyed, so leaks are still reported.
    ~HostMemory()
    {
        for (auto& [block, size] : blocks)
            std::free(block);
    }

    // Builds a terminated string in tracked memory, so that the add-in may free it through the
    // manager. The text "old" takes (3 + 1) * 2 = 8 bytes. The call also switches refusal off and
    // leaves it off, so a test that wants refusals must set the flag again afterwards.
    WCHAR* wide(const std::u16string& text)
    {
        void* p = nullptr;
        refuse = false;
        Alloc(this, &p, static_cast<unsigned long>((text.size() + 1) * sizeof(WCHAR)));
        std::memcpy(p, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
        return static_cast<WCHAR*>(p);
    }
    // Takes the pointer by value, so the caller's own copy keeps the old address. Null is ignored
    // here, while Free called directly with null records a fault.
    void release(void* p)
    {
        if (p)
            Free(this, &p);
    }
};

// Connection object: records AddError; any other slot is a fault.
struct HostConnection
{
    // Holds copies of the texts, as the pointers passed to AddError need not stay valid after the
    // call.
    struct Error
    {
        unsigned short code;
        std::u16string source, description;
        long status;
    };
    void* const* vptr;
    std::vector<Error> errors;
    std::vector<std::string> faults;

    static bool AddError(HostConnection* self, unsigned short code, const WCHAR* source, const WCHAR* descr,
                         long status)
    {
        // A null text is stored as an empty one, since a string can't be built from a null
        // pointer.
        self->errors.push_back({code, source ? source : u"", descr ? descr : u"", status});
        return true;
    }
    // Declares just the object and ignores whatever else the caller passes, so one function can
    // fill slots with different signatures.
    static bool Other(HostConnection* self)
    {
        self->faults.push_back("unexpected connection slot");
        return false;
    }
    // AddError sits in slot 2, right after the destructor pair. The other 13 slots, the
    // destructors included, lead to Other, so any use of them fails the test in TearDown.
    static inline HostTable<14> table{0,
                                      nullptr,
                                      {slotOf(&Other), slotOf(&Other), slotOf(&AddError), slotOf(&Other),
                                       slotOf(&Other), slotOf(&Other), slotOf(&Other), slotOf(&Other), slotOf(&Other),
                                       slotOf(&Other), slotOf(&Other), slotOf(&Other), slotOf(&Other), slotOf(&Other)}};
    HostConnection() : vptr(table.slots) {}
};

// Calls slot `slot` of the table that `iface` points to, with `iface` as this.
template <typename R, typename... A> R callSlot(void* iface, int slot, A... args)
{
    // The first word of an interface is the address of its slot 0, so the slot number indexes the
    // table directly.
    void* const* table = *static_cast<void* const* const*>(iface);
    // The signature is made from the deduced argument types and nothing is converted to what the
    // slot expects. Callers must therefore pass the exact types: 0L where the slot takes a long,
    // and a cast null where it takes a pointer.
    return reinterpret_cast<R (*)(void*, A...)>(table[slot])(iface, args...);
}

// Slots: two destructor slots first in every table.
enum InitDoneSlot
{
    kInit = 2,
    kSetMemManager,
    kGetInfo,
    kDone
};
// Each interface has a table of its own, so numbering starts again at 2. The order must follow the
// component's declaration order, because a shifted entry would call another method with the wrong
// signature.
enum LangSlot
{
    kRegisterExtensionAs = 2,
    kGetNProps,
    kFindProp,
    kGetPropName,
    kGetPropVal,
    kSetPropVal,
    kIsPropReadable,
    kIsPropWritable,
    kGetNMethods,
    kFindMethod,
    kGetMethodName,
    kGetNParams,
    kGetParamDefValue,
    kHasRetVal,
    kCallAsProc,
    kCallAsFunc
};
enum LocaleSlot
{
    kSetLocale = 2
};

// Holds the loaded add-in and its three exports. After a failed load all members stay null, so
// tests assert the handle before they call through it.
struct Library
{
    void* handle = nullptr;
    long (*GetClassObject)(const WCHAR*, void**) = nullptr;
    long (*DestroyObject)(void**) = nullptr;
    const WCHAR* (*GetClassNames)() = nullptr;

    Library()
    {
        // RTLD_NOW resolves the add-in's function references at once, so a missing symbol fails
        // the load and not some later call. RTLD_LOCAL keeps its symbols from serving libraries
        // that are loaded afterwards.
        handle = dlopen(VQ_ADDIN_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            return;
        // A missing export leaves a null pointer here; the class name test asserts all three.
        GetClassObject = reinterpret_cast<decltype(GetClassObject)>(dlsym(handle, "GetClassObject"));
        DestroyObject = reinterpret_cast<decltype(DestroyObject)>(dlsym(handle, "DestroyObject"));
        GetClassNames = reinterpret_cast<decltype(GetClassNames)>(dlsym(handle, "GetClassNames"));
    }
};

// The static local loads the add-in on first use and shares that one handle among the tests.
Library& lib()
{
    static Library library; // stays loaded for the run
    return library;
}

// The methods as a 1C host knows them. Parameter kinds: t text in, o text out, b Boolean in,
// i integer in, n number in, I integer out, x neither read nor written. Return: i integer,
// b Boolean, - none.
struct MethodSpec
{
    // Describes one method. The length of params doubles as the expected parameter count: "tto"
    // means three, with two texts read and one written.
    const char16_t* en;
    const char16_t* ru;
    const char* params;
    char ret;
};

// The position in this array is the index the component must report, so the order matters as much
// as the names. GetDescription is entry 1, and Open is entry 5. The switch in WithoutTheDriver
// counts from one, so there they are cases 2 and 6.
const MethodSpec kMethods[] = {
    {u"GetInterfaceRevision", u"ПолучитьРевизиюИнтерфейса", "", 'i'},
    {u"GetDescription", u"ПолучитьОписание", "o", 'b'},
    {u"GetLastError", u"ПолучитьОшибку", "o", 'i'},
    {u"GetParameters", u"ПолучитьПараметры", "o", 'b'},
    {u"SetParameter", u"УстановитьПараметр", "ti", 'b'},
    {u"Open", u"Подключить", "o", 'b'},
    {u"Close", u"Отключить", "t", 'b'},
    {u"DeviceTest", u"ТестУстройства", "oo", 'b'},
    {u"GetAdditionalActions", u"ПолучитьДополнительныеДействия", "o", 'b'},
    {u"DoAdditionalAction", u"ВыполнитьДополнительноеДействие", "t", 'b'},
    {u"GetLocalizationPattern", u"ПолучитьШаблонЛокализации", "x", '-'},
    {u"SetLocalization", u"УстановитьЛокализацию", "x", '-'},
    {u"EquipmentParameters", u"ПараметрыОборудования", "to", 'b'},
    {u"EquipmentTest", u"ТестированиеОборудования", "ttoo", 'b'},
    {u"SetApplicationInformation", u"УстановитьИнформациюПриложения", "t", 'b'},
    {u"ConnectEquipment", u"ПодключитьОборудование", "ott", 'b'},
    {u"DisconnectEquipment", u"ОтключитьОборудование", "t", 'b'},
    {u"EquipmentAutoSetup", u"АвтонастройкаОборудования", "otobi", 'b'},
    {u"GetDataKKT", u"ПолучитьПараметрыККТ", "to", 'b'},
    {u"OperationFN", u"ОперацияФН", "tit", 'b'},
    {u"OpenShift", u"ОткрытьСмену", "tto", 'b'},
    {u"CloseShift", u"ЗакрытьСмену", "tto", 'b'},
    {u"ProcessCheck", u"СформироватьЧек", "tbto", 'b'},
    {u"ProcessCorrectionCheck", u"СформироватьЧекКоррекции", "tbto", 'b'},
    {u"PrintTextDocument", u"НапечататьТекстовыйДокумент", "tt", 'b'},
    {u"CashInOutcome", u"НапечататьЧекВнесенияВыемки", "ttn", 'b'},
    {u"PrintXReport", u"НапечататьОтчетБезГашения", "tt", 'b'},
    {u"PrintCheckCopy", u"НапечататьКопиюЧека", "tt", 'b'},
    {u"GetCurrentStatus", u"ПолучитьТекущееСостояние", "tto", 'b'},
    {u"ReportCurrentStatusOfSettlements", u"ОтчетОТекущемСостоянииРасчетов", "tto", 'b'},
    {u"OpenCashDrawer", u"ОткрытьДенежныйЯщик", "t", 'b'},
    {u"GetLineLength", u"ПолучитьШиринуСтроки", "tI", 'b'},
    {u"OpenSessionRegistrationKM", u"ОткрытьСессиюРегистрацииКМ", "t", 'b'},
    {u"CloseSessionRegistrationKM", u"ЗакрытьСессиюРегистрацииКМ", "t", 'b'},
    {u"RequestKM", u"ЗапросКМ", "tto", 'b'},
    {u"GetProcessingKMResult", u"ПолучитьРезультатыЗапросаКМ", "toI", 'b'},
    {u"ConfirmKM", u"ПодтвердитьКМ", "tti", 'b'},
};
// Typed long because it is passed through callSlot and listed beside long values. A new row needs
// this number raised, or the assertion below stops the build.
constexpr long kMethodCount = 37;
static_assert(sizeof(kMethods) / sizeof(kMethods[0]) == kMethodCount);

// Trusts the stored length and not a terminator, so a wrong length shows up in comparisons. A
// record of another type also reads as empty, which is why tests check vt separately when they
// expect an empty text.
std::u16string readWide(const HostValue& v)
{
    if (v.vt != VT_PWSTR || !v.u.ref.ptr)
        return {};
    return std::u16string(static_cast<const WCHAR*>(v.u.ref.ptr), v.u.ref.len);
}

// Gives each test a fresh component, wired to a memory manager and a connection of its own. A
// fault or leaked block is thus charged to the test that caused it.
class AddinHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(lib().handle, nullptr) << dlerror();
        // Selects the simulated driver before the component exists. Tests that need a missing
        // driver change the variable again in their own body.
        setenv("TALLYX_DRIVER", "sim", 1);
        ASSERT_EQ(lib().GetClassObject(u"VqTallyx1C4", &component), 1);
        ASSERT_NE(component, nullptr);
        // The memory manager goes in before Init is called, so it is already available while Init
        // runs.
        ASSERT_TRUE(callSlot<bool>(initDone(), kSetMemManager, static_cast<void*>(&memory)));
        ASSERT_TRUE(callSlot<bool>(initDone(), kInit, static_cast<void*>(&connection)));
    }

    // Done comes before DestroyObject, and the leak check comes after both. Blocks that the
    // component gives back during shutdown therefore count as freed. If SetUp stopped early there
    // is no component, and just the checks run.
    void TearDown() override
    {
        if (component) {
            callSlot<void>(initDone(), kDone);
            EXPECT_EQ(lib().DestroyObject(&component), 0);
        }
        unsetenv("TALLYX_DRIVER");
        EXPECT_TRUE(memory.blocks.empty()) << memory.blocks.size() << " host blocks left";
        EXPECT_TRUE(memory.faults.empty()) << memory.faults.front();
        EXPECT_TRUE(connection.faults.empty());
    }

    // The component carries three interfaces, each one table pointer wide. With 8-byte pointers
    // they start at offsets 0, 8 and 16, and each call must pass the address of its own interface
    // as the object.
    void* initDone() { return component; }
    void* lang() { return static_cast<char*>(component) + sizeof(void*); }
    void* locale() { return static_cast<char*>(component) + 2 * sizeof(void*); }

    long findMethod(const std::u16string& name) { return callSlot<long>(lang(), kFindMethod, name.c_str()); }

    // The component returns a name in host memory and the caller owns it, so the name is checked
    // against the block list, copied and released. A null result becomes a visible marker that
    // makes the comparison fail with a readable message.
    std::u16string methodName(long index, long alias)
    {
        auto* name = callSlot<const WCHAR*>(lang(), kGetMethodName, index, alias);
        if (!name)
            return u"<null>";
        EXPECT_EQ(memory.blocks.count(const_cast<WCHAR*>(name)), 1u) << "name not in host memory";
        std::u16string result(name);
        memory.release(const_cast<WCHAR*>(name));
        return result;
    }

    // Parameters for a method: inputs with plausible values, outputs holding an old host string.
    std::vector<HostValue> makeParams(const char* kinds)
    {
        // One record per letter: "ttn" gives two texts "1" and the number 150.5.
        std::vector<HostValue> params(std::strlen(kinds));
        for (size_t i = 0; i < params.size(); ++i) {
            HostValue& v = params[i];
            // Clears the whole record first, so the unused bytes of the value area and cbElements
            // are zero too.
            std::memset(&v, 0, sizeof v);
            switch (kinds[i]) {
            case 't':
            case 'o':
            case 'x': {
                // Outputs start as "old", so a test can tell a replaced value from an untouched
                // one. A block that the add-in overwrites without freeing stays on the list and
                // fails TearDown.
                const std::u16string text = kinds[i] == 't' ? u"1" : u"old";
                v.vt = VT_PWSTR;
                v.u.ref.ptr = memory.wide(text);
                v.u.ref.len = static_cast<uint32_t>(text.size());
                break;
            }
            case 'b':
                v.vt = VT_BOOL;
                // A Boolean occupies one byte of the value area.
                v.u.u8 = 1;
                break;
            case 'i':
            case 'I':
                v.vt = VT_I4;
                v.u.i32 = 5;
                break;
            case 'n':
                v.vt = VT_R8;
                v.u.r8 = 150.5;
                break;
            }
        }
        return params;
    }

    // What a host does with the records after a call: frees the strings in them.
    void clear(HostValue& v)
    {
        // Frees the string while vt still says there is one. A record whose type was changed by
        // hand would keep its block, so tests clear a record before giving it another type.
        if (v.vt == VT_PWSTR)
            memory.release(v.u.ref.ptr);
        // Leaves the record as VT_EMPTY, so clearing it twice does no harm.
        std::memset(&v, 0, sizeof v);
    }
    void clear(std::vector<HostValue>& params)
    {
        for (HostValue& v : params)
            clear(v);
    }

    // With no parameters the array pointer is passed as null along with a count of zero.
    bool callAsFunc(long index, HostValue& ret, std::vector<HostValue>& params)
    {
        return callSlot<bool>(lang(), kCallAsFunc, index, &ret, params.empty() ? nullptr : params.data(),
                              static_cast<long>(params.size()));
    }

    HostMemory memory;
    HostConnection connection;
    void* component = nullptr;
};

// Runs without the fixture, because it creates and destroys components itself.
TEST(AddinLibrary, ClassNamesAreFixedAndClassLookupIsExact)
{
    ASSERT_NE(lib().handle, nullptr) << dlerror();
    ASSERT_TRUE(lib().GetClassObject && lib().DestroyObject && lib().GetClassNames);
    const WCHAR* first = lib().GetClassNames();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::u16string(first), u"VqTallyx1C4");
    EXPECT_EQ(lib().GetClassNames(), first); // the same buffer, never freed under the host

    void* component = nullptr;
    // The lookup takes the exact name: other case, a missing last character or a null name gives
    // 0, and the output pointer stays null.
    EXPECT_EQ(lib().GetClassObject(u"vqtallyx1c4", &component), 0);
    EXPECT_EQ(component, nullptr);
    EXPECT_EQ(lib().GetClassObject(u"VqTallyx1C", &component), 0);
    EXPECT_EQ(lib().GetClassObject(nullptr, &component), 0);
    EXPECT_EQ(lib().GetClassObject(u"VqTallyx1C4", nullptr), 0);
    EXPECT_EQ(lib().DestroyObject(nullptr), 0);
    // The pointer variable exists but holds null, and destroying that counts as done.
    EXPECT_EQ(lib().DestroyObject(&component), 0);

    // Destroying clears the host's pointer, so a repeated call is harmless.
    ASSERT_EQ(lib().GetClassObject(u"VqTallyx1C4", &component), 1);
    EXPECT_EQ(lib().DestroyObject(&component), 0);
    EXPECT_EQ(component, nullptr);
    EXPECT_EQ(lib().DestroyObject(&component), 0);
}

TEST_F(AddinHost, InitDoneAndLocaleTables)
{
    EXPECT_EQ(callSlot<long>(initDone(), kGetInfo), 2000);
    WCHAR* name = nullptr;
    ASSERT_TRUE(callSlot<bool>(lang(), kRegisterExtensionAs, &name));
    EXPECT_EQ(std::u16string(name), u"VqTallyx1C4");
    // The extension name was allocated through the host's manager, so the host has to free it.
    memory.release(name);
    EXPECT_FALSE(callSlot<bool>(lang(), kRegisterExtensionAs, static_cast<WCHAR**>(nullptr)));
    callSlot<void>(locale(), kSetLocale, u"ru_RU");
    callSlot<void>(locale(), kSetLocale, static_cast<const WCHAR*>(nullptr));
    // The component offers no properties: the count is 0, a lookup gives -1 and each access is
    // refused, for index 0 as well as for -1.
    EXPECT_EQ(callSlot<long>(lang(), kGetNProps), 0);
    EXPECT_EQ(callSlot<long>(lang(), kFindProp, u"Any"), -1);
    EXPECT_EQ(callSlot<const WCHAR*>(lang(), kGetPropName, 0L, 0L), nullptr);
    HostValue v{};
    EXPECT_FALSE(callSlot<bool>(lang(), kGetPropVal, 0L, &v));
    EXPECT_FALSE(callSlot<bool>(lang(), kSetPropVal, 0L, &v));
    EXPECT_FALSE(callSlot<bool>(lang(), kIsPropReadable, 0L));
    EXPECT_FALSE(callSlot<bool>(lang(), kIsPropWritable, -1L));
}

TEST_F(AddinHost, MethodTableByEnglishAndRussianNames)
{
    ASSERT_EQ(callSlot<long>(lang(), kGetNMethods), kMethodCount);
    for (long i = 0; i < kMethodCount; ++i) {
        const MethodSpec& m = kMethods[i];
        SCOPED_TRACE("method " + std::to_string(i + 1));
        EXPECT_EQ(findMethod(m.en), i);
        EXPECT_EQ(findMethod(m.ru), i);
        // The last argument picks the language: 0 is English and 1 is Russian.
        EXPECT_EQ(methodName(i, 0), m.en);
        EXPECT_EQ(methodName(i, 1), m.ru);
        EXPECT_EQ(callSlot<long>(lang(), kGetNParams, i), static_cast<long>(std::strlen(m.params)));
        // Holds for the two methods marked '-' as well. They count as functions, but their result
        // stays VT_EMPTY.
        EXPECT_TRUE(callSlot<bool>(lang(), kHasRetVal, i));
        HostValue def{};
        EXPECT_FALSE(callSlot<bool>(lang(), kGetParamDefValue, i, 0L, &def));
    }
    // Names are matched with regard to case, and neither an empty nor a null name finds an entry.
    EXPECT_EQ(findMethod(u"getinterfacerevision"), -1);
    EXPECT_EQ(findMethod(u""), -1);
    EXPECT_EQ(callSlot<long>(lang(), kFindMethod, static_cast<const WCHAR*>(nullptr)), -1);
}

TEST_F(AddinHost, IndicesOutOfRangeAreRefused)
{
    // Valid indices run from 0 to 36, so 37 is the first one past the end. The -1 that a failed
    // lookup returns must be refused as well.
    for (long bad : {-1L, kMethodCount, 1000000L}) {
        EXPECT_EQ(callSlot<const WCHAR*>(lang(), kGetMethodName, bad, 0L), nullptr);
        EXPECT_EQ(callSlot<long>(lang(), kGetNParams, bad), 0);
        EXPECT_FALSE(callSlot<bool>(lang(), kHasRetVal, bad));
        HostValue ret{};
        EXPECT_FALSE(callSlot<bool>(lang(), kGetParamDefValue, bad, 0L, &ret));
        EXPECT_FALSE(callSlot<bool>(lang(), kCallAsFunc, bad, &ret, static_cast<HostValue*>(nullptr), 0L));
        EXPECT_FALSE(callSlot<bool>(lang(), kCallAsProc, bad, static_cast<HostValue*>(nullptr), 0L));
        // A refused call leaves the result record as it was.
        EXPECT_EQ(ret.vt, VT_EMPTY);
    }
    // Null records.
    EXPECT_FALSE(callSlot<bool>(lang(), kCallAsFunc, 0L, static_cast<HostValue*>(nullptr),
                                static_cast<HostValue*>(nullptr), 0L));
    HostValue ret{};
    // Index 5 is Open, which takes one parameter. A count of 1 with a null array must not be
    // followed into memory, and a negative count is refused too.
    EXPECT_FALSE(callSlot<bool>(lang(), kCallAsFunc, 5L, &ret, static_cast<HostValue*>(nullptr), 1L));
    EXPECT_FALSE(callSlot<bool>(lang(), kCallAsFunc, 5L, &ret, static_cast<HostValue*>(nullptr), -1L));
}

// Every method by either name, with the simulated driver.
TEST_F(AddinHost, AllMethodsRunWithTheSimulatedDriver)
{
    for (int alias = 0; alias < 2; ++alias) {
        for (long i = 0; i < kMethodCount; ++i) {
            const MethodSpec& m = kMethods[i];
            SCOPED_TRACE("method " + std::to_string(i + 1) + (alias ? " by Russian name" : " by English name"));
            const long index = findMethod(alias ? m.ru : m.en);
            ASSERT_EQ(index, i);
            std::vector<HostValue> params = makeParams(m.params);
            HostValue ret{};
            // Taken after makeParams, so the host's own strings don't count.
            const int before = memory.allocCount;
            EXPECT_TRUE(callAsFunc(index, ret, params));
            switch (m.ret) {
            case 'i': EXPECT_EQ(ret.vt, VT_I4); break;
            case 'b':
                EXPECT_EQ(ret.vt, VT_BOOL);
                EXPECT_EQ(ret.u.u8, 1);
                break;
            default: EXPECT_EQ(ret.vt, VT_EMPTY);
            }
            for (size_t p = 0; p < params.size(); ++p) {
                const char kind = m.params[p];
                if (kind == 'o') {
                    EXPECT_EQ(params[p].vt, VT_PWSTR) << "P" << p;
                    // The simulated driver must replace the placeholder, even if the new text is
                    // empty.
                    EXPECT_NE(readWide(params[p]), u"old") << "P" << p;
                } else if (kind == 'I') {
                    EXPECT_EQ(params[p].vt, VT_I4) << "P" << p;
                } else if (kind == 'x') {
                    EXPECT_EQ(readWide(params[p]), u"old"); // untouched
                }
            }
            // Indices 10 and 11 are the two localization methods. They take a text but use no host
            // memory at all, which a copied or rewritten parameter would reveal.
            if (i == 10 || i == 11) {
                EXPECT_EQ(memory.allocCount, before);
            }
            clear(ret);
            clear(params);
        }
    }
}

TEST_F(AddinHost, OutValuesOfTheSimulatedDriver)
{
    HostValue ret{};
    std::vector<HostValue> none;
    ASSERT_TRUE(callAsFunc(findMethod(u"GetInterfaceRevision"), ret, none));
    EXPECT_EQ(ret.u.i32, 4007);

    // The result record is reused from call to call without clearing, as integer and Boolean
    // results own no memory.
    auto params = makeParams("o");
    ASSERT_TRUE(callAsFunc(findMethod(u"Подключить"), ret, params));
    EXPECT_EQ(readWide(params[0]), u"1");
    clear(params);

    params = makeParams("tI");
    ASSERT_TRUE(callAsFunc(findMethod(u"GetLineLength"), ret, params));
    EXPECT_EQ(params[1].vt, VT_I4);
    // Differs from the 5 that makeParams stored, so the value really came from the call.
    EXPECT_EQ(params[1].u.i32, 48);
    clear(params);

    params = makeParams("o");
    ASSERT_TRUE(callAsFunc(findMethod(u"GetLastError"), ret, params));
    EXPECT_EQ(ret.vt, VT_I4);
    EXPECT_EQ(ret.u.i32, 0);
    EXPECT_EQ(readWide(params[0]), u"Ошибок нет");
    clear(params);

    params = makeParams("o");
    ASSERT_TRUE(callAsFunc(findMethod(u"GetDescription"), ret, params));
    // Copied out before clear() frees the block behind it.
    const std::u16string description = readWide(params[0]);
    EXPECT_NE(description.find(u"MainDriverInstalled=\"true\""), std::u16string::npos);
    EXPECT_NE(description.find(u"DriverVersion=\"5.17.0.1\""), std::u16string::npos);
    EXPECT_NE(description.find(u"LogPath=\"/tmp/Tallyx/Logs/\""), std::u16string::npos);
    // The closing quote in the pattern ties the width suffix to the end of an attribute value.
    EXPECT_NE(description.find(sizeof(void*) == 4 ? u" (x32)\"" : u" (x64)\""), std::u16string::npos);
    clear(params);
    clear(ret);
}

// Without the driver every method takes its "not installed" road; errors stay inside the
// routines (they reach the host only as the answer), so AddError is not called.
TEST_F(AddinHost, WithoutTheDriver)
{
    // The component was already created under the simulated driver, so the test also relies on the
    // choice being made when a method runs.
    setenv("TALLYX_DRIVER", "none", 1);
    for (long i = 0; i < kMethodCount; ++i) {
        const MethodSpec& m = kMethods[i];
        SCOPED_TRACE("method " + std::to_string(i + 1));
        std::vector<HostValue> params = makeParams(m.params);
        HostValue ret{};
        const bool answer = callAsFunc(i, ret, params);
        // Cases count methods from one, so case 2 is the method with index 1.
        switch (i + 1) {
        case 1:
            EXPECT_TRUE(answer);
            EXPECT_EQ(ret.vt, VT_I4);
            EXPECT_EQ(ret.u.i32, 4007);
            break;
        // The description still succeeds, with fallback values for the version and the log folder.
        case 2:
            EXPECT_TRUE(answer);
            EXPECT_NE(readWide(params[0]).find(u"MainDriverInstalled=\"false\" DriverVersion=\"1.0\""),
                      std::u16string::npos);
            EXPECT_NE(readWide(params[0]).find(u"LogPath=\"C:\\\""), std::u16string::npos);
            break;
        // The call fails, yet the result gets its type and the output is emptied. The type check
        // matters because readWide also gives an empty text for a record that isn't a string.
        case 3:
            EXPECT_FALSE(answer);
            EXPECT_EQ(ret.vt, VT_I4);
            EXPECT_EQ(ret.u.i32, 0);
            EXPECT_EQ(params[0].vt, VT_PWSTR);
            EXPECT_EQ(readWide(params[0]), u"");
            break;
        case 4:
            EXPECT_FALSE(answer);
            EXPECT_EQ(ret.vt, VT_BOOL);
            EXPECT_EQ(ret.u.u8, 0);
            EXPECT_EQ(readWide(params[0]), u"");
            break;
        case 5: // the forwarder turns the failure into the driver's answer false
            EXPECT_TRUE(answer);
            EXPECT_EQ(ret.vt, VT_BOOL);
            EXPECT_EQ(ret.u.u8, 0);
            break;
        case 9:
            EXPECT_TRUE(answer);
            EXPECT_EQ(ret.u.u8, 1);
            EXPECT_EQ(readWide(params[0]), u"<?xml version=\"1.0\" encoding=\"UTF-8\" ?> <Actions> </Actions>");
            break;
        case 11:
        case 12: EXPECT_TRUE(answer); break;
        case 13:
            EXPECT_TRUE(answer);
            EXPECT_EQ(ret.u.u8, 1);
            EXPECT_EQ(readWide(params[1]), u"<?xml version=\"1.0\"?><Settings></Settings>");
            break;
        // The remaining methods report a failed call. Their records are still cleared below, as
        // they may hold strings.
        default: EXPECT_FALSE(answer);
        }
        clear(ret);
        clear(params);
    }
    EXPECT_TRUE(connection.errors.empty());
}

// Too few parameters, with the host's array exactly as long as the count: the fallback
// out-values are not written past it.
TEST_F(AddinHost, TooFewParametersNeverWritePastTheArray)
{
    setenv("TALLYX_DRIVER", "none", 1);
    for (long i = 0; i < kMethodCount; ++i) {
        const size_t required = std::strlen(kMethods[i].params);
        // Tries each count below the required one: a method with "otobi" runs with 0 to 4 records,
        // and a method without parameters is skipped.
        for (size_t n = 0; n < required; ++n) {
            SCOPED_TRACE("method " + std::to_string(i + 1) + " with " + std::to_string(n));
            HostValue ret{};
            // A separate heap block of exactly n empty records leaves no spare room, so a memory
            // checker can catch a write to record n. For n = 0 the pointer is null.
            auto* params = n ? new HostValue[n]() : nullptr;
            const bool answer = callSlot<bool>(lang(), kCallAsFunc, i, &ret, params, static_cast<long>(n));
            // These four give a successful answer even without their parameters; the rest must
            // fail.
            const bool fallsBackToTrue = i + 1 == 9 || i + 1 == 13 || i + 1 == 11 || i + 1 == 12;
            EXPECT_EQ(answer, fallsBackToTrue);
            // Frees fallback texts written into the records that do exist.
            for (size_t p = 0; p < n; ++p)
                clear(params[p]);
            delete[] params;
            clear(ret);
        }
    }
}

TEST_F(AddinHost, BadValuesFromTheHost)
{
    // Wrong types: an integer where a text is read, a text where a Boolean is read.
    auto params = makeParams("tbto");
    // Releases the text made by makeParams before the type changes; afterwards clear() would no
    // longer see a string here.
    clear(params[0]);
    params[0].vt = VT_I4;
    params[0].u.i32 = 7;
    clear(params[1]);
    params[1].vt = VT_PWSTR; // null pointer with the wide-string type
    HostValue ret{};
    EXPECT_TRUE(callAsFunc(findMethod(u"ProcessCheck"), ret, params));
    clear(params);

    // An unterminated text: exactly `len` characters in a block of that size.
    params = makeParams("t");
    clear(params[0]);
    const std::u16string text = u"abc";
    void* block = nullptr;
    // Allocates directly because wide() would add a terminator. The block holds 3 * 2 = 6 bytes,
    // so reading a fourth character would leave it.
    HostMemory::Alloc(&memory, &block, static_cast<unsigned long>(text.size() * sizeof(WCHAR)));
    std::memcpy(block, text.data(), text.size() * sizeof(WCHAR));
    params[0].vt = VT_PWSTR;
    params[0].u.ref.ptr = block;
    params[0].u.ref.len = static_cast<uint32_t>(text.size());
    EXPECT_TRUE(callAsFunc(findMethod(u"Close"), ret, params));
    // A stored length longer than the text stops at the terminator.
    params[0].u.ref.len = 1u << 30;
    // The block now holds "ab" and a terminator, while the stored length claims 2^30 characters.
    // Reading must end at the terminator and not trust the length.
    static_cast<WCHAR*>(block)[2] = 0;
    EXPECT_TRUE(callAsFunc(findMethod(u"Close"), ret, params));
    clear(params);
    clear(ret);

    // Type codes carry flags above the low 12 bits.
    params = makeParams("tI");
    // VT_PWSTR is 0x16, so the field becomes 0x2016, and its low 12 bits still give 0x16.
    params[0].vt |= 0x2000;
    EXPECT_TRUE(callAsFunc(findMethod(u"GetLineLength"), ret, params));
    // The plain type has to come back first, since clear() compares the whole field and would
    // otherwise leave the string allocated.
    params[0].vt = VT_PWSTR;
    clear(params);
    clear(ret);
    EXPECT_TRUE(connection.errors.empty());
}

TEST_F(AddinHost, RefusedMemory)
{
    memory.refuse = true;
    EXPECT_EQ(callSlot<const WCHAR*>(lang(), kGetMethodName, 0L, 0L), nullptr);
    // Starts with a non-null value, its own address, so that the null seen below must have been
    // written by the refused call.
    WCHAR* name = reinterpret_cast<WCHAR*>(&name);
    EXPECT_FALSE(callSlot<bool>(lang(), kRegisterExtensionAs, &name));
    EXPECT_EQ(name, nullptr);

    auto params = makeParams("o");
    // Set a second time because makeParams allocates through wide(), which switches refusal off.
    memory.refuse = true;
    HostValue ret{};
    EXPECT_FALSE(callAsFunc(findMethod(u"Open"), ret, params)); // a failed write is a failed call
    // The record stays a consistent empty string: type set, pointer null, length 0. The old text
    // must still have been freed, or TearDown finds its block.
    EXPECT_EQ(params[0].vt, VT_PWSTR);
    EXPECT_EQ(params[0].u.ref.ptr, nullptr);
    EXPECT_EQ(params[0].u.ref.len, 0u);
    memory.refuse = false;
    clear(params);
    clear(ret);
}

// A function called as a procedure runs with a scratch result that is dropped again.
TEST_F(AddinHost, FunctionCalledAsProcedure)
{
    // Dropping the result doesn't drop the outputs: the parameter is still written and the host
    // still frees it.
    auto params = makeParams("o");
    EXPECT_TRUE(callSlot<bool>(lang(), kCallAsProc, findMethod(u"GetDescription"), params.data(), 1L));
    EXPECT_EQ(params[0].vt, VT_PWSTR);
    clear(params);
    EXPECT_TRUE(callSlot<bool>(lang(), kCallAsProc, 0L, static_cast<HostValue*>(nullptr), 0L));
}

} // namespace
