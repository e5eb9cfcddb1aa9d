// Writes the worker's script as a string for the page's script: Module.codePreparateur.
// "</" is escaped, so the page's <script> element cannot be closed from inside it.
"use strict";
const fs = require("fs");
const [source, sortie] = process.argv.slice(2);
const texte = JSON.stringify(fs.readFileSync(source, "utf8")).replace(/<\//g, "<\\/");
fs.writeFileSync(sortie, "Module.codePreparateur = " + texte + ";\n");
