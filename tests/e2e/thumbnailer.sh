#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# thumbnailer.sh THUMBNAILER ENTRY WRITE_TEST_EMF OUTPUT_DIR: runs framella-thumbnailer as the
# desktop's thumbnail factories run it: the Exec line of the .thumbnailer ENTRY with %s, %i (or %u)
# and %o filled in, once per file. Metafiles, PCX and BMP variants must come out as PNGs of the
# asked size that show the picture; hostile files (the crash and fuzz corpora, devices, pipes,
# folders, absurd headers) must fail with status 1 (or 3 where the time limit ended them) and leave
# no output and no temporary file behind. No retries: every run counts. The PNGs go to OUTPUT_DIR as one contact sheet.
set -euo pipefail
binary=$1
entry=$2
write_emf=$3
out=$4
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../data"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out" "$work/bin" "$work/out" "$work/in"
# The entry names the program; the factory finds it on PATH (TryExec) as it would in /usr/bin.
ln -s "$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")" "$work/bin/framella-thumbnailer"

exec_line=$(sed -n 's/^Exec=//p' "$entry")
tryexec=$(sed -n 's/^TryExec=//p' "$entry")
mimetypes=$(sed -n 's/^MimeType=//p' "$entry")
[ -n "$exec_line" ] && [ -n "$tryexec" ] && [ -n "$mimetypes" ] || fail "$entry lacks Exec, TryExec or MimeType"
PATH="$work/bin:$PATH" command -v "$tryexec" >/dev/null || fail "TryExec=$tryexec is not found on PATH"

