// The page's side of the start-up stages (stages.h), injected only when the
// program runs with its bench switch. It posts each stage to the native side
// through the script message handler "orvelStages" as JSON text
// [epoch milliseconds, name, detail]; the shell prints it in its own clock.
#include "orvel_shell/bench_script.h"

namespace orvel_shell {

// Returns a string literal, so the pointer stays valid for the whole run and the caller frees
// nothing. The message handler must be registered before the script runs: it is looked up at once,
// and without it the first mark throws and no later listener is installed. Times are sent as
// timeOrigin plus an offset, so an origin of 1000000 and an offset of 12.5 give 1000012.5.
// Messages do not arrive in time order, because buffered paint entries and the navigation and
// resource timings are sent after the moments they describe; order them by their first field.
const char* bench_stages_script() {
  // The load listener on the document captures, because load events of scripts, stylesheets and
  // frames do not bubble. The wrappers around invoke and repaginate must stay invisible to the
  // page: both pass on this and the arguments. The invoke wrapper returns the original promise, so
  // a rejection still reaches the caller, and it needs invoke to return a promise. The layout
  // wrapper reports from finally, so a pass that throws is timed too. Both send the start time,
  // with the duration as the detail. The frame callback stops after three frames. The text must
  // not contain the raw literal's closing delimiter.
  return R"JS((function () {
  'use strict';
  if (window !== window.top) return;
  const handler = window.webkit.messageHandlers.orvelStages;
  const origin = performance.timeOrigin;
  function send(t, name, detail) {
    handler.postMessage(JSON.stringify([origin + t, name, detail === undefined ? '' : String(detail)]));
  }
  function mark(name, detail) { send(performance.now(), name, detail); }
  mark('page: document starts', document.visibilityState);
  document.addEventListener('visibilitychange', () => mark('page: visibility', document.visibilityState));

  document.addEventListener('readystatechange', () => mark('page: ready state ' + document.readyState));
  // A script element's load event follows its run; a stylesheet's, its parse.
  document.addEventListener('load', (e) => {
    const t = e.target;
    if (t && t.tagName === 'SCRIPT') mark('page: script ran', t.getAttribute('src'));
    else if (t && t.tagName === 'LINK') mark('page: stylesheet in', t.getAttribute('href'));
    else if (t && t.tagName === 'IFRAME') {
      mark('page: document frame loaded');
      const doc = t.contentDocument;
      if (doc) {
        doc.addEventListener('focusin', (ev) => {
          if (ev.target && ev.target.id === 'flow') mark('page: flow focused');
        }, { once: true });
      }
      if (doc && doc.fonts) {
        doc.fonts.addEventListener('loading', (ev) => mark('frame: fonts loading', ev.fontfaces.map((f) => f.family + ' ' + f.weight + ' ' + f.style).join(', ')));
        doc.fonts.addEventListener('loadingdone', (ev) => mark('frame: fonts loaded', ev.fontfaces.map((f) => f.family + ' ' + f.weight + ' ' + f.style).join(', ')));
      }
    }
  }, true);
  if (document.fonts) {
    document.fonts.addEventListener('loadingdone', (ev) => mark('page: fonts loaded', ev.fontfaces.map((f) => f.family).join(', ')));
  }
  try {
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) send(e.startTime, 'page: ' + e.name);
    }).observe({ type: 'paint', buffered: true });
    // The editor's own marks (the stages of an opening).
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) send(e.startTime, 'page: ' + e.name);
    }).observe({ type: 'mark', buffered: true });
  } catch (err) {
    mark('page: no paint timing', err.message);
  }
  let frames = 0;
  function frame() {
    mark('page: animation frame', ++frames);
    if (frames < 3) requestAnimationFrame(frame);
  }
  requestAnimationFrame(frame);

  // Before the main module starts the editor (its listener comes later):
  // every native round trip and every layout pass is timed from here on.
  document.addEventListener('DOMContentLoaded', () => {
    mark('page: scripts all run');
    const shell = window.__ORVEL__;
    if (shell) {
      const invoke = shell.invoke;
      shell.invoke = function (cmd, args) {
        const t = performance.now();
        const done = () => send(t, 'page: round trip ' + cmd, (performance.now() - t).toFixed(1) + ' ms');
        const p = invoke.call(this, cmd, args);
        p.then(done, done);
        return p;
      };
    }
    if (window.Paginate && window.Paginate.repaginate) {
      const repaginate = window.Paginate.repaginate;
      window.Paginate.repaginate = function () {
        const t = performance.now();
        try {
          return repaginate.apply(this, arguments);
        } finally {
          send(t, 'page: layout pass', (performance.now() - t).toFixed(1) + ' ms');
        }
      };
    }
  }, { once: true });

  window.addEventListener('load', () => {
    mark('page: load event');
    const nav = performance.getEntriesByType('navigation')[0];
    if (nav) {
      send(nav.requestStart, 'page: request for the page');
      send(nav.responseEnd, 'page: page received');
      send(nav.domInteractive, 'page: markup parsed');
    }
    for (const r of performance.getEntriesByType('resource')) {
      send(r.startTime, 'page: fetch ' + r.name.replace(/^[a-z]+:\/\/[^/]+\//, ''), (r.responseEnd - r.startTime).toFixed(1) + ' ms');
    }
  }, { once: true });
})();
)JS";
}

}  // namespace orvel_shell
