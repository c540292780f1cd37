'use strict';
// The engine harness itself: a browser whose page process dies fails the one
// call that found it, with one sentence, and the next call gets a fresh
// browser; an error the page's own code throws passes through and keeps it.
const test = require('node:test');
const assert = require('node:assert/strict');
const H = require('../fixtures/paginate/harness.js');
const { pageProcesses, environOf } = require('../lib/processes.js');

const LOST = /^The (webkit|chromium) browser's page was lost during a script in the page \(.+\); this call failed, and the next one starts a fresh browser\.$/;

test('a lost page fails one call, and the next call starts a fresh browser', async (t) => {
  const h = await H.open();
  t.after(() => h.close());
  await h.mount('<p class="s-body">Before the crash.</p>');
  await h.evaluate(() => { window.marked = 'still here'; });

  // The page's own error is the caller's: it passes unchanged, and the browser stays.
  await assert.rejects(h.evaluate(() => { throw new Error('thrown by the page'); }), /thrown by the page/);
  assert.equal(await h.evaluate(() => window.marked), 'still here');

  for (const round of [1, 2]) {
    const victims = pageProcesses(process.pid);
    assert.ok(victims.length >= 1, 'the browser has a page process of its own');
    if (h.engine === 'webkit') assert.equal(environOf(victims[0]).WEBKIT_SKIA_ENABLE_CPU_RENDERING, '1', 'painted on the processor');
    const pending = h.evaluate(() => new Promise((resolve) => setTimeout(() => resolve('finished'), 5000)));
    await new Promise((resolve) => setTimeout(resolve, 300));
    victims.forEach((pid) => { try { process.kill(pid, 'SIGKILL'); } catch { /* gone already */ } });
    await assert.rejects(pending, (e) => { assert.match(e.message, LOST); return true; }, `round ${round}`);

    // The next calls work, in a browser that knows nothing of the last one.
    await h.mount('<p class="s-body" id="again">After the crash.</p>');
    assert.equal(await h.evaluate(() => window.marked || null), null, `round ${round}: a fresh page`);
    assert.equal(await h.evaluate(() => window.TestPage.state.flow.querySelector('#again').textContent), 'After the crash.');
    assert.deepEqual(await h.pageErrors(), []);
    await h.evaluate(() => { window.marked = 'still here'; });
  }
});
