#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# install_package.sh BUILD_DIR OUTPUT_DIR: checks the programs as a user gets them. Installs the
# build into a temporary prefix and checks what lands where (file list, desktop entries, AppStream
# metainfo, icons, the thumbnailer entry); starts the installed programs under a private Xvfb as a
# normal user whose program folder is read-only and checks that framella keeps its INI file in
# ~/.config/framella and reads it back from there; starts them as a file manager's "Open With" does
# (the entry's Exec line with a real path) and checks what opens; makes the Debian package and
# checks its dependencies and contents; as root, installs it and checks that the desktop's menu and
# MIME caches and the icon cache were refreshed, and that removing it takes the entries out again.
# Builds nothing: it uses what the build folder holds. Screenshots go to OUTPUT_DIR, the package
# to BUILD_DIR/package.
set -euo pipefail
build=$(cd "$1" && pwd)
out=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib.sh"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Under /tmp and open to all: the programs run as another user, who must reach the prefix.
work=$(mktemp -d -p /tmp framella-install.XXXXXX)
chmod 755 "$work"
prefix="$work/prefix"
app=""
# Installing rewrites the build folder's list of installed files; a person's own list is kept.
manifest="$build/install_manifest.txt"
[ -f "$manifest" ] && cp "$manifest" "$work/install_manifest.txt"
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null || true
    stop_xvfb
    if [ -f "$work/install_manifest.txt" ]; then cp "$work/install_manifest.txt" "$manifest"; else rm -f "$manifest"; fi
    chmod -R u+w "$work" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$out"

echo "== cmake --install into $prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || fail "cmake --install: $(cat "$work/install.log")"

apps=(framella tagloupe)
sizes=(16 24 32 48 64 128 256)
expected_files() {
    local a s
    for a in "${apps[@]}"; do
        echo "bin/$a"
        echo "share/applications/io.github.zarvo.$a.desktop"
        echo "share/metainfo/io.github.zarvo.$a.metainfo.xml"
        echo "share/icons/hicolor/scalable/apps/io.github.zarvo.$a.svg"
        for s in "${sizes[@]}"; do
            echo "share/icons/hicolor/${s}x$s/apps/io.github.zarvo.$a.png"
        done
    done
    echo bin/framella-thumbnailer
    echo share/thumbnailers/io.github.zarvo.framella.thumbnailer
    echo share/doc/framella/LICENSE
    echo share/doc/framella/copyright
}
expected_files | LC_ALL=C sort >"$work/expected"
(cd "$prefix" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort) >"$work/installed"
diff -u "$work/expected" "$work/installed" || fail "installed files differ from the list above"
for a in "${apps[@]}" framella-thumbnailer; do
    [ -x "$prefix/bin/$a" ] || fail "bin/$a is not executable"
done

