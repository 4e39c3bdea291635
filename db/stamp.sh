#!/usr/bin/env bash
# The schema files of a db/ folder and their stamp, by the one rule that the build
# (CMakeLists.txt), the set-up (velmar.sh) and the tests (through the build) share: every file
# whose name ends in ".sql" and does not begin with a dot (copies made through a Mac carry
# "._<name>" files beside the real ones), in byte order of the names. The stamp is SHA-256 over
# one line "<SHA-256 of the file>  <file name>" per file, in that order.
#
#   db/stamp.sh files [folder]   the files' paths, one a line
#   db/stamp.sh stamp [folder]   the stamp
#
# The folder is this script's own unless named.
set -euo pipefail

dir=${2:-$(dirname "${BASH_SOURCE[0]}")}

files() {
    local path
    for path in "$dir"/*.sql; do
        if [[ ${path##*/} != .* && -f $path ]]; then printf '%s\n' "$path"; fi
    done | LC_ALL=C sort
}

stamp() {
    local path
    files | while IFS= read -r path; do
        printf '%s  %s\n' "$(sha256sum < "$path" | cut -d' ' -f1)" "${path##*/}"
    done | sha256sum | cut -d' ' -f1
}

case ${1:-} in
    files) files ;;
    stamp) stamp ;;
    *) sed -n '8,9p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2 ;;
esac
