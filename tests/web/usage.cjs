// The page as people use it, in Debian's chromium or firefox-esr, driven by puppeteer-core
// (WebDriver BiDi for Firefox) with real key presses: the tab order, the access keys, the
// player keeping the focus, what a screen reader gets (axe-core, the status line, the
// overview's text), the long names, the phone's targets, the zoomed overview, and a
// browser without WebAssembly.
//   node usage.cjs PAGE.html WAV2EPROM-CLI chromium|firefox
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const {spawnSync} = require("node:child_process");
const puppeteer = require("puppeteer-core");
const {Wav, Son} = require("./wav.cjs");
const {Png} = require("./png.cjs");
const {Derouler, Finir, Executer} = require("./cas.cjs");

const [pageHtml, cliDonne, navigateur] = process.argv.slice(2);
const cli = path.resolve(cliDonne);
const temp = fs.mkdtempSync(path.join(os.tmpdir(), "wav2eprom-usage-"));
const demo = path.join(__dirname, "..", "..", "data", "accueil.wav");
const axe = fs.readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");

function Programme(nom) {
  for (const d of (process.env.PATH || "").split(":")) {
    const p = path.join(d, nom);
    if (fs.existsSync(p)) return p;
  }
  throw new Error(`${nom} introuvable dans PATH`);
}

function Fixture(nom, octets) {
  const dossier = fs.mkdtempSync(path.join(temp, "source-"));
  const chemin = path.join(dossier, nom);
  fs.writeFileSync(chemin, octets);
  return chemin;
}

// A fifth of a second at 22050 Hz: on a 27c64 its preview lasts 0.37 s.
const court = Fixture("court.wav", Wav(Son(4410, 22050), 22050));
// Not a WAV: refused by the analysis, in the report only (2000 bytes, 15 columns).
const notes = Fixture("notes.wav", Buffer.from("ce n'est pas un son\n".repeat(100)));
// Under 1 ko: refused with a box.
const petit = Fixture("petit.wav", Wav(Son(400, 8000), 8000));

// --- the page ---

const texte = (page, sel) => page.$eval(sel, (e) => e.textContent);
const focus = (page) => page.evaluate(() => {
  const e = document.activeElement;
  return e.id || (e.parentElement.id && `${e.parentElement.id} ${e.className || e.type}`) || e.tagName;
});

async function Touche(page, touche, modificateurs = []) {
  for (const m of modificateurs) await page.keyboard.down(m);
  await page.keyboard.press(touche);
  for (const m of modificateurs.slice().reverse()) await page.keyboard.up(m);
}

// Chooses a file; done once the page shows `attendu`, its name by default.
async function Choisir(page, chemin, attendu = path.basename(chemin)) {
  await (await page.$("#FichierWav")).uploadFile(chemin);
  await page.waitForFunction((nom) => document.getElementById("STnom").title.endsWith(nom) ||
                                      document.getElementById("STnom").textContent.endsWith(nom),
                             {}, attendu);
  await page.waitForFunction(() => !document.getElementById("Form1").inert);
}

async function Memoire(page, index) {
  await page.$eval("#CBtypemem", (s, i) => {
    s.selectedIndex = i;
    s.dispatchEvent(new Event("change"));
  }, index);
}

// Waits for the run to end, each box closed with Enter; gives the boxes' texts.
async function FinDuRun(page) {
  const boites = [];
  for (;;) {
    const etat = await page.waitForFunction(() => {
      if (document.getElementById("Boite").open) return "boite";
      return document.getElementById("Form1").inert ? false : "fini";
    });
    if ((await etat.jsonValue()) === "fini") return boites;
    boites.push(await texte(page, "#BoiteTexte"));
    await page.keyboard.press("Enter");
    await page.waitForFunction(() => !document.getElementById("Boite").open);
  }
}

async function Convertir(page) {
  await page.focus("#BoutonConvertir");
  await page.keyboard.press("Enter");
  return FinDuRun(page);
}

async function Axe(page, quand) {
  await page.evaluate(axe);
  const r = await page.evaluate(async () => {
    const resultats = await window.axe.run(document, {resultTypes: ["violations"]});
    return resultats.violations.map((v) => `${v.id} (${v.impact}) : ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`);
  });
  assert.deepEqual(r, [], `axe-core, ${quand}`);
}

// The browser's file dialog with a handle, which no test driver can answer: one that
// gives `nom` with the bytes set last, as a file re-saved on the disk would be read.
async function FauxSelecteur(page, nom, octets) {
  await page.evaluate((nom, b64) => {
    window.contenuFaux = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    window.selecteurOuvert = 0;
    const h = {kind: "file", name: nom, getFile: async () => new File([window.contenuFaux], nom)};
    window.showOpenFilePicker = async () => {
      ++window.selecteurOuvert;
      return [h];
    };
  }, nom, octets.toString("base64"));
}

// The command line's files for `source` on a 27c512.
function CliFichiers(source) {
  const dossier = fs.mkdtempSync(path.join(temp, "cli-"));
  const r = spawnSync(cli, ["--memoire", "27c512", "--hex", source], {cwd: dossier});
  assert.equal(r.status, 0, r.stderr.toString());
  return new Map(["EPROM.BIN", "EPROM.WAV", "EPROM.HEX"].map((n) => [n, fs.readFileSync(path.join(dossier, n))]));
}
const CliBin = (source) => CliFichiers(source).get("EPROM.BIN");

