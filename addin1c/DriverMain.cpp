// Reads of the driver's main object, kept apart from the units that use the log's value type.
#include "Driver30.h"

#include "TVmTallyx.h"

std::string ReadMainDriverProperty(int dispId)
{
    TVmTallyx driver;
    return driver.control().get(static_cast<TallyxProp>(dispId)).toString();
}
