#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Writes the small PCX fixtures of the picture tests and, beside each, a PNG of the pixels netpbm's
# own reader sees in it (the reference the decoder is compared with). Run from anywhere; needs
# netpbm and ImageMagick (/usr/bin/convert). The results are checked in.
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Source pictures, 23 x 17 so that lines need padding: 2, 4, 16 and many colours.
/usr/bin/python3 - "$tmp" <<'PY'
import sys
out = sys.argv[1]
W, H = 23, 17
def write(name, fn):
    with open(f"{out}/{name}.ppm", "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (W, H))
        for y in range(H):
            for x in range(W):
                f.write(bytes(fn(x, y)))
ega = [(0,0,0),(0,0,170),(0,170,0),(0,170,170),(170,0,0),(170,0,170),(170,85,0),(170,170,170),
       (85,85,85),(85,85,255),(85,255,85),(85,255,255),(255,85,85),(255,85,255),(255,255,85),(255,255,255)]
write("mono", lambda x, y: (255,255,255) if (x * 3 + y) % 5 < 2 else (0,0,0))
write("four", lambda x, y: [(0,0,0),(255,0,0),(0,255,0),(255,255,255)][(x // 3 + y // 4) % 4])
write("sixteen", lambda x, y: ega[(x + 2 * y) % 16])
write("eight", lambda x, y: ega[(x + y) % 8])
write("grey", lambda x, y: ((x * 11 + y * 3) % 256,) * 3)
# 40 x 20: red left half, blue right half, for the orientation tests.
with open(f"{out}/halves.ppm", "wb") as f:
    f.write(b"P6\n40 20\n255\n")
    for y in range(20):
        for x in range(40):
            f.write(bytes((255, 0, 0) if x < 20 else (0, 0, 255)))
write("many", lambda x, y: ((x * 11) % 256, (y * 15) % 256, ((x + y) * 7) % 256))
PY

exec 2>/dev/null
ppmtopcx "$tmp/mono.ppm" > mono_1bit.pcx
ppmtopcx -packed "$tmp/four.ppm" > cga_2bit.pcx
ppmtopcx "$tmp/sixteen.ppm" > ega_4planes.pcx
ppmtopcx -packed "$tmp/sixteen.ppm" > packed_4bit.pcx
ppmtopcx -planes=3 "$tmp/eight.ppm" > planar_3planes.pcx
pnmquant 200 "$tmp/many.ppm" > "$tmp/quantised.ppm" 2>/dev/null
ppmtopcx -8bit "$tmp/quantised.ppm" > palette_8bit.pcx
ppmtopcx -24bit "$tmp/many.ppm" > rgb_24bit.pcx
ppmtopcx -8bit "$tmp/grey.ppm" > grey_8bit.pcx
/usr/bin/convert "$tmp/many.ppm" -type Palette pcx:magick_palette.pcx
# Four 8-bit planes: red to blue downwards, opaque at the top and alpha 51 at the bottom.
/usr/bin/convert -size 23x17 "gradient:rgba(255,0,0,1)-rgba(0,0,255,0.2)" pcx:magick_rgba.pcx
/usr/bin/convert "$tmp/many.ppm" -type TrueColor pcx:magick_24bit.pcx

# GIF: two frames, red then blue; only the first one is the picture.
/usr/bin/convert -size 12x8 xc:red -size 12x8 xc:blue -loop 0 gif:two_frames.gif
# JPEGs whose EXIF orientation turns them upright: 6 is a quarter turn clockwise, 8 counter-clockwise,
# 3 a half turn.
for o in 3 6 8; do
    /usr/bin/convert "$tmp/halves.ppm" -quality 95 "jpg:oriented_$o.jpg"
    exiftool -q -overwrite_original -n "-Orientation=$o" "oriented_$o.jpg"
done

# netpbm's reader has no alpha and changes the colours of four-plane files: magick_rgba.pcx has no
# reference picture; its test checks pixels of known value.
for f in *.pcx; do
    [ "$f" = magick_rgba.pcx ] && continue
    pcxtoppm "$f" | pnmtopng > "${f%.pcx}.png"
done
