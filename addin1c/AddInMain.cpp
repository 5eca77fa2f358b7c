// Library start-up: registers the add-in class when the host loads the library.
#include "Extention30.h"

namespace {

const bool gRegistered = [] {
    try {
        RegisterExtention30();
        return true;
    } catch (...) {
        return false; // GetClassNames then answers an empty list
    }
}();

} // namespace
