/*
 * Writes SDKLogger messages and keeps one process-wide logger per core line. Write holds the
 * logger's mutex while it prefixes a local timestamp, applies the filter, adds a missing newline
 * and picks the stream through OutputFor. GetLogger creates each line's logger on first request at
 * error level, under the registry's mutex, so later callers share that instance.
 */
#include "core/logger.hpp"

#include <array>
#include <ctime>
#include <iostream>

#include "os/clock.hpp"

namespace monitoring::core {
namespace {

std::string LocalTimestamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  long offset = 0;
  // When local time cannot be read, a zeroed tm is formatted, so the message is still written.
  if (!os::LocalTime(now, local, offset)) local = std::tm{};
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y/%m/%d %H:%M:%S ", &local);
  return buffer;
}

struct Registry {
  std::mutex mu;
  std::array<std::shared_ptr<SDKLogger>, 2> loggers;
};

Registry& Loggers() {
  static Registry registry;
  return registry;
}

// OneLogNoDumps takes slot 0 and every other line shares slot 1.
size_t Index(CoreLine line) { return line == CoreLine::OneLogNoDumps ? 0 : 1; }

}  // namespace

SDKLogger::SDKLogger(CoreLine line, int level, std::ostream* info, std::ostream* error)
    : line_(line), level_(level), info_(info), error_(error) {}

void SDKLogger::SetFilter(Filter filter) {
  std::lock_guard lock(mu_);
  filter_ = std::move(filter);
}

int SDKLogger::GetLogLevel() const {
  std::lock_guard lock(mu_);
  return level_;
}

std::ostream& SDKLogger::OutputFor(int level) {
  if (!info_) info_ = &std::cout;
  if (line_ == CoreLine::OneLogNoDumps || level != LevelError) return *info_;
  if (!error_) error_ = &std::cerr;
  return *error_;
}

void SDKLogger::Write(int level, const std::string& message) {
  std::lock_guard lock(mu_);
  std::string line = LocalTimestamp() + (filter_ ? filter_(message) : message);
  if (!line.ends_with('\n')) line += '\n';
  std::ostream& out = OutputFor(level);
  out << line;
  out.flush();
}

std::shared_ptr<SDKLogger> GetLogger(CoreLine line) {
  auto& registry = Loggers();
  std::lock_guard lock(registry.mu);
  auto& slot = registry.loggers[Index(line)];
  if (!slot) slot = std::make_shared<SDKLogger>(line, LevelError);
  return slot;
}

}  // namespace monitoring::core
