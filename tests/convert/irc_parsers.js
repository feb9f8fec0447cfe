// Reads IRC text with the colour parsers of three IRC clients from the npm
// registry (The Lounge 4 and 2, Shout) and checks every cell against the
// cells wanted.
//   node irc_parsers.js PACKAGES IRC_FILE WANT_FILE
// PACKAGES holds each package unpacked in a folder of its name. WANT_FILE has
// one line per IRC line, its cells as "fore,back,codepoint" with -1 for a
// colour the glyph does not show and -2 for the client's own colour.
"use strict";
const fs = require("fs");
const path = require("path");

const [packages, ircFile, wantFile] = process.argv.slice(2);

// The end of the block that opens at text[open].
function blockEnd(text, open) {
  let depth = 0;
  for (let i = open; i < text.length; i++) {
    if (text[i] === "{") depth++;
    else if (text[i] === "}" && --depth === 0) return i;
  }
  throw new Error("no end of block");
}

// A parser gives, for one line, its cells as {fore, back, ch} with
// undefined for the client's own colours.
function cellsOf(fragments) {
  const cells = [];
  for (const f of fragments) {
    for (const ch of Array.from(f.text)) cells.push({ fore: f.fore, back: f.back, ch: ch.codePointAt(0) });
  }
  return cells;
}

// The Lounge 4: parseStyle, from the client's bundle.
function theLounge4() {
  const folder = path.join(packages, "thelounge4", "package", "public", "assets");
  const file = fs.readdirSync(folder).find((n) => /^index-.*\.js$/.test(n));
  const b = fs.readFileSync(path.join(folder, file), "utf8");
  const marker = b.indexOf("textColor:o,bgColor:s,hexColor:c");
  if (marker < 0) throw new Error("no parseStyle in The Lounge 4");
  const start = b.lastIndexOf("function ", marker);
  const end = blockEnd(b, b.indexOf("{", start));
  const fn = b.slice(start, end + 1);
  const name = /^function (\w+)/.exec(fn)[1];
  const v = b.indexOf("var ", end);
  const eq = b.indexOf("=t((()=>{", v);
  const names = b.slice(v + 4, eq).split(",");
  // The constants end with the list of style names: ...]}))
  const body = b.slice(eq + "=t((()=>{".length, b.indexOf("]}))", eq) + 1);
  const parse = new Function(`var ${names.join(",")}; ${body}; ${fn}; return ${name};`)();
  return (line) => cellsOf(parse(line).map((f) => ({ fore: f.textColor, back: f.bgColor, text: f.text })));
}

// The Lounge 2: the parseStyle module of the client's bundle.
function theLounge2() {
  const b = fs.readFileSync(path.join(packages, "thelounge2", "package", "public", "js", "bundle.js"), "utf8");
  const marker = b.indexOf("textColor:p,bgColor:_");
  if (marker < 0) throw new Error("no parseStyle in The Lounge 2");
  const start = b.lastIndexOf('function(e,n,t){"use strict";function a(e){', marker);
  const end = blockEnd(b, b.indexOf("{", start));
  const module = { exports: {} };
  new Function("return " + b.slice(start, end + 1))()(module, module.exports, () => {
    throw new Error("the parser needs another module");
  });
  return (line) => cellsOf(module.exports(line).map((f) => ({ fore: f.textColor, back: f.bgColor, text: f.text })));
}

// Shout: its colour parser writes HTML spans with irc-fgN and irc-bgN.
function shout() {
  const source = fs.readFileSync(
    path.join(packages, "shout", "package", "client", "js", "libs", "handlebars", "parse.js"), "utf8");
  const parser = new Function("Handlebars", "URI", source + "; return {colors: colors, escape: escape};")(
    { registerHelper() {} }, {});
  const entities = { "&lt;": "<", "&gt;": ">", "&#39;": "'", "&amp;": "&", "&quot;": '"' };
  const unescape = (t) => t.replace(/&lt;|&gt;|&#39;|&amp;|&quot;/g, (e) => entities[e]);
  return (line) => {
    const html = parser.colors(parser.escape(line));
    const fragments = [];
    const span = /<span class='([^']*)'>([^<]*)<\/span>|([^<]+)/g;
    let m;
    while ((m = span.exec(html))) {
      if (m[3] !== undefined) {
        fragments.push({ text: unescape(m[3]) });
        continue;
      }
      const fg = /irc-fg(\d+)/.exec(m[1]);
      const bg = /irc-bg(\d+)/.exec(m[1]);
      fragments.push({ fore: fg ? Number(fg[1]) : undefined, back: bg ? Number(bg[1]) : undefined, text: unescape(m[2]) });
    }
    return cellsOf(fragments);
  };
}

const lines = fs.readFileSync(ircFile, "utf8").split(/\r?\n/);
if (lines[lines.length - 1] === "") lines.pop();
const wanted = fs.readFileSync(wantFile, "utf8").split("\n").filter((l) => l.length)
  .map((l) => l.split(" ").map((c) => c.split(",").map(Number)));

let faults = 0;
for (const [name, make] of [["The Lounge 4", theLounge4], ["The Lounge 2", theLounge2], ["Shout", shout]]) {
  const parse = make();
  // A check that the parser reads colours at all.
  const probe = parse("\x034,12A");
  if (probe.length !== 1 || probe[0].fore !== 4 || probe[0].back !== 12) throw new Error(name + " reads no colours");
  let wrong = 0;
  lines.forEach((line, y) => {
    const got = parse(line);
    const want = wanted[y];
    if (got.length !== want.length) {
      if (wrong++ < 5) console.log(`${name}: line ${y + 1} has ${got.length} cells, not ${want.length}`);
      return;
    }
    want.forEach(([fore, back, ch], x) => {
      const g = got[x];
      // -1: any colour, -2: the client's own (none given).
      const is = (got, w) => (w === -1 ? true : w === -2 ? got === undefined || got === null : got === w);
      const ok = g.ch === ch && is(g.fore, fore) && is(g.back, back);
      if (!ok && wrong++ < 5) {
        console.log(`${name}: line ${y + 1} cell ${x + 1}: ${g.fore},${g.back} U+${g.ch.toString(16)}` +
          ` for ${fore},${back} U+${ch.toString(16)}`);
      }
    });
  });
  console.log(`${name}: ${wrong === 0 ? "every cell right" : wrong + " cells wrong"} in ${lines.length} lines`);
  faults += wrong;
}
process.exit(faults ? 1 : 0);
