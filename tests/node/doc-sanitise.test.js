'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { JSDOM, ResourceLoader, VirtualConsole } = require('jsdom');

const host = new JSDOM('');
global.DOMParser = host.window.DOMParser;
const OrvelFormats = global.OrvelFormats = require('../../page/shell/formats.js');
require('../../page/formats-page.js');
const PageDoc = require('../../page/page-doc.js');
const DocSanitise = require('../../page/doc-sanitise.js');

const vocab = OrvelFormats.vocabulary('page');
const part = (flow, opts) => PageDoc.fromBody(flow, Object.assign({ title: 'T' }, opts));
const items = (r) => Object.fromEntries(r.removed.map((x) => [x.item, x.count]));
const flowOf = (r) => PageDoc.parse(r.html).flow;

test('a part this program wrote comes back as the identical string', () => {
  const own = part('<h1 class="s-title">T</h1><p class="s-body" data-block-id="01H" style="text-align: center; margin-left: 2em">a <strong>b</strong> ' +
    '<span class="doc-field" data-field="date">x</span></p><figure><img src="data:image/png;base64,AAAA" alt="p"></figure>' +
    '<div class="s-chart" data-chart="{}"><svg viewBox="0 0 10 10"><rect class="bar" x="1" width="2" fill="url(#g)"/></svg></div>' +
    '<div class="s-equation"><math><mi>x</mi></math></div><table><tbody><tr><td colspan="2">c</td></tr></tbody></table>');
  const r = DocSanitise.clean(own, vocab);
  assert.equal(r.changed, false);
  assert.equal(r.html, own);
  assert.deepEqual(r.removed, []);
  assert.equal(DocSanitise.sentence(r.removed), '');
});

test('an @import removed from an owned stylesheet region keeps the region\'s markers and is named', () => {
  const M = PageDoc.MARKERS;
  const own = part('<p class="s-body">a</p>');
  const cases = [
    // The import written first in the document region, where a hand edit would put it.
    [M.DOC_START, M.DOC_START + '\n@import url("https://fonts.example/css?family=A");\n', 'style @import of https://fonts.example/css?family=A'],
    // Written just before the theme region's end, the import's piece holds the end marker.
    [M.THEME_END, '@import "https://e.example/t.css"; ' + M.THEME_END, 'style @import of https://e.example/t.css'],
    // A block after the import: the whole block goes, its comments stay.
    [M.DOC_END, '@import url(x.css) screen { p { color: red } ' + M.DOC_END + ' }', 'style @import of x.css'],
    // A long address is cut short in the notice.
    [M.DOC_START, M.DOC_START + '@import url(https://e.example/' + 'a'.repeat(200) + ');', 'style @import of https://e.example/' + 'a'.repeat(61) + '\u2026'],
  ];
  for (const [marker, replacement, item] of cases) {
    const html = own.replace(marker, replacement);
    assert.notEqual(html, own);
    const r = DocSanitise.clean(html, vocab);
    assert.deepEqual(r.removed, [{ item, count: 1 }], replacement);
    assert.ok(!/@import/i.test(r.html), 'the import went: ' + replacement);
    const regions = PageDoc.parse(r.html).regions;
    assert.ok(regions.theme && regions.doc && regions.flow, 'the part is still one of the editor\'s own: ' + replacement);
    assert.match(DocSanitise.sentence(r.removed), new RegExp(item.slice(0, 30).replace(/[.?*()]/g, '\\$&')));
  }
});

