#!/usr/bin/env bash
# Fails when a C++ file of the repository differs from what the committed .clang-format makes of it, and
# names each such file. Build folders and node_modules are not ours.
set -euo pipefail
cd "$(dirname "$0")/.."

files=()
while IFS= read -r -d '' f; do
  files+=("$f")
done < <(git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h' '*.hpp' '*.cc' |
  grep -zv -E '^(node_modules|build[^/]*)/')

flagged=0
for f in "${files[@]}"; do
  [ -f "$f" ] || continue
  if ! clang-format --style=file --dry-run -Werror "$f" >/dev/null 2>&1; then
    echo "not formatted: $f"
    flagged=$((flagged + 1))
  fi
done

if ((flagged)); then
  echo "${flagged} of ${#files[@]} C++ files differ from .clang-format (clang-format -i FILE)" >&2
  exit 1
fi
echo "${#files[@]} C++ files match .clang-format"
