#!/usr/bin/env bash
# The link check passes on the tree as it is, and fails, naming the file and
# line, on each kind of broken link in a copy of its Markdown files: a file
# that does not exist, a heading that does not exist in another file and in
# the same file. A link in a code block or to another site is not checked.
set -euo pipefail
root="$1"
check="$root/scripts/check-doc-links"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

bash "$check" "$root" >/dev/null

fresh_copy() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree/docs"
  cat >"$work/tree/README.md" <<'MD'
# Project

See [the manual](docs/manual.md), its [settings](docs/manual.md#the-settings-of-a-run) and [below](#how-to-add-a-flag).

```text
[not a link](nowhere.md)
```

`[inline code](nowhere.md)` and [another site](https://example.invalid/x.md) are not checked.

## How to add a `flag`
MD
  cat >"$work/tree/docs/manual.md" <<'MD'
# Manual

Back to the [README](../README.md#project) and the [docs folder](../docs/).

## The settings of a run
MD
}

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

fresh_copy
bash "$check" "$work/tree" >/dev/null || { echo "FAIL: the sound copy does not pass" >&2; exit 1; }
echo "ok: a sound copy passes"

fresh_copy
sed -i 's|(docs/manual.md)|(docs/manuel.md)|' "$work/tree/README.md"
expect_failure "a missing file" "README.md:3: docs/manuel.md: no such file"

fresh_copy
sed -i 's|#the-settings-of-a-run|#settings|' "$work/tree/README.md"
expect_failure "a missing heading in another file" "README.md:3: docs/manual.md#settings: no heading"

fresh_copy
sed -i 's|^## How to add a `flag`|## How to add an option|' "$work/tree/README.md"
expect_failure "a missing heading in the same file" "README.md:3: #how-to-add-a-flag: no heading"

fresh_copy
sed -i 's|(../README.md#project)|(../READ.md#project)|' "$work/tree/docs/manual.md"
expect_failure "a missing file one folder up" "docs/manual.md:3: ../READ.md#project: no such file"