// The folder dialog, which no test driver can answer either: a folder "Puces" kept in
// the page, where a file's close (`echec`: its name) or its write (`echecEcriture`) can be
// made to fail, or its reading to give other bytes (`altere`). A file is in the folder
// once closed.
async function FauxDossier(page, {echec = "", altere = "", echecEcriture = ""} = {}) {
  await page.evaluate((echec, altere, echecEcriture) => {
    window.dossierFaux = new Map();
    const fichier = (nom) => ({
      kind: "file", name: nom,
      createWritable: async () => {
        const morceaux = [];
        return {
          write: async (b) => {
            if (nom === echecEcriture) throw new DOMException("le disque est plein", "QuotaExceededError");
            morceaux.push(b);
          },
          close: async () => {
            if (nom === echec) throw new DOMException("le disque est plein", "QuotaExceededError");
            window.dossierFaux.set(nom, new Blob(morceaux));
          },
          abort: async () => {},
        };
      },
      getFile: async () => {
        const b = window.dossierFaux.get(nom) || new Blob([]);
        return new File(nom === altere ? [b.slice(1)] : [b], nom);
      },
    });
    window.showDirectoryPicker = async () => ({kind: "directory", name: "Puces", getFileHandle: async (nom) => fichier(nom)});
  }, echec, altere, echecEcriture);
}

async function DossierFaux(page) {
  const r = await page.evaluate(async () => {
    const o = {};
    for (const [nom, b] of window.dossierFaux) {
      const octets = new Uint8Array(await b.arrayBuffer());
      let t = "";
      for (let i = 0; i < octets.length; i += 0x8000) t += String.fromCharCode(...octets.subarray(i, i + 0x8000));
      o[nom] = btoa(t);
    }
    return o;
  });
  return new Map(Object.entries(r).map(([n, b]) => [n, Buffer.from(b, "base64")]));
}

// Leaving the page: whether the browser asked first (the question dismissed, the page
// stays), or the page reloaded.
async function Quitter(page) {
  await page.evaluate(() => (window.avantDeQuitter = true));
  const question = new Promise((fin) => page.once("dialog", (d) => fin(d)));
  const recharge = page.reload().then(() => "rechargée", () => "restée");
  const r = await Promise.race([question, recharge]);
  if (r === "rechargée") {
    page.removeAllListeners("dialog");
    await page.waitForSelector("html[data-pret='1']");
    return r;
  }
  assert.equal(r.type(), "beforeunload");
  await r.dismiss();
  // (Chromium then waits for the reload that was refused until its timeout: not awaited.)
  assert.equal(await page.evaluate(() => window.avantDeQuitter), true, "la page est restée");
  return "question";
}

async function BinDeLaPage(page) {
  return Buffer.from(await page.evaluate(() => {
    const o = Module.page.fichier("EPROM.BIN");
    let s = "";
    for (let i = 0; o && i < o.length; i += 0x8000) s += String.fromCharCode(...o.subarray(i, i + 0x8000));
    return btoa(s);
  }), "base64");
}

const kEtapes = [];
function Cas(nom, f) {
  kEtapes.push({nom, f});
}

// --- the cases ---

Cas("l'ordre de tabulation est celui de la fenêtre, dans les deux sens", async (page) => {
  await Choisir(page, demo);
  await Convertir(page);
  const attendu = ["BoutonOuvrir", "CBajouter checkbox", "CBtronquer checkbox", "CBvolin checkbox",
                   "CBvolout checkbox", "BoutonConvertir", "Memo", "MediaPlayer1 jouer", "CBtypemem"];
  await page.focus("#BoutonOuvrir");
  const vus = [await focus(page)];
  for (let i = 1; i < attendu.length; ++i) {
    await page.keyboard.press("Tab");
    vus.push(await focus(page));
  }
  assert.deepEqual(vus, attendu);
  const retour = [];
  for (let i = 1; i < attendu.length; ++i) {
    await Touche(page, "Tab", ["Shift"]);
    retour.push(await focus(page));
  }
  assert.deepEqual(retour, attendu.slice(0, -1).reverse());
});

Cas("le lecteur garde le focus : Espace sur ▶, les flèches, Arrêt, puis la fin du son", async (page) => {
  await Memoire(page, 0);
  await Choisir(page, court);
  await Convertir(page);
  await page.focus("#MediaPlayer1 .jouer");
  await page.keyboard.press(" ");
  await page.waitForFunction(() => Module.page.lecteur.mode === "lecture");
  // ▶ is off: the focus is on the first button on, Pause, and the arrows go on from it.
  assert.equal(await focus(page), "MediaPlayer1 pause");
  await page.keyboard.press("ArrowRight");
  assert.equal(await focus(page), "MediaPlayer1 arret");
  await page.keyboard.press(" ");
  assert.equal(await page.evaluate(() => Module.page.lecteur.mode), "arrete");
  assert.equal(await focus(page), "MediaPlayer1 jouer");
  await page.keyboard.press("ArrowRight");
  assert.equal(await focus(page), "MediaPlayer1 jouer", "▶ seul est actif");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => Module.page.lecteur.mode === "lecture");
  assert.equal(await focus(page), "MediaPlayer1 pause");
  // Ended by itself: ▶ alone is on again, and has the focus.
  await page.waitForFunction(() => Module.page.lecteur.mode === "fini", {timeout: 20000});
  assert.equal(await focus(page), "MediaPlayer1 jouer");
  assert.deepEqual(await page.$$eval("#MediaPlayer1 button", (b) => b.map((x) => x.tabIndex)), [0, -1, -1]);
  await Memoire(page, 3);
});

Cas("chaque lettre soulignée avec Alt, et avec Alt+Maj, agit une fois", async (page) => {
  assert.equal(await texte(page, "#Aide"),
               "Touches : Alt + la lettre soulignée, dans tout navigateur ; Tab passe d'une commande à l'autre, les flèches d'un bouton du lecteur à l'autre.");
  for (const [lettre, id] of [["t", "CBtronquer"], ["a", "CBajouter"], ["e", "CBvolin"], ["d", "CBvolout"]]) {
    for (const modificateurs of [["Alt"], ["Alt", "Shift"]]) {
      const avant = await page.$eval(`#${id} input`, (e) => e.checked);
      await Touche(page, `Key${lettre.toUpperCase()}`, modificateurs);
      assert.equal(await page.$eval(`#${id} input`, (e) => e.checked), !avant, `${modificateurs.join("+")}+${lettre}`);
      assert.equal(await focus(page), `${id} checkbox`);
    }
    assert.equal(await page.$eval(`#${id}`, (e) => e.querySelector("u").textContent.toLowerCase()), lettre);
  }
  // Alt+C converts, Alt+O opens the file dialog.
  await page.evaluate(() => (document.getElementById("Memo").value = ""));
  await Touche(page, "KeyC", ["Alt"]);
  await FinDuRun(page);
  assert.match(await page.$eval("#Memo", (e) => e.value), /Conversion du fichier réussie !/);
  await FauxSelecteur(page, "court.wav", fs.readFileSync(court));
  await Touche(page, "KeyO", ["Alt"]);
  await page.waitForFunction(() => document.getElementById("STnom").textContent === "court.wav");
  // While a box is open, the letters are the box's.
  await Choisir(page, Fixture("vide.wav", Buffer.alloc(0)));
  await page.focus("#BoutonConvertir");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => document.getElementById("Boite").open);
  const coche = await page.$eval("#CBtronquer input", (e) => e.checked);
  await Touche(page, "KeyT", ["Alt"]);
  assert.equal(await page.$eval("#CBtronquer input", (e) => e.checked), coche);
  await page.keyboard.press("Enter");
  await FinDuRun(page);
});

