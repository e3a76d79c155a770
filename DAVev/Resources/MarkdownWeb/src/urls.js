// Local references of a document: images through the asset scheme, links as file: URLs, both
// resolved against the document's folder. Every byte outside the unreserved set and "/" is
// percent-encoded, so no URL carries an entity into the exported HTML.
const unreserved = /[A-Za-z0-9\-._~/]/;
const schemed = /^[a-zA-Z][a-zA-Z0-9+.-]*:/;

export function encodePath(path) {
  let out = '';
  for (const byte of new TextEncoder().encode(path)) {
    const c = String.fromCharCode(byte);
    out += byte < 0x80 && unreserved.test(c) ? c : '%' + byte.toString(16).toUpperCase().padStart(2, '0');
  }
  return out;
}

function decoded(text) {
  try {
    return decodeURIComponent(text);
  } catch (error) {
    return text;
  }
}

function normalised(path) {
  const parts = [];
  for (const part of path.split('/')) {
    if (part === '' || part === '.') continue;
    if (part === '..') parts.pop();
    else parts.push(part);
  }
  return '/' + parts.join('/');
}

// The absolute path a local reference names, or null for a URL with a scheme, a fragment, or a
// relative reference without a folder to resolve it in.
function localPath(reference, baseDir) {
  if (!reference || reference.startsWith('#') || reference.startsWith('//') || schemed.test(reference)) return null;
  const path = decoded(reference);
  if (path.startsWith('/')) return normalised(path);
  return baseDir === null ? null : normalised(baseDir + '/' + path);
}

function split(reference) {
  const at = reference.search(/[?#]/);
  return at < 0 ? [reference, ''] : [reference.slice(0, at), reference.slice(at)];
}

export function assetURL(reference, baseDir) {
  const path = localPath(split(reference)[0], baseDir);
  return path === null ? null : 'tvasset://a' + encodePath(path);
}

export function fileURL(reference, baseDir) {
  const [target, rest] = split(reference);
  const path = localPath(target, baseDir);
  if (path === null) return null;
  const fragment = rest.startsWith('#') ? '#' + encodePath(decoded(rest.slice(1))) : '';
  return 'file://' + encodePath(path) + fragment;
}
