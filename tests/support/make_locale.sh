#!/bin/sh
# make_locale.sh <name> <folder>
#   Makes a UTF-8 locale such as tr_TR.UTF-8 usable by a test without
#   touching the system's own locales: when the system lacks it, compiles it
#   with localedef into <folder>/<name> (once; later calls reuse it) and
#   prints <folder>, which the test then gives as LOCPATH. Prints nothing when
#   the system's own locale serves. Exits with 77 and the reason on standard
#   error where the locale cannot be made (no localedef, no locale sources).
name=$1
folder=$2
if [ -z "$name" ] || [ -z "$folder" ]; then
  echo "usage: make_locale.sh <name> <folder>" >&2
  exit 2
fi
works() {
  [ "$(LOCPATH="$1" LC_ALL="$name" locale charmap 2>/dev/null)" = "UTF-8" ] &&
    [ -z "$(LOCPATH="$1" LC_ALL="$name" locale 2>&1 >/dev/null)" ]
}
if works ""; then
  exit 0
fi
if [ -d "$folder/$name" ] && works "$folder"; then
  echo "$folder"
  exit 0
fi
if ! command -v localedef >/dev/null 2>&1; then
  echo "$name is not installed and localedef is missing (Debian: the locales package)" >&2
  exit 77
fi
mkdir -p "$folder" || exit 77
# Made beside its place and moved there whole, so tests making it at the same
# time never read a half-written one.
scratch=$(mktemp -d "$folder/.making.XXXXXX") || exit 77
mkdir "$scratch/$name"
localedef -i "${name%%.*}" -f "${name#*.}" "$scratch/$name" >"$scratch/output" 2>&1
# localedef may warn and still write the locale whole; the check below judges.
[ -f "$scratch/$name/LC_CTYPE" ] && mv -T "$scratch/$name" "$folder/$name" 2>/dev/null
made=$(cat "$scratch/output")
rm -rf "$scratch"
if works "$folder"; then
  echo "$folder"
  exit 0
fi
echo "$name could not be made with localedef: $made" >&2
exit 77
