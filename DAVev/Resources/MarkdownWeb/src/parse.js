// The document's top-level blocks, parsed again only around an edit. At the top level the
// block parser reads forward only: from any line where a block began, the rest parses alike
// whatever came before. So an edit is parsed from the start of the block before it to the first
// old block start after it; when a block still starts there, every later block is the old one,
// moved by the lines the edit added or removed. Display math alone looks further ahead, for its
// closing line. Reference definitions and footnotes reach across the document: with them each
// text is parsed whole.
// Outside the export only the blocks' structure and the headings' text are parsed for the whole
// document; a block's inline content is parsed when it is drawn, from its own lines, which at
// the top level parse alike on their own. Footnotes are numbered across the document: a text
// that holds any is parsed in full.

import { SourceLines } from './source.js';

// A block of the token stream with its source lines [first, end) and what its HTML takes from
// elsewhere: the heading ids and the footnote numbers.
function makeGroup(tokens, offset, lines, full) {
  const first = tokens[0].map ? tokens[0].map[0] + offset : -1;
  const end = tokens[0].map ? tokens[0].map[1] + offset : -1;
  const headings = tokens.filter((token) => token.type === 'heading_open');
  const notes = [];
  for (const token of tokens) for (const child of token.children || []) if (child.type === 'footnote_ref') notes.push(child);
  // Without its inline content a block keeps only its first token and its headings' tokens: what
  // it shows is parsed again from its source when it is drawn.
  const kept = full || headings.length ? tokens : tokens.slice(0, 1);
  return { tokens: kept, first, end, source: first < 0 ? null : lines.join(first - offset, end - offset), headings, notes, full };
}

function topLevelGroups(tokens, offset, lines, full) {
  const groups = [];
  for (let i = 0; i < tokens.length; i++) {
    let end = i;
    if (tokens[i].nesting === 1) {
      for (let depth = 0; end < tokens.length; end++) {
        depth += tokens[end].nesting;
        if (depth === 0) break;
      }
    }
    groups.push(makeGroup(tokens.slice(i, end + 1), offset, lines, full));
    i = end;
  }
  return groups;
}

// A copy of `text` of its own: blocks kept across edits hold their source, which would otherwise
// hold every version of the whole text it was cut from.
const detached = (text) => (' ' + text).slice(1);

export class IncrementalParser {
  // `structureMd` is `md` parsing inline content in headings only. `titleOf(headingOpen)` is the
  // heading's text as the anchor plugin saw it; `slugify` makes its id, "-1", "-2"… telling
  // equal ones apart in document order.
  constructor(md, structureMd, titleOf, slugify) {
    this.md = md;
    this.structureMd = structureMd;
    this.titleOf = titleOf;
    this.slugify = slugify;
    this.reset();
  }

  // The next text is parsed whole.
  reset() {
    this.lines = null;
    this.groups = null;
    this.whole = true;
  }

  // { groups, env }: unchanged blocks are the earlier parse's own group objects (or copies
  // moved to their new lines), so what was worked out for them can be kept on them. With
  // `full`, or footnotes in the text, every block's inline content is parsed now.
  parse(text, full) {
    // The parser's own line breaks, so that its line numbers are those of `lines`.
    if (text.includes('\r')) text = text.replace(/\r\n?/g, '\n');
    full = Boolean(full) || text.includes('[^') || text.includes('^[');
    if (full !== this.full) this.reset();
    this.full = full;
    const edit = this.whole ? null : this.lines.edited(text);
    const around = edit && this.aroundEdit(edit);
    const lines = edit ? edit.lines : SourceLines.of(text);
    const parsed = around || this.parseWhole(lines);
    this.lines = lines;
    this.groups = parsed.groups;
    this.assignIds(parsed.groups);
    return parsed;
  }

  parseWhole(lines) {
    const env = {};
    const groups = topLevelGroups(this.parser().parse(lines.text, env), 0, lines, this.full);
    this.whole = Boolean(env.references || env.footnotes);
    return { groups, env };
  }

