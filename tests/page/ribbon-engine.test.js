'use strict';
// The ribbon in the program itself (WebKitGTK through WebDriver): every id
// once at three window widths with the fitter shedding and restoring, tabs
// and menus, Home edits as single undo steps, find and replace, zoom.
// Screenshots at each width land in tests/artifacts/ for a person to look at.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { launch, until, screenshot, BINARY, ROOT } = require('../lib/engine');

const SHOTS = path.join(ROOT, 'tests', 'artifacts');
const page = fs.existsSync(path.join(ROOT, 'page', 'index.html')) ? fs.readFileSync(path.join(ROOT, 'page', 'index.html'), 'utf8') : '';
const skip = (!fs.existsSync(BINARY) && 'the program is not built') ||
  (!page.includes('class="ribbon"') && 'the page has no ribbon yet');

// The flow's markup, read from the page.
function flowHtml(driver) {
  return driver.executeScript(() => document.getElementById('doc-frame').contentDocument.getElementById('flow').innerHTML);
}

// Selects `word` where it first occurs in the flow's text (or puts the caret
// `caret` characters into it), and answers the block holding it.
function selectWord(driver, word, caret) {
  return driver.executeScript((word, caret) => {
    const d = document.getElementById('doc-frame').contentDocument;
    const flow = d.getElementById('flow');
    const w = d.createTreeWalker(flow, NodeFilter.SHOW_TEXT);
    for (let n = w.nextNode(); n; n = w.nextNode()) {
      const at = n.data.indexOf(word);
      if (at === -1) continue;
      const r = d.createRange();
      r.setStart(n, at + (caret || 0));
      if (caret === null || caret === undefined) r.setEnd(n, at + word.length); else r.collapse(true);
      d.getSelection().removeAllRanges();
      d.getSelection().addRange(r);
      let b = n.parentNode;
      while (b.parentNode !== flow) b = b.parentNode;
      return b.outerHTML;
    }
    return null;
  }, word, caret);
}

// Presses a ribbon control. Undo and Redo are pressed even while the page
// has not yet told them that there is something to undo (the files
// workflow does that when it loads a document), since what is tested here
// is how many steps each edit made.
function press(driver, id) {
  return driver.executeScript((id) => {
    const b = document.getElementById(id);
    if (id === 'btn-undo' || id === 'btn-redo') b.disabled = false;
    b.click();
    return true;
  }, id);
}

async function ready(driver) {
  await until(driver, () => {
    const f = document.getElementById('doc-frame');
    const flow = f && f.contentDocument && f.contentDocument.getElementById('flow');
    return !!flow && !!document.getElementById('style-menu').children.length;
  }, 20000);
}

// Types at the end of the flow's last block, as a person who clicked there.
async function typeAtEnd(driver, text) {
  await driver.executeScript(() => {
    const d = document.getElementById('doc-frame').contentDocument;
    const flow = d.getElementById('flow');
    const last = flow.lastElementChild;
    const r = d.createRange();
    r.selectNodeContents(last);
    r.collapse(false);
    d.defaultView.focus();
    flow.focus();
    d.getSelection().removeAllRanges();
    d.getSelection().addRange(r);
  });
  const frame = await driver.findElement({ id: 'doc-frame' });
  await driver.switchTo().frame(frame);
  await driver.actions().sendKeys(text).perform();
  await driver.switchTo().defaultContent();
  await new Promise((r) => setTimeout(r, 900));     // the typing burst ends
}

const textOf = (driver, id) => driver.executeScript((id) => document.getElementById(id).textContent, id);

