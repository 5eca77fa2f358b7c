/*
 * Tests the layer between host variant records and the add-in's own values, from single records up
 * to the component the host calls. Readers turn a record into a number, a boolean or UTF-8 text
 * and fall back to a neutral value when it doesn't fit, while writers fill records with blocks
 * from the host's memory manager. The binding tests create a component by class name, call its
 * methods by index and watch the connection for reported errors. They rely on one test class
 * registered once per process, whose order of registration fixes the indexes used.
 */
#include "AddinTestSupport.h"
#include "Extention30.h"
#include "v8napi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

V8Variant record(uint32_t type)
{
    V8Variant v{};
    v.vt = type;
    return v;
}

// The record borrows the text, and the cast is there just because the host's field is not const.
// Such a record must not be cleared by an object that has a memory manager, which would try to
// free a literal. The length counts UTF-16 units, not characters.
V8Variant wideRecord(const char16_t* text, uint32_t length)
{
    V8Variant v = record(V8_VT_PWSTR);
    v.wstr.pwstrVal = const_cast<char16_t*>(text);
    v.wstr.wstrLen = length;
    return v;
}

TEST(V8Readers, ToIntByType)
{
    struct Case
    {
        V8Variant value;
        int32_t expected;
    };
    std::vector<Case> cases;
    // The setter has to fill the union member that belongs to the type, since the reader picks the
    // member by the type alone.
    auto add = [&](uint32_t type, auto setter, int32_t expected) {
        V8Variant v = record(type);
        setter(v);
        cases.push_back({v, expected});
    };
    add(
        V8_VT_I2, [](V8Variant& v) { v.shortVal = -300; }, -300);
    add(
        V8_VT_I4, [](V8Variant& v) { v.lVal = 123456; }, 123456);
    // Fractions are cut toward zero, not rounded: -2.7 gives -2 and 2.9 gives 2. Dates follow the
    // same rule.
    add(
        V8_VT_R4, [](V8Variant& v) { v.fltVal = -2.7f; }, -2);
    add(
        V8_VT_R8, [](V8Variant& v) { v.dblVal = 2.9; }, 2);
    add(
        V8_VT_DATE, [](V8Variant& v) { v.date = 45000.75; }, 45000);
    add(
        V8_VT_ERROR, [](V8Variant& v) { v.errCode = 17; }, 17);
    add(
        V8_VT_I1, [](V8Variant& v) { v.i8Val = -5; }, -5);
    add(
        V8_VT_UI1, [](V8Variant& v) { v.ui8Val = 250; }, 250);
    // The top bit must not be taken as a sign; read as a signed 16-bit value this would be -1.
    add(
        V8_VT_UI2, [](V8Variant& v) { v.ushortVal = 65535; }, 65535);
    add(
        V8_VT_UI4, [](V8Variant& v) { v.ulVal = 7; }, 7);
    // A boolean is not read as a number here: true gives 0, not 1.
    add(
        V8_VT_BOOL, [](V8Variant& v) { v.ui8Val = 1; }, 0);
    // Floats without an int32 value read as 0, like text that is no number.
    add(
        V8_VT_R8, [](V8Variant& v) { v.dblVal = std::numeric_limits<double>::quiet_NaN(); }, 0);
    // Above the int32 maximum of 2147483647 the result is 0, not the nearest limit.
    add(
        V8_VT_R8, [](V8Variant& v) { v.dblVal = 3e9; }, 0);
    // The range applies to the truncated value. -2147483648.9 is below the minimum, but without
    // its fraction it is exactly the minimum and is kept.
    add(
        V8_VT_R8, [](V8Variant& v) { v.dblVal = -2147483648.9; }, -2147483648);
    add(
        V8_VT_R4, [](V8Variant& v) { v.fltVal = std::numeric_limits<float>::infinity(); }, 0);
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(V8ToInt(&cases[i].value), cases[i].expected) << "case " << i;

    // The whole text has to be an integer. A leading blank and a single sign are accepted, but
    // "1.5" gives 0 and not 1, and a number too large for int32 gives 0 as well.
    for (auto [text, expected] : std::vector<std::pair<const char16_t*, int32_t>>{{u"42", 42},
                                                                                  {u"-7", -7},
                                                                                  {u"+8", 8},
                                                                                  {u" 9", 9},
                                                                                  {u"x", 0},
                                                                                  {u"", 0},
                                                                                  {u"1.5", 0},
                                                                                  {u"99999999999", 0},
                                                                                  {u"+-1", 0}}) {
        V8Variant v = wideRecord(text, static_cast<uint32_t>(std::u16string(text).size()));
        EXPECT_EQ(V8ToInt(&v), expected);
    }
    EXPECT_EQ(V8ToInt(nullptr), 0);
}

