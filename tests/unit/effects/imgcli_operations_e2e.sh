#!/usr/bin/env bash
# imgcli convert's operations end to end on a 4 x 2 bitmap made here: the
# pixels they give (read back with dump), the sizes, and the refusal of
# unknown options and bad values (exit 2, one line, no file written).
# Usage: imgcli_operations_e2e.sh RUNNER IMGCLI WORKDIR (RUNNER empty
# natively, the Wine wrapper for the Windows build).
set -u
runner=$1 imgcli=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
fails=0
path() {  # a path as the program sees it
  if [ -n "$runner" ]; then printf 'Z:%s' "${1//\//\\}"; else printf '%s' "$1"; fi
}
run() { if [ -n "$runner" ]; then "$runner" "$imgcli" "$@"; else "$imgcli" "$@"; fi; }
fail() { echo "FAIL: $*"; fails=$((fails + 1)); }

# 24-bit bitmap, bottom row first, BGR: black, grey, yellow, white; then
# white, red, green, blue.
in=$work/in.bmp
printf 'BM\x4e\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00' >"$in"
printf '\x28\x00\x00\x00\x04\x00\x00\x00\x02\x00\x00\x00\x01\x00\x18\x00' >>"$in"
printf '\x00\x00\x00\x00\x18\x00\x00\x00\x13\x0b\x00\x00\x13\x0b\x00\x00' >>"$in"
printf '\x00\x00\x00\x00\x00\x00\x00\x00' >>"$in"
printf '\x00\x00\x00\x80\x80\x80\x00\xff\xff\xff\xff\xff' >>"$in"
printf '\xff\xff\xff\x00\x00\xff\x00\xff\x00\xff\x00\x00' >>"$in"
IN=$(path "$in")
OUT=$(path "$work/out.png")

# Converts with the operations and compares the pixels (BGRA, top row
# first, as hex) with the wanted ones.
pixels() {  # want-hex operations...
  local want=$1; shift
  rm -f "$work/out.png" "$work/out.adib"
  if ! run convert "$IN" "$OUT" "$@" >/dev/null 2>"$work/err"; then
    fail "convert $* exited $?: $(cat "$work/err")"; return
  fi
  run dump "$OUT" "$(path "$work/out.adib")" >/dev/null 2>&1
  local got
  got=$(tail -c +"$(($(head -n1 "$work/out.adib" | wc -c) + 1))" "$work/out.adib" | od -An -tx1 -v | tr -d ' \n')
  [ "$got" = "$want" ] || fail "convert $*: pixels $got, want $want"
}
info_as() {  # extension want-info operations...
  local out=$work/out.$1 want=$2; shift 2
  rm -f "$out"
  run convert "$IN" "$(path "$out")" "$@" >/dev/null 2>"$work/err" || { fail "convert $*: $(cat "$work/err")"; return; }
  local got
  got=$(run info "$(path "$out")" 2>&1 | tr -d '\r')
  [ "$got" = "$want" ] || fail "convert $*: info '$got', want '$want'"
}
info() { info_as png "$@"; }
refused() {  # operations...
  rm -f "$work/out.png"
  run convert "$IN" "$OUT" "$@" >/dev/null 2>"$work/err"
  local rc=$? lines
  lines=$(tr -d '\r' <"$work/err" | wc -l)
  [ "$rc" = 2 ] || fail "convert $*: exit $rc, want 2"
  [ "$lines" = 1 ] || fail "convert $*: $lines lines of error, want 1"
  [ ! -e "$work/out.png" ] || fail "convert $*: a file was written"
}

run --help >"$work/help" 2>&1 || fail "--help exited $?"
for option in --grey --light --mirror --invert --transparent --opaque --blend --shadow --trim \
  --resize --fit --at --zoom --shrink --tile --checker --alpha-mask --region --text; do
  grep -q -- "$option" "$work/help" || fail "--help does not list $option"
done

