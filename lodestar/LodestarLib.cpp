/*
 * Routes calls made by name or number to an ILodestar object. LodestarGetIDOfName turns a name
 * into a dispatch id; LodestarInvoke looks that id up in the member table, checks the flags and
 * the argument count, and hands over to the switch in call. The table and the switch must agree,
 * because the argument helpers index without a bounds check and rely on the count tested
 * beforehand. Refused calls and standard exceptions from the object leave as EDispatchError with a
 * status code.
 */
#include "LodestarLib.h"

#include <algorithm>

using namespace DataBlock;

namespace {

using P = TLodestarParam;

bool sameName(const std::string& a, const char* b)
{
    // The lengths are compared first because this form of std::equal assumes the second range is
    // at least as long as the first. Only A to Z are folded.
    const std::string other(b);
    return a.size() == other.size() && std::equal(a.begin(), a.end(), other.begin(), [](char x, char y) {
               auto low = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return low(x) == low(y);
           });
}

const TLodestarMember* findMember(int32_t dispID)
{
    for (const auto& m : LodestarMembers())
        if (m.DispID == dispID)
            return &m;
    return nullptr;
}

int32_t intArg(const TDataValues& args, size_t i)
{
    if (const int32_t* v = std::get_if<int32_t>(&args[i]))
        return *v;
    // A Bool passes as an integer in the automation convention, true as -1 and false as 0; text
    // and empty values are a type mismatch.
    if (const bool* b = std::get_if<bool>(&args[i]))
        return *b ? -1 : 0;
    throw EDispatchError(DISP_E_TYPEMISMATCH, "Type mismatch");
}

std::string textArg(const TDataValues& args, size_t i)
{
    if (const std::string* s = std::get_if<std::string>(&args[i]))
        return *s;
    throw EDispatchError(DISP_E_TYPEMISMATCH, "Type mismatch");
}

TInvokeResult value(const TDataValue& v) { return {v, {}}; }

TInvokeResult call(ILodestar& o, int32_t dispID, const TDataValues& a)
{
    switch (dispID) {
    case 1: return value(o.OpenPort(intArg(a, 0), intArg(a, 1), intArg(a, 2)));
    case 2: return value(o.ClosePort());
    case 5: {
        int32_t code = 0;
        std::string answer = o.SendData(intArg(a, 0), textArg(a, 1), code);
        // SendData sets the code through its reference, and it goes back as the single out value.
        // The caller still sends three arguments, since the table counts the OutInt, but the third
        // is not read.
        return {answer, {code}};
    }
    case 7: return value(o.FileVersion());
    case 8: return value(o.ResultDescription());
    case 13: return value(o.OpenCheck(intArg(a, 0), intArg(a, 1)));
    case 14: return value(o.CloseCheck(intArg(a, 0)));
    case 15: return value(o.Connect(intArg(a, 0), textArg(a, 1), textArg(a, 2)));
    case 21: return value(o.GetComputerName());
    case 3: return value(o.ResultCode());
    case 4: return value(o.LockPort(intArg(a, 0)));
    case 6: return value(o.UnlockPort());
    case 9: return value(o.AdminUnlockPort(intArg(a, 0)));
    case 10: return value(o.AdminUnlockPorts());
    case 201: return value(o.ProtocolType());
    case 202: return value(o.RawAnswer());
    case 203: return value(o.RawTxData());
    }
    // Reached only if an id is in the table but has no case above, so a new member needs both.
    throw EDispatchError(DISP_E_MEMBERNOTFOUND, "Member not found");
}

} // namespace

const std::vector<TLodestarMember>& LodestarMembers()
{
    // Built once on first use and never changed, so the pointers findMember returns stay valid.
    static const std::vector<TLodestarMember> members = {
        {"OpenPort", 1, false, false, {P::Int, P::Int, P::Int}},
        {"ClosePort", 2, false, false, {}},
        {"SendData", 5, false, false, {P::Int, P::Text, P::OutInt}},
        {"FileVersion", 7, true, false, {}},
        {"ResultDescription", 8, true, false, {}},
        {"OpenCheck", 13, false, false, {P::Int, P::Int}},
        {"CloseCheck", 14, false, false, {P::Int}},
        {"Connect", 15, false, false, {P::Int, P::Text, P::Text}},
        {"GetComputerName", 21, false, false, {}},
        {"ResultCode", 3, true, false, {}},
        {"LockPort", 4, false, false, {P::Int}},
        {"UnlockPort", 6, false, false, {}},
        {"AdminUnlockPort", 9, false, false, {P::Int}},
        {"AdminUnlockPorts", 10, false, false, {}},
        {"ProtocolType", 201, true, true, {}},
        {"RawAnswer", 202, true, false, {}},
        {"RawTxData", 203, true, false, {}},
    };
    return members;
}

int32_t LodestarGetIDOfName(const std::string& name)
{
    for (const auto& m : LodestarMembers())
        if (sameName(name, m.Name))
            return m.DispID;
    throw EDispatchError(DISP_E_UNKNOWNNAME, "Unknown name");
}

TInvokeResult LodestarInvoke(ILodestar& object, int32_t dispID, int32_t flags, const TDataValues& args)
{
    const TLodestarMember* member = findMember(dispID);
    if (!member)
        throw EDispatchError(DISP_E_MEMBERNOTFOUND, "Member not found");
    // Tested before the other flags, so a call with both put and get (6) is a put.
    if (flags & DISPATCH_PROPERTYPUT) {
        if (!member->Writable)
            throw EDispatchError(DISP_E_MEMBERNOTFOUND, "Member not found");
        if (args.size() != 1)
            throw EDispatchError(DISP_E_BADPARAMCOUNT, "Invalid number of parameters");
        // Outside the try, so a wrong type keeps its own status instead of becoming E_FAIL_STATUS.
        const int32_t v = intArg(args, 0);
        try {
            // ProtocolType is the only writable entry in the table, so the setter is fixed here; a
            // second one would need a choice by dispatch id.
            object.setProtocolType(v);
        } catch (const std::exception& e) {
            throw EDispatchError(E_FAIL_STATUS, e.what());
        }
        return {};
    }
    // A property accepts the method or the get flag, a method only the method flag: flags 2 runs
    // FileVersion but not OpenPort, and flags 0 runs nothing.
    if (!(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) || (!member->IsProperty && !(flags & DISPATCH_METHOD)))
        throw EDispatchError(DISP_E_MEMBERNOTFOUND, "Member not found");
    if (args.size() != member->Params.size())
        throw EDispatchError(DISP_E_BADPARAMCOUNT, "Invalid number of parameters");
    try {
        return call(object, dispID, args);
    } catch (const EDispatchError&) {
        // Must come before the general handler, which would also catch this type and turn a type
        // mismatch from intArg or textArg into E_FAIL_STATUS.
        throw;
    } catch (const std::exception& e) {
        throw EDispatchError(E_FAIL_STATUS, e.what());
    }
}
