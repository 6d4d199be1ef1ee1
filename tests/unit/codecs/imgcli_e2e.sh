#!/usr/bin/env bash
# imgcli end to end: info, dump and convert on corpus files, and exit codes.
# Usage: imgcli_e2e.sh RUNNER IMGCLI CORPUS WORKDIR (RUNNER empty natively,
# the Wine wrapper for the Windows build).
set -u
runner=$1 imgcli=$2 corpus=$3 work=$4
if [ ! -d "$corpus/pngsuite" ] || [ ! -d "$corpus/bmpsuite" ]; then
  echo "no corpus beside the repository: skipped"
  exit 0
fi
mkdir -p "$work"
fails=0
path() {  # a path as the program sees it
  if [ -n "$runner" ]; then printf 'Z:%s' "${1//\//\\}"; else printf '%s' "$1"; fi
}
run() { if [ -n "$runner" ]; then "$runner" "$imgcli" "$@"; else "$imgcli" "$@"; fi; }
expect() {  # want-rc want-stdout args...
  local want_rc=$1 want_out=$2; shift 2
  local out rc
  run "$@" >"$work/out" 2>"$work/err" </dev/null; rc=$?
  out=$(tr -d '\r' <"$work/out")
  if [ "$rc" != "$want_rc" ] || { [ -n "$want_out" ] && [ "$out" != "$want_out" ]; }; then
    echo "FAIL: imgcli $* -> rc=$rc out='$out' (want rc=$want_rc out='$want_out')"
    cat "$work/err"
    fails=$((fails + 1))
  fi
}
expect 0 "32x32 alpha=2 type=10" info "$(path "$corpus/pngsuite/basn6a08.png")"
expect 0 "32x32 alpha=0 type=10" info "$(path "$corpus/pngsuite/basi3p02.png")"
expect 0 "32x32 alpha=1 type=10" info "$(path "$corpus/pngsuite/tbbn3p08.png")"
expect 0 "127x64 alpha=0 type=1" info "$(path "$corpus/bmpsuite/g/pal8rle.bmp")"
expect 1 "" info "$(path "$corpus/pngsuite/xcrn0g04.png")"
if ! grep -q 'not a picture any reader takes' "$work/err"; then
  echo "FAIL: no reason on stderr: $(cat "$work/err")"; fails=$((fails + 1))
fi
expect 1 "" info "$(path "$corpus/pngsuite/xcsn0g01.png")"
if ! grep -q 'PNG: a chunk.s CRC does not match' "$work/err"; then
  echo "FAIL: no PNG reason on stderr: $(cat "$work/err")"; fails=$((fails + 1))
fi
expect 1 "" info "$(path "$corpus/pngsuite/no-such-file.png")"
if ! grep -q 'cannot be opened' "$work/err"; then
  echo "FAIL: no reason on stderr: $(cat "$work/err")"; fails=$((fails + 1))
fi
expect 2 "" frobnicate
expect 0 "" dump "$(path "$corpus/pngsuite/basn6a08.png")" "$(path "$work/a.adib")"
if [ "$(head -n1 "$work/a.adib")" != "ADIB1 32 32 2 10" ]; then
  echo "FAIL: dump header: $(head -n1 "$work/a.adib")"; fails=$((fails + 1))
fi
size=$(stat -c %s "$work/a.adib")
if [ "$size" != $((17 + 32 * 32 * 4)) ]; then echo "FAIL: dump size $size"; fails=$((fails + 1)); fi
expect 0 "" convert "$(path "$corpus/pngsuite/basn6a08.png")" "$(path "$work/a.bmp")" --keep32
expect 0 "32x32 alpha=2 type=7" info "$(path "$work/a.bmp")"
expect 0 "" convert "$(path "$corpus/pngsuite/basn6a08.png")" "$(path "$work/b.bmp")" --fill 00FF00
expect 0 "32x32 alpha=0 type=1" info "$(path "$work/b.bmp")"
expect 0 "" convert "$(path "$corpus/pngsuite/basn6a08.png")" "$(path "$work/c.png")"
expect 0 "32x32 alpha=2 type=10" info "$(path "$work/c.png")"
expect 0 "" convert "$(path "$corpus/bmpsuite/g/pal8rle.bmp")" "$(path "$work/d.out")" --format png
expect 0 "127x64 alpha=0 type=10" info "$(path "$work/d.out")"
if [ -d "$corpus/gif" ] && [ -d "$corpus/tga" ] && [ -d "$corpus/ico" ]; then
  expect 0 "2x2 alpha=1 type=9" info "$(path "$corpus/gif/pygif/transparent.gif")"
  expect 0 "200x32 alpha=2 type=128" info "$(path "$corpus/tga/pillow-common/200x32_rgba_tl_rle.tga")"
  expect 0 "48x48 alpha=2 type=8" info "$(path "$corpus/ico/pillow/python.ico")"
