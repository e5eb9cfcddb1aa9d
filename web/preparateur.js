// The page's worker: each message is one run. A preparation, on a File the page chose
// or on the channels the browser decoded, whose answer carries the prepared WAV's bytes;
// or a conversion of a large File (`convertir`), whose answer carries what the run showed
// and its files.
"use strict";

const kEntree = "/entree";
const attente = [];

// The decoded channels as a 32-bit float WAV, which libsndfile reads as they are.
function WavFlottant(canaux, frequence) {
  const nc = canaux.length, n = canaux[0].length;
  const taille = n * nc * 4;
  if (taille > 0xffffffff - 58) throw new Error("trop long pour être préparé dans la page");
  const entete = new DataView(new ArrayBuffer(58));
  const texte = (o, t) => { for (let i = 0; i < 4; ++i) entete.setUint8(o + i, t.charCodeAt(i)); };
  texte(0, "RIFF"); entete.setUint32(4, 50 + taille, true); texte(8, "WAVE");
  texte(12, "fmt "); entete.setUint32(16, 18, true);
  entete.setUint16(20, 3, true); entete.setUint16(22, nc, true);
  entete.setUint32(24, frequence, true); entete.setUint32(28, frequence * nc * 4, true);
  entete.setUint16(32, nc * 4, true); entete.setUint16(34, 32, true); entete.setUint16(36, 0, true);
  texte(38, "fact"); entete.setUint32(42, 4, true); entete.setUint32(46, n, true);
  texte(50, "data"); entete.setUint32(54, taille, true);
  const parties = [entete.buffer];
  const bloc = 65536;
  for (let debut = 0; debut < n; debut += bloc) {
    const fin = Math.min(n, debut + bloc);
    const entrelace = new Float32Array((fin - debut) * nc);
    for (let c = 0; c < nc; ++c) {
      const canal = canaux[c];
      for (let i = debut, j = c; i < fin; ++i, j += nc) entrelace[j] = canal[i];
    }
    parties.push(entrelace.buffer);
  }
  return new Blob(parties);
}

// The file is read through a window of 4 MiB: libsndfile asks for a few kilobytes at a
// time, and each read of a File costs the same whatever its size. A longer read (the
// conversion's whole source) goes straight into the engine's block, 8 MiB at a time, so
// that the file is never held twice. A file the browser no longer reads (changed or gone
// since it was chosen) is a read error.
const kFenetre = 4 << 20, kMorceau = 8 << 20;
// Each piece read is given away at once, posted to a closed port: the browser would keep
// the pieces until its next collection, and Chromium's collector lets them pile up to a
// second copy of the file.
const poubelle = new MessageChannel();
poubelle.port2.close();
const Jeter = (b) => poubelle.port1.postMessage(null, [b]);
let fenetre = {contenu: null, debut: 0, octets: new Uint8Array(0)};
function LireParFenetre(flux, tampon, decalage, longueur, position) {
  const contenu = flux.node.contents;
  if (position >= contenu.size) return 0;
  try {
    if (longueur > kFenetre) {
      const fin = Math.min(contenu.size, position + longueur);
      let lu = 0;
      while (position + lu < fin) {
        const bout = contenu.slice(position + lu, Math.min(fin, position + lu + kMorceau));
        const o = new Uint8Array(WORKERFS.reader.readAsArrayBuffer(bout));
        if (!o.length) break;
        tampon.set(o, decalage + lu);
        lu += o.length;
        Jeter(o.buffer);
      }
      return lu;
    }
    const f = fenetre;
    if (f.contenu !== contenu || position < f.debut || position + longueur > f.debut + f.octets.length) {
      const bout = contenu.slice(position, position + kFenetre);
      fenetre = {contenu, debut: position, octets: new Uint8Array(WORKERFS.reader.readAsArrayBuffer(bout))};
    }
  } catch (e) {
    throw new FS.ErrnoError(29);  // EIO
  }
  const o = fenetre.octets.subarray(position - fenetre.debut, position - fenetre.debut + longueur);
  tampon.set(o, decalage);
  return o.length;
}

