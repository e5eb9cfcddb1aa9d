// wav2eprom.html in Debian's chromium, opened from file://, against wav2eprom-cli on the
// same sources: the report, the overview's pixels, the downloads and the checksums must
// be the command line's, for accepted, truncated, padded and refused sources.
//   node page.cjs PAGE.html WAV2EPROM-CLI LAYOUT.png|-
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const {spawnSync} = require("node:child_process");
const {chromium} = require("playwright-core");
const {Wav, Son} = require("./wav.cjs");
const {Png} = require("./png.cjs");
const {Derouler, Finir, Executer} = require("./cas.cjs");

const [pageHtml, cliDonne, layoutPng] = process.argv.slice(2);
const cli = path.resolve(cliDonne);
const temp = fs.mkdtempSync(path.join(os.tmpdir(), "wav2eprom-page-"));
const demo = path.join(__dirname, "..", "..", "data", "accueil.wav");

function Chromium() {
  if (process.env.WAV2EPROM_CHROMIUM) return process.env.WAV2EPROM_CHROMIUM;
  for (const d of (process.env.PATH || "").split(":")) {
    const p = path.join(d, "chromium");
    if (fs.existsSync(p)) return p;
  }
  throw new Error("chromium introuvable (PATH ou WAV2EPROM_CHROMIUM)");
}

// --- fixtures ---

function Fixture(nom, octets) {
  const dossier = fs.mkdtempSync(path.join(temp, "source-"));
  const chemin = path.join(dossier, nom);
  fs.writeFileSync(chemin, octets);
  return chemin;
}

// --- the command line's answer ---

const kMemoires = ["27c64", "27c128", "27c256", "27c512", "27c010", "27c020", "27c040", "27c080"];

function Cli(source, c) {
  const dossier = fs.mkdtempSync(path.join(temp, "cli-"));
  const args = ["--memoire", kMemoires[c.memoire], "--hex", "--apercu", "apercu.png"];
  if (c.tronquer === false) args.push("--sans-troncature");
  if (c.ajouter === false) args.push("--sans-silence");
  if (c.volin === false) args.push("--sans-fondu-entree");
  if (c.volout === false) args.push("--sans-fondu-sortie");
  const r = spawnSync(cli, [...args, source], {cwd: dossier});
  const lire = (nom) => (fs.existsSync(path.join(dossier, nom)) ? fs.readFileSync(path.join(dossier, nom)) : null);
  return {
    code: r.status,
    // The command line names the file by its path, the page by its name.
    sortie: r.stdout.toString("utf8").split(path.dirname(source) + "/").join(""),
    bin: lire("EPROM.BIN"),
    wav: lire("EPROM.WAV"),
    hex: lire("EPROM.HEX"),
    apercu: lire("apercu.png"),
  };
}

// --- the page ---

async function Pixels(page) {
  const b64 = await page.evaluate(() => {
    const d = document.getElementById("IMG").getContext("2d").getImageData(0, 0, 514, 129).data;
    let s = "";
    for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
    return btoa(s);
  });
  return Buffer.from(b64, "base64");
}

async function Choisir(page, chemin) {
  const [dialogue] = await Promise.all([page.waitForEvent("filechooser"), page.click("#BoutonOuvrir")]);
  await dialogue.setFiles(chemin);
  await page.waitForFunction(() => !document.getElementById("Form1").inert);
}

async function Options(page, c) {
  await page.selectOption("#CBtypemem", {index: c.memoire});
  for (const [id, v] of [["CBtronquer", c.tronquer], ["CBajouter", c.ajouter], ["CBvolin", c.volin], ["CBvolout", c.volout]])
    await page.setChecked(`#${id} input`, v !== false);
}

// Convert; each box is read and closed as a user would. Gives the boxes seen.
async function Convertir(page) {
  const boites = [];
  await page.click("#BoutonConvertir");
  for (;;) {
    const etat = await page.waitForFunction(() => {
      if (document.getElementById("Boite").open) return "boite";
      return document.getElementById("Form1").inert ? false : "fini";
    });
    if ((await etat.jsonValue()) === "fini") return boites;
    boites.push({
      titre: await page.textContent("#BoiteTitre"),
      texte: await page.textContent("#BoiteTexte"),
    });
    await page.click("#BoiteOK");
  }
}