TEST(V8Readers, DoubleAndBool)
{
    V8Variant r8 = record(V8_VT_R8);
    r8.dblVal = 12.5;
    EXPECT_EQ(V8ToDouble(&r8), 0.0); // the reader of "other" types ignores type 5
    // This is the general reader; it covers R8 as well as the types that V8ToDouble handles.
    EXPECT_EQ(V8GetDouble(&r8), 12.5);

    V8Variant u2 = record(V8_VT_UI2);
    // Unsigned values must stay positive. Read as signed, 60000 would be -5536, and the 4000000000
    // below would be -294967296.
    u2.ushortVal = 60000;
    EXPECT_EQ(V8GetDouble(&u2), 60000.0);
    V8Variant u4 = record(V8_VT_UI4);
    u4.ulVal = 4000000000u;
    EXPECT_EQ(V8GetDouble(&u4), 4000000000.0);
    V8Variant i1 = record(V8_VT_I1);
    i1.i8Val = -3;
    EXPECT_EQ(V8GetDouble(&i1), -3.0);

    // Point and comma both work as the decimal separator, and blanks around the number are
    // ignored. Words such as inf and nan, hexadecimal notation, trailing characters and values
    // beyond the range of double give 0, so a caller never gets a non-finite number from these
    // texts.
    for (auto [text, expected] : std::vector<std::pair<const char16_t*, double>>{{u"1.5", 1.5},
                                                                                 {u"1,5", 1.5},
                                                                                 {u" -2.25 ", -2.25},
                                                                                 {u"1e3", 1000.0},
                                                                                 {u"inf", 0.0},
                                                                                 {u"nan", 0.0},
                                                                                 {u"0x10", 0.0},
                                                                                 {u"1.2.3", 0.0},
                                                                                 {u"1e999", 0.0},
                                                                                 {u"", 0.0}}) {
        V8Variant v = wideRecord(text, static_cast<uint32_t>(std::u16string(text).size()));
        EXPECT_EQ(V8GetDouble(&v), expected) << std::string(text, text + std::u16string(text).size());
    }

    V8Variant b = record(V8_VT_BOOL);
    // A boolean record is true for a nonzero byte, not just for 1.
    b.ui8Val = 2;
    EXPECT_TRUE(V8GetBool(&b));
    V8Variant i4 = record(V8_VT_I4);
    i4.lVal = 2;
    EXPECT_TRUE(V8GetBool(&i4));
    // Text is judged by its numeric value, so "0" is false although it is not empty, and text that
    // is no number is false too.
    V8Variant zero = wideRecord(u"0", 1);
    EXPECT_FALSE(V8GetBool(&zero));
    V8Variant x = wideRecord(u"x", 1);
    EXPECT_FALSE(V8GetBool(&x));
}

TEST(V8Readers, WideStringStopsAtLengthOrZero)
{
    const char16_t text[] = {u'a', u'b', u'c', 0, u'd'};
    // The length wins when it comes first: 2 units give "ab". With length 5 the zero at index 3
    // ends the text, so the "d" behind it is not read.
    V8Variant v = wideRecord(text, 2);
    EXPECT_EQ(V8GetWideStr(&v), "ab");
    v.wstr.wstrLen = 5;
    EXPECT_EQ(V8GetWideStr(&v), "abc");
    v.wstr.pwstrVal = nullptr;
    EXPECT_EQ(V8GetWideStr(&v), "");
    V8Variant i4 = record(V8_VT_I4);
    EXPECT_EQ(V8GetWideStr(&i4), "");
    // Five letters, a blank and a surrogate pair for the emoji make 8 units, although there are 7
    // characters.
    V8Variant ru = wideRecord(u"Касса 😀", 8);
    EXPECT_EQ(V8GetWideStr(&ru), "Касса 😀");
    // Half of a surrogate pair has no UTF-8 form. It becomes the replacement character U+FFFD,
    // bytes EF BF BD, and reading goes on with the "x".
    const char16_t lone[] = {0xD800, u'x'};
    V8Variant bad = wideRecord(lone, 2);
    EXPECT_EQ(V8GetWideStr(&bad), "\xEF\xBF\xBDx");
}

