#!/usr/bin/env bash
# Applies .clang-format to every C++ file of the project; with --check, only reports files
# that are not formatted and fails if there are any. Installs clang-format if it is missing.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib/common.sh"
cd "$TORAVEL_ROOT"
command -v clang-format >/dev/null || ensure_packages clang-format
mapfile -t files < <(git ls-files --cached --others --exclude-standard '*.cpp' '*.h' 2>/dev/null || find viewer textoverlay tests bench examples -name '*.cpp' -o -name '*.h')
if [ "${1:-}" = "--check" ]; then
    clang-format --dry-run --Werror "${files[@]}"
else
    clang-format -i "${files[@]}"
fi
