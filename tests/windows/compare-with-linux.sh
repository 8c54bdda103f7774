#!/usr/bin/env bash
# Checks of the 32-bit Windows build against the Linux build, each with a
# one-line summary:
#   - Velgrath.dli exports exactly LibDescription, LibNumberClasses,
#     LibClassDesc and LibVersion, with the ordinals 1 to 4;
#   - the corpus check built for Windows (and its x87 form) prints, under
#     wine, what the Linux one prints (paths aside);
#   - velgrath-host.exe imports every NIF file of the corpus with the result
#     and the scene that the Linux velgrath-host gives (the file's own path
#     aside).
#
#   tests/windows/compare-with-linux.sh LINUX_BUILD WINDOWS_BUILD [CORPUS_DIR]
#
# Without a corpus folder only the exports are checked.
set -uo pipefail

if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "usage: $0 LINUX_BUILD WINDOWS_BUILD [CORPUS_DIR]" >&2
  exit 2
fi
linux=$1
windows=$2
corpus=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
wine_run="$here/../../cmake/wine-run.sh"
prefix="$(cd "$windows" && pwd)/wine"
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
status=0

# --- Exports of the plug-in module.
dli="$windows/bin/Velgrath.dli"
if ! table=$(i686-w64-mingw32-objdump -p "$dli" 2>&1); then
  echo "windows exports: cannot read $dli: $table"
  exit 2
