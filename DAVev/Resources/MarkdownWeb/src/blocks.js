// Incremental rendering: each top-level block is keyed by its source (and what it takes from the
// rest of the document); its sanitised HTML is cached, and a new text replaces only the blocks
// whose key changed. Lines inside a cached block are kept relative to its first line.
import { sanitizeBlock } from './sanitize.js';

// Blocks whose HTML depends on other blocks: rendered every time.
const dependentTypes = new Set(['toc_open', 'footnote_block_open']);

// Kept on the group, which later parses hand back while the block stays.
const isDependent = (group) => (group.dependent ??= group.source === null || group.tokens.some((token) => dependentTypes.has(token.type)));

function relativeLines(group, first) {
  for (const token of group) if (token.map && token.nesting !== -1) token.attrSet('data-line', String(token.map[0] - first));
}

// What a block's HTML takes from the rest of the document: heading ids and footnote numbers.
function borrowed(group) {
  if (!group.headings.length && !group.notes.length) return '';
  const parts = group.headings.map((heading) => heading.attrGet('id'));
  for (const note of group.notes) parts.push(JSON.stringify(note.meta));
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
  constructor(container, parser, onNewNodes) {
    this.container = container;
    this.parser = parser;
    this.onNewNodes = onNewNodes;
    this.cache = new Map();
    this.nodes = new Map();
    this.options = null;
    this.context = null;
    this.lined = [];
  }

  render(md, text, options) {
    const optionsKey = JSON.stringify(options);
    // The task boxes' and code blocks' tokens depend on the options.
    if (optionsKey !== this.options) this.parser.reset();
    this.options = optionsKey;
    const { groups, env } = this.parser.parse(text);
    // A block's HTML depends on the options too (local addresses, the export's marks).
    const context = optionsKey + JSON.stringify(env.references || {});
    if (context !== this.context) {
      this.cache.clear();
      this.nodes.clear();
      this.context = context;
    }
    const blocks = this.keyed(md, groups, env);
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
    this.lined = blocks.flatMap((block, index) => (block.lined ? [{ first: block.first, node: placed[index] }] : []));
    this.cache = nextCache;
    this.nodes = nextNodes;
    if (created.length) this.onNewNodes(created);
  }

  // Each top-level block with its key, its first line, and its sanitised HTML when cached.
  keyed(md, groups, env) {
    if (groups.some(isDependent)) env.tokens = groups.flatMap((group) => group.tokens);
    return groups.map((group) => {
      const first = Math.max(0, group.first);
      const raw = () => {
        relativeLines(group.tokens, group.tokens[0].map ? group.tokens[0].map[0] : 0);
        return md.renderer.render(group.tokens, md.options, env);
      };
      const lined = group.first >= 0;
      if (isDependent(group)) {
        const html = raw();
        return { key: '\u0002' + html, first, lined, raw: html };
      }
      const key = group.source + '\u0000' + borrowed(group);
      const html = this.cache.get(key);
      return { key, first, lined, html, raw: html === undefined ? raw() : null };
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

  // The last element, in document order, whose source line is at most `line`. The blocks' first
  // lines only grow, so the block is found by halving and only its elements are read.
  elementAt(line) {
    const lined = this.lined;
    let low = 0;
    let high = lined.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (lined[middle].first <= line) low = middle + 1;
      else high = middle;
    }
    for (let index = low - 1; index >= 0; index--) {
      const elements = [...lined[index].node.querySelectorAll('[data-line]')];
      const found = elements.filter((element) => Number(element.getAttribute('data-line')) <= line).pop();
      if (found) return found;
    }
    return null;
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
