// Proves the road from the page to the native side: boots under the policy,
// asks for the About facts and shows the reply.
(function () {
  'use strict';
  var road = document.getElementById('road');
  if (!window.__ORVEL__) {
    road.textContent = 'Opened outside Ruze: the native side is not available.';
    return;
  }
  window.__ORVEL__.invoke('about_info', {}).then(function (about) {
    road.textContent = about.app + ' ' + about.version + ' is running.';
    road.dataset.about = JSON.stringify(about);
  }, function (err) {
    road.textContent = 'The native side did not answer: ' + err;
  });
})();
