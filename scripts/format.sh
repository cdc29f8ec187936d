#!/usr/bin/env bash
# Applies .clang-format to every C++ file of the project; with --check, only reports files
# that are not formatted and fails if there are any.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
mapfile -t files < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h' 2>/dev/null || find viewer textoverlay tests bench -name '*.cpp' -o -name '*.h')
if [ "${1:-}" = "--check" ]; then
    clang-format --dry-run --Werror "${files[@]}"
else
    clang-format -i "${files[@]}"
fi
