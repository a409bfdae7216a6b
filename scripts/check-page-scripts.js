// Checks the host page's scripts as the page runs them: each is compiled as a classic script, which refuses
// what a module or a function body allows (node --check takes a top-level "return", for one).
// Usage: node scripts/check-page-scripts.js <file.js>...
"use strict";
const fs = require("fs");
const vm = require("vm");

function compiles(source, filename, quiet) {
  try {
    new vm.Script(source, {filename});
    return true;
  } catch (error) {
    if (!quiet)
      console.error(error.stack.split("\n").slice(0, 5).join("\n"));
    return false;
  }
}

// The check itself: a top-level "return" must be refused, or it proves nothing.
if (compiles("return;\n", "top-level-return.js", true)) {
  console.error("check-page-scripts: a top-level return compiled; this node does not check page scripts");
  process.exit(1);
}

let failed = 0;
for (const file of process.argv.slice(2)) {
  if (!compiles(fs.readFileSync(file, "utf8"), file))
    ++failed;
}
process.exit(failed ? 1 : 0);
