// The preparation's worker: each message is one run, on a File the page chose or on
// the channels the browser decoded; the answer carries the prepared WAV's bytes.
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
// time, and each read of a File costs the same whatever its size.
const kFenetre = 4 << 20;
let fenetre = {contenu: null, debut: 0, octets: new Uint8Array(0)};
function LireParFenetre(flux, tampon, decalage, longueur, position) {
  const contenu = flux.node.contents;
  if (position >= contenu.size) return 0;
  const f = fenetre;
  if (f.contenu !== contenu || position < f.debut || position + longueur > f.debut + f.octets.length) {
    const bout = contenu.slice(position, position + Math.max(longueur, kFenetre));
    fenetre = {contenu, debut: position, octets: new Uint8Array(WORKERFS.reader.readAsArrayBuffer(bout))};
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

function Recevoir(e) {
  try {
    Executer(e.data);
  } catch (erreur) {
    postMessage({fin: 0, avis: String(erreur && erreur.message ? erreur.message : erreur)});
  }
}

self.onmessage = (e) => attente.push(e);
Module.onRuntimeInitialized = () => {
  WORKERFS.stream_ops.read = LireParFenetre;
  self.onmessage = Recevoir;
  while (attente.length) Recevoir(attente.shift());
};
