'use strict';
// Editor charts: reading numbers, normalising a table, the series, every
// type's SVG (well-formed, escaped, kept whole by the open-time cleaner), a
// chart box's size and the Word chart tests.
const test = require('node:test');
const assert = require('node:assert/strict');
const { JSDOM } = require('jsdom');

const host = new JSDOM('');
global.DOMParser = host.window.DOMParser;
const OrvelFormats = global.OrvelFormats = require('../../page/shell/formats.js');
require('../../page/formats-page.js');
const PageDoc = require('../../page/page-doc.js');
const PageText = require('../../page/text.js');
const DocSanitise = require('../../page/doc-sanitise.js');
const PageCharts = require('../../page/charts.js');

const SVG_NS = 'http://www.w3.org/2000/svg';

function svgDoc(text) {
  const doc = new host.window.DOMParser().parseFromString(text, 'image/svg+xml');
  assert.equal(doc.getElementsByTagName('parsererror').length, 0, 'well-formed: ' + text.slice(0, 200));
  assert.equal(doc.documentElement.namespaceURI, SVG_NS);
  return doc.documentElement;
}

const spec = (type, columns, rows, title) => ({ type, title: title || '', columns, rows });

test('numbers are read with a dot, a sign, a fraction and an exponent only', () => {
  const cases = [
    ['+1.2e3', 1200], ['-4', -4], ['  7.25 ', 7.25], ['0', 0], ['2E-2', 0.02], [5, 5],
    ['1,5', null], ['.5', null], ['5.', null], ['12 kg', null], ['Infinity', null], ['1e999', null], ['', null],
    ['++1', null], ['0x10', null], [null, null], [undefined, null], [Infinity, null],
  ];
  for (const [input, expected] of cases) assert.equal(PageCharts.toNumber(input), expected, JSON.stringify(input));
});

test('a spec is normalised to a known type, texts and rows as long as the columns', () => {
  assert.deepEqual(PageCharts.normalise(null), { type: 'column', title: '', columns: ['Category', 'Series 1'], rows: [] });
  assert.deepEqual(PageCharts.normalise({ type: 'radar', title: 7, columns: ['c', 2], rows: [['a'], 'x', [null, 3, 'extra']] }),
    { type: 'column', title: '7', columns: ['c', '2'], rows: [['a', ''], ['', ''], ['', '3']] });
  assert.deepEqual(PageCharts.normalise({ columns: [], rows: {} }).columns, ['Category', 'Series 1']);
  for (const type of PageCharts.TYPES) assert.equal(PageCharts.normalise(PageCharts.sample(type)).type, type);
  assert.equal(PageCharts.sample('nonsense').type, 'column');
  assert.equal(PageCharts.TYPE_NAMES.length, PageCharts.TYPES.length);
});

test('series leave out rows without numbers and count those that held something', () => {
  const s = PageCharts.seriesOf(spec('column', ['Month', 'Rain', 'Sun'],
    [['Jan', '12', 'n/a'], ['', '', ' '], ['Feb', 'n/a', 'n/a'], ['Mar', '', '3']]));
  assert.deepEqual(s, { labels: ['Jan', 'Mar'], series: [{ name: 'Rain', values: [12, 0] }, { name: 'Sun', values: [0, 3] }], skipped: 1 });
  const xy = PageCharts.seriesOf(spec('scatter', ['X', 'Y'], [['one', '2'], ['1', '2'], ['2', 'x']]));
  assert.deepEqual(xy, { labels: ['1'], series: [{ name: 'Y', values: [2] }], skipped: 2 });
});

