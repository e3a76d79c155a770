// "- [ ] item" and "- [x] item": enabled check boxes whose list item carries the source line.
const marker = /^\[([ xX])\][ \t]/;

export function taskPlugin(md, isExport) {
  md.core.ruler.after('inline', 'task_lists', (state) => {
    const tokens = state.tokens;
    for (let i = 2; i < tokens.length; i++) {
      const inline = tokens[i];
      if (inline.type !== 'inline' || tokens[i - 1].type !== 'paragraph_open' || tokens[i - 2].type !== 'list_item_open')
        continue;
      const found = marker.exec(inline.content);
      if (!found || !inline.children.length || inline.children[0].type !== 'text') continue;
      const checked = found[1] !== ' ';
      const first = inline.children[0];
      first.content = first.content.slice(found[0].length);
      const box = new state.Token('html_inline', '', 0);
      box.content = `<input type="checkbox" class="task"${checked ? ' checked' : ''}${isExport() ? ' disabled' : ''}> `;
      inline.children.unshift(box);
      tokens[i - 2].attrJoin('class', 'task-item');
    }
  });
}
