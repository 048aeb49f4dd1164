#pragma once
// The console UI over string streams: what a command writes to standard
// output and standard error is kept in memory, and what it reads (answers to
// prompts) comes from a given text. Input never counts as a terminal.

#include <memory>
#include <sstream>
#include <string>

#include "sdk/terminal/ui.hpp"

namespace monitoring::test_support {

class MemoryUI {
 public:
  explicit MemoryUI(const std::string& input = "")
      : in_(input), ui_(sdk::terminal::NewUI(in_, out_, err_, -1)) {}
  MemoryUI(const MemoryUI&) = delete;
  MemoryUI& operator=(const MemoryUI&) = delete;

  sdk::terminal::UI& UI() { return *ui_; }
  std::string Out() const { return out_.str(); }
  std::string Err() const { return err_.str(); }

 private:
  std::istringstream in_;
  std::ostringstream out_;
  std::ostringstream err_;
  std::unique_ptr<sdk::terminal::UI> ui_;
};

}  // namespace monitoring::test_support
