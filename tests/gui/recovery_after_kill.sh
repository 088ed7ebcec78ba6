#!/bin/sh
# Autosave and recovery as a user meets them, through the X server: the program is killed with
# SIGKILL while its document is modified, started again, and the question that follows is
# answered with real key presses.
#   xvfb-run -a -s "-noreset" tests/gui/recovery_after_kill.sh BUILD_DIR SOURCE_DIR
# (-noreset: the program is started again after a kill, and must not meet a resetting server)
set -eu
build=$1
src=$2
work=$(mktemp -d)
trap 'kill -9 $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
export XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
conf="$XDG_CONFIG_HOME/Tarvio Darudu Application"
mkdir -p "$conf"
printf '[Settings]\nAutosaveSeconds=1\n\n[TarvioMotion]\nLanguage=English\n' >"$conf/Tarvio Darudu.conf"
folder="$XDG_STATE_HOME/tarvio-darudu"
fail() { echo "FAIL: $*" >&2; exit 1; }

# Waits up to 90 s (a loaded machine starts the program slowly) for a condition (a shell command).
wait_for() {
    i=0
    while ! eval "$1"; do
        i=$((i + 1))
        [ $i -le 900 ] || fail "timed out waiting for: $1"
        sleep 0.1
    done
}
# True when the condition holds within $2 tenths of a second.
holds_within() {
    i=0
    while ! eval "$1"; do
        i=$((i + 1))
        [ $i -le "$2" ] || return 1
        sleep 0.1
    done
}
# The id of the first visible window named exactly $1.
window_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1; }
press() {
    id=$(window_named "Tarvio Darudu")
    xdotool windowfocus --sync "$id"
    xdotool key --clearmodifiers "$1"
}
models() { "$build/darudu-cli" info "$1" | grep -o '"name":"[^"]*","parentIndex"' | wc -l; }

# 1. A model merged into the new document makes it modified: within a second or two its state
#    is in this process's recovery file, and the model file itself is untouched.
cp "$src/examples/arm.mqo" "$work/arm.mqo"
before=$(md5sum <"$work/arm.mqo")
"$build/Darudu" "$work/arm.mqo" >/dev/null 2>&1 &
first=$!
wait_for "[ -s '$folder/recovery-$first.trm' ]"
sleep 0.5
[ "$(models "$folder/recovery-$first.trm")" -eq 4 ] || fail "the recovery file holds the four parts"
[ "$(md5sum <"$work/arm.mqo")" = "$before" ] || fail "the user's own file was written"
kill -9 "$first"
wait "$first" 2>/dev/null || true

# 2. The next start asks; Return takes the default answer, Yes: the work comes back as the
#    modified document under its old name, and the recovery file is now the new process's.
"$build/Darudu" >/dev/null 2>&1 &
second=$!
wait_for '[ -n "$(window_named "Tarvio Darudu")" ]'
press Return
wait_for "[ ! -e '$folder/recovery-$first.trm' ]"
wait_for "[ -s '$folder/recovery-$second.trm' ]"
[ "$(models "$folder/recovery-$second.trm")" -eq 4 ] || fail "the recovered document holds the four parts"
wait_for 'xdotool search --name "arm.mqo" >/dev/null 2>&1'
kill -9 "$second"
wait "$second" 2>/dev/null || true

# 3. Declined (Alt+N): the file is deleted and an unmodified document writes none.
"$build/Darudu" >/dev/null 2>&1 &
third=$!
wait_for '[ -n "$(window_named "Tarvio Darudu")" ]'
press alt+n
wait_for "[ ! -e '$folder/recovery-$second.trm' ]"
sleep 1.5
[ ! -e "$folder/recovery-$third.trm" ] || fail "an unmodified document left a recovery file"

# 4. A clean exit (File > Exit from the keyboard) of a modified document, its save declined,
#    removes its recovery file.
kill -9 "$third"
wait "$third" 2>/dev/null || true
"$build/Darudu" "$work/arm.mqo" >/dev/null 2>&1 &
fourth=$!
wait_for "[ -s '$folder/recovery-$fourth.trm' ]"
main=$(xdotool search --onlyvisible --name "arm.mqo" | head -n1)
# The menu may open late on a busy machine; a key that missed it is harmless, so try again.
tries=0
until holds_within '[ -n "$(window_named "Tarvio Darudu")" ]' 50; do
    tries=$((tries + 1))
    [ $tries -le 10 ] || fail "File > Exit did not ask to save"
    xdotool key --clearmodifiers Escape
    xdotool windowfocus --sync "$main"
    xdotool key --clearmodifiers alt+f
    sleep 1
    xdotool key --clearmodifiers x
done
press alt+n
i=0
while kill -0 "$fourth" 2>/dev/null; do
    i=$((i + 1))
    [ $i -le 300 ] || fail "the program did not end"
    sleep 0.1
done
[ ! -e "$folder/recovery-$fourth.trm" ] || fail "a clean exit left its recovery file"
echo "PASS: autosave and recovery after SIGKILL"
