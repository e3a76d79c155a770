// Between source lines and vertical offsets, through the blocks' "data-line": a fractional
// line is interpolated between the block that holds it and the next one, and back.
function anchors(content) {
  const found = [];
  for (const element of content.querySelectorAll('[data-line]')) {
    const rect = element.getBoundingClientRect();
    if (rect.height === 0 && rect.width === 0) continue;
    found.push({ line: Number(element.getAttribute('data-line')), top: rect.top + window.scrollY });
  }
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

// The document's first line keeps the page's top margin in view.
export function offsetOfLine(content, line) {
  const list = anchors(content).sort((a, b) => a.line - b.line || a.top - b.top);
  return list.length && line <= list[0].line ? 0 : interpolate(list, 'line', 'top', line);
}

export function lineAtOffset(content, offset) {
  return interpolate(anchors(content).sort((a, b) => a.top - b.top), 'top', 'line', offset);
}
