// PageCharts: a chart in the document is a small table drawn as SVG. This
// module holds everything about such a chart that does not touch the
// document: the types and their names, reading numbers, normalising a table,
// the series, the SVG, a chart box's size, and whether a Word save can give
// the chart to Word as a chart of its own or only as its picture.
//
// Numbers are read and written with a dot for decimals whatever the locale,
// and the colours are fixed: the picture is printed and exported as drawn.
(function (root) {
  'use strict';

  const Text = root.PageText || require('./text.js');

  const TYPES = ['bar', 'column', 'line', 'area', 'pie', 'stacked-column', 'stacked-bar', 'percent-column',
    'percent-bar', 'stacked-area', 'donut', 'scatter'];
  const TYPE_NAMES = ['Bar chart', 'Column chart', 'Line chart', 'Area chart', 'Pie chart', 'Stacked column chart',
    'Stacked bar chart', '100% stacked column chart', '100% stacked bar chart', 'Stacked area chart',
    'Doughnut chart', 'Scatter chart'];
  // Categories run down the left side.
  const HORIZONTAL = ['bar', 'stacked-bar', 'percent-bar'];
  // Series i, or slice i of a pie or doughnut, uses entry i mod 8.
  const COLOURS = ['#2f6fb3', '#e0823d', '#3f9a5a', '#b84a62', '#7b61b3', '#8a7a3a', '#2a9bb0', '#6b6f78'];
  const WORD_TYPES = ['bar', 'column', 'line', 'area', 'pie'];
  // The longest text (in characters) a chart made for Word keeps.
  const WORD_TEXT = 255;

  const INK = '#2b2f36';
  const MUTED = '#5b6270';
  const GRID = '#dde2ea';
  const FONT = "Inter, 'Segoe UI', system-ui, sans-serif";
  const WIDTH = 560;
  const HEIGHT = 300;
  const NUMBER = /^-?\d+(\.\d+)?([eE][+-]?\d+)?$/;

  function text(v) {
    return v === null || v === undefined ? '' : String(v);
  }

  function isObject(v) {
    return v !== null && typeof v === 'object' && !Array.isArray(v);
  }

  // A number from a cell: optional "+" or "-", digits, an optional fraction
  // and exponent; finite. Null for anything else ("1,5", ".5", "12 kg").
  function toNumber(value) {
    if (value === null || value === undefined) return null;
    let t = String(value).trim();
    if (t.charAt(0) === '+') t = t.slice(1);
    if (!NUMBER.test(t)) return null;
    const n = Number(t);
    return Number.isFinite(n) ? n : null;
  }

  function sample(type) {
    const t = TYPES.includes(type) ? type : 'column';
    if (t === 'scatter') {
      return { type: t, title: '', columns: ['X', 'Series 1', 'Series 2'],
        rows: [['1', '2', '1.5'], ['2', '3.5', '3'], ['3', '3', '4.5'], ['4', '5.5', '5'], ['5', '6', '5.5']] };
    }
    return { type: t, title: '', columns: ['Category', 'Series 1', 'Series 2'],
      rows: [['A', '4', '2'], ['B', '7', '5'], ['C', '3', '6'], ['D', '5', '4']] };
  }

  // Where a chart read from Word has its legend, and the form of its series'
  // own colours.
  const LEGENDS = ['r', 'l', 't', 'b', 'tr', 'none'];
  const HEX = /^#[0-9a-f]{6}$/;
  // The face a Word chart's text is set in: a family name of letters,
  // digits, spaces, dots, hyphens and underscores.
  const FACE = /^[\p{L}\p{N}][\p{L}\p{N} ._-]{0,63}$/u;

  // Every field present and in range: a known type, texts everywhere, rows as
  // long as the columns; a Word chart's legend and colours when it has them.
  function normalise(spec) {
    const s = isObject(spec) ? spec : {};
    const columns = Array.isArray(s.columns) && s.columns.length ? s.columns.map(text) : ['Category', 'Series 1'];
    const rows = Array.isArray(s.rows)
      ? s.rows.map((row) => columns.map((_, i) => (Array.isArray(row) ? text(row[i]) : '')))
      : [];
    const out = {
      type: TYPES.includes(s.type) ? s.type : 'column',
      title: text(s.title),
      columns: columns,
      rows: rows,
    };
    if (LEGENDS.includes(s.legend)) out.legend = s.legend;
    if (Array.isArray(s.colours) && s.colours.length && s.colours.length <= 255) {
      out.colours = s.colours.map((c) => (typeof c === 'string' && HEX.test(c) ? c : ''));
    }
    if (typeof s.font === 'string' && FACE.test(s.font)) out.font = s.font;
    wordLook(s, out);
    return out;
  }

  // A Word chart's own look where it has one: its title's size (points),
  // weight, colour and place (its left and top as fractions of the chart's
  // width and height), the chart's fill and border, and the value and
  // category axes' titles with their size, weight and colour.
  function wordLook(s, out) {
    const pt = (v) => typeof v === 'number' && v >= 1 && v <= 400;
    const hex = (v) => typeof v === 'string' && HEX.test(v);
    if (pt(s.titleSizePt)) out.titleSizePt = s.titleSizePt;
    if (s.titleBold === true) out.titleBold = true;
    if (hex(s.titleColour)) out.titleColour = s.titleColour;
    if (Array.isArray(s.titlePlace) && s.titlePlace.length === 2 && s.titlePlace.every((v) => typeof v === 'number' && v >= 0 && v <= 1)) {
      out.titlePlace = s.titlePlace.slice();
    }
    if (hex(s.fill)) out.fill = s.fill;
    if (hex(s.border)) out.border = s.border;
    for (const key of ['valueTitle', 'categoryTitle']) {
      const axis = text(s[key]).trim().slice(0, 500);
      if (!axis) continue;
      out[key] = axis;
      if (pt(s[key + 'SizePt'])) out[key + 'SizePt'] = s[key + 'SizePt'];
      if (s[key + 'Bold'] === true) out[key + 'Bold'] = true;
      if (hex(s[key + 'Colour'])) out[key + 'Colour'] = s[key + 'Colour'];
    }
  }

  // The size, weight and colour of a Word chart's title (or an axis's when
  // `key` is "valueTitle" or "categoryTitle"): its own where it names a
  // size, else the editor's 14 pixels, semi-bold.
  function titleLook(s, key, word) {
    const size = word && s[key + 'SizePt'] ? s[key + 'SizePt'] * 4 / 3 : key === 'title' ? 14 : look.size;
    const weight = word && s[key + 'SizePt'] ? (s[key + 'Bold'] ? 700 : 400) : 600;
    return { size: size, weight: weight, colour: (word && s[key + 'Colour']) || INK };
  }

  // Labels, one series per column after the first, and the count of rows left
  // out that held something.
  function seriesOf(spec) {
    const s = normalise(spec);
    const series = s.columns.slice(1).map((name) => ({ name: name, values: [] }));
    const labels = [];
    let skipped = 0;
    for (const row of s.rows) {
      const numbers = row.slice(1).map(toNumber);
      const out = (s.type === 'scatter' && toNumber(row[0]) === null) || !numbers.some((n) => n !== null);
      if (out) {
        if (row.some((cell) => cell.trim() !== '')) skipped += 1;
        continue;
      }
      labels.push(row[0]);
      // A scatter's empty cell is no point (its series has none at that x);
      // elsewhere it counts as 0.
      numbers.forEach((n, i) => { series[i].values.push(n === null ? (s.type === 'scatter' ? null : 0) : n); });
    }
    return { labels: labels, series: series, skipped: skipped };
  }

  // ---- SVG ----------------------------------------------------------------

  const esc = Text.escapeHtml;

  // A number for an attribute: one decimal, halves upward, shortest form.
  function f(n) {
    const r = Math.round(n * 10) / 10;
    return String(r === 0 ? 0 : r);
  }

  function chars(t) {
    return Array.from(text(t)).length;
  }

  // Builds an element: name, attributes in order (undefined ones left out),
  // optional text content.
  function tag(name, attrs, content) {
    let out = '<' + name;
    for (const [k, v] of attrs) {
      if (v === undefined) continue;
      out += ' ' + k + '="' + (typeof v === 'number' ? f(v) : esc(v)) + '"';
    }
    return content === undefined ? out + '/>' : out + '>' + esc(content) + '</' + name + '>';
  }

  function label(x, y, content, anchor, size, colour, weight) {
    return tag('text', [['x', x], ['y', y], ['text-anchor', anchor], ['font-size', size], ['font-weight', weight],
      ['fill', colour]], content);
  }

  // The series' own colours of the chart being drawn (a Word chart's), else
  // none; the default palette fills the gaps.
  let own = [];
  // The size and colour of the axes' and legend's text: Word's (10 points,
  // in the chart's own face) are larger and darker than the editor's own.
  // `gap`: from a label to the plot; `under`: from the plot's foot to the
  // baseline of the labels below it; `key`: a legend symbol's side; `row`:
  // the rows of a legend down the side.
  const EDITOR_LOOK = { size: 11, muted: MUTED, char: 6.5, gap: 6, under: 15, key: 10, row: 18 };
  const WORD_LOOK = { size: 40 / 3, muted: '#404040', char: 6.6, gap: 12, under: 20, key: 7, row: 23.5 };
  let look = EDITOR_LOOK;

  function colour(i) {
    return own[i] || COLOURS[i % COLOURS.length];
  }

  // 1, 2, 2.5, 5 or 10 times a power of ten: the first whose mantissa is not
  // below that of v.
  function niceStep(v) {
    const p = Math.pow(10, Math.floor(Math.log10(v)));
    const n = v / p;
    for (const m of [1, 2, 2.5, 5]) if (n <= m) return m * p;
    return 10 * p;
  }

  function scaleFrom(lo, hi, step) {
    const min = Math.floor(lo / step + 1e-9) * step;
    const max = Math.max(Math.ceil(hi / step - 1e-9) * step, min + step);
    return { min: min, max: max, step: step, unit: '' };
  }

  // The value axis over values that always include zero.
  function valueScale(values, word) {
    const hi = Math.max(0, ...values);
    const lo = Math.min(0, ...values);
    return word ? wordScale(lo, hi) : scaleFrom(lo, hi, niceStep((hi - lo || 1) / 4));
  }

  // The axis Word sets by itself over lo to hi: a twentieth of the span
  // added beyond the values, then the smallest step of 1, 2 or 5 times a
  // power of ten that spans that in at most ten steps; its labels are the
  // numbers as written ("General").
  function wordScale(lo, hi) {
    const span = hi - lo || Math.abs(hi) || 1;
    const bottom = lo < 0 ? lo - span / 20 : lo;
    const top = hi > 0 ? hi + span / 20 : hi > bottom ? hi : bottom + span;
    let step = Math.pow(10, Math.floor(Math.log10((top - bottom || span) / 10)));
    for (let k = 0; k < 8; k++) {
      const m = [1, 2, 5][k % 3] * Math.pow(10, Math.floor(k / 3));
      const scale = scaleFrom(bottom, top, step * m);
      if (Math.round((scale.max - scale.min) / scale.step) <= 10) return Object.assign(scale, { plain: true });
    }
    step *= 1000;
    return Object.assign(scaleFrom(bottom, top, step), { plain: true });
  }

  function tickText(v, unit, plain) {
    if (plain) return String(Math.round(v * 1e9) / 1e9 || 0) + unit;
    const a = Math.abs(v);
    let t;
    if (a >= 1000000) t = String(Math.round(v / 100000) / 10) + 'M';
    else if (a >= 10000) t = String(Math.round(v / 100) / 10) + 'K';
    else t = String(Math.round(v * 100) / 100 || 0);
    return t + unit;
  }

  // Maps a value onto [from, to] (pixels) linearly from the scale's range.
  function mapper(scale, from, to) {
    return (v) => from + (v - scale.min) / (scale.max - scale.min) * (to - from);
  }

  function ticks(scale) {
    const n = Math.round((scale.max - scale.min) / scale.step);
    const out = [];
    for (let i = 0; i <= n; i++) out.push(scale.min + i * scale.step);
    return out;
  }

  // Grid lines and labels of a value axis: upright lines under a horizontal
  // axis (bars, scatter's x), level ones beside a vertical axis otherwise.
  function valueAxis(box, scale, across) {
    const parts = [];
    if (across) {
      const at = mapper(scale, box.x, box.x + box.w);
      for (const v of ticks(scale)) {
        const x = at(v);
        parts.push(tag('line', [['x1', x], ['y1', box.y], ['x2', x], ['y2', box.y + box.h], ['stroke', GRID],
          ['stroke-width', 1]]));
        parts.push(label(x, box.y + box.h + look.under, tickText(v, scale.unit, scale.plain), 'middle', look.size, look.muted));
      }
    } else {
      const at = mapper(scale, box.y + box.h, box.y);
      for (const v of ticks(scale)) {
        const y = at(v);
        parts.push(tag('line', [['x1', box.x], ['y1', y], ['x2', box.x + box.w], ['y2', y], ['stroke', GRID],
          ['stroke-width', 1]]));
        parts.push(label(box.x - look.gap, y + 4, tickText(v, scale.unit, scale.plain), 'end', look.size, look.muted));
      }
    }
    return parts.join('');
  }

  // Category labels: thinned along the bottom, every one down the left side
  // (from the bottom up when `upward`, as Word sets a bar chart's).
  function categoryLabels(box, labels, across, upward) {
    const parts = [];
    if (across) {
      const band = box.h / labels.length;
      labels.forEach((l, i) => {
        const at = upward ? labels.length - 1 - i : i;
        parts.push(label(box.x - look.gap, box.y + band * (at + 0.5) + 4, l, 'end', look.size, look.muted));
      });
    } else {
      const band = box.w / labels.length;
      const k = Math.max(1, Math.ceil(labels.length / Math.max(1, Math.floor(box.w / 42))));
      labels.forEach((l, i) => {
        if (i % k === 0) parts.push(label(box.x + band * (i + 0.5), box.y + box.h + look.under + 1, l, 'middle', look.size, look.muted));
      });
    }
    return parts.join('');
  }

  function zeroLine(box, at, across) {
    if (across) {
      const x = at(0);
      return tag('line', [['x1', x], ['y1', box.y], ['x2', x], ['y2', box.y + box.h], ['stroke', MUTED], ['stroke-width', 1]]);
    }
    const y = at(0);
    return tag('line', [['x1', box.x], ['y1', y], ['x2', box.x + box.w], ['y2', y], ['stroke', MUTED], ['stroke-width', 1]]);
  }

  // A rectangle between two values along the value axis, within a band slot.
  function slotRect(across, a, b, start, size, fill, extra) {
    const lo = Math.min(a, b);
    const len = Math.abs(a - b);
    const attrs = across
      ? [['x', lo], ['y', start], ['width', len], ['height', size]]
      : [['x', start], ['y', lo], ['width', size], ['height', len]];
    return tag('rect', attrs.concat([['fill', fill]], extra || []));
  }

  function clustered(box, data, across, word) {
    const values = [].concat(...data.series.map((s) => s.values));
    const scale = valueScale(values, word);
    const at = across ? mapper(scale, box.x, box.x + box.w) : mapper(scale, box.y + box.h, box.y);
    const n = data.labels.length;
    const band = (across ? box.h : box.w) / n;
    const bar = band * 0.72 / data.series.length;
    const parts = [valueAxis(box, scale, across)];
    // Word stacks a bar chart's categories, and each one's series, upward.
    const up = across && word;
    const m = data.series.length;
    data.series.forEach((s, j) => {
      s.values.forEach((v, i) => {
        const slot = up ? n - 1 - i : i;
        const place = up ? m - 1 - j : j;
        const start = (across ? box.y : box.x) + band * slot + (band - bar * m) / 2 + place * bar;
        parts.push(slotRect(across, at(0), at(v), start, bar, colour(j)));
      });
    });
    parts.push(zeroLine(box, at, across));
    parts.push(categoryLabels(box, data.labels, across, up));
    return parts.join('');
  }

  function lines(box, data, area, word) {
    const values = [].concat(...data.series.map((s) => s.values));
    const scale = valueScale(values, word);
    const at = mapper(scale, box.y + box.h, box.y);
    const band = box.w / data.labels.length;
    const parts = [valueAxis(box, scale, false)];
    data.series.forEach((s, j) => {
      const pts = s.values.map((v, i) => [box.x + band * (i + 0.5), at(v)]);
      if (area) {
        const zero = f(at(0));
        const d = 'M' + pts.map((p) => f(p[0]) + ' ' + f(p[1])).join(' L') + ' L' + f(pts[pts.length - 1][0]) + ' ' +
          zero + ' L' + f(pts[0][0]) + ' ' + zero + ' Z';
        parts.push(tag('path', [['d', d], ['fill', colour(j)], ['fill-opacity', '0.18']]));
      }
      parts.push(tag('polyline', [['points', pts.map((p) => f(p[0]) + ',' + f(p[1])).join(' ')], ['fill', 'none'],
        ['stroke', colour(j)], ['stroke-width', 2.25], ['stroke-linejoin', 'round'], ['stroke-linecap', 'round']]));
      for (const p of pts) parts.push(tag('circle', [['cx', p[0]], ['cy', p[1]], ['r', 3], ['fill', colour(j)]]));
    });
    parts.push(categoryLabels(box, data.labels, false));
    parts.push(zeroLine(box, at, false));
    return parts.join('');
  }

  function point(cx, cy, r, a) {
    return [cx + r * Math.sin(a), cy - r * Math.cos(a)];
  }

  // A slice from angle a0 to a1 (radians clockwise from the top), or a ring
  // part when `inner` is above 0.
  function slicePath(cx, cy, r, inner, a0, a1) {
    const large = a1 - a0 > Math.PI ? 1 : 0;
    const [x0, y0] = point(cx, cy, r, a0);
    const [x1, y1] = point(cx, cy, r, a1);
    if (!inner) {
      return 'M' + f(cx) + ' ' + f(cy) + ' L' + f(x0) + ' ' + f(y0) + ' A' + f(r) + ' ' + f(r) + ' 0 ' + large + ' 1 ' +
        f(x1) + ' ' + f(y1) + ' Z';
    }
    const [u1, v1] = point(cx, cy, inner, a1);
    const [u0, v0] = point(cx, cy, inner, a0);
    return 'M' + f(x0) + ' ' + f(y0) + ' A' + f(r) + ' ' + f(r) + ' 0 ' + large + ' 1 ' + f(x1) + ' ' + f(y1) +
      ' L' + f(u1) + ' ' + f(v1) + ' A' + f(inner) + ' ' + f(inner) + ' 0 ' + large + ' 0 ' + f(u0) + ' ' + f(v0) + ' Z';
  }

  function ringPath(cx, cy, r, inner) {
    const circle = (rad, sweep) => 'M' + f(cx - rad) + ' ' + f(cy) + ' A' + f(rad) + ' ' + f(rad) + ' 0 1 ' + sweep + ' ' +
      f(cx + rad) + ' ' + f(cy) + ' A' + f(rad) + ' ' + f(rad) + ' 0 1 ' + sweep + ' ' + f(cx - rad) + ' ' + f(cy) + ' Z';
    return circle(r, 1) + ' ' + circle(inner, 0);
  }

  // The share of a slice in per cent, one decimal.
  function share(v, total) {
    return String(Math.round(v / total * 1000) / 10) + '%';
  }

  function pie(box, data, donut, word, unnamed) {
    const values = data.series.length ? data.series[0].values : [];
    const slices = [];
    values.forEach((v, i) => { if (v > 0) slices.push({ value: v, label: data.labels[i] }); });
    if (!slices.length) return '';
    const total = slices.reduce((a, s) => a + s.value, 0);
    // Word sets the legend 13 in from the chart's right edge, its rows
    // centred on the pie, and centres the pie in the room left of it.
    const named = word && !unnamed ? look.key + 5 + look.char * Math.max(0, ...slices.map((s) => chars(s.label))) : 0;
    const right = box.x + box.w + 10;
    const wordX = named ? right - 13 - named : 0;
    const cx = word ? (named ? (box.x - 10 + wordX) / 2 : box.x + box.w / 2) : box.x + box.h / 2 + 4;
    const cy = box.y + box.h / 2;
    const r = Math.max(0, box.h / 2 - 2);
    // Word's doughnut hole is half its width.
    const inner = donut ? r * (word ? 0.5 : 0.55) : 0;
    const parts = [];
    const outline = [['stroke', '#ffffff'], ['stroke-width', 1]];
    let angle = 0;
    slices.forEach((s, i) => {
      if (s.value >= total) {
        parts.push(donut
          ? tag('path', [['d', ringPath(cx, cy, r, inner)], ['fill', colour(i)], ['fill-rule', 'evenodd']].concat(outline))
          : tag('circle', [['cx', cx], ['cy', cy], ['r', r], ['fill', colour(i)]].concat(outline)));
      } else {
        const end = angle + s.value / total * 2 * Math.PI;
        parts.push(tag('path', [['d', slicePath(cx, cy, r, inner, angle, end)], ['fill', colour(i)]].concat(outline)));
        angle = end;
      }
    });
    if (unnamed) return parts.join('');
    if (word) {
      const top = Math.max(box.y, cy - look.row * slices.length / 2);
      slices.forEach((s, i) => {
        const mid = top + look.row * (i + 0.5);
        if (mid + look.key / 2 > box.y + box.h) return;
        parts.push(tag('rect', [['x', wordX], ['y', mid - look.key / 2], ['width', look.key], ['height', look.key], ['fill', colour(i)]]));
        parts.push(label(wordX + look.key + 5, mid + 4, s.label, undefined, look.size, INK));
      });
      return parts.join('');
    }
    const lx = cx + r + 24;
    const first = box.y + 8;
    slices.forEach((s, i) => {
      const y = first + 18 * i;
      if (y + 10 > box.y + box.h) return;
      parts.push(tag('rect', [['x', lx], ['y', y], ['width', 10], ['height', 10], ['fill', colour(i)]]));
      parts.push(label(lx + 15, y + 9, s.label + ' (' + share(s.value, total) + ')', undefined, look.size, INK));
    });
    return parts.join('');
  }

  function stacked(box, data, across, percent, word) {
    const n = data.labels.length;
    const columns = [];
    for (let i = 0; i < n; i++) {
      let values = data.series.map((s) => s.values[i]);
      if (percent) {
        const sum = values.reduce((a, v) => a + Math.abs(v), 0);
        values = values.map((v) => (sum ? v / sum * 100 : 0));
      }
      columns.push(values);
    }
    let scale;
    if (percent) {
      scale = { min: 0, max: 100, step: 20, unit: '%' };
    } else {
      const up = columns.map((vs) => vs.reduce((a, v) => a + Math.max(0, v), 0));
      const down = columns.map((vs) => vs.reduce((a, v) => a + Math.min(0, v), 0));
      const hi = Math.max(0, ...up);
      const lo = Math.min(0, ...down);
      scale = word ? wordScale(lo, hi) : scaleFrom(lo, hi, niceStep((hi - lo || 1) / 4));
    }
    const at = across ? mapper(scale, box.x, box.x + box.w) : mapper(scale, box.y + box.h, box.y);
    const band = (across ? box.h : box.w) / n;
    const bar = band * 0.6;
    const parts = [valueAxis(box, scale, across)];
    columns.forEach((values, i) => {
      let up = 0;
      let down = 0;
      const start = (across ? box.y : box.x) + band * i + (band - bar) / 2;
      values.forEach((v, j) => {
        if (!v) return;
        const from = v > 0 ? up : down;
        const to = from + v;
        if (v > 0) up = to; else down = to;
        parts.push(slotRect(across, at(from), at(to), start, bar, colour(j), [['stroke', '#ffffff'], ['stroke-width', 0.75]]));
      });
    });
    parts.push(categoryLabels(box, data.labels, across));
    return parts.join('');
  }

  function stackedArea(box, data, word) {
    const n = data.labels.length;
    const layers = [];
    const base = new Array(n).fill(0);
    for (const s of data.series) {
      const bottom = base.slice();
      s.values.forEach((v, i) => { base[i] += Math.max(0, v); });
      layers.push({ bottom: bottom, top: base.slice() });
    }
    const scale = valueScale(base, word);
    const at = mapper(scale, box.y + box.h, box.y);
    const band = box.w / n;
    const x = (i) => box.x + band * (i + 0.5);
    const parts = [valueAxis(box, scale, false)];
    for (let j = layers.length - 1; j >= 0; j--) {
      const l = layers[j];
      const top = l.top.map((v, i) => f(x(i)) + ' ' + f(at(v)));
      const bottom = l.bottom.map((v, i) => f(x(i)) + ' ' + f(at(v))).reverse();
      parts.push(tag('path', [['d', 'M' + top.concat(bottom).join(' L') + ' Z'], ['fill', colour(j)], ['fill-opacity', '0.7'],
        ['stroke', colour(j)], ['stroke-width', 1.5]]));
    }
    parts.push(categoryLabels(box, data.labels, false));
    return parts.join('');
  }

  function scatterScale(values, word) {
    let lo = Math.min(...values);
    let hi = Math.max(...values);
    if (lo === hi) { lo -= 1; hi += 1; }
    if (lo >= 0 && hi - lo >= hi / 6) lo = 0;
    if (hi <= 0 && hi - lo >= Math.abs(lo) / 6) hi = 0;
    return word ? wordScale(lo, hi) : scaleFrom(lo, hi, niceStep((hi - lo) / 5));
  }

  function scatter(box, data, word) {
    const xs = data.labels.map(toNumber);
    const ys = [].concat(...data.series.map((s) => s.values)).filter((v) => v !== null);
    const sx = scatterScale(xs, word);
    const sy = scatterScale(ys.length ? ys : [0], word);
    const atX = mapper(sx, box.x, box.x + box.w);
    const atY = mapper(sy, box.y + box.h, box.y);
    const parts = [valueAxis(box, sx, true), valueAxis(box, sy, false)];
    data.series.forEach((s, j) => {
      s.values.forEach((v, i) => {
        if (v === null) return;
        // Word's marker is solid, five points across.
        parts.push(word
          ? tag('circle', [['cx', atX(xs[i])], ['cy', atY(v)], ['r', 3.4], ['fill', colour(j)]])
          : tag('circle', [['cx', atX(xs[i])], ['cy', atY(v)], ['r', 4.5], ['fill', colour(j)], ['fill-opacity', '0.85'],
            ['stroke', '#ffffff'], ['stroke-width', 1]]));
      });
    });
    return parts.join('');
  }

  // The legend down the right side (or the left), each item a row, the rows
  // centred on the plot box's height; from `x`.
  // Word centres them on the chart's height.
  function sideLegend(x, box, series, H) {
    const word = look === WORD_LOOK;
    const row = word ? look.row : look.size + 7;
    const middle = word ? H / 2 : box.y + box.h / 2;
    const top = middle - row / 2 * series.length;
    const parts = [];
    series.forEach((s, j) => {
      const y = top + row * j + (word ? row / 2 + 4 : 13);
      parts.push(tag('rect', [['x', x], ['y', y - 4 - look.key / 2], ['width', look.key], ['height', look.key], ['fill', colour(j)]]));
      parts.push(label(x + look.key + 5, y, s.name, undefined, look.size, INK));
    });
    return parts.join('');
  }

  // The room a side legend takes beside the plot: from the plot to its
  // symbols (18, Word's 23), the symbols and names, and a margin after.
  function sideWidth(series) {
    const names = look.char * Math.max(0, ...series.map((s) => chars(s.name)));
    return look === WORD_LOOK ? 23 + look.key + 5 + names + 13 : 32 + names;
  }

  // The legend in a row (its items last series first when `backward`).
  function legend(W, H, series, y0, backward) {
    const order = series.map((s, j) => j);
    if (backward) order.reverse();
    const widths = series.map((s) => 22 + look.char * chars(s.name));
    const total = widths.reduce((a, w) => a + w, 0) + 14 * (series.length - 1);
    let x = Math.max(8, (W - total) / 2);
    const y = y0 === undefined ? H - (look === WORD_LOOK ? 14 : 10) : y0;
    const parts = [];
    for (const j of order) {
      parts.push(tag('rect', [['x', x], ['y', y - 4 - look.key / 2], ['width', look.key], ['height', look.key], ['fill', colour(j)]]));
      parts.push(label(x + 15, y, series[j].name, undefined, look.size, INK));
      x += widths[j] + 14;
    }
    return parts.join('');
  }

  // The longest label of the value axis up the left side, in characters,
  // as the chart's own drawing will set it.
  function tickChars(s, data) {
    const values = [].concat(...data.series.map((x) => x.values)).filter((v) => v !== null);
    let scale;
    if (s.type === 'percent-column') {
      return 4;
    } else if (s.type === 'stacked-column' || s.type === 'stacked-area') {
      const sums = data.labels.map((l, i) => data.series.reduce((a, x) => a + Math.max(0, x.values[i] || 0), 0));
      const lows = data.labels.map((l, i) => data.series.reduce((a, x) => a + Math.min(0, x.values[i] || 0), 0));
      scale = wordScale(Math.min(0, ...lows), Math.max(0, ...sums));
    } else if (s.type === 'scatter') {
      scale = scatterScale(values.length ? values : [0], true);
    } else {
      scale = valueScale(values, true);
    }
    return Math.max(1, ...ticks(scale).map((v) => chars(tickText(v, scale.unit, scale.plain))));
  }

  function side(v, fallback) {
    return typeof v === 'number' && Number.isFinite(v) && v > 0 ? v : fallback;
  }

  // The chart as SVG text, W by H CSS pixels (560 by 300 unless `options`
  // gives a width and height). `options.word`: a chart read from a Word file,
  // drawn with the axes Word sets, a pie's legend naming its slices alone and
  // its text in its own face (the sans after it), as Word prints it.
  function toSvg(spec, options) {
    const s = normalise(spec);
    const o = isObject(options) ? options : {};
    const word = o.word === true;
    look = word ? WORD_LOOK : EDITOR_LOOK;
    const W = side(o.width, WIDTH);
    const H = side(o.height, HEIGHT);
    const data = seriesOf(s);
    const title = s.title.trim() ? s.title : '';
    const round = s.type === 'pie' || s.type === 'donut';
    // A Word chart's legend where Word has it, or none; else below the plot
    // when there are two series or more.
    const place = word && s.legend ? s.legend : 'b';
    const withLegend = !round && (word && s.legend ? place !== 'none' : data.series.length >= 2);
    const onSide = withLegend && (place === 'r' || place === 'l' || place === 'tr');
    const onTop = withLegend && place === 't';
    // Word's own layout leaves more room round the plot: a margin of 15
    // above, the labels of the left side 9 in and 12 from the plot, 22 to
    // the right, and room for a row of labels (and the legend's row) below.
    const heading = titleLook(s, 'title', word);
    const placed = word && title && s.titlePlace ? s.titlePlace : null;
    // The title's baseline: at its own place, else centred at the top.
    const titleY = placed ? H * placed[1] + heading.size * 0.95 : heading.size > 14 ? 6 + heading.size : 20;
    const top = (title ? Math.max(30, titleY + 10) : word ? 15 : 10) + (onTop ? 24 : 0);
    const legendBelow = withLegend && !onSide && !onTop;
    const across = HORIZONTAL.includes(s.type);
    // The axes' titles: up the left side the one of the axis standing
    // there (the values', a bar chart's categories'), along the foot the
    // other's.
    const sideKey = across ? 'categoryTitle' : 'valueTitle';
    const footKey = across ? 'valueTitle' : 'categoryTitle';
    const valueTitle = word && s[sideKey] && !round ? s[sideKey] : '';
    const valueLook = titleLook(s, sideKey, word);
    const footTitle = word && s[footKey] && !round ? s[footKey] : '';
    const footLook = titleLook(s, footKey, word);
    const bottom = (word ? (legendBelow ? 63 : 32) : legendBelow ? 44 : 26) + (footTitle ? footLook.size * 1.4 : 0);
    const aside = onSide ? sideWidth(data.series) : 0;
    const leftLabels = across ? Math.max(0, ...data.labels.map(chars)) : word ? tickChars(s, data) : 0;
    const left = (valueTitle ? valueLook.size * 1.4 : 0) + (word
      ? 9 + look.char * leftLabels + look.gap
      : across ? Math.min(140, 14 + 6.5 * leftLabels) : 46) + (place === 'l' ? aside : 0);
    const right = word && !(onSide && place !== 'l') ? 22 : 14;
    const box = { x: left, y: top, w: W - left - (place === 'l' ? right : aside || right), h: H - top - bottom };
    own = word && Array.isArray(s.colours) ? s.colours : [];
    const name = TYPE_NAMES[TYPES.indexOf(s.type)];
    const parts = [tag('rect', [['x', 0], ['y', 0], ['width', W], ['height', H], ['fill', (word && s.fill) || '#ffffff']])];
    if (word && s.border) {
      parts.push(tag('rect', [['x', 0.5], ['y', 0.5], ['width', W - 1], ['height', H - 1], ['fill', 'none'], ['stroke', s.border], ['stroke-width', 1]]));
    }
    if (title) {
      parts.push(placed ? label(W * placed[0] + 5, titleY, title, 'start', heading.size, heading.colour, heading.weight)
        : label(W / 2, titleY, title, 'middle', heading.size, heading.colour, heading.weight));
    }
    if (valueTitle && data.labels.length) {
      const x = 9 + valueLook.size * 0.8;
      const y = box.y + box.h / 2;
      parts.push(tag('text', [['x', x], ['y', y], ['text-anchor', 'middle'], ['font-size', valueLook.size], ['font-weight', valueLook.weight],
        ['fill', valueLook.colour], ['transform', 'rotate(-90 ' + f(x) + ' ' + f(y) + ')']], valueTitle));
    }
    if (footTitle && data.labels.length) {
      // Under the axis's labels, centred on the plot.
      const y = box.y + box.h + look.under + 6 + footLook.size;
      parts.push(label(box.x + box.w / 2, y, footTitle, 'middle', footLook.size, footLook.colour, footLook.weight));
    }
    if (!data.labels.length) {
      parts.push(label(W / 2, H / 2, 'No numbers to draw yet', 'middle', 12, MUTED));
    } else {
      // A pie takes the height under the title alone.
      const pieTop = title ? Math.max(30, titleY + 10) : 10;
      if (round) parts.push(pie({ x: 10, y: pieTop, w: W - 20, h: H - pieTop - 10 }, data, s.type === 'donut', word, place === 'none'));
      else if (s.type === 'scatter') parts.push(scatter(box, data, word));
      else if (s.type === 'stacked-column' || s.type === 'percent-column') parts.push(stacked(box, data, false, s.type === 'percent-column', word));
      else if (s.type === 'stacked-bar' || s.type === 'percent-bar') parts.push(stacked(box, data, true, s.type === 'percent-bar', word));
      else if (s.type === 'stacked-area') parts.push(stackedArea(box, data, word));
      else if (s.type === 'bar') parts.push(clustered(box, data, true, word));
      else if (s.type === 'line' || s.type === 'area') parts.push(lines(box, data, s.type === 'area', word));
      else parts.push(clustered(box, data, false, word));
      if (onSide) parts.push(sideLegend(place === 'l' ? 10 : box.x + box.w + (word ? 23 : 18), box, data.series, H));
      else if (withLegend) parts.push(legend(W, H, data.series, onTop ? top - 16 : undefined, word && s.type === 'bar'));
    }
    own = [];
    look = EDITOR_LOOK;
    const family = word && s.font ? "'" + s.font + "', " + FONT : FONT;
    const head = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ' + f(W) + ' ' + f(H) + '" width="' + f(W) +
      '" height="' + f(H) + '" font-family="' + esc(family) + '" role="img" aria-label="' + esc(title || name) + '">';
    return head + parts.join('') + '</svg>';
  }

  // The size a chart box is drawn at, from its "W,H" attribute; each side
  // from 24 to 4000 pixels, else its default.
  function sizeOf(box) {
    const v = box && typeof box.getAttribute === 'function' ? box.getAttribute('data-orvelpage-size') : null;
    const m = /^\s*(\d+(?:\.\d+)?)\s*,\s*(\d+(?:\.\d+)?)\s*$/.exec(text(v));
    if (!m) return { width: WIDTH, height: HEIGHT };
    const fit = (n, fallback) => (n >= 24 && n <= 4000 ? Math.round(n) : fallback);
    return { width: fit(Number(m[1]), WIDTH), height: fit(Number(m[2]), HEIGHT) };
  }

  // How a chart box is drawn: at its size, and as Word draws it while the box
  // is the chart kept from a Word file (an edit of its table ends that).
  function drawOptions(box) {
    const o = sizeOf(box);
    if (box && typeof box.hasAttribute === 'function' && box.hasAttribute('data-orvelpage-chart')) o.word = true;
    return o;
  }

  // Whether a Word save gives this chart to Word as a chart made from its
  // table (else as its picture).
  function wordChart(spec) {
    const s = normalise(spec);
    if (!WORD_TYPES.includes(s.type)) return false;
    const data = seriesOf(s);
    if (data.series.length < 1 || data.series.length > 255) return false;
    if (data.labels.length < 1 || data.labels.length > 4000) return false;
    return s.type !== 'pie' || data.series[0].values.some((v) => v > 0);
  }

  // Whether such a chart has a text the Word writer cuts.
  function wordCuts(spec) {
    if (!wordChart(spec)) return false;
    const s = normalise(spec);
    const data = seriesOf(s);
    const long = (t) => chars(t) > WORD_TEXT;
    if (long(s.title.trim())) return true;
    if (s.type === 'pie') {
      return long(data.series[0].name) || data.labels.some((l, i) => data.series[0].values[i] > 0 && long(l));
    }
    return data.series.some((x) => long(x.name)) || data.labels.some(long);
  }

  const PageCharts = {
    TYPES: TYPES,
    TYPE_NAMES: TYPE_NAMES,
    HORIZONTAL: HORIZONTAL,
    COLOURS: COLOURS,
    WORD_TYPES: WORD_TYPES,
    WORD_TEXT: WORD_TEXT,
    toNumber: toNumber,
    sample: sample,
    normalise: normalise,
    seriesOf: seriesOf,
    toSvg: toSvg,
    sizeOf: sizeOf,
    drawOptions: drawOptions,
    wordChart: wordChart,
    wordCuts: wordCuts,
  };

  root.PageCharts = PageCharts;
  if (typeof module !== 'undefined' && module.exports) module.exports = PageCharts;
})(typeof window !== 'undefined' ? window : globalThis);
