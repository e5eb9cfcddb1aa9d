// Writes the worker's script and its WebAssembly as strings for the page's script:
// Module.codePreparateur, and Module.wasmPreparateur in base64. "</" is escaped, so the
// page's <script> element cannot be closed from inside them.
"use strict";
const fs = require("fs");
const [source, wasm, sortie] = process.argv.slice(2);
const texte = JSON.stringify(fs.readFileSync(source, "utf8")).replace(/<\//g, "<\\/");
fs.writeFileSync(sortie, "Module.codePreparateur = " + texte + ";\n" +
                         "Module.wasmPreparateur = \"" + fs.readFileSync(wasm).toString("base64") + "\";\n");
