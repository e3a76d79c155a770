// One fixed DOMPurify configuration for every block of a document: nothing that runs script,
// loads a frame or a form, or changes the page's base survives; KaTeX's, highlight.js's and
// MathML markup do. Local references are rewritten after the check (see urls.js).
import DOMPurify from 'dompurify';
import { assetURL, fileURL } from './urls.js';

const documentConfig = Object.freeze({
  FORBID_TAGS: ['script', 'iframe', 'object', 'embed', 'form', 'base', 'meta', 'link'],
  ADD_TAGS: ['semantics', 'annotation'],
  ADD_ATTR: ['encoding'],
  ALLOW_UNKNOWN_PROTOCOLS: false,
});

// Mermaid draws with its own style sheet inside the SVG.
const diagramConfig = Object.freeze({
  USE_PROFILES: { svg: true, svgFilters: true },
  ADD_TAGS: ['style'],
  FORBID_TAGS: ['script', 'foreignObject', 'iframe', 'object', 'embed', 'base', 'link', 'meta'],
});

let baseDir = null;

function rewriteReferences(node) {
  if (node.nodeName === 'IMG') {
    const original = node.getAttribute('data-src-original');
    const url = original === null ? null : assetURL(original, baseDir);
    if (url) node.setAttribute('src', url);
    node.removeAttribute('data-src-original');
  } else if (node.nodeName === 'A' && node.hasAttribute('href')) {
    const url = fileURL(node.getAttribute('href'), baseDir);
    if (url) node.setAttribute('href', url);
  }
}

// The image's reference as written: DOMPurify drops the src of a scheme it does not know.
function keepImageSource(node) {
  if (node.nodeName === 'IMG' && node.hasAttribute('src')) node.setAttribute('data-src-original', node.getAttribute('src'));
}

// One purifier per configuration, set once: a configuration passed with every call is parsed
// anew each time, which was most of a long document's first render.
const documents = DOMPurify(window);
documents.setConfig(documentConfig);
documents.addHook('beforeSanitizeAttributes', keepImageSource);
documents.addHook('afterSanitizeAttributes', rewriteReferences);
const diagrams = DOMPurify(window);
diagrams.setConfig(diagramConfig);

export function sanitizeBlock(html, folder) {
  baseDir = folder;
  return documents.sanitize(html);
}

export function sanitizeDiagram(svg) {
  return diagrams.sanitize(svg);
}