Cas("axe-core : aucune violation au départ, après une conversion, un refus, avec une boîte", async (page) => {
  await page.reload();
  await page.waitForSelector("html[data-pret='1']");
  await Axe(page, "au départ");
  await Choisir(page, demo);
  await Convertir(page);
  await Axe(page, "après une conversion");
  await Choisir(page, notes);
  await Convertir(page);
  await Axe(page, "après un refus");
  await Choisir(page, petit);
  await page.focus("#BoutonConvertir");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => document.getElementById("Boite").open);
  await Axe(page, "avec une boîte");
  await FinDuRun(page);
});

Cas("ce qu'entend un lecteur d'écran : le résultat, l'aperçu, la boîte, les noms", async (page) => {
  assert.equal(await page.$eval("#Annonce", (e) => e.getAttribute("role")), "status");
  await Choisir(page, demo);
  assert.equal(await page.$eval("#IMG", (e) => e.getAttribute("aria-label")), "Aperçu de l'amplitude : vide.");
  await Convertir(page);
  assert.equal(await texte(page, "#Annonce"),
               "Conversion réussie : EPROM.BIN, EPROM.WAV et EPROM.HEX sont à enregistrer, sous le rapport.");
  // 52321 samples at 11025 Hz; 128 a column on a 27c512.
  assert.equal(await page.$eval("#IMG", (e) => e.getAttribute("aria-label")),
               "Aperçu de l'amplitude de 4,7 s de son : 408 colonnes sur 512, 80 % des 64 ko de la mémoire, la fin du son marquée en rouge.");
  await Memoire(page, 0);
  await Convertir(page);
  assert.equal(await page.$eval("#IMG", (e) => e.getAttribute("aria-label")),
               "Aperçu de l'amplitude de 4,7 s de son : les 512 colonnes, toute la mémoire de 8 ko.");
  await Memoire(page, 3);
  // A refusal: no length, since the report gives none; then a box, whose text is its
  // description.
  await Choisir(page, notes);
  await Convertir(page);
  assert.equal(await texte(page, "#Annonce"), "La conversion n'a pas abouti : le rapport dit pourquoi.");
  assert.equal(await page.$eval("#IMG", (e) => e.getAttribute("aria-label")),
               "Aperçu de l'amplitude : 15 colonnes sur 512, 3 % des 64 ko de la mémoire, la fin du son marquée en rouge.");
  await Choisir(page, petit);
  await page.focus("#BoutonConvertir");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => document.getElementById("Boite").open);
  assert.match(await texte(page, "#BoiteTexte"), /^Le fichier est trop petit/);
  assert.equal(await page.$eval("#Boite", (b) => document.getElementById(b.getAttribute("aria-describedby")).textContent),
               await texte(page, "#BoiteTexte"));
  await page.keyboard.press("Enter");
  await FinDuRun(page);
  // Names: the list, the report, the landmark, the title.
  assert.equal(await page.$eval("#CBtypemem", (e) => e.getAttribute("aria-label")), "Type de mémoire");
  assert.equal(await page.$eval("#Memo", (e) => e.getAttribute("aria-label")), "Rapport");
  assert.equal(await page.$eval("main h1", (e) => e.textContent), " Convertisseur de WAV en BIN pour accueil vocal - V 1.2");
  // The file's own EPROM.WAV: the report says it is reserved, the status line how to go on.
  await Choisir(page, Fixture("eprom.wav", Wav(Son(2000, 8000), 8000)), "Aucun fichier chargé...");
  assert.match(await page.$eval("#Memo", (e) => e.value), / Le fichier EPROM.WAV est réservé au programme !/);
  assert.equal(await texte(page, "#Annonce"),
               "Pour convertir ce fichier, renommez-le d'abord, par exemple en MESSAGE.WAV : la conversion écrit son propre EPROM.WAV.");
  await Choisir(page, demo);
  assert.equal(await texte(page, "#Annonce"), "");
});

