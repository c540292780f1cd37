'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { JSDOM } = require('jsdom');

const { window } = new JSDOM('');
global.DOMParser = window.DOMParser;
const Paste = require('../../page/paste.js');
const ClipboardImages = require('../../page/shell/clipboard-images.js');

function rebuild(html) {
  const r = Paste.sanitise(html, window.document);
  const box = window.document.createElement('div');
  box.appendChild(r.fragment);
  return Object.assign(r, { html: box.innerHTML });
}

// What Word puts on the clipboard for a numbered list, two levels, and a bullet list.
const WORD = `<html xmlns:o="urn:schemas-microsoft-com:office:office"><head><title> Notes </title>
<style><!-- p.MsoListParagraph {margin-left:36.0pt} --></style></head><body lang=EN-GB>
<p class=MsoListParagraphCxSpFirst style='text-indent:-18.0pt;mso-list:l0 level1 lfo1'><![if !supportLists]><span
style='mso-fareast-font-family:Calibri'><span style='mso-list:Ignore'>3.<span style='font:7.0pt "Times New Roman"'>&nbsp;&nbsp;&nbsp;
</span></span></span><![endif]>First <b>bold</b> item<o:p></o:p></p>
<p class=MsoListParagraphCxSpMiddle style='margin-left:72.0pt;text-indent:-18.0pt;mso-list:l0 level2 lfo1'><![if !supportLists]><span
style='mso-list:Ignore'>a)<span style='font:7.0pt "Times New Roman"'>&nbsp; </span></span><![endif]>Sub item<o:p></o:p></p>
<p class=MsoListParagraphCxSpLast style='text-indent:-18.0pt;mso-list:l0 level1 lfo1'><![if !supportLists]><span
style='mso-list:Ignore'>4.<span>&nbsp;</span></span><![endif]>Second<o:p></o:p></p>
<p class=MsoNormal>Between</p>
<p class=MsoListParagraph style='text-indent:-18.0pt;mso-list:l1 level1 lfo2'><![if !supportLists]><span
style='font-family:Symbol'><span style='mso-list:Ignore'>·<span>&nbsp;&nbsp; </span></span></span><![endif]>Bullet</p>
</body></html>`;

test('Word clipboard HTML with mso-list becomes real lists', () => {
  const r = rebuild(WORD);
  assert.equal(r.title, 'Notes');
  const doc = new JSDOM('<body>' + r.html + '</body>').window.document;
  const lists = doc.querySelectorAll('ol, ul');
  assert.deepEqual([...lists].map((l) => l.localName), ['ol', 'ul']);
  const ol = lists[0];
  assert.equal(ol.getAttribute('start'), '3');
  assert.deepEqual([...ol.children].map((li) => li.textContent.trim()), ['First bold item', 'Sub item', 'Second']);
  assert.equal(ol.children[1].style.marginLeft, '2em');
  assert.equal(ol.children[0].style.marginLeft, '');
  assert.ok(ol.children[0].innerHTML.includes('<strong>bold</strong>'));
  assert.ok(!r.html.includes('3.') && !r.html.includes('·'), 'markers are not text');
  assert.equal(doc.querySelector('p.s-body').textContent, 'Between');
  assert.equal(lists[1].textContent.trim(), 'Bullet');
  assert.equal(r.refused, 0, 'the style sheet in the head is not part of the body');
});

test('Word list markers decide the kind of list', async (t) => {
  const item = (marker, level = 1) => `<p style='mso-list:l0 level${level} lfo1'><span style='mso-list:Ignore'>${marker}</span>x</p>`;
  const cases = [
    ['1. and 2. give one ol', item('1.') + item('2.'), '<ol><li>x</li><li>x</li></ol>'],
    ['a) gives an ol without start', item('a)'), '<ol><li>x</li></ol>'],
    ['iv. is a roman numeral', item('iv.'), '<ol><li>x</li></ol>'],
    ['a bullet glyph gives a ul', item('o'), '<ul><li>x</li></ul>'],
    ['level 2 is indented by 2 em', item('-', 2), '<ul><li style="margin-left: 2em;">x</li></ul>'],
    ['a change of kind starts a new list', item('1.') + item('-'), '<ol><li>x</li></ol><ul><li>x</li></ul>']
  ];
  for (const [name, html, want] of cases) await t.test(name, () => assert.equal(rebuild(html).html, want));
});