fi
exports=$(awk '
  /^Ordinal Base/ { base = $NF }
  /^Export Address Table -- / { eat = 1; next }
  eat && /^\t\[/ { addresses++ }
  eat && /^$/ { eat = 0 }
  /^\[Ordinal\/Name Pointer\] Table/ { names = 1; next }
  names && /^\t\[/ { gsub(/[][]/, " "); printf "%d %s\n", $1 + base, $2 }
  names && /^$/ { names = 0 }
  END { printf "addresses %d\n", addresses }' <<<"$table" | sort -n)
expected=$'1 LibDescription\n2 LibNumberClasses\n3 LibClassDesc\n4 LibVersion\naddresses 4'
if [ "$exports" = "$(sort -n <<<"$expected")" ]; then
  echo "windows exports: LibDescription 1, LibNumberClasses 2, LibClassDesc 3, LibVersion 4, nothing else"
else
  echo "windows exports: FAIL, $dli exports:"
  sed 's/^/         /' <<<"$exports"
  status=1
fi

if [ -z "$corpus" ]; then exit $status; fi
if [ ! -d "$corpus" ]; then
  echo "compare-with-linux: no corpus folder $corpus" >&2
  exit 2
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Windows output as Linux writes it: line ends, and for the paths that the
# corpus check prints, their separators.
lines() { sed 's/\r$//'; }
paths() { sed 's/\r$//; s#\\#/#g'; }

# --- The corpus check, as built for Windows.
"$linux/tests/corpus-check" "$corpus" >"$scratch/linux.txt" 2>&1
for program in corpus-check corpus-check-x87; do
  "$wine_run" "$prefix" "$windows/bin/$program.exe" "$corpus" 2>&1 | paths >"$scratch/$program.txt"
  if cmp -s "$scratch/linux.txt" "$scratch/$program.txt"; then
    echo "windows $program: as on Linux ($(grep '^corpus:' "$scratch/linux.txt"))"
  else
    echo "windows $program: FAIL, differs from Linux:"
    diff "$scratch/linux.txt" "$scratch/$program.txt" | head -20 | sed 's/^/         /'
    status=1
  fi
done

# --- The stand-in host over every NIF file, with an empty configuration
# folder: every setting takes its default. The files run in parallel, one
# process each, as the host loads one plug-in per process.
mkdir -p "$scratch/config" "$scratch/linux" "$scratch/windows"
find "$corpus" -type f -iname '*.nif' -print0 | sort -z >"$scratch/files"
count=$(tr -cd '\0' <"$scratch/files" | wc -c)
export scratch linux windows prefix wine_run
run() {
  local index=$1 file=$2
  "$linux/tools/velgrath-host" --plugcfg "$scratch/config" "$file" >"$scratch/linux/$index" 2>&1
  echo "status: $?" >>"$scratch/linux/$index"
  "$wine_run" "$prefix" "$windows/bin/velgrath-host.exe" --plugcfg "$scratch/config" "$file" \
    >"$scratch/windows/$index" 2>&1
  echo "status: $?" >>"$scratch/windows/$index"
}
export -f run
tr '\0' '\n' <"$scratch/files" | nl -ba -w1 -s$'\t' |
  xargs -P "$jobs" -d '\n' -n 1 bash -c 'run "${1%%	*}" "${1#*	}"' _
same=0
differ=0
while IFS=$'\t' read -r index file; do
  # The library prints the file's own path, which has a form per platform.
  if cmp -s <(grep -v '^File name:' "$scratch/linux/$index") \
            <(lines <"$scratch/windows/$index" | grep -v '^File name:'); then
    same=$((same + 1))
  else
    differ=$((differ + 1))
    if [ "$differ" -le 5 ]; then
      echo "DIFF   $file"
      diff <(grep -v '^File name:' "$scratch/linux/$index") \
           <(lines <"$scratch/windows/$index" | grep -v '^File name:') | head -6 | sed 's/^/         /'
    fi
  fi
done < <(tr '\0' '\n' <"$scratch/files" | nl -ba -w1 -s$'\t')
results=$(cat "$scratch"/linux/* | grep '^result:' | sort | uniq -c | awk '{printf "%s%s with result %s", sep, $1, $3; sep=", "}')
echo "windows host corpus: $same of $count files with the result and scene of Linux, $differ differ ($results)"
[ "$differ" -eq 0 ] || status=1

# --- The host's controls in their Windows forms (the Biped module's DLL, the
# registry test hive, the dialog's answer through the rerouted imports), on
# two skeleton files of the corpus that import: the model and the skeleton
# file its settings name. Paths are given on drive Z:, which is the root
# folder on both. Each control must change the scene, and as on Linux.
skeletons=()
while IFS=$'\t' read -r index file; do
  if grep -q Bip01 "$file" && grep -qx 'result: 1' "$scratch/linux/$index"; then
    skeletons+=("$file")
  fi
  [ ${#skeletons[@]} -eq 2 ] && break
done < <(tr '\0' '\n' <"$scratch/files" | nl -ba -w1 -s$'\t')
if [ ${#skeletons[@]} -lt 2 ]; then
  echo "windows host controls: FAIL, fewer than two skeleton files import"
  exit 1
fi
zpath() { local p; p=$(cd "$(dirname "$1")" && pwd)/$(basename "$1"); echo "Z:${p//\//\\}"; }
model=${skeletons[0]}
rig=$(zpath "${skeletons[1]}")
mkdir -p "$scratch/cfg-biped" "$scratch/cfg-registry" "$scratch/cfg-dialog"
printf '[Velgrath]\nUseBiped=1\n' >"$scratch/cfg-biped/Corvanne.ini"
printf '[System]\nKnownApplications=Game\n[Game]\nUseSkeleton=1\nSkeleton=[HKLM\\Software\\Game]Rig\n' \
  >"$scratch/cfg-dialog/Corvanne.ini"
{ cat "$scratch/cfg-dialog/Corvanne.ini"; printf '[BipedImport]\nBrowseForSkeleton=0\n'; } \
  >"$scratch/cfg-registry/Corvanne.ini"
printf 'REGEDIT4\n[HKEY_LOCAL_MACHINE\\Software\\Game]\n"Rig"="%s"\n' "${rig//\\/\\\\}" >"$scratch/game.reg"
host_both() {
  local name=$1
  shift
  "$linux/tools/velgrath-host" "$@" >"$scratch/$name.linux" 2>&1
  echo "status: $?" >>"$scratch/$name.linux"
  "$wine_run" "$prefix" "$windows/bin/velgrath-host.exe" "$@" 2>&1 | lines >"$scratch/$name.windows"
  echo "status: ${PIPESTATUS[0]}" >>"$scratch/$name.windows"
  grep -v '^File name:' "$scratch/$name.linux" >"$scratch/$name"
}
host_both plain --plugcfg "$scratch/cfg-biped" "$model"
host_both biped --plugcfg "$scratch/cfg-biped" --biped "$model"
host_both unset --plugcfg "$scratch/cfg-registry" "$model"
host_both registry --plugcfg "$scratch/cfg-registry" --registry "$scratch/game.reg" "$model"
host_both cancel --plugcfg "$scratch/cfg-dialog" --skeleton-dialog cancel "$model"
host_both answer --plugcfg "$scratch/cfg-dialog" --skeleton-dialog "$rig" "$model"
controls=0
for pair in plain:biped unset:registry cancel:answer; do
  without=${pair%%:*}
  with=${pair#*:}
  for name in "$without" "$with"; do
    if ! cmp -s "$scratch/$name" <(grep -v '^File name:' "$scratch/$name.windows"); then
      echo "windows host controls: FAIL, $name differs from Linux:"
      diff "$scratch/$name" <(grep -v '^File name:' "$scratch/$name.windows") | head -6 | sed 's/^/         /'
      status=1
    fi
  done
  if cmp -s "$scratch/$without" "$scratch/$with"; then
    echo "windows host controls: FAIL, $with changes nothing in the scene"
    status=1
  else
    controls=$((controls + 1))
  fi
done
echo "windows host controls: $controls of 3 (Biped module, registry file, dialog answer) as on Linux"
exit $status
