#!/usr/bin/env bash
# Sets up a Debian 12 machine for building and testing the suite:
# the Debian packages, then Qwt 6.3.0 for Qt 6 (not packaged by Debian 12),
# built once into a fixed prefix. Safe to run again: it skips what is there.
set -euo pipefail

QWT_VERSION=6.3.0
QWT_SHA256=dcb085896c28aaec5518cbc08c0ee2b4e60ada7ac929d82639f6189851a6129a
QWT_PREFIX=${QWT_PREFIX:-/opt/qwt-${QWT_VERSION}-qt6}

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

PACKAGES=(
    build-essential cmake ninja-build ccache pkg-config curl ca-certificates bzip2
    qt6-base-dev qt6-base-dev-tools qmake6 libqt6opengl6-dev
    qt6-serialport-dev qt6-multimedia-dev qt6-svg-dev
    qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
    qt6-documentation-tools libqt6sql6-sqlite
    libmuparser-dev libspdlog-dev libfmt-dev libgl-dev
    xvfb xauth socat libcap2-bin
    desktop-file-utils appstream
    libxcb1-dev  # the start-up benches wait for the X server to take in the first paint
    liblapack-dev libblas-dev
    qtkeychain-qt6-dev
    fonts-dejavu-core fonts-noto-core  # the two font sets the tests lay text out in
)

missing_packages() {
    local p
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
    done
}

install_packages() {
    local missing
    missing=$(missing_packages)
    [ -z "$missing" ] && return 0
    echo "bootstrap: installing Debian packages:" $missing
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    # shellcheck disable=SC2086
    $SUDO apt-get install -y -qq --no-install-recommends $missing
}

# The fetch functions print only the source folder on stdout.

# The first URI of the Debian (not security) source that apt is configured with.
debian_mirror() {
    local uri
    uri=$(grep -hs -E '^\s*URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null \
          | awk '{print $2}' | grep -v -- '-security' | head -n 1 || true)
    if [ -z "$uri" ]; then
        uri=$(grep -hs -E '^\s*deb\s' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null \
              | grep -v -- '-security' | sed -E 's/^\s*deb\s+(\[[^]]*\]\s+)?//' | awk '{print $1}' | head -n 1 || true)
    fi
    echo "${uri%/}"
}

fetch_from_pool() {
    local dest=$1 mirror
    mirror=$(debian_mirror)
    [ -n "$mirror" ] || return 1
    curl -fsSL --retry 2 -o "$dest/qwt.tar.bz2" "$mirror/pool/main/q/qwt/qwt_${QWT_VERSION}.orig.tar.bz2" || return 1
    echo "$QWT_SHA256  $dest/qwt.tar.bz2" | sha256sum -c --quiet - || return 1
    tar -xjf "$dest/qwt.tar.bz2" -C "$dest"
    ls -d "$dest"/qwt-*/ | head -n 1
}

# Fallback when the pool no longer carries the tarball: the source package of
# Debian's unstable suite, through a private apt configuration (the signed index
# is verified by apt as usual).
fetch_from_unstable() {
    local dest=$1 mirror aptdir
    mirror=$(debian_mirror)
    [ -n "$mirror" ] || return 1
    aptdir="$dest/apt"
    mkdir -p "$aptdir/lists/partial" "$aptdir/archives/partial" "$aptdir/sources.list.d"
    cat >"$aptdir/sources.list.d/unstable-src.sources" <<SRC
Types: deb-src
URIs: $mirror
Suites: unstable
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    local opts=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$aptdir/sources.list.d"
                -o "Dir::State::Lists=$aptdir/lists" -o "Dir::Cache::Archives=$aptdir/archives"
                -o "Dir::Cache=$aptdir")
    apt-get "${opts[@]}" update -qq >&2 || return 1
    # apt checks every file it fetches against the signed index; the upstream
    # tarball is all we need, so a missing packaging file is not fatal.
    (cd "$dest" && apt-get "${opts[@]}" source --download-only qwt >&2) || true
    local orig
    orig=$(ls "$dest"/qwt_6.*.orig.tar.* 2>/dev/null | head -n 1)
    [ -n "$orig" ] || return 1
    tar -xf "$orig" -C "$dest"
    ls -d "$dest"/qwt-*/ | head -n 1
}

build_qwt() {
    if ls "$QWT_PREFIX"/lib/libqwt.so.6.* >/dev/null 2>&1; then
        return 0
    fi
    local work src
    work=$(mktemp -d)
    trap 'rm -rf "$work"' RETURN
    echo "bootstrap: building Qwt into $QWT_PREFIX"
    src=$(fetch_from_pool "$work") || src=$(fetch_from_unstable "$work") || {
        echo "bootstrap: could not obtain the Qwt sources" >&2
        return 1
    }
    src=${src%/}
    local cfg="$src/qwtconfig.pri"
    sed -i -E \
        -e "s|^(\s*QWT_INSTALL_PREFIX\s*=).*|\1 $QWT_PREFIX|" \
        -e 's|^(\s*QWT_CONFIG\s*\+=\s*QwtDesigner)\s*$|#\1|' \
        -e 's|^(\s*QWT_CONFIG\s*\+=\s*QwtExamples)\s*$|#\1|' \
        -e 's|^(\s*QWT_CONFIG\s*\+=\s*QwtPlayground)\s*$|#\1|' \
        -e 's|^(\s*QWT_CONFIG\s*\+=\s*QwtTests)\s*$|#\1|' \
        -e 's|^(\s*QWT_CONFIG\s*\+=\s*QwtOpenGL)\s*$|#\1|' \
        -e 's|^(\s*QWT_CONFIG\s*\+=\s*QwtPolar)\s*$|#\1|' \
        "$cfg"
    # A fresh prefix line in case the file's own was written differently.
    grep -q "^QWT_INSTALL_PREFIX *= *$QWT_PREFIX" "$cfg" || echo "QWT_INSTALL_PREFIX = $QWT_PREFIX" >>"$cfg"
    (cd "$src" && qmake6 qwt.pro >/dev/null && make -s -j"$(nproc)" >/dev/null && $SUDO make -s install >/dev/null)
    ls "$QWT_PREFIX"/lib/libqwt.so.6.* >/dev/null
}

install_packages
build_qwt
echo "bootstrap: ready (Qwt in $QWT_PREFIX)"