test('every chart type draws a well-formed picture the open-time cleaner keeps as it is', () => {
  const vocab = OrvelFormats.vocabulary('page');
  for (const type of PageCharts.TYPES) {
    const chart = PageCharts.sample(type);
    chart.title = 'Sales & "costs" <2026>';
    const text = PageCharts.toSvg(chart, { width: 640, height: 360 });
    const svg = svgDoc(text);
    assert.equal(svg.getAttribute('viewBox'), '0 0 640 360', type);
    assert.equal(svg.getAttribute('role'), 'img');
    assert.equal(svg.getAttribute('aria-label'), chart.title);
    assert.equal(svg.firstElementChild.localName, 'rect');
    assert.equal(svg.firstElementChild.getAttribute('fill'), '#ffffff');
    const drawn = svg.querySelectorAll('rect, path, circle, polyline');
    assert.ok(drawn.length > 2, type + ' draws its data');
    // Numbers in attributes: one decimal at most, never an exponent.
    for (const el of svg.querySelectorAll('*')) {
      for (const name of ['x', 'y', 'width', 'height', 'cx', 'cy', 'r', 'x1', 'y1', 'x2', 'y2']) {
        const v = el.getAttribute(name);
        if (v !== null) assert.match(v, /^-?\d+(\.\d)?$/, type + ' ' + name);
      }
    }
    const part = PageDoc.fromBody('<div class="s-chart" data-keep-together="1" contenteditable="false" data-chart="' +
      PageText.escapeHtml(JSON.stringify(chart)) + '">' + text + '</div>', { title: 'T' });
    const cleaned = DocSanitise.clean(part, vocab);
    assert.deepEqual(cleaned.removed, [], type);
    assert.equal(cleaned.html, part);
  }
});

test('titles, names and labels are escaped, never markup', () => {
  const hostile = '<script>alert(1)</script>"><foreignObject>';
  const text = PageCharts.toSvg(spec('line', ['c', hostile, 'b'], [[hostile, '1', '2'], ['x', '3', '4']], hostile));
  assert.doesNotMatch(text, /<script|<foreignObject/);
  const svg = svgDoc(text);
  assert.equal(svg.getAttribute('aria-label'), hostile);
  const texts = Array.from(svg.getElementsByTagNameNS(SVG_NS, 'text'), (t) => t.textContent);
  assert.equal(texts.filter((t) => t === hostile).length, 3, 'the title, the legend and a label');
  const part = PageDoc.fromBody('<div class="s-chart">' + text + '</div>', { title: 'T' });
  assert.equal(DocSanitise.clean(part, OrvelFormats.vocabulary('page')).changed, false);
});

test('a pie draws only the positive slices with their shares', () => {
  const svg = svgDoc(PageCharts.toSvg(spec('pie', ['Fruit', 'Count'], [['apples', '4'], ['pears', '0'], ['plums', '-2'], ['figs', '3']])));
  assert.equal(svg.querySelectorAll('path').length, 2);
  const legend = Array.from(svg.getElementsByTagNameNS(SVG_NS, 'text'), (t) => t.textContent);
  assert.deepEqual(legend, ['apples (57.1%)', 'figs (42.9%)']);
  // One slice holding everything is a whole circle; a doughnut a whole ring.
  const whole = svgDoc(PageCharts.toSvg(spec('pie', ['c', 'v'], [['only', '5'], ['none', '0']])));
  assert.equal(whole.querySelectorAll('circle').length, 1);
  const ring = svgDoc(PageCharts.toSvg(spec('donut', ['c', 'v'], [['only', '5']])));
  assert.equal(ring.querySelector('path').getAttribute('fill-rule'), 'evenodd');
});

test('a chart with nothing to draw says so', () => {
  for (const rows of [[], [['a', 'x'], ['b', '']]]) {
    const svg = svgDoc(PageCharts.toSvg(spec('bar', ['c', 'v'], rows)));
    const texts = Array.from(svg.getElementsByTagNameNS(SVG_NS, 'text'), (t) => t.textContent);
    assert.deepEqual(texts, ['No numbers to draw yet']);
    assert.equal(svg.getAttribute('aria-label'), 'Bar chart');
  }
});

test('the value axis steps by 1, 2, 2.5 or 5 times a power of ten', () => {
  const ticks = (values) => {
    const svg = svgDoc(PageCharts.toSvg(spec('column', ['c', 'v'], values.map((v, i) => [String(i), String(v)]))));
    return Array.from(svg.querySelectorAll('text[text-anchor="end"]'), (t) => t.textContent);
  };
  assert.deepEqual(ticks([4, 7, 3, 5]), ['0', '2', '4', '6', '8']);
  assert.deepEqual(ticks([-3, 9]), ['-5', '0', '5', '10']);
  assert.deepEqual(ticks([12000, 45000]), ['0', '20K', '40K', '60K']);
  assert.deepEqual(ticks([0, 0]), ['0', '0.25']);
  assert.deepEqual(ticks([2500000]), ['0', '1M', '2M', '3M']);
  const percent = svgDoc(PageCharts.toSvg(spec('percent-column', ['c', 'a', 'b'], [['x', '1', '3']])));
  assert.deepEqual(Array.from(percent.querySelectorAll('text[text-anchor="end"]'), (t) => t.textContent),
    ['0%', '20%', '40%', '60%', '80%', '100%']);
});