TEST(V8Readers, ToVariant)
{
    V8Variant i4 = record(V8_VT_I4);
    i4.lVal = 5;
    EXPECT_EQ(V8ToVariant(&i4), TLogValue(int64_t{5}));
    V8Variant pstr = record(V8_VT_PSTR);
    char narrow[] = "abc";
    pstr.str.pstrVal = narrow;
    pstr.str.strLen = 3;
    // Narrow strings are not converted for the log: the value is an empty text although the record
    // holds "abc". The I2 record below gets the same default, even though V8ToInt can read that
    // type.
    EXPECT_EQ(V8ToVariant(&pstr), TLogValue(std::string()));
    V8Variant b = record(V8_VT_BOOL);
    b.ui8Val = 1;
    EXPECT_EQ(V8ToVariant(&b), TLogValue(true));
    V8Variant i2 = record(V8_VT_I2);
    i2.shortVal = 3;
    EXPECT_EQ(V8ToVariant(&i2), TLogValue(std::string()));
    V8Variant w = wideRecord(u"t", 1);
    EXPECT_EQ(V8ToVariant(&w), TLogValue(std::string("t")));
}

class V8Writers : public ::testing::Test
{
protected:
    void SetUp() override { object.V8MM = &memory; }
    void TearDown() override
    {
        // Frees what the last writer left in the record. This must precede the leak check.
        object.V8ClearVar(&v);
        EXPECT_TRUE(memory.blocks.empty());
        EXPECT_EQ(memory.badFrees, 0);
    }
    TestMemory memory;
    TV8UserObject object;
    V8Variant v{};
};

TEST_F(V8Writers, Values)
{
    // Empty text still gets a block of its own, just the 2-byte terminator, so the host receives a
    // valid pointer and not null.
    ASSERT_TRUE(object.V8SetWString(&v, std::string()));
    EXPECT_EQ(v.vt, V8_VT_PWSTR);
    EXPECT_EQ(v.wstr.wstrLen, 0u);
    ASSERT_NE(v.wstr.pwstrVal, nullptr);
    EXPECT_EQ(memory.blocks.at(v.wstr.pwstrVal), sizeof(char16_t));
    EXPECT_EQ(v.wstr.pwstrVal[0], 0);

    // A value too large for a signed 32-bit integer is stored as a double, which holds it exactly,
    // while 5 stays an unsigned integer.
    ASSERT_TRUE(object.V8SetUInt(&v, 4294967295u)); // clears the string first
    EXPECT_TRUE(memory.blocks.empty());
    EXPECT_EQ(v.vt, V8_VT_R8);
    EXPECT_EQ(v.dblVal, 4294967295.0);
    ASSERT_TRUE(object.V8SetUInt(&v, 5));
    EXPECT_EQ(v.vt, V8_VT_UI4);
    EXPECT_EQ(v.ulVal, 5u);

    // -1099511627776 doesn't fit 32 bits, so it is stored as a double; integers up to 2^53 in size
    // lose nothing there.
    ASSERT_TRUE(object.V8SetInt64(&v, -(int64_t{1} << 40)));
    EXPECT_EQ(v.vt, V8_VT_R8);
    ASSERT_TRUE(object.V8SetBool(&v, true));
    EXPECT_EQ(v.vt, V8_VT_BOOL);
    EXPECT_EQ(v.ui8Val, 1);

    ASSERT_TRUE(object.V8SetPChar(&v, "ab"));
    EXPECT_EQ(v.vt, V8_VT_PSTR);
    EXPECT_EQ(v.str.strLen, 2u);
    EXPECT_STREQ(v.str.pstrVal, "ab");
    // The zero in the middle shows that a blob is copied by its length and not up to a terminator.
    const char bytes[] = {1, 0, 2};
    ASSERT_TRUE(object.V8SetBlob(&v, bytes, 3));
    EXPECT_EQ(v.vt, V8_VT_BLOB);
    EXPECT_EQ(v.str.strLen, 3u);
    EXPECT_EQ(std::memcmp(v.str.pstrVal, bytes, 3), 0);

    // A null source leaves the record as it is.
    EXPECT_TRUE(object.V8SetPChar(&v, nullptr));
    // Both calls report success and keep the old blob, which teardown then frees.
    EXPECT_TRUE(object.V8SetPWideChar(&v, nullptr));
    EXPECT_EQ(v.vt, V8_VT_BLOB);
    // A null record is refused.
    EXPECT_FALSE(object.V8SetInt(nullptr, 1));
    EXPECT_FALSE(object.V8SetWString(nullptr, std::string("x")));
}

