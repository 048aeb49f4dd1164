#include "sdk_surface/terminal/read_password.hpp"

#include <cstring>
#include <string>

#include "os/surface/hidden_line.hpp"

namespace monitoring::sdk::terminal {

Result<std::string> readPassword(int fd) {
  auto line = os::ReadHiddenLine(fd);
  if (line) return std::move(*line);
  // The input ended before anything was typed.
  if (line.error() == 0) return Fail("EOF", ErrorKind::Io);
  return Fail(Error(std::strerror(line.error()), ErrorKind::Io));
}

}  // namespace monitoring::sdk::terminal