async function Telecharger(page, id) {
  assert.equal(await page.textContent(`#${id}`), await page.getAttribute(`#${id}`, "download"));
  const [t] = await Promise.all([page.waitForEvent("download"), page.click(`#${id}`)]);
  return {nom: t.suggestedFilename(), octets: fs.readFileSync(await t.path())};
}

const kEtapes = [];
// What the page said on its console as an error, or threw.
const erreurs = [];
function Cas(nom, f) {
  kEtapes.push({nom, f});
}

// --- the cases ---

const kControles = {
  CBtronquer: [0, 0, 417, 25], CBajouter: [0, 24, 417, 25], CBvolin: [0, 48, 225, 25],
  CBvolout: [232, 48, 313, 25], CBtypemem: [421, 8, 124, 24], IMG: [16, 74, 514, 129],
  STnom: [8, 208, 529, 24], Memo: [2, 235, 448, 134], BoutonOuvrir: [456, 237, 89, 25],
  BoutonConvertir: [456, 267, 89, 25], MediaPlayer1: [458, 296, 85, 20],
  STpos: [464, 320, 73, 20], StatusBar1: [0, 369, 547, 22],
};

async function Rectangles(page) {
  return page.evaluate((ids) => {
    const f = document.getElementById("Form1").getBoundingClientRect();
    const r = {Form1: [0, 0, f.width, f.height]};
    for (const id of ids) {
      const e = document.getElementById(id).getBoundingClientRect();
      r[id] = [e.left - f.left, e.top - f.top, e.width, e.height];
    }
    r.panneaux = Array.from(document.querySelectorAll("#StatusBar1 div"), (d) => d.getBoundingClientRect().left - f.left);
    return r;
  }, Object.keys(kControles));
}

Cas("au démarrage : textes, contrôles à leurs pixels, image bleu marine", async (page) => {
  // A browser trims the title it shows; the caption above the window keeps its space.
  assert.equal(await page.textContent("#Titre"), " Convertisseur de WAV en BIN pour accueil vocal - V 1.2");
  assert.equal(await page.title(), "Convertisseur de WAV en BIN pour accueil vocal - V 1.2");
  assert.match(await page.getAttribute("link[rel=icon]", "href"), /^data:image\/png;base64,iVBOR/);
  assert.equal(await page.textContent("#STnom"), "Aucun fichier chargé...");
  assert.equal(await page.inputValue("#Memo"), "");
  assert.equal(await page.$eval("#CBtypemem", (s) => s.options[s.selectedIndex].text), "EPROM 27c512");
  assert.deepEqual(await page.$$eval("#CBtypemem option", (o) => o.map((e) => e.text)), kMemoires.map((m) => "EPROM " + m));
  assert.equal(await page.textContent("#CBtronquer"), "Tronquer les données pour obtenir un fichier BIN de 64 ko");
  assert.equal(await page.textContent("#CBajouter"), "Ajouter des échantillons nuls afin d'obtenir un fichier BIN de 64 ko");
  assert.equal(await page.textContent("#CBvolin"), "Etablir progressivement le volume");
  assert.equal(await page.textContent("#CBvolout"), "Faire décroître progressivement le volume à la fin");
  assert.equal(await page.textContent("#BoutonOuvrir"), "Ouvrir WAV");
  assert.equal(await page.textContent("#BoutonConvertir"), "Convertir");
  // The window's letters, in its tab order, taken by the page itself.
  const cles = await page.$$eval("[aria-keyshortcuts]", (e) => e.map((x) => x.getAttribute("aria-keyshortcuts")).join(" "));
  assert.equal(cles, "Alt+O Alt+A Alt+T Alt+E Alt+D Alt+C");
  assert.equal(await page.$$eval("[accesskey]", (e) => e.length), 0);
  for (const id of ["CBtronquer", "CBajouter", "CBvolin", "CBvolout"]) assert.equal(await page.isChecked(`#${id} input`), true);
  assert.equal(await page.isHidden("#STpos"), true);
  assert.deepEqual(await page.$$eval("#MediaPlayer1 button", (b) => b.map((x) => x.disabled)), [true, true, true]);
  assert.equal(await page.isHidden("#Fichiers"), true);
  assert.equal(await page.evaluate(() => document.activeElement.id), "BoutonOuvrir");
  assert.deepEqual(await page.$$eval("#StatusBar1 div", (d) => d.map((x) => x.textContent)),
                   ["Accueil vocal sur EPROM", "V 1.2 - janvier 2004", "Hors ligne : rien n'est envoyé"]);

  await page.evaluate(() => (document.getElementById("STpos").hidden = false));
  const r = await Rectangles(page);
  await page.evaluate(() => (document.getElementById("STpos").hidden = true));
  assert.deepEqual(r.Form1, [0, 0, 547, 391]);
  for (const [id, attendu] of Object.entries(kControles)) assert.deepEqual(r[id], attendu, id);
  assert.deepEqual(r.panneaux, [0, 160, 330]);

  // The screenshot, laid over the plan of the window for a look; its image area navy.
  const capture = path.join(temp, "page.png");
  await page.locator("#Form1").screenshot({path: capture});
  const c = Png(fs.readFileSync(capture));
  assert.equal(c.largeur, 547);
  assert.equal(c.hauteur, 391);
  for (let y = 74; y < 74 + 129; ++y)
    for (let x = 16; x < 16 + 514; ++x) {
      const i = (y * 547 + x) * 3;
      assert.deepEqual([c.px[i], c.px[i + 1], c.px[i + 2]], [0, 0, 128], `pixel ${x},${y}`);
    }
  if (layoutPng && layoutPng !== "-") {
    const r = spawnSync("composite", ["-dissolve", "50", layoutPng, capture, path.join(temp, "page-sur-plan.png")]);
    if (r.status === 0) console.log(`  capture sur le plan : ${path.join(temp, "page-sur-plan.png")}`);
  }
});

