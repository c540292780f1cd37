'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { JSDOM } = require('jsdom');
const Equations = require('../../page/equations.js');

const ml = (src, opts) => Equations.render(src, opts).mathml;
const om = (src) => Equations.render(src).omml;
const inner = (src, opts) => ml(src, opts).replace(/^<math[^>]*>/, '').replace(/<\/math>$/, '');

test('the parser reads the subset as LaTeX reads it and lists what it does not know', () => {
  const cases = [
    // source, MathML inside <math>, unknown
    ['', '<mrow></mrow>', []],
    ['ab', '<mrow><mi>a</mi><mi>b</mi></mrow>', []],
    ['\\mathrm{ab}', '<mrow><mi mathvariant="normal">ab</mi></mrow>', []],
    ['\\sin x', '<mrow><mi mathvariant="normal">sin</mi><mi>x</mi></mrow>', []],
    ['x_a_b', '<mrow><msub><mi>x</mi><mi>b</mi></msub></mrow>', []],
    ['^2', '<mrow><mn>2</mn></mrow>', []],
    ['{}^2', '<mrow><msup><mrow></mrow><mn>2</mn></msup></mrow>', []],
    ['\\foo x', '<mrow><mtext>\\foo</mtext><mi>x</mi></mrow>', ['\\foo']],
    ['\\begin{array}x', '<mrow><mtext>\\begin{array}</mtext><mi>x</mi></mrow>', ['\\begin{array}']],
    ['\\left( x', '<mrow><mrow><mo fence="true" stretchy="true">(</mo><mrow><mi>x</mi></mrow></mrow></mrow>', []],
    ['\\right)', '<mrow><mo>)</mo></mrow>', []],
    ['\\|', '<mrow><mo>‖</mo></mrow>', []],
    ['\\left\\| x \\right\\|', '<mrow><mrow><mo fence="true" stretchy="true">‖</mo><mrow><mi>x</mi></mrow><mo fence="true" stretchy="true">‖</mo></mrow></mrow>', []],
    // The escaped ampersand and the backslash fence, which the Word reader writes.
    ['a \\& b', '<mrow><mi>a</mi><mo>&amp;</mo><mi>b</mi></mrow>', []],
    ['\\left\\backslash x \\right.', '<mrow><mrow><mo fence="true" stretchy="true">\\</mo><mrow><mi>x</mi></mrow></mrow></mrow>', []],
    ['\\Gamma\\gamma', '<mrow><mi mathvariant="normal">Γ</mi><mi>γ</mi></mrow>', []],
    ['2.75x\'', '<mrow><mn>2.75</mn><mi>x</mi><mo>′</mo></mrow>', []],
    ['\\text{a \\{ b}', '<mrow><mtext>a { b</mtext></mrow>', []],
    ['\\sqrt[3]{x}', '<mrow><mroot><mrow><mi>x</mi></mrow><mrow><mn>3</mn></mrow></mroot></mrow>', []],
    ['\\binom{n}{k}', '<mrow><mrow><mo fence="true" stretchy="true">(</mo><mfrac linethickness="0"><mrow><mi>n</mi></mrow>' +
      '<mrow><mi>k</mi></mrow></mfrac><mo fence="true" stretchy="true">)</mo></mrow></mrow>', []],
    ['\\mathbf{v}', '<mrow><mstyle mathvariant="bold"><mrow><mi>v</mi></mrow></mstyle></mrow>', []],
    // One rule over the whole base, not a mark over each letter.
    ['\\overline{AB}', '<mrow><mrow style="border-top: 0.04em solid; padding-top: 0.12em"><mrow><mi>A</mi><mi>B</mi></mrow></mrow></mrow>', []],
    ['a\\,b\\!c', '<mrow><mi>a</mi><mspace width="0.1667em"></mspace><mi>b</mi><mspace width="-0.1667em"></mspace><mi>c</mi></mrow>', []],
  ];
  for (const [src, want, unknown] of cases) {
    const r = Equations.render(src);
    assert.equal(inner(src), want, src);
    assert.deepEqual(r.unknown, unknown, src);
  }
  assert.match(ml('x'), /^<math xmlns="http:\/\/www\.w3\.org\/1998\/Math\/MathML" display="block">/);
  assert.match(ml('x', { display: false }), /display="inline"/);
  assert.match(ml('x', { display: 0 }), /display="block"/);
  assert.equal(om(''), '<m:oMath></m:oMath>');
  assert.equal(Equations.render(undefined).omml, '<m:oMath></m:oMath>');
});

