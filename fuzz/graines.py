#!/usr/bin/env python3
"""Writes the seed corpus: valid files and crafted headers, each behind an option byte."""
import os
import struct
import sys

sortie = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus")
os.makedirs(sortie, exist_ok=True)


def wav(n=2000, rate=11025, byterate=None, fmt=16, chunks=b"", tag=b"data", count=None,
        channels=1, riff=b"RIFF", wave=b"WAVEfmt ", fill=0x80, samples=None):
    body = samples if samples is not None else bytes((i * 37) & 255 for i in range(n))
    f = struct.pack("<HHIIHH", 1, channels, rate, byterate or rate, 1, 8) + b"\0" * (fmt - 16)
    data = tag + struct.pack("<I", len(body) if count is None else count) + body
    o = riff + b"\0\0\0\0" + wave + struct.pack("<I", fmt) + f + chunks + data
    o = o + bytes([fill]) * max(0, 1024 - len(o))
    return o[:4] + struct.pack("<I", len(o) - 8) + o[8:]


graines = {
    "standard": wav(),
    "fmt18": wav(fmt=18),
    "fact_list": wav(chunks=b"fact\4\0\0\0\xd0\7\0\0" + b"LIST\x14\0\0\0" + b"x" * 20),
    "data_255": wav(chunks=b"LIST" + struct.pack("<I", 211) + b"x" * 211),
    "data_256": wav(chunks=b"LIST" + struct.pack("<I", 212) + b"x" * 212),
    "deux_data": wav(samples=b"\x80" * 56 + b"data\x0a\0\0\0" + b"\x80" * 2000),
    "compte_max": wav(count=0xFFFFFFFF),
    "compte_2_31": wav(count=1 << 31),
    "stereo": wav(channels=2, byterate=22050),
    "seize_bits": wav(byterate=22050),
    "frequence_3000": wav(rate=3000),
    "frequence_35000": wav(rate=35000),
    "minuscules": wav(riff=b"riff", wave=b"wavefmt ", tag=b"DATA"),
    "vide": wav(n=0),
    "impair": wav(n=1001),
    "court": b"RIFF" + b"\0" * 500,
    "ff": b"\xff" * 1024,
    "data_repete": b"data" * 300,
    "entete_seule": wav(n=0)[:44],
    "fmt_tronque": wav()[:30] + b"\0" * 1000,
}
for nom, octets in graines.items():
    for choix in (0x78, 0x01, 0xFF, 0x00):
        with open(os.path.join(sortie, "%s-%02x" % (nom, choix)), "wb") as f:
            f.write(bytes([choix]) + octets)
