#pragma once
// Checking a date mask before the tree gets it: a mask that shows the same text for every date
// (empty, only literals, a typo of plain letters) would make the Modified column useless.
#include <optional>
#include <string>

namespace explorer {

// Why the mask cannot be used, or nothing when it shows some part of a date or time.
std::optional<std::string> DateMaskProblem(const std::string& mask);

// A short summary of the mask language, as rich text for the mask edit's tooltip.
const char* DateMaskHelp();

}  // namespace explorer
