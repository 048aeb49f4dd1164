#!/usr/bin/env bash
# The reachability check reads a real link: a small program laid out as the
# plugin is (main.cpp and module archives under src/), linked with one
# section per function and --gc-sections. It names a function of a module
# that nothing calls and an object nothing needs, and leaves alone what the
# compiler emits on its own: inline functions, templates of the standard
# library over our types, and the SDK surface's archive.
set -euo pipefail
root="$1"
check="$root/scripts/check-reachable"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir -p CMakeFiles/monitoring.dir/src src/lib src/sdk_surface

cat >lib.hpp <<'EOF'
#include <string>
#include <vector>
namespace monitoring::lib {
struct Item { std::string name; };
// Inline: emitted where used, never counted.
inline int Twice(int v) { return 2 * v; }
inline int NeverCalledInline(int v) { return v + 1; }
int Used(const std::vector<Item>& items);
void Grow(std::vector<Item>& items);
int Planted();
int Unlinked();
}
EOF
cat >used.cpp <<'EOF'
#include "lib.hpp"
namespace monitoring::lib {
namespace {
int helper(int v) { return Twice(v); }
}
int Used(const std::vector<Item>& items) { return helper(static_cast<int>(items.size())); }
// A vector of ours grown here and nowhere else: the standard library's code.
void Grow(std::vector<Item>& items) { items.push_back({"x"}); }
PLANTED
}
EOF
cat >unlinked.cpp <<'EOF'
#include "lib.hpp"
namespace monitoring::lib {
int Unlinked() { return NeverCalledInline(1); }
}
EOF
cat >surface.cpp <<'EOF'
namespace monitoring::surface {
int NobodyCallsThisEither() { return 3; }
}
EOF
cat >main.cpp <<'EOF'
#include "lib.hpp"
int main() {
  std::vector<monitoring::lib::Item> items;
  monitoring::lib::Grow(items);
  return monitoring::lib::Used(items);
}
EOF

build() {  # planted function source; then links and runs the check
  local planted="$1"
  sed "s|PLANTED|$planted|" used.cpp >used_now.cpp
  rm -f src/lib/libmonitoring_lib.a src/sdk_surface/libmonitoring_sdk_surface.a
  c++ -std=c++20 -O0 -ffunction-sections -I. -c used_now.cpp -o used.cpp.o
  c++ -std=c++20 -O0 -ffunction-sections -I. -c unlinked.cpp -o unlinked.cpp.o
  c++ -std=c++20 -O0 -ffunction-sections -I. -c surface.cpp -o surface.cpp.o
  c++ -std=c++20 -O0 -ffunction-sections -I. -c main.cpp -o CMakeFiles/monitoring.dir/src/main.cpp.o
  ar qc src/lib/libmonitoring_lib.a used.cpp.o
  [[ "${2:-}" == with-unlinked ]] && ar q src/lib/libmonitoring_lib.a unlinked.cpp.o
  ar qc src/sdk_surface/libmonitoring_sdk_surface.a surface.cpp.o
  c++ CMakeFiles/monitoring.dir/src/main.cpp.o -o program src/lib/libmonitoring_lib.a \
      src/sdk_surface/libmonitoring_sdk_surface.a -Wl,-t,-t,--gc-sections,--print-gc-sections >link.txt 2>&1
  bash "$check" --from-log link.txt program src/lib/libmonitoring_lib.a src/sdk_surface/libmonitoring_sdk_surface.a
}

if ! out="$(build "" 2>&1)"; then
  echo "FAIL: a program whose every function is called failed the check:" >&2
  echo "$out" >&2
  exit 1
fi
echo "ok: every function reachable"

expect_failure() {  # name, expected text, build arguments...
  local name="$1" expected="$2" out
  shift 2
  if out="$(build "$@" 2>&1)"; then
    echo "FAIL: $name: the check passed" >&2
    exit 1
  fi
  if [[ "$out" != *"$expected"* ]]; then
    echo "FAIL: $name: expected \"$expected\" in:" >&2
    echo "$out" >&2
    exit 1
  fi
  if [[ "$out" == *NeverCalledInline* || "$out" == *std::vector* || "$out" == *NobodyCallsThisEither* ]]; then
    echo "FAIL: $name: an inline, library or surface function was counted:" >&2
    echo "$out" >&2
    exit 1
  fi
  echo "ok: $name"
}

# The planted function alone calls an inline function and a template of the
# standard library over our type: both go with it, and neither is named.
expect_failure "a planted function" "unreachable: monitoring::lib::Planted()" \
  "int Planted() { std::vector<Item> v; v.emplace_back(); return NeverCalledInline(7); }"
expect_failure "an object nothing needs" "libmonitoring_lib.a(unlinked.cpp.o): not linked at all, 1 function(s)" "" with-unlinked
