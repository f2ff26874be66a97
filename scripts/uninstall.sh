#!/usr/bin/env bash
# Removes what one `cmake --install` of a build tree put in place, as its install_manifest.txt
# lists it: those files and links and nothing else, then the program's own folders once empty.
#   scripts/uninstall.sh [build/release/install_manifest.txt]
set -euo pipefail

manifest="${1:-build/release/install_manifest.txt}"
if [ ! -f "$manifest" ]; then
  echo "uninstall: $manifest is missing: nothing was installed from that build tree" >&2
  exit 1
fi

removed=0
declare -A own_folders=()
while IFS= read -r file || [ -n "$file" ]; do
  [ -n "$file" ] || continue
  # A folder in the list is left alone: only what the install copied goes.
  if [ -L "$file" ] || [ -f "$file" ]; then
    rm -f -- "$file"
    removed=$((removed + 1))
    folder=$(dirname -- "$file")
    if [ "$(basename -- "$folder")" = vantelo ]; then own_folders["$folder"]=1; fi
  fi
done <"$manifest"
for folder in "${!own_folders[@]}"; do
  rmdir -- "$folder" 2>/dev/null || true
done
echo "Removed $removed installed files listed in $manifest"
