#pragma once
// The text side of the Windows console writer, kept apart from the calls
// so that it is tested on every system: how ANSI colour sequences become
// console attributes, and where a write must stop so that a character or a
// sequence is never cut in two.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace monitoring::os {

// Console attribute bits, as the console has them: foreground blue, green,
// red, intensity, then the same four for the background.
inline constexpr std::uint16_t kForegroundBlue = 0x0001;
inline constexpr std::uint16_t kForegroundGreen = 0x0002;
inline constexpr std::uint16_t kForegroundRed = 0x0004;
inline constexpr std::uint16_t kForegroundIntensity = 0x0008;
inline constexpr std::uint16_t kBackgroundBlue = 0x0010;
inline constexpr std::uint16_t kBackgroundGreen = 0x0020;
inline constexpr std::uint16_t kBackgroundRed = 0x0040;
inline constexpr std::uint16_t kBackgroundIntensity = 0x0080;

// The attributes after the Select Graphic Rendition parameters of one
// "\x1b[...m" ("1", "31;1", "0", "" for a reset): 0 puts back `defaults`,
// 1 and 22 set and clear the intensity, 30-37/90-97 and 40-47 choose the
// colours, 39 and 49 the default ones; others change nothing.
std::uint16_t AttributesAfter(std::uint16_t current, std::uint16_t defaults, std::string_view parameters);

// How many bytes at the end of text belong to a UTF-8 character or an
// escape sequence that is not complete yet.
std::size_t IncompleteTail(std::string_view text);

}  // namespace monitoring::os