echo "== desktop entries and metainfo"
for a in "${apps[@]}"; do
    entry="$prefix/share/applications/io.github.zarvo.$a.desktop"
    desktop-file-validate "$entry" || fail "$entry is not a valid desktop entry"
    # A file manager hands one file or folder over, as a local path.
    [ "$(grep '^Exec=' "$entry")" = "Exec=$a %f" ] || fail "$entry: $(grep '^Exec=' "$entry")"
    # Every type the entry offers to open is one the desktop knows.
    for t in $(sed -n 's/^MimeType=//p' "$entry" | tr ';' ' '); do
        [ "$t" = inode/directory ] || grep -q "type=\"$t\"" /usr/share/mime/packages/*.xml ||
            fail "$entry: $t is not a type the desktop knows"
    done
    [ "$(grep '^Icon=' "$entry")" = "Icon=io.github.zarvo.$a" ] || fail "$entry: $(grep '^Icon=' "$entry")"
    meta="$prefix/share/metainfo/io.github.zarvo.$a.metainfo.xml"
    appstreamcli validate --no-net "$meta" >"$work/appstream.log" 2>&1 ||
        fail "$meta: $(cat "$work/appstream.log")"
done
grep -qx 'Categories=Graphics;Viewer;' "$prefix/share/applications/io.github.zarvo.framella.desktop" ||
    fail "framella's categories"
grep -qx 'Categories=Graphics;Photography;' "$prefix/share/applications/io.github.zarvo.tagloupe.desktop" ||
    fail "tagloupe's categories"
# framella opens folders and every picture type it shows; tagloupe JPEG files.
for t in inode/directory image/jpeg image/bmp image/gif image/emf image/vnd.zbrush.pcx; do
    grep -q "^MimeType=.*\b$t;" "$prefix/share/applications/io.github.zarvo.framella.desktop" ||
        fail "framella's entry does not offer to open $t"
done
grep -qx 'MimeType=image/jpeg;image/pjpeg;' "$prefix/share/applications/io.github.zarvo.tagloupe.desktop" ||
    fail "tagloupe's entry: $(grep '^MimeType=' "$prefix/share/applications/io.github.zarvo.tagloupe.desktop")"
# The thumbnailer entry runs the installed program.
thumbnailer="$prefix/share/thumbnailers/io.github.zarvo.framella.thumbnailer"
grep -qx 'Exec=framella-thumbnailer -s %s %i %o' "$thumbnailer" || fail "$thumbnailer: $(grep '^Exec=' "$thumbnailer")"
grep -qx 'TryExec=framella-thumbnailer' "$thumbnailer" || fail "$thumbnailer: $(grep '^TryExec=' "$thumbnailer")"

echo "== icons"
montage=()
for a in "${apps[@]}"; do
    for s in "${sizes[@]}"; do
        png="$prefix/share/icons/hicolor/${s}x$s/apps/io.github.zarvo.$a.png"
        [ "$(identify -format '%m %w %h' "$png")" = "PNG $s $s" ] || fail "$png: $(identify "$png")"
        # A drawing the renderer could not make comes out fully transparent.
        cover=$(/usr/bin/convert "$png" -alpha extract -format '%[fx:mean]' info:)
        awk -v c="$cover" 'BEGIN { exit !(c > 0.4) }' || fail "$png is nearly empty (coverage $cover)"
        montage+=("$png")
    done
done
/usr/bin/convert -background '#e8e8e8' "${montage[@]}" +append "$out/installed_icons.png"

echo "== the installed programs as a normal user"
home="$work/home"
runtime="$work/runtime"
mkdir -p "$home" "$runtime"
chmod 700 "$runtime"
as_user=()
if [ "$(id -u)" = 0 ]; then
    # setpriv keeps the process id (it execs), so the window can be found by the program's pid.
    as_user=(setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups)
    chown "$(id -u nobody):$(id -g nobody)" "$home" "$runtime"
fi
chmod -R a-w "$prefix"
if "${as_user[@]}" touch "$prefix/bin/probe" 2>/dev/null; then
    fail "the user can write into the program folder; the check below would prove nothing"
fi

start_xvfb
# As a desktop session would start it: the user's home and nothing else of this test's environment.
start() {
    "${as_user[@]}" env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 DISPLAY="$DISPLAY" \
        XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=xcb "$prefix/bin/$1" >>"$work/$1.log" 2>&1 &
    app=$!
    wid=$(wait_window "$app" 60) || fail "$1: no window; log: $(cat "$work/$1.log")"
}
stop() {
    close_window "$wid"
    wait_exit "$app" "$wid" 30 || fail "$1 did not end when its window was closed; its windows: $(
        for w in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do printf '"%s" ' "$(xdotool getwindowname "$w")"; done
    ); log: $(cat "$work/$1.log")"
    wait "$app" || fail "$1 exited with status $?; log: $(cat "$work/$1.log")"
    app=""
}

ini="$home/.config/framella/framella.INI"
# ini_has LINE: the INI file holds the line (its lines end in CR LF).
ini_has() {
    tr -d '\r' <"$ini" | grep -qx "$1"
}
start framella
# The desktop matches windows to entries by their class.
xprop -id "$wid" WM_CLASS | grep -q '"framella"' || fail "framella's window class: $(xprop -id "$wid" WM_CLASS)"
sleep 1
import -window "$wid" "$out/framella_installed.png"
stop framella
[ -e "$prefix/bin/framella.INI" ] && fail "an INI file appeared in the read-only program folder"
[ -f "$ini" ] || fail "no $ini after the window closed; home holds: $(cd "$home" && find . | tr '\n' ' ')"
ini_has 'Left=192' || fail "vertical splitter not stored at 192: $(cat "$ini")"
ini_has 'Top=200' || fail "horizontal splitter not stored at 200: $(cat "$ini")"
[ "$(stat -c %u "$ini")" = "$(stat -c %u "$home")" ] || fail "$ini is not owned by the user"

# The next start reads the positions from there: moved ones come back and are stored back unchanged.
"${as_user[@]}" sed -i -e 's/^Left=[0-9]*/Left=240/' -e 's/^Top=[0-9]*/Top=180/' "$ini"
start framella
sleep 1
import -window "$wid" "$out/framella_installed_restart.png"
stop framella
ini_has 'Left=240' || fail "vertical splitter not read back from $ini: $(cat "$ini")"
ini_has 'Top=180' || fail "horizontal splitter not read back from $ini: $(cat "$ini")"
[ -e "$prefix/bin/framella.INI" ] && fail "an INI file appeared in the read-only program folder"

