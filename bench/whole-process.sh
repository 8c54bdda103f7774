#!/usr/bin/env bash
# Whole-process timings of reading, writing and listing every NIF and KF file
# of a folder that every given program reads, beside `cat` of the same files
# to /dev/null (page cache warm), in one run: each round times cat and every
# program in every mode one after the other, and the medians over the rounds
# are printed with their ratio to cat.
#
#   bench/whole-process.sh [-n ROUNDS] [-r REPEAT] [-m MODES] FOLDER PROGRAM...
#
# PROGRAM is a build of bench/read_files.cpp (build-bench/bench/read-files);
# give several (other builds of the library) to compare them side by side.
# REPEAT names each file that many times, for longer and steadier timings.
# MODES (default "read write list") picks the measurements.
# Read: the whole process of `read-files read` (ReadModelFile, release).
# Write and list: the time spent inside WriteStream and AsText, which the
# process measures itself, against the same cat time. Peak memory is the
# largest maximum resident set of `read-files read` over the rounds.
set -euo pipefail

rounds=7
repeat=1
modes="read write list"
while getopts "n:r:m:" opt; do
  case $opt in
    n) rounds=$OPTARG ;;
    r) repeat=$OPTARG ;;
    m) modes=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -lt 2 ]; then
  echo "usage: $0 [-n ROUNDS] [-r REPEAT] [-m MODES] FOLDER PROGRAM..." >&2
  exit 2
fi
folder=$1
shift
programs=("$@")
[ -x /usr/bin/time ] || { echo "$0: needs /usr/bin/time (apt-get install time)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

find -L "$folder" -type f \( -iname '*.nif' -o -iname '*.kf' \) | LC_ALL=C sort >"$work/all"
cp "$work/all" "$work/reads"
for p in "${programs[@]}"; do
  "$p" check <"$work/all" 2>"$work/check" >/dev/null || true
  grep '^reads	' "$work/check" | cut -f2 | LC_ALL=C sort >"$work/one"
  LC_ALL=C comm -12 "$work/reads" "$work/one" >"$work/both"
  mv "$work/both" "$work/reads"
done
: >"$work/list"
for ((i = 0; i < repeat; i++)); do cat "$work/reads" >>"$work/list"; done
files=$(wc -l <"$work/reads")
bytes=$(tr '\n' '\0' <"$work/reads" | xargs -0 cat | wc -c)
bytes=$((bytes * repeat))
echo "files: $files of $(wc -l <"$work/all") read by every program, $bytes bytes per pass (x$repeat)"

now() { date +%s%N; }
loadBytes() { tr '\n' '\0' <"$work/list" | xargs -0 cat >/dev/null; }
loadBytes

# One line per measurement: name, seconds.
results=$work/results
: >"$results"
for ((r = 0; r < rounds; r++)); do
  s=$(now); loadBytes; e=$(now)
  echo "cat $(((e - s) / 1000))" >>"$results"
  for i in "${!programs[@]}"; do
    p=${programs[$i]}
    if [[ " $modes " == *" read "* ]]; then
      s=$(now)
      /usr/bin/time -f "%M" -o "$work/rss" "$p" read <"$work/list" >/dev/null 2>"$work/err"
      e=$(now)
      echo "read$i $(((e - s) / 1000))" >>"$results"
      echo "rss$i $(cat "$work/rss")" >>"$results"
    fi
    for mode in write list; do
      [[ " $modes " == *" $mode "* ]] || continue
      "$p" $mode <"$work/list" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
      # The process's own summary: "... read S write|list S ..."
      awk -v m=$mode '{ for (k = 1; k < NF; k++) if ($k == m "-s") printf "%s %d\n", m, $(k + 1) * 1e6 }' \
        "$work/err" | sed "s/^$mode /$mode$i /" >>"$results"
    done
  done
done

median() { grep "^$1 " "$results" | awk '{print $2}' | sort -n | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
largest() { grep "^$1 " "$results" | awk '{print $2}' | sort -n | tail -n 1; }
cat_us=$(median cat)
mbs() { awk -v b="$bytes" -v us="$1" 'BEGIN { printf "%.0f", b / us }'; }
ratio() { awk -v a="$1" -v b="$cat_us" 'BEGIN { printf "%.2f", a / b }'; }
echo "medians of $rounds rounds"
printf '%-40s %10s %8s %8s\n' "" "ms" "MB/s" "x cat"
printf '%-40s %10.1f %8s %8s\n' "cat" "$(awk -v u="$cat_us" 'BEGIN{print u / 1000}')" "$(mbs "$cat_us")" "1.00"
for i in "${!programs[@]}"; do
  echo "${programs[$i]}"
  for m in $modes; do
    us=$(median $m$i)
    case $m in
      read) label="read (whole process)" ;;
      write) label="WriteStream (in process)" ;;
      list) label="AsText (in process)" ;;
    esac
    printf '  %-38s %10.1f %8s %8s\n' "$label" "$(awk -v u="$us" 'BEGIN{print u / 1000}')" \
      "$(mbs "$us")" "$(ratio "$us")"
  done
  if [[ " $modes " == *" read "* ]]; then echo "  peak memory of read: $(largest rss$i) KB"; fi
done
