'use strict';
// Content controls and legacy form fields: the properties text and the page rules.
const test = require('node:test');
const assert = require('node:assert/strict');
const { JSDOM } = require('jsdom');
// Values are escaped by the page's one escaper, as on the page.
global.PageDoc = require('../../page/page-doc.js');
const P = require('../../page/content-controls.js');

const BOX = '<w:sdtPr><w:id w:val="1"/><w14:checkbox><w14:checkedState w14:val="2612"/><w14:uncheckedState w14:val="2610"/></w14:checkbox></w:sdtPr>';

test('check boxes: state written where Word keeps it', () => {
  assert.equal(P.kind(BOX), 'checkbox');
  const on = P.setChecked(BOX, true);
  assert.equal(on, '<w:sdtPr><w:id w:val="1"/><w14:checkbox><w14:checked w14:val="1"/><w14:checkedState w14:val="2612"/><w14:uncheckedState w14:val="2610"/></w14:checkbox></w:sdtPr>');
  assert.equal(P.isChecked(on), true);
  assert.equal(P.setChecked(on, false).includes('<w14:checked w14:val="0"/>'), true);
  assert.equal(P.setChecked('<w14:checkbox/>', true), '<w14:checkbox><w14:checked w14:val="1"/></w14:checkbox>');
  assert.equal(P.setChecked('<w14:checkbox><w14:checked/></w14:checkbox>', true), '<w14:checkbox><w14:checked w14:val="1"/></w14:checkbox>');
  assert.equal(P.glyph(BOX, true), '\u2612');
  assert.equal(P.glyph('<w14:checkedState w14:val="110000"/>', true), '\u2612');
  assert.equal(P.glyph('<w14:checkedState w14:val="2713"/>', true), '\u2713');
  assert.equal(P.glyph('', false), '\u2610');
});

test('kinds, lists and placeholders', () => {
  assert.equal(P.kind('<w:dateFormat w:val="d"/>'), 'other', 'w:dateFormat is not w:date');
  assert.equal(P.kind('<w:date w:fullDate="x"/>'), 'date');
  assert.equal(P.kind('<w:comboBox/>'), 'combo');
  assert.equal(P.kind(''), 'other');
  assert.equal(P.takesTyping('combo'), true);
  assert.equal(P.takesTyping('dropdown'), false);
  const dd = '<w:showingPlcHdr/><w:dropDownList><w:listItem w:displayText="Choose" w:value=""/><w:listItem w:displayText="A &amp; B" w:value="ab"/><w:listItem w:value="c"/><w:listItem w:displayText="" w:value=""/></w:dropDownList>';
  assert.deepEqual(P.items(dd), [{ text: 'A & B', value: 'ab' }, { text: 'c', value: 'c' }]);
  assert.equal(P.clearPlaceholder(dd), dd.replace('<w:showingPlcHdr/>', ''));
  const pair = '<a/><w:showingPlcHdr></w:showingPlcHdr><b/>';
  assert.equal(P.clearPlaceholder(pair), '<a/><b/>');
});

test('dates', () => {
  assert.equal(P.formatDate('2024-03-05', 'dddd, d MMMM yyyy'), 'Tuesday, 5 March 2024');
  assert.equal(P.formatDate('2024-03-05', 'yy'), '24');
  assert.equal(P.formatDate('2024-03-05', "'Week' d"), 'Week 5');
  assert.equal(P.formatDate('2024-03-05', 'ddd d MMM, HH:mm'), 'Tue 5 Mar, HH:mm');
  assert.equal(P.formatDate('2023-02-29', 'd'), '');
  assert.equal(P.formatDate('0099-01-01', 'd'), '');
  assert.equal(P.setDate('<w:date w:fullDate="2020-01-01T00:00:00Z"><w:dateFormat w:val="d"/></w:date>', '2024-03-05'),
    '<w:date w:fullDate="2024-03-05T00:00:00Z"><w:dateFormat w:val="d"/></w:date>');
  assert.equal(P.setDate('<w:date/>', '2024-03-05'), '<w:date w:fullDate="2024-03-05T00:00:00Z"/>');
  assert.equal(P.setDate('<w:date/>', '2023-02-29'), undefined);
  assert.equal(P.dateOf('<w:date w:fullDate="2024-03-05T00:00:00Z"/>'), '2024-03-05');
  assert.equal(P.dateFormat('<w:date/>'), 'd/MM/yyyy');
  assert.equal(P.langOf('<w:lid w:val="fr-FR"/>', 'de'), 'fr-FR');
  assert.equal(P.langOf('<w:lid w:val="not a tag"/>', 'de'), 'de');
  assert.equal(P.langOf('', '!!'), 'en');
  assert.match(P.formatDate('2024-03-05', 'MMMM', 'fr-FR'), /^mars$/i);
});

