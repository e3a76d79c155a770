// Between source lines and vertical offsets, through the blocks' "data-line": a fractional
// line is interpolated between the block that holds it and the next one.
function anchors(content) {
  const found = [];
  for (const element of content.querySelectorAll('[data-line]')) {
    const rect = element.getBoundingClientRect();
    if (rect.height === 0 && rect.width === 0) continue;
    found.push({ line: Number(element.getAttribute('data-line')), top: rect.top + window.scrollY });
  }
  return found.sort((a, b) => a.line - b.line || a.top - b.top);
}

export function offsetOfLine(content, line) {
  const list = anchors(content);
  if (!list.length) return 0;
  let before = list[0];
  let after = null;
  for (const anchor of list) {
    if (anchor.line <= line) before = anchor;
    else { after = anchor; break; }
  }
  if (!after || after.line === before.line) return before.top;
  return before.top + ((line - before.line) / (after.line - before.line)) * (after.top - before.top);
}

export function lineAtOffset(content, offset) {
  const list = anchors(content).sort((a, b) => a.top - b.top);
  if (!list.length) return 0;
  let before = list[0];
  let after = null;
  for (const anchor of list) {
    if (anchor.top <= offset) before = anchor;
    else { after = anchor; break; }
  }
  if (!after || after.top === before.top) return before.line;
  return before.line + ((offset - before.top) / (after.top - before.top)) * (after.line - before.line);
}
