#!/usr/bin/env bash
# The manual page made from the help at build time reads as one: its
# sections, a section for each command with its options and examples, every
# setting, every exit status, and none of the help's own headings left over.
set -euo pipefail
page="$1"
if ! command -v man >/dev/null; then
  echo "man is not installed (scripts/bootstrap installs it)"
  exit 77
fi
# Wide enough that no line is broken.
text="$(MANWIDTH=250 man -l "$page" 2>&1)"
fail() {
  echo "FAIL: $1" >&2
  printf '%s\n' "$text" >&2
  exit 1
}
for heading in NAME SYNOPSIS DESCRIPTION COMMANDS SERVICE-INSTANCES PLATFORM-METRICS-RECEIVER "ALERT LIST" \
  ENVIRONMENT "EXIT STATUS"; do
  grep -qx "$heading" <<<"$text" || fail "no section $heading"
done
for line in \
  "CORVANCLOUD-MONITORING(1)" \
  "corvancloud-monitoring - manage Corvan Cloud monitoring instances, their platform metrics receiver and their alerts" \
  "corvancloud monitoring command [arguments...] [options...]" \
  "--force, --yes, -y" \
  "Specify output format: json, wide or tsv." \
  "\$ corvancloud monitoring alert list --name prod-monitor --region eu-de -o json" \
  "MONITORING_PROGRESS" \
  "Default: 268435456 (256 MiB)" \
  "141"; do
  grep -qF -- "$line" <<<"$text" || fail "no line with: $line"
done
if grep -qE '^ *(NAME|ENVIRONMENT|EXIT STATUS):$' <<<"$text"; then fail "a heading of the help is left over"; fi
