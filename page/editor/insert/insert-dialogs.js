// The dialogs of blocks edited as a whole: a chart (a small table of numbers
// drawn as a picture), column layouts, and an equation (LaTeX drawn as
// MathML). Each inserts a new block or changes the one it was opened on; the
// confirming buttons run through edit(), so a confirmed change is one undo
// step and a locked form refuses it. Also the pictures of charts for readers
// that take pictures, and the redrawing of stored charts when a document opens.
(function (root) {
  'use strict';

  const { el, state } = EditorContext;

  const CHART_SCALE = 2;
  const CHART_WIDTH = 560;
  const CHART_HEIGHT = 300;

  // The equation palette: name, piece, and the part selected after it goes in.
  const EQUATION_PIECES = [
    ['Fraction', '\\frac{a}{b}', 'a'], ['Power', 'x^{2}', 'x'], ['Subscript', 'x_{i}', 'x'],
    ['Square root', '\\sqrt{x}', 'x'], ['Root', '\\sqrt[n]{x}', 'n'], ['Sum', '\\sum_{i=1}^{n} x_{i}', 'i=1'],
    ['Integral', '\\int_{a}^{b} f(x) \\, dx', 'a'], ['Brackets', '\\left( x \\right)', 'x'], ['Bar', '\\bar{x}', 'x'],
    ['Times', '\\times', ''], ['Plus or minus', '\\pm', ''], ['Less or equal', '\\leq', ''],
    ['Greater or equal', '\\geq', ''], ['Not equal', '\\neq', ''], ['About', '\\approx', ''], ['Infinity', '\\infty', ''],
    ['alpha', '\\alpha', ''], ['beta', '\\beta', ''], ['pi', '\\pi', ''], ['sigma', '\\sigma', ''],
    ['Delta', '\\Delta', ''], ['theta', '\\theta', ''],
  ];

  let chartEditing = null;   // the chart block the chart dialog edits, or null for a new chart
  let chartSpec = null;      // the chart being edited, as its spec
  let columnsEditing = null; // the column block the columns dialog edits, or null
  let equationEditing = null; // the equation the equation dialog edits, or null

  function inDocument(box) {
    return !!box && !!state.flow && state.flow.contains(box);
  }

  function wireInsertDialogs() {
    const type = el('chart-type');
    if (type) {
      // The names are listed in the order of the types.
      PageCharts.TYPES.forEach((t, i) => type.add(new Option(PageCharts.TYPE_NAMES[i], t)));
      type.addEventListener('change', () => setChartType(type.value));
    }
    const title = el('chart-title');
    if (title) title.addEventListener('input', () => { if (chartSpec) { chartSpec.title = title.value; showChartPreview(); } });
    EditorInsert.insertTabClick('chart-add-row', addChartRow);
    EditorInsert.insertTabClick('chart-add-series', addChartSeries);
    EditorInsert.insertTabClick('chart-ok', () => { confirmChart(); });
    EditorInsert.insertTabClick('columns-ok', EditorEdit.edit('columns', applyColumnsDialog));
    wireEquationDialog();
    EditorDocumentDialogs.wireDocumentDialogs();
  }

  // ---- the chart dialog ------------------------------------------------------

  // Opens on a chart block (its own table) or on a new chart of `type`.
  function openChart(type, box) {
    if (!state.ready) return;
    chartEditing = box || null;
    let stored = null;
    if (box) {
      try {
        stored = JSON.parse(box.getAttribute('data-chart') || '');
      } catch {
        stored = null;
      }
    }
    chartSpec = stored && typeof stored === 'object' ? PageCharts.normalise(stored) : PageCharts.normalise(PageCharts.sample(type));
    if (!box && type && PageCharts.TYPES.includes(type)) chartSpec.type = type;
    el('chart-heading').textContent = box ? 'Edit chart' : 'Chart';
    el('chart-ok').textContent = box ? 'Save' : 'Insert';
    el('chart-type').value = chartSpec.type;
    el('chart-title').value = chartSpec.title;
    renderChartGrid();
    showChartPreview();
    EditorNotices.openModal('modal-chart');
  }

  function chartField(value, label, decimal, onInput) {
    const input = document.createElement('input');
    input.type = 'text';
    input.value = value;
    input.setAttribute('aria-label', label);
    if (decimal) input.inputMode = 'decimal';
    input.addEventListener('input', () => {
      onInput(input.value);
      showChartPreview();
    });
    return input;
  }

  function chartRemove(label, disabled, onPress) {
    const b = document.createElement('button');
    b.type = 'button';
    b.className = 'chart-remove';
    b.textContent = '×';
    b.title = label;
    b.setAttribute('aria-label', label);
    b.disabled = disabled;
    b.addEventListener('click', () => {
      onPress();
      renderChartGrid();
      showChartPreview();
    });
    return b;
  }

  function cellWith(tag, child) {
    const cell = document.createElement(tag);
    if (child) cell.appendChild(child);
    return cell;
  }

  // The grid, rebuilt whole after a structural change; typing in a field changes
  // the chart's spec in place and redraws the preview only.
  function renderChartGrid() {
    const grid = el('chart-grid');
    const spec = chartSpec;
    grid.textContent = '';
    const head = document.createElement('thead');
    const names = document.createElement('tr');
    spec.columns.forEach((name, c) => {
      names.appendChild(cellWith('th', chartField(name, 'Name of column ' + (c + 1), false, (v) => { spec.columns[c] = v; })));
    });
    names.appendChild(cellWith('th'));
    const removers = document.createElement('tr');
    removers.appendChild(cellWith('th'));
    spec.columns.slice(1).forEach((name, i) => {
      removers.appendChild(cellWith('th', chartRemove('Remove series ' + name, spec.columns.length <= 2, () => {
        spec.columns.splice(i + 1, 1);
        spec.rows.forEach((row) => row.splice(i + 1, 1));
      })));
    });
    removers.appendChild(cellWith('th'));
    head.append(names, removers);
    const body = document.createElement('tbody');
    spec.rows.forEach((row, r) => {
      const tr = document.createElement('tr');
      row.forEach((value, c) => {
        tr.appendChild(cellWith('td', chartField(value, 'Row ' + (r + 1) + ', column ' + (c + 1), c > 0, (v) => { row[c] = v; })));
      });
      tr.appendChild(cellWith('td', chartRemove('Remove row ' + (r + 1), spec.rows.length <= 1, () => { spec.rows.splice(r, 1); })));
      body.appendChild(tr);
    });
    grid.append(head, body);
  }

  function addChartRow() {
    if (!chartSpec) return;
    chartSpec.rows.push(chartSpec.columns.map(() => ''));
    renderChartGrid();
    showChartPreview();
    const last = el('chart-grid').querySelector('tbody tr:last-child input');
    if (last) last.focus();
  }

  function addChartSeries() {
    if (!chartSpec) return;
    chartSpec.columns.push('Series ' + chartSpec.columns.length);
    chartSpec.rows.forEach((row) => row.push(''));
    renderChartGrid();
    showChartPreview();
  }

  function sameTable(a, b) {
    return JSON.stringify([a.columns, a.rows]) === JSON.stringify([b.columns, b.rows]);
  }

  // A scatter chart needs numbers down its first column: going into or out of
  // scatter with the previous type's sample untouched swaps in the new sample.
  function setChartType(type) {
    if (!chartSpec) return;
    const before = chartSpec.type;
    if ((before === 'scatter') !== (type === 'scatter') && sameTable(chartSpec, PageCharts.normalise(PageCharts.sample(before)))) {
      const fresh = PageCharts.normalise(PageCharts.sample(type));
      chartSpec.columns = fresh.columns;
      chartSpec.rows = fresh.rows;
      renderChartGrid();
    }
    chartSpec.type = type;
    showChartPreview();
  }

  function chartNotes(spec) {
    const notes = [];
    const skipped = PageCharts.seriesOf(spec).skipped;
    if (skipped === 1) notes.push('1 row has no number and is left out');
    else if (skipped > 1) notes.push(skipped + ' rows have no number and are left out');
    if (spec.type === 'pie' && spec.columns.length > 2) notes.push('a pie shows only the first series');
    if (!notes.length) return 'Numbers use a dot for decimals.';
    const text = notes.join('; ');
    return text.charAt(0).toUpperCase() + text.slice(1) + '.';
  }

  function chartPlots(spec) {
    return PageCharts.seriesOf(spec).labels.length > 0;
  }

  function showChartPreview() {
    if (!chartSpec) return;
    el('chart-preview').innerHTML = PageCharts.toSvg(chartSpec);
    el('chart-note').textContent = chartNotes(chartSpec);
    el('chart-ok').disabled = !chartPlots(chartSpec);
  }

  // The dialog closes first; the picture is made, then the chart is written as
  // one edit (a locked form refuses it then).
  async function confirmChart() {
    if (!state.ready || !chartSpec || !chartPlots(chartSpec)) return;
    const spec = PageCharts.normalise(chartSpec);
    const box = chartEditing;
    const loaded = state.loaded;
    EditorNotices.closeModal('modal-chart');
    const png = await chartPng(spec, inDocument(box) ? PageCharts.sizeOf(box) : null);
    if (state.loaded !== loaded) return; // another document came in meanwhile
    EditorEdit.edit('chart', () => {
      if (inDocument(box)) Commands.setChart(box, spec, png);
      else Commands.insertChart(spec, png);
      chartEditing = null;
    })();
  }

  // An SVG text painted onto a canvas of `width` by `height`: the PNG's Base64
  // text, or '' when the engine cannot load or paint it.
  function svgPng(svg, width, height) {
    return new Promise((resolve) => {
      const img = new Image();
      img.onload = () => {
        try {
          const canvas = document.createElement('canvas');
          canvas.width = width;
          canvas.height = height;
          canvas.getContext('2d').drawImage(img, 0, 0, width, height);
          const url = canvas.toDataURL('image/png');
          resolve(url.slice(url.indexOf(',') + 1));
        } catch {
          resolve('');
        }
      };
      img.onerror = () => resolve('');
      img.src = 'data:image/svg+xml;charset=utf-8,' + encodeURIComponent(svg);
    });
  }

  // The chart's picture at twice its size (`size` { width, height, word }, else
  // the default): what a reader that takes pictures and not SVG gets.
  function chartPng(spec, size) {
    const width = size && size.width ? size.width : CHART_WIDTH;
    const height = size && size.height ? size.height : CHART_HEIGHT;
    const word = !!(size && size.word);
    return svgPng(PageCharts.toSvg(spec, { width, height, word }), width * CHART_SCALE, height * CHART_SCALE);
  }

  // The pictures a Word file gets for the flow's inline drawings (SVG outside
  // charts and outside what layout drew): a map from each drawing to { data: the
  // PNG's Base64 text, widthPx, heightPx }, at most 600 pixels wide, painted at
  // twice that. A drawing the engine cannot paint is left out, and the Word
  // save names it in the text instead.
  async function drawingPictures(flow) {
    const pictures = new Map();
    if (!flow) return pictures;
    const positive = (v) => {
      const n = Number(v);
      return Number.isFinite(n) && n > 0 ? n : 0;
    };
    const drawings = Array.from(flow.querySelectorAll('svg')).filter((svg) => !svg.closest('.s-chart, [data-orvelpage-generated]'));
    for (const svg of drawings) {
      const drawn = svg.getBoundingClientRect();
      const box = (svg.getAttribute('viewBox') || '').trim().split(/[\s,]+/).map(Number);
      const boxWidth = box.length === 4 && box.every(Number.isFinite) && box[2] > 0 && box[3] > 0 ? box[2] : 0;
      const ratio = boxWidth ? box[3] / box[2] : 0.6;
      let width = positive(svg.getAttribute('width')) || drawn.width || boxWidth || 480;
      let height = positive(svg.getAttribute('height')) || drawn.height || width * ratio;
      if (width > 600) {
        height = Math.round(height * 600 / width);
        width = 600;
      }
      const copy = svg.cloneNode(true);
      copy.setAttribute('xmlns', 'http://www.w3.org/2000/svg');
      copy.setAttribute('width', String(width));
      copy.setAttribute('height', String(height));
      // A class of the document's stylesheet does not reach the copy.
      const view = svg.ownerDocument.defaultView;
      const opacity = view ? view.getComputedStyle(svg).opacity : '1';
      if (opacity !== '1') copy.style.opacity = opacity;
      const data = await svgPng(new XMLSerializer().serializeToString(copy), Math.round(width * 2), Math.round(height * 2));
      if (data) pictures.set(svg, { data, widthPx: Math.round(width), heightPx: Math.round(height) });
    }
    return pictures;
  }

  // Draws the document's charts again from their tables: a drawing that differs
  // from a fresh one is replaced, and a chart without a picture gets one. The
  // tables are never changed; pictures are made one at a time. Resolves with the
  // number of drawings replaced.
  async function redrawCharts() {
    if (!state.flow || !state.doc) return 0;
    const flow = state.flow;
    const scratch = state.doc.createElement('div');
    let replaced = 0;
    for (const box of Array.from(flow.querySelectorAll('.s-chart[data-chart]'))) {
      let spec;
      let svg;
      let size;
      try {
        const stored = JSON.parse(box.getAttribute('data-chart'));
        if (!stored || typeof stored !== 'object') continue;
        spec = PageCharts.normalise(stored);
        if (!chartPlots(spec)) continue;
        size = PageCharts.drawOptions(box);
        svg = PageCharts.toSvg(spec, size);
      } catch {
        continue;
      }
      if (!svg) continue;
      // Compared after the same trip through the markup parser as the stored one.
      scratch.innerHTML = svg;
      const same = scratch.innerHTML === box.innerHTML;
      if (same && box.hasAttribute('data-png')) continue;
      if (!same) {
        box.innerHTML = svg;
        replaced += 1;
      }
      const png = await chartPng(spec, size);
      if (state.flow !== flow) return replaced; // another document came in meanwhile
      if (png) box.setAttribute('data-png', png);
    }
    return replaced;
  }

  // ---- the columns dialog ----------------------------------------------------

  // A gap written on a column block, in millimetres: only a value in "mm" counts;
  // anything else, and 0, shows the default.
  function columnsGapOf(box) {
    const raw = box.hasAttribute('data-sidebar') ? box.style.getPropertyValue('--side-gap') : box.style.getPropertyValue('column-gap');
    const m = /^\s*(\d+(?:\.\d+)?)mm\s*$/.exec(raw || '');
    const gap = m ? Number(m[1]) : 0;
    return gap > 0 ? gap : 6;
  }

  function openColumns() {
    if (!state.ready) return;
    const box = Commands.columnsAtSelection();
    columnsEditing = box;
    el('columns-gap').value = String(box ? columnsGapOf(box) : 6);
    el('columns-count').value = box ? box.getAttribute('data-sidebar') || box.getAttribute('data-columns') || '2' : '2';
    if (!el('columns-count').value) el('columns-count').value = '2';
    el('columns-rule').checked = !!box && box.hasAttribute('data-rule');
    el('columns-scope').textContent = box ? 'Changes the columns the cursor is in.' :
      'Puts the selected paragraphs in columns, or starts columns at the cursor.';
    EditorNotices.openModal('modal-columns');
  }

  function applyColumnsDialog() {
    const choice = el('columns-count').value;
    const options = { gapMm: Number(el('columns-gap').value), rule: el('columns-rule').checked };
    EditorNotices.closeModal('modal-columns');
    const box = inDocument(columnsEditing) ? columnsEditing : null;
    columnsEditing = null;
    if (choice === 'left' || choice === 'right') {
      if (box) Commands.setSidebar(box, choice, options);
      else Commands.insertSidebar(choice, options);
      return;
    }
    const count = Number(choice);
    if (count < 2) {
      if (box) Commands.removeColumns(box);
      return;
    }
    if (box) Commands.setColumns(box, count, options);
    else Commands.insertColumns(count, options);
  }

  // ---- the equation dialog ---------------------------------------------------

  function wireEquationDialog() {
    const preset = el('equation-preset');
    if (preset) {
      Equations.PRESETS.forEach((p) => preset.add(new Option(p.name, p.source)));
      preset.addEventListener('change', () => {
        if (!preset.value) return;
        const tex = el('equation-tex');
        tex.value = preset.value;
        showEquationPreview();
        tex.focus();
      });
    }
    const palette = el('equation-palette');
    if (palette) {
      EQUATION_PIECES.forEach(([name, piece, part]) => {
        const b = document.createElement('button');
        b.type = 'button';
        b.className = 'equation-piece';
        b.title = name;
        b.setAttribute('aria-label', name);
        b.innerHTML = Equations.render(piece, { display: false }).mathml;
        b.addEventListener('click', () => putEquationPiece(piece, part));
        palette.appendChild(b);
      });
    }
    const tex = el('equation-tex');
    if (tex) tex.addEventListener('input', showEquationPreview);
    EditorInsert.insertTabClick('equation-ok', EditorEdit.edit('equation', confirmEquation));
  }

  function openEquation(box) {
    if (!state.ready) return;
    equationEditing = box || null;
    el('equation-heading').textContent = box ? 'Edit equation' : 'Equation';
    el('equation-ok').textContent = box ? 'Save' : 'Insert';
    el('equation-tex').value = box ? box.getAttribute('data-tex') || '' : '';
    el('equation-preset').selectedIndex = 0;
    showEquationPreview();
    EditorNotices.openModal('modal-equation');
    setTimeout(() => el('equation-tex').focus(), 30);
    // Read while the equation is typed; added to the document as it goes in.
    EditorFrame.mathFontFace().catch(() => {});
  }

  // Where a piece's part to fill in lies in it: right after a "{", else after a
  // "[", else its first occurrence.
  function piecePart(piece, part) {
    for (const opener of ['{', '[']) {
      const at = piece.indexOf(opener + part);
      if (at >= 0) return at + 1;
    }
    return piece.indexOf(part);
  }

  // Puts a palette piece in place of the field's selection, a space before it
  // when it would join the text before; selects its part to fill in.
  function putEquationPiece(piece, part) {
    const field = el('equation-tex');
    const before = field.value.slice(0, field.selectionStart);
    const after = field.value.slice(field.selectionEnd);
    const space = /[\p{L}\p{N}})\]]$/u.test(before) ? ' ' : '';
    field.value = before + space + piece + after;
    const start = before.length + space.length;
    field.focus();
    if (part) {
      const at = start + piecePart(piece, part);
      field.setSelectionRange(at, at + part.length);
    } else {
      field.setSelectionRange(start + piece.length, start + piece.length);
    }
    showEquationPreview();
  }

  function showEquationPreview() {
    const tex = el('equation-tex').value.trim();
    const drawn = Equations.render(tex);
    el('equation-preview').innerHTML = tex ? drawn.mathml : '';
    const unknown = el('equation-unknown');
    const names = Array.from(new Set(drawn.unknown));
    unknown.textContent = names.length ? 'Not understood, so shown as typed: ' + names.join(', ') : '';
    unknown.hidden = !names.length;
    el('equation-ok').disabled = !tex;
  }

  function confirmEquation() {
    const tex = el('equation-tex').value.trim();
    EditorNotices.closeModal('modal-equation');
    if (!tex) return;
    EditorFrame.mathFaceNow();
    if (inDocument(equationEditing)) Commands.setEquation(equationEditing, tex);
    else Commands.insertEquation(tex);
    equationEditing = null;
  }

  root.EditorInsertDialogs = { chartPng, drawingPictures, inDocument, openChart, openColumns, openEquation,
    redrawCharts, wireInsertDialogs };
})(typeof window !== 'undefined' ? window : globalThis);
