// Between source lines and vertical offsets, through the blocks' "data-line": a fractional
// line is interpolated between the element that holds it and the next one, and back. Only the
// blocks around the line or offset are read; a placeholder stands for its first line.
function anchorsOf(block) {
  const found = [];
  if (block.node.classList.contains('tph')) {
    found.push({ line: block.first, top: block.node.getBoundingClientRect().top + window.scrollY });
    return found;
  }
  for (const element of block.node.querySelectorAll('[data-line]')) {
    const rect = element.getBoundingClientRect();
    if (rect.height === 0 && rect.width === 0) continue;
    found.push({ line: Number(element.getAttribute('data-line')), top: rect.top + window.scrollY });
  }
  return found;
}

// The anchors of the lined blocks from `from` to `to` (indices, clamped).
function anchorsAround(lined, from, to) {
  const found = [];
  for (let index = Math.max(0, from); index <= Math.min(lined.length - 1, to); index++) found.push(...anchorsOf(lined[index]));
  return found;
}

// `to` at `value` of `from`, between the anchors around it (sorted by `from`).
function interpolate(list, from, to, value) {
  if (!list.length) return 0;
  let before = list[0];
  let after = null;
  for (const anchor of list) {
    if (anchor[from] <= value) before = anchor;
    else { after = anchor; break; }
  }
  if (!after || after[from] === before[from]) return before[to];
  return before[to] + ((value - before[from]) / (after[from] - before[from])) * (after[to] - before[to]);
}

// The offset of `line`, whose block is drawn first. The document's first line keeps the page's
// top margin in view.
export function offsetOfLine(blocks, line) {
  const block = blocks.reveal(line);
  if (!block) return 0;
  const list = anchorsAround(blocks.lined, block.index - 1, block.index + 1).sort((a, b) => a.line - b.line || a.top - b.top);
  const first = anchorsAround(blocks.lined, 0, 0)[0];
  return first && line <= first.line ? 0 : interpolate(list, 'line', 'top', line);
}

export function lineAtOffset(blocks, offset) {
  if (!blocks.lined.length) return 0;
  const block = blocks.blocks[blocks.indexAtOffset(offset)];
  const around = block.lined ? block.index : blocks.lined.length - 1;
  return interpolate(anchorsAround(blocks.lined, around - 1, around + 1).sort((a, b) => a.top - b.top), 'top', 'line', offset);
}
