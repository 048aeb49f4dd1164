#!/bin/sh
# The program help2man reads to write corvancloud-monitoring(1): its --help
# is the plugin's own help, in English, arranged into the sections of a
# manual page (the synopsis and the description from the application help, a
# section for each command with its usage, options and examples, the
# environment and the exit status from the help topics); its --version names
# the page and the version.
#
# MONITORING_PROGRAM is the plugin binary. It runs in an empty configuration
# directory of its own, so nothing of the user's is read or written and no
# locale setting applies.
set -eu
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
plugin() {
  env -i PATH=/usr/bin:/bin CORVANCLOUD_CONFIG_HOME="$home" CORVANCLOUD_COLOR=false LC_ALL=C "$MONITORING_PROGRAM" "$@"
}

# A help text without its first heading, the line under it and the empty
# line after them ("NAME:", "   name - description", "").
body() { sed '1,3d'; }

case "${1:-}" in
--version)
  plugin --version | sed 's/^corvancloud monitoring version /corvancloud-monitoring /'
  ;;
*)
  app="$(plugin help)"
  # The synopsis and the description.
  printf '%s\n' "$app" | sed -n '/^USAGE:/{n;s/^ *\(.*\)/Usage: \1/p;q;}'
  printf '%s\n' "$app" | sed -n '2{s/^ *corvancloud monitoring - //p;q;}'
  echo
  # The commands, without the framework's own "help" and the empty line
  # after the list, and the sentence under them.
  echo '*Commands*'
  printf '%s\n' "$app" | sed -n '/^COMMANDS:/,/^$/{/^COMMANDS:/d;/^   help *$/d;/^ *$/d;p;}'
  echo
  for command in service-instances platform-metrics-receiver "alert list"; do
    echo "*$command*"
    # The description under the section's name, then usage, options, examples.
    # shellcheck disable=SC2086 # "alert list" is two words
    plugin help $command | sed -n '2{s/^ *[^ ]* - //p;}'
    echo
    # shellcheck disable=SC2086
    plugin help $command | body
  done
  # help2man's own sections; a setting's text and default are indented
  # under its variables as a tagged paragraph.
  echo 'Environment:'
  plugin help environment | sed '1d;s/^      /                      /'
  echo '*Exit status*'
  plugin help exit-codes | sed '1d'
  ;;
esac
