// PageControls: Word's content controls and legacy form fields where they stand in the
// page. Check boxes turn over, drop-downs and combo boxes offer their items, dates ask
// for a date; a change rewrites only the state kept in the properties text
// (data-orvelpage-sdt-pr) or the form data (data-orvelpage-field-form), byte for byte
// elsewhere. Also the typing rules of a locked form: only fields that take text change,
// and Tab goes from field to field.
//
// Two layers: pure functions on the properties text, and functions on the document.
(function (root) {
  'use strict';

  const SDT = 'data-orvelpage-sdt-pr';
  const FORM = 'data-orvelpage-field-form';
  const CODE = 'data-orvelpage-field-code';
  const POPUP = 'ruvivudod-control-popup';
  const MONTHS = ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August',
    'September', 'October', 'November', 'December'];
  const DAYS = ['Sunday', 'Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday'];
  const DEFAULT_DATE = 'd/MM/yyyy';
  const BOX_ON = '\u2612';
  const BOX_OFF = '\u2610';
  const MAX_ITEMS = 500;
  const MAX_ENTRIES = 25;

  // ---- tags in the properties text ------------------------------------------------------

  function isNameEnd(ch) { return ch === undefined || ch === '' || /[\s/>]/.test(ch); }

  // The first start or empty tag named `name` at or after `from`: { start, end, attrs,
  // empty } with `end` just past its ">", or null.
  function findTag(text, name, from) {
    const open = '<' + name;
    let i = from || 0;
    for (;;) {
      i = text.indexOf(open, i);
      if (i < 0) return null;
      if (!isNameEnd(text.charAt(i + open.length))) { i += open.length; continue; }
      const close = text.indexOf('>', i + open.length);
      if (close < 0) return null;
      const attrs = text.slice(i + open.length, close);
      const empty = /\/\s*$/.test(attrs);
      return { start: i, end: close + 1, attrs: attrs, empty: empty };
    }
  }

  function eachTag(text, name, fn) {
    let at = 0;
    let tag;
    while ((tag = findTag(text, name, at))) {
      fn(tag);
      at = tag.end;
    }
  }

  function unescapeValue(v) {
    return v.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"')
      .replace(/&apos;/g, "'").replace(/&amp;/g, '&');
  }

  function attrMatch(attrs, name) {
    const re = new RegExp('(^|\\s)' + name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&') + '="([^"]*)"');
    return re.exec(attrs);
  }

  // The unescaped value of attribute `name` in a tag's attribute text, or undefined.
  function attrOf(attrs, name) {
    const m = attrMatch(attrs, name);
    return m ? unescapeValue(m[2]) : undefined;
  }

  // The attribute text with `name` set to `value` (in place, or appended before any
  // empty-element slash).
  function withAttr(attrs, name, value) {
    const m = attrMatch(attrs, name);
    const quoted = name + '="' + PageText.escapeHtml(value) + '"';
    if (m) {
      const at = m.index + m[1].length;
      return attrs.slice(0, at) + quoted + attrs.slice(at + m[0].length - m[1].length);
    }
    const slash = /\s*\/\s*$/.exec(attrs);
    if (slash) return attrs.slice(0, slash.index) + ' ' + quoted + attrs.slice(slash.index);
    return attrs + ' ' + quoted;
  }

  function tagValue(text, tagName, attr) {
    const t = text ? findTag(text, tagName, 0) : null;
    return t ? attrOf(t.attrs, attr) : undefined;
  }

  // ---- content controls ---------------------------------------------------------------------

  function kind(pr) {
    if (!pr) return 'other';
    if (findTag(pr, 'w14:checkbox')) return 'checkbox';
    if (findTag(pr, 'w:dropDownList')) return 'dropdown';
    if (findTag(pr, 'w:comboBox')) return 'combo';
    if (findTag(pr, 'w:date')) return 'date';
    return 'other';
  }

  function takesTyping(k) {
    const which = typeof k === 'string' && k.indexOf('<') >= 0 ? kind(k) : k;
    return which === 'other' || which === 'combo';
  }

  function isChecked(pr) {
    const v = tagValue(pr, 'w14:checked', 'w14:val');
    return v === '1' || v === 'true' || v === 'on';
  }

  function glyph(pr, on) {
    const v = tagValue(pr || '', on ? 'w14:checkedState' : 'w14:uncheckedState', 'w14:val');
    if (v !== undefined && /^[0-9A-Fa-f]{1,6}$/.test(v)) {
      const cp = parseInt(v, 16);
      if (cp <= 0x10ffff) {
        try { return String.fromCodePoint(cp); } catch { /* fall through */ }
      }
    }
    return on ? BOX_ON : BOX_OFF;
  }

  function setChecked(pr, on) {
    const val = on ? '1' : '0';
    const t = findTag(pr, 'w14:checked', 0);
    if (t) {
      const inner = pr.slice(t.start + '<w14:checked'.length, t.end - 1);
      return pr.slice(0, t.start) + '<w14:checked' + withAttr(inner, 'w14:val', val) + '>' + pr.slice(t.end);
    }
    const box = findTag(pr, 'w14:checkbox', 0);
    if (!box) return pr;
    const child = '<w14:checked w14:val="' + val + '"/>';
    if (box.empty) {
      const attrs = box.attrs.replace(/\s*\/\s*$/, '');
      return pr.slice(0, box.start) + '<w14:checkbox' + attrs + '>' + child + '</w14:checkbox>' + pr.slice(box.end);
    }
    return pr.slice(0, box.end) + child + pr.slice(box.end);
  }

  function items(pr) {
    const out = [];
    eachTag(pr || '', 'w:listItem', (t) => {
      let value = attrOf(t.attrs, 'w:value');
      if (value === '') return; // the placeholder entry that invites a choice
      if (value === undefined) value = '';
      const display = attrOf(t.attrs, 'w:displayText');
      const text = display ? display : value;
      if (!text) return;
      out.push({ text: text, value: value });
    });
    return out.slice(0, MAX_ITEMS);
  }

  function clearPlaceholder(pr) {
    let out = pr;
    let t = findTag(out, 'w:showingPlcHdr', 0);
    while (t && !t.empty) t = findTag(out, 'w:showingPlcHdr', t.end);
    if (t) out = out.slice(0, t.start) + out.slice(t.end);
    let at = 0;
    while ((t = findTag(out, 'w:showingPlcHdr', at))) {
      if (!t.empty && out.slice(t.end, t.end + 18) === '</w:showingPlcHdr>') {
        return out.slice(0, t.start) + out.slice(t.end + 18);
      }
      at = t.end;
    }
    return out;
  }

  function validDate(iso) {
    const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(String(iso || ''));
    if (!m) return null;
    const y = +m[1], mo = +m[2], d = +m[3];
    if (y < 100 || mo < 1 || mo > 12 || d < 1) return null;
    const days = [31, (y % 4 === 0 && y % 100 !== 0) || y % 400 === 0 ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];
    if (d > days[mo - 1]) return null;
    return { y: y, m: mo, d: d };
  }

  function dateOf(pr) {
    const v = tagValue(pr || '', 'w:date', 'w:fullDate');
    const m = v ? /^\d{4}-\d{2}-\d{2}/.exec(v) : null;
    return m ? m[0] : '';
  }

  function dateFormat(pr) {
    const v = tagValue(pr || '', 'w:dateFormat', 'w:val');
    return v ? v : DEFAULT_DATE;
  }

  function setDate(pr, iso) {
    if (!validDate(iso)) return undefined;
    const t = findTag(pr, 'w:date', 0);
    if (!t) return undefined;
    const inner = pr.slice(t.start + '<w:date'.length, t.end - 1);
    return pr.slice(0, t.start) + '<w:date' + withAttr(inner, 'w:fullDate', iso + 'T00:00:00Z') + '>' + pr.slice(t.end);
  }

  function usableLang(tag) {
    if (!tag) return false;
    const t = String(tag).trim();
    if (!/^[A-Za-z]{2,3}(-[A-Za-z0-9]{2,8}){0,3}$/.test(t)) return false;
    try {
      if (typeof Intl === 'undefined' || !Intl.DateTimeFormat) return false;
      new Intl.DateTimeFormat(t);
      return Intl.DateTimeFormat.supportedLocalesOf([t]).length > 0;
    } catch {
      return false;
    }
  }

  function langOf(pr, fallback) {
    const lid = tagValue(pr || '', 'w:lid', 'w:val');
    if (usableLang(lid)) return lid.trim();
    if (usableLang(fallback)) return String(fallback).trim();
    return 'en';
  }

  function isEnglish(lang) { return /^en(-|$)/i.test(String(lang || '')); }

  function localName(which, index, long, lang) {
    const english = which === 'month' ? MONTHS[index] : DAYS[index];
    const fallback = long ? english : english.slice(0, 3);
    if (!lang || (long && isEnglish(lang))) return fallback;
    try {
      const date = which === 'month' ? new Date(Date.UTC(2026, index, 15)) : new Date(Date.UTC(2026, 0, 4 + index));
      const opts = { timeZone: 'UTC' };
      opts[which === 'month' ? 'month' : 'weekday'] = long ? 'long' : 'short';
      const name = new Intl.DateTimeFormat(lang, opts).format(date);
      return name || fallback;
    } catch {
      return fallback;
    }
  }

  function pad2(n) { return (n < 10 ? '0' : '') + n; }

  function formatDate(iso, pattern, lang) {
    const d = validDate(iso);
    if (!d) return '';
    const p = pattern || DEFAULT_DATE;
    let out = '';
    let i = 0;
    while (i < p.length) {
      const ch = p.charAt(i);
      if (ch === "'") {
        let end = p.indexOf("'", i + 1);
        if (end < 0) end = p.length;
        out += p.slice(i + 1, end);
        i = end + 1;
        continue;
      }
      let n = 1;
      while (p.charAt(i + n) === ch) n++;
      i += n;
      if (ch === 'y') out += n <= 2 ? pad2(d.y % 100) : String(d.y);
      else if (ch === 'M') {
        out += n === 1 ? String(d.m) : n === 2 ? pad2(d.m) : localName('month', d.m - 1, n >= 4, lang);
      } else if (ch === 'd') {
        const weekday = new Date(Date.UTC(d.y, d.m - 1, d.d)).getUTCDay();
        out += n === 1 ? String(d.d) : n === 2 ? pad2(d.d) : localName('day', weekday, n >= 4, lang);
      } else out += ch.repeat(n);
    }
    return out;
  }

  // ---- legacy form fields ------------------------------------------------------------------

  function formKind(code) {
    const word = String(code || '').trim().split(/\s+/)[0].toUpperCase();
    if (word === 'FORMCHECKBOX') return 'formcheck';
    if (word === 'FORMDROPDOWN') return 'formdrop';
    if (word === 'FORMTEXT') return 'formtext';
    return 'other';
  }

  function setting(ff, name) {
    const t = findTag(ff || '', name, 0);
    if (!t) return undefined;
    const v = attrOf(t.attrs, 'w:val');
    return v === undefined ? '' : v;
  }

  function onValue(v) { return !(v === '0' || v === 'false' || v === 'off'); }

  function formChecked(ff) {
    let v = setting(ff, 'w:checked');
    if (v === undefined) v = setting(ff, 'w:default');
    if (v === undefined) return false;
    return v === '' ? true : onValue(v);
  }

  function firstEmpty(text, name) {
    let t = findTag(text, name, 0);
    while (t && !t.empty) t = findTag(text, name, t.end);
    return t;
  }

  function setFormChecked(ff, on) {
    const mark = '<w:checked w:val="' + (on ? 1 : 0) + '"/>';
    let out = ff;
    if (findTag(out, 'w:checked', 0)) {
      const t = firstEmpty(out, 'w:checked');
      if (t) out = out.slice(0, t.start) + mark + out.slice(t.end);
      let at = 0;
      let s;
      while ((s = findTag(out, 'w:checked', at))) {
        if (!s.empty && out.slice(s.end, s.end + 12) === '</w:checked>') {
          out = out.slice(0, s.start) + mark + out.slice(s.end + 12);
          break;
        }
        at = s.end;
      }
      return out;
    }
    const def = firstEmpty(out, 'w:default');
    if (def) return out.slice(0, def.end) + mark + out.slice(def.end);
    const close = out.indexOf('</w:checkBox>');
    if (close >= 0) return out.slice(0, close) + mark + out.slice(close);
    // An empty-element check box: open it up so the state has somewhere to live.
    const box = findTag(out, 'w:checkBox', 0);
    if (box && box.empty) {
      return out.slice(0, box.start) + '<w:checkBox' + box.attrs.replace(/\s*\/\s*$/, '') + '>' + mark +
        '</w:checkBox>' + out.slice(box.end);
    }
    return out;
  }

  function formEntries(ff) {
    const out = [];
    eachTag(ff || '', 'w:listEntry', (t) => {
      const v = attrOf(t.attrs, 'w:val');
      out.push(v === undefined ? '' : v);
    });
    return out.slice(0, MAX_ENTRIES);
  }

  function setFormResult(ff, index) {
    const mark = '<w:result w:val="' + index + '"/>';
    const t = firstEmpty(ff, 'w:result');
    if (t) return ff.slice(0, t.start) + mark + ff.slice(t.end);
    const any = findTag(ff, 'w:result', 0);
    if (any) {
      // A start and end tag: replace the pair with the mark.
      const close = ff.indexOf('</w:result>', any.end);
      if (close >= 0) return ff.slice(0, any.start) + mark + ff.slice(close + 11);
      return ff;
    }
    const dd = ff.indexOf('<w:ddList>');
    if (dd >= 0) return ff.slice(0, dd + 10) + mark + ff.slice(dd + 10);
    return ff;
  }

  // ---- in the document ---------------------------------------------------------------------

  function elementOf(node) { return node && node.nodeType === 3 ? node.parentNode : node; }

  function controlAt(node) {
    let el = elementOf(node);
    while (el && el.nodeType === 1) {
      if (el.hasAttribute(SDT) || el.hasAttribute(FORM)) return el;
      el = el.parentNode;
    }
    return null;
  }

  function isLegacy(el) { return el.hasAttribute(FORM); }

  function kindOfControl(el) {
    return isLegacy(el) ? formKind(el.getAttribute(CODE)) : kind(el.getAttribute(SDT));
  }

  function textNodes(el) {
    const doc = el.ownerDocument;
    const out = [];
    const walker = doc.createTreeWalker(el, 4);
    for (let n = walker.nextNode(); n; n = walker.nextNode()) out.push(n);
    return out;
  }

  function showText(el, text) {
    const nodes = textNodes(el);
    if (!nodes.length) {
      el.textContent = text;
      return;
    }
    nodes[0].data = text;
    for (let i = 1; i < nodes.length; i++) nodes[i].data = '';
  }

  function apply(el, value) {
    if (!el || el.nodeType !== 1) return false;
    if (isLegacy(el)) {
      const ff = el.getAttribute(FORM) || '';
      const fk = formKind(el.getAttribute(CODE));
      if (fk === 'formcheck') {
        const on = typeof value === 'boolean' ? value : !formChecked(ff);
        el.setAttribute(FORM, setFormChecked(ff, on));
        showText(el, on ? BOX_ON : BOX_OFF);
        return true;
      }
      if (fk === 'formdrop') {
        const entries = formEntries(ff);
        const idx = typeof value === 'string' ? entries.indexOf(value) : -1;
        if (idx < 0) return false;
        el.setAttribute(FORM, setFormResult(ff, idx));
        showText(el, value);
        return true;
      }
      return false;
    }
    const pr = el.getAttribute(SDT) || '';
    const k = kind(pr);
    if (k === 'checkbox') {
      const state = typeof value === 'boolean' ? value : !isChecked(pr);
      const next = setChecked(pr, state);
      el.setAttribute(SDT, next);
      showText(el, glyph(next, state));
      return true;
    }
    if (k === 'dropdown' || k === 'combo') {
      if (typeof value !== 'string' || !value) return false;
      if (k === 'dropdown' && !items(pr).some((it) => { return it.text === value; })) return false;
      el.setAttribute(SDT, clearPlaceholder(pr));
      showText(el, value);
      return true;
    }
    if (k === 'date') {
      let dated = setDate(pr, value);
      if (dated === undefined) return false;
      dated = clearPlaceholder(dated);
      el.setAttribute(SDT, dated);
      const docLang = el.ownerDocument && el.ownerDocument.documentElement.getAttribute('lang');
      showText(el, formatDate(value, dateFormat(dated), langOf(dated, docLang)));
      return true;
    }
    return false;
  }

  function change(el, value, done, before) {
    if (typeof before === 'function') before(el);
    const changed = apply(el, value);
    if (changed && typeof done === 'function') done(el);
    return changed;
  }

  // ---- the popup ---------------------------------------------------------------------------------

  let popup = null; // { doc, el, range, active, options, done, before, control, off }

  function closePopup(doc, restore) {
    if (!popup || (doc && popup.doc !== doc)) return;
    const p = popup;
    popup = null;
    if (p.off) p.off();
    if (p.el.parentNode) p.el.parentNode.removeChild(p.el);
    if (restore) {
      const win = p.doc.defaultView;
      try { if (win && win.focus) win.focus(); } catch { /* ignore */ }
      if (p.range && win && win.getSelection) {
        const sel = win.getSelection();
        sel.removeAllRanges();
        sel.addRange(p.range);
      }
    }
  }

  function openPopup(doc, control, done, before) {
    closePopup(popup && popup.doc, false);
    const win = doc.defaultView;
    const sel = win && win.getSelection ? win.getSelection() : null;
    const el = doc.createElement('div');
    el.id = POPUP;
    el.setAttribute('data-orvelpage-generated', 'control-popup');
    el.setAttribute('contenteditable', 'false');
    el.setAttribute('role', 'listbox');
    const body = doc.body;
    const rect = control.getBoundingClientRect();
    const bodyRect = body.getBoundingClientRect();
    el.style.cssText = 'position:absolute;z-index:50;background:#fff;color:#111;border:1px solid #9ca3af;' +
      'border-radius:4px;box-shadow:0 4px 12px rgba(0,0,0,.18);font:13px system-ui,sans-serif;' +
      'min-width:140px;max-height:240px;overflow:auto;padding:2px;';
    el.style.left = (rect.left - bodyRect.left) + 'px';
    el.style.top = (rect.bottom - bodyRect.top + 2) + 'px';
    body.appendChild(el);
    const onPress = function (e) {
      if (popup && !popup.el.contains(e.target)) closePopup(doc, false);
    };
    doc.addEventListener('mousedown', onPress, true);
    popup = {
      doc: doc, el: el, control: control, done: done, before: before, active: 0, options: [],
      range: sel && sel.rangeCount ? sel.getRangeAt(0).cloneRange() : null,
      off: function () { doc.removeEventListener('mousedown', onPress, true); },
    };
    el.addEventListener('keydown', (e) => {
      if (e.key === 'Escape') { e.preventDefault(); closePopup(doc, false); }
    });
    return popup;
  }

  function setActive(i) {
    if (!popup || !popup.options.length) return;
    const n = Math.max(0, Math.min(popup.options.length - 1, i));
    popup.active = n;
    popup.options.forEach((o, j) => {
      o.style.background = j === n ? '#dbeafe' : '';
      o.setAttribute('aria-selected', j === n ? 'true' : 'false');
    });
    const opt = popup.options[n];
    if (opt.scrollIntoView) opt.scrollIntoView({ block: 'nearest' });
  }

  function pick(text) {
    if (!popup) return;
    const p = popup;
    change(p.control, text, p.done, p.before);
    closePopup(p.doc, true);
  }

  function openChooser(doc, control, texts, done, before) {
    if (!texts.length) return false;
    const p = openPopup(doc, control, done, before);
    texts.forEach((text, i) => {
      const o = doc.createElement('div');
      o.setAttribute('role', 'option');
      o.textContent = text;
      o.style.cssText = 'padding:3px 8px;cursor:default;white-space:nowrap;';
      o.addEventListener('mouseover', () => { setActive(i); });
      o.addEventListener('mousedown', (e) => { e.preventDefault(); pick(text); });
      p.el.appendChild(o);
      p.options.push(o);
    });
    setActive(0);
    return true;
  }

  function openDate(doc, control, done, before) {
    const p = openPopup(doc, control, done, before);
    const input = doc.createElement('input');
    input.type = 'date';
    input.value = dateOf(control.getAttribute(SDT) || '');
    input.style.cssText = 'font:inherit;margin:2px;';
    const run = function () {
      if (!popup || popup !== p) return;
      if (validDate(input.value)) change(control, input.value, done, before);
      closePopup(doc, true);
    };
    input.addEventListener('change', () => { if (validDate(input.value)) run(); });
    input.addEventListener('keydown', (e) => {
      if (e.key === 'Enter') { e.preventDefault(); run(); } else if (e.key === 'Escape') {
        e.preventDefault();
        closePopup(doc, true);
      }
    });
    p.el.appendChild(input);
    setTimeout(() => { try { input.focus(); } catch { /* gone */ } }, 0);
    return true;
  }

  function activate(doc, control, done, before) {
    const k = kindOfControl(control);
    if (k === 'checkbox' || k === 'formcheck') {
      change(control, undefined, done, before);
      return true;
    }
    if (k === 'dropdown' || k === 'combo') {
      return openChooser(doc, control, items(control.getAttribute(SDT)).map((it) => { return it.text; }), done, before);
    }
    if (k === 'formdrop') return openChooser(doc, control, formEntries(control.getAttribute(FORM)), done, before);
    if (k === 'date') return openDate(doc, control, done, before);
    return false;
  }

  function click(doc, target, done, before) {
    const control = controlAt(target);
    if (!control) return false;
    return activate(doc, control, done, before);
  }

  // ---- moving between controls ----------------------------------------------------------------

  function controlsIn(doc) {
    const flow = doc.getElementById('flow');
    if (!flow) return [];
    return Array.prototype.filter.call(flow.querySelectorAll('[' + SDT + '], [' + FORM + ']'), (el) => {
      return !el.closest('[data-orvelpage-generated]');
    });
  }

  function moveToControl(doc, element, step) {
    const list = controlsIn(doc);
    let target;
    if (element) {
      const i = list.indexOf(element);
      if (i < 0) return false;
      target = list[i + step];
    } else {
      target = step > 0 ? list[0] : list[list.length - 1];
    }
    if (!target) return false;
    const win = doc.defaultView;
    const sel = win.getSelection();
    const r = doc.createRange();
    const nodes = textNodes(target);
    const k = kindOfControl(target);
    if (!nodes.length || k === 'other' || k === 'combo' || k === 'formtext') r.selectNodeContents(target);
    else { r.setStart(nodes[0], 0); r.collapse(true); }
    sel.removeAllRanges();
    sel.addRange(r);
    if (target.scrollIntoView) target.scrollIntoView({ block: 'nearest', inline: 'nearest' });
    return true;
  }

  function isTab(e) { return e.key === 'Tab' || e.keyCode === 9; }

  function key(doc, event, done, before) {
    if (popup && popup.doc === doc) {
      if (!popup.options.length) return false;
      const k = event.key;
      if (k === 'ArrowDown') setActive(popup.active + 1);
      else if (k === 'ArrowUp') setActive(popup.active - 1);
      else if (k === 'Home') setActive(0);
      else if (k === 'End') setActive(popup.options.length - 1);
      else if (k === 'Enter' || k === ' ' || k === 'Spacebar') pick(popup.options[popup.active].textContent);
      else if (k === 'Escape' || isTab(event)) closePopup(doc, true);
      else return false;
      return true;
    }
    if (event.ctrlKey || event.metaKey) return false;
    const win = doc.defaultView;
    const sel = win && win.getSelection ? win.getSelection() : null;
    if (!sel || !sel.anchorNode) return false;
    const control = controlAt(sel.anchorNode);
    if (!control) return false;
    if (sel.focusNode && controlAt(sel.focusNode) !== control) return false;
    if (isTab(event) && !event.altKey) return moveToControl(doc, control, event.shiftKey ? -1 : 1);
    if (event.shiftKey) return false;
    const kd = kindOfControl(control);
    const space = event.key === ' ' || event.key === 'Spacebar';
    if (space && !event.altKey && (kd === 'checkbox' || kd === 'formcheck')) return activate(doc, control, done, before);
    if (event.key === 'Enter' && !event.altKey && (kd === 'dropdown' || kd === 'date' || kd === 'formdrop')) {
      return activate(doc, control, done, before);
    }
    if (event.key === 'ArrowDown' && event.altKey &&
      (kd === 'dropdown' || kd === 'date' || kd === 'formdrop' || kd === 'combo')) {
      return activate(doc, control, done, before);
    }
    return false;
  }

  // ---- typing rules ---------------------------------------------------------------------------

  function refusesTyping(selection) {
    if (!selection || !selection.anchorNode) return false;
    const a = controlAt(selection.anchorNode);
    if (!a || controlAt(selection.focusNode) !== a) return false;
    if (isLegacy(a)) return formKind(a.getAttribute(CODE)) !== 'formtext';
    return !takesTyping(kind(a.getAttribute(SDT)));
  }

  function lockRefuses(selection) {
    if (!selection || !selection.anchorNode || !selection.focusNode) return true;
    const a = controlAt(selection.anchorNode);
    if (!a) return true;
    if (controlAt(selection.focusNode) !== a) return true;
    return refusesTyping(selection);
  }

  function lockKey(doc, event) {
    if (event.ctrlKey || event.metaKey || event.altKey || !isTab(event)) return false;
    const win = doc.defaultView;
    const sel = win && win.getSelection ? win.getSelection() : null;
    let here = sel && sel.anchorNode ? controlAt(sel.anchorNode) : null;
    if (here && controlsIn(doc).indexOf(here) < 0) here = null;
    moveToControl(doc, here, event.shiftKey ? -1 : 1);
    return true;
  }

  const PageControls = {
    click: click,
    key: key,
    refusesTyping: refusesTyping,
    lockRefuses: lockRefuses,
    lockKey: lockKey,
    apply: apply,
    closePopup: closePopup,
    controlAt: controlAt,
    POPUP: POPUP,
    kind: kind,
    takesTyping: takesTyping,
    glyph: glyph,
    isChecked: isChecked,
    setChecked: setChecked,
    boxText: glyph,
    items: items,
    clearPlaceholder: clearPlaceholder,
    dateOf: dateOf,
    dateFormat: dateFormat,
    formatDate: formatDate,
    langOf: langOf,
    setDate: setDate,
    formKind: formKind,
    formChecked: formChecked,
    setFormChecked: setFormChecked,
    formEntries: formEntries,
    setFormResult: setFormResult,
    MONTHS: MONTHS,
    DAYS: DAYS,
  };

  root.PageControls = PageControls;
  if (typeof module !== 'undefined' && module.exports) module.exports = PageControls;
})(typeof window !== 'undefined' ? window : globalThis);