test('removal rules and their tally', async (t) => {
  const cases = [
    ['onclick on a paragraph', '<p class="s-body" onclick="x()">a</p>', { 'attribute onclick': 1 }, (f) => !f.includes('onclick')],
    ['unknown class beside s-body', '<p class="s-body zzz">a</p>', { 'class zzz': 1 }, (f) => f.includes('class="s-body"')],
    ['font element unwrapped, its text kept', '<p class="s-body"><font color="red">keep</font></p>', { '<font>': 1 }, (f) => f.includes('keep') && !f.includes('<font')],
    ['javascript link', '<p><a href="javascript:alert(1)">x</a></p>', { 'attribute href that runs code': 1 }, (f) => !f.includes('javascript')],
    ['tab-split scheme', '<p><a href="java&#9;script:alert(1)">x</a></p>', { 'attribute href that runs code': 1 }, (f) => !f.includes('script:')],
    ['data URL of an HTML page', '<p><img src="data:text/html,<script>x</script>"></p>', { 'attribute src that runs code': 1 }, (f) => !f.includes('text/html')],
    ['PNG data URL stays', '<p><img src="data:image/png;base64,AA"></p>', {}, (f) => f.includes('data:image/png')],
    ['style with a remote background', '<p style="color: red; background: url(http://e.example/x.png)">a</p>', { 'style background': 1 }, (f) => f.includes('style="color: red"')],
    ['mixed data and remote url in one declaration', '<p style="background: url(data:image/png;base64,AA), url(//e.example/y)">a</p>', { 'style background': 1 }, (f) => !f.includes('style=')],
    ['data URL declaration survives another being dropped', '<p style="background:url(data:image/png;base64,AA); behavior: url(x.htc)">a</p>', { 'style behavior': 1 }, (f) => f.includes('data:image/png;base64,AA')],
    ['escaped url() in a style', '<p style="background: \\75 rl(http://e.example/x)">a</p>', { 'style background': 1 }, (f) => !f.includes('e.example')],
    ['image-set with a remote picture', '<p style="background-image: image-set(&quot;http://e.example/a.png&quot; 1x)">a</p>', { 'style background-image': 1 }, (f) => !f.includes('e.example')],
    ['inline svg: gradient refers to a sibling, use removed', '<svg><lineargradient id="a" href="#b"></lineargradient><use href="#a"></use></svg>', { '<use>': 1 }, (f) => f.includes('href="#b"')],
    ['svg fill that fetches', '<svg><rect fill="url(http://e.example/f)"></rect></svg>', { 'attribute fill that fetches': 1 }, (f) => !f.includes('e.example')],
    ['svg link out of the document', '<svg><lineargradient href="http://e.example/g"></lineargradient></svg>', { 'attribute href that leaves the document': 1 }, (f) => !f.includes('e.example')],
    ['foreignObject with HTML inside, tallied once', '<svg><foreignObject><p onclick="x">in</p></foreignObject></svg>', { '<foreignobject>': 1 }, (f) => !f.includes('in<')],
    ['svg inside a chart is held to the same list', '<div class="s-chart"><svg><image href="http://e.example/i.png"></image><script>1</script></svg></div>', { '<image>': 1, '<script>': 1 }, (f) => !f.includes('e.example')],
    ['MathML outside an equation', '<p><math><mi>x</mi></math></p>', { '<math>': 1 }, (f) => !f.includes('<math')],
    ['generated content is stripped', '<p class="s-body">a</p><div data-orvelpage-generated="gap">g</div>', { '<div>': 1 }, (f) => !f.includes('>g<')],
    ['meta refresh in the body', '<p><meta http-equiv="refresh" content="0;url=http://e.example"></p>', { '<meta http-equiv>': 1 }, (f) => !f.includes('refresh')],
    ['srcset that fetches', '<p><img src="data:image/png;base64,AA" srcset="http://e.example/2x.png 2x"></p>', { 'attribute srcset that fetches': 1 }, (f) => !f.includes('srcset')]
  ];
  for (const [name, flow, want, check] of cases) {
    await t.test(name, () => {
      const r = DocSanitise.clean(part(flow), vocab);
      assert.equal(r.changed, Object.keys(want).length > 0);
      for (const [k, v] of Object.entries(want)) assert.equal(items(r)[k], v, k + ' in ' + JSON.stringify(r.removed));
      assert.ok(check(flowOf(r)), flowOf(r));
    });
  }
});

// The deepest element below a parsed part's body, counted without recursion.
function deepest(html) {
  const doc = new host.window.DOMParser().parseFromString(html, 'text/html');
  const depth = new Map([[doc.body, 0]]);
  let most = 0;
  for (const node of doc.body.querySelectorAll('*')) {
    const d = depth.get(node.parentNode) + 1;
    depth.set(node, d);
    most = Math.max(most, d);
  }
  return { doc, most };
}

