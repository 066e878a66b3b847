/*
 * Sets DISPLAY from CTest's display resource, and leaves it alone whenever that variable is absent
 * or not of the form id:<digits>.
 */
#include "tests/support/AssignedDisplay.h"

#include <cstdlib>
#include <string>

namespace Lanternmoth::Testing
{
void useAssignedDisplay()
{
    // CTest describes the resource as "id:<display number>,slots:1".
    const char* given = std::getenv ("CTEST_RESOURCE_GROUP_0_DISPLAYS");
    if (given == nullptr)
        return;

    const std::string text (given);
    if (text.rfind ("id:", 0) != 0)
        return;
    // For "id:7,slots:1" find gives 8, so substr(3, 5) yields "7"; with no comma, npos minus 3
    // takes the rest of the string.
    const auto number = text.substr (3, text.find (',') - 3);
    if (number.empty() || number.find_first_not_of ("0123456789") != std::string::npos)
        return;
    setenv ("DISPLAY", (":" + number).c_str(), 1);
}
} // namespace Lanternmoth::Testing