test('big operators set their limits under and over in display, beside in text and for integrals', () => {
  const sum = '\\sum_{i=1}^{n} x_i';
  assert.match(inner(sum), /^<mrow><munderover><mo largeop="true" movablelimits="false">∑<\/mo>/);
  assert.match(inner(sum, { display: false }), /^<mrow><msubsup><mo largeop="true" movablelimits="true">∑/);
  assert.match(inner('\\int_0^1 f'), /^<mrow><msubsup><mo largeop="true" movablelimits="true">∫/);
  // In OMML the operator holds the subscripted x as its operand.
  assert.match(om(sum), /<m:nary><m:naryPr><m:chr m:val="∑"\/><m:limLoc m:val="undOvr"\/><\/m:naryPr>.*<m:e><m:sSub><m:e><m:r><m:t xml:space="preserve">x<\/m:t>/);
  assert.match(om('\\int_0 f'), /<m:limLoc m:val="subSup"\/><m:supHide m:val="1"\/>/);
  // An operator after the sign is not its operand.
  assert.match(om('\\sum = x'), /<m:e><\/m:e><\/m:nary><m:r><m:rPr><m:sty m:val="p"\/><\/m:rPr><m:t xml:space="preserve">=/);
});

test('the other n-ary signs, braces with labels and a linear caret draw what Word draws', () => {
  // Word's n-ary gallery: each its own sign, integrals with their limits beside.
  for (const [src, sign, loc] of [['\\bigwedge_{i} a', '⋀', 'undOvr'], ['\\bigoplus_{k} V', '⨁', 'undOvr'],
    ['\\oiint_{S} F', '∯', 'subSup'], ['\\oiiint_{V} F', '∰', 'subSup']]) {
    assert.deepEqual(Equations.render(src).unknown, [], src);
    assert.match(inner(src), new RegExp('^<mrow><m(?:under|sub)><mo largeop="true" movablelimits="(?:false|true)">' + sign + '</mo>'), src);
    assert.match(om(src), new RegExp('<m:chr m:val="' + sign + '"/><m:limLoc m:val="' + loc + '"/>'), src);
  }
  // The label of a brace sits beyond the brace, in MathML and as Word's limit.
  assert.equal(inner('\\underbrace{a+b}_{n}'),
    '<mrow><munder><munder><mrow><mi>a</mi><mo>+</mo><mi>b</mi></mrow><mo stretchy="true">⏟</mo></munder><mrow><mi>n</mi></mrow></munder></mrow>');
  assert.match(om('\\underbrace{a+b}_{n}'), /^<m:oMath><m:limLow><m:e><m:groupChr><m:groupChrPr><m:chr m:val="⏟"\/><\/m:groupChrPr><m:e>.*<\/m:groupChr><\/m:e><m:lim>/);
  assert.match(inner('\\overbrace{x}^{k}'), /^<mrow><mover><mover><mrow><mi>x<\/mi><\/mrow><mo stretchy="true">⏞<\/mo><\/mover><mrow><mi>k<\/mi><\/mrow><\/mover>/);
  assert.match(om('\\overbrace{x}'), /^<m:oMath><m:groupChr><m:groupChrPr><m:chr m:val="⏞"\/><m:pos m:val="top"\/><m:vertJc m:val="bot"\/><\/m:groupChrPr>/);
  // The caret and underscore of a linear-format equation are characters, kept in OMML.
  assert.equal(inner('e\\^x_\\_'), '<mrow><mi>e</mi><mo>^</mo><msub><mi>x</mi><mo>_</mo></msub></mrow>');
  assert.match(om('e\\^x'), /<m:t xml:space="preserve">\^<\/m:t>/);
  assert.deepEqual(Equations.render('e\\^x').unknown, []);
});

