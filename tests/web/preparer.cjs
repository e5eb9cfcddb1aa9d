// The page's « Préparer un enregistrement » in Debian's chromium or firefox-esr, driven by
// puppeteer-core (WebDriver BiDi for Firefox) with real key presses, against
// wav2eprom-cli on the same sources: a WAV gives preparer's bytes and then the command
// line's EPROM.BIN; MP3, M4A, FLAC, Ogg Vorbis and the microphone are decoded by the
// browser, at their own rate; an hour of recording never holds the page.
//   node preparer.cjs PAGE.html WAV2EPROM-CLI chromium|firefox
"use strict";
const assert = require("node:assert/strict");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const {spawnSync} = require("node:child_process");
const puppeteer = require("puppeteer-core");
const {Derouler, Finir, Executer} = require("./cas.cjs");

const [pageHtml, cliDonne, navigateur] = process.argv.slice(2);
const cli = path.resolve(cliDonne);
const temp = fs.mkdtempSync(path.join(os.tmpdir(), "wav2eprom-preparer-"));

function Programme(nom) {
  for (const d of (process.env.PATH || "").split(":")) {
    const p = path.join(d, nom);
    if (fs.existsSync(p)) return p;
  }
  throw new Error(`${nom} introuvable dans PATH`);
}

function Lancer(programme, args, cwd = temp) {
  const r = spawnSync(programme, args, {cwd});
  assert.equal(r.status, 0, `${programme} ${args.join(" ")} : ${r.stderr}`);
  return r.stdout.toString("utf8");
}

// --- fixtures: a French phrase, padded with silence, as 16-bit stereo, MP3 and M4A ---

const voix = path.join(temp, "voix.wav");
const stereo = path.join(temp, "voix 16 bits.wav");
const mp3 = path.join(temp, "voix.mp3");
const m4a = path.join(temp, "voix.m4a");
Lancer(Programme("espeak-ng"), ["-v", "fr", "-w", voix, "Bonjour, vous êtes bien chez Martin. Laissez un message après le bip."]);
Lancer(Programme("sox"), [voix, "-r", "44100", "-c", "2", "-b", "16", stereo, "pad", "0.8", "0.9"]);
const ffmpeg = Programme("ffmpeg");
Lancer(ffmpeg, ["-loglevel", "error", "-i", stereo, "-c:a", "libmp3lame", "-ar", "22050", mp3]);
Lancer(ffmpeg, ["-loglevel", "error", "-i", stereo, "-c:a", "aac", m4a]);
const flac = path.join(temp, "voix.flac"), ogg = path.join(temp, "voix.ogg");
Lancer(ffmpeg, ["-loglevel", "error", "-i", stereo, "-ar", "32000", flac]);
Lancer(ffmpeg, ["-loglevel", "error", "-i", stereo, "-c:a", "libvorbis", "-ar", "24000", ogg]);

// An hour at 22050 Hz, 16-bit mono: a sweep.
function Heure() {
  const chemin = path.join(temp, "une heure.wav");
  Lancer(Programme("sox"), ["-n", "-r", "22050", "-c", "1", "-b", "16", chemin, "synth", "3600", "sine", "300-3000", "vol", "0.3"]);
  return chemin;
}

// --- the command line's answer ---

function CliPreparer(source, options) {
  const dossier = fs.mkdtempSync(path.join(temp, "cli-"));
  const sortie = Lancer(cli, ["preparer", source, "sortie.wav", "--memoire", "27c256", ...options], dossier);
  return {octets: fs.readFileSync(path.join(dossier, "sortie.wav")), sortie};
}

function CliBin(source, options) {
  const dossier = fs.mkdtempSync(path.join(temp, "cli-"));
  Lancer(cli, ["--preparer", "--memoire", "27c256", ...options, source], dossier);
  return fs.readFileSync(path.join(dossier, "EPROM.BIN"));
}

// --- the page ---

const texte = (page, id) => page.$eval(id, (e) => e.textContent);

