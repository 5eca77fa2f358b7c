/*
 * Creates and counts Lodestar objects, and writes or removes the registry record of their class.
 * CreateObject hands out an owning pointer whose deleter destroys the object and lowers the shared
 * counter, so LiveObjectCount follows the pointers' lifetimes. UpdateRegistry records the same
 * class id that IsCreatableClass compares against, and keeps permission text already stored when
 * it has the expected form.
 */
#include "DcomFactory.h"

#include "Registry.h"
#include "VersionInfo.h"
#include "oleMain.h"

#include <atomic>
#include <unistd.h>

namespace {

// Atomic, so objects may be created and released on different threads without losing a count.
std::atomic<int> gLiveObjects{0};

const char kClassDescription[] = "Lodestar";
const char kExecuteAce[] = "(A;;0x1;;;";
const char kAuthenticatedUsers[] = "S-1-5-11";

std::string upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Security ids of the local user and group (the identifiers Samba gives Unix accounts).
std::string userSid() { return "S-1-22-1-" + std::to_string(::getuid()); }
std::string groupSid() { return "S-1-22-2-" + std::to_string(::getgid()); }

void writePermission(TRegistry& reg, const QString& name)
{
    std::string existing;
    // A value of another type counts as absent, so the record is started afresh and stored as
    // binary.
    if (reg.ValueExists(name) && reg.GetDataType(name) == TRegistry::DataType::Binary)
        existing = reg.ReadBinaryData(name).toStdString();
    reg.WriteBinaryData(name, QByteArray::fromStdString(AddAuthenticatedUsersEntry(existing)));
}

} // namespace

QString ClassKeyPath() { return QString("\\SOFTWARE\\Classes\\CLSID\\") + kLodestarClassID; }
QString ProgIDKeyPath() { return QString("\\SOFTWARE\\Classes\\") + kLodestarProgID; }
QString AppIDKeyPath() { return QString("\\SOFTWARE\\Classes\\AppID\\") + kLodestarClassID; }

std::string AddAuthenticatedUsersEntry(const std::string& existing)
{
    std::string record = existing;
    // Text without a leading owner or without "D:" is replaced, not repaired. For uid and gid 1000
    // the new record is O:S-1-22-1-1000G:S-1-22-2-1000D:(A;;0x1;;;S-1-22-1-1000).
    if (record.rfind("O:", 0) != 0 || record.find("D:") == std::string::npos) {
        const std::string user = userSid();
        record = "O:" + user + "G:" + groupSid() + "D:" + kExecuteAce + user + ")";
    }
    const std::string entry = std::string(kExecuteAce) + kAuthenticatedUsers + ")";
    // The search for the exact entry keeps repeated registration from growing the record.
    if (record.find(entry) == std::string::npos)
        record += entry;
    return record;
}

void TDcomFactory::TRelease::operator()(ILodestar* object) const
{
    delete object;
    // Lowered only after the destructor has finished. unique_ptr skips the deleter for a null
    // pointer, so the count stays matched to real objects.
    --gLiveObjects;
}

bool TDcomFactory::IsCreatableClass(const std::string& classID)
{
    std::string id = upper(classID);
    // An id without braces has 36 characters. Only the input is upper-cased, so kLodestarClassID
    // itself must stay in upper case with braces.
    if (id.size() == 36)
        id = "{" + id + "}";
    return id == kLodestarClassID;
}

TDcomFactory::TObjectRef TDcomFactory::CreateObject(const std::string& classID)
{
    if (!IsCreatableClass(classID))
        throw std::runtime_error("Class not registered");
    TObjectRef object(new TLodestar());
    // Counted after construction, so a constructor that throws leaves the counter unchanged.
    ++gLiveObjects;
    return object;
}

int TDcomFactory::LiveObjectCount() { return gLiveObjects.load(); }

void TDcomFactory::UpdateRegistry(bool doRegister)
{
    TRegistry reg;
    if (!doRegister) {
        reg.DeleteKey(ClassKeyPath());
        reg.DeleteKey(ProgIDKeyPath());
        reg.DeleteKey(AppIDKeyPath());
        return;
    }
    const QString classKey = ClassKeyPath();
    // Each key is opened on its own; one that cannot be opened is skipped and the rest are still
    // written.
    if (reg.OpenKey(classKey, true)) {
        reg.WriteString("", kClassDescription);
        reg.WriteString("AppID", kLodestarClassID);
    }
    if (reg.OpenKey(classKey + "\\LocalServer32", true))
        reg.WriteString("", QString::fromStdString(GetModFileName()));
    if (reg.OpenKey(classKey + "\\ProgID", true))
        reg.WriteString("", kLodestarProgID);
    if (reg.OpenKey(classKey + "\\TypeLib", true))
        reg.WriteString("", kLodestarLibID);
    if (reg.OpenKey(classKey + "\\Version", true))
        reg.WriteString("", QString("%1.%2").arg(kLodestarLibMajor).arg(kLodestarLibMinor));
    if (reg.OpenKey(ProgIDKeyPath(), true))
        reg.WriteString("", kClassDescription);
    if (reg.OpenKey(ProgIDKeyPath() + "\\CLSID", true))
        reg.WriteString("", kLodestarClassID);
    if (reg.OpenKey(AppIDKeyPath(), true)) {
        reg.WriteString("", kClassDescription);
        // Both permissions share one try, so a failure in the first also skips the second.
        try {
            writePermission(reg, "LaunchPermission");
            writePermission(reg, "AccessPermission");
        } catch (const std::exception&) {
            // the permissions are optional
        }
    }
    reg.CloseKey();
}
