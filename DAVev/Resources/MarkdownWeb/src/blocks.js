// Incremental rendering: each top-level block is keyed by its source (and what it takes from the
// rest of the document); its sanitised HTML is cached, and a new text replaces only the blocks
// whose key changed. Lines inside a cached block are kept relative to its first line.
import { sanitizeBlock } from './sanitize.js';

// Blocks whose HTML depends on other blocks: rendered every time.
const dependentTypes = new Set(['toc_open', 'footnote_block_open']);

function topLevelGroups(tokens) {
  const groups = [];
  for (let i = 0; i < tokens.length; i++) {
    let end = i;
    if (tokens[i].nesting === 1) {
      for (let depth = 0; end < tokens.length; end++) {
        depth += tokens[end].nesting;
        if (depth === 0) break;
      }
    }
    groups.push(tokens.slice(i, end + 1));
    i = end;
  }
  return groups;
}

function relativeLines(group, first) {
  for (const token of group) if (token.map && token.nesting !== -1) token.attrSet('data-line', String(token.map[0] - first));
}

// What a block's HTML takes from the rest of the document: heading ids and footnote numbers.
function borrowed(group) {
  const parts = [];
  for (const token of group) {
    if (token.type === 'heading_open') parts.push(token.attrGet('id'));
    for (const child of token.children || []) if (child.type === 'footnote_ref') parts.push(JSON.stringify(child.meta));
  }
  return parts.join('\u0001');
}

function placeLines(node, first) {
  for (const element of node.querySelectorAll('[data-line]')) {
    if (element.tLine === undefined) element.tLine = Number(element.getAttribute('data-line'));
    element.setAttribute('data-line', String(first + element.tLine));
  }
}

export class BlockRenderer {
  constructor(container, onNewNodes) {
    this.container = container;
    this.onNewNodes = onNewNodes;
    this.cache = new Map();
    this.nodes = new Map();
    this.context = null;
  }

  render(md, text, options) {
    const env = {};
    const tokens = md.parse(text, env);
    env.tokens = tokens;
    const context = JSON.stringify([options, env.references || {}]);
    if (context !== this.context) {
      this.cache.clear();
      this.nodes.clear();
      this.context = context;
    }
    const sourceLines = text.split('\n');
    const nextCache = new Map();
    const nextNodes = new Map();
    const placed = [];
    const created = [];
    for (const group of topLevelGroups(tokens)) {
      const first = group[0].map ? group[0].map[0] : 0;
      const last = group[0].map ? group[0].map[1] : 0;
      const dependent = group.some((token) => dependentTypes.has(token.type)) || !group[0].map;
      relativeLines(group, first);
      let key = null;
      let html = null;
      if (dependent) {
        html = sanitizeBlock(md.renderer.render(group, md.options, env), options.baseDir);
        key = '\u0002' + html;
      } else {
        key = sourceLines.slice(first, last).join('\n') + '\u0000' + borrowed(group);
        html = this.cache.get(key) ?? nextCache.get(key);
        if (html === undefined) html = sanitizeBlock(md.renderer.render(group, md.options, env), options.baseDir);
      }
      nextCache.set(key, html);
      const reusable = this.nodes.get(key);
      let node = reusable && reusable.length ? reusable.shift() : null;
      if (!node) {
        node = document.createElement('div');
        node.className = 'tb';
        node.innerHTML = html;
        created.push(node);
      }
      placeLines(node, first);
      if (!nextNodes.has(key)) nextNodes.set(key, []);
      nextNodes.get(key).push(node);
      placed.push(node);
    }
    this.arrange(placed);
    this.cache = nextCache;
    this.nodes = nextNodes;
    if (created.length) this.onNewNodes(created);
  }

  arrange(placed) {
    const container = this.container;
    placed.forEach((node, index) => {
      if (container.children[index] !== node) container.insertBefore(node, container.children[index] || null);
    });
    while (container.children.length > placed.length) container.lastElementChild.remove();
  }
}