test('a chart read from Word has the axes Word sets and a pie legend of names', () => {
  const ticks = (type, values, across) => {
    const svg = svgDoc(PageCharts.toSvg(spec(type, ['c', 'v'], values.map((v, i) => [String(i + 1), String(v)])), { word: true }));
    return Array.from(svg.querySelectorAll(across ? 'text[text-anchor="middle"]' : 'text[text-anchor="end"]'), (t) => t.textContent);
  };
  // Word's own PDFs of these values: a twentieth of head-room, then at most
  // ten steps of 1, 2 or 5 times a power of ten, the numbers written whole.
  assert.deepEqual(ticks('column', [12.5, 22.1]), ['0', '5', '10', '15', '20', '25']);
  assert.deepEqual(ticks('column', [340, 610]), ['0', '100', '200', '300', '400', '500', '600', '700']);
  assert.deepEqual(ticks('line', [480, 2100]), ['0', '500', '1000', '1500', '2000', '2500']);
  assert.deepEqual(ticks('area', [95, 40]), ['0', '10', '20', '30', '40', '50', '60', '70', '80', '90', '100']);
  assert.deepEqual(ticks('column', [12000, 45000]).slice(-2), ['45000', '50000']);
  assert.deepEqual(ticks('column', [-3, 9]), ['-4', '-2', '0', '2', '4', '6', '8', '10']);
  assert.deepEqual(ticks('bar', [52, 14], true).slice(0, 7), ['0', '10', '20', '30', '40', '50', '60']);
  // A scatter's x axis too: hours 1 to 10 run 0 to 12 by 2.
  const xy = svgDoc(PageCharts.toSvg(spec('scatter', ['h', 'A'], [['1', '40'], ['10', '95']]), { word: true }));
  assert.deepEqual(Array.from(xy.querySelectorAll('text[text-anchor="middle"]'), (t) => t.textContent),
    ['0', '2', '4', '6', '8', '10', '12']);
  const legend = (options) => Array.from(svgDoc(PageCharts.toSvg(spec('donut', ['k', 'v'], [['a', '3'], ['b', '1']]), options))
    .getElementsByTagNameNS(SVG_NS, 'text'), (t) => t.textContent);
  assert.deepEqual(legend({ word: true }), ['a', 'b']);
  // Word's doughnut hole is half the doughnut (the editor's 0.55 of it).
  const hole = (options) => svgDoc(PageCharts.toSvg(spec('donut', ['k', 'v'], [['a', '3'], ['b', '1']]), options)).querySelector('path').getAttribute('d');
  assert.match(hole({ word: true }), / A69 69 /);
  assert.match(hole({}), / A75\.9 75\.9 /);
  assert.deepEqual(legend({}), ['a (75%)', 'b (25%)']);
  // Word's pie legend: small keys in rows 23.5 apart centred on the pie,
  // ending 13 in from the right edge, the pie centred in the room left of it.
  const slices = svgDoc(PageCharts.toSvg(spec('pie', ['k', 'v'], [['alpha', '3'], ['b', '1'], ['c', '1']]), { word: true, width: 480, height: 288 }));
  const keys = Array.from(slices.querySelectorAll('rect[width="7"]'), (r) => [Number(r.getAttribute('x')), Number(r.getAttribute('y')) + 3.5]);
  assert.equal(keys.length, 3);
  assert.deepEqual(keys.map((k) => k[1]), [120.5, 144, 167.5]);
  assert.ok(Math.abs(keys[0][0] + 7 + 5 + 6.6 * 5 - (480 - 13)) < 0.1, 'the legend ends 13 in');
  assert.match(slices.querySelector('path').getAttribute('d'), new RegExp('^M' + String(Math.round(keys[0][0] / 2 * 10) / 10) + ' 144 '));
  // A scatter's empty cell is no point: each series only at its own x values.
  const own = svgDoc(PageCharts.toSvg(spec('scatter', ['x', 'A', 'B'], [['1', '', '40'], ['2', '55', ''], ['4', '65', '58']]), { word: true }));
  assert.equal(own.querySelectorAll('circle').length, 4);
  assert.deepEqual(PageCharts.seriesOf(spec('scatter', ['x', 'A', 'B'], [['1', '', '2'], ['2', '3', '4']])).series[0].values, [null, 3]);
  assert.deepEqual(PageCharts.seriesOf(spec('line', ['x', 'A', 'B'], [['1', '', '2'], ['2', '3', '4']])).series[0].values, [0, 3]);
  // Its legend where Word has it, or none, and the series' own colours.
  const two = { type: 'column', title: '', columns: ['c', 'A', 'B'], rows: [['q', '1', '2']] };
  const drawn = (extra) => svgDoc(PageCharts.toSvg(PageCharts.normalise({ ...two, ...extra }), { word: true, width: 480, height: 288 }));
  const names = (svg) => Array.from(svg.querySelectorAll('text:not([text-anchor])'), (t) => [t.textContent, Number(t.getAttribute('x'))]);
  const right = names(drawn({ legend: 'r', colours: ['#4472c4', 'red'] }));
  assert.deepEqual(right.map((n) => n[0]), ['A', 'B']);
  assert.ok(right.every((n) => n[1] > 420), 'the legend stands right of the plot');
  assert.deepEqual(names(drawn({ legend: 'none' })), []);
  const bars = Array.from(drawn({ colours: ['#4472c4', 'red'] }).querySelectorAll('rect[height]'), (r) => r.getAttribute('fill'));
  assert.deepEqual(bars.slice(1, 3), ['#4472c4', PageCharts.COLOURS[1]]);
  assert.deepEqual(PageCharts.normalise({ ...two, legend: 'middle', colours: [] }), two);
  assert.deepEqual(PageCharts.normalise({ ...two, legend: 'tr', colours: ['#00ff00', 7] }), { ...two, legend: 'tr', colours: ['#00ff00', ''] });
  // Its text in its own face, the sans after it; a chart made here keeps the sans.
  const family = (extra, options) => svgDoc(PageCharts.toSvg(PageCharts.normalise({ ...two, ...extra }), options)).getAttribute('font-family');
  const sans = family({}, { word: true });
  assert.equal(family({ font: 'Times New Roman' }, { word: true }), "'Times New Roman', " + sans);
  assert.equal(family({ font: 'Cambria' }, {}), sans);
  for (const odd of ["Cambria', serif", 'a;b', '', 7, 'x'.repeat(65)]) {
    assert.equal(PageCharts.normalise({ ...two, font: odd }).font, undefined, String(odd));
  }
  // Word sets a bar chart's categories, and each one's series, from the bottom up.
  const rows = { type: 'bar', title: '', columns: ['c', 'A', 'B'], rows: [['first', '1', '2'], ['last', '3', '4']], legend: 'b' };
  const barsAt = (options) => {
    const svg = svgDoc(PageCharts.toSvg(rows, options));
    const y = (t) => Number(Array.from(svg.querySelectorAll('text[text-anchor="end"]')).find((e) => e.textContent === t).getAttribute('y'));
    const fills = Array.from(svg.querySelectorAll('rect[height]')).slice(1, 5).map((r) => [r.getAttribute('fill'), Number(r.getAttribute('y'))]);
    const legendOrder = Array.from(svg.querySelectorAll('text:not([text-anchor])'), (t) => t.textContent);
    return { firstBelow: y('first') > y('last'), aBelowB: fills[0][1] > fills[2][1], legendOrder };
  };
  assert.deepEqual(barsAt({ word: true }), { firstBelow: true, aBelowB: true, legendOrder: ['B', 'A'] });
  assert.deepEqual(barsAt({}), { firstBelow: false, aBelowB: false, legendOrder: ['A', 'B'] });
  // The editor's own look leaves them alone.
  assert.equal(names(svgDoc(PageCharts.toSvg(PageCharts.normalise({ ...two, legend: 'none' })))).length, 2);
  // A box is drawn so while it is the chart kept from Word.
  const box = host.window.document.createElement('div');
  box.setAttribute('data-orvelpage-size', '400,200');
  assert.deepEqual(PageCharts.drawOptions(box), { width: 400, height: 200 });
  box.setAttribute('data-orvelpage-chart', 'chart1');
  assert.deepEqual(PageCharts.drawOptions(box), { width: 400, height: 200, word: true });
});

