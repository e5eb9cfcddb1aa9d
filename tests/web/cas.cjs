// The page tests' cases, run in their order on one page: a failure is said with its
// stack, and the next case runs. Gives the number of failures.
"use strict";
const fs = require("node:fs");

async function Derouler(etapes, page, apresEchec = async () => {}) {
  let echecs = 0;
  for (const e of etapes) {
    try {
      await e.f(page);
      console.log(`ok   ${e.nom}`);
    } catch (err) {
      ++echecs;
      console.log(`ÉCHEC ${e.nom}\n${err.stack}`);
      await apresEchec(page);
    }
  }
  return echecs;
}

// Ends the test: the browser closed, the temporary folder removed unless a case failed
// (or WAV2EPROM_GARDER is set), the exit code the failures'.
async function Finir(echecs, navigateur, temp) {
  await navigateur.close();
  if (!echecs && !process.env.WAV2EPROM_GARDER) fs.rmSync(temp, {recursive: true, force: true});
  else console.log(`fichiers gardés dans ${temp}`);
  process.exit(echecs ? 1 : 0);
}

// Runs the test's body; anything it throws fails the test.
function Executer(corps) {
  corps().catch((e) => {
    console.error(e);
    process.exit(1);
  });
}

module.exports = {Derouler, Finir, Executer};
