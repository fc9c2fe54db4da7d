#!/usr/bin/env bash
# The include check: the rules of docs/layers.md over every file of src/.
#
#   - A folder includes its own headers and those of the folders below it:
#     main -> driver -> frame -> console, files -> core -> machine. console/
#     and files/ do not include each other. Only the process entry (main.cpp,
#     command_line.*) includes the headers at the top of src/.
#   - Only machine/ includes the POSIX and system headers; the process entry
#     may include getopt.h.
#   - Inside machine/, a room (a folder of machine/) includes the top
#     interfaces, its own files, and of another room only its main header,
#     machine/ROOM/ROOM.h. Outside machine/, nothing includes a room.
#
# Usage: include_check.sh [SOURCE_DIR]; prints each include that breaks a
# rule and exits 1 if there is one.
set -u
root=${1:-$(dirname "$0")/..}
src="$root/src"
[[ -d $src ]] || { echo "include_check: no $src" >&2; exit 2; }

rank() {
  case $1 in
    "") echo 6 ;;  # the process entry: main.cpp, command_line.*
    driver) echo 5 ;;
    frame) echo 4 ;;
    console | files) echo 3 ;;
    core) echo 2 ;;
    machine) echo 1 ;;
    *) echo 0 ;;
  esac
}

reserved='^(unistd|termios|dirent|fcntl|signal|poll|pty|pthread|spawn|pwd|grp|glob|fnmatch|dlfcn|getopt|wait)\.h$|^(sys|linux|asm|bits)/'
entry_allows='^getopt\.h$'

failures=0
files=0
fail() {
  echo "$1:$2: #include $3: $4"
  failures=$((failures + 1))
}

while IFS= read -r -d '' path; do
  files=$((files + 1))
  file=${path#"$src"/}
  folder=""
  [[ $file == */* ]] && folder=${file%%/*}
  room=""
  if [[ $folder == machine && $file == machine/*/* ]]; then
    room=${file#machine/}
    room=${room%%/*}
  fi
  own=$(rank "$folder")
  if [[ $own == 0 ]]; then
    fail "src/$file" 1 "-" "the folder $folder has no place in the layer order"
    continue
  fi
  line=0
  while IFS= read -r text; do
    line=$((line + 1))
    [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*([\<\"])([^\>\"]+) ]] || continue
    kind=${BASH_REMATCH[1]}
    header=${BASH_REMATCH[2]}
    shown="$kind$header$([[ $kind == '<' ]] && echo '>' || echo '"')"
    if [[ $kind == '<' ]]; then
      [[ $folder == machine ]] && continue
      [[ $header =~ $reserved ]] || continue
      [[ -z $folder && $header =~ $entry_allows ]] && continue
      fail "src/$file" "$line" "$shown" "only machine/ includes the system's headers"
      continue
    fi
    if [[ $header != */* ]]; then
      [[ -z $folder ]] && continue
      fail "src/$file" "$line" "$shown" "only the process entry includes the top of src/"
      continue
    fi
    target=${header%%/*}
    theirs=$(rank "$target")
    if [[ $target != "$folder" ]] && ((theirs == 0 || theirs >= own)); then
      fail "src/$file" "$line" "$shown" "$target/ is not below ${folder:-the process entry}"
      continue
    fi
    [[ $target == machine && $header == machine/*/* ]] || continue
    their_room=${header#machine/}
    their_room=${their_room%%/*}
    if [[ $folder != machine ]]; then
      fail "src/$file" "$line" "$shown" "outside machine/ only the top interfaces are seen"
    elif [[ $their_room != "$room" && $header != "machine/$their_room/$their_room.h" ]]; then
      fail "src/$file" "$line" "$shown" "of the room $their_room/ only $their_room.h is seen from outside it"
    fi
  done <"$path"
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.h.in' \) -print0 | sort -z)

if ((files == 0)); then
  echo "include_check: no sources under $src" >&2
  exit 2
fi
if ((failures > 0)); then
  echo "include_check: $failures include(s) break the layer rules" >&2
  exit 1
fi
echo "include_check: $files files, includes go one way"