test('a chart read from Word leaves the room round its plot that Word leaves', () => {
  // Measured on Word's PDF of a 480 by 288 column chart with its legend at
  // the right, and of a 576 by 288 bar chart with it below.
  const grid = (svg) => Array.from(svg.querySelectorAll('line'), (l) => ['x1', 'y1', 'x2', 'y2'].map((k) => Number(l.getAttribute(k))));
  const columns = svgDoc(PageCharts.toSvg({ type: 'column', title: '', columns: ['c', 'Revenue', 'Expenses'],
    rows: [['Q1', '12.5', '10.2'], ['Q4', '22.1', '16.4']], legend: 'r' }, { word: true, width: 480, height: 288 }));
  const level = grid(columns).filter((l) => l[1] === l[3]);
  const ys = level.map((l) => l[1]);
  assert.ok(Math.abs(Math.min(...ys) - 15) < 1 && Math.abs(Math.max(...ys) - 256) < 1, 'plot from 15 to 256: ' + ys);
  assert.ok(Math.abs(level[0][0] - 35.5) < 3, 'plot from the left at ' + level[0][0]);
  assert.ok(Math.abs(level[0][2] - 382) < 6, 'plot to the legend at ' + level[0][2]);
  const names = Array.from(columns.querySelectorAll('text:not([text-anchor])'), (t) => Number(t.getAttribute('y')));
  assert.ok(Math.abs((names[0] + names[1]) / 2 - 4 - 144) < 2, 'the legend centred on the chart: ' + names);
  const bars = svgDoc(PageCharts.toSvg({ type: 'bar', title: '', columns: ['c', '2024', '2025'],
    rows: [['Engineering', '45', '52'], ['Admin', '12', '14']], legend: 'b' }, { word: true, width: 576, height: 288 }));
  const upright = grid(bars).filter((l) => l[0] === l[2]);
  assert.ok(Math.abs(Math.max(...upright.map((l) => l[3])) - 225) < 1, 'room for the labels and the legend below');
  const xs = upright.map((l) => l[0]);
  assert.ok(Math.abs(Math.min(...xs) - 90) < 6 && Math.abs(Math.max(...xs) - 554) < 1, 'plot across ' + xs);
  // The editor's own charts keep their look.
  const own = grid(svgDoc(PageCharts.toSvg({ type: 'column', title: '', columns: ['c', 'A'], rows: [['q', '1']] },
    { width: 480, height: 288 }))).filter((l) => l[1] === l[3]);
  assert.equal(Math.min(...own.map((l) => l[1])), 10);
});