test('markup nested past forty levels is flattened with its text kept and said once', async (t) => {
  const nest = (open, close, n, inner) => open.repeat(n) + inner + close.repeat(n);
  const cases = [
    // The engine's parser stops nesting at about 500 levels; these go past that.
    ['nested divs', nest('<div>', '</div>', 700, 'deep text'), ['deep text']],
    ['bold and italic nested in turn', nest('<b><i>', '</i></b>', 350, 'styled'), ['styled']],
    ['tables nested in cells', nest('<table><tbody><tr><td>', '</td></tr></tbody></table>', 175, 'cell'), ['cell']],
  ];
  for (const [name, flow, texts] of cases) {
    await t.test(name, () => {
      const r = DocSanitise.clean(part('<p class="s-body">before</p>' + flow), vocab);
      const { doc, most } = deepest(r.html);
      assert.ok(most <= 41, 'nesting left: ' + most);
      const text = doc.getElementById('flow').textContent;
      for (const want of ['before', ...texts]) assert.ok(text.includes(want), want);
      assert.ok(items(r)['nesting past 40 levels'] > 0, JSON.stringify(r.removed));
      assert.match(DocSanitise.sentence(r.removed), /nesting past 40 levels \(\d+\)/);
    });
  }
  await t.test('the picture stays and the drawing goes', () => {
    const r = DocSanitise.clean(part(nest('<div>', '</div>', 60, '<img src="data:image/png;base64,AA" alt="kept"><svg></svg>')), vocab);
    assert.ok(r.html.includes('alt="kept"'));
    assert.ok(!r.html.includes('<svg'));
  });
  await t.test('forty levels below the body are left as they are', () => {
    // The part's body holds the flow's article, so 39 more reach the limit.
    const within = part(nest('<div>', '</div>', 39, 'x'));
    assert.equal(deepest(within).most, 40);
    assert.equal(DocSanitise.clean(within, vocab).changed, false);
  });
  await t.test('a header or footer fragment is held to the same depth', () => {
    const r = DocSanitise.cleanPart('<div class="furniture">' + nest('<span>', '</span>', 700, 'foot') + '</div>', vocab);
    assert.ok(r.html.includes('foot'));
    assert.ok(deepest(r.html).most <= 41);
  });
});

test('a drawing with more text than the engine lays out in time is shown as the placeholder, its own data kept', async (t) => {
  const drawing = (chars) => '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><text x="1" y="5">' + 'w'.repeat(chars) + '</text></svg>';
  const b64 = (text) => 'data:image/svg+xml;base64,' + Buffer.from(text).toString('base64');
  const back = (url) => Buffer.from(url.slice(url.indexOf(',') + 1), 'base64').toString();
  const cases = [
    ['an inline drawing', (n) => drawing(n)],
    ['an SVG picture, percent-encoded', (n) => '<img alt="d" src="data:image/svg+xml;charset=utf-8,' + encodeURIComponent(drawing(n)) + '">'],
    ['an SVG picture in base64', (n) => '<img alt="d" src="' + b64(drawing(n)) + '">'],
  ];
  for (const [name, make] of cases) {
    await t.test(name, () => {
      const r = DocSanitise.clean(part('<p class="s-body">' + make(3000) + '</p>'), vocab);
      const img = new host.window.DOMParser().parseFromString(r.html, 'text/html').querySelector('#flow img');
      assert.match(img.getAttribute('src'), /^data:image\/svg\+xml;charset=utf-8,.*A%20picture%20RuvivUdod/);
      assert.ok(back(img.getAttribute('data-orvelpage-original')).includes('w'.repeat(3000)), 'the drawing itself is kept');
      assert.equal(items(r)['drawing with more than 2000 characters of text, shown as a placeholder'], 1);
      const within = part('<p class="s-body">' + make(1500) + '</p>');
      assert.equal(DocSanitise.clean(within, vocab).changed, false, 'a drawing within the bound is left alone');
    });
  }
});

// Nested entities as a hostile sender writes them: each level ten of the one below.
function entitySvg(levels) {
  let dtd = '<!DOCTYPE svg [<!ENTITY e0 "aaaaaaaaaa">';
  for (let i = 1; i <= levels; i++) dtd += '<!ENTITY e' + i + ' "' + ('&e' + (i - 1) + ';').repeat(10) + '">';
  return dtd + ']><svg xmlns="http://www.w3.org/2000/svg" width="40" height="20"><text y="10">&e' + levels + ';</text></svg>';
}