Cas("Convertir sans fichier : la boîte, rien d'autre", async (page) => {
  const boites = await Convertir(page);
  assert.deepEqual(boites, [{
    titre: " Erreur de conversion :",
    texte: "Vous devez d'abord sélectionner un fichier\nWAV valide avec le bouton [Ouvrir WAV]\n\nIl doit avoir le format suivant :\nWAV, PCM, 8 bits, non signé, non compressé.",
  }]);
  assert.equal(await page.inputValue("#Memo"), "");
});

// A source, the options, and what the page must show: the command line's answer.
function Conversion(nom, source, c) {
  Cas(nom, async (page) => {
    const attendu = Cli(source, c);
    if (c.choisir !== false) {
      await Choisir(page, source);
      assert.equal(await page.textContent("#STnom"), path.basename(source));
    }
    await Options(page, c);
    const ko = 8 << c.memoire;
    assert.equal(await page.textContent("#CBtronquer"), `Tronquer les données pour obtenir un fichier BIN de ${ko} ko`);
    assert.equal(await page.textContent("#CBajouter"), `Ajouter des échantillons nuls afin d'obtenir un fichier BIN de ${ko} ko`);
    const boites = await Convertir(page);
    assert.deepEqual(boites, []);
    const memo = await page.inputValue("#Memo");
    const png = Png(attendu.apercu);
    assert.ok(Buffer.from(png.px).equals(await Pixels(page)), "l'aperçu est celui de --apercu");
    if (attendu.code === 0) {
      const sommes = await page.textContent("#Sommes");
      assert.equal(memo + "\n" + sommes, attendu.sortie);
      assert.match(sommes, /^== Image EPROM ==\n/);
      for (const [id, octets] of [["LienBin", attendu.bin], ["LienWav", attendu.wav], ["LienHex", attendu.hex]]) {
        const t = await Telecharger(page, id);
        assert.equal(t.nom, {LienBin: "EPROM.BIN", LienWav: "EPROM.WAV", LienHex: "EPROM.HEX"}[id]);
        assert.ok(t.octets.equals(octets), `${t.nom} est celui de la ligne de commande`);
      }
      assert.equal(await page.isVisible("#STpos"), true);
    } else {
      assert.equal(memo + "\n", attendu.sortie);
      assert.equal(await page.isHidden("#Fichiers"), true, "rien n'est offert après un refus");
      assert.equal(await page.isHidden("#STpos"), true);
    }
  });
}

