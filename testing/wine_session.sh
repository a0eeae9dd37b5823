#!/bin/sh
# Usage: wine_session.sh start|stop STATE_DIRECTORY
#
# Keeps one wine process running from the first to the last run of fwver.exe
# by the Windows end-to-end suite (the ctest fixture of cmake/tests.cmake).
# Debian starts the wineserver with -p0: it shuts down as soon as its last
# process ends, and the suite's runs, many and short, would have it shut down
# and start again many times a run. A wine started meanwhile waits until the
# old server has gone and a new one has started its services again; the run
# whose wine starts the server has its standard error held open by it, and
# waits until the server ends; and a process that the server still runs
# when it ends is ended with it: exit code 1, nothing on standard error,
# which would look like a failure of fwver. While the session's process
# runs, the server stays up.
#
# The session's process is cmd.exe running find.exe on a pipe that a `sleep`
# holds open: stop ends the `sleep` (by its process id), find.exe reads the
# end of its input, and both end. Nothing outlives an hour.
set -eu
action=$1
state=$2
export WINEDEBUG=-all,err+virtual

# Ends the session that `state` records, if there is one.
stop() {
  if [ -f "$state/writer.pid" ]; then
    kill "$(cat "$state/writer.pid")" 2>/dev/null || true
    rm -f "$state/writer.pid"
  fi
  if [ -f "$state/wine.pid" ]; then
    wine=$(cat "$state/wine.pid")
    rm -f "$state/wine.pid"
    i=0
    while kill -0 "$wine" 2>/dev/null && [ $i -lt 100 ]; do
      sleep 0.1
      i=$((i + 1))
    done
  fi
}

# Starts the session's process and waits until cmd.exe runs; false when
# wine ends first, as it may when it fails to start a process.
start_once() {
  rm -f "$state/out" "$state/err"
  # Standard streams go to files: a wineserver that this wine starts keeps
  # them, and must not hold those of the test.
  wine cmd /c "echo ready& find x" <"$state/hold" >"$state/out" 2>"$state/err" &
  echo $! >"$state/wine.pid"
  i=0
  until grep -q ready "$state/out" 2>/dev/null; do
    kill -0 "$(cat "$state/wine.pid")" 2>/dev/null && [ $i -lt 600 ] || return 1
    sleep 0.1
    i=$((i + 1))
  done
}

case $action in
  start)
    # A session that an interrupted run left behind ends first.
    stop
    rm -rf "$state"
    mkdir -p "$state"
    mkfifo "$state/hold"
    sleep 3600 >"$state/hold" </dev/null 2>/dev/null &
    echo $! >"$state/writer.pid"
    for attempt in 1 2 3; do
      if start_once; then
        echo "wine session: process $(cat "$state/wine.pid")"
        exit 0
      fi
      echo "wine session: attempt $attempt: wine did not start cmd.exe:" >&2
      cat "$state/err" >&2
    done
    stop
    exit 1
    ;;
  stop)
    if [ -f "$state/wine.pid" ] && ! kill -0 "$(cat "$state/wine.pid")" 2>/dev/null; then
      echo "wine session: its process had ended before the suite did:" >&2
      cat "$state/err" >&2
      stop
      exit 1
    fi
    stop
    ;;
  *)
    echo "usage: wine_session.sh start|stop STATE_DIRECTORY" >&2
    exit 2
    ;;
esac
