#pragma once

#include "LodestarLib.h"

#include <QString>

#include <memory>
#include <string>

// Class factory of the server's one creatable class, and its registration record.
class TDcomFactory
{
public:
    struct TRelease
    {
        void operator()(ILodestar* object) const;
    };
    using TObjectRef = std::unique_ptr<ILodestar, TRelease>;

    // Whether a class id (with or without braces, any case) names the creatable class.
    static bool IsCreatableClass(const std::string& classID);
    // A new object of the class; raises for any other class id.
    static TObjectRef CreateObject(const std::string& classID);
    // Objects created and not yet released, all transports together.
    static int LiveObjectCount();

    // Registers (or removes) the class: its class key with the local server path, the
    // programmatic id, the type library and the application key with the launch and access
    // permissions. The permissions are recorded only; nothing here enforces them.
    static void UpdateRegistry(bool doRegister);
};

// Registry keys of the registration record (current user's classes).
QString ClassKeyPath();
QString ProgIDKeyPath();
QString AppIDKeyPath();
// The permission record as text: owner, group and the allow entries (execute right, mask 1),
// starting from `existing` when it holds a record; the Authenticated Users entry is added once.
std::string AddAuthenticatedUsersEntry(const std::string& existing);