test('a chart box is drawn at its own size when it reads as one', () => {
  const box = (v) => {
    const el = host.window.document.createElement('div');
    if (v !== null) el.setAttribute('data-orvelpage-size', v);
    return el;
  };
  const cases = [
    ['800 , 450', { width: 800, height: 450 }],
    ['20,300', { width: 560, height: 300 }],
    ['640.6,4001', { width: 641, height: 300 }],
    ['24,4000', { width: 24, height: 4000 }],
    ['-5,100', { width: 560, height: 300 }],
    ['800x450', { width: 560, height: 300 }],
    [null, { width: 560, height: 300 }],
  ];
  for (const [v, expected] of cases) assert.deepEqual(PageCharts.sizeOf(box(v)), expected, String(v));
  assert.deepEqual(PageCharts.sizeOf(null), { width: 560, height: 300 });
});

test('which charts go to Word as charts, and which have texts Word cuts', () => {
  const columns = ['c', 'v'];
  const many = ['c'].concat(Array.from({ length: 256 }, (_, i) => 's' + i));
  const cases = [
    [spec('column', columns, [['a', '1']]), true],
    [spec('line', columns, [['a', 'x']]), false],
    [spec('donut', columns, [['a', '1']]), false],
    [spec('scatter', columns, [['1', '1']]), false],
    [spec('stacked-column', columns, [['a', '1']]), false],
    [spec('pie', columns, [['a', '0'], ['b', '-1']]), false],
    [spec('pie', columns, [['a', '0'], ['b', '2']]), true],
    [spec('bar', many, [['a'].concat(many.slice(1).map(() => '1'))]), false],
    [spec('bar', many.slice(0, 256), [['a'].concat(many.slice(1, 256).map(() => '1'))]), true],
    [spec('area', columns, Array.from({ length: 4001 }, (_, i) => [String(i), '1'])), false],
    [spec('area', columns, Array.from({ length: 4000 }, (_, i) => [String(i), '1'])), true],
  ];
  for (const [chart, expected] of cases) {
    assert.equal(PageCharts.wordChart(chart), expected, chart.type + ' ' + chart.columns.length + 'x' + chart.rows.length);
  }
  const long = 'x'.repeat(300);
  const cuts = [
    [spec('column', columns, [['a', '1']], long), true],
    [spec('column', columns, [['a', '1']], '  ' + 'x'.repeat(255) + '  '), false],
    [spec('column', columns, [['a', '1']], '\u{1F600}'.repeat(255)), false],
    [spec('column', ['c', long], [['a', '1']]), true],
    [spec('line', columns, [[long, '1']]), true],
    [spec('pie', columns, [[long, '0'], ['b', '1']]), false],
    [spec('pie', columns, [[long, '2'], ['b', '1']]), true],
    [spec('donut', columns, [['a', '1']], long), false],
  ];
  for (const [chart, expected] of cuts) assert.equal(PageCharts.wordCuts(chart), expected, JSON.stringify(chart).slice(0, 80));
});

