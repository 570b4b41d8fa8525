#!/usr/bin/env bash
# Runs one test program with its own HOME, XDG folders and TMPDIR, headless,
# so that no test touches a real settings store or log folder.
set -u
sandbox=$(mktemp -d "${TMPDIR:-/tmp}/vapomon-test.XXXXXX")
trap 'rm -rf "$sandbox"' EXIT
mkdir -p "$sandbox/home" "$sandbox/config" "$sandbox/data" "$sandbox/cache" "$sandbox/runtime" "$sandbox/tmp"
chmod 700 "$sandbox/runtime"
export HOME="$sandbox/home" XDG_CONFIG_HOME="$sandbox/config" XDG_DATA_HOME="$sandbox/data" \
       XDG_CACHE_HOME="$sandbox/cache" XDG_RUNTIME_DIR="$sandbox/runtime" TMPDIR="$sandbox/tmp"
export QT_QPA_PLATFORM=offscreen
# Text is laid out in one known font set, whatever fonts the machine's desktop
# has: VAPOMON_TEST_FONTS=dejavu (the default) or noto, Debian's
# fonts-dejavu-core and fonts-noto-core, found under VAPOMON_TEST_FONT_DIR.
# Noto has no fixed-width face of its own, so DejaVu Sans Mono stands in
# for it, as on a desktop with both packages.
font_set=${VAPOMON_TEST_FONTS:-dejavu}
font_dir=${VAPOMON_TEST_FONT_DIR:-/usr/share/fonts/truetype}
case "$font_set" in
    dejavu) sans="DejaVu Sans" serif="DejaVu Serif" font_dirs=(dejavu) sans_file=dejavu/DejaVuSans.ttf ;;
    noto) sans="Noto Sans" serif="Noto Serif" font_dirs=(noto dejavu) sans_file=noto/NotoSans-Regular.ttf ;;
    *) echo "run-isolated.sh: no font set '$font_set' (VAPOMON_TEST_FONTS: dejavu or noto)" >&2; exit 2 ;;
esac
for font_file in "$sans_file" dejavu/DejaVuSansMono.ttf; do
    if [ ! -f "$font_dir/$font_file" ]; then
        echo "run-isolated.sh: $font_dir/$font_file is missing (scripts/bootstrap.sh installs the fonts)" >&2
        exit 2
    fi
done
# Fontconfig keeps what it learnt of the fonts in the build tree's cache when
# CTest names one, else in the sandbox.
font_cache=${VAPOMON_TEST_FONT_CACHE:-$sandbox/cache/fontconfig}
mkdir -p "$font_cache"
{
    echo '<?xml version="1.0"?>'
    echo '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">'
    echo '<fontconfig>'
    for dir in "${font_dirs[@]}"; do echo "  <dir>$font_dir/$dir</dir>"; done
    echo "  <cachedir>$font_cache</cachedir>"
    # A family the set does not have falls back to its sans-serif face.
    echo '  <match target="pattern">'
    for generic in sans-serif serif monospace; do
        echo "    <test qual=\"all\" name=\"family\" compare=\"not_eq\"><string>$generic</string></test>"
    done
    echo '    <edit name="family" mode="append_last"><string>sans-serif</string></edit>'
    echo '  </match>'
    echo "  <alias><family>sans-serif</family><prefer><family>$sans</family></prefer></alias>"
    echo "  <alias><family>serif</family><prefer><family>$serif</family></prefer></alias>"
    echo '  <alias><family>monospace</family><prefer><family>DejaVu Sans Mono</family></prefer></alias>'
    # Rendered as Debian's desktops render by default.
    echo '  <match target="pattern"><edit name="hintstyle" mode="append"><const>hintslight</const></edit></match>'
    echo '  <match target="pattern"><edit name="antialias" mode="append"><bool>true</bool></edit></match>'
    echo '</fontconfig>'
} >"$sandbox/fonts.conf"
export FONTCONFIG_FILE="$sandbox/fonts.conf"
unset FONTCONFIG_PATH
# Discovery requests go to a loopback port where nothing listens: no test broadcasts.
export VAPOMON_SICP_DESTINATION=127.0.0.1:9
# Nor does any test probe the machine's serial ports.
export VAPOMON_SERIAL_PORTS=
# A test that puts files beside its program (a stand-in helper program) runs
# from a copy in the sandbox: parallel runs of one build share no such file.
if [ "${1:-}" = "--own-folder" ]; then
    mkdir "$sandbox/program"
    cp "$2" "$sandbox/program/"
    set -- "$sandbox/program/$(basename "$2")" "${@:3}"
fi
# A case that cannot run on this machine (QSKIP) is told to CTest by the exit
# code 77 (the entries' SKIP_RETURN_CODE), and only when no case failed: a
# program that fails a case exits non-zero with its own code, whatever else
# it skipped, and so its entry fails. Qt Test reports on standard output,
# which goes on to CTest as it comes.
output="$sandbox/output"
"$@" | tee "$output"
status=${PIPESTATUS[0]}
# Qt Test exits with the number of failed cases: 77 of them are no skip.
[ "$status" -eq 77 ] && status=1
if [ "$status" -eq 0 ] && grep -q '^SKIP   : ' "$output"; then
    exit 77
fi
exit "$status"
