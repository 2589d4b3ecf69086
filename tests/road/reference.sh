#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# reference.sh READER PICTURE OUT.png: how an outside reader shows PICTURE, as an 8-bit RGBA PNG in
# sRGB (converted from the picture's embedded profile by the reader's colour management):
#   magick          ImageMagick (/usr/bin/convert), upright as the EXIF orientation says
#   pillow          Pillow, profiles converted with its littleCMS binding
#   netpbm          netpbm's own reader (PCX)
#   heif            libheif's heif-convert, its profile then applied by ImageMagick
#   =FILE           a picture kept beside the fixtures (FILE relative to tests/data)
# Exits non-zero, saying why, when the reader refuses the picture.
set -eu
reader=$1 in=$2 out=$3
srgb=/usr/share/color/icc/colord/sRGB.icc
data=$(cd "$(dirname "$0")/../data" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# An embedded profile is converted to sRGB; a picture without one is taken as sRGB already.
magick_srgb() {
    /usr/bin/convert "$1" -auto-orient -profile "$srgb" +profile '*' -depth 8 PNG32:"$2"
}

case $reader in
magick) magick_srgb "$in[0]" "$out" ;;
pillow)
    /usr/bin/python3 - "$in" "$out" "$srgb" <<'PY'
import io, sys
from PIL import Image, ImageCms
picture = Image.open(sys.argv[1])
picture.seek(0)
profile = picture.info.get("icc_profile")
if picture.mode not in ("RGB", "RGBA"):
    picture = picture.convert("RGBA" if "transparency" in picture.info or picture.mode in ("LA", "PA") else "RGB")
if profile:
    picture = ImageCms.profileToProfile(picture, io.BytesIO(profile), sys.argv[3], outputMode=picture.mode)
picture.convert("RGBA").save(sys.argv[2])
PY
    ;;
netpbm) pcxtoppm "$in" | pnmtopng >"$tmp/out.png" && /usr/bin/convert "$tmp/out.png" -depth 8 PNG32:"$out" ;;
heif) heif-convert "$in" "$tmp/out.png" >/dev/null && magick_srgb "$tmp/out.png" "$out" ;;
=*) /usr/bin/convert "$data/${reader#=}" -depth 8 PNG32:"$out" ;;
*)
    echo "no such reader: $reader" >&2
    exit 2
    ;;
esac
