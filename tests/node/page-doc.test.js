'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const PageDoc = require('../../page/page-doc.js');

const M = PageDoc.MARKERS;

test('a new part has the editor regions, escaped title and the one-line document region', () => {
  const html = PageDoc.blank({ title: 'Tom & "Jerry" <1>', lang: 'de' });
  const lines = html.split('\n');
  assert.equal(lines[0], '<!DOCTYPE html>');
  assert.equal(lines[1], '<html lang="de">');
  assert.ok(html.includes('<title>Tom &amp; &quot;Jerry&quot; &lt;1&gt;</title>'));
  assert.ok(html.includes('<h1 class="s-title">Tom &amp; &quot;Jerry&quot; &lt;1&gt;</h1>'));
  const p = PageDoc.parse(html);
  assert.equal(p.hasRegions, true);
  assert.equal(p.documentCss, '\n');
  assert.equal(p.themeCss[0], '\n');
  assert.equal(p.themeCss[p.themeCss.length - 1], '\n');
  assert.equal(p.flow, '\n<h1 class="s-title">Tom &amp; &quot;Jerry&quot; &lt;1&gt;</h1>\n<p class="s-body">Start writing.</p>\n');
  assert.equal(PageDoc.serialise(p, {}), html);
  const def = PageDoc.blank();
  assert.ok(def.includes('<html lang="en">') && def.includes('<title>Untitled document</title>'));
});

test('serialise replaces only the owned regions and keeps the envelope byte for byte', () => {
  const envelope = '<!DOCTYPE html>\n<!-- kept --><html lang="en" data-x="1"><head><style>' + M.THEME_START + 'old' + M.THEME_END +
    '.mine{color:red}' + M.DOC_START + 'd' + M.DOC_END + '</style><script>var a = "<div id=flow>";</script></head>' +
    '<body class="x" onload="f()"><div class="a" data-q=\'1\' id=\'flow\' title="t"><p>old</p></div><p>after</p></body></html>';
  const p = PageDoc.parse(envelope);
  assert.equal(p.flow, '<p>old</p>');
  assert.equal(p.themeCss, 'old');
  const out = PageDoc.serialise(p, { flow: '<p>new</p>', themeCss: 'T', documentCss: 'D' });
  assert.equal(out, envelope.replace('<p>old</p>', '<p>new</p>').replace(M.THEME_START + 'old', M.THEME_START + 'T').replace(M.DOC_START + 'd', M.DOC_START + 'D'));
});

test('finding the flow', async (t) => {
  const cases = [
    ['nested article does not end the flow', '<article id="flow"><article>in</article>x</article><article>out</article>', '<article>in</article>x'],
    ['an element with id flow inside a comment is not the flow', '<!-- <p id="flow">c</p> --><div id="flow">real</div>', 'real'],
    ['inside a script text it is not the flow', '<script>"<p id=flow>no</p>"</script><section id=flow>yes</section>', 'yes'],
    ['a flow never closed ends at the last closing tag of its name', '<div id="flow"><div>a</div>b<div>c</div>d', '<div>a</div>b<div>c'],
    ['uppercase tags and unquoted id', '<DIV ID=flow>x</Div>', 'x'],
    ['a ">" inside a quoted value ends nothing', '<div title="a>b" id="flow">x</div>', 'x'],
    ['no flow at all', '<p>x</p>', '']
  ];
  for (const [name, body, flow] of cases) {
    await t.test(name, () => assert.equal(PageDoc.parse(body).flow, flow));
  }
});

test('a part without markers is not the editor\'s own and serialise leaves it alone', () => {
  const html = '<html><body><div id="flow">x</div></body></html>';
  const p = PageDoc.parse(html);
  assert.equal(p.hasRegions, false);
  assert.equal(p.themeCss, '');
  const noFlow = '<html><body><p>x</p></body></html>';
  assert.equal(PageDoc.serialise(PageDoc.parse(noFlow), { flow: 'y', themeCss: 'z' }), noFlow);
});

