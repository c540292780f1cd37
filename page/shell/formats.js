/* OrvelFormats: the formats an application edits in, what each can carry, and the
 * markup vocabulary the editor writes.
 *
 * A format's table is data (registered by the application); this module puts
 * controls out of reach where the document's format does not carry a feature,
 * scans a document for what a save would leave out, words the notice, tracks the
 * document's format and routes Save. The pure parts run without a page.
 */
(function (root) {
  'use strict';

  const STATES = ['carried', 'writer-gap', 'format-limit', 'unverified'];
  const COMING_REASON = 'Working in this format comes after Word.';
  const NATIVE_CONTROLS = { BUTTON: 1, INPUT: 1, SELECT: 1, TEXTAREA: 1, OPTION: 1, FIELDSET: 1 };
  const GAP_WORDS = /(^|[^A-Za-z'])(cannot|can't|does not support|unsupported|not supported)(?![A-Za-z'])/i;

  const registry = new Map();
  let defaultBlocked = null;
  let prompt = null;
  let directChange = false;

  function blankText(v) {
    return typeof v !== 'string' || v.trim() === '';
  }

  // ---- registration --------------------------------------------------------------

  function validateTable(table) {
    const problems = [];
    if (!table || !Array.isArray(table.features)) return ['no features list'];
    const seen = new Set();
    table.features.forEach((row) => {
      if (!row || !row.id || !row.label) { problems.push('a feature has no id or label'); return; }
      if (seen.has(row.id)) problems.push(row.id + ' appears twice');
      seen.add(row.id);
      if (STATES.indexOf(row.state) < 0) { problems.push(row.id + ' has state ' + JSON.stringify(row.state)); return; }
      if (row.state === 'carried') return;
      const findable = !!row.detect || !blankText(row.undetectable);
      if (row.state === 'unverified') {
        if (blankText(row.note)) problems.push(row.id + ' is unverified and says what is not known (note)');
        if (!findable) problems.push(row.id + ' is unverified and says neither how a document using it is found (detect) nor why it cannot be (undetectable)');
        return;
      }
      if (blankText(row.reason)) problems.push(row.id + ' is not carried and gives no reason');
      if (!findable) problems.push(row.id + ' is not carried and says neither how a document using it is found (detect) nor why it cannot be (undetectable)');
      if (row.state === 'writer-gap' && typeof row.reason === 'string' && GAP_WORDS.test(row.reason)) {
        problems.push(row.id + ' is a writer gap and its reason says the format cannot hold it');
      }
      if (row.state === 'format-limit') {
        if (blankText(row.spec)) problems.push(row.id + ' is a format limit with no spec citation');
        if (blankText(row.negativeControl)) problems.push(row.id + ' is a format limit with no negative control');
      }
    });
    return problems;
  }

  function lowerSet(list) {
    const s = new Set();
    (list || []).forEach((x) => { s.add(String(x).toLowerCase()); });
    return s;
  }

  function register(app, spec) {
    const formats = spec && spec.formats;
    if (!Array.isArray(formats) || !formats.length) {
      throw new Error('register(app, { formats: [...] }) needs at least the suite\'s own format');
    }
    if (!formats[0] || !formats[0].own) throw new Error('the first format of ' + app + ' must be the suite\'s own');
    const ids = new Set();
    const stored = formats.map((f) => {
      if (!f || !f.id || !f.label || !f.ext) throw new Error('a format needs id, label and ext');
      if (ids.has(f.id)) throw new Error('format ' + f.id + ' is registered twice for ' + app);
      ids.add(f.id);
      if (f.capabilities) {
        const problems = validateTable(f.capabilities);
        if (problems.length) throw new Error('capabilities of ' + app + '/' + f.id + ': ' + problems.join('; '));
      }
      const rec = {};
      Object.keys(f).forEach((k) => { rec[k] = f[k]; });
      rec.short = f.short || f.label;
      rec.description = f.description || '';
      rec.own = !!f.own;
      rec.reason = f.reason || COMING_REASON;
      return rec;
    });
    let known = null;
    if (spec.known) {
      const k = spec.known;
      known = {
        tags: lowerSet(k.tags),
        classes: new Set(k.classes || []),
        attrs: lowerSet(k.attrs),
        attrPrefixes: (k.attrPrefixes || []).slice(),
        styleProps: new Set(k.styleProps || []),
        ignoreInside: (k.ignoreInside || []).join(', ')
      };
    }
    registry.set(app, { formats: stored, known: known, accounted: null });
  }

  function entry(app) { return registry.get(app) || null; }
  function formatsFor(app) { const e = entry(app); return e ? e.formats.slice() : []; }
  function formatInfo(app, id) {
    const e = entry(app);
    if (!e) return null;
    for (let i = 0; i < e.formats.length; i++) if (e.formats[i].id === id) return e.formats[i];
    return null;
  }
  function ownFormat(app) { const e = entry(app); return e ? e.formats[0] : null; }
  function usable(f) { return !f.status || f.status === 'ready'; }

  function fromPath(app, path) {
    const m = /\.([A-Za-z0-9]+)$/.exec(String(path || ''));
    if (!m) return null;
    const ext = m[1].toLowerCase();
    const list = formatsFor(app);
    for (let i = 0; i < list.length; i++) if (String(list[i].ext).toLowerCase() === ext) return list[i].id;
    return null;
  }

  function label(app, id) {
    const f = formatInfo(app, id);
    return f ? f.label + ' (.' + f.ext + ')' : String(id);
  }

  // ---- states and reasons ------------------------------------------------------------

  function rowOf(f, featureId) {
    const rows = f.capabilities.features;
    for (let i = 0; i < rows.length; i++) if (rows[i].id === featureId) return rows[i];
    return null;
  }

  function state(app, formatId, featureId) {
    const f = formatInfo(app, formatId);
    if (!f || f.own || !f.capabilities || !Array.isArray(f.capabilities.features)) return 'carried';
    const row = rowOf(f, featureId);
    return row ? row.state : 'unknown';
  }

  function blockedReason(app, formatId, featureId) {
    const s = state(app, formatId, featureId);
    if (s === 'carried' || s === 'unverified') return false;
    if (s === 'unknown') return 'This control is not in the ' + label(app, formatId) + ' feature list yet.';
    return rowOf(formatInfo(app, formatId), featureId).reason;
  }

  function unknownFeatures(app, formatId, ids) {
    return (ids || []).filter((id) => { return state(app, formatId, id) === 'unknown'; });
  }

  function onBlocked(fn) { defaultBlocked = typeof fn === 'function' ? fn : null; }

  function allow(app, formatId, featureId, handler) {
    const reason = blockedReason(app, formatId, featureId);
    if (reason === false) return true;
    const h = typeof handler === 'function' ? handler : defaultBlocked;
    if (h) h(reason, featureId);
    return false;
  }

  // ---- controls out of reach ----------------------------------------------------------

  function isNative(node) { return !!NATIVE_CONTROLS[String(node.tagName || '').toUpperCase()]; }

  function reasonSpan(scope, reason) {
    const doc = scope.ownerDocument || scope;
    const holder = scope.body || (scope.nodeType === 9 ? scope.documentElement : scope);
    const book = scope.__orvelReasons || (scope.__orvelReasons = new Map());
    let span = book.get(reason);
    if (span && span.isConnected) return span;
    span = doc.createElement('span');
    span.id = 'ov-format-reason-' + book.size;
    span.className = 'ov-visually-hidden';
    span.textContent = reason;
    holder.appendChild(span);
    book.set(reason, span);
    return span;
  }

  function restore(node) {
    const d = node.dataset;
    if (d.formatBlocked !== '1') return;
    if (d.formatHadTitle === '1') node.setAttribute('title', d.formatTitle || ''); else node.removeAttribute('title');
    node.removeAttribute('aria-disabled');
    if (d.formatHadDescribed === '1') node.setAttribute('aria-describedby', d.formatDescribed || '');
    else node.removeAttribute('aria-describedby');
    node.classList.remove('ov-format-blocked');
    if (isNative(node)) node.disabled = d.formatWasDisabled === '1';
    ['formatBlocked', 'formatReason', 'formatTitle', 'formatHadTitle', 'formatDescribed', 'formatHadDescribed', 'formatWasDisabled']
      .forEach((k) => { delete d[k]; });
  }

  function block(scope, node, reason) {
    const d = node.dataset;
    d.formatBlocked = '1';
    d.formatReason = reason;
    d.formatHadTitle = node.hasAttribute('title') ? '1' : '0';
    d.formatTitle = node.getAttribute('title') || '';
    d.formatHadDescribed = node.hasAttribute('aria-describedby') ? '1' : '0';
    d.formatDescribed = node.getAttribute('aria-describedby') || '';
    node.setAttribute('title', reason);
    node.setAttribute('aria-disabled', 'true');
    node.setAttribute('aria-describedby', reasonSpan(scope, reason).id);
    node.classList.add('ov-format-blocked');
    if (isNative(node)) {
      d.formatWasDisabled = node.disabled ? '1' : '0';
      node.disabled = true;
    }
  }

  function step(scope, node, app, formatId, unknown) {
    restore(node);
    const id = node.getAttribute('data-feature');
    if (state(app, formatId, id) === 'unknown') unknown.push(id);
    const reason = blockedReason(app, formatId, id);
    if (reason !== false) { block(scope, node, reason); return 1; }
    return 0;
  }

  function blockedAncestor(scope, target) {
    let node = target && target.nodeType === 1 ? target : target && target.parentElement;
    while (node && node !== scope) {
      if (node.dataset && node.dataset.formatBlocked === '1') return node;
      node = node.parentElement;
    }
    return null;
  }

  function installGuard(scope, options) {
    let holder = scope.__orvelGuard;
    if (holder) { if (options && options.onBlocked) holder.handler = options.onBlocked; return; }
    holder = scope.__orvelGuard = { handler: options && options.onBlocked };
    function stop(ev) {
      const hit = blockedAncestor(scope, ev.target);
      if (!hit) return;
      if (ev.type === 'keydown' && ev.key !== 'Enter' && ev.key !== ' ') return;
      ev.preventDefault();
      ev.stopPropagation();
      if (ev.stopImmediatePropagation) ev.stopImmediatePropagation();
      if (ev.type === 'click') {
        const h = holder.handler || defaultBlocked;
        if (h) h(hit.dataset.formatReason, hit.getAttribute('data-feature'));
      }
    }
    scope.addEventListener('click', stop, true);
    scope.addEventListener('keydown', stop, true);
    // Code that enables controls as the selection moves must not re-enable a blocked one.
    const View = (scope.ownerDocument || scope).defaultView;
    if (View && View.MutationObserver) {
      const mo = new View.MutationObserver((records) => {
        records.forEach((r) => {
          const n = r.target;
          if (n.dataset && n.dataset.formatBlocked === '1' && isNative(n) && !n.disabled) {
            n.dataset.formatWasDisabled = '0';
            n.disabled = true;
          }
        });
      });
      mo.observe(scope.nodeType === 9 ? scope.documentElement : scope, { attributes: true, attributeFilter: ['disabled'], subtree: true });
      holder.observer = mo;
    }
  }

  function apply(scope, app, formatId, options) {
    installGuard(scope, options);
    const unknown = [];
    let blocked = 0;
    const nodes = scope.querySelectorAll('[data-feature]');
    for (let i = 0; i < nodes.length; i++) blocked += step(scope, nodes[i], app, formatId, unknown);
    return { blocked: blocked, unknown: unknown };
  }

  function watch(scope, app, formatOf, options) {
    installGuard(scope, options);
    const View = (scope.ownerDocument || scope).defaultView;
    if (!View || !View.MutationObserver) return function () {};
    const mo = new View.MutationObserver((records) => {
      let fmt = null;
      records.forEach((r) => {
        for (let i = 0; i < r.addedNodes.length; i++) {
          const n = r.addedNodes[i];
          if (n.nodeType !== 1) continue;
          if (fmt === null) fmt = formatOf();
          const list = [];
          if (n.hasAttribute('data-feature')) list.push(n);
          const inner = n.querySelectorAll('[data-feature]');
          for (let k = 0; k < inner.length; k++) list.push(inner[k]);
          list.forEach((node) => { step(scope, node, app, fmt, []); });
        }
      });
    });
    mo.observe(scope.nodeType === 9 ? scope.documentElement : scope, { childList: true, subtree: true });
    return function () { mo.disconnect(); };
  }

  // ---- vocabulary -----------------------------------------------------------------------

  function vocabulary(app) {
    const e = entry(app);
    if (!e || !e.known) return null;
    if (e.accounted) return e.accounted;
    const k = e.known;
    const v = {
      tags: new Set(k.tags),
      classes: new Set(k.classes),
      attrs: new Set(k.attrs),
      attrPrefixes: k.attrPrefixes.slice(),
      styleProps: new Set(k.styleProps),
      stylePrefixes: [],
      ignoreInside: k.ignoreInside
    };
    e.formats.forEach((f) => {
      if (!f.capabilities || !Array.isArray(f.capabilities.features)) return;
      f.capabilities.features.forEach((row) => {
        if (row.state === 'carried' || typeof row.detect !== 'string' || row.detect.indexOf('fact:') === 0) return;
        const d = row.detect;
        let m;
        const cre = /\.(-?[A-Za-z_][\w-]*)/g;
        while ((m = cre.exec(d))) v.classes.add(m[1]);
        const sre = /\[style\*="([^"]*)"\]/g;
        while ((m = sre.exec(d))) {
          const p = m[1].toLowerCase();
          if (p.charAt(p.length - 1) === ':') v.styleProps.add(p.slice(0, -1));
          else v.stylePrefixes.push(p);
        }
        const are = /\[(data-[\w-]+)/g;
        while ((m = are.exec(d))) v.attrs.add(m[1].toLowerCase());
      });
    });
    e.accounted = v;
    return v;
  }

  // ---- the scan ------------------------------------------------------------------------------

  function scopesOf(scope) { return Array.isArray(scope) ? scope.filter(Boolean) : (scope ? [scope] : []); }

  function countMatches(scope, selector) {
    let n = 0;
    scopesOf(scope).forEach((root) => {
      try { n += root.querySelectorAll(selector).length; } catch { /* a selector the engine cannot read finds nothing */ }
    });
    return n;
  }

  function scan(scope, app, formatId, facts, wanted) {
    const f = formatInfo(app, formatId);
    if (!f || f.own || !f.capabilities || !Array.isArray(f.capabilities.features)) return [];
    const out = [];
    f.capabilities.features.forEach((row) => {
      if (wanted.indexOf(row.state) < 0 || !row.detect) return;
      let count;
      if (row.detect.indexOf('fact:') === 0) {
        const v = facts ? facts[row.detect.slice(5)] : undefined;
        count = typeof v === 'number' && isFinite(v) ? v : 0;
      } else {
        count = countMatches(scope, row.detect);
      }
      if (count > 0) out.push({ id: row.id, label: row.label, state: row.state, reason: row.reason, count: count });
    });
    return out;
  }

  function findInDocument(scope, app, formatId, facts) { return scan(scope, app, formatId, facts, ['writer-gap', 'format-limit']); }
  function notChecked(scope, app, formatId, facts) { return scan(scope, app, formatId, facts, ['unverified']); }

  function tally(map, item) { map.set(item, (map.get(item) || 0) + 1); }

  function summary(map) {
    const list = [];
    map.forEach((count, item) => { list.push({ item: item, count: count }); });
    list.sort((a, b) => { return b.count - a.count || (a.item < b.item ? -1 : a.item > b.item ? 1 : 0); });
    return list;
  }

  function styleDeclarations(text) {
    const out = [];
    String(text || '').split(';').forEach((piece) => {
      const c = piece.indexOf(':');
      if (c <= 0) return;
      const prop = piece.slice(0, c).trim().toLowerCase();
      if (prop) out.push(prop);
    });
    return out;
  }

  function otherContent(scope, app) {
    const v = vocabulary(app);
    const found = new Map();
    if (!v) return [];
    scopesOf(scope).forEach((root) => {
      const all = root.querySelectorAll('*');
      for (let i = 0; i < all.length; i++) {
        const node = all[i];
        if (v.ignoreInside && node.closest && node.closest(v.ignoreInside)) continue;
        const tag = String(node.localName || node.tagName || '').toLowerCase();
        if (!v.tags.has(tag)) { tally(found, '<' + tag + '>'); continue; }
        for (let a = 0; a < node.attributes.length; a++) {
          const attr = node.attributes[a];
          const name = attr.name.toLowerCase();
          if (name === 'class') {
            String(attr.value).split(/\s+/).forEach((c) => {
              if (c && !v.classes.has(c)) tally(found, '<' + tag + '> class ' + c);
            });
          } else if (name === 'style') {
            styleDeclarations(attr.value).forEach((p) => {
              if (v.styleProps.has(p) || v.styleProps.has(p + '@' + tag) || p.indexOf('--') === 0) return;
              for (let s = 0; s < v.stylePrefixes.length; s++) if (p.indexOf(v.stylePrefixes[s]) === 0) return;
              tally(found, 'style ' + p);
            });
          } else if (!v.attrs.has(name) && !v.attrPrefixes.some((p) => { return name.indexOf(p) === 0; })) {
            tally(found, 'attribute ' + name);
          }
        }
      }
    });
    return summary(found);
  }

  // ---- sentences --------------------------------------------------------------------------------

  function counted(text, count) { return count > 1 ? text + ' (' + count + ')' : text; }

  function lossSentences(losses) {
    return (losses || []).map((l) => {
      const reason = String(l.reason || '').replace(/\.\s*$/, '');
      return counted(l.label, l.count) + ': ' + reason + ', so it would be left out.';
    });
  }

  function notCheckedSentence(list) {
    if (!list || !list.length) return '';
    return 'RuvivUdod has not checked what Word keeps of: ' +
      list.map((r) => { return counted(String(r.label).toLowerCase(), r.count); }).join(', ') + '.';
  }

  function otherSentence(list) {
    if (!list || !list.length) return '';
    let items = list.slice(0, 8).map((r) => { return counted(r.item, r.count); }).join(', ');
    if (list.length > 8) items += ', and ' + (list.length - 8) + ' more';
    return 'This document has formatting RuvivUdod does not make, from a paste, an import or a template: ' + items +
      '. Word may show those parts differently, so look them over in Word after saving.';
  }

  function leftOutSentences(pictures) {
    const list = pictures || [];
    const out = list.slice(0, 5).map((p) => {
      return 'Picture ' + p.number + (p.description ? ' (' + p.description + ')' : '') +
        ' will not be in the Word file: ' + p.what + (p.detail ? ' (' + p.detail + ')' : '') + '. It is ' + p.where + '.';
    });
    if (list.length > 5) out.push((list.length - 5) + ' more pictures will not be in the Word file either.');
    return out;
  }

  // ---- the loss notice ------------------------------------------------------------------------------

  function setPrompt(fn) { prompt = typeof fn === 'function' ? fn : null; }

  function lossTitle(request) {
    const r = request || {};
    if (r.intent === 'save') return 'Before this replaces the ' + (r.fileLabel || 'file');
    return 'Before the format changes';
  }

  function confirmLoss(request) {
    const r = request || {};
    const losses = r.losses || [];
    if (!losses.length) return Promise.resolve('go');
    if (prompt) return Promise.resolve(prompt(r));
    if (typeof document === 'undefined') return Promise.resolve('cancel');
    const save = r.intent === 'save';
    const sentences = Array.isArray(r.sentences) ? r.sentences : lossSentences(losses);
    const intro = save
      ? 'Saving writes this document over the file, and the file as it is now is replaced. About what goes in:'
      : 'Saved as ' + (r.targetLabel || 'the new format') + ', about what goes in:';
    const ul = document.createElement('ul');
    sentences.forEach((s) => { const li = document.createElement('li'); li.textContent = s; ul.appendChild(li); });
    const buttons = [];
    if (r.offerCopy) buttons.push(['Save as another file', 'copy', 'ov-close-guard-discard']);
    buttons.push([save ? 'Save over it' : 'Continue', 'go', 'ov-close-guard-save']);
    buttons.push(['Cancel', 'cancel', 'ov-close-guard-cancel']);
    return (root.OrvelCloseGuard || require('./close-guard.js')).question({
      title: lossTitle(r),
      titleId: 'ov-format-loss-title',
      className: 'ov-format-loss',
      body: [intro, ul],
      buttons,
      cancel: 'cancel',
    });
  }

  // ---- the tracker -----------------------------------------------------------------------------------

  function allowDirectChange(on) { directChange = !!on; }

  function need(app, id) {
    if (!formatInfo(app, id)) throw new Error('unknown format ' + id + ' for ' + app);
  }

  function track(app, formatId, options) {
    need(app, formatId);
    let current = formatId;
    let edited = false;
    const listeners = [];
    if (options && typeof options.onChange === 'function') listeners.push(options.onChange);
    function tell(next, prev, how) {
      listeners.slice().forEach((fn) => { fn(next, prev, how); });
    }
    return {
      get: function () { return current; },
      edited: function () { return edited; },
      markEdited: function () { edited = true; },
      subscribe: function (fn) {
        listeners.push(fn);
        return function () { const i = listeners.indexOf(fn); if (i >= 0) listeners.splice(i, 1); };
      },
      reset: function (id) {
        need(app, id);
        edited = false;
        if (id === current) return;
        const prev = current;
        current = id;
        tell(id, prev, 'reset');
      },
      set: function (id) {
        need(app, id);
        if (edited) throw new Error('the format is set before the first edit; use convert() after it');
        if (id === current) return;
        const prev = current;
        current = id;
        tell(id, prev, 'set');
      },
      convert: function (id, via) {
        need(app, id);
        if (via !== 'save-as' && !directChange) throw new Error('a format change on a document with content goes through Save as');
        if (id === current) return;
        const prev = current;
        current = id;
        tell(id, prev, via || 'direct');
      }
    };
  }

  function routeSave(request) {
    const r = request || {};
    need(r.app, r.format);
    const exts = [formatInfo(r.app, r.format).ext];
    formatsFor(r.app).forEach((f) => {
      if (f.id !== r.format && usable(f)) exts.push(f.ext);
    });
    if (r.saveAs || !r.path) return { action: 'pick', format: r.format, extensions: exts };
    return { action: 'write', path: r.path, format: r.format };
  }

  // ---- picker and label ------------------------------------------------------------------------------

  function mountPicker(container, options) {
    const o = options || {};
    const doc = container.ownerDocument;
    const list = formatsFor(o.app);
    const own = ownFormat(o.app);
    let selected = o.selected || (own && own.id);
    container.textContent = '';
    container.classList.add('ov-format-picker');
    container.setAttribute('role', 'radiogroup');
    container.setAttribute('aria-label', 'Document format');
    const cards = [];
    function mark() {
      cards.forEach((c) => {
        const on = c.dataset.format === selected;
        c.setAttribute('aria-checked', on ? 'true' : 'false');
        c.classList.toggle('selected', on);
      });
    }
    list.forEach((f) => {
      const b = doc.createElement('button');
      b.type = 'button';
      b.className = 'ov-format-card';
      b.dataset.format = f.id;
      b.setAttribute('role', 'radio');
      const strong = doc.createElement('strong');
      strong.textContent = f.label;
      const small = doc.createElement('small');
      small.textContent = '.' + f.ext;
      const p = doc.createElement('span');
      p.className = 'ov-format-desc';
      if (usable(f)) {
        p.textContent = f.description;
        b.addEventListener('click', () => {
          selected = f.id;
          mark();
          if (typeof o.onChoose === 'function') o.onChoose(f.id);
        });
      } else {
        p.textContent = f.reason || COMING_REASON;
        b.title = f.reason || COMING_REASON;
        b.disabled = true;
      }
      b.appendChild(strong);
      b.appendChild(small);
      b.appendChild(p);
      container.appendChild(b);
      cards.push(b);
    });
    mark();
    return {
      select: function (id) { selected = id; mark(); },
      selected: function () { return selected; }
    };
  }

  function bindLabel(element, app, tracker) {
    function show() { element.textContent = label(app, tracker.get()); }
    show();
    return tracker.subscribe(show);
  }

  const OrvelFormats = {
    register: register,
    formatsFor: formatsFor,
    formatInfo: formatInfo,
    ownFormat: ownFormat,
    fromPath: fromPath,
    label: label,
    validateTable: validateTable,
    state: state,
    blockedReason: blockedReason,
    unknownFeatures: unknownFeatures,
    allow: allow,
    onBlocked: onBlocked,
    apply: apply,
    watch: watch,
    vocabulary: vocabulary,
    findInDocument: findInDocument,
    notChecked: notChecked,
    otherContent: otherContent,
    lossSentences: lossSentences,
    notCheckedSentence: notCheckedSentence,
    otherSentence: otherSentence,
    leftOutSentences: leftOutSentences,
    confirmLoss: confirmLoss,
    lossTitle: lossTitle,
    setPrompt: setPrompt,
    track: track,
    allowDirectChange: allowDirectChange,
    routeSave: routeSave,
    mountPicker: mountPicker,
    bindLabel: bindLabel,
    STATES: STATES,
    COMING_REASON: COMING_REASON
  };

  root.OrvelFormats = OrvelFormats;
  if (typeof module !== 'undefined' && module.exports) module.exports = OrvelFormats;
})(typeof window !== 'undefined' ? window : globalThis);
