// The preview page: the functions the editor calls (tRender, tPiece, tRenderEdit, tSetTheme,
// tSyncToLine, tPulse, tExportReady) and the messages it posts ("tscroll", "tcopy", "ttask")
// through the channel the engine injects as window.tavrixPost.
import { makeMarkdown, slugify } from './markdown.js';
import { BlockRenderer } from './blocks.js';
import { IncrementalParser } from './parse.js';
import { Diagrams } from './diagrams.js';
import { lineAtOffset, offsetOfLine } from './lines.js';

let exporting = false;
const md = makeMarkdown(() => exporting, false);
const structureMd = makeMarkdown(() => exporting, true);
const content = document.getElementById('content');
const diagrams = new Diagrams();
const parser = new IncrementalParser(md, structureMd, (heading) => heading.tTitle, slugify);
// The scroll the page makes itself is not the user's: it posts no "tscroll".
let ownScrollTarget = null;
let scrollFramePending = false;
const blocks = new BlockRenderer(content, parser, (nodes) => diagrams.draw(nodes), () => { ownScrollTarget = window.scrollY; });
let currentDark = false;

function post(name, body) {
  if (typeof window.tavrixPost === 'function') window.tavrixPost(name, body);
}

let lastText = '';

window.tRender = (text, options) => {
  const baseDir = options && typeof options.baseDir === 'string' ? options.baseDir : null;
  lastText = String(text);
  currentDark = Boolean(options && options.dark);
  diagrams.setDark(currentDark);
  blocks.render(md, lastText, { dark: currentDark, baseDir, exporting }, exporting);
};

let pieces = [];

// A long insertion arrives in pieces, each in a call of its own, so that the editor's window never
// waits on the whole of a long document; the edit that follows takes them in order.
window.tPiece = (piece) => {
  pieces.push(String(piece));
};

// The text last rendered with `removed` code units at `start` replaced by the pieces and
// `inserted`: a pause in typing sends only what changed, not the whole of a long document.
window.tRenderEdit = (start, removed, inserted, options) => {
  const text = pieces.join('') + String(inserted);
  pieces = [];
  window.tRender(lastText.slice(0, start) + text + lastText.slice(start + removed), options);
};

function setOrReset(style, property, value, valid) {
  if (valid) style.setProperty(property, value);
  else style.removeProperty(property);
}

window.tSetTheme = (theme, accent, fontPx, lineHeight, fontFamily) => {
  const style = document.body.style;
  if (theme === false) {
    exporting = true;
    document.body.setAttribute('data-theme', 'light');
    for (const property of ['--accent', '--font-size', '--line-height', '--font-family']) style.removeProperty(property);
    return;
  }
  document.body.setAttribute('data-theme', String(theme));
  setOrReset(style, '--accent', accent, typeof accent === 'string' && CSS.supports('color', accent));
  setOrReset(style, '--font-size', fontPx + 'px', Number.isFinite(fontPx) && fontPx > 0);
  setOrReset(style, '--line-height', String(lineHeight), Number.isFinite(lineHeight) && lineHeight > 0);
  setOrReset(style, '--font-family', fontFamily, typeof fontFamily === 'string' && CSS.supports('font-family', fontFamily));
};

window.tSyncToLine = (line) => {
  const target = Math.round(Math.min(offsetOfLine(blocks, Number(line)), document.documentElement.scrollHeight - window.innerHeight));
  const clamped = Math.max(0, target);
  if (Math.abs(window.scrollY - clamped) < 1) return;
  ownScrollTarget = clamped;
  window.scrollTo(0, clamped);
};

window.addEventListener('scroll', () => {
  if (ownScrollTarget !== null && Math.abs(window.scrollY - ownScrollTarget) < 1) {
    ownScrollTarget = null;
    return;
  }
  ownScrollTarget = null;
  if (scrollFramePending) return;
  scrollFramePending = true;
  requestAnimationFrame(() => {
    scrollFramePending = false;
    if (!exporting) blocks.follow();
    post('tscroll', lineAtOffset(blocks, window.scrollY));
  });
}, { passive: true });

window.addEventListener('resize', () => {
  if (!exporting) blocks.follow();
});

window.tPulse = (line) => {
  const element = blocks.elementAt(Number(line));
  if (!element) return;
  element.classList.remove('tpulse');
  void element.offsetWidth;
  element.classList.add('tpulse');
  element.addEventListener('animationend', () => element.classList.remove('tpulse'), { once: true });
};

content.addEventListener('click', (event) => {
  const button = event.target.closest('button.tcopy');
  if (button) {
    const code = button.parentElement.querySelector('code');
    post('tcopy', code ? code.textContent : '');
    return;
  }
  const box = event.target.closest('input.task');
  if (box) {
    const item = box.closest('li[data-line]');
    if (item) post('ttask', { line: Number(item.getAttribute('data-line')), checked: box.checked });
    return;
  }
  const link = event.target.closest('a[href^="#"]');
  if (link) {
    event.preventDefault();
    const id = decodeURIComponent(link.getAttribute('href').slice(1));
    const target = document.getElementById(id) || blocks.headingWithId(id);
    if (target) target.scrollIntoView();
  }
});

function settled(image) {
  if (image.complete) return Promise.resolve();
  return new Promise((resolve) => {
    image.addEventListener('load', resolve, { once: true });
    image.addEventListener('error', resolve, { once: true });
  });
}

window.tExportReady = async () => {
  await diagrams.idle();
  await Promise.all([...content.querySelectorAll('img')].map(settled));
  await document.fonts.ready;
  return true;
};