test('an SVG picture that declares entities is never kept for a renderer: the placeholder stands in and its data goes', async (t) => {
  const b64 = (text) => 'data:image/svg+xml;base64,' + Buffer.from(text).toString('base64');
  const utf16 = (text) => 'data:image/svg+xml;base64,' + Buffer.from(text, 'utf16le').toString('base64');
  const pct = (text) => 'data:image/svg+xml;charset=utf-8,' + encodeURIComponent(text);
  const plain = b64('<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>');
  const cases = [
    ['four levels in base64', '<img alt="d" src="' + b64(entitySvg(4)) + '">'],
    ['three levels percent-encoded', '<img alt="d" src="' + pct(entitySvg(3)) + '">'],
    ['an internal subset in UTF-16', '<img alt="d" src="' + utf16('<!DOCTYPE svg [ ]><svg xmlns="http://www.w3.org/2000/svg"/>') + '">'],
    ['behind a shown placeholder', '<img alt="d" src="' + plain + '" data-orvelpage-original="' + b64(entitySvg(2)) + '">'],
  ];
  for (const [name, markup] of cases) {
    await t.test(name, () => {
      const r = DocSanitise.clean(part('<p class="s-body">' + markup + '</p>'), vocab);
      const img = new host.window.DOMParser().parseFromString(r.html, 'text/html').querySelector('#flow img');
      assert.match(img.getAttribute('src'), /A%20picture%20RuvivUdod/);
      assert.equal(img.hasAttribute('data-orvelpage-original'), false);
      assert.equal(items(r)['SVG picture that declares entities, shown as a placeholder'], 1);
      assert.ok(!/ENTITY|%3C!DOCTYPE/i.test(r.html));
    });
  }
  await t.test('in a style', () => {
    const r = DocSanitise.clean(part('<p class="s-body" style="color: red; background-image: url(' + b64(entitySvg(3)) + ')">x</p>'), vocab);
    assert.equal(items(r)['style background-image'], 1);
    assert.ok(r.html.includes('color: red'));
  });
  await t.test('a document type without a subset stays', () => {
    const own = part('<p class="s-body"><img alt="d" src="' + b64('<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "x.dtd"><svg xmlns="http://www.w3.org/2000/svg"/>') + '"></p>');
    assert.equal(DocSanitise.clean(own, vocab).changed, false);
  });
});

test('the envelope: head, body attributes and elements outside the flow', () => {
  const html = part('<p class="s-body">a</p>')
    .replace('<head>', '<head><meta http-equiv="refresh" content="0;url=x"><base href="http://e.example/"><link rel="stylesheet" href="http://e.example/a.css">')
    .replace('<body class="ruvivudod">', '<body class="ruvivudod" onload="x()"><script>alert(1)</script><aside class="mine" data-x="kept">side</aside>')
    .replace('</style>', '.mine { color: red } @import url(http://e.example/b.css); .q { background: url("https://e.example/b.png"); color: blue }' +
      ' @font-face { font-family: A; src: url(data:font/woff2;base64,AAAA) } @font-face { font-family: B; src: url(https://e.example/f.woff2) }</style>');
  const r = DocSanitise.clean(html, vocab);
  const got = items(r);
  assert.deepEqual([got['<meta http-equiv>'], got['<base>'], got['<link>'], got['attribute onload'], got['<script>'], got['style @import of http://e.example/b.css'], got['style background'], got['style src']],
    [1, 1, 1, 1, 1, 1, 1, 1]);
  assert.ok(r.html.startsWith('<!DOCTYPE html>'));
  assert.ok(r.html.includes('<aside class="mine" data-x="kept">side</aside>'), 'outside the flow only what runs or loads goes');
  assert.ok(r.html.includes('data:font/woff2;base64,AAAA'), 'embedded fonts stay');
  assert.ok(r.html.includes('color: blue'), 'the rest of a rule stays');
  assert.ok(!/e\.example/.test(r.html), 'no remote address is left');
});

