// $…$ and $$…$$ rendered with KaTeX. No plugin covers both forms with source lines, so the two
// small rules live here.
import katex from 'katex';

const options = (display) => ({ displayMode: display, throwOnError: false, trust: false, output: 'htmlAndMathml' });

export function renderMath(tex, display) {
  return katex.renderToString(tex, options(display));
}

function closingDollar(src, from) {
  for (let i = from; i < src.length; i++) {
    if (src[i] === '\\') { i++; continue; }
    if (src[i] === '$') return i;
  }
  return -1;
}

function inlineMath(state, silent) {
  const src = state.src;
  const start = state.pos;
  if (src[start] !== '$') return false;
  const display = src[start + 1] === '$';
  const open = display ? 2 : 1;
  let end;
  if (display) {
    end = src.indexOf('$$', start + 2);
    if (end < 0 || end === start + 2) return false;
  } else {
    const first = src[start + 1];
    if (first === undefined || first === ' ' || first === '\t') return false;
    end = closingDollar(src, start + 1);
    if (end < 0 || src[end - 1] === ' ' || /[0-9]/.test(src[end + 1] || '')) return false;
  }
  if (!silent) {
    const token = state.push(display ? 'math_display' : 'math_inline', 'math', 0);
    token.content = src.slice(start + open, end);
  }
  state.pos = end + open;
  return true;
}

function blockMath(state, startLine, endLine, silent) {
  let pos = state.bMarks[startLine] + state.tShift[startLine];
  let max = state.eMarks[startLine];
  if (state.sCount[startLine] - state.blkIndent >= 4) return false;
  if (state.src.slice(pos, pos + 2) !== '$$') return false;
  const firstLine = state.src.slice(pos + 2, max);
  let content;
  let line = startLine;
  if (firstLine.trim().endsWith('$$') && firstLine.trim().length > 2) {
    content = firstLine.trim().slice(0, -2);
  } else {
    const lines = [firstLine];
    let found = false;
    while (++line < endLine) {
      pos = state.bMarks[line] + state.tShift[line];
      max = state.eMarks[line];
      const text = state.src.slice(pos, max);
      if (text.trimEnd().endsWith('$$')) {
        lines.push(text.trimEnd().slice(0, -2));
        found = true;
        break;
      }
      lines.push(state.src.slice(state.bMarks[line], max));
    }
    // Left open at the end of a stretch of the document, it may close beyond: the stretch's parse
    // is not the document's.
    if (!found) {
      if (line >= state.lineMax) state.env.tMathOpenToEnd = true;
      return false;
    }
    content = lines.join('\n');
  }
  if (silent) return true;
  const token = state.push('math_block', 'math', 0);
  token.block = true;
  token.content = content;
  token.map = [startLine, line + 1];
  state.line = line + 1;
  return true;
}

export function mathPlugin(md) {
  md.inline.ruler.after('escape', 'math_inline', inlineMath);
  md.block.ruler.after('blockquote', 'math_block', blockMath, { alt: ['paragraph', 'reference', 'blockquote', 'list'] });
  md.renderer.rules.math_inline = (tokens, i) => renderMath(tokens[i].content, false);
  md.renderer.rules.math_display = (tokens, i) => renderMath(tokens[i].content, true);
  md.renderer.rules.math_block = (tokens, i) =>
    `<div class="math-block"${lineAttribute(tokens[i])}>${renderMath(tokens[i].content, true)}</div>\n`;
}

// The block's line, relative to its top-level block until the page places it.
export function lineAttribute(token) {
  const line = token.attrGet('data-line');
  return line === null ? '' : ` data-line="${line}"`;
}
