#include "base/errno_text.hpp"

#include <cstring>

namespace monitoring {

std::string ErrnoText(int err) {
  std::string text = std::strerror(err);
  // Only an ASCII capital is lowered: this module sits below the text tools.
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

}  // namespace monitoring