start tagloupe
xprop -id "$wid" WM_CLASS | grep -q '"tagloupe"' || fail "tagloupe's window class: $(xprop -id "$wid" WM_CLASS)"
[ "$(xdotool getwindowname "$wid")" = "Zarvo EXIF Viewer" ] || fail "tagloupe's caption: $(xdotool getwindowname "$wid")"
stop tagloupe

echo "== Open With: the entries' Exec lines with a real path, as a file manager runs them"
# Names with blanks and quotes reach the programs as one argument each; nothing passes a shell.
photos="$work/My Photos's \$(pics)"
mkdir -p "$photos"
/usr/bin/convert -size 640x480 xc:'#ff00ff' "$photos/a-magenta.jpg"
/usr/bin/convert -size 320x240 xc:'#00ffff' "$photos/b cyan.jpg"
chmod -R a+rX "$work/My Photos's \$(pics)"
# open_with PROGRAM PATH: the Exec line of the installed entry, %f replaced by PATH, the program
# found on PATH as the desktop finds it.
open_with() {
    local entry="$prefix/share/applications/io.github.zarvo.$1.desktop" word args=()
    read -r -a words <<<"$(sed -n 's/^Exec=//p' "$entry")"
    for word in "${words[@]}"; do
        if [ "$word" = %f ]; then args+=("$2"); else args+=("$word"); fi
    done
    "${as_user[@]}" env -i HOME="$home" PATH="$prefix/bin:/usr/bin:/bin" LANG=C.UTF-8 DISPLAY="$DISPLAY" \
        XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=xcb "${args[@]}" >>"$work/$1.log" 2>&1 &
    app=$!
    wid=$(wait_window "$app" 60) || fail "$1 ${args[*]}: no window; log: $(cat "$work/$1.log")"
}
# colour_box SHOT COLOUR: "x y w h" of the pixels of that colour in a screenshot, or nothing.
colour_box() {
    /usr/bin/convert "$1" -fuzz 15% -fill black +opaque "$2" -fill white -opaque "$2" \
        -format '%[fx:mean>0] %@' info: 2>/dev/null | sed -n 's/^1 \([0-9]*\)x\([0-9]*\)+\([0-9]*\)+\([0-9]*\)$/\3 \4 \1 \2/p'
}
open_with framella "$photos"
wait_caption "$wid" "$photos - Zarvo Framella 11 Professional" 30 || fail "framella did not open the folder"
sleep 1
import -window "$wid" "$out/open_with_folder.png"
read -r mx my mw mh <<<"$(colour_box "$out/open_with_folder.png" '#ff00ff')" || true
[ "${mw:-0}" -ge 40 ] && [ "$mx" -gt 200 ] || fail "the folder's pictures are not in the grid ($out/open_with_folder.png)"
stop framella

