#!/bin/sh
# Installs the build under a scratch prefix as `cmake --install` does, checks that the program,
# its companions and the desktop files are where a Linux desktop looks for them, starts the
# installed program through its link in bin and checks that it found its language library;
# then packs the Debian package and checks what it holds and depends on.
# Usage: check-install.sh BUILD_DIR (run on an X display, e.g. under xvfb-run).
set -eu
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "check-install: $*" >&2; exit 1; }

prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/Darudu bin/darudu-cli lib/tarvio-darudu/Darudu lib/tarvio-darudu/English.so \
         lib/tarvio-darudu/manual.html share/applications/darudu.desktop \
         share/mime/packages/darudu-document.xml share/icons/hicolor/scalable/apps/tarvio-darudu.svg \
         share/doc/tarvio-darudu/manual.html; do
  [ -e "$prefix/$f" ] || fail "missing $f"
done
[ -L "$prefix/bin/Darudu" ] || fail "bin/Darudu is not a link"
xmllint --noout "$prefix/share/mime/packages/darudu-document.xml" || fail "MIME package is not well-formed"
xmllint --noout "$prefix/share/icons/hicolor/scalable/apps/tarvio-darudu.svg" || fail "icon is not well-formed"
grep -q '^Exec=Darudu %f$' "$prefix/share/applications/darudu.desktop" || fail "desktop entry Exec"
grep -q '^MimeType=application/x-darudu-document;$' "$prefix/share/applications/darudu.desktop" || fail "desktop entry MimeType"
"$prefix/bin/darudu-cli" formats >/dev/null || fail "installed darudu-cli does not run"

# Start the installed program in English: it must come up and load English.so from beside itself.
mkdir -p "$scratch/config/Tarvio Darudu Application" "$scratch/data"
printf '[TarvioMotion]\nLanguage=English\n' > "$scratch/config/Tarvio Darudu Application/Tarvio Darudu.conf"
XDG_CONFIG_HOME=$scratch/config XDG_DATA_HOME=$scratch/data "$prefix/bin/Darudu" &
pid=$!
ok=0
for i in $(seq 1 100); do
  if xdotool search --name '^Tarvio Darudu' >/dev/null 2>&1; then ok=1; break; fi
  sleep 0.1
done
loaded=0
grep -q "$prefix/lib/tarvio-darudu/English.so" "/proc/$pid/maps" 2>/dev/null && loaded=1
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
[ $ok = 1 ] || fail "the installed program showed no window"
[ $loaded = 1 ] || fail "the installed program did not load its English.so"

# The Debian package: the same tree under /usr, with the libraries' packages as dependencies.
(cd "$build" && cpack -G DEB -B "$scratch/deb" >/dev/null) || fail "cpack -G DEB failed"
deb=$(ls "$scratch"/deb/*.deb)
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/Darudu ./usr/bin/darudu-cli ./usr/lib/tarvio-darudu/English.so \
         ./usr/share/applications/darudu.desktop ./usr/share/mime/packages/darudu-document.xml; do
  echo "$contents" | grep -q " $f" || fail "package lacks $f"
done
depends=$(dpkg-deb -f "$deb" Depends)
echo "$depends" | grep -q 'libqt6widgets6' || fail "package does not depend on Qt: $depends"
echo "check-install: ok ($(basename "$deb"))"
