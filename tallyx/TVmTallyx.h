#pragma once

#include "TallyxControl.h"

#include <cstdint>
#include <memory>
#include <string>

// C++ types of the member-list kinds.
#define TALLYX_TYPE_INT int
#define TALLYX_TYPE_BOOL bool
#define TALLYX_TYPE_STR std::string
#define TALLYX_TYPE_DBL double
#define TALLYX_TYPE_CURR int64_t // ten-thousandths
#define TALLYX_TYPE_DATE double  // days since 1899-12-30
#define TALLYX_TYPE_VAR TVariant

// The driver control with typed members: int ECRMode(), void setPassword(int), int GetECRStatus().
class TVmTallyx
{
public:
    // Creates the control of the configured back end (raises ETallyxCreate when there is none).
    TVmTallyx();
    explicit TVmTallyx(std::unique_ptr<ITallyxControl> control);
    virtual ~TVmTallyx();
    TVmTallyx(const TVmTallyx&) = delete;
    TVmTallyx& operator=(const TVmTallyx&) = delete;

#define TALLYX_PROPERTY(name, kind, id)                                                                                \
    TALLYX_TYPE_##kind name();                                                                                         \
    void set##name(const TALLYX_TYPE_##kind& value);
#define TALLYX_METHOD(name) int name();
#include "TallyxMembers.def"
#undef TALLYX_PROPERTY
#undef TALLYX_METHOD

    ITallyxControl& control() { return *FControl; }

private:
    std::unique_ptr<ITallyxControl> FControl;
};
