#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need.
# Does nothing when everything is there. Another package manager run (a fresh
# machine installing its updates) holds the package lock for a while: apt-get
# waits for it, up to VELK_SETUP_LOCK_WAIT seconds (default 1800).
# Then it makes the locales the tests also run under (German and Turkish).
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config libtsan2
    qt6-base-dev qt6-tools-dev libqt6opengl6-dev designer-qt6 libqt6sql6-sqlite libqt6sql6-mysql libqt6sql6-psql libqt6sql6-odbc libsqlite3-dev
    liblua5.1-0-dev lua-socket lua-cjson lua-lpeg lua-dkjson
    mariadb-server mariadb-client
    postgresql
    mosquitto mosquitto-clients libmosquitto-dev openssl
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth fonts-dejavu-core
    poppler-utils
    clang libclang-rt-14-dev
    lintian desktop-file-utils systemd
    locales lua5.1
)
test_locales=(de_DE tr_TR)

# Makes each test locale that the C library does not have yet.
make_locales() {
    local have name
    have="$(locale -a 2>/dev/null)"
    for name in "${test_locales[@]}"; do
        grep -qix "${name}\.utf-\?8" <<<"$have" && continue
        echo "setup: making the locale ${name}.UTF-8"
        "${sudo[@]}" localedef -i "$name" -f UTF-8 "${name}.UTF-8" </dev/null
    done
}
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
if [ ${#missing[@]} -eq 0 ]; then
    make_locales
    exit 0
fi

wait_seconds="${VELK_SETUP_LOCK_WAIT:-1800}"
echo "setup: installing ${missing[*]}"
echo "setup: if another package manager run holds the package lock, this waits for it (up to ${wait_seconds} s)"
# Through env, so that sudo does not drop it.
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o "DPkg::Lock::Timeout=${wait_seconds}")

# The package lists' lock is not one that DPkg::Lock::Timeout waits for, so
# the update is tried again while another run holds that one.
deadline=$((SECONDS + wait_seconds))
said=""
while :; do
    if output="$("${apt[@]}" update -qq </dev/null 2>&1)"; then
        [ -n "$output" ] && printf '%s\n' "$output"
        break
    fi
    if ! grep -q "Could not get lock" <<<"$output" || [ "$SECONDS" -ge "$deadline" ]; then
        printf '%s\n' "$output" >&2
        exit 1
    fi
    if [ -z "$said" ]; then
        echo "setup: another package manager run holds the package lists; waiting"
        said=1
    fi
    sleep 5
done
"${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}" </dev/null
make_locales
