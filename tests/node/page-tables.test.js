'use strict';
// Editor tables: the grid under merged cells, merging and splitting, the
// header row, inserting and deleting rows and columns with their width
// arithmetic, and moving a column border.
const test = require('node:test');
const assert = require('node:assert/strict');
const { JSDOM } = require('jsdom');
const PageTables = require('../../page/tables.js');

const { document } = new JSDOM('<!doctype html><body></body>').window;

// A table from rows of cell texts; "a/2x1" is a cell "a" spanning two
// columns and one row; "#" starts a header row (cells th in a thead).
function table(rows, widths) {
  const t = document.createElement('table');
  let head = '';
  let body = '';
  for (const row of rows) {
    const isHead = row[0] === '#';
    const cells = (isHead ? row.slice(1) : row).map((spec) => {
      const [text, span] = spec.split('/');
      const [cs, rs] = (span || '1x1').split('x').map(Number);
      const tag = isHead ? 'th' : 'td';
      return '<' + tag + (cs > 1 ? ' colspan="' + cs + '"' : '') + (rs > 1 ? ' rowspan="' + rs + '"' : '') + '>' +
        (text === '' ? '<br>' : text) + '</' + tag + '>';
    }).join('');
    if (isHead) head += '<tr>' + cells + '</tr>'; else body += '<tr>' + cells + '</tr>';
  }
  t.innerHTML = (head ? '<thead>' + head + '</thead>' : '') + '<tbody>' + body + '</tbody>';
  document.body.appendChild(t);
  if (widths) PageTables.setColumnWidths(t, widths);
  return t;
}

// Each grid row as the texts of the cells covering it ("_" for an empty
// cell, "." for a hole).
function picture(t) {
  const g = PageTables.grid(t);
  return g.m.map((row) => Array.from({ length: g.width }, (_, c) => {
    const cell = row[c];
    if (!cell) return '.';
    return cell.textContent.trim() || '_';
  }).join(' '));
}

const cellOf = (t, text) => Array.from(t.querySelectorAll('td, th')).find((c) => c.textContent === text);
const near = (a, b) => a.every((x, i) => Math.abs(x - b[i]) < 0.01);

test('the grid puts each cell at the first free position of its row', () => {
  const wide = table([['a/2x1', 'b'], ['c', 'd', 'e']]);
  assert.equal(PageTables.grid(wide).pos.get(cellOf(wide, 'b')).c, 2);
  const tall = table([['a/1x2', 'b'], ['c']]);
  const g = PageTables.grid(tall);
  assert.equal(g.pos.get(cellOf(tall, 'c')).c, 1);
  assert.deepEqual(picture(tall), ['a b', 'a c']);
  // A row span past the last row is cut to it; a span that is not a whole
  // number counts as 1.
  const cut = table([['a/1x5', 'b']]);
  assert.equal(PageTables.grid(cut).pos.get(cellOf(cut, 'a')).rs, 1);
  const odd = table([['a', 'b']]);
  cellOf(odd, 'a').setAttribute('colspan', '2.5x');
  assert.equal(PageTables.grid(odd).pos.get(cellOf(odd, 'a')).cs, 1);
});

test('the rectangle of two cells takes in every cell that reaches into it', () => {
  const t = table([['a', 'b', 'c'], ['d/2x1', 'e'], ['f', 'g', 'h']]);
  const g = PageTables.grid(t);
  assert.deepEqual(PageTables.rectangle(g, cellOf(t, 'b'), cellOf(t, 'g')), { r0: 0, c0: 0, r1: 2, c1: 1 });
  assert.equal(PageTables.rectangle(g, cellOf(t, 'b'), document.createElement('td')), null);
});

test('merging moves the contents into the top-left cell, one line each', () => {
  const t = table([['a', 'b', 'c'], ['d', 'e', 'f']]);
  const r = PageTables.merge(t, cellOf(t, 'a'), cellOf(t, 'c'));
  assert.equal(r.ok, true);
  assert.equal(r.cell.innerHTML, 'a<br>b<br>c');
  assert.equal(r.cell.getAttribute('colspan'), '3');
  assert.equal(r.cell.hasAttribute('rowspan'), false);
  assert.deepEqual(picture(t), ['abc abc abc', 'd e f']);

  // An empty top-left cell takes the content without a blank line.
  const e = table([['', 'full']]);
  const merged = PageTables.merge(e, e.querySelector('td'), cellOf(e, 'full'));
  assert.equal(merged.cell.innerHTML, 'full');
  // Two empty cells leave one line break.
  const two = table([['', '']]);
  const cells = two.querySelectorAll('td');
  assert.equal(PageTables.merge(two, cells[0], cells[1]).cell.innerHTML, '<br>');
  // A 2 by 2 block.
  const block = table([['a', 'b'], ['c', 'd']]);
  const big = PageTables.merge(block, cellOf(block, 'd'), cellOf(block, 'a')).cell;
  assert.equal(big.getAttribute('rowspan'), '2');
  assert.equal(big.getAttribute('colspan'), '2');
});

