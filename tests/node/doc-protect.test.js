'use strict';
// The form lock's password hash, checked against an independent computation with
// node's own digests (the method of ECMA-376, section 17.15.1.29).
const test = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const DocProtect = require('../../page/doc-protect.js');

function reference(password, saltB64, algorithm, spins) {
  const name = { 'SHA-1': 'sha1', 'SHA-256': 'sha256', 'SHA-384': 'sha384', 'SHA-512': 'sha512' }[algorithm];
  let h = crypto.createHash(name).update(Buffer.concat([Buffer.from(saltB64, 'base64'), Buffer.from(password, 'utf16le')])).digest();
  for (let i = 0; i < spins; i++) {
    const n = Buffer.alloc(4);
    n.writeUInt32LE(i);
    h = crypto.createHash(name).update(Buffer.concat([h, n])).digest();
  }
  return h.toString('base64');
}

function lock(password, algorithm, spins, salt = 'ZmVlZGZhY2VmZWVkZmFjZQ==') {
  return {
    edit: 'forms', enforced: true,
    kept: [['w:edit', 'forms'], ['w:algorithmName', algorithm], ['w:hashValue', reference(password, salt, algorithm, spins)],
      ['w:saltValue', salt], ['w:spinCount', String(spins)]],
  };
}

test('hashes agree with an independent computation for every algorithm', async () => {
  const cases = [
    ['SHA-1', 'secret', 10], ['SHA-256', 'pass word', 1000], ['SHA-384', 'Ünïcödé', 7],
    ['SHA-512', 'forms', 100000], ['SHA-512', '', 3], ['SHA-512', 'x', 0],
    ['SHA-256', '\u{1F600}\u{1D11E}', 5], // beyond U+FFFF: surrogate pairs, four bytes a character
  ];
  for (const [alg, pw, spins] of cases) {
    const salt = crypto.randomBytes(16);
    const got = await DocProtect.hash(pw, new Uint8Array(salt), alg, spins);
    assert.equal(got, reference(pw, salt.toString('base64'), alg, spins), alg + ' ' + spins);
  }
});

test('check answers ok, wrong, none and unsupported as a lock deserves', async () => {
  const good = lock('Tr0ub4dor', 'SHA-512', 100000);
  assert.equal(await DocProtect.check(good, 'Tr0ub4dor'), 'ok');
  assert.equal(await DocProtect.check(good, 'tr0ub4dor'), 'wrong');
  assert.equal(DocProtect.canCheck(good), true);
  const noPassword = { edit: 'forms', enforced: true, kept: [['w:edit', 'forms']] };
  assert.equal(await DocProtect.check(noPassword, 'x'), 'none');
  assert.equal(DocProtect.canCheck(noPassword), true);
  assert.equal(DocProtect.hasPassword(noPassword), false);
  // Word 2007's older attributes (from a real file of the corpus)
  const older = { kept: [['w:cryptAlgorithmSid', '4'], ['w:cryptSpinCount', '100000'],
    ['w:hash', 'NRgcV/JMLT4j9ape4+EpH2MTUpk='], ['w:salt', '8zSnFOd1vuhvvZMy9Eeu7Q==']] };
  assert.equal(DocProtect.hasPassword(older), true);
  assert.equal(DocProtect.canCheck(older), false);
  assert.equal(await DocProtect.check(older, 'x'), 'unsupported');
  const md5 = lock('a', 'SHA-1', 1);
  md5.kept[1][1] = 'MD5';
  assert.equal(await DocProtect.check(md5, 'a'), 'unsupported');
  const badSalt = lock('a', 'SHA-1', 1);
  badSalt.kept[3][1] = 'not base64!';
  assert.equal(await DocProtect.check(badSalt, 'a'), 'unsupported');
});

test('spin counts: 5,000,000 is checkable, beyond it, negative or a fraction is not, missing is 0', async () => {
  const withSpins = (v) => ({ kept: [['w:algorithmName', 'SHA-1'], ['w:hashValue', 'x'], ['w:saltValue', 'AAAA'], ['w:spinCount', v]] });
  assert.equal(DocProtect.canCheck(withSpins('5000000')), true);
  for (const v of ['5000001', '-1', '1.5', 'many']) {
    assert.equal(DocProtect.canCheck(withSpins(v)), false, v);
    assert.equal(await DocProtect.check(withSpins(v), 'x'), 'unsupported', v);
  }
  const missing = lock('pw', 'SHA-256', 0);
  missing.kept.splice(4, 1);
  assert.equal(await DocProtect.check(missing, 'pw'), 'ok', 'a missing spin count counts as 0');
  await assert.rejects(DocProtect.hash('x', new Uint8Array(1), 'SHA-1', 5000001), { message: 'unsupported' });
  await assert.rejects(DocProtect.hash('x', new Uint8Array(1), 'MD5', 1), { message: 'unsupported' });
});

test('a long check leaves the event loop running', async () => {
  let ticks = 0;
  const timer = setInterval(() => { ticks++; }, 5);
  await DocProtect.hash('x', new Uint8Array(16), 'SHA-512', 300000);
  clearInterval(timer);
  assert.ok(ticks >= 3, 'timers ran during the spins (' + ticks + ')');
});

test('make gives the four attributes of a new lock, each checkable', async () => {
  assert.deepEqual(await DocProtect.make(''), []);
  assert.deepEqual(await DocProtect.make(undefined), []);
  const a = await DocProtect.make('open sesame', { spins: 1000 });
  const b = await DocProtect.make('open sesame', { spins: 1000 });
  assert.deepEqual(a.map((p) => p[0]), ['w:algorithmName', 'w:hashValue', 'w:saltValue', 'w:spinCount']);
  assert.equal(a[0][1], 'SHA-512');
  assert.equal(a[1][1].length, 88);
  assert.equal(a[2][1].length, 24);
  assert.equal(a[3][1], '1000');
  assert.notEqual(a[2][1], b[2][1]);
  assert.notEqual(a[1][1], b[1][1]);
  assert.equal(a[1][1], reference('open sesame', a[2][1], 'SHA-512', 1000));
  const prot = { edit: 'forms', enforced: true, kept: a };
  assert.equal(await DocProtect.check(prot, 'open sesame'), 'ok');
  assert.equal(await DocProtect.check(prot, 'open sesame '), 'wrong');
  const changed = { kept: a.map((p) => (p[0] === 'w:spinCount' ? [p[0], '1001'] : p)) };
  assert.equal(await DocProtect.check(changed, 'open sesame'), 'wrong');
  await assert.rejects(DocProtect.make('x', { spins: 5000001 }), { message: 'unsupported' });
  const full = await DocProtect.make('default');
  assert.equal(full[3][1], '100000');
});

