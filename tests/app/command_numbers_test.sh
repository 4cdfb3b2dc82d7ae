#!/usr/bin/env bash
# The main window's command ids are written as numbers in one place only: the
# names header (gui/CommandIds.h, outside the folders searched here). The
# command table and everything else in the window folders and the program
# tests name a command, so that a wrong number cannot pass for a right one. Numbers of the same shape that are no
# command ids are listed in `allowed` with what they are.
#
# Usage: command_numbers_test.sh SOURCE_DIR
set -euo pipefail

cd "$1"
pattern='\b(19[0-9]{2}|12[3-4][0-9]{2})\b'
folders=(app workspace viewer compare results export tests/program)
# file:regex of a line that may hold such a number, and why.
allowed=(
  'export/SpotsXml.cpp:tm_year \+ 1900'  # struct tm counts years from 1900
)

status=0
while IFS= read -r hit; do
  file=${hit%%:*}
  text=${hit#*:*:}
  ok=0
  for rule in "${allowed[@]}"; do
    if [ "$file" = "${rule%%:*}" ] && [[ $text =~ ${rule#*:} ]]; then
      ok=1
      break
    fi
  done
  if [ $ok = 0 ]; then
    echo "bare command number: $hit"
    status=1
  fi
done < <(grep -rnE "$pattern" "${folders[@]}" || true)

if [ $status = 0 ]; then
  echo "no bare command number in ${folders[*]}"
fi
exit $status