fi
if [ -d "$corpus/webp" ]; then
  # WebP, read by the engine itself on both builds.
  expect 0 "128x128 alpha=0 type=1" info "$(path "$corpus/webp/test.webp")"
  expect 0 "1000x307 alpha=2 type=7" info "$(path "$corpus/webp/lossless1.webp")"
  expect 0 "" convert "$(path "$corpus/webp/lossy_alpha1.webp")" "$(path "$work/w.png")"
  expect 0 "1000x307 alpha=2 type=10" info "$(path "$work/w.png")"
  head -c 2000 "$corpus/webp/lossy_alpha1.webp" >"$work/cut.webp"
  expect 1 "" info "$(path "$work/cut.webp")"
  if ! grep -q 'WebP: ' "$work/err"; then
    echo "FAIL: no WebP reason on stderr: $(cat "$work/err")"; fails=$((fails + 1))
  fi
fi
expect 0 "" convert "$(path "$corpus/pngsuite/basn6a08.png")" "$(path "$work/e.tga")" --rle --keep32
expect 0 "32x32 alpha=2 type=128" info "$(path "$work/e.tga")"
expect 0 "" convert "$(path "$corpus/pngsuite/basi3p02.png")" "$(path "$work/f.gif")" --palette exact
expect 0 "32x32 alpha=0 type=9" info "$(path "$work/f.gif")"
expect 1 "" convert "$(path "$corpus/pngsuite/basn2c08.png")" "$(path "$work/g.gif")" --palette exact
expect 0 "" convert "$(path "$corpus/pngsuite/basn6a08.png")" "$(path "$work/h.out")" --format gif --tolerance 200
expect 0 "32x32 alpha=1 type=9" info "$(path "$work/h.out")"
expect 2 "" convert "$(path "$corpus/pngsuite/basn6a08.png")" "$(path "$work/i.gif")" --palette many
expect 2 "" convert "$(path "$corpus/pngsuite/basn6a08.png")" "$(path "$work/c.bmp")" --fill nothex
# JPEG: written by the engine's own writer (GDI+ is missing for this test)
# and read back by the engine's own reader, natively as on Windows.
expect 0 "" convert "$(path "$corpus/pngsuite/basn6a08.png")" "$(path "$work/j.jpg")" --quality 90 --fill 00FF00
if [ "$(head -c 2 "$work/j.jpg" | od -An -tx1 | tr -d ' ')" != ffd8 ] ||
   [ "$(tail -c 2 "$work/j.jpg" | od -An -tx1 | tr -d ' ')" != ffd9 ]; then
  echo "FAIL: j.jpg is not a JPEG file"; fails=$((fails + 1))
fi
expect 0 "32x32 alpha=0 type=1" info "$(path "$work/j.jpg")"
expect 0 "" dump "$(path "$work/j.jpg")" "$(path "$work/j.adib")"
if [ "$(head -n1 "$work/j.adib")" != "ADIB1 32 32 0 1" ]; then
  echo "FAIL: JPEG dump header: $(head -n1 "$work/j.adib")"; fails=$((fails + 1))
fi
expect 0 "" convert "$(path "$work/j.jpg")" "$(path "$work/j.png")"
expect 0 "32x32 alpha=0 type=10" info "$(path "$work/j.png")"
# cjpeg's progressive and CMYK files by ImageMagick (the JPEG fuzz seeds);
# arithmetic coding the engine refuses by name, which the platform reads.
seeds=$(cd "$(dirname "$0")/../../fuzz/corpus/jpeg" && pwd)
expect 0 "24x16 alpha=0 type=1" info "$(path "$seeds/progressive.jpg")"
expect 0 "24x16 alpha=0 type=1" info "$(path "$seeds/cmyk.jpg")"
if [ -n "$runner" ]; then
  expect 0 "24x16 alpha=0 type=1" info "$(path "$seeds/arithmetic.jpg")"
else
  expect 1 "" info "$(path "$seeds/arithmetic.jpg")"
  if ! grep -q 'JPEG: arithmetic' "$work/err"; then
    echo "FAIL: no JPEG reason on stderr: $(cat "$work/err")"; fails=$((fails + 1))
  fi
fi
expect 0 "" convert "$(path "$corpus/bmpsuite/g/pal8rle.bmp")" "$(path "$work/k.out")" --format jpg
expect 2 "" convert "$(path "$corpus/pngsuite/basn6a08.png")" "$(path "$work/l.jpg")" --quality 0
expect 2 "" convert "$(path "$corpus/pngsuite/basn6a08.png")" "$(path "$work/l.jpg")" --quality
if [ -e "$work/l.jpg" ]; then echo "FAIL: l.jpg written after a refused command"; fails=$((fails + 1)); fi
echo "imgcli e2e: $fails failure(s)"
[ "$fails" = 0 ]