async function Options(page, o) {
  for (const [id, v] of [["PreparerAjuster", o.ajuster !== false], ["PreparerNormaliser", o.normaliser !== false],
                         ["PreparerTramage", !!o.tramage], ["PreparerRogner", !!o.rogner]]) {
    if ((await page.$eval(`#${id}`, (e) => e.checked)) !== v) {
      await page.focus(`#${id}`);
      await page.keyboard.press(" ");
    }
  }
  if (o.frequence !== undefined) {
    await page.focus("#PreparerFrequence");
    await page.$eval("#PreparerFrequence", (e) => (e.value = ""));
    await page.keyboard.type(String(o.frequence));
  }
}

// Prepares `source` (a path, or none for what the microphone recorded) with Enter on
// Préparer; gives the summary and the state line once done.
async function PreparerSansOctets(page, source, o = {}) {
  await page.select("#CBtypemem", "EPROM 27c256");
  await page.$eval("#CBtypemem", (e) => e.dispatchEvent(new Event("change")));
  if (source) await (await page.$("#PreparerFichier")).uploadFile(source);
  await Options(page, o);
  await page.waitForSelector("#PreparerLancer:not([disabled])");
  await page.evaluate(() => delete document.documentElement.dataset.preparation);
  await page.focus("#PreparerLancer");
  await page.keyboard.press("Enter");
  await page.waitForSelector("html[data-preparation='finie']", {timeout: 600000});
  return {resume: await texte(page, "#PreparerResume"), etat: await texte(page, "#PreparerEtat")};
}

// The same, with the prepared bytes.
async function Preparer(page, source, o = {}) {
  const r = await PreparerSansOctets(page, source, o);
  const b64 = await page.evaluate(async () => {
    const f = Module.page.prepare();
    if (!f) return "";
    const o = new Uint8Array(await f.arrayBuffer());
    let s = "";
    for (let i = 0; i < o.length; i += 0x8000) s += String.fromCharCode(...o.subarray(i, i + 0x8000));
    return btoa(s);
  });
  return {...r, octets: Buffer.from(b64, "base64")};
}

// Convertir with Enter, each box closed with Enter; gives EPROM.BIN.
async function Convertir(page) {
  await page.focus("#BoutonConvertir");
  await page.keyboard.press("Enter");
  for (;;) {
    const etat = await page.waitForFunction(() => {
      if (document.getElementById("Boite").open) return "boite";
      return document.getElementById("Form1").inert ? false : "fini";
    });
    if ((await etat.jsonValue()) === "fini") break;
    await page.focus("#BoiteOK");
    await page.keyboard.press("Enter");
  }
  const b64 = await page.evaluate(() => {
    const o = Module.page.fichier("EPROM.BIN");
    return o ? btoa(String.fromCharCode(...o)) : "";
  });
  return Buffer.from(b64, "base64");
}

const kEtapes = [];
function Cas(nom, f) {
  kEtapes.push({nom, f});
}

// --- the cases ---

Cas("un WAV 16 bits stéréo : les octets de preparer, puis l'EPROM.BIN de la ligne de commande", async (page) => {
  const r = await Preparer(page, stereo);
  const attendu = CliPreparer(stereo, ["--ajuster", "--normaliser"]);
  assert.ok(r.octets.equals(attendu.octets), "le WAV préparé est celui de preparer");
  assert.equal(r.resume, attendu.sortie.trimEnd());
  assert.equal(r.etat, "Préparé : cliquez sur Convertir.");
  assert.equal(await texte(page, "#STnom"), "voix 16 bits-27c256.wav");
  assert.equal(await page.$eval("#PreparerResultat", (e) => e.download), "voix 16 bits-27c256.wav");
  assert.ok((await Convertir(page)).equals(CliBin(stereo, ["--normaliser"])), "EPROM.BIN est celui de la ligne de commande");
});