// A Word chart's own look: its title's size, weight, colour and place, the
// chart's fill and border and the value axis's title; none of it drawn on
// an editor's chart, and values out of range dropped.
test('a chart read from Word keeps its title\'s look, its fill, border and value axis title', () => {
  const spec = { type: 'column', title: 'Sample Chart', columns: ['Category', 'A'], rows: [['x', '3'], ['y', '5']],
    titleSizePt: 16, titleBold: true, titleColour: '#31859c', titlePlace: [0.36, 0.03], fill: '#fefefe', border: '#d9d9d9',
    valueTitle: 'Sales in $ Mn', valueTitleSizePt: 11, valueTitleBold: true, valueTitleColour: '#31859c' };
  const doc = svgDoc(PageCharts.toSvg(spec, { word: true, width: 480, height: 288 }));
  const texts = [...doc.getElementsByTagNameNS(SVG_NS, 'text')];
  const title = texts.find((t) => t.textContent === 'Sample Chart');
  assert.deepEqual(['x', 'text-anchor', 'font-size', 'font-weight', 'fill'].map((k) => title.getAttribute(k)),
    ['177.8', 'start', '21.3', '700', '#31859c']);
  const value = texts.find((t) => t.textContent === 'Sales in $ Mn');
  assert.ok(value, 'the value axis title is drawn');
  assert.match(value.getAttribute('transform'), /^rotate\(-90 /);
  assert.equal(value.getAttribute('font-weight'), '700');
  const rects = [...doc.getElementsByTagNameNS(SVG_NS, 'rect')];
  assert.equal(rects[0].getAttribute('fill'), '#fefefe');
  assert.equal(rects[1].getAttribute('stroke'), '#d9d9d9');
  const editor = svgDoc(PageCharts.toSvg(spec, { width: 480, height: 288 }));
  assert.ok(![...editor.getElementsByTagNameNS(SVG_NS, 'text')].some((t) => t.textContent === 'Sales in $ Mn'));
  assert.equal(editor.getElementsByTagNameNS(SVG_NS, 'rect')[0].getAttribute('fill'), '#ffffff');
  const bad = PageCharts.normalise(Object.assign({}, spec, { titleSizePt: 1e9, titleColour: 'red', titlePlace: [2, 0], border: '#12345' }));
  assert.deepEqual([bad.titleSizePt, bad.titleColour, bad.titlePlace, bad.border], [undefined, undefined, undefined, undefined]);
  assert.equal(PageCharts.normalise(spec).valueTitle, 'Sales in $ Mn');
  // The axis standing up the left side has its title turned there, the one
  // along the foot under its labels: a bar chart's categories up the side,
  // its values along the foot; a column chart's categories along the foot.
  const titles = (type) => {
    const drawn = svgDoc(PageCharts.toSvg({ type, title: '', columns: ['c', 'A'], rows: [['x', '3']], valueTitle: 'Hours',
      categoryTitle: 'Team', categoryTitleSizePt: 9 }, { word: true, width: 480, height: 288 }));
    const at = (name) => [...drawn.getElementsByTagNameNS(SVG_NS, 'text')].find((t) => t.textContent === name);
    const place = (t) => (t.hasAttribute('transform') ? 'side' : Number(t.getAttribute('y')) > 250 ? 'foot' : 'elsewhere');
    return [place(at('Hours')), place(at('Team')), at('Team').getAttribute('font-size')];
  };
  assert.deepEqual(titles('bar'), ['foot', 'side', '12']);
  assert.deepEqual(titles('column'), ['side', 'foot', '12']);
});
