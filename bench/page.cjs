// The page's Convert click against the command line on the same source: the time from the
// click to the run's files, in Debian's chromium, and the wall time of wav2eprom-cli
// (with EPROM.HEX, as the page makes it) in a folder on tmpfs when there is one.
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
];

const mediane = (v) => [...v].sort((a, b) => a - b)[v.length >> 1];

function Cli(s) {
  const dossier = path.join(temp, "cli");
  fs.mkdirSync(dossier, {recursive: true});
  const t0 = process.hrtime.bigint();
  const r = spawnSync(cli, ["--memoire", s.cli, "--hex", s.fichier], {cwd: dossier, stdio: "ignore"});
  const t = Number(process.hrtime.bigint() - t0) / 1e6;
  if (r.status !== 0) throw new Error("wav2eprom-cli a échoué");
  return t;
}

// From the click to the run's files in memory: the source read, the run, EPROM.HEX. The
// page then shows the report and waits 100 ms before the player opens, as the window does.
async function Page(page) {
  return page.evaluate(() => new Promise((fin) => {
    const form = document.getElementById("Form1");
    performance.clearMeasures();
    document.getElementById("BoutonConvertir").click();
    const regarder = () => {
      if (!form.inert && !document.getElementById("Fichiers").hidden)
        fin(performance.getEntriesByName("wav2eprom-conversion")[0].duration);
      else setTimeout(regarder, 0);
    };
    regarder();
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
    const [choix] = await Promise.all([page.waitForEvent("filechooser"), page.click("#BoutonOuvrir")]);
    await choix.setFiles(s.fichier);
    await page.waitForFunction(() => !document.getElementById("Form1").inert);
    await page.selectOption("#CBtypemem", {index: s.memoire});
    await Page(page);  // warm-up
    Cli(s);
    const rapports = [], pages = [], clis = [];
    for (let tour = 0; tour < kTours; ++tour) {
      const p = [], c = [];
      for (let i = 0; i < kParTour; ++i) {
        p.push(await Page(page));
        c.push(Cli(s));
      }
      pages.push(mediane(p));
      clis.push(mediane(c));
      rapports.push(mediane(p) / mediane(c));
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
