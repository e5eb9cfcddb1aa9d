#!/usr/bin/python3
"""The faces the page is laid out in, for any computer: subsets of Liberation 2 (SIL Open
Font License 1.1) to the signs the page shows, as WOFF. A subset is a modified version,
which the licence forbids to bear the reserved name: each is renamed, its copyright and
licence records kept.

    polices.py SOURCE.ttf FAMILLE SORTIE.woff
"""
import logging
import sys

from fontTools import subset

# (Tables it drops, such as FontForge's time stamps, are not worth a word.)
logging.getLogger("fontTools").setLevel(logging.ERROR)

# Latin-1, the French ligatures and quotes, dashes, the ellipsis, the euro, arrows.
SIGNES = [*range(0x20, 0x7F), *range(0xA0, 0x100), 0x152, 0x153, 0x178, 0x2013, 0x2014,
          *range(0x2018, 0x201F), 0x2022, 0x2026, 0x2039, 0x203A, 0x20AC, 0x2192, 0x2212]


def main():
    source, famille, sortie = sys.argv[1:4]
    options = subset.Options()
    options.flavor = "woff"
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.recalc_timestamp = False
    police = subset.load_font(source, options)
    decoupe = subset.Subsetter(options)
    decoupe.populate(unicodes=SIGNES)
    decoupe.subset(police)

    noms = police["name"]
    style = noms.getDebugName(2)
    complet = famille if style == "Regular" else f"{famille} {style}"
    postscript = complet.replace(" ", "")
    for record in noms.names:
        if record.nameID in (1, 16):
            record.string = famille
        elif record.nameID in (3, 6):
            record.string = postscript
        elif record.nameID == 4:
            record.string = complet
        elif record.nameID in (17,):
            record.string = style
    subset.save_font(police, sortie, options)


if __name__ == "__main__":
    main()