test('matrices, cases and aligned rows are written as Word writes them', () => {
  const p = om('\\begin{pmatrix} a & b \\\\ c \\end{pmatrix}');
  assert.match(p, /^<m:oMath><m:d><m:dPr><m:begChr m:val="\("\/><m:endChr m:val="\)"\/><\/m:dPr><m:e><m:m>/);
  assert.match(p, /<m:count m:val="2"\/><m:mcJc m:val="center"\/>/);
  // The short row is padded with an empty cell.
  assert.match(p, /<m:mr><m:e><m:r><m:t xml:space="preserve">c<\/m:t><\/m:r><\/m:e><m:e><\/m:e><\/m:mr>/);
  const cases1 = om('\\begin{cases} a \\\\ b \\\\ \\end{cases}');
  assert.match(cases1, /^<m:oMath><m:d><m:dPr><m:begChr m:val="\{"\/><m:endChr m:val=""\/><\/m:dPr><m:e><m:eqArr><m:e>.*a.*<\/m:e><m:e>.*b.*<\/m:e><\/m:eqArr>/);
  assert.equal((cases1.match(/<m:e>/g) || []).length, 3, 'the empty row after the closing \\\\ is dropped');
  const cases2 = om('\\begin{cases} a & x > 0 \\\\ b & x \\le 0 \\end{cases}');
  assert.match(cases2, /^<m:oMath><m:d>.*<m:e><m:m>.*<m:mcJc m:val="left"\/>/);
  const al = om('\\begin{aligned} a &= b \\\\ c &= d \\end{aligned}');
  assert.equal((al.match(/<m:rPr><m:sty m:val="p"\/><m:aln\/><\/m:rPr><m:t xml:space="preserve">=<\/m:t>/g) || []).length, 2);
  // A second cell that starts with something other than a run gets an empty run carrying the point.
  assert.match(om('\\begin{aligned} a & \\frac{1}{2} \\end{aligned}'), /<m:r><m:rPr><m:aln\/><\/m:rPr><\/m:r><m:f>/);
  assert.match(om('\\begin{aligned} a & b \\end{aligned}'), /<m:r><m:rPr><m:aln\/><\/m:rPr><m:t xml:space="preserve">b/);
  // In MathML the cells of paired rows sit right and left of the point; lone cells are centred.
  assert.match(ml('\\begin{aligned} a &= b \\end{aligned}'), /<mtable displaystyle="true"><mtr><mtd style="text-align: -webkit-right; padding-left: 0; padding-right: 0"><mi>a<\/mi><\/mtd><mtd style="text-align: -webkit-left/);
  assert.match(ml('\\begin{aligned} a \\end{aligned}', { display: false }), /<mtable displaystyle="false"><mtr><mtd style="text-align: -webkit-center/);
});

test('spaces, text, roots and accents in OMML', () => {
  assert.match(om('a\\,b'), /<m:t xml:space="preserve">\u2009<\/m:t>/);
  assert.match(om('a\\quad b'), /<m:t xml:space="preserve">\u2003<\/m:t>/);
  assert.doesNotMatch(om('a\\!b'), /\u2009|\u2003/);
  assert.match(om('\\text{a b}'), /<m:r><m:rPr><m:nor\/><\/m:rPr><m:t xml:space="preserve">a b<\/m:t><\/m:r>/);
  assert.match(om('\\sqrt{x}'), /<m:rad><m:radPr><m:degHide m:val="1"\/><\/m:radPr><m:deg><\/m:deg><m:e>/);
  assert.match(om('\\vec{v}'), /<m:acc><m:accPr><m:chr m:val="\u20d7"\/><\/m:accPr>/);
  assert.match(om('\\overline{AB}'), /^<m:oMath><m:bar><m:barPr><m:pos m:val="top"\/><\/m:barPr><m:e><m:r><m:t xml:space="preserve">A<\/m:t><\/m:r><m:r><m:t xml:space="preserve">B</);
  assert.match(om('\\binom{n}{k}'), /<m:d><m:dPr><m:begChr m:val="\("\/><m:endChr m:val="\)"\/><\/m:dPr><m:e><m:f><m:fPr><m:type m:val="noBar"\/>/);
  assert.match(om('a < b'), /&lt;/);
  // A function and its argument are Word's function object; alone, an upright run.
  assert.match(om('\\sin x'), /^<m:oMath><m:func><m:fName><m:r><m:rPr><m:sty m:val="p"\/><\/m:rPr><m:t xml:space="preserve">sin<\/m:t><\/m:r><\/m:fName><m:e><m:r><m:t xml:space="preserve">x<\/m:t>/);
  assert.match(om('\\sin = 0'), /^<m:oMath><m:r><m:rPr><m:sty m:val="p"\/><\/m:rPr><m:t xml:space="preserve">sin/);
});

test('a character outside the Basic Multilingual Plane is one token and reaches OMML whole', () => {
  const toks = Equations.tokenize('\u{1D49C}+x');
  assert.deepEqual(toks.map((t) => [t.type, t.value]), [['op', '\u{1D49C}'], ['op', '+'], ['ident', 'x']]);
  assert.deepEqual([toks[0].at, toks[0].end], [0, 2]);
  for (const src of ['\u{1D49C}', '\\\u{1F600}', '\\text{\u{1F600}}']) {
    const r = Equations.render(src);
    // No lone surrogate anywhere: the text survives a UTF-8 round trip.
    assert.equal(Buffer.from(r.omml, 'utf8').toString('utf8'), r.omml, src);
    assert.ok(r.omml.includes(src.includes('text') ? '\u{1F600}' : src.replace('\\', '')), src);
  }
});

test('nesting past the bound shows the rest as typed instead of failing', () => {
  for (const src of ['{'.repeat(100000) + 'x', '\\frac'.repeat(50000) + 'ab', '\\left('.repeat(50000) + 'x',
    '\\sqrt['.repeat(50000), '\\begin{matrix}'.repeat(50000)]) {
    const r = Equations.render(src);
    assert.match(r.mathml, /<mtext>/, src.slice(0, 12));
    assert.ok(r.omml.length > 0);
  }
  // Within the bound nothing is shown as text.
  const ok = '{'.repeat(200) + 'x' + '}'.repeat(200);
  assert.doesNotMatch(ml(ok), /mtext/);
});

test('the presets parse whole and draw MathML the document cleaner keeps unchanged', () => {
  const host = new JSDOM('');
  global.DOMParser = host.window.DOMParser;
  const OrvelFormats = global.OrvelFormats = require('../../page/shell/formats.js');
  require('../../page/formats-page.js');
  const PageDoc = require('../../page/page-doc.js');
  const DocSanitise = require('../../page/doc-sanitise.js');
  const vocab = OrvelFormats.vocabulary('page');
  const names = Equations.PRESETS.map((p) => p.name);
  assert.deepEqual(names, ['Fraction', 'Power', 'Root', 'Sum', 'Integral', 'Quadratic', 'Mean', 'Manning', 'Water balance']);
  const extra = ['\\begin{aligned} a &= b \\\\ c &= \\frac{1}{2} \\end{aligned}', '\\begin{cases} 1 & x > 0 \\\\ 0 \\end{cases}',
    '\\binom{n}{k} \\hat{x} \\widetilde{y} \\mathbf{v} \\left\\langle a \\right\\rangle', '\\overline{AB} \\vec{v} \\bar{x}', '\\sqrt[3]{x} \\, \\text{if} \\; y'];
  for (const src of Equations.PRESETS.map((p) => p.source).concat(extra)) {
    const r = Equations.render(src);
    assert.deepEqual(r.unknown, [], src);
    for (const display of [true, false]) {
      const { mathml } = Equations.render(src, { display });
      const host2 = display ? '<div class="s-equation" contenteditable="false">' : '<p class="s-body">a <span class="s-math" contenteditable="false">';
      const close = display ? '</div>' : '</span></p>';
      const part = PageDoc.fromBody(host2 + mathml + close, { title: 'T' });
      const c = DocSanitise.clean(part, vocab);
      assert.deepEqual(c.removed, [], src);
      assert.equal(c.html, part, src);
    }
  }
});

test('the MathML has the structure of an independent renderer\'s', (t) => {
  let temml;
  try { temml = require('temml'); } catch { t.skip('temml is not installed'); return; }
  const dom = new JSDOM('');
  const parse = (s) => new dom.window.DOMParser().parseFromString(s, 'application/xml').documentElement;
  // The structural elements, in document order, leaving out rows and styling.
  const LOOSE = new Set(['mrow', 'mstyle', 'semantics', 'annotation', 'math', 'mpadded', 'mspace']);
  function shape(el, out) {
    for (const c of el.children) {
      const name = c.localName;
      // Accent marks are the renderers' own choice of character, and of the
      // box they are set in.
      const up = el.parentElement;
      const padded = el.localName === 'mpadded' && up && up.localName === 'mover' && el === up.lastElementChild;
      const accent = name === 'mo' && c === el.lastElementChild && (el.localName === 'mover' || padded);
      if (accent) out.push('accent');
      else if (!LOOSE.has(name)) out.push(/^m[ino]$/.test(name) ? name + ':' + c.textContent.replace(/\s/g, '') : name);
      shape(c, out);
    }
    return out;
  }
  // TeX sets the slash as an ordinary symbol; the subset reads every other
  // character as an operator.
  const norm = (list) => list.filter((x) => x !== 'mo:' && x !== 'mtext:').map((x) => (x === 'mi:/' ? 'mo:/' : x));
  const sources = Equations.PRESETS.map((p) => p.source).concat(['\\binom{n}{k}', '\\sqrt[3]{x+1}',
    '\\left( \\frac{a}{b} \\right)', '\\begin{pmatrix} a & b \\\\ c & d \\end{pmatrix}', '\\hat{x}_1^2']);
  for (const src of sources) {
    const ours = norm(shape(parse(Equations.render(src).mathml), []));
    const theirs = norm(shape(parse(temml.renderToString(src, { displayMode: true, xml: true })), []));
    assert.deepEqual(ours, theirs, src);
  }
});
