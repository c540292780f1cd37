// DocxParts: the Word parts, drawings and charts a document opened from Word
// keeps in its native package for the next Word save. The files lie under
// "docx-parts/" as assets; one text part, "docx-parts/index.json", names every
// one of them, so the package's open and save (which carry every unclaimed text
// part and the assets such parts name) carry them without knowing them.
// Nothing here reports an error: a malformed entry, a name that breaks its
// pattern or a missing file is left out silently.
(function (root) {
  'use strict';

  const INDEX = 'docx-parts/index.json';
  const FOLDER = 'docx-parts/';
  const SHAPES = FOLDER + 'shapes/';
  const CHARTS = FOLDER + 'charts/';
  const SHAPE_ID = /^[A-Za-z0-9_-]{1,64}$/;
  const MEDIA_NAME = /^[A-Za-z0-9._-]{1,100}$/;
  const UP_STEP = /\\|(^|\/)\.\.(\/|$)/;
  // Only characters legal in a part name, which JSON never escapes, "/" only
  // between steps: the asset path then stands in the index text as it is.
  const PART_NAME = /^[A-Za-z0-9\-._~!$&'()+,;=@]+(?:\/[A-Za-z0-9\-._~!$&'()+,;=@]+)*$/;
  const WALK_DEPTH = 64;
  const Text = root.PageText || require('./text.js');

  function isObject(v) { return v !== null && typeof v === 'object' && !Array.isArray(v); }
  function own(o, k) { return isObject(o) && Object.prototype.hasOwnProperty.call(o, k); }
  function list(v) { return Array.isArray(v) ? v : []; }
  function text(v) { return typeof v === 'string' ? v : ''; }

  function safeName(name) {
    return typeof name === 'string' && name.length >= 1 && name.length <= 299 &&
      name[0] !== '/' && !UP_STEP.test(name) && PART_NAME.test(name);
  }

  // A file name inside a drawing's or chart's folder; "." and ".." name no file.
  function mediaName(name) {
    return typeof name === 'string' && MEDIA_NAME.test(name) && name !== '.' && name !== '..';
  }

  function fromBase64(b64) {
    if (typeof b64 !== 'string' || !/^[A-Za-z0-9+/]*=*$/.test(b64)) return undefined;
    try {
      return new TextDecoder('utf-8', { fatal: true }).decode(Text.toBytes(b64));
    } catch {
      return undefined;
    }
  }

  function dataOf(url) {
    if (typeof url !== 'string') return undefined;
    const comma = url.indexOf(',');
    return comma < 0 ? undefined : url.slice(comma + 1);
  }

  function readIndex(carried) {
    const source = own(carried, INDEX) ? carried[INDEX] : undefined;
    if (typeof source !== 'string') return undefined;
    try {
      const index = JSON.parse(source);
      return isObject(index) ? index : undefined;
    } catch {
      return undefined;
    }
  }

  function indexText(index) { return JSON.stringify(index, null, 2) + '\n'; }

  // The kept drawings (or Word charts) of a model: each (kind, key) pair in
  // turn, over blocks, furniture and sections, depth first, no deeper than 64.
  function shapesOf(model, pairs) {
    const found = [];
    const taken = new Set();
    pairs.forEach((pair) => {
      const kind = pair[0];
      const key = pair[1];
      function walk(v, depth) {
        if (depth > WALK_DEPTH) return;
        if (Array.isArray(v)) {
          v.forEach((item) => walk(item, depth + 1));
          return;
        }
        if (!isObject(v)) return;
        if (v.kind === kind && isObject(v[key])) {
          const s = v[key];
          if (typeof s.id === 'string' && SHAPE_ID.test(s.id) && typeof s.xml === 'string' &&
              s.xml !== '' && !taken.has(s.id)) {
            taken.add(s.id);
            found.push(s);
          }
          return;
        }
        Object.keys(v).forEach((k) => {
          if (k !== 'keptParts' && k !== 'keptRels') walk(v[k], depth + 1);
        });
      }
      ['blocks', 'furniture', 'sections'].forEach((k) => walk(model[k], 1));
    });
    return found;
  }

  function relEntry(r) {
    const e = { id: r.id, type: text(r.type), target: r.target };
    if (r.external === true) e.external = true;
    return e;
  }

  function carryShape(s, folder, assets) {
    const path = folder + s.id + '.xml';
    assets[path] = 'data:application/xml;base64,' + Text.fromText(s.xml);
    const media = list(s.media)
      .filter((m) => isObject(m) && mediaName(m.name) && typeof m.data === 'string')
      .map((m) => {
        const at = folder + s.id + '/' + m.name;
        assets[at] = 'data:application/octet-stream;base64,' + m.data;
        return { name: m.name, path: at, contentType: text(m.contentType) };
      });
    const rels = list(s.rels)
      .filter((r) => isObject(r) && typeof r.id === 'string' && typeof r.target === 'string')
      .map(relEntry);
    return { id: s.id, path: path, rels: rels, media: media };
  }

  function fromModel(model) {
    const none = { carried: {}, carriedAssets: {}, parts: [] };
    if (!isObject(model)) return none;
    const kept = list(model.keptParts)
      .filter((p) => isObject(p) && safeName(p.name) && typeof p.data === 'string');
    // Drawings, and the embedded objects pictures show (kept beside the blocks).
    const drawings = shapesOf(model, [['shape', 'shape']]);
    const drawn = new Set(drawings.map((s) => s.id));
    list(model.keptFragments).forEach((s) => {
      if (!isObject(s) || typeof s.id !== 'string' || !SHAPE_ID.test(s.id) || drawn.has(s.id)) return;
      if (typeof s.xml !== 'string' || s.xml === '') return;
      drawn.add(s.id);
      drawings.push(s);
    });
    const charts = shapesOf(model, [['chart', 'chartPart'], ['image', 'chartPart']]);
    if (!kept.length && !drawings.length && !charts.length) return none;

    const assets = {};
    const fragments = drawings.map((s) => carryShape(s, SHAPES, assets));
    const chartEntries = charts.map((s) => carryShape(s, CHARTS, assets));
    const index = {
      version: 1,
      parts: kept.map((p) => ({
        name: p.name,
        path: FOLDER + p.name,
        contentType: typeof p.contentType === 'string' && p.contentType ? p.contentType : 'application/xml',
      })),
      rels: list(model.keptRels)
        .filter((r) => isObject(r) && typeof r.id === 'string' && typeof r.target === 'string')
        .map((r) => ({ from: r.from, id: r.id, type: r.type, target: r.target })),
    };
    if (fragments.length) index.fragments = fragments;
    if (chartEntries.length) index.charts = chartEntries;
    kept.forEach((p) => { assets[FOLDER + p.name] = 'data:application/octet-stream;base64,' + p.data; });
    const carried = {};
    carried[INDEX] = indexText(index);
    return { carried: carried, carriedAssets: assets, parts: [{ file: INDEX, role: 'docx-parts' }] };
  }

  // A relationship's target as a path in the Word package, from the folder of
  // its source ("word" for the document, the root for the package).
  function resolveTarget(from, target) {
    const steps = target[0] === '/' || from !== 'document' ? [] : ['word'];
    target.split('/').forEach((step) => {
      if (step === '' || step === '.') return;
      if (step === '..') steps.pop();
      else steps.push(step);
    });
    return steps.join('/');
  }

  function assetData(assets, path) {
    return typeof path === 'string' && own(assets, path) ? dataOf(assets[path]) : undefined;
  }

  function shapesFrom(entries, folder, assets) {
    const out = [];
    list(entries).forEach((e) => {
      if (!isObject(e) || typeof e.id !== 'string' || !SHAPE_ID.test(e.id)) return;
      if (e.path !== folder + e.id + '.xml') return;
      const xml = fromBase64(assetData(assets, e.path));
      if (typeof xml !== 'string' || xml === '') return;
      const media = [];
      list(e.media).forEach((m) => {
        if (!isObject(m) || !mediaName(m.name) || m.path !== folder + e.id + '/' + m.name) return;
        const data = assetData(assets, m.path);
        if (data === undefined) return;
        media.push({ name: m.name, contentType: text(m.contentType), data: data });
      });
      const rels = list(e.rels)
        .filter((r) => isObject(r) && typeof r.id === 'string' && typeof r.target === 'string')
        .map((r) => ({ id: r.id, type: text(r.type), target: r.target, external: r.external === true }));
      out.push({ id: e.id, xml: xml, rels: rels, media: media });
    });
    return out;
  }

  function toPayload(carried, carriedAssets) {
    const index = readIndex(carried);
    if (!index) return { keptParts: [], keptRels: [], keptFragments: [], keptCharts: [] };
    const assets = isObject(carriedAssets) ? carriedAssets : {};
    const keptParts = [];
    list(index.parts).forEach((e) => {
      if (!isObject(e) || !safeName(e.name) || typeof e.path !== 'string') return;
      const data = assetData(assets, e.path);
      if (data === undefined) return;
      keptParts.push({
        name: e.name,
        contentType: typeof e.contentType === 'string' ? e.contentType : 'application/xml',
        data: data,
      });
    });
    const names = new Set(keptParts.map((p) => p.name));
    const keptRels = list(index.rels)
      .filter((r) => isObject(r) && (r.from === 'package' || r.from === 'document') &&
        typeof r.id === 'string' && typeof r.target === 'string' &&
        names.has(resolveTarget(r.from, r.target)))
      .map((r) => ({ from: r.from, id: r.id, type: text(r.type), target: r.target }));
    return {
      keptParts: keptParts,
      keptRels: keptRels,
      keptFragments: shapesFrom(index.fragments, SHAPES, assets),
      keptCharts: shapesFrom(index.charts, CHARTS, assets),
    };
  }

  // The drawings and unchanged Word charts a document still shows: in the flow
  // (an element, when given) and in header and footer markup texts.
  function shapeIds(flow, parts) {
    const ids = new Set();
    const texts = Array.isArray(parts) ? parts : isObject(parts) ? Object.values(parts) : [];
    texts.forEach((markup) => {
      if (typeof markup !== 'string') return;
      const attribute = /\bdata-orvelpage-(?:shape|object)="([A-Za-z0-9_-]{1,64})"/g;
      let m;
      while ((m = attribute.exec(markup)) !== null) ids.add(m[1]);
    });
    if (flow && typeof flow.querySelectorAll === 'function') {
      flow.querySelectorAll('.s-shape[data-orvelpage-shape]').forEach((el) => {
        ids.add(el.getAttribute('data-orvelpage-shape'));
      });
      flow.querySelectorAll('.s-chart[data-orvelpage-chart], img[data-orvelpage-chart]').forEach((el) => {
        ids.add(el.getAttribute('data-orvelpage-chart'));
      });
      flow.querySelectorAll('[data-orvelpage-object]').forEach((el) => {
        ids.add(el.getAttribute('data-orvelpage-object'));
      });
    }
    return ids;
  }

  // The carried maps for a native save without the drawings and charts that are
  // no longer shown. The given maps are never changed (the document on screen
  // keeps every drawing for an undo after the save); with nothing to take out
  // they are returned themselves. Kept parts are never pruned.
  function prune(carried, carriedAssets, liveIds) {
    const same = { carried: carried, carriedAssets: carriedAssets };
    const index = readIndex(carried);
    if (!index || (!Array.isArray(index.fragments) && !Array.isArray(index.charts))) return same;
    const live = liveIds instanceof Set ? liveIds : new Set(list(liveIds));
    const drop = new Set();
    const next = Object.assign({}, index);
    let changed = false;
    ['fragments', 'charts'].forEach((key) => {
      if (!Array.isArray(index[key])) return;
      const keep = index[key].filter((e) => isObject(e) && live.has(e.id));
      if (keep.length === index[key].length) return;
      changed = true;
      index[key].forEach((e) => {
        if (keep.indexOf(e) >= 0 || !isObject(e)) return;
        if (typeof e.path === 'string') drop.add(e.path);
        list(e.media).forEach((m) => { if (isObject(m) && typeof m.path === 'string') drop.add(m.path); });
      });
      if (keep.length) next[key] = keep;
      else delete next[key];
    });
    if (!changed) return same;
    const nextCarried = Object.assign({}, carried);
    nextCarried[INDEX] = indexText(next);
    const nextAssets = {};
    Object.keys(isObject(carriedAssets) ? carriedAssets : {}).forEach((k) => {
      if (!drop.has(k)) nextAssets[k] = carriedAssets[k];
    });
    return { carried: nextCarried, carriedAssets: nextAssets };
  }

  const DocxParts = { INDEX: INDEX, fromModel: fromModel, toPayload: toPayload, shapeIds: shapeIds, prune: prune };

  root.DocxParts = DocxParts;
  if (typeof module !== 'undefined' && module.exports) module.exports = DocxParts;
})(typeof window !== 'undefined' ? window : globalThis);