test('legacy fields', () => {
  assert.equal(P.formKind(' formcheckbox \\s'), 'formcheck');
  assert.equal(P.formKind('FORMDROPDOWN'), 'formdrop');
  assert.equal(P.formKind('FORMTEXT'), 'formtext');
  assert.equal(P.formKind('REF x'), 'other');
  const ff = '<w:ffData><w:checkBox><w:sizeAuto/><w:default w:val="1"/></w:checkBox></w:ffData>';
  assert.equal(P.formChecked(ff), true);
  assert.equal(P.setFormChecked(ff, false), '<w:ffData><w:checkBox><w:sizeAuto/><w:default w:val="1"/><w:checked w:val="0"/></w:checkBox></w:ffData>');
  assert.equal(P.formChecked('<w:checked/>'), true);
  assert.equal(P.formChecked('<w:checked w:val="false"/>'), false);
  assert.equal(P.formChecked(''), false);
  const drop = '<w:ddList><w:listEntry w:val="one"/><w:listEntry w:val="two"/><w:listEntry w:val="three"/></w:ddList>';
  assert.deepEqual(P.formEntries(drop), ['one', 'two', 'three']);
  assert.equal(P.setFormResult(drop, 1), '<w:ddList><w:result w:val="1"/><w:listEntry w:val="one"/><w:listEntry w:val="two"/><w:listEntry w:val="three"/></w:ddList>');
  assert.equal(P.setFormResult('<w:ddList><w:result w:val="0"/></w:ddList>', 2), '<w:ddList><w:result w:val="2"/></w:ddList>');
});

function page(flowHtml) {
  const dom = new JSDOM('<!doctype html><html lang="en"><body><div id="flow" contenteditable="true">' + flowHtml + '</div></body></html>');
  const doc = dom.window.document;
  const sel = dom.window.getSelection();
  const put = (node, offset, endNode, endOffset) => {
    const r = doc.createRange();
    r.setStart(node, offset);
    if (endNode) r.setEnd(endNode, endOffset); else r.collapse(true);
    sel.removeAllRanges();
    sel.addRange(r);
  };
  const key = (k, extra = {}) => ({ key: k, keyCode: k === 'Tab' ? 9 : 0, shiftKey: false, ctrlKey: false, metaKey: false, altKey: false, ...extra });
  return { dom, doc, sel, put, key, $: (q) => doc.querySelector(q) };
}

test('a click turns a check box over with one before and one done', () => {
  const p = page('<p>x <span id="c" data-orvelpage-sdt-pr=\'' + BOX + '\'><span>\u2610</span></span></p>');
  const calls = [];
  const used = P.click(p.doc, p.$('#c span').firstChild, (el) => calls.push(['done', el.id]), (el) => calls.push(['before', el.id]));
  assert.equal(used, true);
  assert.deepEqual(calls, [['before', 'c'], ['done', 'c']]);
  assert.equal(p.$('#c').textContent, '\u2612');
  assert.equal(P.click(p.doc, p.$('p').firstChild, () => {}, () => {}), false);
});