Cas("rogner, tramage et fréquence fixe : la coupe et les octets de preparer", async (page) => {
  for (const [o, args] of [
    [{rogner: true}, ["--ajuster", "--normaliser", "--rogner"]],
    [{ajuster: false, frequence: 8000, normaliser: false, tramage: true}, ["--frequence", "8000", "--tramage"]],
  ]) {
    const r = await Preparer(page, stereo, o);
    const attendu = CliPreparer(stereo, args);
    assert.ok(r.octets.equals(attendu.octets), `les octets de preparer ${args.join(" ")}`);
    // Its summary, then its warnings as they are, without the program's name.
    const avertissements = spawnSync(cli, ["preparer", stereo, path.join(temp, "x.wav"), "--memoire", "27c256", ...args])
                               .stderr.toString("utf8").replace(/^wav2eprom-cli preparer : /gm, "")
                               .split(path.join(temp, "x.wav")).join("voix 16 bits-27c256.wav");
    assert.equal(r.resume, (attendu.sortie + avertissements).trimEnd());
  }
  assert.match((await Preparer(page, stereo, {rogner: true})).resume, /^Silence rogné : \d,\d{3} s au début, \d,\d{3} s à la fin\n/);
});

Cas("un WAV coupé : l'avertissement de preparer, au nom du fichier choisi", async (page) => {
  const entier = fs.readFileSync(stereo);
  const coupe = path.join(temp, "voix coupée.wav");
  fs.writeFileSync(coupe, entier.subarray(0, Math.floor(entier.length * 0.6)));
  const r = await Preparer(page, coupe);
  assert.ok(r.octets.equals(CliPreparer(coupe, ["--ajuster", "--normaliser"]).octets));
  assert.match(r.resume, /\nattention : voix coupée\.wav s'arrête après \d+ trames alors que son en-tête en annonce \d+/);
  assert.doesNotMatch(r.resume, /entree/);
});

for (const [nom, source, frequence] of [["MP3", mp3, 22050], ["M4A", m4a, 44100], ["FLAC", flac, 32000],
                                        ["Ogg Vorbis", ogg, 24000]]) {
  Cas(`un ${nom}, décodé par le navigateur à sa fréquence, préparé et converti`, async (page) => {
    const r = await Preparer(page, source, {ajuster: true, normaliser: true});
    assert.match(r.resume, new RegExp(`^Décodé par le navigateur à ${frequence} Hz\nFréquence : \\d+ Hz, durée : 5,4\\d\\d s, `));
    assert.equal(r.octets.readUInt32LE(24) >= 3001, true);
    assert.equal(await texte(page, "#STnom"), "voix-27c256.wav");
    const bin = await Convertir(page);
    assert.equal(bin.length, 32768);
    // Speech reached full scale, not silence.
    assert.ok(Math.max(...bin) - Math.min(...bin) > 200);
  });
}

Cas("le micro : enregistré, arrêté, préparé", async (page) => {
  await page.focus("#PreparerMicro");
  await page.keyboard.press("Enter");
  await page.waitForFunction(() => Number(document.getElementById("PreparerMicro").dataset.morceaux) >= 10);
  assert.equal(await page.$eval("#PreparerMicro", (e) => e.getAttribute("aria-pressed")), "true");
  await page.keyboard.press("Enter");
  await page.waitForSelector("#PreparerMicro[aria-pressed='false']");
  assert.match(await texte(page, "#PreparerSource"), /^micro\.(webm|ogg)$/);
  const r = await Preparer(page, null);
  assert.match(r.resume, /^Décodé par le navigateur à 48000 Hz\nFréquence : \d+ Hz, durée : /);
  assert.match(await texte(page, "#STnom"), /^micro-27c256\.wav$/);
  const son = r.octets.subarray(44);
  assert.ok(Math.max(...son) - Math.min(...son) > 100, "le micro a donné un son");
});

Cas("ce qui ne se prépare pas : un texte, une fréquence hors limites", async (page) => {
  // A WAV whose codec is no one's: libsndfile's reason, then the browser's failure.
  const inconnu = fs.readFileSync(stereo);
  inconnu.writeUInt16LE(0x1234, 20);
  for (const [nom, octets, raison] of [
    ["notes.wav", Buffer.from("ce n'est pas un son\n".repeat(100)), "format de son non reconnu"],
    // (preparer says the same before FFmpeg's own reason.)
    ["codec.wav", inconnu, "illisible comme son (libsndfile, erreur 64)"],
  ]) {
    const chemin = path.join(temp, nom);
    fs.writeFileSync(chemin, octets);
    const r = await Preparer(page, chemin);
    assert.equal(r.etat, "Préparation impossible.");
    assert.equal(r.resume, `${nom} : ${raison} ; ce navigateur ne le décode pas non plus`);
    assert.equal(r.octets.length, 0);
    assert.equal(await page.$eval("#PreparerLien", (e) => e.hidden), true);
  }
  await (await page.$("#PreparerFichier")).uploadFile(stereo);
  await Options(page, {ajuster: false, frequence: 2000});
  await page.focus("#PreparerLancer");
  await page.keyboard.press("Enter");
  assert.equal(await texte(page, "#PreparerEtat"), "fréquence refusée : 2000 (de 3001 à 34999 Hz)");
  await Options(page, {ajuster: true});
});

Cas("une heure d'enregistrement : la page n'est jamais bloquée 100 ms", async (page) => {
  const heure = Heure();
  await page.evaluate(() => {
    window.mesure = {pire: 0, avance: 0};
    let avant = performance.now();
    window.mesure.minuterie = setInterval(() => {
      const maintenant = performance.now();
      window.mesure.pire = Math.max(window.mesure.pire, maintenant - avant);
      window.mesure.avance = Math.max(window.mesure.avance, document.getElementById("PreparerProgression").value);
      avant = maintenant;
    }, 10);
  });
  const r = await PreparerSansOctets(page, heure);
  const mesure = await page.evaluate(() => {
    clearInterval(window.mesure.minuterie);
    return window.mesure;
  });
  fs.rmSync(heure);
  assert.match(r.resume, /^Fréquence : 3001 Hz, durée : 3600,000 s, échantillons : 10803600, /);
  assert.ok(mesure.avance > 0.5, `la barre avance (${mesure.avance})`);
  assert.ok(mesure.pire < 100, `le plus long blocage : ${mesure.pire.toFixed(0)} ms`);
  console.log(`     le plus long blocage : ${mesure.pire.toFixed(0)} ms`);
});

// --- the run ---

Executer(async () => {
  const fauxMicro = path.join(temp, "micro.wav");
  Lancer(Programme("sox"), [voix, "-r", "48000", "-c", "1", "-b", "16", fauxMicro]);
  const options = navigateur === "firefox"
    ? {browser: "firefox", executablePath: Programme("firefox-esr"),
       extraPrefsFirefox: {"media.navigator.streams.fake": true, "media.navigator.permission.disabled": true}}
    : {executablePath: Programme("chromium"),
       args: ["--use-fake-ui-for-media-stream", "--use-fake-device-for-media-stream",
              `--use-file-for-fake-audio-capture=${fauxMicro}`, "--no-first-run", "--disable-background-networking",
              // Chromium's sandbox refuses root (a container's CI).
              ...(process.getuid() === 0 ? ["--no-sandbox"] : [])]};
  const nav = await puppeteer.launch({headless: true, ...options});
  const page = await nav.newPage();
  const erreurs = [];
  page.on("pageerror", (e) => erreurs.push(e.message));
  page.on("console", (m) => m.type() === "error" && erreurs.push(m.text()));
  await page.goto("file://" + path.resolve(pageHtml));
  await page.waitForSelector("html[data-pret='1']");

  let echecs = await Derouler(kEtapes, page);
  try {
    assert.deepEqual(erreurs, []);
  } catch (err) {
    ++echecs;
    console.log(`ÉCHEC ${err.message}`);
  }
  await Finir(echecs, nav, temp);
});