original=ffffffff0000ffff00ff00ffff0000ff000000ff808080ff00ffffffffffffff
pixels "$original"
pixels 000000ffffff00ffff00ffff00ffffffffffffff7f7f7fffff0000ff000000ff --invert
pixels ff0000ff00ff00ff0000ffffffffffffffffffff00ffffff808080ff000000ff --mirror x
pixels 000000ff808080ff00ffffffffffffffffffffff0000ffff00ff00ffff0000ff --mirror y
pixels ffffffff4c4c4cff969696ff1d1d1dff000000ff808080ffe2e2e2ffffffffff --grey
pixels ff0000ff00ff00ff0000ffffffffffffffffffff00ffffff808080ff000000ff --resize -4x0
pixels 0000ffff0000ffff0000ffff0000ffff0000ffff0000ffff0000ffff0000ffff --blend FF0000:100
pixels 000000ff0000ffff00ff00ffff0000ff000000ff808080ff00ffffff000000ff --transparent FFFFFF --opaque 000000
pixels 000000ffffffffffffffffffffffffffffffffffffffffffffffffff000000ff --transparent FFFFFF --alpha-mask
info "8x4 alpha=0 type=10" --resize 8x4
info "10x5 alpha=0 type=10" --fit 10x10
# --fit with a mode places the picture in exactly WxH: at scale 1 fill
# crops on whole pixels, held at the edge the point asks for.
pixels ffffffff0000ffff000000ff808080ff --fit 2x2 fill --at 0,50
pixels 00ff00ffff0000ff00ffffffffffffff --fit 2x2 fill --at 100,50 --zoom 1
pixels "$original" --fit 4x2 stretch
info "10x3 alpha=0 type=10" --fit 10x3 fit
info "10x3 alpha=0 type=10" --fit 10x3 fit --zoom 0.5 --at 0,100
info "3x7 alpha=0 type=10" --fit 3x7 stretch --invert
info "4x2 alpha=0 type=10" --shrink 10x10
info "2x1 alpha=0 type=10" --shrink 2x5
info "11x5 alpha=1 type=10" --tile 11x5:1:stagger:flipx
# A 32-bit bitmap keeps the graded alpha as it is.
info_as bmp "8x6 alpha=2 type=7" --keep32 --shadow 2:202020
info "4x2 alpha=0 type=10" --transparent FFFFFF --checker 1
info "3x2 alpha=1 type=10" --transparent FFFFFF --transparent 000000 --trim 1
info "3x2 alpha=1 type=10" --transparent FFFFFF --transparent 000000 --trim --nearest --resize 0x0

for bad in "--light 0" "--light abc" "--light 101" "--mirror z" "--blend GG0000" "--blend FF0000:0" \
  "--resize 10" "--resize axb" "--fit 0x5" "--tile 0x5" "--tile 5x5:x" "--shadow 11" "--shadow 2:red" \
  "--checker 0" "--trim 16" "--grey 9" "--region 3" "--text-size 0" "--text-at 1" "--frobnicate" \
  "--light" "--fill nothex" "--format" "--fit 5x5 fill --zoom 0.5" "--fit 5x5 fit --zoom 9" \
  "--fit 5x5 --at 10,10" "--at 10,10" "--fit 5x5 fit --at 101,0" "--fit 5x5 stretch --zoom 2" \
  "--fit 5x5 fit --zoom x" "--fit 5x5 fit --at 5" "--fit 5x5 fit --invert --zoom 2"; do
  # shellcheck disable=SC2086
  refused $bad
done

rm -f "$work/out.png"
if [ -n "$runner" ]; then
  info "4x2 alpha=0 type=10" --text-at 0,0 --text-color FF0000 --text-size 9 --text "Hi"
  info "4x2 alpha=1 type=10" --transparent FFFFFF --region 2
else
  run convert "$IN" "$OUT" --text "Hi" >/dev/null 2>&1
  [ $? = 1 ] && [ ! -e "$work/out.png" ] || fail "--text natively: exit 1 and no file wanted"
fi
echo "imgcli operations e2e: $fails failure(s)"
[ "$fails" = 0 ]
