#!/bin/sh
# Runs a test on the current X display under the openbox window manager: starts openbox, waits until it
# has taken the screen, runs the test, stops openbox and answers
# with the test's exit code.
# Started by xvfb-run, so DISPLAY names a fresh X server of the test's own.
#
# usage: run-with-wm.sh <test executable> [arguments...]
set -u

if [ -z "${DISPLAY:-}" ]; then
  echo "run-with-wm: no DISPLAY" >&2
  exit 2
fi

# Its settings and cache stay out of the user's home.
wmhome=$(mktemp -d "${TMPDIR:-/tmp}/ov-wm.XXXXXX") || exit 2
XDG_CONFIG_HOME="$wmhome" XDG_CACHE_HOME="$wmhome" openbox --sm-disable >"$wmhome/openbox.log" 2>&1 &
wm=$!

stop_wm() {
  kill "$wm" 2>/dev/null
  wait "$wm" 2>/dev/null
  rm -rf "$wmhome"
}

# openbox announces itself on the root window once it manages the screen. Polled until then, bounded by a
# limit far above any real start (60 s).
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  if ! kill -0 "$wm" 2>/dev/null; then
    echo "run-with-wm: openbox exited before it took the screen:" >&2
    cat "$wmhome/openbox.log" >&2
    rm -rf "$wmhome"
    exit 2
  fi
  tries=$((tries + 1))
  if [ "$tries" -ge 600 ]; then
    echo "run-with-wm: openbox did not take the screen within 60 s" >&2
    stop_wm
    exit 2
  fi
  sleep 0.1
done

"$@"
rc=$?
stop_wm
exit "$rc"
