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

// A node that stays at its line is left alone: most of a long document on every keystroke.
function placeLines(node, first) {
  if (node.tFirst === first) return;
  node.tFirst = first;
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
    const blocks = this.keyed(md, text, tokens, env);
    const fresh = this.sanitized(blocks.filter((block) => block.html === undefined), options.baseDir);
    const nextCache = new Map();
    const nextNodes = new Map();
    const created = [];
    const placed = blocks.map((block) => {
      nextCache.set(block.key, block.html);
      const reusable = this.nodes.get(block.key);
      let node = reusable && reusable.length ? reusable.shift() : fresh.get(block) || null;
      if (!node) {
        node = document.createElement('div');
        node.className = 'tb';
        node.innerHTML = block.html;
      }
      if (!node.isConnected) created.push(node);
      placeLines(node, block.first);
      if (!nextNodes.has(block.key)) nextNodes.set(block.key, []);
      nextNodes.get(block.key).push(node);
      return node;
    });
    this.arrange(placed);
    this.cache = nextCache;
    this.nodes = nextNodes;
    if (created.length) this.onNewNodes(created);
  }

  // Each top-level block with its key, its first line, and its sanitised HTML when cached.
  keyed(md, text, tokens, env) {
    const sourceLines = text.split('\n');
    return topLevelGroups(tokens).map((group) => {
      const first = group[0].map ? group[0].map[0] : 0;
      const last = group[0].map ? group[0].map[1] : 0;
      relativeLines(group, first);
      const raw = () => md.renderer.render(group, md.options, env);
      if (group.some((token) => dependentTypes.has(token.type)) || !group[0].map) {
        const html = raw();
        return { key: '\u0002' + html, first, raw: html };
      }
      const key = sourceLines.slice(first, last).join('\n') + '\u0000' + borrowed(group);
      return { key, first, html: this.cache.get(key), raw: this.cache.has(key) ? null : raw() };
    });
  }

  // Sanitises the new blocks in one pass, each in a wrapper of its own, and gives their nodes;
  // markup that breaks out of its wrapper sends every block through on its own.
  sanitized(blocks, baseDir) {
    const nodes = new Map();
    if (!blocks.length) return nodes;
    const template = document.createElement('template');
    template.innerHTML = sanitizeBlock(blocks.map((block) => `<div class="tb">${block.raw}</div>`).join(''), baseDir);
    const wrappers = [...template.content.childNodes];
    const intact = wrappers.length === blocks.length && wrappers.every((node) => node.nodeName === 'DIV' && node.className === 'tb');
    blocks.forEach((block, index) => {
      if (intact) {
        block.html = wrappers[index].innerHTML;
        nodes.set(block, document.adoptNode(wrappers[index]));
      } else {
        block.html = sanitizeBlock(block.raw, baseDir);
      }
    });
    return nodes;
  }

  // Nodes that left go first, so that the ones staying are found in place and not moved.
  arrange(placed) {
    const container = this.container;
    const staying = new Set(placed);
    for (const node of [...container.children]) if (!staying.has(node)) node.remove();
    let current = container.firstElementChild;
    for (const node of placed) {
      if (current === node) current = current.nextElementSibling;
      else container.insertBefore(node, current);
    }
  }
}