const accueil = Fixture("accueil.wav", fs.readFileSync(demo));
Conversion("accepté, complété de silence (27c512)", accueil, {memoire: 3});
Conversion("tronqué (27c256)", accueil, {memoire: 2});
Conversion("complété jusqu'à 1024 ko, sans fondus (27c080)", accueil, {memoire: 7, volin: false, volout: false});
Conversion("sans troncature : plus grand que la 27c64", accueil, {memoire: 0, tronquer: false});
Conversion("sans silence : le tampon du programmateur (27c010)", accueil, {memoire: 4, ajouter: false});
const son = Fixture("La Note.WAV", Wav(Son(20000, 8000), 8000));
Conversion("un son à 8000 Hz tronqué (27c64)", son, {memoire: 0});
// Over 16 MiB, the run is made in the page's worker: the same answer.
const longue = Fixture("longue.wav", Wav(Son(17 << 20, 22050), 22050));
Conversion("une longue source, convertie à part : tronquée (27c080)", longue, {memoire: 7});
Conversion("une longue source, convertie à part : sans fondus ni silence (27c512)", longue,
           {memoire: 3, volin: false, volout: false, ajouter: false});
Conversion("une longue source, convertie à part : refusée (8 bits)",
           Fixture("longue-refus.wav", Wav(Son(17 << 20, 11025), 11025, (b) => b.writeUInt32LE(22050, 28))), {memoire: 1});

const refus = [
  ["RIFF", (b) => b.write("RIFX", 0, "latin1")],
  ["WAVEfmt", (b) => b.write("WAVEfmX ", 8, "latin1")],
  ["PCM mono", (b) => b.writeUInt16LE(2, 22)],
  ["8 bits", (b) => b.writeUInt32LE(22050, 28)],
  ["fréquence", (b) => { b.writeUInt32LE(48000, 24); b.writeUInt32LE(48000, 28); }],
  ["nombre d'échantillons", (b) => b.writeUInt32LE(50000, 40)],
  ["données introuvables", (b) => b.write("dat!", 36, "latin1")],
];
for (const [nom, modifier] of refus)
  Conversion(`refusé : ${nom}`, Fixture(`refus-${nom.replace(/\W/g, "_")}.wav`, Wav(Son(4000, 11025), 11025, modifier)), {memoire: 1});

Cas("moins de 1 ko : la boîte, puis plus de sélection", async (page) => {
  await Choisir(page, Fixture("petit.wav", Wav(Son(900, 11025), 11025)));
  await Options(page, {memoire: 1});
  const boites = await Convertir(page);
  assert.deepEqual(boites, [{
    titre: " Conversion abandonnée :",
    texte: "Le fichier est trop petit (moins de 1ko)\nor la mémoire fait 16 ko, elle serait donc\npresque vide !",
  }]);
  assert.equal(await page.textContent("#STnom"), "Aucun fichier chargé...");
  assert.equal((await Convertir(page)).length, 1);
});

Cas("le nom EPROM.WAV est réservé, en toute casse", async (page) => {
  await Choisir(page, accueil);
  await Convertir(page);
  assert.equal(await page.isVisible("#Fichiers"), true);
  await Choisir(page, Fixture("Mon_Eprom.Wav", fs.readFileSync(demo)));
  assert.equal(await page.inputValue("#Memo"), "\n Erreur :\n Le fichier EPROM.WAV est réservé au programme !\n");
  assert.equal(await page.textContent("#STnom"), "Aucun fichier chargé...");
  assert.equal(await page.isHidden("#Fichiers"), true);
  assert.equal(await page.isHidden("#STpos"), true);
  assert.ok((await Pixels(page)).equals(Buffer.alloc(514 * 129 * 3, Buffer.from([0, 0, 128]))));
  assert.equal((await Convertir(page))[0].titre, " Erreur de conversion :");
});

for (const [quelle, octets] of [["", fs.readFileSync(demo)], [", une longue source", Wav(Son(17 << 20, 22050), 22050)]])
  Cas(`un fichier disparu avant la conversion ne peut pas être ouvert${quelle}`, async (page) => {
    const chemin = Fixture("disparu.wav", octets);
    await Choisir(page, chemin);
    fs.rmSync(chemin);
    assert.deepEqual(await Convertir(page), [{titre: " Erreur de conversion :", texte: "Impossible d'ouvrir le fichier !"}]);
    assert.equal(await page.inputValue("#Memo"), "");
    assert.equal(await page.textContent("#STnom"), "disparu.wav");
  });

