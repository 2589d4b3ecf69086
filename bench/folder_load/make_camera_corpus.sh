#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# make_camera_corpus.sh DIR COUNT: makes DIR/cameraCOUNT, a folder of COUNT "camera photos": hard
# links to four 4000 x 3000 JPEGs (ImageMagick plasma fields, about 1.2 MB each) that carry a
# 160 x 120 EXIF thumbnail as cameras write it. The four photos are made once, in DIR/photos.
set -euo pipefail
dir=${1:?usage: make_camera_corpus.sh DIR COUNT}
count=${2:?usage: make_camera_corpus.sh DIR COUNT}
photos="$dir/photos"
mkdir -p "$photos"
for i in 1 2 3 4; do
    photo="$photos/photo$i.jpg"
    [ -f "$photo" ] && continue
    /usr/bin/convert -seed "$i" -size 4000x3000 plasma:fractal -quality 85 "$photo.tmp.jpg"
    /usr/bin/convert "$photo.tmp.jpg" -resize 160x120 -quality 80 "$photos/thumb$i.jpg"
    exiftool -q -overwrite_original "-ThumbnailImage<=$photos/thumb$i.jpg" "$photo.tmp.jpg"
    mv "$photo.tmp.jpg" "$photo"
done
target="$dir/camera$count"
if [ -d "$target" ] && [ "$(find "$target" -maxdepth 1 -name '*.jpg' | wc -l)" -eq "$count" ]; then
    echo "$target"
    exit 0
fi
rm -rf "$target"
mkdir -p "$target"
# One process for all the links (a fork per link would take hours for 100,000).
/usr/bin/python3 - "$photos" "$target" "$count" <<'PY'
import os, sys
photos, target, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
for n in range(count):
    os.link(f"{photos}/photo{n % 4 + 1}.jpg", f"{target}/IMG_{n:06d}.jpg")
PY
echo "$target"