// Small, and over 16 MiB, where the run is made in the page's worker.
for (const [quelle, n1, n2] of [["", 30000, 40000], [", une longue source", 17 << 20, 18 << 20]])
  Cas(`la source réenregistrée sous son nom : chaque Convertir lit ce qui est sur le disque${quelle}`, async (page) => {
    const v1 = Wav(Son(n1, 11025), 11025), v2 = Wav(Son(n2, 8000).reverse(), 8000);
    const chemin = Fixture("message.wav", v1);
    const attendu1 = CliBin(chemin);
    // Through the dialog's handle: the new bytes, with no new choice.
    await FauxSelecteur(page, "message.wav", v1);
    await page.focus("#BoutonOuvrir");
    await page.keyboard.press("Enter");
    await page.waitForFunction(() => document.getElementById("STnom").textContent === "message.wav" && !document.getElementById("Form1").inert);
    assert.equal(await page.evaluate(() => window.selecteurOuvert), 1);
    await Convertir(page);
    assert.ok((await BinDeLaPage(page)).equals(attendu1));
    fs.writeFileSync(chemin, v2);
    const attendu2 = CliBin(chemin);
    await FauxSelecteur(page, "message.wav", v2);
    await Convertir(page);
    assert.ok((await BinDeLaPage(page)).equals(attendu2), "le contenu réenregistré");
    // Through the file input: Firefox reads the new bytes; Chromium refuses what changed,
    // and the box says to choose it again, not that it cannot be opened.
    fs.writeFileSync(chemin, v1);
    await Choisir(page, chemin);
    await Convertir(page);
    assert.ok((await BinDeLaPage(page)).equals(attendu1));
    await new Promise((r) => setTimeout(r, 1100));  // a new modification time, to the second
    fs.writeFileSync(chemin, v2);
    const boites = await Convertir(page);
    if (navigateur === "firefox") {
      assert.deepEqual(boites, []);
      assert.ok((await BinDeLaPage(page)).equals(attendu2), "le contenu réenregistré");
    } else {
      assert.deepEqual(boites, ["Le fichier message.wav a changé depuis qu'il a été choisi, et ce navigateur ne lit que ce qui a été choisi.\n\nChoisissez-le de nouveau avec Ouvrir WAV, puis cliquez sur Convertir."]);
      assert.equal(await texte(page, "#Annonce"), "La conversion n'a pas eu lieu : choisissez de nouveau le fichier.");
      await Choisir(page, chemin);
      await Convertir(page);
      assert.ok((await BinDeLaPage(page)).equals(attendu2), "choisi de nouveau");
    }
  });

Cas("« Enregistrer les fichiers » dans un dossier : les trois fichiers, relus ; quitter avant demande", async (page) => {
  const attendus = CliFichiers(demo);
  await Choisir(page, demo);
  await Convertir(page);
  assert.equal(await page.$eval("#Telechargements", (e) => e.hidden), navigateur !== "firefox");
  // Not saved yet: leaving asks, and the files stay.
  assert.equal(await Quitter(page), "question");
  assert.ok((await BinDeLaPage(page)).equals(attendus.get("EPROM.BIN")));
  // Each case: what fails, the state line, the files the folder then holds, and whether
  // leaving still asks (a file saved once, in any folder, counts as saved).
  for (const [options, etat, enregistres, quitter] of [
    [{altere: "EPROM.BIN"}, "L'enregistrement dans « Puces » a échoué : EPROM.BIN relu ne donne pas les octets écrits ; enregistrés : EPROM.WAV, EPROM.HEX.",
     ["EPROM.WAV", "EPROM.HEX"], "question"],
    // A write that fails before any close: none is put in place.
    [{echecEcriture: "EPROM.HEX"}, "L'enregistrement dans « Puces » a échoué : le disque est plein ; rien n'y est enregistré.", [], "question"],
    [{echec: "EPROM.WAV"}, "L'enregistrement dans « Puces » a échoué : le disque est plein ; enregistrés : EPROM.BIN.", ["EPROM.BIN"], null],
  ]) {
    await FauxDossier(page, options);
    await page.focus("#Enregistrer");
    await page.keyboard.press("Enter");
    await page.waitForFunction((t) => document.getElementById("EnregistrerEtat").textContent === t, {}, etat);
    assert.deepEqual(Array.from((await DossierFaux(page)).keys()).filter((n) => !options.altere || n !== options.altere), enregistres);
    if (quitter) assert.equal(await Quitter(page), quitter, "pas tout enregistré");
  }
  await FauxDossier(page);
  await page.focus("#Enregistrer");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => document.getElementById("EnregistrerEtat").textContent.startsWith("Enregistrés"));
  assert.equal(await texte(page, "#EnregistrerEtat"), "Enregistrés dans « Puces » : EPROM.BIN, EPROM.WAV, EPROM.HEX.");
  const ecrits = await DossierFaux(page);
  assert.deepEqual(Array.from(ecrits.keys()), ["EPROM.BIN", "EPROM.WAV", "EPROM.HEX"]);
  for (const [nom, octets] of attendus) assert.ok(ecrits.get(nom).equals(octets), nom);
  assert.equal(await Quitter(page), "rechargée");
});

Cas("sans dialogue de dossier : « Enregistrer les fichiers » les télécharge, sous leurs noms", async (page) => {
  await page.evaluate(() => (window.showDirectoryPicker = undefined));
  const attendus = CliFichiers(demo);
  await Choisir(page, demo);
  await Convertir(page);
  assert.equal(await page.$eval("#Telechargements", (e) => e.hidden), false);
  for (const f of fs.readdirSync(telechargements)) fs.rmSync(path.join(telechargements, f));
  await page.focus("#Enregistrer");
  await page.keyboard.press("Enter");
  // Each download complete, under its own name.
  for (const [nom, octets] of attendus) {
    const chemin = path.join(telechargements, nom);
    while (!(fs.existsSync(chemin) && fs.statSync(chemin).size === octets.length)) await new Promise((r) => setTimeout(r, 50));
    assert.ok(fs.readFileSync(chemin).equals(octets), nom);
  }
  assert.equal(await Quitter(page), "rechargée");
});

Cas("une longue source : « Conversion en cours… » est à l'écran avant que la conversion ne tienne la page", async (page) => {
  const longue = Fixture("longue.wav", Wav(Son(24 << 20, 22050), 22050));
  await Memoire(page, 7);
  await Choisir(page, longue);
  await page.evaluate(() => {
    window.vuEnCours = false;
    const annonce = document.getElementById("Annonce");
    new MutationObserver(() => {
      if (annonce.textContent === "Conversion en cours…")
        requestAnimationFrame(() => (window.vuEnCours ||= annonce.textContent === "Conversion en cours…"));
    }).observe(annonce, {childList: true, characterData: true, subtree: true});
  });
  await Convertir(page);
  assert.equal(await page.evaluate(() => window.vuEnCours), true, "une image de la page avec le message");
  assert.equal(await texte(page, "#Annonce"),
               "Conversion réussie : EPROM.BIN, EPROM.WAV et EPROM.HEX sont à enregistrer, sous le rapport.");
  assert.ok((await BinDeLaPage(page)).length === 1 << 20);
  fs.rmSync(longue);
  await Memoire(page, 3);
  await Choisir(page, demo);
});