test('the ribbon in the program', { skip }, async (t) => {
  const app = await launch();
  t.after(() => app.quit());
  const { driver } = app;
  await ready(driver);

  await t.test('every id exists once at every width; the fitter sheds and restores', async () => {
    const facts = () => driver.executeScript(() => {
      const ids = Array.from(document.querySelectorAll('[id]')).map((n) => n.id);
      const home = document.querySelector('.ribbon-panel[data-tab="home"]');
      return {
        ids: ids.slice().sort(),
        repeated: ids.filter((id, i) => ids.indexOf(id) !== i),
        overflowing: Array.from(document.querySelectorAll('.ribbon-panel'))
          .filter((p) => p.scrollWidth > p.clientWidth + 1).map((p) => p.getAttribute('data-tab')),
        shed: Array.from(document.querySelectorAll('.more-shed [id]')).map((n) => n.id),
        homeOrder: Array.from(home.querySelectorAll('[id]')).map((n) => n.id),
        width: window.innerWidth,
      };
    });
    await driver.manage().window().setRect({ width: 1360, height: 860 });
    await new Promise((r) => setTimeout(r, 400));
    const wide = await facts();
    let last = -1;
    for (const width of [1360, 1000, 720]) {
      await driver.manage().window().setRect({ width, height: 860 });
      await new Promise((r) => setTimeout(r, 500));
      await screenshot(driver, path.join(SHOTS, `ribbon-webkit-${width}.png`));
      const f = await facts();
      assert.deepEqual(f.repeated, [], `repeated ids at ${width}`);
      assert.deepEqual(f.ids, wide.ids, `the same ids at ${width}`);
      assert.deepEqual(f.overflowing, [], `panels overflowing at ${f.width}`);
      assert.ok(f.shed.length >= last, 'a narrower window never sheds less');
      last = f.shed.length;
    }
    assert.ok(last > 0, 'something was shed at 720 pixels');
    await driver.manage().window().setRect({ width: 1360, height: 860 });
    await new Promise((r) => setTimeout(r, 500));
    const back = await facts();
    assert.deepEqual(back.homeOrder, wide.homeOrder, 'every control is back in its place');
  });

  await t.test('tabs switch; menus close on a click outside and on Escape', async () => {
    const state = () => driver.executeScript(() => ({
      view: document.querySelector('.ribbon-panel[data-tab="view"]').classList.contains('active'),
      open: Array.from(document.querySelectorAll('.ribbon details[open]')).map((d) => d.id || d.className),
    }));
    await driver.findElement({ css: '.ribbon-tab[data-tab="view"]' }).click();
    assert.equal((await state()).view, true);
    await driver.findElement({ css: '.ribbon-tab[data-tab="home"]' }).click();
    await driver.findElement({ css: '#text-colour-menu > summary' }).click();
    assert.deepEqual((await state()).open, ['text-colour-menu']);
    await driver.findElement({ css: '#highlight-menu > summary' }).click();
    assert.deepEqual((await state()).open, ['highlight-menu'], 'opening one closes the other');
    await driver.findElement({ id: 'status-page' }).click();
    assert.deepEqual((await state()).open, [], 'a click outside closes it');
    await driver.findElement({ css: '#text-colour-menu > summary' }).click();
    await driver.actions().sendKeys('\uE00C').perform();
    assert.deepEqual((await state()).open, [], 'Escape closes it');
  });

  await t.test('each Home edit is one undo step; Copy and the Select box add none', async () => {
    await typeAtEnd(driver, ' Hello brave world');
    const typed = await flowHtml(driver);
    assert.match(typed, /Hello brave world/);
    await selectWord(driver, 'brave');
    await press(driver, 'btn-bold');
    const bold = await flowHtml(driver);
    assert.notEqual(bold, typed);
    await press(driver, 'btn-copy');
    await driver.executeScript(() => { const s = document.getElementById('select-menu'); s.value = 'all'; s.dispatchEvent(new Event('change')); });
    await press(driver, 'btn-undo');
    assert.equal(await flowHtml(driver), typed, 'one undo takes the bold back, nothing else');
    await press(driver, 'btn-redo');
    assert.equal(await flowHtml(driver), bold);
    const block = await selectWord(driver, 'Hello', 2);
    assert.match(block, /^<p /);
    await press(driver, 'btn-style-h2');
    assert.match(await selectWord(driver, 'Hello', 2), /^<h2 [^>]*class="s-h2"/);
    assert.equal(await textOf(driver, 'status-style'), 'Heading 2');
    await press(driver, 'btn-undo');
    assert.equal(await flowHtml(driver), bold);
  });

  await t.test('every Home control that edits: one undo step takes it back, one redo puts it again', async () => {
    const choose = (id, value) => driver.executeScript((id, value) => {
      const s = document.getElementById(id);
      s.value = value;
      s.dispatchEvent(new Event('change'));
    }, id, value);
    const controls = [
      ['btn-italic'], ['btn-underline'], ['btn-strike'], ['btn-superscript'], ['btn-subscript'], ['btn-clear-format'],
      ['btn-text-colour'], ['btn-text-colour-blue'], ['btn-highlight'], ['btn-highlight-green'],
      ['btn-align-center'], ['btn-align-justify'], ['btn-bullets'], ['btn-numbering'], ['btn-indent-more'],
      ['btn-style-h1'], ['btn-style-subtitle'], ['btn-style-quote'], ['btn-style-h5'],
      ['font-size', '18'], ['font-family', null],
    ];
    for (const [id, value] of controls) {
      await selectWord(driver, 'brave');
      const before = await flowHtml(driver);
      if (id === 'font-family') {
        const v = await driver.executeScript(() => document.getElementById('font-family').options[2].value);
        await choose(id, v);
      } else if (value !== undefined) {
        await choose(id, value);
      } else {
        await press(driver, id);
      }
      const after = await flowHtml(driver);
      assert.notEqual(after, before, `${id} changed the document`);
      await press(driver, 'btn-undo');
      assert.equal(await flowHtml(driver), before, `one undo takes ${id} back`);
      await press(driver, 'btn-redo');
      assert.equal(await flowHtml(driver), after, `one redo puts ${id} again`);
      await press(driver, 'btn-undo');
    }
  });

  await t.test('find and replace all in the document, one undo step', async () => {
    const before = await flowHtml(driver);
    // Replace puts the focus in its second field a moment after it opens; a
    // person who has gone into the first field by then keeps typing there.
    await driver.executeScript(() => {
      document.getElementById('btn-home-replace').click();
      document.getElementById('find-what').focus();
    });
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(await driver.executeScript(() => document.activeElement.id), 'find-what');
    await driver.findElement({ id: 'find-what' }).sendKeys('brave');
    await driver.findElement({ id: 'find-with' }).sendKeys('bold');
    await until(driver, () => document.getElementById('find-what').value === 'brave' &&
      document.getElementById('find-with').value === 'bold');
    await press(driver, 'find-replace-all');
    assert.equal(await textOf(driver, 'find-status'), '1 replaced.');
    assert.match(await flowHtml(driver), /bold/);
    await driver.actions().sendKeys('\uE00C').perform();
    await press(driver, 'btn-undo');
    assert.equal(await flowHtml(driver), before);
  });

  await t.test('dark at 720 pixels: a More opens on screen, drawn in the dark theme', async () => {
    await driver.findElement({ css: '.ribbon-tab[data-tab="view"]' }).click();
    await press(driver, 'btn-theme');
    assert.equal(await driver.executeScript(() => document.documentElement.getAttribute('data-theme')), 'dark');
    await driver.findElement({ css: '.ribbon-tab[data-tab="home"]' }).click();
    await driver.manage().window().setRect({ width: 720, height: 860 });
    await new Promise((r) => setTimeout(r, 500));
    await driver.executeScript(() => document.getElementById('btn-strike').closest('.ribbon-group')
      .querySelector('details.group-more > summary').click());
    await new Promise((r) => setTimeout(r, 200));
    await screenshot(driver, path.join(SHOTS, 'ribbon-webkit-720-dark-more.png'));
    const inside = await driver.executeScript(() => {
      const more = document.getElementById('btn-strike').closest('.ribbon-group').querySelector('details.group-more');
      const r = more.querySelector('[data-more-menu]').getBoundingClientRect();
      return more.open && r.width > 0 && r.left >= 8 && r.right <= window.innerWidth - 8 + 0.5;
    });
    assert.ok(inside, 'the More is open and inside the window');
    await driver.actions().sendKeys('\uE00C').perform();
    await press(driver, 'btn-theme');
    await driver.manage().window().setRect({ width: 1360, height: 860 });
    await new Promise((r) => setTimeout(r, 300));
  });

  await t.test('contextual tabs follow the caret into and out of a table', async () => {
    await driver.executeScript(() => {
      const d = document.getElementById('doc-frame').contentDocument;
      const flow = d.getElementById('flow');
      flow.insertAdjacentHTML('beforeend', '<table><tbody><tr><td>cell</td><td>two</td></tr></tbody></table><p class="s-body">after</p>');
      const r = d.createRange();
      r.setStart(flow.querySelector('td').firstChild, 2);
      d.getSelection().removeAllRanges();
      d.getSelection().addRange(r);
    });
    const tab = (name) => driver.executeScript((name) => {
      const t = document.querySelector(`.ribbon-tab[data-tab="${name}"]`);
      const p = document.querySelector(`.ribbon-panel[data-tab="${name}"]`);
      return { shown: !t.classList.contains('hidden'), open: p.classList.contains('active') };
    }, name);
    await until(driver, () => !document.querySelector('.ribbon-tab[data-tab="ctx-table"]').classList.contains('hidden'), 3000);
    await driver.findElement({ css: '.ribbon-tab[data-tab="ctx-table"]' }).click();
    assert.deepEqual(await tab('ctx-table'), { shown: true, open: true });
    await selectWord(driver, 'after', 1);
    await until(driver, () => document.querySelector('.ribbon-tab[data-tab="ctx-table"]').classList.contains('hidden'), 3000);
    assert.deepEqual(await tab('ctx-table'), { shown: false, open: true }, 'its panel stays open until another tab is chosen');
    await driver.findElement({ css: '.ribbon-tab[data-tab="home"]' }).click();
    assert.deepEqual(await tab('ctx-table'), { shown: false, open: false });
  });

  await t.test('zoom steps from the View tab and stays within its limits', async () => {
    await driver.findElement({ css: '.ribbon-tab[data-tab="view"]' }).click();
    await press(driver, 'btn-zoom-in');
    assert.equal(await textOf(driver, 'zoom-label'), '110%');
    for (let i = 0; i < 20; i++) await press(driver, 'btn-zoom-in');
    assert.equal(await textOf(driver, 'zoom-label'), '250%');
    await driver.executeScript(() => { const s = document.getElementById('zoom-select'); s.value = '1'; s.dispatchEvent(new Event('change')); });
    assert.equal(await textOf(driver, 'zoom-label'), '100%');
  });
});
