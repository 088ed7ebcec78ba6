#!/bin/sh
# Runs a command on the current X display with a window manager in charge (openbox), as on a
# user's desktop: windows get focus, modal boxes are placed and activated by the manager.
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
i=0
while [ $i -lt 50 ] && ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  sleep 0.1
  i=$((i + 1))
done
"$@"
rc=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit $rc
