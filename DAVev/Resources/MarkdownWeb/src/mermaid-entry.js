import mermaid from 'mermaid';

window.tMermaid = mermaid;