function Executer(m) {
  const monter = m.fichier
    ? {files: [m.fichier]}
    : {blobs: [{name: "decode.wav", data: WavFlottant(m.canaux, m.frequence)}]};
  FS.mkdir(kEntree);
  FS.mount(WORKERFS, monter, kEntree);
  const chemin = kEntree + "/" + (m.fichier ? m.fichier.name : "decode.wav");
  const r = m.reglages;
  let fin;
  try {
    fin = Module.ccall("PreparerPage", "number",
                       ["string", "string", "number", "number", "number", "number", "number"],
                       [chemin, m.nom, r.memoire, r.frequence, r.normaliser, r.tramage, r.rogner]);
  } finally {
    fenetre = {contenu: null, debut: 0, octets: new Uint8Array(0)};
    FS.unmount(kEntree);
    FS.rmdir(kEntree);
  }
  const reponse = {
    fin,
    nom: UTF8ToString(Module._PreparationNom()),
    resume: UTF8ToString(Module._PreparationResume()),
    avis: UTF8ToString(Module._PreparationAvis()),
    frequence: Module._PreparationFrequence(),
    octets: null,
  };
  if (fin === 1) {
    const p = Module._PreparationOctets();
    reponse.octets = HEAPU8.slice(p, p + Module._PreparationTaille()).buffer;
  }
  Module._PreparationLiberer();
  postMessage(reponse, reponse.octets ? [reponse.octets] : []);
}

// The page's run on the page's selection: `nom`, in the folder where the File is, for a
// memory of `tailleMem` bytes, with the options as they were at the click. The answer:
// the run's Erreurs, what it showed (`evenements`, as the page's own run gives them),
// whether the selection still holds, and the files it placed among `noms`, with its
// checksum block.
const kChoix = "/choix";
function Convertir(m) {
  const evenements = [];
  Module.page = {evenement: (e) => evenements.push(e), option: (i) => m.options[i]};
  FS.mkdir(kChoix);
  FS.mount(WORKERFS, {files: [m.fichier]}, kChoix);
  FS.chdir(kChoix);
  Module.ccall("PageSelectionner", null, ["string", "number", "number"], [m.nom, 1, m.tailleMem]);
  const erreurs = Module._PageConvertir() >>> 0;
  const fichiers = [];
  const taille = Module._malloc(4);
  for (const nom of m.noms) {
    const p = Module.ccall("PageFichier", "number", ["string", "number"], [nom, taille]);
    if (p) fichiers.push({nom, octets: HEAPU8.slice(p, p + HEAPU32[taille >> 2]).buffer});
  }
  Module._free(taille);
  const transfert = fichiers.map((f) => f.octets);
  for (const e of evenements) if (e.pixels) transfert.push(e.pixels.buffer);
  postMessage({erreurs, evenements, valide: Module._PageValide(), fichiers, resume: UTF8ToString(Module._PageResume())},
              transfert);
}

function Recevoir(e) {
  try {
    if (e.data.convertir) Convertir(e.data.convertir);
    else Executer(e.data);
  } catch (erreur) {
    postMessage({fin: 0, avis: String(erreur && erreur.message ? erreur.message : erreur)});
  }
}

// The WebAssembly comes compiled from the page, in the first message: the page compiles
// it once for all its workers.
let recevoirModule = null;
const moduleRecu = new Promise((recevoir) => (recevoirModule = recevoir));
Module.instantiateWasm = (imports, recevoir) => {
  moduleRecu.then((m) => WebAssembly.instantiate(m, imports))
      .then((instance) => recevoir(instance))
      .catch((erreur) => postMessage({fin: 0, avis: String(erreur && erreur.message ? erreur.message : erreur)}));
  return {};
};

self.onmessage = (e) => (e.data.module ? recevoirModule(e.data.module) : attente.push(e));
Module.onRuntimeInitialized = () => {
  WORKERFS.stream_ops.read = LireParFenetre;
  self.onmessage = Recevoir;
  while (attente.length) Recevoir(attente.shift());
};
