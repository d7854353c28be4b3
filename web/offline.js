// offline.js -- registers the service worker that keeps the game for play with no network
'use strict';
// Browsers run service workers on https: and on localhost only; elsewhere (file:, plain http:
// from another machine, old browsers) the page plays as it did, from the network.
if ('serviceWorker' in navigator && window.isSecureContext && /^https?:$/.test(location.protocol)) {
  // A new build's worker has taken over from the one this page came from: a page not yet played
  // starts again on the new build; a game in play goes on, and the next visit has the new build.
  var updating = !!navigator.serviceWorker.controller;
  var played = false;
  ['keydown', 'pointerdown', 'touchstart'].forEach(function (type) {
    addEventListener(type, function () { played = true; }, true);
  });
  navigator.serviceWorker.addEventListener('controllerchange', function () {
    if (updating && !played)
      location.reload();
  });
  navigator.serviceWorker.register('sw.js').catch(function (error) {
    console.warn('Kestrow will not play offline: ' + error);
  });

  // A game that stopped, or never ran, may come from a broken kept file: the worker checks, and
  // where one is broken it drops them, and the page loads from the network.
  var check = function () {
    var worker = navigator.serviceWorker.controller;
    if (worker)
      worker.postMessage('check');
  };
  navigator.serviceWorker.addEventListener('message', function (event) {
    if (!event.data)
      return;
    console.warn('Kestrow kept a broken ' + event.data + ': loading it from the network');
    location.reload();
  });
  var onAbort = Module.onAbort, onExit = Module.onExit;
  Module.onAbort = function (what) {
    check();
    onAbort(what);
  };
  Module.onExit = function (status) {
    if (status)
      check();
    onExit(status);
  };
  // The program did not load, or stopped before this script ran.
  if (typeof ABORT === 'undefined' || ABORT)
    check();
}