open_with framella "$photos/b cyan.jpg"
wait_caption "$wid" "$photos - Zarvo Framella 11 Professional" 30 || fail "framella did not open the file's folder"
sleep 1
import -window "$wid" "$out/open_with_file.png"
# The file is selected and shown in the mini preview, below the folder tree (left of x = 192).
read -r cx cy cw ch <<<"$(colour_box "$out/open_with_file.png" '#00ffff')" || true
[ "${cw:-0}" -ge 100 ] && [ "$cx" -lt 192 ] || fail "the mini preview does not show the file ($out/open_with_file.png)"
stop framella

open_with tagloupe "$photos/a-magenta.jpg"
[ "$(xdotool getwindowname "$wid")" = "Zarvo EXIF Viewer" ] || fail "tagloupe's caption: $(xdotool getwindowname "$wid")"
sleep 1
import -window "$wid" "$out/open_with_tagloupe.png"
read -r tx ty tw th <<<"$(colour_box "$out/open_with_tagloupe.png" '#ff00ff')" || true
[ "${tw:-0}" -ge 100 ] || fail "tagloupe does not show the picture ($out/open_with_tagloupe.png)"
stop tagloupe

# A path that is gone: the message, then the program as it starts without one.
open_with framella "$photos/gone.jpg"
# windows_named NAME: the visible windows of the program with that caption.
windows_named() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
        [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$1" ] && echo "$w"
    done
    return 0
}
box=""
for i in $(seq 1 100); do
    box=$(windows_named "Zarvo Framella 11 Professional" | head -n 1)
    [ -n "$box" ] && break
    sleep 0.1
done
[ -n "$box" ] || fail "no message for a path that does not exist"
sleep 1 # painted
import -window root -crop "$(xwininfo -id "$box" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } /Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 } END { print w "x" h "+" x "+" y }')" \
    "$out/open_with_missing.png"
# Its OK button, in the box's bottom right corner.
eval "$(xdotool getwindowgeometry --shell --prefix B "$box")"
xdotool mousemove $((BX + BWIDTH - 51)) $((BY + BHEIGHT - 23)) click 1
for i in $(seq 1 100); do
    [ -z "$(windows_named "Zarvo Framella 11 Professional")" ] && break
    sleep 0.1
done
[ -z "$(windows_named "Zarvo Framella 11 Professional")" ] || fail "the message did not close on OK"
wid=$(windows_named "Zarvo Framella 11" | head -n 1)
[ -n "$wid" ] || fail "the main window is not there as at a plain start"
stop framella

