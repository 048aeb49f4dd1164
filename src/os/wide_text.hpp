#pragma once
// UTF-8 to UTF-16 and back, for the wide calls of Windows. Invalid input
// turns into U+FFFD rather than failing: a name that cannot be converted
// must still reach the call, which then reports it.

#include <string>
#include <string_view>

namespace monitoring::os {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

}  // namespace monitoring::os