// --- memory, as the system counts it: all of the browser's processes ---

// The browser's processes: the one started, and those it started.
function Processus(racine) {
  const parents = [];
  for (const d of fs.readdirSync("/proc").filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = fs.readFileSync(`/proc/${d}/stat`, "latin1");
      parents.push([Number(d), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1])]);
    } catch (e) { /* already gone */ }
  }
  const tous = [racine];
  for (let i = 0; i < tous.length; ++i)
    for (const [pid, parent] of parents) if (parent === tous[i]) tous.push(pid);
  return tous;
}

// A process's resident memory (VmRSS) or its peak since it was last reset (VmHWM), in
// bytes; 0 once it is gone.
function Resident(pid, champ) {
  try {
    return 1024 * Number(new RegExp(`^${champ}:\\s+(\\d+) kB`, "m").exec(fs.readFileSync(`/proc/${pid}/status`, "latin1"))[1]);
  } catch (e) {
    return 0;
  }
}

// An 8-bit WAV of `n` bytes of sound, written a block at a time.
function GrosseSource(nom, n) {
  const chemin = Fixture(nom, Buffer.alloc(0));
  const fd = fs.openSync(chemin, "w");
  const bloc = Son(1 << 20, 22050);
  fs.writeSync(fd, Wav(new Uint8Array(0), 22050));
  for (let fait = 0; fait < n; fait += bloc.length) fs.writeSync(fd, bloc, 0, Math.min(bloc.length, n - fait));
  fs.writeSync(fd, Buffer.from(Uint32Array.of(36 + n).buffer), 0, 4, 4);
  fs.writeSync(fd, Buffer.from(Uint32Array.of(n).buffer), 0, 4, 40);
  fs.closeSync(fd);
  return chemin;
}

Cas("une source de 300 Mo : au plus fort 1,3 fois sa taille en mémoire, rendue après la conversion", async (page) => {
  const n = 300e6;
  const chemin = GrosseSource("longue.wav", n);
  await Memoire(page, 7);
  await Choisir(page, chemin);
  const pids = Processus(page.browser().process().pid);
  // Each process's peak counted from here (5: reset VmHWM).
  for (const pid of pids) fs.writeFileSync(`/proc/${pid}/clear_refs`, "5");
  const avant = new Map(pids.map((pid) => [pid, Resident(pid, "VmRSS")]));
  assert.deepEqual(await Convertir(page), []);
  // The sum of each process's own peak: at least the peak of their sum.
  let pic = 0;
  for (const pid of Processus(page.browser().process().pid))
    pic += avant.has(pid) ? Math.max(0, Resident(pid, "VmHWM") - avant.get(pid)) : Resident(pid, "VmHWM");
  console.log(`  au plus fort, ${(pic / n).toFixed(2)} fois la source`);
  assert.ok(pic <= 1.3 * n, `au plus fort, ${(pic / n).toFixed(2)} fois la source`);
  assert.equal(await texte(page, "#Annonce"),
               "Conversion réussie : EPROM.BIN, EPROM.WAV et EPROM.HEX sont à enregistrer, sous le rapport.");
  const dossier = fs.mkdtempSync(path.join(temp, "cli-"));
  assert.equal(spawnSync(cli, ["--memoire", "27c080", chemin], {cwd: dossier}).status, 0);
  assert.ok((await BinDeLaPage(page)).equals(fs.readFileSync(path.join(dossier, "EPROM.BIN"))), "l'EPROM.BIN de la ligne de commande");
  // Given back: what the processes hold more than before is no copy of the source. (The
  // bound only ends a wait that would not end.)
  const reste = () => [...avant].reduce((t, [pid, rss]) => t + Resident(pid, "VmRSS") - rss, 0);
  const limite = Date.now() + 60000;
  let r = reste();
  for (; r > n / 3; r = reste()) {
    assert.ok(Date.now() < limite, `après la conversion, ${(r / n).toFixed(2)} fois la source encore tenue`);
    await new Promise((fin) => setTimeout(fin, 200));
  }
  console.log(`  après, ${(r / n).toFixed(2)} fois la source`);
  fs.rmSync(chemin);
  await Memoire(page, 3);
  await Choisir(page, demo);
});

Cas("un travailleur qui s'arrête : la boîte dit pourquoi, rien de nouveau n'est offert", async (page) => {
  const longue = Fixture("longue.wav", Wav(Son(17 << 20, 22050), 22050));
  await Choisir(page, longue);
  await page.evaluate(() => {
    window.VraiWorker = window.Worker;
    window.Worker = class {
      constructor() { setTimeout(() => this.onerror({message: "plus de mémoire", preventDefault() {}}), 0); }
      postMessage() {}
      terminate() {}
    };
  });
  try {
    assert.deepEqual(await Convertir(page), ["La conversion s'est arrêtée : plus de mémoire"]);
  } finally {
    await page.evaluate(() => (window.Worker = window.VraiWorker));
  }
  assert.equal(await texte(page, "#Annonce"), "La conversion n'a pas abouti : le rapport dit pourquoi.");
  fs.rmSync(longue);
  await Choisir(page, demo);
});

// --- the chip side, against the command line run in a folder of the same names ---

// (Where the command line names a file by its full path, the page's folder is /puce.)
function CliCommande(dossier, args) {
  const r = spawnSync(cli, args, {cwd: dossier});
  return {code: r.status, texte: (r.stdout.toString("utf8") + r.stderr.toString("utf8")).split(dossier + "/").join("/puce/")};
}

// A folder holding `fichiers` ({name: bytes}).
function Dossier(fichiers) {
  const d = fs.mkdtempSync(path.join(temp, "puce-"));
  for (const [nom, octets] of Object.entries(fichiers)) fs.writeFileSync(path.join(d, nom), octets);
  return d;
}

async function Televerser(page, id, dossier, noms) {
  await (await page.$(`#${id}`)).uploadFile(...noms.map((n) => path.join(dossier, n)));
}