TEST_F(V8Writers, RefusedMemoryAndMissingManager)
{
    memory.refuse = true;
    // After a refusal the record is still consistent: the string type with a null pointer and
    // length 0, so it can be read or cleared as usual.
    EXPECT_FALSE(object.V8SetWString(&v, std::string("abc")));
    EXPECT_EQ(v.vt, V8_VT_PWSTR);
    EXPECT_EQ(v.wstr.pwstrVal, nullptr);
    EXPECT_EQ(v.wstr.wstrLen, 0u);
    WCHAR_T* name = nullptr;
    EXPECT_FALSE(V8AllocWideStr(&memory, u"x", &name));
    EXPECT_EQ(name, nullptr);
    memory.refuse = false;

    // Without a manager a string record is dropped, not freed.
    TV8UserObject bare;
    // The text is on the stack, so an attempt to free it would corrupt memory. Clearing must just
    // forget the pointer and set the type to Empty.
    char16_t text[] = u"host";
    V8Variant held = wideRecord(text, 4);
    bare.V8ClearVar(&held);
    EXPECT_EQ(held.vt, V8_VT_EMPTY);
    EXPECT_FALSE(bare.V8SetWString(&held, std::string("x")));
    EXPECT_FALSE(V8AllocWideStr(nullptr, u"x", &name));
}

// A small registry of our own beside the add-in's class.
class TTestObject : public TV8UserObject
{};

TClassReg& testClass()
{
    // The static reference makes the registration run once, however many tests ask for it, so the
    // class and its methods aren't added twice.
    static TClassReg& reg = []() -> TClassReg& {
        // The add-in's class goes first, so the order of the class list doesn't depend on which
        // test runs first.
        RegisterExtention30();
        TClassReg& r =
            ClassRegList().RegisterClass([] { return std::make_unique<TTestObject>(); }, "Test", "TestAddIn");
        r.AddFunc(
            "Boom", "Взрыв",
            [](TV8UserObject&, V8Variant*, V8Variant*, long) -> bool { throw std::runtime_error("boom"); }, 0);
        // Its local name equals the first name of method 0, which sets up the conflict that the
        // lookup test resolves.
        r.AddFunc(
            "Same", "Boom", [](TV8UserObject&, V8Variant*, V8Variant*, long) { return true; }, 0);
        // Index 2 is a procedure and so has no return value. It throws an int, which a handler for
        // std::exception would not catch.
        r.AddProc(
            "Throws", "Бросает", [](TV8UserObject&, V8Variant*, V8Variant*, long) -> bool { throw 42; }, 0);
        TMethReg& withDefaults = r.AddFunc(
            "Defaults", "ПоУмолчанию", [](TV8UserObject&, V8Variant*, V8Variant*, long) { return true; }, 2);
        // The second argument is the parameter's number counted from 1, while GetParamDefValue
        // counts from 0. Parameter 1 gets two entries on purpose, to show which one counts.
        withDefaults.DefParams.AddInt(1, 1);
        withDefaults.DefParams.AddInt(2, 1);
        withDefaults.DefParams.AddWString(u"по умолчанию", 2);
        // One callback serves reading and writing, told apart by the flag; it returns false when
        // asked to write.
        r.AddProp("Prop", "Свойство", true, false, [](TV8UserObject& object, V8Variant* value, bool reading) {
            return reading && object.V8SetInt(value, 9);
        });
        return r;
    }();
    return reg;
}

class V8Binding : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The class has to be in the registry before GetClassObject can find it by name.
        testClass();
        ASSERT_EQ(GetClassObject(u"TestAddIn", &component), 1);
        component->setMemManager(&memory);
        component->Init(&connection);
    }
    void TearDown() override
    {
        // The component goes first, so blocks it still held would show up in the check below.
        DestroyObject(&component);
        EXPECT_TRUE(memory.blocks.empty());
        EXPECT_EQ(memory.badFrees, 0);
    }
    TestMemory memory;
    TestConnection connection;
    TV8ComponentBase* component = nullptr;
};

TEST_F(V8Binding, ClassNamesAndTableOffsets)
{
    EXPECT_EQ(std::u16string(GetClassNames()), u"VqTallyx1C4|TestAddIn");
    // The host finds the three tables one pointer apart.
    auto* base = reinterpret_cast<char*>(component);
    EXPECT_EQ(reinterpret_cast<char*>(static_cast<TV8InitDoneBase*>(component)), base);
    EXPECT_EQ(reinterpret_cast<char*>(static_cast<TV8LanguageExtenderBase*>(component)), base + sizeof(void*));
    EXPECT_EQ(reinterpret_cast<char*>(static_cast<TV8LocaleBase*>(component)), base + 2 * sizeof(void*));
}

