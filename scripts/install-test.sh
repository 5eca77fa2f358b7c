#!/usr/bin/env bash
# Installs a built tree into a temporary prefix, checks what lands where, and starts each
# installed program on the offscreen platform: each must still run after two seconds.
# Usage: scripts/install-test.sh <build-dir>
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "install test: $*" >&2; exit 1; }
for f in bin/TallyxTst bin/Kestrel bin/Lodestar \
    share/locale/en/LC_MESSAGES/TallyxTst.mo share/locale/en/LC_MESSAGES/Lodestar.mo \
    share/applications/vellumark-tallyxtst.desktop share/applications/vellumark-kestrel.desktop \
    share/applications/vellumark-lodestar.desktop share/vellumark/autostart/vellumark-lodestar-autostart.desktop \
    share/icons/hicolor/scalable/apps/vellumark-lodestar.svg \
    share/systemd/user/lodestar.socket share/systemd/user/lodestar.service; do
    [ -e "$prefix/$f" ] || fail "$f is missing"
done
ls "$prefix"/lib*/vellumark/libVqTallyx1CNative*.so >/dev/null 2>&1 || fail "the add-in is missing"
grep -q "^ExecStart=$prefix/bin/Lodestar\$" "$prefix/share/systemd/user/lodestar.service" ||
    fail "lodestar.service does not start the installed program"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$prefix"/share/applications/*.desktop "$prefix"/share/vellumark/autostart/*.desktop
fi

# Each program with a home of its own, so nothing of the user's is read or written.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=offscreen VELLUMARK_COMMON_DATA="$work/common"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$VELLUMARK_COMMON_DATA" && chmod 700 "$XDG_RUNTIME_DIR"
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
for program in TallyxTst Kestrel Lodestar; do
    "$prefix/bin/$program" >"$work/$program.log" 2>&1 &
    pid=$!
    sleep 2
    if ! kill -0 "$pid" 2>/dev/null; then
        cat "$work/$program.log" >&2
        fail "$program did not keep running"
    fi
    kill -TERM "$pid"
    wait "$pid" || true
done
echo "install test: installed and started TallyxTst, Kestrel and Lodestar from $prefix"