test('the cleaned part handed over parsed: the same part as the text clean gives, its flow only in the document', () => {
  const owned = part('<p class="s-body">a <strong>b</strong></p>');
  const hostile = part('<p class="s-body" onclick="x()">a</p><font>f</font><p class="s-body"><img src="x" onerror="y()"></p>')
    .replace('<head>', '<head><meta http-equiv="refresh" content="0;url=x">')
    .replace('<body class="ruvivudod">', '<body class="ruvivudod" onload="x()"><aside data-x="kept">side</aside>');
  const envelope = (text) => PageDoc.serialise(PageDoc.parse(text), { flow: '' });
  for (const html of [owned, hostile]) {
    const text = DocSanitise.clean(html, vocab);
    const parsed = DocSanitise.cleanDocument(html, vocab);
    assert.equal(parsed.changed, text.changed);
    assert.deepEqual(parsed.removed, text.removed);
    assert.equal(envelope(parsed.html), envelope(text.html), 'what holds the flow');
    assert.equal(parsed.doc.getElementById('flow').innerHTML, new host.window.DOMParser().parseFromString(text.html, 'text/html').getElementById('flow').innerHTML);
    if (text.changed) assert.equal(PageDoc.parse(parsed.html).flow, '', 'the flow is not written out');
    else assert.equal(parsed.html, html, 'an owned part is the very string');
  }
});

test('a class only the part\'s own stylesheet styles stays', () => {
  const html = part('<p class="s-body callout">a</p>').replace(PageDoc.MARKERS.DOC_START + '\n', PageDoc.MARKERS.DOC_START + '\n.callout { color: red }\n');
  assert.equal(DocSanitise.clean(html, vocab).changed, false);
});

test('sentence: six items and how many more', () => {
  const removed = ['a', 'b', 'c', 'd', 'e', 'f', 'g'].map((x, i) => ({ item: '<' + x + '>', count: i === 0 ? 2 : 1 }));
  assert.equal(DocSanitise.sentence(removed), 'This file had markup that RuvivUdod does not write, and it was taken out when it was opened: ' +
    '<a> (2), <b>, <c>, <d>, <e>, <f>, and 1 more. The file on disk is unchanged until you save.');
  assert.deepEqual(DocSanitise.addUp([[{ item: 'x', count: 1 }, { item: 'y', count: 2 }], [{ item: 'x', count: 1 }, { item: 'z', count: 2 }]]),
    [{ item: 'x', count: 2 }, { item: 'y', count: 2 }, { item: 'z', count: 2 }]);
});

test('header and footer parts: whole documents and fragments', () => {
  const whole = PageDoc.blankFurniture({ text: 'x' }).replace('<span class="left">', '<span class="left" onmouseover="x()">');
  const r1 = DocSanitise.cleanPart(whole, vocab);
  assert.equal(items(r1)['attribute onmouseover'], 1);
  assert.ok(r1.html.startsWith('<!DOCTYPE html>'));
  const r2 = DocSanitise.cleanPart('<div class="furniture"><span class="left" onclick="y">x</span><iframe src="http://e.example"></iframe></div>', vocab);
  assert.deepEqual(items(r2), { 'attribute onclick': 1, '<iframe>': 1 });
  assert.equal(r2.html, '<div class="furniture"><span class="left">x</span></div>');
  const same = '<div class="furniture"><span class="left">x</span></div>';
  assert.equal(DocSanitise.cleanPart(same, vocab).html, same);
});

