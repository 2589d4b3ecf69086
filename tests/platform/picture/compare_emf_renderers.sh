#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# compare_emf_renderers.sh RENDER_EMF FOLDER [OUT]: draws every .emf in FOLDER with our player
# (render_emf) and with LibreOffice (soffice --convert-to png, from Debian's libreoffice-draw-nogui),
# prints how much of each picture is drawn (pixels not white) by each, and fails when LibreOffice
# draws a file that we leave blank. The PNGs stay in OUT (default a temporary folder) to look at.
# Not run by ctest: LibreOffice is a large outside program, used here as a yardstick only.
set -euo pipefail
render=$1 folder=$2 out=${3:-$(mktemp -d)}
command -v soffice >/dev/null || { echo "soffice not found (apt-get install libreoffice-draw-nogui)" >&2; exit 2; }
mkdir -p "$out/theirs" "$out/ours"
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
soffice -env:UserInstallation="file://$profile" --headless --convert-to png --outdir "$out/theirs" \
    "$folder"/*.emf >/dev/null 2>&1
# The share of pixels that are not (nearly) white, in per cent.
ink() {
    /usr/bin/convert "$1" -colorspace gray -threshold 97% -format '%[fx:100*(1-mean)]' info:
}
blank_with_us=0
printf '%-40s %10s %10s\n' file libreoffice ours
for emf in "$folder"/*.emf; do
    name=$(basename "$emf" .emf)
    "$render" "$emf" "$out/ours/$name.png" 640
    theirs=$(ink "$out/theirs/$name.png" 2>/dev/null || echo 0)
    ours=$(ink "$out/ours/$name.png")
    printf '%-40s %9.2f%% %9.2f%%\n' "$name" "$theirs" "$ours"
    if awk -v t="$theirs" -v o="$ours" 'BEGIN { exit !(t > 0.5 && o < 0.1) }'; then
        echo "  blank with us, drawn by LibreOffice" >&2
        blank_with_us=$((blank_with_us + 1))
    fi
done
echo "PNGs in $out"
[ "$blank_with_us" -eq 0 ]