async function Lancer(page, bouton, sortie) {
  await page.evaluate((id) => delete document.getElementById(id).dataset.code, sortie);
  await page.focus(`#${bouton}`);
  await page.keyboard.press("Enter");
  await page.waitForFunction((id) => document.getElementById(id).dataset.code !== undefined, {}, sortie);
  return {code: Number(await page.$eval(`#${sortie}`, (e) => e.dataset.code)), texte: await texte(page, `#${sortie}`)};
}

// (The page may fetch nothing, not even its own blob: addresses.)
async function OctetsDuLien(page, id) {
  return Buffer.from(await page.evaluate(async (id) => {
    const o = new Uint8Array(await Module.page.blobDuLien(id).arrayBuffer());
    let t = "";
    for (let i = 0; i < o.length; i += 0x8000) t += String.fromCharCode(...o.subarray(i, i + 0x8000));
    return btoa(t);
  }, id), "base64");
}

Cas("« Vérifier une puce » : le verdict et le diagnostic de verifier, mot pour mot", async (page) => {
  await Memoire(page, 3);
  await Choisir(page, demo);
  await Convertir(page);
  const image = CliFichiers(demo);
  const bin = image.get("EPROM.BIN");
  const d3 = Buffer.from(bin.map((o) => o & ~0x08));
  const tampon = Buffer.concat([bin, Buffer.alloc(65536, 0xff)]);
  const autre = Buffer.from(bin);
  autre[100] ^= 0x40;
  const dossier = Dossier({"EPROM.BIN": bin, "lu.bin": bin, "lu-d3.bin": d3, "lu.hex": image.get("EPROM.HEX"),
                           "lu-128k.bin": tampon, "notes.txt": Buffer.from("ce n'est pas une puce\n"), "image.bin": autre});
  for (const [lu, imageChoisie, code] of [["lu.bin", null, 0], ["lu-d3.bin", null, 1], ["lu.hex", null, 0],
                                          ["lu-128k.bin", null, 0], ["notes.txt", null, 1], ["lu.bin", "image.bin", 1]]) {
    await Televerser(page, "VerifierFichier", dossier, [lu]);
    if (imageChoisie) await Televerser(page, "VerifierImage", dossier, [imageChoisie]);
    const r = await Lancer(page, "VerifierLancer", "VerifierVerdict");
    const attendu = CliCommande(dossier, ["verifier", lu, ...(imageChoisie ? [imageChoisie] : [])]);
    assert.equal(r.texte, attendu.texte, lu);
    assert.equal(r.code, attendu.code, lu);
    assert.equal(r.code, code, lu);
  }
  assert.match(await texte(page, "#VerifierVerdict"), /^Puce : lu\.bin \(binaire\), 65536 octets\nImage : image\.bin/);
});

Cas("« Écouter une puce » : le WAV et le résumé d'extraire, joués", async (page) => {
  const bin = CliFichiers(demo).get("EPROM.BIN");
  const dossier = Dossier({"lu.bin": bin, "casse.hex": Buffer.from(":10000000FFFF\n")});
  await Televerser(page, "EcouterFichier", dossier, ["lu.bin"]);
  await page.$eval("#EcouterFrequence", (e) => (e.value = ""));
  await page.focus("#EcouterFrequence");
  await page.keyboard.type("11025");
  const r = await Lancer(page, "EcouterLancer", "EcouterResume");
  const attendu = CliCommande(dossier, ["extraire", "lu.bin", "lu-ecoute.wav", "--frequence", "11025"]);
  assert.equal(r.texte, attendu.texte);
  assert.equal(r.code, 0);
  assert.ok((await OctetsDuLien(page, "EcouterLien")).equals(fs.readFileSync(path.join(dossier, "lu-ecoute.wav"))));
  assert.equal(await page.$eval("#EcouterLien", (a) => a.download), "lu-ecoute.wav");
  // The browser reads it as a sound of its length.
  await page.waitForFunction(() => document.getElementById("EcouterSon").readyState >= 1);
  const duree = await page.$eval("#EcouterSon", (a) => a.duration);
  assert.ok(Math.abs(duree - 65536 / 11025) < 0.01, `${duree} s`);
  // What cannot be read: extraire's own words, nothing to play.
  await Televerser(page, "EcouterFichier", dossier, ["casse.hex"]);
  const refus = await Lancer(page, "EcouterLancer", "EcouterResume");
  const attenduRefus = CliCommande(dossier, ["extraire", "casse.hex", "casse-ecoute.wav", "--frequence", "11025"]);
  assert.equal(refus.texte, attenduRefus.texte);
  assert.equal(refus.code, 2);
  assert.equal(await page.$eval("#EcouterSortie", (e) => e.hidden), true);
});

Cas("« Plusieurs messages » : la table et les fichiers d'assembler, mot pour mot", async (page) => {
  const dossier = Dossier({"1-bonjour.wav": Wav(Son(9000, 8000), 8000), "2-absent.wav": Wav(Son(14000, 8000).reverse(), 8000),
                           "3-merci.wav": Wav(Son(5000, 8000), 8000), "4-autre.wav": Wav(Son(5000, 11025), 11025)});
  fs.mkdirSync(path.join(dossier, "sortie"));
  await Memoire(page, 3);
  // Chosen in any order: placed in the order of their names.
  await Televerser(page, "AssemblerFichiers", dossier, ["3-merci.wav", "1-bonjour.wav", "2-absent.wav"]);
  const r = await Lancer(page, "AssemblerLancer", "AssemblerTable");
  const attendu = CliCommande(dossier, ["assembler", "--memoire", "27c512", "--hex", "sortie", "1-bonjour.wav", "2-absent.wav", "3-merci.wav"]);
  assert.equal(r.texte, attendu.texte);
  assert.equal(r.code, 0);
  assert.match(r.texte, /\n== Banques ==\n/);
  for (const [id, nom] of [["AssemblerBin", "EPROM.BIN"], ["AssemblerWav", "EPROM.WAV"], ["AssemblerHex", "EPROM.HEX"]])
    assert.ok((await OctetsDuLien(page, id)).equals(fs.readFileSync(path.join(dossier, "sortie", nom))), nom);
  // Two rates on one chip: assembler's refusal, nothing offered.
  await Televerser(page, "AssemblerFichiers", dossier, ["1-bonjour.wav", "4-autre.wav"]);
  const refus = await Lancer(page, "AssemblerLancer", "AssemblerTable");
  const attenduRefus = CliCommande(dossier, ["assembler", "--memoire", "27c512", "--hex", "sortie", "1-bonjour.wav", "4-autre.wav"]);
  assert.equal(refus.texte, attenduRefus.texte);
  assert.equal(refus.code, 1);
  assert.equal(await page.$eval("#AssemblerSortie", (e) => e.hidden), true);
});

