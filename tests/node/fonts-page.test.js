'use strict';
// The page's side of fonts: the PDF note, Word's stand-ins, the embedded
// faces' rules in saved markup and the save's font step.
const test = require('node:test');
const assert = require('node:assert/strict');
const { JSDOM } = require('jsdom');
const EmbeddedFonts = require('../../page/embedded-fonts.js');
const WordFonts = require('../../page/word-fonts.js');
const FontEmbed = require('../../page/font-embed.js');
const FontProducer = require('../../page/font-producer.js');

test('the PDF note names each family once with its stand-in, in order', () => {
  const S = WordFonts.STAND_INS;
  const cases = [
    [[], ''],
    [[{ family: 'calibri' }],
      'calibri was replaced by Carlito in the PDF, since its licence does not allow it to be passed on.'],
    [[{ family: 'Calibri' }, { family: 'Calibri' }, { family: 'Fancy Script' }],
      'Calibri was replaced by Carlito and Fancy Script by another font in the PDF, since their licences do not allow them to be passed on.'],
    [[{ family: 'Cambria' }, { family: 'Arial' }, { family: 'Times New Roman' }],
      'Cambria was replaced by Caladea, Arial by Liberation Sans and Times New Roman by Liberation Serif in the PDF, since their licences do not allow them to be passed on.'],
  ];
  for (const [listed, want] of cases) assert.equal(EmbeddedFonts.pdfNote(listed, S), want);
});

test('an .odttf face is read with the GUID key reversed over its first 32 bytes', () => {
  const guid = '{01234567-89AB-CDEF-0123-456789ABCDEF}';
  const zero = new Uint8Array(40);
  const out = EmbeddedFonts.deobfuscate(zero, guid);
  assert.deepEqual(Array.from(out.slice(0, 16)), [0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01,
    0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01]);
  assert.deepEqual(Array.from(out.slice(16, 32)), Array.from(out.slice(0, 16)));
  assert.deepEqual(Array.from(out.slice(32)), [0, 0, 0, 0, 0, 0, 0, 0]);
  assert.deepEqual(Array.from(zero), Array.from(new Uint8Array(40)), 'the bytes given are unchanged');
  assert.deepEqual(EmbeddedFonts.deobfuscate(out, guid), zero);
  assert.equal(EmbeddedFonts.deobfuscate(new Uint8Array(11), guid), null);
  assert.equal(EmbeddedFonts.deobfuscate(zero, 'not a guid'), null);
  assert.equal(EmbeddedFonts.deobfuscate(zero, '{0123}'), null);
});

test('Word fonts are named by whole family names only', () => {
  const names = (t) => WordFonts.named(t).map((s) => s.word);
  assert.deepEqual(names('font-family: "Times New Roman", serif; font-family:calibri'), ['Calibri', 'Times New Roman']);
  assert.deepEqual(names('Arial Narrow and Arial-Black and Calibrio'), []);
  assert.deepEqual(names('<span style="font-family:Arial">'), ['Arial']);
  assert.deepEqual(WordFonts.loads(['Calibri']), ['400 16px "Calibri"', '700 16px "Calibri"',
    'italic 400 16px "Calibri"', 'italic 700 16px "Calibri"']);
});

