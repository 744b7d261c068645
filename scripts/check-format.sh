#!/usr/bin/env bash
# Checks that C and C++ files are formatted as the repository's .clang-format says, with the
# clang-format Debian installs (the one CI has): nothing is changed, each difference is printed.
#
#   scripts/check-format.sh FILE...   those files
#   scripts/check-format.sh           the C and C++ files changed since the branch left the main one
#                                     (the merge-base with KX_MAIN_BRANCH, main by default), and
#                                     those not yet committed
#   scripts/check-format.sh --all     every C and C++ file of the tree
#
# Exit status: 0 when every file is formatted, 1 when one is not, 2 when clang-format is missing.
set -uo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang-format >/dev/null 2>&1; then
  echo "check-format: clang-format is not installed (apt-get install clang-format)" >&2
  exit 2
fi

# The files of C and C++, NUL-separated.
sources() { grep -z -E '\.(c|cc|cpp|h|hpp)$' || true; }

files=()
if [ "${1:-}" = "--all" ]; then
  mapfile -d '' files < <(git ls-files -z | sources)
elif [ $# -gt 0 ]; then
  files=("$@")
else
  main=${KX_MAIN_BRANCH:-main}
  if ! base=$(git merge-base HEAD "$main" 2>/dev/null); then
    echo "check-format: no merge-base with $main (KX_MAIN_BRANCH names the main branch; --all checks the tree)" >&2
    exit 2
  fi
  mapfile -d '' files < <({ git diff -z --name-only --diff-filter=ACMR "$base"; git ls-files -z --others --exclude-standard; } |
    sources | sort -z -u)
fi
# Files that are gone since are not checked.
present=()
for f in "${files[@]}"; do [ -f "$f" ] && present+=("$f"); done
if [ ${#present[@]} -eq 0 ]; then
  echo "check-format: no C or C++ file to check"
  exit 0
fi

out=$(clang-format --dry-run -Werror "${present[@]}" 2>&1)
if [ -n "$out" ]; then
  printf '%s\n' "$out"
  bad=$(printf '%s\n' "$out" | grep -E -o '^[^:]+:[0-9]+:[0-9]+: error' | cut -d: -f1 | sort -u)
  echo "check-format: $(printf '%s\n' "$bad" | grep -c .) of ${#present[@]} files are not formatted" \
    "(clang-format -i FILE... formats them):"
  printf '  %s\n' $bad
  exit 1
fi
echo "check-format: ${#present[@]} files formatted ($(clang-format --version))"