// Relative luminance of an sRGB colour, and the contrast of two.
function Luminance([r, g, b]) {
  const c = (v) => ((v /= 255) <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4);
  return 0.2126 * c(r) + 0.7152 * c(g) + 0.0722 * c(b);
}
const Contraste = (a, b) => (Math.max(Luminance(a), Luminance(b)) + 0.05) / (Math.min(Luminance(a), Luminance(b)) + 0.05);

Cas("le titre : son texte blanc à 4,5:1 au moins sur tout son dégradé", async (page) => {
  const style = await page.$eval(".cadre .titre", (e) => ({fond: getComputedStyle(e).backgroundImage, texte: getComputedStyle(e).color}));
  const couleurs = Array.from(style.fond.matchAll(/rgb\((\d+), (\d+), (\d+)\)/g), (m) => m.slice(1).map(Number));
  assert.ok(couleurs.length >= 2, style.fond);
  const blanc = style.texte.match(/\d+/g).map(Number);
  for (const c of couleurs) assert.ok(Contraste(blanc, c) >= 4.5, `${c} : ${Contraste(blanc, c).toFixed(2)}`);
});

Cas("un nom trop long : le milieu élidé, le nom entier en titre", async (page) => {
  const nom = "Message d'accueil du cabinet Martin et associés, version du lundi 14 décembre, la bonne.wav";
  await Choisir(page, Fixture(nom, Wav(Son(2000, 8000), 8000)));
  const r = await page.$eval("#STnom", (e) => {
    const plage = document.createRange();
    plage.selectNodeContents(e);
    return {texte: e.textContent, titre: e.title, largeur: plage.getBoundingClientRect().width, place: e.clientWidth};
  });
  assert.equal(r.titre, nom);
  const [debut, fin] = r.texte.split("…");
  assert.ok(debut.length > 10 && fin.length > 10 && nom.startsWith(debut) && nom.endsWith(fin), r.texte);
  assert.ok(Math.abs(debut.length - fin.length) <= 1, r.texte);
  assert.ok(r.largeur <= r.place, `${r.largeur} > ${r.place}`);
  await Choisir(page, demo);
  assert.equal(await page.$eval("#STnom", (e) => [e.textContent, e.title].join("|")), "accueil.wav|");
});

// The overview's pixels on the screen: how many colours a screenshot of it holds.
function Couleurs(png) {
  const {px} = Png(Buffer.from(png));
  const couleurs = new Set();
  for (let i = 0; i < px.length; i += 3) couleurs.add(px.readUIntBE(i, 3));
  return couleurs.size;
}

Cas("l'aperçu à 2 pixels par pixel : ses trois couleurs, sans lissage", async (page) => {
  await page.setViewport({width: 800, height: 900, deviceScaleFactor: 2});
  try {
    await Choisir(page, demo);
    await Convertir(page);
    const png = await (await page.$("#IMG")).screenshot({type: "png"});
    assert.equal(Couleurs(png), 3, await page.$eval("#IMG", (e) => e.getAttribute("aria-label")));
  } finally {
    await page.setViewport({width: 800, height: 900, deviceScaleFactor: 1});
  }
});

Cas("sur un téléphone de 390 pixels : les boutons du lecteur font 24 pixels au moins", async (page) => {
  // (Not as a mobile device: puppeteer would reload the page for that.)
  await page.setViewport({width: 390, height: 844, deviceScaleFactor: 3});
  try {
    const tailles = await page.$$eval("#MediaPlayer1 button", (b) => b.map((x) => {
      const r = x.getBoundingClientRect();
      return [r.width, r.height];
    }));
    for (const [l, h] of tailles) assert.ok(l >= 24 && h >= 24, `${l} × ${h}`);
  } finally {
    await page.setViewport({width: 800, height: 900, deviceScaleFactor: 1});
  }
  assert.deepEqual(await page.$eval("#MediaPlayer1", (e) => e.getBoundingClientRect().height), 20);
});

Cas("la page ne se propose pas à la traduction", async (page) => {
  assert.equal(await page.evaluate(() => document.documentElement.translate), false);
  assert.equal(await page.$eval("meta[name=google]", (e) => e.content), "notranslate");
});

// --- the run ---

const telechargements = fs.mkdtempSync(path.join(temp, "telechargements-"));

function Options(sansWasm) {
  if (navigateur === "firefox")
    return {browser: "firefox", executablePath: Programme("firefox-esr"),
            extraPrefsFirefox: sansWasm ? {"javascript.options.wasm": false}
                                        : {"browser.download.dir": telechargements, "browser.download.folderList": 2,
                                           "browser.download.useDownloadDir": true,
                                           "browser.download.always_ask_before_handling_new_types": false,
                                           // (its panel would take the keyboard)
                                           "browser.download.alwaysOpenPanel": false}};
  return {executablePath: Programme("chromium"), downloadBehavior: {policy: "allow", downloadPath: telechargements},
          args: ["--no-first-run", "--disable-background-networking", "--autoplay-policy=no-user-gesture-required",
                 // V8 without its compilers has no WebAssembly.
                 ...(sansWasm ? ["--js-flags=--jitless"] : []),
                 // Chromium's sandbox refuses root (a container's CI).
                 ...(process.getuid() === 0 ? ["--no-sandbox"] : [])]};
}

