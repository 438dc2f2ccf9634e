// The page as one HTML file that opens from file://, where a browser fetches no module beside
// the page: the style, the page's script and the single-file module (the WebAssembly inside it)
// inline, and fflate as a data: URL module, which needs no fetch; the module and fflate are handed
// to the page's script as the globals it looks for before it imports the files beside it.
//
// usage: node web/single_page.mjs SITE_DIR SINGLE_DIR
//   reads SITE_DIR/{index.html,style.css,app.js,fflate.js} and SINGLE_DIR/pellmire.mjs,
//   writes SINGLE_DIR/index.html
import fs from 'node:fs';
import path from 'node:path';

const [site, single] = process.argv.slice(2);
const read = (dir, name) => fs.readFileSync(path.join(dir, name), 'utf8');
const dataUrl = (source) => `data:text/javascript;base64,${Buffer.from(source).toString('base64')}`;
// Inline text may not close its own element early.
const inline = (source, tag) => source.replaceAll(`</${tag}`, `<\\/${tag}`);

let html = read(site, 'index.html');
function replaceOnce(needle, by) {
  if (!html.includes(needle)) throw new Error(`single_page.mjs: "${needle}" is not in index.html`);
  html = html.replace(needle, () => by);
}
replaceOnce('<link rel="stylesheet" href="style.css">', `<style>\n${inline(read(site, 'style.css'), 'style')}</style>`);
// The module has no import and one default export: inline as it is, with that export made the
// global, it spares the second base64 of the WebAssembly that a data: URL would wrap it in.
const exported = 'export default createPellmire;';
const module = read(single, 'pellmire.mjs');
if (module.split(exported).length !== 2) throw new Error(`single_page.mjs: "${exported}" is not once in pellmire.mjs`);
replaceOnce('<script type="module" src="app.js"></script>', [
  `<script type="module">\n${inline(module.replace(exported, 'globalThis.pellmireFactory = createPellmire;'), 'script')}</script>`,
  '<script type="module">',
  `import * as fflate from '${dataUrl(read(site, 'fflate.js'))}';`,
  'globalThis.fflate = fflate;',
  '</script>',
  `<script type="module">\n${inline(read(site, 'app.js'), 'script')}</script>`,
].join('\n'));
fs.writeFileSync(path.join(single, 'index.html'), html);
