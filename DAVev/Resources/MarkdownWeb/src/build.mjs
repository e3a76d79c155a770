// Bundles the preview page for Qt WebEngine's Chromium 102:
//   node src/build.mjs <node_modules folder> <output folder>
// writes preview.js, mermaid.js, katex.min.css with fonts/*.woff2, hljs-light.css and
// LICENSES.txt into the output folder. Nothing is fetched.
import { copyFileSync, existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const [modulesArgument, outArgument] = process.argv.slice(2);
if (!modulesArgument || !outArgument) {
  console.error('usage: node src/build.mjs <node_modules folder> <output folder>');
  process.exit(2);
}
const modules = resolve(modulesArgument);
const out = resolve(outArgument);
const sources = dirname(fileURLToPath(import.meta.url));
const esbuild = await import(pathToFileURL(join(modules, 'esbuild', 'lib', 'main.js')).href);

mkdirSync(join(out, 'fonts'), { recursive: true });

const common = { bundle: true, format: 'iife', target: 'chrome102', minify: true, legalComments: 'none', nodePaths: [modules], metafile: true, logLevel: 'warning' };
const results = await Promise.all([
  esbuild.build({ ...common, entryPoints: [join(sources, 'preview.js')], outfile: join(out, 'preview.js') }),
  esbuild.build({ ...common, entryPoints: [join(sources, 'mermaid-entry.js')], outfile: join(out, 'mermaid.js') }),
]);

const katex = join(modules, 'katex', 'dist');
copyFileSync(join(katex, 'katex.min.css'), join(out, 'katex.min.css'));
for (const name of readdirSync(join(katex, 'fonts')).filter((name) => name.endsWith('.woff2')))
  copyFileSync(join(katex, 'fonts', name), join(out, 'fonts', name));
copyFileSync(join(modules, 'highlight.js', 'styles', 'github.min.css'), join(out, 'hljs-light.css'));

// The licence texts of every package that went into the bundles (KaTeX's fonts and style
// sheet, highlight.js's style).
function packageOf(input) {
  const parts = input.split('node_modules/').pop().split('/');
  return parts[0].startsWith('@') ? parts.slice(0, 2).join('/') : parts[0];
}
const packages = new Set(['katex', 'highlight.js']);
for (const result of results)
  for (const input of Object.keys(result.metafile.inputs)) if (input.includes('node_modules/')) packages.add(packageOf(input));
const licences = [...packages].sort().map((name) => {
  const folder = join(modules, name);
  const file = readdirSync(folder).find((entry) => /^(licen[cs]e|copying)/i.test(entry));
  const manifest = JSON.parse(readFileSync(join(folder, 'package.json'), 'utf8'));
  const text = file && existsSync(join(folder, file)) ? readFileSync(join(folder, file), 'utf8') : `License: ${manifest.license}\n`;
  return `${name} ${manifest.version}\n${'='.repeat(name.length + manifest.version.length + 1)}\n${text.trim()}\n`;
});
writeFileSync(join(out, 'LICENSES.txt'), licences.join('\n'));
