// Least form of the layout glue (the pagination issue replaces this file):
// one pass draws as many blank pages as the flow needs behind it and sizes the
// frame; text is not yet cut at page ends.

function frameWidth() {
  return state.geom ? state.geom.width : 0;
}

function sectionPrintCss() {
  return '';
}

function repaginate() {
  if (!state.flow || !state.doc) return;
  const started = performance.now();
  const doc = state.doc;
  const G = state.geom || Paginate.geometry(state.manifest && state.manifest.page);
  state.geom = G;
  const chrome = doc.getElementById('ruvivudod-chrome');
  if (chrome) {
    chrome.textContent = chromeCss(G) + '\n.flow{padding-top:' + G.top + 'px}';
    doc.head.appendChild(chrome);
  }
  const room = Math.max(1, G.height - G.top - G.bottom);
  const used = Math.max(0, state.flow.scrollHeight - G.top);
  const pages = Math.max(1, Math.ceil(used / room));
  const layer = doc.getElementById(PAGES_LAYER_ID);
  if (layer) {
    layer.textContent = '';
    for (let i = 0; i < pages; i++) {
      const page = doc.createElement('div');
      page.className = 'ruvivudod-page';
      page.setAttribute('data-orvelpage-generated', 'page');
      page.style.top = i * (G.height + GAP) + 'px';
      layer.appendChild(page);
    }
  }
  state.pages = pages;
  state.documentHeight = pages * G.height + (pages - 1) * GAP;
  const frame = el('doc-frame');
  if (frame) {
    frame.style.width = G.width + 'px';
    frame.style.height = state.documentHeight + 'px';
  }
  const words = (state.flow.textContent.match(/\S+/g) || []).length;
  const status = (id, text) => {
    const node = el(id);
    if (node) node.textContent = text;
  };
  status('status-page', 'Page 1 of ' + pages);
  status('status-words', words.toLocaleString('en-GB') + (words === 1 ? ' word' : ' words'));
  state.lastLayoutMs = performance.now() - started;
  status('status-paginate', state.lastLayoutMs.toFixed(1) + ' ms');
  applyZoom();
}

function scheduleRepaginate() {
  clearTimeout(repagTimer);
  repagTimer = setTimeout(() => {
    repagTimer = null;
    repaginate();
  }, (state.lastLayoutMs || 0) > 150 ? 600 : 90);
}

function startSpelling() {
  applySpelling();
}

function applySpelling() {
  const box = el('spellcheck');
  if (state.flow) state.flow.setAttribute('spellcheck', box && box.checked ? 'true' : 'false');
}

function paginatedDocument() {
  throw new Error('Printing' + NOT_YET);
}

function paginatedDocuments() {
  throw new Error('Printing' + NOT_YET);
}

function pageStartIds() {
  return null;
}

function writePdf() {
  return Promise.reject(new Error('PDF export' + NOT_YET));
}

function writeDocx() {
  return Promise.reject(new Error('Word export' + NOT_YET));
}
