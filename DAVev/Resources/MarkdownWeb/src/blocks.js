// Incremental rendering: each top-level block has a node of its own, which a new text keeps
// while the parser hands the block back and what it takes from the rest of the document (heading
// ids, footnote numbers) stays the same. Only the blocks near the view are drawn; the others are placeholders of their estimated (or
// last drawn) height that hold their source as text, until the view comes near them. The export
// draws every block. Lines inside a drawn block are kept relative to its first line.
import { sanitizeBlock } from './sanitize.js';

// Blocks whose HTML depends on other blocks: rendered every time, and always drawn.
const dependentTypes = new Set(['toc_open', 'footnote_block_open']);

// Kept on the group, which later parses hand back while the block stays.
const isDependent = (group) => (group.dependent ??= group.source === null || group.tokens.some((token) => dependentTypes.has(token.type)));

// How far around the view blocks are drawn, and beyond which drawn ones go back to placeholders,
// in view heights.
const drawnMargin = 1;
const keptMargin = 3;

function relativeLines(tokens, first) {
  for (const token of tokens) if (token.map && token.nesting !== -1) token.attrSet('data-line', String(token.map[0] - first));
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

const boxOf = (node) => node.getBoundingClientRect();

const chunkSize = 128;
// The most new blocks a change of drawn ones draws before the page is laid out: a keystroke's.
const keyStretch = 8;

function makeChunk() {
  const chunk = document.createElement('div');
  chunk.className = 'tc';
  return chunk;
}

// A chunk away from the view is not laid out (the page's style sheet), but stands as high as its
// placeholders or, once it held drawn blocks, as high as it stood when last near the view: a long
// document lays out the chunks near the view and the heights of the others. The engine's own
// memory of the last height ("auto") would watch every chunk for resizes, and a chunk given its
// remembered height while out of the layout resized again in the same frame.
function setChunkHeight(chunk, height) {
  const size = `${height}px`;
  if (chunk.style.containIntrinsicSize !== size) chunk.style.containIntrinsicSize = size;
}

function sizeChunk(chunk) {
  let height = 0;
  for (let node = chunk.firstElementChild; node; node = node.nextElementSibling) {
    if (node.tHeight === undefined) {
      if (chunk.style.containIntrinsicSize) return;
    } else {
      height += node.tHeight;
    }
  }
  setChunkHeight(chunk, height);
}

const firstNode = (container) => (container.firstElementChild ? container.firstElementChild.firstElementChild : null);
const nextNode = (node) => node.nextElementSibling || (node.parentNode.nextElementSibling ? node.parentNode.nextElementSibling.firstElementChild : null);

export class BlockRenderer {
  // `onDrawn(nodes)` follows the drawing of blocks; `onShift()` a scroll made to keep the view.
  constructor(container, parser, onDrawn, onShift) {
    this.container = container;
    this.parser = parser;
    this.onDrawn = onDrawn;
    this.onShift = onShift;
    this.blocks = [];
    this.lined = [];
    this.drawnNodes = new Set();
    this.options = null;
  }

  // Shows `text`; with `everything` (the export) every block is drawn. A block the parser hands
  // back keeps its node (on the group, `kept`) while what it borrows stays the same.
  render(md, text, options, everything) {
    const optionsKey = JSON.stringify(options);
    // The task boxes' and code blocks' tokens, and so every block's HTML, depend on the options;
    // reference definitions are read anew with a parse of the whole text.
    if (optionsKey !== this.options) this.parser.reset();
    this.options = optionsKey;
    const { groups, env } = this.parser.parse(text, everything);
    this.md = md;
    this.env = env;
    this.baseDir = options.baseDir;
    if (groups.some(isDependent)) env.tokens = groups.flatMap((group) => group.tokens);
    let metrics = null;
    const blocks = groups.map((group) => {
      const block = { group, first: Math.max(0, group.first), end: Math.max(0, group.end), lined: group.first >= 0 };
      const lent = isDependent(group) ? this.rawHtml(group) : borrowed(group);
      if (!group.kept || group.kept.lent !== lent) {
        metrics ??= this.metrics();
        if (isDependent(group)) block.raw = lent;
        group.kept = { lent, node: this.placeholder(block, metrics) };
        group.kept.node.tKept = group.kept;
      }
      group.kept.block = block;
      block.node = group.kept.node;
      return block;
    });
    const inView = this.arrange(this.blocks.map((block) => block.node), blocks.map((block) => block.node), !everything);
    this.blocks = blocks;
    this.lined = blocks.filter((block) => block.lined);
    this.lined.forEach((block, index) => { block.index = index; });
    for (const node of this.drawnNodes) placeLines(node, node.tKept.block.first);
    this.draw(blocks.filter((block) => !this.drawn(block) && (everything || inView.has(block.node) || block.raw !== undefined)));
    if (everything) return;
    // What replaced drawn blocks is drawn at once; whether more came near the view is known
    // once the page is laid out, which its next frame does anyway.
    if (inView.size) this.followNextFrame();
    else this.follow();
  }

  followNextFrame() {
    if (this.followPending) return;
    this.followPending = true;
    requestAnimationFrame(() => {
      this.followPending = false;
      this.follow();
    });
  }

  rawHtml(group) {
    const tokens = this.parser.contentTokens(group, this.env.references);
    relativeLines(tokens, tokens.length && tokens[0].map ? tokens[0].map[0] : 0);
    return this.md.renderer.render(tokens, this.md.options, this.env);
  }

  drawn(block) {
    return this.drawnNodes.has(block.node);
  }

  // The page's font size, line height and text width, for the placeholders' estimates.
  metrics() {
    const style = getComputedStyle(this.container);
    const font = parseFloat(style.fontSize) || 15;
    const line = parseFloat(style.lineHeight) || font * 1.6;
    return { line, perLine: Math.max(20, Math.floor((this.container.clientWidth || 800) / (font * 0.5))) };
  }

  placeholder(block, metrics) {
    const node = document.createElement('div');
    node.className = 'tb tph';
    node.textContent = block.group.source || '';
    node.tHeight = this.estimate(block, metrics);
    node.style.height = `${node.tHeight}px`;
    return node;
  }

  // Code keeps its lines; other text wraps at the width.
  estimate(block, metrics) {
    const lines = block.group.source === null ? [] : block.group.source.split('\n');
    const code = block.group.tokens[0].type === 'fence' || block.group.tokens[0].type === 'code_block';
    let rows = 0;
    for (const line of lines) rows += code ? 1 : Math.max(1, Math.ceil(line.length / metrics.perLine));
    return Math.round((rows + 1) * metrics.line);
  }

  // Draws `blocks` (sanitised in one pass, each in a wrapper of its own; markup that breaks out
  // of its wrapper sends every block through on its own).
  draw(blocks) {
    if (!blocks.length) return;
    const raws = blocks.map((block) => block.raw ?? this.rawHtml(block.group));
    const template = document.createElement('template');
    template.innerHTML = sanitizeBlock(raws.map((raw) => `<div class="tb">${raw}</div>`).join(''), this.baseDir);
    const wrappers = [...template.content.childNodes];
    const intact = wrappers.length === blocks.length && wrappers.every((node) => node.nodeName === 'DIV' && node.className === 'tb');
    blocks.forEach((block, index) => {
      const node = block.node;
      if (intact) node.replaceChildren(...wrappers[index].childNodes);
      else node.innerHTML = sanitizeBlock(raws[index], this.baseDir);
      node.className = 'tb';
      node.removeAttribute('style');
      node.tHeight = undefined;
      node.tFirst = undefined;
      this.drawnNodes.add(node);
      placeLines(node, block.first);
      delete block.raw;
    });
    this.onDrawn(blocks.map((block) => block.node));
  }

  // Placeholders again, each as high as the block stood.
  undraw(blocks) {
    const heights = blocks.map((block) => {
      const box = boxOf(block.node);
      const next = nextNode(block.node);
      return Math.max(1, Math.round((next ? boxOf(next).top : box.bottom) - box.top));
    });
    blocks.forEach((block, index) => {
      const node = block.node;
      this.drawnNodes.delete(node);
      node.className = 'tb tph';
      node.textContent = block.group.source || '';
      node.tHeight = heights[index];
      node.style.height = `${heights[index]}px`;
    });
  }

  // The index of the first block whose box reaches below `offset` (a document offset).
  indexAtOffset(offset) {
    let low = 0;
    let high = this.blocks.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (boxOf(this.blocks[middle].node).bottom + window.scrollY <= offset) low = middle + 1;
      else high = middle;
    }
    return Math.min(low, this.blocks.length - 1);
  }

  // The blocks between the offsets `top` and `bottom`.
  between(top, bottom) {
    if (!this.blocks.length) return [];
    const found = [];
    for (let index = this.indexAtOffset(top); index < this.blocks.length; index++) {
      const block = this.blocks[index];
      if (boxOf(block.node).top + window.scrollY > bottom) break;
      found.push(block);
    }
    return found;
  }

  // Draws what is near the view (or near `target`, a block) and turns what is far from it back
  // into placeholders.
  follow(target = null) {
    this.rememberHeights();
    const view = window.innerHeight;
    const topOf = () => (target ? boxOf(target.node).top : 0) + window.scrollY;
    for (let round = 0; round < 8; round++) {
      const top = topOf();
      const missing = this.between(top - drawnMargin * view, top + (1 + drawnMargin) * view).filter((block) => !this.drawn(block));
      if (!missing.length) break;
      this.keepingView(() => this.draw(missing));
    }
    const top = topOf();
    const kept = new Set(this.between(top - keptMargin * view, top + (1 + keptMargin) * view));
    const far = [...this.drawnNodes].map((node) => node.tKept.block).filter((block) => !kept.has(block) && !isDependent(block.group));
    if (far.length) this.keepingView(() => this.undraw(far));
    this.rememberHeights();
  }

  // The chunks around the view stand, once away from it, as high as they stand now: before the
  // view leaves them and once blocks were drawn or let go.
  rememberHeights() {
    const view = window.innerHeight;
    const near = this.between(window.scrollY - view, window.scrollY + 2 * view);
    for (const chunk of new Set(near.map((block) => block.node.parentNode))) setChunkHeight(chunk, boxOf(chunk).height);
  }

  // Runs `change` with the block at the top of the view kept where it stands.
  keepingView(change) {
    const anchor = this.blocks.length ? this.blocks[this.indexAtOffset(window.scrollY)] : null;
    const before = anchor ? boxOf(anchor.node).top : 0;
    change();
    const shift = anchor ? boxOf(anchor.node).top - before : 0;
    if (Math.abs(shift) < 1) return;
    window.scrollBy(0, shift);
    this.onShift();
  }

  // Draws the block that holds `line`, with those around it.
  reveal(line) {
    const block = this.blockAt(line);
    if (block) this.follow(block);
    return block;
  }

  // The last lined block whose first line is at most `line`: the blocks' first lines only grow.
  blockAt(line) {
    const lined = this.lined;
    let low = 0;
    let high = lined.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (lined[middle].first <= line) low = middle + 1;
      else high = middle;
    }
    return low > 0 ? lined[low - 1] : lined[0];
  }

  // The drawn node of the heading whose id is `id`.
  headingWithId(id) {
    const block = this.blocks.find((candidate) => candidate.group.headings.some((heading) => heading.attrGet('id') === id));
    if (!block) return null;
    this.follow(block);
    return document.getElementById(id);
  }

  // The last element, in document order, whose source line is at most `line`, drawn first.
  elementAt(line) {
    const lined = this.lined;
    const block = this.blockAt(line);
    if (block && !this.drawn(block)) this.follow(block);
    for (let index = block ? block.index : -1; index >= 0; index--) {
      if (!this.drawn(lined[index])) continue;
      const elements = [...lined[index].node.querySelectorAll('[data-line]')];
      const found = elements.filter((element) => Number(element.getAttribute('data-line')) <= line).pop();
      if (found) return found;
    }
    return null;
  }

  // Only the stretch between the nodes kept at the start and at the end changes; in it, nodes
  // that left go first, so that the ones staying are found in place and not moved. The few new
  // nodes of a stretch that had drawn ones, which stand where the view is. With `sized`, the
  // chunks that changed are given their heights.
  arrange(previous, placed, sized) {
    let start = 0;
    while (start < previous.length && start < placed.length && previous[start] === placed[start]) start++;
    let end = 0;
    while (end < previous.length - start && end < placed.length - start
           && previous[previous.length - 1 - end] === placed[placed.length - 1 - end]) end++;
    const staying = new Set(placed.slice(start, placed.length - end));
    let replacedDrawn = false;
    const changed = new Set();
    for (const node of previous.slice(start, previous.length - end)) {
      if (staying.has(node)) continue;
      const chunk = node.parentNode;
      node.remove();
      if (!chunk.firstElementChild) chunk.remove();
      else changed.add(chunk);
      replacedDrawn = this.drawnNodes.delete(node) || replacedDrawn;
    }
    let current = start ? nextNode(placed[start - 1]) : firstNode(this.container);
    for (const node of staying) {
      if (current === node) current = nextNode(current);
      else changed.add(this.insertBefore(node, current));
    }
    if (sized) for (const chunk of changed) if (chunk.isConnected) sizeChunk(chunk);
    const fresh = [...staying].filter((node) => !this.drawnNodes.has(node));
    return replacedDrawn && fresh.length <= keyStretch ? new Set(fresh) : new Set();
  }

  // Blocks go in chunks of about `chunkSize`, so that a change relays out one chunk's blocks and
  // the chunks rather than every block of a long document. Returns the chunk `node` went into; a
  // chunk split in two sizes its second half at once.
  insertBefore(node, current) {
    if (current === null) {
      const last = this.container.lastElementChild;
      return (last && last.childElementCount < chunkSize ? last : this.container.appendChild(makeChunk())).appendChild(node).parentNode;
    }
    const chunk = current.parentNode;
    if (current === chunk.firstElementChild) {
      const before = chunk.previousElementSibling;
      return (before && before.childElementCount < chunkSize ? before : this.container.insertBefore(makeChunk(), chunk)).appendChild(node).parentNode;
    }
    if (chunk.childElementCount < 2 * chunkSize) {
      chunk.insertBefore(node, current);
      return chunk;
    }
    const rest = this.container.insertBefore(makeChunk(), chunk.nextElementSibling);
    for (let moving = current; moving;) {
      const next = moving.nextElementSibling;
      rest.appendChild(moving);
      moving = next;
    }
    sizeChunk(rest);
    return this.insertBefore(node, current);
  }
}