test('document stylesheet: paper, orientation and margins', () => {
  const css = PageDoc.documentStylesheet({ size: 'Letter', orientation: 'landscape', margins: [10, 20, 30, 40] });
  assert.match(css, /--page-width: 279\.4mm;/);
  assert.match(css, /--page-height: 215\.9mm;/);
  assert.match(css, /--margin-top: 10mm;[\s\S]*--margin-left: 40mm;/);
  assert.match(css, /size: 279\.4mm 215\.9mm; margin: 0;/);
  assert.match(css, /width: 219\.4mm;/);
  const a4 = PageDoc.documentStylesheet({ size: 'Nonsense' });
  assert.match(a4, /--page-width: 210mm;/);
  assert.match(a4, /--body-font: 'Noto Sans', 'Segoe UI', sans-serif;/);
  assert.ok(a4.includes('ol[start="99"]') && !a4.includes('ol[start="100"]'));
});

test('setLanguage edits the html tag as a browser reads it', async (t) => {
  const cases = [
    ['first "<html" inside a comment', '<!-- <html lang="x"> --><html lang="en"><p>', 'fr', '<!-- <html lang="x"> --><html lang="fr"><p>'],
    ['unquoted value ending at ">"', "<html lang= hidden='a>b'>", 'de', "<html lang= de>b'>"],
    ['stray "=" then quoted ">"', '<html ="a>b" lang="en">', 'de', '<html lang="de" ="a>b" lang="en">'],
    ['bare lang before a valued one', '<html lang lang="en">', 'de', '<html lang="de" lang="en">'],
    ['value with a space on an unquoted lang', '<html lang=en>', 'en GB', '<html lang="en GB">'],
    ['xml:lang and data-lang are left alone', '<html xml:lang="x" data-lang="y">', 'it', '<html lang="it" xml:lang="x" data-lang="y">'],
    ['a value with a dollar and quotes is inserted as text', '<html>', '$&"', '<html lang="$&amp;&quot;">'],
    ['no html tag', '<p>x</p>', 'fr', '<p>x</p>'],
    ['unterminated comment hides the tag', '<!-- <html>', 'fr', '<!-- <html>']
  ];
  for (const [name, input, lang, want] of cases) {
    await t.test(name, () => assert.equal(PageDoc.setLanguage(input, lang), want));
  }
});

test('furniture parts', () => {
  const simple = PageDoc.blankFurniture({ title: 'Footer', text: 'Minutes & notes', pageNumbers: true });
  const p = PageDoc.parseFurniture(simple);
  assert.equal(p.simple, true);
  assert.equal(p.css, '\n' + PageDoc.DEFAULT_FURNITURE_CSS + '\n');
  assert.equal(PageDoc.furnitureText(simple), 'Minutes & notes {page}');
  const off = PageDoc.blankFurniture({ pageNumbers: false });
  assert.ok(off.includes('<span class="right"></span>'));
  const typed = PageDoc.setFurnitureText(simple, '&lt;');
  assert.equal(PageDoc.furnitureText(typed), '&lt; {page}');
  const hand = '<html><body>\n  <p>Hand <b>made</b></p>\n</body></html>';
  assert.deepEqual([PageDoc.parseFurniture(hand).body, PageDoc.parseFurniture(hand).simple], ['<p>Hand <b>made</b></p>', false]);
  assert.equal(PageDoc.setFurnitureText(hand, 'x'), hand);
  assert.ok(PageDoc.buildFurniture({ css: '' }).includes(M.FURN_START + '\n\n' + M.FURN_END));
});

test('fillFields fills known fields and leaves the rest', () => {
  assert.equal(PageDoc.fillFields('<span data-field="page">9</span> <b data-field="title"></b>', { page: 3, title: 'A<B' }),
    '<span data-field="page">3</span> <b data-field="title">A&lt;B</b>');
  assert.equal(PageDoc.fillFields('<span data-field="author">x</span>', { page: 1 }), '<span data-field="author">x</span>');
  assert.equal(PageDoc.fillFields('a <span data-field="page">b', { page: 1 }), 'a <span data-field="page">b');
});