// The widths of the page's texts in its own faces, and whether each caption fits its box.
async function Mesures(page) {
  await page.evaluate(() => document.fonts.ready);
  return page.evaluate(() => {
    const largeur = (e) => {
      const r = document.createRange();
      r.selectNodeContents(e);
      return r.getBoundingClientRect();
    };
    const m = {};
    for (const id of ["CBtronquer", "CBajouter", "CBvolin", "CBvolout"]) {
      const texte = largeur(document.querySelector(`#${id} span`));
      const boite = document.getElementById(id).getBoundingClientRect();
      m[id] = Math.round(texte.width * 10) / 10;
      m[`${id} tient`] = texte.right <= boite.right && texte.bottom <= boite.bottom;
    }
    m["CBvolin avant CBvolout"] = largeur(document.querySelector("#CBvolin span")).right <=
                                  document.querySelector("#CBvolout input").getBoundingClientRect().left;
    for (const id of ["BoutonOuvrir", "BoutonConvertir", "STnom", "Titre", "Aide"])
      m[id] = document.getElementById(id) ? Math.round(largeur(document.getElementById(id)).width * 10) / 10 : null;
    document.querySelectorAll("#StatusBar1 div").forEach((d, i) => (m[`panneau ${i}`] = Math.round(largeur(d).width * 10) / 10));
    const essai = document.createElement("span");
    essai.style.font = getComputedStyle(document.getElementById("Memo")).font;
    essai.textContent = "L0 : 52 49 46 46 86 CC 00 00 57 41 56 45 66 6D 74 20";
    document.body.append(essai);
    m.Memo = Math.round(largeur(essai).width * 10) / 10;
    essai.remove();
    return m;
  });
}

// fontconfig with DejaVu only, or with no font at all; the system's rules for drawing
// them kept.
function Fontconfig(nom, dossiers) {
  const dossier = fs.mkdtempSync(path.join(temp, "fontconfig-"));
  const conf = path.join(dossier, "fonts.conf");
  fs.writeFileSync(conf, `<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "fonts.dtd">\n<fontconfig>\n` +
                         `  <include ignore_missing="yes">/etc/fonts/conf.d</include>\n` +
                         dossiers.map((d) => `  <dir>${d}</dir>\n`).join("") +
                         `  <cachedir>${dossier}/cache</cachedir>\n</fontconfig>\n`);
  return {nom, conf};
}

async function Ouvrir(nav) {
  const page = await nav.newPage();
  await page.setViewport({width: 800, height: 900, deviceScaleFactor: 1});
  await page.goto("file://" + path.resolve(pageHtml));
  return page;
}

Executer(async () => {
  let echecs = 0;
  // Without WebAssembly: the box says so in French; the list shows the HTML's choice.
  const sans = await puppeteer.launch({headless: true, ...Options(true)});
  try {
    const page = await Ouvrir(sans);
    await page.waitForFunction(() => document.getElementById("Boite").open);
    assert.equal(await texte(page, "#BoiteTexte"),
                 "Ce navigateur n'exécute pas WebAssembly, ou il y est désactivé : la conversion ne peut pas se faire dans cette page.");
    assert.equal(await texte(page, "#STnom"), "Ce navigateur ne peut pas faire la conversion.");
    assert.equal(await page.$eval("#CBtypemem", (s) => s.options[s.selectedIndex].text), "EPROM 27c512");
    console.log("ok   sans WebAssembly : la boîte en français, 27c512 choisi par le HTML");
  } catch (err) {
    ++echecs;
    console.log(`ÉCHEC sans WebAssembly\n${err.stack}`);
  }
  await sans.close();

  const nav = await puppeteer.launch({headless: true, ...Options(false)});
  const page = await Ouvrir(nav);
  const erreurs = [];
  page.on("pageerror", (e) => erreurs.push(e.message));
  page.on("console", (m) => m.type() === "error" && erreurs.push(m.text()));
  await page.waitForSelector("html[data-pret='1']");
  const reference = await Mesures(page);
  // WAV2EPROM_CAS: only the cases whose name it matches.
  const filtre = new RegExp(process.env.WAV2EPROM_CAS || "");
  echecs += await Derouler(kEtapes.filter((e) => filtre.test(e.nom)), page, async (p) => {
    // A failed case may leave a box open: closed, so that the next case starts free.
    await p.evaluate(() => document.getElementById("Boite").open && document.getElementById("Boite").close());
  });
  try {
    assert.deepEqual(erreurs, []);
  } catch (err) {
    ++echecs;
    console.log(`ÉCHEC ${err.message}`);
  }

  // The same widths on a computer with other fonts, or none: the page brings its own.
  for (const v of Object.keys(reference).filter((k) => k.includes(" tient") || k.includes(" avant ")))
    assert.equal(reference[v], true, v);
  const vide = fs.mkdtempSync(path.join(temp, "aucune-police-"));
  // Chromium cannot draw a <select>, even one page of nothing else, on a computer with
  // no font at all: its renderer stops in Skia ("Not implemented"). Firefox can.
  const sansPolice = navigateur === "firefox" ? [Fontconfig("aucune police", [vide])] : [];
  for (const {nom, conf} of [Fontconfig("DejaVu seul", ["/usr/share/fonts/truetype/dejavu"]), ...sansPolice]) {
    const autre = await puppeteer.launch({headless: true, ...Options(false), env: {...process.env, FONTCONFIG_FILE: conf}});
    try {
      const p = await Ouvrir(autre);
      await p.waitForSelector("html[data-pret='1']");
      const m = await Mesures(p);
      for (const [cle, v] of Object.entries(reference))
        assert.ok(typeof v === "boolean" ? m[cle] === v : Math.abs(m[cle] - v) <= 1, `${cle} : ${m[cle]}, ${v} attendu`);
      console.log(`ok   ${nom} : les textes aux mêmes largeurs, chaque légende dans sa case`);
    } catch (err) {
      ++echecs;
      console.log(`ÉCHEC ${nom}\n${err.stack}`);
    }
    await autre.close();
  }
  await Finir(echecs, nav, temp);
});
