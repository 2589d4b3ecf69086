#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Writes the pictures that tests/road and the outside-reader comparison run through the program:
# one small file for every variant of every format the program reads, written by outside tools
# (ImageMagick, Pillow, libheif's heif-enc) or, for layouts no tool writes, byte by byte. The files
# are checked in; run this again to remake them (needs imagemagick, python3-pil, libheif-examples
# and colord-data). What each one must look like is in tests/road/pictures.tsv.
set -eu
cd "$(dirname "$0")"
rm -f ./*.bmp ./*.gif ./*.jpg ./*.jpeg ./*.jpe ./*.png ./*.webp ./*.tif ./*.tiff ./*.heic ./*.heif ./*.avif
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
M=/usr/bin/convert
icc=/usr/share/color/icc/colord
wide=$icc/AdobeRGB1998.icc

# Source pictures, 48 x 32: red rises to the right, green downwards, so a picture turned, flipped or
# shifted by rows shows at once; one with an alpha ramp; one of 200 colours for palettes.
/usr/bin/python3 - "$tmp" <<'PY'
import sys
from PIL import Image
out = sys.argv[1]
W, H = 48, 32
rgb = Image.new("RGB", (W, H))
rgba = Image.new("RGBA", (W, H))
for y in range(H):
    for x in range(W):
        r, g, b = round(255 * x / (W - 1)), round(255 * y / (H - 1)), 96 + (x * 3 + y * 5) % 64
        rgb.putpixel((x, y), (r, g, b))
        rgba.putpixel((x, y), (r, g, b, round(255 * (1 - x / (W - 1) * 0.8))))
rgb.save(f"{out}/base.png")
rgba.save(f"{out}/alpha.png")
rgb.quantize(200, dither=Image.Dither.NONE).convert("RGB").save(f"{out}/few.png")
rgb.convert("L").save(f"{out}/grey.png")
PY
base=$tmp/base.png alpha=$tmp/alpha.png few=$tmp/few.png grey=$tmp/grey.png
# The picture the 64-bit BMP stores in linear light, as its reference (no outside reader reads it).
cp "$alpha" bmp_64bit_original.png

# BMP: what ImageMagick writes, and the layouts the decoder had trouble with, written by hand.
$M "$base" BMP3:bmp_24bit.bmp
$M "$few" -type Palette -compress RLE BMP3:bmp_rle8.bmp
$M "$base" -define bmp:subtype=RGB565 BMP:bmp_16bit_565.bmp
$M "$alpha" BMP:bmp_32bit_alpha.bmp
/usr/bin/python3 - "$tmp" <<'PY'
import io, struct, sys
from PIL import Image
tmp = sys.argv[1]
few = Image.open(f"{tmp}/few.png").convert("RGB")
W, H = few.size
pal = few.quantize(256, dither=Image.Dither.NONE)
palette = pal.getpalette()[:768] + [0] * (768 - len(pal.getpalette()[:768]))
table = b"".join(bytes((palette[3 * i + 2], palette[3 * i + 1], palette[3 * i], 0)) for i in range(256))
stride = (W + 3) // 4 * 4

def info(width, height, bits, compression, size, colours=0, header=40):
    return struct.pack("<IiiHHIIiiII", header, width, height, 1, bits, compression, size, 2835, 2835, colours, 0)

def file_header(total, offset):
    return b"BM" + struct.pack("<IHHI", total, 0, 0, offset)

# 8 bits with the rows stored top-down (a negative height).
rows = b"".join(bytes(pal.getpixel((x, y)) for x in range(W)) + b"\0" * (stride - W) for y in range(H))
body = info(W, -H, 8, 0, len(rows)) + table + rows
open("bmp_topdown_8bit.bmp", "wb").write(file_header(14 + len(body), 14 + 40 + 1024) + body)
# The same bottom-up, its pixel offset pointing at the colour table instead of past it.
rows_up = b"".join(bytes(pal.getpixel((x, y)) for x in range(W)) + b"\0" * (stride - W) for y in reversed(range(H)))
body = info(W, H, 8, 0, len(rows_up)) + table + rows_up
open("bmp_offset_into_table.bmp", "wb").write(file_header(14 + len(body), 14 + 40) + body)
# A bare bitmap header with its table and pixels, as the clipboard holds it (named .bmp, as such
# files are saved).
open("bmp_bare_header.bmp", "wb").write(body)
# A PNG inside a bitmap header (compression 5).
png = io.BytesIO()
Image.open(f"{tmp}/base.png").save(png, "PNG")
png = png.getvalue()
body = info(W, H, 0, 5, len(png)) + png
open("bmp_png_inside.bmp", "wb").write(file_header(14 + len(body), 14 + 40) + body)
# 64 bits: linear light in fixed point with 13 fraction bits, as wide-gamut editors write it.
src = Image.open(f"{tmp}/alpha.png")
def linear(v):
    c = v / 255
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
rows = b""
for y in reversed(range(H)):
    for x in range(W):
        r, g, b, a = src.getpixel((x, y))
        rows += struct.pack("<hhhh", round(linear(b) * 8192), round(linear(g) * 8192), round(linear(r) * 8192),
                            round(a / 255 * 8192))
body = info(W, H, 64, 0, len(rows)) + rows
open("bmp_64bit.bmp", "wb").write(file_header(14 + len(body), 14 + 40) + body)
PY

# GIF, PNG, WebP and TIFF as ImageMagick and Pillow write them.
$M "$few" gif_palette.gif
$M "$alpha" -channel A -threshold 50% +channel gif_transparent.gif
$M "$base" PNG24:png_rgb.png
$M "$alpha" PNG32:png_rgba.png
$M "$few" PNG8:png_palette.png
$M "$base" -depth 16 PNG48:png_16bit.png
$M "$grey" -type Grayscale png_grey.png
# Gamma and chromaticity chunks but no profile: taken as sRGB, as other readers take it.
$M "$base" -define png:exclude-chunks=sRGB,iCCP PNG24:png_gamma_chunks.png
$M "$base" -quality 90 webp_lossy.webp
$M "$alpha" -define webp:lossless=true webp_lossless_alpha.webp
$M "$base" -compress LZW tiff_lzw.tif
$M "$alpha" -compress Zip tiff_deflate_alpha.tiff
$M "$base" -depth 16 -compress None tiff_16bit.tif
$M "$few" -type Palette tiff_palette.tif
$M "$grey" -type Grayscale tiff_grey.tif

# JPEG: baseline, progressive, grey, and the extensions .jpeg and .jpe.
$M "$base" -quality 92 jpeg_baseline.jpg
$M "$base" -quality 92 -interlace Plane jpeg_progressive.jpeg
$M "$grey" -quality 92 jpeg_grey.jpe

# HEIC and AVIF through libheif's encoders (x265, aom); a HEIC with its own 16-pixel thumbnail.
$M "$base" PNG24:"$tmp/base24.png"
$M "$alpha" PNG32:"$tmp/alpha32.png"
heif-enc -q 90 -o heic_lossy.heic "$tmp/base24.png" >/dev/null
heif-enc -q 90 -t 16 -o heic_with_thumbnail.heif "$tmp/base24.png" >/dev/null
heif-enc -L -p chroma=444 --matrix_coefficients=0 -o heic_lossless_alpha.heic "$tmp/alpha32.png" >/dev/null
heif-enc -A -q 90 -o avif_lossy.avif "$tmp/base24.png" >/dev/null
heif-enc -A -q 90 -o avif_alpha.avif "$tmp/alpha32.png" >/dev/null

# Colour-managed: pure colours converted into a wide-gamut space and tagged with its profile, in
# every format that carries one. Shown right, they are the sRGB originals beside them.
$M -size 48x32 xc:'rgb(255,0,0)' PNG24:colour_red_original.png
$M -size 48x32 xc:'rgb(200,150,90)' PNG24:colour_sand_original.png
tagged() { $M "$1" -profile "$icc/sRGB.icc" -profile "$wide" $2 "$3"; }
tagged colour_red_original.png "-quality 95" colour_red_adobergb.jpg
tagged colour_sand_original.png "-quality 95" colour_sand_adobergb.jpg
tagged colour_red_original.png "-type TrueColor" PNG24:colour_red_adobergb.png
tagged colour_red_original.png "-define webp:lossless=true" colour_red_adobergb.webp
tagged colour_red_original.png "-compress LZW" colour_red_adobergb.tif
tagged colour_red_original.png "-type TrueColor" BMP:colour_red_adobergb.bmp
tagged colour_red_original.png "-type TrueColor" PNG24:"$tmp/red_wide.png"
heif-enc -L -p chroma=444 --matrix_coefficients=0 -o colour_red_adobergb.heic "$tmp/red_wide.png" >/dev/null