test('one-pass scans give the answers of the patterns they replace', () => {
  assert.equal(PageDoc.stripTags('a<>b<c>d<e'), 'a<>b d<e');
  assert.equal(PageDoc.bodyOf('<BODY class="x">in</body>tail</Body>'), 'in</body>tail');
  assert.equal(PageDoc.bodyOf('</body><body>'), null);
  assert.equal(PageDoc.titleOf('<title a>T</TITLE>'), 'T');
  assert.equal(PageDoc.titleOf('<p>'), undefined);
  assert.equal(PageDoc.emptyFieldSpans('<span data-field="page"> </span>|<span data-field="x">y</span>'), '{page}|<span data-field="x">y</span>');
  assert.equal(PageDoc.afterBodyStart('<BODY a=1>x', '!'), '<body a=1>!x');
  assert.deepEqual(PageDoc.firstElement('<TITLE>x</title>', '<title>', '</title>', true), [0, 7, 8, 16]);
  assert.equal(PageDoc.replaceFirstTag('<img a="1"/><img b>', /<img/g, (inner, slash) => '<img' + inner + ' c' + slash + '>'), '<img a="1" c/><img b>');
  const img = '<img src="data:a" data-src="x" src="data:b"><img src="p.png">';
  assert.deepEqual(PageDoc.imgSrcMatches(img, PageDoc.IMG_VALUE.data, true).map((m) => m.value), ['data:a']);
  assert.deepEqual(PageDoc.imgSrcMatches(img, PageDoc.IMG_VALUE.data, false).map((m) => m.value), ['data:b']);
  assert.deepEqual(PageDoc.imgSrcMatches(img, PageDoc.IMG_VALUE.any, false).map((m) => m.value), ['data:b', 'p.png']);
  assert.deepEqual(PageDoc.cssUrlMatches('url(  )', false).map((m) => m.value), [' ']);
  assert.deepEqual(PageDoc.cssUrlMatches('url(  )', true), []);
  assert.deepEqual(PageDoc.cssUrlMatches("a url( 'x.png' ) b url(data:y) url(\"q') url(z)", false).map((m) => [m.quote, m.value]),
    [["'", 'x.png'], ['', 'data:y'], ['', 'z']]);
  assert.equal(PageDoc.replaceCssUrl('url(data:a) url(b)', true, () => 'X'), 'X url(b)');
});

test('scans stay linear on a 20 MB part with 100,000 unterminated tags', () => {
  let body = '';
  const filler = '<p class="s-body">' + 'word '.repeat(30) + '</p>';
  const broken = ['<p class="x', '<img src="data:image/png;base64,AAAA', '<span data-field="page"', 'url( "x', '<a href=\'y'];
  let n = 0;
  while (body.length < 20e6) {
    body += filler;
    if (n < 100000) { body += broken[n % broken.length]; n++; }
  }
  while (n < 100000) { body += broken[n % broken.length]; n++; }
  // A part arrives from the native side as one flat string; build it the same way.
  const text = Buffer.from(PageDoc.fromBody(body, { title: 'big' })).toString();
  const scans = {
    parse: () => PageDoc.parse(text),
    imgData: () => PageDoc.imgSrcMatches(text, PageDoc.IMG_VALUE.data, false),
    imgAnyLazy: () => PageDoc.imgSrcMatches(text, PageDoc.IMG_VALUE.any, true),
    cssUrl: () => PageDoc.cssUrlMatches(text, false),
    fillFields: () => PageDoc.fillFields(text, { page: '1' }),
    stripTags: () => PageDoc.stripTags(text),
    emptyFieldSpans: () => PageDoc.emptyFieldSpans(text),
    setLanguage: () => PageDoc.setLanguage(text, 'de'),
    eachTag: () => PageDoc.eachTag(text, /<p/g, () => false)
  };
  // Processor time, not the wall clock: the machine may be busy with other work.
  const cpuMs = (run) => { const c = process.cpuUsage(); run(); const d = process.cpuUsage(c); return (d.user + d.system) / 1000; };
  for (const [name, run] of Object.entries(scans)) {
    const ms = cpuMs(run);
    assert.ok(ms < 1000, name + ' took ' + ms.toFixed(0) + ' ms');
  }
  // The pathological shape for picture sources: many starts sharing one tag end.
  const many = Buffer.from('<img src="data:x'.repeat(100000) + '>').toString();
  assert.ok(cpuMs(() => {
    PageDoc.imgSrcMatches(many, PageDoc.IMG_VALUE.data, true);
    PageDoc.imgSrcMatches(many, PageDoc.IMG_VALUE.any, false);
  }) < 1000);
});
