#!/usr/bin/env bash
# The module check passes on the tree as it is, and fails, naming the file,
# on each kind of fault in a copy: an include of a module that is not linked,
# a link that nothing includes, and a header that needs a module linked only
# privately.
set -euo pipefail
root="$1"
check="$root/scripts/check-modules"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

bash "$check" "$root" >/dev/null

expect_failure() {  # name, expected text; the copy in $work/tree is already broken
  local name="$1" expected="$2" out
  if out="$(bash "$check" "$work/tree" 2>&1)"; then
    echo "FAIL: $name: the check passed" >&2
    exit 1
  fi
  if [[ "$out" != *"$expected"* ]]; then
    echo "FAIL: $name: expected \"$expected\" in:" >&2
    echo "$out" >&2
    exit 1
  fi
  echo "ok: $name"
}

fresh_copy() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree"
  cp -r "$root/src" "$work/tree/src"
}

fresh_copy
printf '#include "sdk/rest/request.hpp"\n' >>"$work/tree/src/text/visible.cpp"
expect_failure "include without link" "text includes sdk/rest/request.hpp (text/visible.cpp) but does not link monitoring_sdk_rest"

fresh_copy
sed -i 's/^monitoring_module(PUBLIC monitoring_base/monitoring_module(PUBLIC monitoring_base monitoring_http/' \
  "$work/tree/src/utils/CMakeLists.txt"
expect_failure "link without include" "utils links monitoring_http but includes none of its headers"

fresh_copy
printf '#include "sdk/i18n/i18n.hpp"\n' >>"$work/tree/src/sdk/terminal/ui.hpp"
expect_failure "private link needed by a header" "sdk/terminal links monitoring_sdk_i18n PRIVATE but its header sdk/terminal/ui.hpp includes it"

# The plugin must not link the SDK surface, not even through another module
# that includes it properly.
fresh_copy
sed -i 's/PUBLIC monitoring_base monitoring_http monitoring_text/PUBLIC monitoring_base monitoring_http monitoring_text PRIVATE monitoring_sdk_surface/' \
  "$work/tree/src/sdk/rest/CMakeLists.txt"
printf '#include "sdk_surface/rest/multipart.hpp"\n' >>"$work/tree/src/sdk/rest/request.cpp"
expect_failure "plugin links the SDK surface" "the plugin links the SDK surface: main.cpp -> monitoring_plugin"

fresh_copy
printf '#include "sdk_surface/core/external_config.hpp"\n' >>"$work/tree/src/main.cpp"
expect_failure "plugin includes the SDK surface" "the plugin includes the SDK surface: main.cpp includes sdk_surface/core/external_config.hpp"

# Operating-system headers belong to src/os/ alone.
fresh_copy
printf '#include <unistd.h>\n' >>"$work/tree/src/text/visible.cpp"
expect_failure "system header outside os" "only os/ includes system headers: text/visible.cpp includes <unistd.h>"

# The SDK surface's own calls to the system live in the OS layer too.
fresh_copy
printf '#include <termios.h>\n' >>"$work/tree/src/sdk_surface/terminal/read_password.cpp"
expect_failure "system header in the surface" "only os/ includes system headers: sdk_surface/terminal/read_password.cpp includes <termios.h>"
