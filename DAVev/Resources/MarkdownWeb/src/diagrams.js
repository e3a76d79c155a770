// Mermaid is loaded from its own bundle the first time a document holds a diagram.
import { sanitizeDiagram } from './sanitize.js';

let loading = null;

function loadMermaid() {
  if (!loading) {
    loading = new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = 'mermaid.js';
      script.onload = () => resolve(window.tMermaid);
      script.onerror = () => reject(new Error('mermaid.js did not load'));
      document.head.appendChild(script);
    });
  }
  return loading;
}

export class Diagrams {
  constructor() {
    this.pending = Promise.resolve();
    this.count = 0;
    this.dark = false;
  }

  setDark(dark) {
    this.dark = dark;
  }

  draw(nodes) {
    const targets = nodes.flatMap((node) => [...node.querySelectorAll('div.mermaid')]);
    if (!targets.length) return;
    const dark = this.dark;
    this.pending = this.pending.then(() => loadMermaid()).then(async (mermaid) => {
      mermaid.initialize({ startOnLoad: false, securityLevel: 'strict', theme: dark ? 'dark' : 'default', htmlLabels: false, flowchart: { htmlLabels: false } });
      for (const target of targets) await this.drawOne(mermaid, target);
    }).catch(() => {});
  }

  async drawOne(mermaid, target) {
    const source = target.querySelector('pre.mermaid-source');
    if (!source) return;
    try {
      const { svg } = await mermaid.render('tmermaid' + ++this.count, source.textContent);
      target.innerHTML = sanitizeDiagram(svg);
    } catch (error) {
      target.classList.add('mermaid-error');
    }
  }

  idle() {
    return this.pending;
  }
}