test('a stand-in whose lines run shorter or longer than the Word font\'s is drawn at the size that evens them', async () => {
  const fetched = [];
  const was = globalThis.fetch;
  globalThis.fetch = (url) => {
    fetched.push(url);
    return Promise.resolve({ ok: true, arrayBuffer: () => Promise.resolve(new Uint8Array([1, 2, 3]).buffer) });
  };
  try {
    const { css, families } = await WordFonts.load('font-family: Cambria; font-family: Aptos; font-family: Calibri');
    assert.deepEqual(families.sort(), ['Aptos', 'Calibri', 'Cambria']);
    const faces = css.split('\n');
    const of = (family) => faces.filter((f) => f.includes('font-family:"' + family + '"'));
    assert.equal(of('Cambria').length, 4);
    for (const f of of('Cambria')) {
      assert.match(f, /;size-adjust:105%;/);
      assert.doesNotMatch(f, /local\(/, 'an installed Cambria is never drawn at the stand-in\'s size');
    }
    // Liberation Sans's letters are 0.6 % wider than Aptos's, so it is drawn
    // that much smaller, always the stand-in: its styles narrow its spaces.
    for (const f of of('Aptos')) {
      assert.match(f, /^@font-face\{font-family:"Aptos";src:url\("data:font\/ttf;base64,AQID"\) format\("truetype"\);/);
      assert.match(f, /;size-adjust:99.4%;/);
    }
    for (const f of of('Calibri')) {
      assert.match(f, /^@font-face\{font-family:"Calibri";src:local\("Calibri"\),url\(/);
      assert.doesNotMatch(f, /size-adjust/);
    }
    assert.ok(fetched.includes('fonts/LiberationSans-Regular.ttf'));
  } finally {
    globalThis.fetch = was;
  }
});

test('saved markup carries one embedded style, replaced on the next save', () => {
  const rule = FontEmbed.faceRule('My "Font"', 700, true, 'data:font/ttf;base64,AAAA');
  assert.equal(rule, '@font-face{font-family:"My \\"Font\\"";src:url("data:font/ttf;base64,AAAA") format("truetype");font-weight:700;font-style:italic;font-display:block}');
  const once = FontEmbed.withRules('<html><head><title>t</title></head><body>x</body></html>', [rule]);
  assert.match(once, /<style data-orvel-embedded-font="">@font-face[^<]*<\/style><\/head>/);
  const twice = FontEmbed.withRules(once, ['@font-face{font-family:"B"}']);
  assert.equal((twice.match(/data-orvel-embedded-font/g) || []).length, 1);
  assert.ok(!twice.includes('My \\"Font\\"'));
  assert.ok(!FontEmbed.withRules(once, []).includes('<style'));
  assert.deepEqual(FontEmbed.codepoints('Hé 中中😀\n', FontEmbed.rangesToSet([[32, 126]])), [0xE9, 0x4E2D, 0x1F600]);
});

function frame(body) {
  const dom = new JSDOM('<!DOCTYPE html><html><head></head><body><article id="flow">' + body + '</article></body></html>');
  return { doc: dom.window.document, flow: dom.window.document.getElementById('flow') };
}

test('the save embeds each face the body font uses, cut by the native side, and says why not', async () => {
  const { doc, flow } = frame('<p class="s-body" style="font-family:\'Liberation Serif\', serif">Plain ' +
    '<span style="font-weight:700;font-family:Liberation Serif">bold 中</span> <i style="font-family:Other">elsewhere</i></p>');
  const calls = [];
  const invoke = (cmd, args) => {
    calls.push([cmd, args]);
    if (cmd === 'resolve_system_font') return Promise.resolve({ id: 'f' + args.weight, family: 'Liberation Serif' });
    if (cmd === 'subset_system_font') {
      return args.id === 'f700' ? Promise.reject(new Error('No installed face matches the selected font'))
        : Promise.resolve({ dataUrl: 'data:font/ttf;base64,QUJD', repertoire: '1', extended: [], intendedLoss: true });
    }
    return Promise.resolve(null);
  };
  const fontEmbed = Object.assign({}, FontEmbed, { repertoire: () => Promise.resolve(FontEmbed.rangesToSet([[32, 126]])) });
  const html = '<html><head></head><body></body></html>';
  const r = await FontProducer.prepare({ html, doc, flow, manifest: {}, bundled: () => Promise.resolve(null), invoke, fontEmbed });
  assert.deepEqual(r.records.map((x) => [x.weight, x.style, x.embedded, x.reason || '']), [
    [400, 'normal', true, ''], [700, 'normal', false, 'No installed face matches the selected font']]);
  assert.equal((r.html.match(/@font-face/g) || []).length, 1);
  const bold = calls.find(([cmd, a]) => cmd === 'subset_system_font' && a.id === 'f700');
  assert.deepEqual(bold[1].codepoints, [0x4E2D]);
  assert.deepEqual(calls.filter(([cmd]) => cmd === 'release_system_font').map(([, a]) => a.id).sort(), ['f400', 'f700']);

  const off = await FontProducer.prepare({ html: r.html, doc, flow, manifest: { fontEmbedding: { embedSelected: false } }, bundled: null, invoke, fontEmbed });
  assert.ok(!off.html.includes('@font-face'), 'switching embedding off takes the old faces out');
  assert.equal(off.records[0].embedded, false);
});

test('a body no style gives a family has no font to embed', () => {
  for (const family of ['-webkit-standard', 'sans-serif']) {
    const { doc, flow } = frame('<p class="s-body" style="font-family:' + family + '">Plain</p>');
    assert.equal(FontProducer.bodyFamily(doc, flow), '', family);
  }
  const { doc, flow } = frame('<p class="s-body" style="font-family:Georgia">Plain</p>');
  assert.equal(FontProducer.bodyFamily(doc, flow), 'Georgia');
});

// A face of `size` bytes that says it is TrueType and whose OS/2 table
// holds `bits` as its embedding permission; nothing else in it is read.
function sfnt(bits, size = 64) {
  const b = new Uint8Array(size);
  const v = new DataView(b.buffer);
  v.setUint32(0, 0x00010000);
  v.setUint16(4, 1);
  v.setUint32(12, 0x4F532F32);
  v.setUint32(20, 28);
  v.setUint32(24, 16);
  v.setUint16(36, bits);
  return b;
}

const GUID = '{75E47363-20F1-45D4-9A84-815E26C8EAAE}';
const dataOf = (bytes) => 'data:application/octet-stream;base64,' + Buffer.from(bytes).toString('base64');

// The carried files of a Word file whose font table embeds `faces`
// ({ family, tag, bytes, target }), each obfuscated with GUID.
function carriedWith(faces) {
  const files = {};
  const fonts = faces.map((f, i) => '<w:font w:name="' + f.family + '"><w:' + f.tag + ' r:id="rId' + i +
    '" w:fontKey="' + GUID + '"/></w:font>').join('');
  const rels = faces.map((f, i) => '<Relationship Id="rId' + i + '" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/font" Target="' +
    (f.target || 'fonts/font' + i + '.odttf') + '"/>').join('');
  files['docx-parts/word/fontTable.xml'] = dataOf(Buffer.from('<w:fonts xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" ' +
    'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">' + fonts + '</w:fonts>'));
  files['docx-parts/word/_rels/fontTable.xml.rels'] = dataOf(Buffer.from('<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
    rels + '</Relationships>'));
  faces.forEach((f, i) => {
    if (f.bytes) files['docx-parts/word/fonts/font' + i + '.odttf'] = dataOf(EmbeddedFonts.deobfuscate(f.bytes, GUID) || f.bytes);
  });
  return files;
}

test('a Word file\'s embedded faces are drawn as their licences allow, for the families its text names', async () => {
  global.DOMParser = new JSDOM('').window.DOMParser;
  try {
    const naming = '<p style="font-family:\'Fancy Script\'">a</p><span style="font-family:Plain Sans">b</span>' +
      '<i style="font-family:&quot;Locked&quot;">c</i> Whole Face, Broken, Missing, Tiny, Uncut';
    // The native side's HarfBuzz pass, here giving each face back as it came
    // (and refusing one): what it was handed is kept to look at.
    const handed = [];
    const cut = (url) => {
      handed.push(url);
      const bytes = Buffer.from(url.slice(url.indexOf(',') + 1), 'base64');
      if (bytes.readUInt16BE(36) === 0x0001) return Promise.reject(new Error('The font could not be read by HarfBuzz.'));
      return Promise.resolve(url);
    };
    const built = await EmbeddedFonts.build(carriedWith([
      { family: 'Fancy Script', tag: 'embedRegular', bytes: sfnt(0x0008) },
      { family: 'Fancy Script', tag: 'embedBoldItalic', bytes: sfnt(0x0004) },
      { family: 'Plain Sans', tag: 'embedBold', bytes: sfnt(0x0000) },
      { family: 'Locked', tag: 'embedRegular', bytes: sfnt(0x0002) },
      { family: 'Whole Face', tag: 'embedItalic', bytes: sfnt(0x0100) },
      { family: 'Broken', tag: 'embedRegular', bytes: new Uint8Array(64).fill(7) },
      { family: 'Missing', tag: 'embedRegular', bytes: null },
      { family: 'Unused Face', tag: 'embedRegular', bytes: sfnt(0) },
      { family: 'Tiny', tag: 'embedRegular', bytes: new Uint8Array(11) },
      { family: 'Uncut', tag: 'embedRegular', bytes: sfnt(0x0001) },
    ]), naming, cut);
    assert.deepEqual(built.families, [
      { family: 'Fancy Script', weight: 400, style: 'normal' },
      { family: 'Fancy Script', weight: 700, style: 'italic' },
      { family: 'Plain Sans', weight: 700, style: 'normal' },
      { family: 'Whole Face', weight: 400, style: 'italic' },
    ]);
    assert.deepEqual(built.refused.map((r) => [r.family, r.reason]), [
      ['Locked', 'its licence does not allow it to be embedded'],
      ['Broken', 'it is not a font this editor can read'],
      ['Missing', 'the file does not carry it'],
      ['Tiny', 'it is not between 12 bytes and 16 MiB'],
      ['Uncut', 'The font could not be read by HarfBuzz.'],
    ]);
    assert.deepEqual(built.listed, [{ reason: 'its licence does not allow it to be cut to the characters used', family: 'Whole Face', weight: 400, style: 'italic' }]);
    assert.equal((built.css.match(/@font-face/g) || []).length, 4);
    assert.equal((built.printCss.match(/@font-face/g) || []).length, 3);
    assert.ok(!built.printCss.includes('Whole Face'));
    // Every face drawn went through the cut, de-obfuscated.
    assert.equal(handed.length, 5);
    assert.deepEqual(new Uint8Array(Buffer.from(handed[0].slice(handed[0].indexOf(',') + 1), 'base64')), sfnt(0x0008));
    assert.ok(built.css.includes(handed[0]));
    assert.deepEqual(EmbeddedFonts.loads(built.families.slice(1, 2)), ['italic 700 16px "Fancy Script"']);
    assert.deepEqual(await EmbeddedFonts.build({}, naming, cut), { css: '', printCss: '', families: [], refused: [], listed: [] });
  } finally {
    delete global.DOMParser;
  }
});

test('a family name from the font table cannot end the style it is written into', async () => {
  global.DOMParser = new JSDOM('').window.DOMParser;
  try {
    const family = 'Evil&lt;/style&gt;&lt;script&gt;x{}';
    const built = await EmbeddedFonts.build(carriedWith([{ family, tag: 'embedRegular', bytes: sfnt(0) }]),
      'font-family:"Evil/stylescriptx"', (url) => url);
    assert.equal(built.families[0].family, 'Evil/stylescriptx');
    assert.ok(!/[<>]/.test(built.css));
  } finally {
    delete global.DOMParser;
  }
});