# Every type the entry lists is one shared-mime-info knows, and every type we thumbnail is listed.
for t in ${mimetypes//;/ }; do
    grep -q "type=\"$t\"" /usr/share/mime/packages/*.xml || fail "$t is not a type the desktop knows"
done
for t in image/emf image/vnd.zbrush.pcx image/bmp; do
    grep -q "\(^\|;\)$t;" <<<"$mimetypes" || fail "the entry does not list $t"
done

# thumbnail SIZE INPUT OUTPUT: runs the Exec line as a factory does (words split, fields filled in,
# no shell) under a 60 s safety net; prints the exit status and the time taken in ms.
thumbnail() {
    local size=$1 input=$2 output=$3 word args=() start status
    read -r -a words <<<"$exec_line"
    for word in "${words[@]}"; do
        case $word in
        %s) args+=("$size") ;;
        %i) args+=("$input") ;;
        %u) args+=("file://$input") ;;
        %o) args+=("$output") ;;
        *) args+=("$word") ;;
        esac
    done
    start=$(date +%s%N)
    status=0
    PATH="$work/bin:$PATH" timeout -s KILL 60 "${args[@]}" 2>>"$work/stderr" || status=$?
    echo "$status $((($(date +%s%N) - start) / 1000000))"
}

echo "== pictures the desktop's own thumbnailers miss"
"$write_emf" "$work/in/drawing.emf" 5000 3000
# 400 x 300, blue left half and red right half, in the variants other programs write.
/usr/bin/convert -size 200x300 xc:blue xc:red +append "$work/halves.png"
/usr/bin/convert "$work/halves.png" "$work/in/halves-24bit.pcx"
/usr/bin/convert "$work/halves.png" -type palette "$work/in/halves-palette.pcx"
pngtopnm "$work/halves.png" | ppmtobmp -os2 >"$work/in/halves-os2.bmp" 2>/dev/null
/usr/bin/convert "$work/halves.png" -define bmp:subtype=RGB565 "$work/in/halves-rgb565.bmp"
/usr/bin/convert "$work/halves.png" -colors 16 -compress RLE BMP3:"$work/in/halves-rle.bmp"
/usr/bin/convert "$work/halves.png" -alpha set -channel A -evaluate set 80% +channel BMP:"$work/in/halves-argb.bmp"
# Small variants from the decoder's corpus.
for f in rgb565 os2 rle8 argb pal4; do cp "$data/fuzz/bmp_fuzzer/$f.bmp" "$work/in/corpus-$f.bmp"; done
# A name a shell would trip over reaches the program as it is.
cp "$work/in/drawing.emf" "$work/in/it's a \$(touch pwned); -x.emf"
sheet=()
for input in "$work/in"/*; do
    name=$(basename "$input")
    for size in 128 256; do
        output="$work/out/$name-$size.png"
        read -r status ms <<<"$(thumbnail "$size" "$input" "$output")"
        [ "$status" = 0 ] || fail "$name at $size: status $status: $(tail -n 3 "$work/stderr")"
        read -r format w h <<<"$(identify -format '%m %w %h' "$output")"
        [ "$format" = PNG ] || fail "$name: the output is $format, not PNG"
        # Fits the box; the long side fills it unless the picture is smaller.
        [ "$w" -le "$size" ] && [ "$h" -le "$size" ] || fail "$name at $size: ${w}x$h does not fit"
        echo "$name at $size: ${w}x$h in $ms ms"
    done
    sheet+=("$work/out/$name-128.png")
done
[ -e pwned ] || [ -e "$work/in/pwned" ] && fail "a file name ran a command"
# The metafile fills the box (it draws at any size) and shows its blue and red shapes on white.
emf="$work/out/drawing.emf-256.png"
[ "$(identify -format '%wx%h' "$emf")" = 256x154 ] || fail "the metafile's thumbnail is $(identify -format '%wx%h' "$emf")"
colour() { /usr/bin/convert "$1" -crop "1x1+$2+$3" -depth 8 -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info:; }
near() { awk -v a="$1" -v b="$2" 'BEGIN { split(a, x, ","); split(b, y, ","); for (i = 1; i <= 3; i++) if ((x[i] - y[i])^2 > 900) exit 1 }'; }
near "$(colour "$emf" 64 76)" 0,0,255 || fail "no blue rectangle at the left of the metafile: $(colour "$emf" 64 76)"
near "$(colour "$emf" 192 76)" 255,0,0 || fail "no red ellipse at the right of the metafile: $(colour "$emf" 192 76)"
near "$(colour "$emf" 255 0)" 255,255,255 || fail "the metafile's page is not white: $(colour "$emf" 255 0)"
# Every PCX and BMP variant of the halves picture: 256 x 192, blue on the left, red on the right.
for f in "$work/out"/halves-*-256.png; do
    [ "$(identify -format '%wx%h' "$f")" = 256x192 ] || fail "$f is $(identify -format '%wx%h' "$f")"
    near "$(colour "$f" 64 96)" 0,0,255 || fail "$f: not blue on the left: $(colour "$f" 64 96)"
    near "$(colour "$f" 192 96)" 255,0,0 || fail "$f: not red on the right: $(colour "$f" 192 96)"
done
/usr/bin/convert -background '#d0d0d0' "${sheet[@]}" -gravity center -extent 136x136 +append "$out/thumbnailer_sheet.png"
echo "contact sheet: $out/thumbnailer_sheet.png"

echo "== hostile files"
mkfifo "$work/in/pipe.bmp"
mkdir "$work/in/folder.emf"
printf 'BM' >"$work/in/short.bmp"
: >"$work/in/empty.emf"
# Headers that claim more pixels than any picture: refused before anything is allocated.
printf 'BM\x36\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00\x60\xea\x00\x00\x60\xea\x00\x00\x01\x00\x18\x00' >"$work/in/huge.bmp"
head -c 28 /dev/zero >>"$work/in/huge.bmp"
printf '\x0a\x05\x01\x08\x00\x00\x00\x00\xff\xff\xff\xff' >"$work/in/huge.pcx"
head -c 116 /dev/zero >>"$work/in/huge.pcx"
hostile=("$work/in/pipe.bmp" "$work/in/folder.emf" "$work/in/short.bmp" "$work/in/empty.emf" "$work/in/huge.bmp"
    "$work/in/huge.pcx" /dev/zero /dev/null "$work/in/gone.emf")
# Every crasher; of each fuzz corpus its named seeds and a fixed sample of what fuzzing kept (the
# corpora hold over a thousand files; the fuzz targets' replays go through all of them).
hostile+=("$data"/crashers/*)
for corpus in "$data"/fuzz/*/; do
    mapfile -t kept < <(find "$corpus" -maxdepth 1 -type f ! -name README.md | sort)
    for i in "${!kept[@]}"; do
        name=$(basename "${kept[$i]}")
        if ! [[ $name =~ ^[0-9a-f]{40}$ ]] || [ $((i % 25)) -eq 0 ]; then hostile+=("${kept[$i]}"); fi
    done
done
produced=0 refused=0 limited=0 slowest=0 slowest_file=""
for input in "${hostile[@]}"; do
    output="$work/out/hostile.png"
    rm -f "$output"
    read -r status ms <<<"$(thumbnail 256 "$input" "$output")"
    if [ "$ms" -gt "$slowest" ]; then slowest=$ms slowest_file=$input; fi
    case $status in
    0)
        # A valid corpus file: a whole PNG.
        identify "$output" >/dev/null 2>&1 || fail "$input: status 0 but no readable PNG"
        produced=$((produced + 1))
        ;;
    1)
        [ -e "$output" ] && fail "$input: failed but wrote $output"
        refused=$((refused + 1))
        ;;
    3)
        # Its own time limit ended it (a busy machine can make a slow file take that long): a clean
        # failure too, as long as nothing was written.
        [ -e "$output" ] && fail "$input: ended by its time limit but wrote $output"
        echo "time limit: $input after $ms ms"
        limited=$((limited + 1))
        ;;
    *) fail "$input: status $status after $ms ms (a crash, a limit or the safety net): $(tail -n 3 "$work/stderr")" ;;
    esac
    leftovers=$(find "$work/out" -name 'hostile.png.*' | head -n 3)
    [ -z "$leftovers" ] || fail "$input: temporary files left: $leftovers"
done
echo "hostile and corpus files: $produced drawn, $refused refused, $limited ended by the time limit," \
    "slowest $slowest ms ($slowest_file)"
[ "$refused" -ge 9 ] || fail "only $refused of the hostile files were refused"

echo "== usage errors"
for args in "" "-s" "-s 0 a b" "-s 128 only-one" "-x -s 128 a b"; do
    status=0
    # shellcheck disable=SC2086 # the argument lists split on blanks
    "$binary" $args >/dev/null 2>"$work/usage" || status=$?
    [ "$status" = 2 ] || fail "'$args': status $status, not 2"
    grep -q usage "$work/usage" || fail "'$args' printed no usage"
done
echo "PASS"
