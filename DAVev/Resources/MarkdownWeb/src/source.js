// A text and where its lines start, without a string per line: an edit of a long document keeps
// the starts of the lines it left alone and finds only the new ones.

// Compared in slices, which the engine compares as blocks, then by character in the first that differs.
const slice = 4096;

function commonPrefix(a, b, most) {
  let count = 0;
  while (count + slice <= most && a.slice(count, count + slice) === b.slice(count, count + slice)) count += slice;
  while (count < most && a.charCodeAt(count) === b.charCodeAt(count)) count++;
  return count;
}

function commonSuffix(a, b, most) {
  let count = 0;
  const lastSlice = (text) => text.slice(text.length - count - slice, text.length - count);
  while (count + slice <= most && lastSlice(a) === lastSlice(b)) count += slice;
  while (count < most && a.charCodeAt(a.length - 1 - count) === b.charCodeAt(b.length - 1 - count)) count++;
  return count;
}

// Calls `visit` with the offset after each line break of `text` in [from, to).
function forEachBreak(text, from, to, visit) {
  for (let end = text.indexOf('\n', from); end >= 0 && end < to; end = text.indexOf('\n', end + 1)) visit(end + 1);
}

function lineBreaks(text, from, to) {
  let count = 0;
  forEachBreak(text, from, to, () => count++);
  return count;
}

// The starts of the lines of `text` from `from` to `to`, the first at `from`, after `starts[0..at)`.
function findStarts(text, from, to, starts, at) {
  starts[at++] = from;
  forEachBreak(text, from, to, (start) => { starts[at++] = start; });
}

// The first index of `starts` whose start is at least `offset`.
function firstFrom(starts, offset) {
  let low = 0;
  let high = starts.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (starts[middle] < offset) low = middle + 1;
    else high = middle;
  }
  return low;
}

export class SourceLines {
  constructor(text, starts) {
    this.text = text;
    this.starts = starts;
  }

  static of(text) {
    const starts = new Int32Array(lineBreaks(text, 0, text.length) + 1);
    findStarts(text, 0, text.length, starts, 0);
    return new SourceLines(text, starts);
  }

  get count() {
    return this.starts.length;
  }

  // Lines [first, end) without the break after the last.
  join(first, end) {
    return this.text.slice(this.starts[first], end < this.count ? this.starts[end] - 1 : this.text.length);
  }

  // Lines [first, end), with the break after the last when there is one.
  stretch(first, end) {
    return this.text.slice(this.starts[first], end < this.count ? this.starts[end] : this.text.length);
  }

  // { lines, prefix, suffix }: the lines of `text`, an edit of this one, and how many lines at its
  // start and at its end are this text's, unchanged (all at its start when it is this text).
  edited(text) {
    const old = this.text;
    const most = Math.min(old.length, text.length);
    const same = commonPrefix(old, text, most);
    if (same === old.length && same === text.length) return { lines: this, prefix: this.count, suffix: 0 };
    const sameEnd = commonSuffix(old, text, most - same);
    // Whole lines with their break: those whose break lies in the common start, those whose
    // preceding break lies in the common end.
    const prefix = firstFrom(this.starts, same + 1) - 1;
    const suffix = this.count - firstFrom(this.starts, old.length - sameEnd + 1);
    const shift = text.length - old.length;
    const from = this.starts[prefix];
    const to = suffix ? this.starts[this.count - suffix] - 1 + shift : text.length;
    const middle = lineBreaks(text, from, to) + 1;
    const starts = new Int32Array(prefix + middle + suffix);
    starts.set(this.starts.subarray(0, prefix));
    findStarts(text, from, to, starts, prefix);
    const kept = this.starts.subarray(this.count - suffix);
    for (let index = 0; index < suffix; index++) starts[prefix + middle + index] = kept[index] + shift;
    return { lines: new SourceLines(text, starts), prefix, suffix };
  }
}
