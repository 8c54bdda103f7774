#!/usr/bin/env bash
# Imports, through the stand-in host, every NIF file of a corpus that the
# library reads completely (vornik list reads it without an error).
# Each must import with result 1 and print its scene without crashing, and
# the scene must hold a mesh for every shape the file reaches from its roots
# (placement-check --expected-meshes counts them). A hidden node hides
# everything below it: every host node below a hidden one must be hidden,
# and as many meshes as the file hides (placement-check --hidden-meshes).
# In a sanitizer build any report of AddressSanitizer, LeakSanitizer or
# UBSan fails the file, whatever the exit status says (UBSan goes on after
# its report unless told to halt, and a crash in the listing must not pass
# as a file the library does not read).
#
#   tests/plugin/host-corpus-check.sh BUILD_DIR CORPUS_DIR
set -uo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 BUILD_DIR CORPUS_DIR" >&2
  exit 2
fi
build=$1
corpus=$2
host="$build/tools/velgrath-host"
check="$build/tools/vornik"
shapes="$build/tools/placement-check"
for program in "$host" "$check" "$shapes"; do
  if [ ! -x "$program" ]; then
    echo "host-corpus-check: $program is not built" >&2
    exit 2
  fi
done
if [ ! -d "$corpus" ]; then
  echo "host-corpus-check: no corpus folder $corpus" >&2
  exit 2
fi

# An empty configuration folder: every setting takes its default.
config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT

sanitizer='ERROR: [A-Za-z]+Sanitizer|SUMMARY: [A-Za-z]+Sanitizer|runtime error: '
# The sanitizer runtime of GCC 12 misreads where glibc 2.36 puts the
# thread-local block of a module loaded with dlopen (here Velgrath.dli's),
# and LeakSanitizer then crashes in its own scan ("Tracer caught signal 11")
# on files whose import touches that block. Without the runtime's tracking
# of such blocks their contents are not scanned for pointers, which could
# only add reports, never hide one.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}intercept_tls_get_addr=0"

imported=0
skipped=0
failed=0
fail() { # MESSAGE
  failed=$((failed + 1))
  echo "FAIL   $1"
}
# Counts FILE as failed and shows the report when OUTPUT holds one.
sanitizer_report() { # FILE WHEN OUTPUT
  grep -qE "$sanitizer" <<<"$3" || return 1
  failed=$((failed + 1))
  echo "FAIL   $1 (sanitizer report $2)"
  grep -m 3 -E "$sanitizer" <<<"$3" | sed 's/^/         /'
}
# The quoted name of the first host node of a scene dump that is shown
# below a hidden node; nothing when there is none. Two spaces
# of indentation make one level of the tree.
shown_below_hidden() {
  awk '
    /^ *node "/ {
      depth = (match($0, /[^ ]/) - 1) / 2
      hidden = $0 ~ / hidden=1 pos=/
      if (!hidden && depth > 0 && above[depth - 1]) {
        match($0, /"([^"\\]|\\.)*"/)
        print substr($0, RSTART, RLENGTH)
        exit
      }
      above[depth] = hidden || (depth > 0 && above[depth - 1])
    }'
}

while IFS= read -r -d '' file; do
  errors=$("$check" list "$file" 2>&1 >/dev/null)
  status=$?
  sanitizer_report "$file" "while listing" "$errors" && continue
  if [ "$status" -ne 0 ]; then
    skipped=$((skipped + 1))
    continue
  fi
  output=$(timeout 300 "$host" --plugcfg "$config" "$file" 2>&1)
  status=$?
  sanitizer_report "$file" "while importing, status $status" "$output" && continue
  # Status 0 is result 1; a crash shows as a status above 128.
  if [ "$status" -ne 0 ] || ! grep -qx 'result: 1' <<<"$output"; then
    failed=$((failed + 1))
    echo "FAIL   $file (status $status)"
    grep -m 3 -E '^(result|velgrath-host):' <<<"$output" | sed 's/^/         /'
    continue
  fi
  expected=$("$shapes" --expected-meshes "$file" 2>&1)
  meshes=$(grep -cE '^ *node ".*" mesh verts=[0-9]+ ' <<<"$output")
  if [ "$meshes" != "$expected" ]; then
    fail "$file: the scene holds $meshes meshes for $expected shapes"
    continue
  fi
  shown=$(shown_below_hidden <<<"$output")
  if [ -n "$shown" ]; then
    fail "$file: $shown is shown below a hidden node"
    continue
  fi
  expected=$("$shapes" --hidden-meshes "$file" 2>&1)
  meshes=$(grep -cE '^ *node ".*" mesh verts=[0-9]+ .* hidden=1 pos=' <<<"$output")
  if [ "$meshes" != "$expected" ]; then
    fail "$file: the scene hides $meshes meshes where the file hides $expected"
    continue
  fi
  imported=$((imported + 1))
done < <(find "$corpus" -type f -iname '*.nif' -print0 | sort -z)

echo "host corpus: $imported imported, $failed failed, $skipped not read by the library"
[ "$failed" -eq 0 ]