Cas("un fichier déposé sur la page est choisi", async (page) => {
  const octets = fs.readFileSync(son);
  await page.evaluate((b64) => {
    const octets = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const d = new DataTransfer();
    d.items.add(new File([octets], "déposé.wav", {type: "audio/wav"}));
    document.dispatchEvent(new DragEvent("drop", {dataTransfer: d, bubbles: true, cancelable: true}));
  }, octets.toString("base64"));
  await page.waitForFunction(() => document.getElementById("STnom").textContent === "déposé.wav");
  await Options(page, {memoire: 0});
  assert.deepEqual(await Convertir(page), []);
  assert.match(await page.inputValue("#Memo"), /^\nAnalyse du fichier déposé\.wav :\n/);
  assert.ok((await Telecharger(page, "LienBin")).octets.equals(Cli(son, {memoire: 0}).bin));
});

// Sound goes out through the private server when there is one.
function Flux() {
  if (!process.env.PULSE_SERVER) return null;
  const r = spawnSync("pactl", ["list", "sink-inputs"], {encoding: "utf8"});
  return r.status === 0 ? r.stdout : null;
}

Cas("le lecteur : la position avance, s'arrête à la fin ; pause, arrêt", async (page) => {
  // 8192 samples at 8000 Hz: 1.024 s, so the end shows T(s)=1.0.
  await Choisir(page, son);
  await Options(page, {memoire: 0});
  await Convertir(page);
  const boutons = () => page.$$eval("#MediaPlayer1 button", (b) => b.map((x) => (x.disabled ? "-" : "+")).join(""));
  assert.equal(await boutons(), "+--");
  await page.waitForFunction(() => document.getElementById("STpos").textContent === "T(s)=0.0");
  await page.click("#MediaPlayer1 .jouer");
  assert.equal(await boutons(), "-++");
  await page.waitForFunction(() => /^T\(s\)=0\.[1-9]$/.test(document.getElementById("STpos").textContent), null, {timeout: 10000});
  const flux = Flux();
  if (flux !== null) {
    assert.match(flux, /application\.name = "Chromium"/, "le son passe par le serveur PulseAudio");
    console.log("  le son passe par le serveur PulseAudio : " + (flux.match(/\S+ \d+ch \d+Hz/) || [""])[0]);
  }
  await page.waitForFunction(() => document.querySelector("#MediaPlayer1 .pause").disabled, null, {timeout: 10000});
  assert.equal(await boutons(), "+--");
  await page.waitForTimeout(200);
  assert.equal(await page.textContent("#STpos"), "T(s)=1.0");

  await page.click("#MediaPlayer1 .jouer");
  await page.waitForFunction(() => /^T\(s\)=0\.[1-9]$/.test(document.getElementById("STpos").textContent), null, {timeout: 10000});
  await page.click("#MediaPlayer1 .pause");
  assert.equal(await boutons(), "+++");
  await page.waitForTimeout(100);  // a tick of the timer
  const arretee = await page.textContent("#STpos");
  await page.waitForTimeout(300);
  assert.equal(await page.textContent("#STpos"), arretee, "en pause, la position ne bouge pas");
  // Resumed, every button stays on; Play then starts again, as after any Play.
  await page.click("#MediaPlayer1 .pause");
  assert.equal(await boutons(), "+++");
  await page.click("#MediaPlayer1 .jouer");
  assert.equal(await boutons(), "-++");
  await page.click("#MediaPlayer1 .pause");
  assert.equal(await boutons(), "+++");
  await page.click("#MediaPlayer1 .arret");
  assert.equal(await boutons(), "+--");
  await page.waitForFunction(() => document.getElementById("STpos").textContent === "T(s)=0.0");
  assert.deepEqual(await page.evaluate(() => [0, 999, 1024, 8192, 65536].map(Module.page.TextePosition)),
                   ["T(s)=0.0", "T(s)=0.9", "T(s)=1.0", "T(s)=8.1", "T(s)=65.5"]);
});

Cas("sans sortie de son : la boîte d'erreur, les fichiers restent offerts", async (page) => {
  await page.evaluate(() => {
    window.AudioContextVrai = window.AudioContext;
    Module.page.lecteur.contexte = null;
    window.AudioContext = class {
      constructor() { throw new Error("Aucune sortie de son."); }
    };
  });
  try {
    await Choisir(page, son);
    await Options(page, {memoire: 0});
    assert.deepEqual(await Convertir(page), [{titre: "wav2eprom", texte: "Aucune sortie de son."}]);
    assert.match(await page.inputValue("#Memo"), /Conversion du fichier réussie !/);
    assert.equal(await page.isHidden("#STpos"), true);
    assert.deepEqual(await page.$$eval("#MediaPlayer1 button", (b) => b.map((x) => x.disabled)), [true, true, true]);
    assert.equal(await page.isVisible("#Fichiers"), true);
  } finally {
    await page.evaluate(() => (window.AudioContext = window.AudioContextVrai));
  }
});