test('merging refuses with the message the person sees', () => {
  const t = table([['#', 'H1', 'H2'], ['a', 'b']]);
  const cases = [
    [cellOf(t, 'H1'), cellOf(t, 'a'), 'A header row and the rows under it cannot be merged.'],
    [cellOf(t, 'a'), cellOf(t, 'a'), 'Select two or more cells to merge.'],
    [cellOf(t, 'a'), document.createElement('td'), 'Put the caret in the table first.'],
  ];
  for (const [a, b, message] of cases) assert.deepEqual(PageTables.merge(t, a, b), { ok: false, message });
  assert.deepEqual(picture(t), ['H1 H2', 'a b'], 'a refusal leaves the table as it was');
});

test('splitting a 2 by 2 cell puts three empty cells where it reached', () => {
  const t = table([['a', 'x/2x2', 'b'], ['c', 'd'], ['e', 'f', 'g']]);
  const r = PageTables.split(t, cellOf(t, 'x'));
  assert.equal(r.ok, true);
  assert.deepEqual(picture(t), ['a x _ b', 'c _ _ d', 'e f g .']);
  assert.equal(cellOf(t, 'x').hasAttribute('colspan'), false);
  for (const cell of t.querySelectorAll('td')) if (!cell.textContent) assert.equal(cell.innerHTML, '<br>');
  assert.deepEqual(PageTables.split(t, cellOf(t, 'a')), { ok: false, message: 'This cell is not merged.' });
  assert.deepEqual(PageTables.split(t, document.createElement('td')), { ok: false, message: 'Put the caret in the table first.' });
  // In a header row the new cells are header cells.
  const h = table([['#', 'H/2x1'], ['a', 'b']]);
  PageTables.split(h, cellOf(h, 'H'));
  assert.deepEqual(Array.from(h.querySelectorAll('thead th')).map((c) => c.innerHTML), ['H', '<br>']);
});

test('a header row is made of the first row and given back to the top of the body', () => {
  const t = table([['a', 'b'], ['c', 'd']]);
  t.insertBefore(document.createElement('colgroup'), t.firstChild);
  t.insertBefore(document.createElement('caption'), t.firstChild);
  assert.deepEqual(PageTables.toggleHeader(t), { ok: true, header: true });
  assert.deepEqual(Array.from(t.children).map((c) => c.localName), ['caption', 'colgroup', 'thead', 'tbody']);
  assert.deepEqual(Array.from(t.querySelectorAll('thead th')).map((c) => c.textContent), ['a', 'b']);
  assert.equal(PageTables.hasHeader(t), true);
  cellOf(t, 'a').setAttribute('style', 'color: red');
  assert.deepEqual(PageTables.toggleHeader(t), { ok: true, header: false });
  assert.equal(PageTables.hasHeader(t), false);
  assert.equal(t.querySelector('thead'), null);
  assert.deepEqual(picture(t), ['a b', 'c d']);
  assert.equal(cellOf(t, 'a').localName, 'td');
  assert.equal(cellOf(t, 'a').getAttribute('style'), 'color: red', 'attributes stay with the cell');

  const spans = table([['a/1x2', 'b'], ['c']]);
  assert.deepEqual(PageTables.toggleHeader(spans), { ok: false,
    message: 'The first row has a merged cell that reaches into the next row, so it cannot be a header row.' });
  const empty = document.createElement('table');
  assert.deepEqual(PageTables.toggleHeader(empty), { ok: false, message: 'This table has no rows.' });
});

test('inserting a row grows the cells that span across its place', () => {
  const t = table([['a', 'tall/1x2'], ['b'], ['c', 'd']]);
  const row = PageTables.insertRow(t, cellOf(t, 'a'), true);
  assert.equal(row.cells.length, 1, 'the neighbour spans the new row instead of a new cell beside it');
  assert.equal(cellOf(t, 'tall').getAttribute('rowspan'), '3');
  assert.deepEqual(picture(t), ['a tall', '_ tall', 'b tall', 'c d']);
  // Above a row, and in a header row.
  const h = table([['#', 'H'], ['a']]);
  PageTables.insertRow(h, cellOf(h, 'H'), false);
  assert.deepEqual(Array.from(h.querySelectorAll('thead tr')).map((r) => r.innerHTML), ['<th><br></th>', '<th>H</th>']);
  assert.equal(PageTables.insertRow(h, document.createElement('td'), true), null);
});

