#!/usr/bin/env bash
# EPROM.HEX and EPROM.S19 read back by srec_cat, and the printed checksums against Python's
# own.
set -euo pipefail
cli=$1
demo=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
for memoire in 27c64 27c080; do
  "$cli" --hex --srec --memoire "$memoire" "$demo" >sortie.txt
  srec_cat EPROM.HEX -intel -o relu.bin -binary
  cmp relu.bin EPROM.BIN
  srec_cat EPROM.S19 -Motorola -o relu.bin -binary
  cmp relu.bin EPROM.BIN
  python3 - <<'PY'
import zlib
image = open("EPROM.BIN", "rb").read()
lignes = open("sortie.txt", encoding="utf-8").read().split("\n")
bloc = lignes[lignes.index("== Image EPROM ==") + 1:]
attendu = [
    "Taille : %d octets" % len(image),
    "Durée : %s s à 11025 Hz" % ("%.3f" % (len(image) / 11025)).replace(".", ","),
    "Somme 16 bits : %04X" % (sum(image) & 0xFFFF),
    "Somme 32 bits : %08X" % (sum(image) & 0xFFFFFFFF),
    "CRC-32 : %08X" % (zlib.crc32(image) & 0xFFFFFFFF),
    "",
]
assert bloc == attendu, (bloc, attendu)
assert lignes[lignes.index("== Image EPROM ==") - 1] == "", "a blank line before the heading"
PY
  echo "ok: $memoire ($(stat -c %s EPROM.BIN) bytes)"
done
# The 1 MB image crosses 64 KiB boundaries: extended linear address records; its
# S-records have 24-bit addresses and 65,536 of them are counted by an S6.
grep -c '^:02000004' EPROM.HEX | grep -qx 15
grep -c '^S2' EPROM.S19 | grep -qx 65536
grep -qx 'S604010000FA.' EPROM.S19

# An image shorter than the chip: the second block gives the sums of the programmer's buffer,
# the image followed by 0xFF up to the chip's size.
rm EPROM.HEX EPROM.S19
for memoire in 27c64:8192 27c512:65536 27c080:1048576; do
  "$cli" --sans-silence --memoire "${memoire%%:*}" "$demo" >sortie.txt
  TAILLE=${memoire##*:} python3 - <<'PY'
import os, zlib
taille = int(os.environ["TAILLE"])
image = open("EPROM.BIN", "rb").read()
lignes = open("sortie.txt", encoding="utf-8").read().split("\n")
if len(image) >= taille:
    assert not any(l.startswith("== Tampon") for l in lignes), lignes[-12:]
else:
    tampon = image + b"\xff" * (taille - len(image))
    debut = lignes.index("== Tampon du programmateur : l'image et 0xFF jusqu'à %d octets ==" % taille)
    attendu = [
        "Taille : %d octets" % taille,
        "Somme 16 bits : %04X" % (sum(tampon) & 0xFFFF),
        "Somme 32 bits : %08X" % (sum(tampon) & 0xFFFFFFFF),
        "CRC-32 : %08X" % (zlib.crc32(tampon) & 0xFFFFFFFF),
        "",
    ]
    assert lignes[debut + 1:] == attendu, (lignes[debut + 1:], attendu)
    assert lignes[debut - 1] == "", "a blank line before the heading"
PY
  echo "ok: --sans-silence ${memoire%%:*} ($(stat -c %s EPROM.BIN) bytes)"
done