echo "== Debian package"
deb_dir="$build/package"
rm -rf "$deb_dir"
mkdir -p "$deb_dir"
(cd "$build" && cpack -G DEB -B "$deb_dir") >"$work/cpack.log" 2>&1 || fail "cpack: $(cat "$work/cpack.log")"
debs=("$deb_dir"/framella_*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "expected one framella_*.deb in $deb_dir: $(ls "$deb_dir")"
deb=${debs[0]}
echo "$deb"
dpkg-deb --info "$deb" >"$work/info"
cat "$work/info"
depends=$(sed -n 's/^ Depends: //p' "$work/info")
[ -n "$depends" ] || fail "the package has no Depends"
has_dependency() {
    tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//' | grep -qx "$1"
}
# Every library the programs link comes from a package the .deb depends on. Each library is looked
# up in dpkg's lists by its names with and without links followed and with and without the /usr of
# merged folders; one dpkg-query call answers all of them.
/sbin/ldconfig -p >"$work/libraries"
declare -A names_of owner
for a in "${apps[@]}"; do
    for lib in $(objdump -p "$prefix/bin/$a" | awk '$1 == "NEEDED" { print $2 }'); do
        path=$(awk -v l="$lib" '$1 == l && !found { print $NF; found = 1 }' "$work/libraries")
        [ -n "$path" ] || fail "$a links $lib, which the library cache does not know"
        real=$(readlink -f "$path")
        names_of[$lib]="$path $real ${real#/usr} /usr$path"
    done
done
# shellcheck disable=SC2086 # the lists of names split on blanks
dpkg-query -S ${names_of[*]} 2>/dev/null >"$work/owners" || true
while IFS= read -r line; do
    owner[${line##*: }]=$(sed 's/[:,].*//' <<<"$line")
done <"$work/owners"
for lib in "${!names_of[@]}"; do
    pkg=""
    for name in ${names_of[$lib]}; do
        pkg=${owner[$name]:-}
        [ -n "$pkg" ] && break
    done
    [ -n "$pkg" ] || fail "$lib is linked but no installed package holds it"
    has_dependency "$pkg" || fail "the programs link $lib from $pkg, which the package does not depend on: $depends"
    echo "$lib: $pkg"
done
# What the programs use without linking it.
for pkg in fonts-liberation2 fonts-dejavu-core adwaita-icon-theme qt6-image-formats-plugins; do
    has_dependency "$pkg" || fail "the package does not depend on $pkg: $depends"
done

dpkg-deb --contents "$deb" >"$work/contents"
awk '$1 !~ /^d/ { sub(/^\.\/usr\//, "", $6); print $6 }' "$work/contents" | LC_ALL=C sort >"$work/packaged"
diff -u "$work/expected" "$work/packaged" || fail "the package's files differ from the list above"
awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" { bad = 1; print } END { exit bad }' "$work/contents" ||
    fail "folders in the package that are not rwxr-xr-x"
awk '$2 != "root/root" { bad = 1; print } END { exit bad }' "$work/contents" ||
    fail "files in the package not owned by root"
for a in "${apps[@]}"; do
    grep -q "^-rwxr-xr-x .* \./usr/bin/$a\$" "$work/contents" || fail "usr/bin/$a: $(grep "/bin/$a" "$work/contents")"
done

# Installing refreshes the desktop's caches as Debian packages do: the menu and MIME cache
# (desktop-file-utils) and the hicolor icon cache (hicolor-icon-theme) watch their folders with
# dpkg triggers, so the package carries no scripts of its own for them.
dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -E 'postinst|postrm|preinst|prerm' &&
    fail "the package carries maintainer scripts that nothing needs"
if [ "$(id -u)" != 0 ]; then
    echo "SKIP installing the package: not root"
elif dpkg-query -W -f='${Status}' framella 2>/dev/null | grep -q 'install ok installed'; then
    echo "SKIP installing the package: a framella package is installed on this machine already"
else
    mime_cache=/usr/share/applications/mimeinfo.cache
    icon_cache=/usr/share/icons/hicolor/icon-theme.cache
    removed=""
    uninstall() {
        [ -n "$removed" ] || DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 remove -y -q framella >"$work/remove.log" 2>&1 || true
        removed=1
    }
    trap 'uninstall; cleanup' EXIT
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q --no-install-recommends "$deb" \
        >"$work/apt.log" 2>&1 || fail "installing the package: $(tail -n 20 "$work/apt.log")"
    for t in image/emf image/vnd.zbrush.pcx inode/directory image/jpeg; do
        grep "^$t=" "$mime_cache" | grep -q 'io.github.zarvo.framella.desktop' ||
            fail "$mime_cache does not offer framella for $t: $(grep "^$t=" "$mime_cache")"
    done
    grep '^image/jpeg=' "$mime_cache" | grep -q 'io.github.zarvo.tagloupe.desktop' || fail "$mime_cache does not offer tagloupe for JPEG"
    grep -aq 'io\.github\.zarvo\.framella' "$icon_cache" || fail "$icon_cache does not hold framella's icon"
    [ "$icon_cache" -nt "$deb" ] || fail "$icon_cache was not rebuilt"
    [ -x /usr/bin/framella-thumbnailer ] && [ -f /usr/share/thumbnailers/io.github.zarvo.framella.thumbnailer ] ||
        fail "the thumbnailer is not installed"
    uninstall
    grep -q 'io.github.zarvo' "$mime_cache" && fail "$mime_cache still names our entries after removal"
    grep -aq 'io\.github\.zarvo\.framella' "$icon_cache" && fail "$icon_cache still holds framella's icon after removal"
    echo "installed and removed: caches refreshed both times"
fi
rm -rf "$deb_dir/_CPack_Packages"
echo "PASS"
