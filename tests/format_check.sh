#!/usr/bin/env bash
# format_check.sh -- every C++ source under src/, tests/ and bench/ as .clang-format lays it out
# Usage: format_check.sh <source folder>
set -euo pipefail

source_dir=$1
if ! command -v clang-format >/dev/null; then
    echo "format_check: clang-format is not installed (tools/install-deps test)" >&2
    exit 1
fi
cd "$source_dir"
mapfile -t files < <(find src tests bench -name '*.cpp' -o -name '*.h' | sort)
[ "${#files[@]}" -gt 0 ] || { echo "format_check: no C++ sources under $source_dir" >&2; exit 1; }
echo "$(clang-format --version): ${#files[@]} files"
clang-format --dry-run -Werror "${files[@]}"
