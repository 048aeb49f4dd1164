#pragma once
// The core's leveled logger. Levels: 1 error, 2 warning, 3 info, 4 debug; a
// message is printed when its level is at or below the logger's. Line 4 writes
// everything to one output (standard output); line 5 writes errors to
// standard error and the rest to standard output. Every line starts with the
// local date and time ("2006/01/02 15:04:05 ").

#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>

#include "core/user_agent.hpp"
#include "text/go_format.hpp"

namespace monitoring::core {

enum LogLevel : int { LevelError = 1, LevelWarn = 2, LevelInfo = 3, LevelDebug = 4 };

class SDKLogger {
 public:
  // Null outputs are taken on first use: standard output, and for line 5's
  // errors standard error.
  SDKLogger(CoreLine line, int level, std::ostream* info = nullptr, std::ostream* error = nullptr);

  template <class... A>
  void Log(int level, std::string_view format, A&&... args) {
    if (!IsLogLevelEnabled(level)) return;
    Write(level, text::Format(format, std::forward<A>(args)...));
  }
  template <class... A>
  void Error(std::string_view format, A&&... args) {
    Log(LevelError, "[Error] " + std::string(format), std::forward<A>(args)...);
  }
  template <class... A>
  void Warn(std::string_view format, A&&... args) {
    Log(LevelWarn, "[Warn] " + std::string(format), std::forward<A>(args)...);
  }
  template <class... A>
  void Info(std::string_view format, A&&... args) {
    Log(LevelInfo, "[Info] " + std::string(format), std::forward<A>(args)...);
  }
  template <class... A>
  void Debug(std::string_view format, A&&... args) {
    Log(LevelDebug, "[Debug] " + std::string(format), std::forward<A>(args)...);
  }

  // What every message goes through before it is written (the trace masks
  // and makes visible there); none by default.
  using Filter = std::function<std::string(std::string_view)>;
  void SetFilter(Filter filter);

  int GetLogLevel() const;
  bool IsLogLevelEnabled(int level) const { return level <= GetLogLevel(); }
  CoreLine Line() const { return line_; }

 private:
  void Write(int level, const std::string& message);
  std::ostream& OutputFor(int level);

  CoreLine line_;
  int level_;
  mutable std::mutex mu_;
  std::ostream* info_;
  std::ostream* error_;
  Filter filter_;
};

// The process-wide logger of each core line (level 1 at start).
std::shared_ptr<SDKLogger> GetLogger(CoreLine line);

}  // namespace monitoring::core