Cas("sous 8000 Hz, là où le navigateur n'en fait pas de tampon, le son garde sa durée", async (page) => {
  await page.evaluate(() => {
    const creer = AudioContext.prototype.createBuffer;
    window.createBufferVrai = creer;
    AudioContext.prototype.createBuffer = function (c, n, f) {
      if (f < 8000) throw new DOMException("fréquence refusée", "NotSupportedError");
      return creer.call(this, c, n, f);
    };
  });
  try {
    // 8192 samples at 5000 Hz: 1.638 s.
    await Choisir(page, Fixture("lent.wav", Wav(Son(12000, 5000), 5000)));
    await Options(page, {memoire: 0});
    assert.deepEqual(await Convertir(page), []);
    assert.equal(await page.evaluate(() => Module.page.lecteur.tampon.sampleRate), 10000);
    await page.click("#MediaPlayer1 .jouer");
    await page.waitForFunction(() => document.querySelector("#MediaPlayer1 .pause").disabled, null, {timeout: 10000});
    await page.waitForTimeout(100);
    assert.equal(await page.textContent("#STpos"), "T(s)=1.6");
  } finally {
    await page.evaluate(() => (AudioContext.prototype.createBuffer = window.createBufferVrai));
  }
});

Cas("la politique de la page refuse toute requête", async (page) => {
  assert.match(await page.getAttribute("meta[http-equiv=Content-Security-Policy]", "content"), /connect-src data:;/);
  const r = await page.evaluate(() => fetch("http://127.0.0.1:9/").then(() => "envoyée", () => "refusée"));
  assert.equal(r, "refusée");
  // The browser's own words for that refusal, which was the point.
  const refus = erreurs.filter((e) => e.includes("http://127.0.0.1:9/"));
  assert.equal(refus.length > 0, true);
  erreurs.splice(0, erreurs.length, ...erreurs.filter((e) => !refus.includes(e)));
});

// --- the run ---

Executer(async () => {
  assert.ok(fs.statSync(pageHtml).size < 2 * 1024 * 1024, "la page, préparation comprise, fait moins de 2 Mio");
  const arguments_ = ["--disable-background-networking", "--disable-component-update", "--no-first-run",
                      "--disable-sync", "--autoplay-policy=no-user-gesture-required"];
  const navigateur = await chromium.launch({executablePath: Chromium(), args: arguments_});
  const contexte = await navigateur.newContext({acceptDownloads: true});
  const adresses = [];
  contexte.on("request", (r) => adresses.push(r.url()));
  await contexte.route("**/*", (route) => {
    adresses.push(route.request().url());
    return route.continue();
  });
  // The dialog that gives a handle cannot be answered by a test driver: here Ouvrir WAV
  // opens the file input's, as in a browser without it (usage.cjs tests the handle).
  await contexte.addInitScript(() => (window.showOpenFilePicker = undefined));
  const page = await contexte.newPage();
  page.on("pageerror", (e) => erreurs.push(e.message));
  page.on("console", (m) => m.type() === "error" && erreurs.push(m.text()));
  await page.goto("file://" + path.resolve(pageHtml));
  await page.waitForSelector("html[data-pret='1']");

  let echecs = await Derouler(kEtapes, page, async () => {
    if (await page.$("#Boite[open]")) await page.click("#BoiteOK");
  });
  try {
    assert.deepEqual(erreurs, []);
    assert.ok(adresses.some((a) => a.startsWith("file:")), "les requêtes sont bien vues");
    const autres = adresses.filter((a) => !/^(file|data|blob):/.test(a));
    assert.deepEqual(autres, [], "aucune requête hors file:, data: et blob:");
    console.log(`ok   aucune requête hors file:, data: et blob: (${adresses.length} vues)`);
  } catch (err) {
    ++echecs;
    console.log(`ÉCHEC ${err.message}`);
  }
  await Finir(echecs, navigateur, temp);
});
