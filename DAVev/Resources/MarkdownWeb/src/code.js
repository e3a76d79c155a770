// Fences: mermaid diagrams are drawn later, known languages are highlighted (no guessing), and
// every code block gets a copy button outside the export.
import hljs from 'highlight.js/lib/common';
import { lineAttribute } from './math.js';

const escapeHtml = (text) => text.replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);

export function codePlugin(md, isExport) {
  md.renderer.rules.fence = (tokens, i) => {
    const token = tokens[i];
    const language = token.info.trim().split(/\s+/)[0].toLowerCase();
    if (language === 'mermaid')
      return `<div class="mermaid"${lineAttribute(token)}><pre class="mermaid-source">${escapeHtml(token.content)}</pre></div>\n`;
    const known = language && hljs.getLanguage(language);
    const body = known ? hljs.highlight(token.content, { language, ignoreIllegals: true }).value : escapeHtml(token.content);
    const codeClass = known ? ` class="hljs language-${escapeHtml(language)}"` : '';
    const button = isExport() ? '' : '<button type="button" class="tcopy">Copy</button>';
    return `<pre${lineAttribute(token)}>${button}<code${codeClass}>${body}</code></pre>\n`;
  };
}
