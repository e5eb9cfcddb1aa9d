// The pixels of a PNG, for the page's tests: an 8-bit RGB or RGBA image as RGB rows.
"use strict";
const assert = require("node:assert/strict");
const zlib = require("node:zlib");

// RGB rows of an 8-bit RGB or RGBA PNG.
function Png(octets) {
  let largeur = 0, hauteur = 0, type = 0;
  const idat = [];
  for (let i = 8; i < octets.length;) {
    const n = octets.readUInt32BE(i);
    const nom = octets.toString("latin1", i + 4, i + 8);
    const d = octets.subarray(i + 8, i + 8 + n);
    if (nom === "IHDR") {
      largeur = d.readUInt32BE(0);
      hauteur = d.readUInt32BE(4);
      assert.equal(d[8], 8, "PNG de 8 bits par composante");
      type = d[9];
    } else if (nom === "IDAT") {
      idat.push(d);
    }
    i += 12 + n;
  }
  const bpp = type === 6 ? 4 : 3;
  const brut = zlib.inflateSync(Buffer.concat(idat));
  const ligne = largeur * bpp;
  const px = Buffer.alloc(largeur * hauteur * 3);
  let avant = Buffer.alloc(ligne);
  for (let y = 0; y < hauteur; ++y) {
    const filtre = brut[y * (ligne + 1)];
    const l = Buffer.from(brut.subarray(y * (ligne + 1) + 1, (y + 1) * (ligne + 1)));
    for (let x = 0; x < ligne; ++x) {
      const a = x >= bpp ? l[x - bpp] : 0, b = avant[x], c = x >= bpp ? avant[x - bpp] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const pred = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filtre];
      l[x] = (l[x] + pred) & 0xff;
    }
    for (let x = 0; x < largeur; ++x) l.copy(px, (y * largeur + x) * 3, x * bpp, x * bpp + 3);
    avant = l;
  }
  return {largeur, hauteur, px};
}

module.exports = {Png};