test('inline runs, links, fields and blocks', async (t) => {
  const cases = [
    ['bold, space, italic stay one paragraph', '<b>bold</b> <i>it</i>', '<p class="s-body"><strong>bold</strong> <em>it</em></p>'],
    ['styled span marks', '<p><span style="font-weight:700;color:red;text-decoration:underline">x</span></p>',
      '<p class="s-body"><strong><u><span style="color:red">x</span></u></strong></p>'],
    ['mark without a background', '<mark>m</mark>', '<p class="s-body"><span style="background-color:#fff176">m</span></p>'],
    ['safe links kept, ftp unlinked', '<a href="https://a.example">w</a><a href="mailto:a@b">m</a><a href="#x">h</a><a href="ftp://f">f</a>',
      '<p class="s-body"><a href="https://a.example">w</a><a href="mailto:a@b">m</a><a href="#x">h</a>f</p>'],
    ['citation field keeps its kind, not its key', '<span data-field="cite" data-cite="k1">(Doe 2020)</span>',
      '<p class="s-body"><span class="doc-field" data-field="cite" data-cite-unresolved="1">(Doe 2020)</span></p>'],
    ['other field kinds keep only text', '<span data-field="page">7</span>', '<p class="s-body">7</p>'],
    ['headings and quote', '<h2>H</h2><blockquote>Q</blockquote><pre>a  b</pre>', '<h2 class="s-h2">H</h2><blockquote class="s-quote">Q</blockquote><pre class="s-code">a  b</pre>'],
    ['nested list items in one list', '<ul><li>a<ul><li>b</li></ul></li></ul>', '<ul><li>a</li><li style="margin-left: 2em;">b</li></ul>'],
    ['spans: 3 kept, 65, 2.5 and 1 dropped', '<table><tr><td colspan="3">a</td><td colspan="65">b</td><td rowspan="2.5">c</td><td colspan="1">d</td></tr></table>',
      '<table><tbody><tr><td colspan="3">a</td><td>b</td><td>c</td><td>d</td></tr></tbody></table>'],
    ['th row first is the head; a later th row stays in the body', '<table><tr><th>h</th></tr><tr><td>b</td></tr><tr><th>x</th></tr></table>',
      '<table><thead><tr><th>h</th></tr></thead><tbody><tr><td>b</td></tr><tr><th>x</th></tr></tbody></table>'],
    ['empty cell gets a line break', '<table><tr><td></td></tr></table>', '<table><tbody><tr><td><br></td></tr></tbody></table>'],
    ['text-align is kept on a block', '<p style="text-align:center">c</p>', '<p class="s-body" style="text-align: center;">c</p>']
  ];
  for (const [name, html, want] of cases) await t.test(name, () => assert.equal(rebuild(html).html, want));
});

test('counts of what was left out', () => {
  const r = rebuild('<p><img src="https://x.example/a.png"><img src="file:///c/a.png"><img src="a.png"><img src="">' +
    '<img src="data:image/png;base64,AA" alt="d"><a href=" javascript:alert(1)">j</a><a href="data:text/html,x">d</a></p>' +
    '<svg><text>no</text></svg><script>x</script><iframe></iframe><form><input></form>');
  assert.deepEqual([r.remoteImages, r.localImages, r.unsafeLinks, r.refused], [1, 2, 2, 4]);
  assert.ok(r.html.includes('<img src="data:image/png;base64,AA" alt="d">'));
  assert.ok(!r.html.includes('no'), 'svg text is not pasted');
  const again = rebuild('<p>plain</p>');
  assert.deepEqual([again.remoteImages, again.localImages, again.unsafeLinks, again.refused], [0, 0, 0, 0]);
});

test('large-picture notice', () => {
  const MiB = 1048576;
  assert.equal(Paste.pictureNotice([{ bytes: 9 * MiB }]), 'Added a picture of 9 MB. The document carries it, so the file grows by about that much.');
  assert.equal(Paste.pictureNotice([{ bytes: 7.9 * MiB }]), '');
  assert.equal(Paste.pictureNotice([{ bytes: 8 * MiB }, { bytes: 10.5 * MiB }, { bytes: 1 }]),
    'Added 2 large pictures, 18.5 MB in total. The document carries them, so the file grows by about that much.');
  assert.equal(Paste.pictureNotice([{ bytes: 600 * MiB }]), '', 'a picture over the media limit is refused where it is read, not announced');
});

test('clipboard pictures: files and items, each picture once', async () => {
  class Reader {
    readAsDataURL(f) {
      setTimeout(() => {
        if (f.bad) { this.onerror(); return; }
        this.result = 'data:' + f.type + ';base64,' + Buffer.from(f.body).toString('base64');
        this.onload();
      }, 0);
    }
  }
  const shot = { type: 'image/png', name: 'image.png', size: 3, body: 'abc' };
  const same = { type: 'image/png', name: 'image.png', size: 3, body: 'abc' };
  const other = { type: 'image/png', name: 'image.png', size: 3, body: 'xyz' };
  const broken = { type: 'image/jpeg', name: 'b.jpg', size: 1, body: '', bad: true };
  const text = { type: 'text/plain', name: 't.txt', size: 1, body: 't' };
  const transfer = {
    files: [shot, text, broken],
    items: [{ kind: 'file', getAsFile: () => shot }, { kind: 'file', getAsFile: () => same }, { kind: 'string' }, { kind: 'file', getAsFile: () => other }]
  };
  const got = await ClipboardImages.imagesFrom(transfer, { FileReader: Reader });
  assert.deepEqual(got.map((p) => [p.name, p.type, p.bytes, p.dataUrl.slice(-4)]), [['image.png', 'image/png', 3, 'YWJj'], ['image.png', 'image/png', 3, 'eHl6']]);
  assert.deepEqual(await ClipboardImages.imagesFrom(transfer, {}), []);
});
