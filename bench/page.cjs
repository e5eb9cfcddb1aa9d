// The page's Convert click against the command line on the same source: the time from the
// click to the run's files offered (their links shown), in Debian's chromium, and the wall
// time of wav2eprom-cli (with EPROM.HEX, as the page makes it) in a folder on tmpfs when
// there is one, timed by hyperfine without a shell, so that node's own spawn is not counted.
//   NODE_PATH=build/outils-web/node_modules node bench/page.cjs PAGE.html WAV2EPROM-CLI
// Prints per source the median of the ratios page / command line taken within each round.
"use strict";
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const {spawnSync} = require("node:child_process");
const {chromium} = require("playwright-core");
const {Wav, Son} = require("../tests/web/wav.cjs");

const [pageHtml, cliDonne] = process.argv.slice(2);
const cli = path.resolve(cliDonne);
const kTours = 7, kParTour = 10;
const racine = fs.existsSync("/dev/shm") ? "/dev/shm" : os.tmpdir();
const temp = fs.mkdtempSync(path.join(racine, "wav2eprom-banc-page-"));

const sources = [
  {nom: "la démonstration, 27c512 (64 Ko)", fichier: path.join(__dirname, "..", "data", "accueil.wav"), memoire: 3, cli: "27c512"},
  {nom: "1 Mo à 22050 Hz, 27c080", fichier: path.join(temp, "long.wav"), memoire: 7, cli: "27c080", octets: Wav(Son(1 << 20, 22050), 22050)},
  {nom: "8 Mo, 27c080", fichier: path.join(temp, "8mo.wav"), memoire: 7, cli: "27c080", octets: Wav(Son(8 << 20, 22050), 22050)},
  // Over 16 MiB, the page converts in its worker.
  {nom: "17 Mo, 27c080", fichier: path.join(temp, "17mo.wav"), memoire: 7, cli: "27c080", octets: Wav(Son(17 << 20, 22050), 22050)},
  {nom: "64 Mo, 27c080", fichier: path.join(temp, "64mo.wav"), memoire: 7, cli: "27c080", octets: Wav(Son(64 << 20, 22050), 22050)},
];

const mediane = (v) => [...v].sort((a, b) => a - b)[v.length >> 1];

// The median of `n` runs, in ms.
function Cli(s, n = kParTour) {
  const dossier = path.join(temp, "cli");
  fs.mkdirSync(dossier, {recursive: true});
  const json = path.join(temp, "cli.json");
  const commande = [cli, "--memoire", s.cli, "--hex", s.fichier].map((a) => `'${a.replace(/'/g, "'\\''")}'`).join(" ");
  const r = spawnSync("hyperfine", ["-N", "--runs", String(n), "--export-json", json, "--output=null", commande],
                      {cwd: dossier, stdio: "ignore"});
  if (r.status !== 0) throw new Error("hyperfine ou wav2eprom-cli a échoué");
  return JSON.parse(fs.readFileSync(json, "utf8")).results[0].median * 1000;
}

// From the click to the links of the run's files shown: the source read, the run,
// EPROM.HEX, the report, the files offered. (The player's position shows 100 ms later.)
async function Page(page) {
  return page.evaluate(() => new Promise((fin) => {
    const fichiers = document.getElementById("Fichiers");
    fichiers.hidden = true;
    const debut = performance.now();
    const observateur = new MutationObserver(() => {
      if (fichiers.hidden || !document.getElementById("LienBin").href) return;
      observateur.disconnect();
      fin(performance.now() - debut);
    });
    observateur.observe(fichiers, {attributes: true, subtree: true});
    document.getElementById("BoutonConvertir").click();
  }));
}

(async () => {
  for (const s of sources) if (s.octets) fs.writeFileSync(s.fichier, s.octets);
  const navigateur = await chromium.launch({
    executablePath: process.env.WAV2EPROM_CHROMIUM ||
                    spawnSync("sh", ["-c", "command -v chromium"], {encoding: "utf8"}).stdout.trim(),
    args: ["--disable-background-networking", "--disable-component-update", "--no-first-run", "--disable-sync"],
  });
  const page = await navigateur.newPage();
  await page.goto("file://" + path.resolve(pageHtml));
  await page.waitForSelector("html[data-pret='1']");
  console.log("| source | page (ms) | wav2eprom-cli (ms) | page / cli, médiane (étendue) |");
  console.log("|---|---|---|---|");
  for (const s of sources) {
    await page.setInputFiles("#FichierWav", s.fichier);
    await page.waitForFunction(() => !document.getElementById("Form1").inert);
    await page.selectOption("#CBtypemem", {index: s.memoire});
    await Page(page);  // warm-up
    Cli(s, 2);
    const rapports = [], pages = [], clis = [];
    for (let tour = 0; tour < kTours; ++tour) {
      const p = [];
      for (let i = 0; i < kParTour; ++i) p.push(await Page(page));
      const c = Cli(s);
      pages.push(mediane(p));
      clis.push(c);
      rapports.push(mediane(p) / c);
    }
    const r = [...rapports].sort((a, b) => a - b);
    console.log(`| ${s.nom} | ${mediane(pages).toFixed(1)} | ${mediane(clis).toFixed(1)} | ` +
                `${mediane(rapports).toFixed(2)} (${r[0].toFixed(2)}–${r[r.length - 1].toFixed(2)}) |`);
  }
  await navigateur.close();
  fs.rmSync(temp, {recursive: true, force: true});
})().catch((e) => {
  console.error(e);
  fs.rmSync(temp, {recursive: true, force: true});
  process.exit(1);
});
