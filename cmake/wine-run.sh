#!/bin/sh
# Runs a Windows program under wine: wine-run.sh PREFIX PROGRAM [ARGS...].
# The wine prefix is the build's own, made on the first run, so nothing of
# the user's wine setup is touched. Making the prefix and starting the wine
# server and the session's own processes happen here, one caller at a time
# and apart from the program's output: processes that the program started
# would hold the caller's output open until they end (ctest would wait for
# them), and a session per program is slow, so the server stays a minute
# after the last program ends.
prefix=$1
shift
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$(dirname "$prefix")"
flock -o "$prefix.lock" sh -c '
  [ -f "$WINEPREFIX/system.reg" ] || wine wineboot -i
  if wineserver -p60; then wine wineboot; fi' </dev/null >/dev/null 2>&1
exec wine "$@"
