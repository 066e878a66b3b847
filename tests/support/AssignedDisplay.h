#pragma once

namespace Lanternmoth::Testing
{
// When CTest handed this test a display of its own (scripts/
// ctest-on-displays.sh), points DISPLAY at it, for this process and the
// processes it starts. Call before anything opens the display.
void useAssignedDisplay();
} // namespace Lanternmoth::Testing
