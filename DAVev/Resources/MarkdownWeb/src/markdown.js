// The page's Markdown parsers: one for what a block shows, and one for a document's structure,
// which parses inline content in headings only (their text makes their ids, which the whole
// document shares).
import MarkdownIt from 'markdown-it';
import footnote from 'markdown-it-footnote';
import mark from 'markdown-it-mark';
import ins from 'markdown-it-ins';
import sub from 'markdown-it-sub';
import sup from 'markdown-it-sup';
import anchor from 'markdown-it-anchor';
import toc from 'markdown-it-table-of-contents';
import { mathPlugin } from './math.js';
import { taskPlugin } from './tasks.js';
import { codePlugin } from './code.js';

export const slugify = (text) => encodeURIComponent(String(text).trim().toLowerCase().replace(/\s+/g, '-'));

// Calls `visit(headingOpen, inline)` for each heading of the token stream.
function forEachHeading(tokens, visit) {
  for (let i = 1; i < tokens.length; i++) if (tokens[i].type === 'inline' && tokens[i - 1].type === 'heading_open') visit(tokens[i - 1], tokens[i]);
}

// The title stays on the heading, for the ids of a document parsed in stretches, which the
// parser gives unique over the whole document. The anchor plugin's own ids are not used: it
// looks every heading up in the whole token list, which is quadratic in a long document.
function headingTitles(state) {
  forEachHeading(state.tokens, (heading, inline) => { heading.tTitle = anchor.defaults.getTokensText(inline.children); });
}

function headingsOnly(state) {
  forEachHeading(state.tokens, (heading, inline) => state.md.inline.parse(inline.content, state.md, state.env, inline.children));
}

// A long document's block parse makes half a million tokens, and the library's token constructor
// defines each of their fields through a helper: a third of that parse. Its tokens, made plainly.
function leanBlockState(State) {
  function LeanToken(type, tag, nesting) {
    this.type = type;
    this.tag = tag;
    this.attrs = null;
    this.map = null;
    this.nesting = nesting;
    this.level = 0;
    this.children = null;
    this.content = '';
    this.markup = '';
    this.info = '';
    this.meta = null;
    this.block = false;
    this.hidden = false;
  }
  LeanToken.prototype = MarkdownIt.Token.prototype;
  return class extends State {
    push(type, tag, nesting) {
      const token = new LeanToken(type, tag, nesting);
      token.block = true;
      if (nesting < 0) this.level--;
      token.level = this.level;
      if (nesting > 0) this.level++;
      this.tokens.push(token);
      return token;
    }
  };
}

// `isExport()` tells whether the page draws for the export.
export function makeMarkdown(isExport, structure) {
  const md = new MarkdownIt({ html: true, linkify: false, typographer: false });
  md.block.State = leanBlockState(md.block.State);
  md.use(footnote).use(mark).use(ins).use(sub).use(sup);
  md.core.ruler.push('heading_titles', headingTitles);
  md.use(toc, { slugify, includeLevel: [1, 2, 3, 4, 5, 6] });
  // The table of contents reads every heading of the document, not only its own block's.
  const tocBody = md.renderer.rules.toc_body;
  md.renderer.rules.toc_body = (tokens, idx, options, env, self) => tocBody(env.tokens || tokens, idx, options, env, self);
  md.use(mathPlugin);
  md.use(taskPlugin, isExport);
  md.use(codePlugin, isExport);
  if (structure) md.core.ruler.at('inline', headingsOnly);
  return md;
}