test('inserting a column halves the neighbour and keeps the table width', () => {
  const t = table([['a', 'b'], ['c', 'd']], [100, 200]);
  assert.equal(PageTables.insertColumn(t, cellOf(t, 'a'), true), true);
  assert.deepEqual(picture(t), ['a _ b', 'c _ d']);
  assert.ok(near(PageTables.columnWidths(t), [50, 50, 200]), String(PageTables.columnWidths(t)));
  assert.equal(t.style.width, '300pt');
  // Before the second column it halves the second.
  const u = table([['a', 'b']], [100, 200]);
  PageTables.insertColumn(u, cellOf(u, 'b'), false);
  assert.ok(near(PageTables.columnWidths(u), [100, 100, 100]));
  // A cell spanning the place grows; a header cell copies "Column".
  const s = table([['#', 'H1', 'H2'], ['wide/2x1']]);
  PageTables.insertColumn(s, cellOf(s, 'H1'), true);
  assert.deepEqual(picture(s), ['H1 Column H2', 'wide wide wide']);
  assert.equal(PageTables.insertColumn(s, document.createElement('td'), true), false);
});

test('deleting a column gives its width to the others in proportion', () => {
  const t = table([['a', 'b', 'c']], [100, 100, 100]);
  assert.equal(PageTables.deleteColumn(t, cellOf(t, 'b')), true);
  assert.ok(near(PageTables.columnWidths(t), [150, 150]));
  PageTables.deleteColumn(t, cellOf(t, 'c'));
  assert.equal(t.querySelector('colgroup'), null, 'one column left has no widths of its own');
  assert.equal(t.style.width, '');
  assert.equal(t.style.tableLayout, '');
  // A spanning cell becomes narrower instead of going.
  const s = table([['wide/2x1'], ['a', 'b']]);
  PageTables.deleteColumn(s, cellOf(s, 'b'));
  assert.deepEqual(picture(s), ['wide', 'a']);
  assert.equal(cellOf(s, 'wide').hasAttribute('colspan'), false);
});

test('deleting a row hands a tall cell to the next row and shortens those from above', () => {
  const t = table([['a', 'top/1x2', 'b'], ['tall/1x2', 'c'], ['e', 'f']]);
  assert.equal(PageTables.deleteRow(t, cellOf(t, 'c')), true);
  assert.deepEqual(picture(t), ['a top b', 'tall e f']);
  assert.equal(cellOf(t, 'top').hasAttribute('rowspan'), false);
  assert.equal(cellOf(t, 'tall').hasAttribute('rowspan'), false);
  // The last row of a head goes with its head.
  const h = table([['#', 'H'], ['a']]);
  PageTables.deleteRow(h, cellOf(h, 'H'));
  assert.equal(h.querySelector('thead'), null);
});

test('a table\'s own widths are read only when they are whole', () => {
  const t = table([['a', 'b']], [90, 30]);
  assert.equal(t.querySelector('colgroup').innerHTML, '<col style="width:75%"><col style="width:25%">');
  assert.ok(near(PageTables.columnWidths(t), [90, 30]));
  const cases = [
    ['a col too few', (x) => x.querySelector('col').remove()],
    ['no width', (x) => x.style.removeProperty('width')],
    ['a width in em', (x) => { x.style.width = '10em'; }],
    ['a column of 0', (x) => x.querySelector('col').setAttribute('style', 'width:0%')],
  ];
  for (const [name, spoil] of cases) {
    const u = table([['a', 'b']], [90, 30]);
    spoil(u);
    assert.equal(PageTables.columnWidths(u), null, name);
  }
  const px = table([['a', 'b']]);
  px.innerHTML = '<colgroup><col style="width:40px"><col style="width:50%"></colgroup>' + px.innerHTML;
  px.style.width = '160px';
  assert.ok(near(PageTables.columnWidths(px), [30, 60]));
  // Thirds are written with three decimals; the width to 0.05 pt.
  const thirds = table([['a', 'b', 'c']], [100, 100, 100]);
  assert.equal(thirds.querySelector('col').getAttribute('style'), 'width:33.333%');
  assert.equal(thirds.style.width, '300pt');
  const odd = table([['a', 'b']], [50.01, 50.02]);
  assert.equal(odd.style.width, '100.05pt');
});

test('moving a border', () => {
  const cases = [
    // widths, border, delta, limit, expected
    [[100, 50], 0, 40, undefined, [126, 24]],
    [[100, 50], 0, -90, undefined, [24, 126]],
    [[100, 50], 0, 10, undefined, [110, 40]],
    [[100, 50], 1, 500, 300, [100, 200]],
    [[100, 50], 1, 500, 120, [100, 50]],
    [[100, 50], 1, -100, 300, [100, 24]],
    [[100, 50], 1, 30, undefined, [100, 80]],
  ];
  for (const [widths, index, delta, limit, expected] of cases) {
    const before = widths.slice();
    assert.deepEqual(PageTables.moveBorder(widths, index, delta, limit), expected, JSON.stringify([widths, index, delta, limit]));
    assert.deepEqual(widths, before, 'the widths given are not changed');
  }
});
