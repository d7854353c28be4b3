// offline.js -- registers the service worker that keeps the game for play with no network
'use strict';
// Browsers run service workers on https: and on localhost only; elsewhere (file:, plain http:
// from another machine, old browsers) the page plays as it did, from the network.
if ('serviceWorker' in navigator && window.isSecureContext && /^https?:$/.test(location.protocol))
  navigator.serviceWorker.register('sw.js').catch(function (error) {
    console.warn('Kestrow will not play offline: ' + error);
  });
