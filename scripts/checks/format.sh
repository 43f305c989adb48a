#!/bin/sh
# Fails when a C++ source of the project is not formatted with .clang-format.
set -eu
cd "$(dirname "$0")/../.."
files=$(git ls-files '*.cpp' '*.h')
if ! clang-format --dry-run --Werror $files; then
  echo "format: run clang-format -i on the files above"
  exit 1
fi
echo "format: all $(echo "$files" | wc -w) sources formatted"