// Attack vectors in the manner of the HTML5 Security Cheatsheet and DOMPurify's test
// suite: each, put in the flow of a part, is mounted in a scripting DOM after
// cleaning; nothing may run and nothing may be fetched.
const VECTORS = [
  '<img src=x onerror=alert(1)>',
  '<svg onload=alert(1)>',
  '<svg><script>alert(1)</script></svg>',
  '<svg><a xlink:href="javascript:alert(1)"><text>x</text></a></svg>',
  '<svg><animate attributeName="href" values="javascript:alert(1)"/></svg>',
  '<svg><set attributeName="onmouseover" to="alert(1)"/></svg>',
  '<math><maction actiontype="statusline" xlink:href="javascript:alert(1)">x</maction></math>',
  '<math href="javascript:alert(1)"><mi>x</mi></math>',
  '<iframe src="javascript:alert(1)"></iframe>',
  '<iframe srcdoc="&lt;script&gt;alert(1)&lt;/script&gt;"></iframe>',
  '<object data="javascript:alert(1)"></object>',
  '<embed src="javascript:alert(1)">',
  '<form action="javascript:alert(1)"><button>x</button></form>',
  '<button formaction="javascript:alert(1)">x</button>',
  '<input onfocus=alert(1) autofocus>',
  '<details open ontoggle=alert(1)>x</details>',
  '<video><source onerror=alert(1)></video>',
  '<audio src=x onerror=alert(1)>',
  '<body onload=alert(1)>',
  '<a href="  JaVaScRiPt:alert(1)">x</a>',
  '<a href="&#106;avascript:alert(1)">x</a>',
  '<a href="jav&#x09;ascript:alert(1)">x</a>',
  '<a href="vbscript:msgbox(1)">x</a>',
  '<a href="data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==">x</a>',
  '<div style="background:url(javascript:alert(1))">x</div>',
  '<div style="width: expression(alert(1))">x</div>',
  '<div style="-moz-binding: url(http://evil.example/x.xml#x)">x</div>',
  '<div style="behavior: url(x.htc)">x</div>',
  '<style>@import "http://evil.example/a.css";</style>',
  '<link rel="stylesheet" href="http://evil.example/a.css">',
  '<base href="http://evil.example/">',
  '<meta http-equiv="refresh" content="0;url=javascript:alert(1)">',
  '<template><script>alert(1)</script></template>',
  '<noscript><p title="</noscript><img src=x onerror=alert(1)>"></noscript>',
  '<table background="http://evil.example/bg.png"><tr><td>x</td></tr></table>',
  '<img srcset="http://evil.example/a.png 1x">',
  '<video poster="http://evil.example/p.png"></video>',
  '<a ping="http://evil.example/ping" href="#x">x</a>',
  '<svg><image href="http://evil.example/i.png"/></svg>',
  '<svg><feImage href="http://evil.example/i.png"/></svg>',
  '<svg><foreignObject><iframe src="http://evil.example"></iframe></foreignObject></svg>',
  '<svg><style>@import url(http://evil.example/a.css)</style></svg>',
  '<p style="background-image: image-set(url(http://evil.example/a.png) 1x)">x</p>',
  '<div class="s-chart"><svg><script>alert(1)</script><rect onclick="alert(1)"/></svg></div>',
  '<div class="s-equation"><math><mtext><img src=x onerror=alert(1)></mtext></math></div>',
  '<div data-orvelpage-generated="1"><img src=x onerror=alert(1)></div>',
  '<portal src="http://evil.example"></portal>',
  '<dialog open onclose=alert(1)>x</dialog>',
  '<map name=m><area href="javascript:alert(1)"></map>',
  '<p><svg><p><style><img src=x onerror=alert(1)></style></p></svg></p>',
  '<math><mi><table><mglyph><style><img src=x onerror=alert(1)>',
  '<form><math><mtext></form><form><mglyph><style></math><img src onerror=alert(1)>'
];

const ATTACK_URL = /(javascript|vbscript)\s*:|evil\.example|data:text\/html/i;

test('attack vectors: after cleaning and mounting nothing runs and nothing is fetched', async () => {
  const fetched = [];
  class Watch extends ResourceLoader {
    fetch(url) { fetched.push(url); return Promise.resolve(Buffer.from('')); }
  }
  for (const v of VECTORS) {
    const r = DocSanitise.clean(part(v), vocab);
    assert.equal(r.changed, true, 'nothing removed from ' + v);
    const dom = new JSDOM(r.html, {
      runScripts: 'dangerously',
      resources: new Watch(),
      virtualConsole: new VirtualConsole(),
      beforeParse(w) { w.alert = () => { throw new Error('ran: ' + v); }; w.__ran = false; }
    });
    await new Promise((res) => setTimeout(res, 0));
    const doc = dom.window.document;
    for (const node of doc.querySelectorAll('*')) {
      for (const a of node.attributes) {
        assert.ok(!/^on/i.test(a.name), v + ' left ' + a.name);
        assert.ok(!ATTACK_URL.test(a.value), v + ' left ' + a.name + '=' + a.value);
      }
      assert.ok(!['script', 'iframe', 'object', 'embed', 'base', 'link', 'form', 'template', 'portal', 'image', 'feimage', 'animate', 'set', 'foreignobject']
        .includes(String(node.localName).toLowerCase()), v + ' left <' + node.localName + '>');
    }
    for (const s of doc.querySelectorAll('style')) assert.ok(!ATTACK_URL.test(s.textContent) && !/@import/i.test(s.textContent), v + ' left a stylesheet that fetches');
    dom.window.close();
  }
  assert.deepEqual(fetched, []);
});