test('a drop-down chooser picks with the keys and puts the caret back', () => {
  const pr = '<w:showingPlcHdr/><w:dropDownList><w:listItem w:displayText="Red" w:value="r"/><w:listItem w:displayText="Blue" w:value="b"/></w:dropDownList>';
  const p = page('<p>before <span id="d" data-orvelpage-sdt-pr=\'' + pr + '\'>Choose an item.</span></p>');
  const t = p.$('#d').firstChild;
  p.put(t, 2);
  let done = 0;
  assert.equal(P.key(p.doc, p.key('Enter'), () => done++, () => {}), true);
  assert.ok(p.doc.getElementById(P.POPUP));
  assert.equal(p.doc.getElementById(P.POPUP).getAttribute('data-orvelpage-generated'), 'control-popup');
  assert.equal(P.key(p.doc, p.key('ArrowDown'), () => {}, () => {}), true);
  assert.equal(P.key(p.doc, p.key('Enter'), () => {}, () => {}), true);
  assert.equal(p.doc.getElementById(P.POPUP), null);
  assert.equal(p.$('#d').textContent, 'Blue');
  assert.equal(done, 1);
  assert.equal(p.$('#d').getAttribute('data-orvelpage-sdt-pr').includes('showingPlcHdr'), false);
  assert.equal(p.sel.getRangeAt(0).startContainer, t, 'the caret is back where it was');
});

test('typing rules, in every document and in a locked form', () => {
  const p = page('<p id="out">out</p>' +
    '<span id="box" data-orvelpage-sdt-pr=\'<w14:checkbox/>\'>\u2610</span>' +
    '<span id="text" data-orvelpage-sdt-pr="<w:text/>">name</span>' +
    '<span id="combo" data-orvelpage-sdt-pr="<w:comboBox/>">c</span>' +
    '<span id="ft" data-orvelpage-field-form="<w:textInput/>" data-orvelpage-field-code="FORMTEXT">ft</span>' +
    '<span id="fc" data-orvelpage-field-form="<w:checkBox/>" data-orvelpage-field-code="FORMCHECKBOX">\u2610</span>');
  const at = (id, o = 1) => { const n = p.$('#' + id).firstChild; p.put(n, o); return p.sel; };
  assert.equal(P.refusesTyping(at('box')), true);
  assert.equal(P.refusesTyping(at('fc')), true);
  assert.equal(P.refusesTyping(at('text')), false);
  assert.equal(P.refusesTyping(at('out')), false);
  assert.equal(P.lockRefuses(at('out')), true);
  assert.equal(P.lockRefuses(at('box')), true);
  for (const id of ['text', 'combo', 'ft']) assert.equal(P.lockRefuses(at(id)), false, id);
  // a selection from one field into another is refused
  p.put(p.$('#text').firstChild, 1, p.$('#combo').firstChild, 1);
  assert.equal(P.lockRefuses(p.sel), true);
  p.sel.removeAllRanges();
  assert.equal(P.lockRefuses(p.sel), true);
});

test('Tab in a locked form stays among the fields', () => {
  const p = page('<p id="out">out</p><span id="a" data-orvelpage-sdt-pr="<w:text/>">a</span><span id="b" data-orvelpage-sdt-pr="<w:text/>">b</span>');
  p.put(p.$('#out').firstChild, 1);
  assert.equal(P.lockKey(p.doc, p.key('Tab')), true);
  assert.equal(P.controlAt(p.sel.anchorNode).id, 'a');
  assert.equal(P.lockKey(p.doc, p.key('Tab')), true);
  assert.equal(P.controlAt(p.sel.anchorNode).id, 'b');
  assert.equal(P.lockKey(p.doc, p.key('Tab')), true, 'the last field keeps the key');
  assert.equal(P.controlAt(p.sel.anchorNode).id, 'b');
  assert.equal(P.key(p.doc, p.key('Tab'), () => {}, () => {}), false, 'unlocked, Tab after the last control goes on');
  assert.equal(P.lockKey(p.doc, p.key('Tab', { shiftKey: true, keyCode: 9 })), true);
  assert.equal(P.controlAt(p.sel.anchorNode).id, 'a');
  assert.equal(P.lockKey(p.doc, p.key('Tab', { ctrlKey: true })), false);
  assert.equal(P.lockKey(p.doc, p.key('a')), false);
});