TEST_F(V8Binding, FindMethodTakesTheLowestIndexOfEitherName)
{
    // Two methods answer to "Boom", index 0 by its first name and index 1 by its local one, and
    // the lower index wins. The match is case-sensitive and covers the whole name, so neither a
    // part nor a longer text is found.
    EXPECT_EQ(component->FindMethod(u"Boom"), 0);
    EXPECT_EQ(component->FindMethod(u"Same"), 1);
    EXPECT_EQ(component->FindMethod(u"Взрыв"), 0);
    EXPECT_EQ(component->FindMethod(u"boom"), -1);
    EXPECT_EQ(component->FindMethod(u"Boo"), -1);
    EXPECT_EQ(component->FindMethod(u"BoomX"), -1);
    EXPECT_EQ(component->FindProp(u"Свойство"), 0);
    EXPECT_FALSE(component->HasRetVal(2));
}

TEST_F(V8Binding, ErrorsEscapingARoutineGoToAddError)
{
    V8Variant ret{};
    // The exception must not cross into the host. The binding catches it, returns false and passes
    // its text to the connection.
    EXPECT_FALSE(component->CallAsFunc(0, &ret, nullptr, 0));
    ASSERT_EQ(connection.errors.size(), 1u);
    EXPECT_EQ(connection.errors[0].code, 1006);
    EXPECT_EQ(connection.errors[0].source, u"Внешняя компонента");
    EXPECT_EQ(connection.errors[0].description, u"boom");
    // The cast through int32_t makes the code negative, -2147467259, before it widens to long.
    // Without it a 64-bit long would hold a positive number.
    EXPECT_EQ(connection.errors[0].status, static_cast<long>(static_cast<int32_t>(0x80004005u)));

    EXPECT_FALSE(component->CallAsProc(2, nullptr, 0)); // not a std::exception
    ASSERT_EQ(connection.errors.size(), 2u);
    // A thrown int has no message, so the error is still reported but its description is empty.
    EXPECT_EQ(connection.errors[1].description, u"");
}

TEST_F(V8Binding, RaisingBeforeInitSkipsAddError)
{
    // This component has had no Init call, so it has no connection to report to. The failed call
    // must just return false.
    TV8ComponentBase* fresh = nullptr;
    ASSERT_EQ(GetClassObject(u"TestAddIn", &fresh), 1);
    V8Variant ret{};
    EXPECT_FALSE(fresh->CallAsFunc(0, &ret, nullptr, 0));
    DestroyObject(&fresh);
    EXPECT_EQ(fresh, nullptr);
}

TEST_F(V8Binding, DefaultValuesAndProperties)
{
    V8Variant value{};
    EXPECT_TRUE(component->GetParamDefValue(3, 0, &value));
    EXPECT_EQ(value.vt, V8_VT_I4);
    EXPECT_EQ(value.lVal, 2); // the last entry wins
    // A text default reaches the host as a copy in the host's memory.
    EXPECT_TRUE(component->GetParamDefValue(3, 1, &value));
    ASSERT_EQ(value.vt, V8_VT_PWSTR);
    // The block must belong to the host's memory, because the host is the one that frees it. The
    // test takes that role below.
    EXPECT_EQ(memory.blocks.count(value.wstr.pwstrVal), 1u);
    EXPECT_EQ(V8GetWideStr(&value), "по умолчанию");
    void* p = value.wstr.pwstrVal;
    memory.FreeMemory(&p);
    // Wipes the pointer to the block just freed, so that a later write to the record doesn't free
    // it again.
    std::memset(static_cast<void*>(&value), 0, sizeof value);
    // The method has two parameters, so index 2 is out of range. Method 0 has no defaults at all.
    EXPECT_FALSE(component->GetParamDefValue(3, 2, &value));
    EXPECT_FALSE(component->GetParamDefValue(0, 0, &value));

    EXPECT_TRUE(component->IsPropReadable(0));
    EXPECT_FALSE(component->IsPropWritable(0));
    EXPECT_TRUE(component->GetPropVal(0, &value));
    EXPECT_EQ(value.lVal, 9);
    EXPECT_FALSE(component->SetPropVal(0, &value));
    // The callback's V8SetInt refuses a null record, and that refusal becomes the result.
    EXPECT_FALSE(component->GetPropVal(0, nullptr));
    // Index 1 selects the local name. The returned text is a copy in host memory that the caller
    // owns, so without the release below teardown would report a leak.
    const WCHAR_T* name = component->GetPropName(0, 1);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::u16string(name), u"Свойство");
    p = const_cast<WCHAR_T*>(name);
    memory.FreeMemory(&p);
}

} // namespace
