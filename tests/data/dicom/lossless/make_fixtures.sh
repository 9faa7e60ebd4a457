#!/usr/bin/env bash
# Makes the lossless JPEG DICOM fixtures and their dcmj2pnm references. dcmtk 3.6.7, netpbm, ImageMagick.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# A grey data set in dump2dcm's form: columns rows bits-allocated bits-stored frames name; the samples
# are a gradient with a deterministic scatter, so that the predictors have work to do.
dump() {
  python3 - "$@" <<'PY'
import sys
cols, rows, alloc, stored, frames, name = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]), sys.argv[6]
top = (1 << stored) - 1
seed = 12345
values = []
for f in range(frames):
    for y in range(rows):
        for x in range(cols):
            seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
            v = (x * top // max(cols - 1, 1) + y * top // max(rows - 1, 1) // 3 + f * top // 5 + seed % (top // 8 + 1)) % (top + 1)
            values.append(v)
fmt = "%02x" if alloc == 8 else "%04x"
with open(name, "w") as out:
    out.write("(0008,0016) UI =SecondaryCaptureImageStorage\n(0008,0018) UI [1.2.3.4]\n")
    out.write("(0028,0002) US 1\n(0028,0004) CS [MONOCHROME2]\n")
    if frames > 1:
        out.write("(0028,0008) IS [%d]\n" % frames)
    out.write("(0028,0010) US %d\n(0028,0011) US %d\n" % (rows, cols))
    out.write("(0028,0100) US %d\n(0028,0101) US %d\n(0028,0102) US %d\n(0028,0103) US 0\n" % (alloc, stored, stored - 1))
    out.write("(7fe0,0010) %s %s\n" % ("OB" if alloc == 8 else "OW", "\\".join(fmt % v for v in values)))
PY
}

dump 32 24 8 8 1 "$tmp/grey8.txt"
dump 64 48 8 8 3 "$tmp/frames8.txt"
dump 24 16 16 16 1 "$tmp/grey16.txt"
dump 24 16 16 12 1 "$tmp/grey12.txt"
for n in grey8 frames8 grey16 grey12; do dump2dcm -q +te +l 100000 "$tmp/$n.txt" "$tmp/$n.dcm"; done
convert -seed 7 -size 20x14 plasma:red-blue -type truecolor BMP3:"$tmp/rgb.bmp"
img2dcm -q -i BMP "$tmp/rgb.bmp" "$tmp/rgb.dcm"

# First-order prediction (SV1, .70) and process 14 with predictor 6 or 7 (.57); the 3-frame set in
# fragments of at most 1 KB, so that frames span several items.
dcmcjpeg -q +e1 "$tmp/grey8.dcm" grey8-sv1.dcm
dcmcjpeg -q +el +sv 7 +fs 1 "$tmp/frames8.dcm" frames8-p14-fragments.dcm
dcmcjpeg -q +el "$tmp/grey16.dcm" grey16-p14.dcm
dcmcjpeg -q +e1 "$tmp/grey12.dcm" grey12-sv1.dcm
dcmcjpeg -q +e1 "$tmp/rgb.dcm" rgb-sv1.dcm
cp "$tmp/grey16.dcm" grey16-uncompressed.dcm
cp "$tmp/grey12.dcm" grey12-uncompressed.dcm

# References: 8-bit pictures as dcmj2pnm shows them; 12- and 16-bit samples as it decodes them.
dcmj2pnm -q +op grey8-sv1.dcm grey8-sv1.pgm
for f in 1 2 3; do dcmj2pnm -q +op +F $f frames8-p14-fragments.dcm frames8-p14-fragments.$f.pgm; done
dcmj2pnm -q +op rgb-sv1.dcm rgb-sv1.ppm
dcmj2pnm -q +opw grey16-p14.dcm | pamtopnm > grey16-p14.pgm
dcmj2pnm -q +opn 12 grey12-sv1.dcm | pamtopnm > grey12-sv1.pgm