  // The new groups when the edit could be parsed on its own, else null.
  aroundEdit({ lines, prefix, suffix }) {
    const groups = this.groups;
    const oldCount = this.lines.count;
    if (prefix === oldCount && prefix === lines.count) return { groups, env: {} };
    const shift = lines.count - oldCount;
    // The block before the first changed line: its end was decided by lines before the edit.
    let before = -1;
    while (before + 1 < groups.length && groups[before + 1].first < prefix) before++;
    const start = before < 0 ? 0 : groups[before].first;
    let changedEnd = before + 1;
    while (changedEnd < groups.length && groups[changedEnd].first < oldCount - suffix) changedEnd++;
    const { after, resync, env, parsed } = this.parseStretch(lines, start, changedEnd, shift);
    if (env.references || env.footnotes) return null;
    // A block parsed again as it was is the old one, with what was worked out for it.
    const previous = new Map(groups.slice(Math.max(0, before), after).map((group) => [group.source, group]));
    const kept = parsed.filter((group) => group.first < resync).map((group) => {
      const same = previous.get(group.source);
      if (!same) return group;
      previous.delete(group.source);
      return same.first === group.first ? same : { ...same, first: group.first, end: group.end };
    });
    if (after < groups.length && !parsed.some((group) => group.first === resync)) return null;
    const moved = groups.slice(after).map((group) => (shift ? { ...group, first: group.first + shift, end: group.end + shift } : group));
    return { groups: [...groups.slice(0, Math.max(0, before)), ...kept, ...moved], env };
  }

  // { after, resync, env, parsed }: the blocks of `lines` from line `start` to the old block
  // `after`, moved by `shift`, where the parse must meet a block start again (`resync`). Display math looks ahead
  // for its closing "$$": a stretch that leaves one open grows by more of the old blocks.
  parseStretch(lines, start, after, shift) {
    const groups = this.groups;
    for (let more = 8; ; more *= 2) {
      const resync = after < groups.length ? groups[after].first + shift : lines.count;
      // One line past the resync point, so that what ends before it is decided as in the whole text.
      const end = Math.min(lines.count, resync + 1);
      const env = {};
      const stretch = SourceLines.of(detached(lines.stretch(start, end)));
      const parsed = topLevelGroups(this.parser().parse(stretch.text, env), start, stretch, this.full);
      if (!env.tMathOpenToEnd || after === groups.length) return { after, resync, env, parsed };
      after = Math.min(groups.length, after + more);
    }
  }

  parser() {
    return this.full ? this.md : this.structureMd;
  }

  // The tokens that draw `group`, its lines counted from its first, its headings with the ids
  // they have in the document.
  contentTokens(group, references) {
    if (group.full) return group.tokens;
    const tokens = this.md.parse(group.source + '\n', references ? { references } : {});
    const headings = tokens.filter((token) => token.type === 'heading_open');
    headings.forEach((heading, index) => {
      const id = group.headings[index] && group.headings[index].attrGet('id');
      if (id) heading.attrSet('id', id);
    });
    return tokens;
  }

  // Heading ids are unique over the whole document, which a parse of one stretch cannot know.
  // The suffix an id tries next is kept, so that many equal headings cost no more than distinct
  // ones; a heading's slug is kept on it for the next edit.
  assignIds(groups) {
    const used = new Set();
    const nextSuffix = new Map();
    for (const group of groups) {
      for (const heading of group.headings) {
        const base = (heading.tSlug ??= this.slugify(this.titleOf(heading)));
        let id = base;
        let index = nextSuffix.get(base) || 1;
        for (; used.has(id); index++) id = `${base}-${index}`;
        nextSuffix.set(base, index);
        used.add(id);
        if (heading.attrGet('id') !== id) heading.attrSet('id', id);
      }
    }
  }
}
