// touch.js -- the page on a phone: the game's keys as buttons, and the picture fitted to any screen
'use strict';
(function () {
  var root = document.documentElement;
  var canvas = document.getElementById('canvas');
  var GAP = 8;  // pixels between the picture and the controls, as touch.css lays them out

  // What the game's layer reads of a key press: SDL maps the DOM code; keyCode is read too.
  var KEYS = {
    ArrowLeft: ['ArrowLeft', 37], ArrowUp: ['ArrowUp', 38], ArrowRight: ['ArrowRight', 39],
    ArrowDown: ['ArrowDown', 40], Space: [' ', 32], Escape: ['Escape', 27],
    KeyP: ['p', 80], KeyZ: ['z', 90], KeyX: ['x', 88], KeyC: ['c', 67], KeyM: ['m', 77]
  };

  function side(id, buttons) {
    var box = document.createElement('div');
    box.id = id;
    box.className = 'touch-side';
    buttons.forEach(function (b) {
      var button = document.createElement('div');
      button.className = 'touch-key ' + b[0];
      button.dataset.code = b[1];
      button.textContent = b[2];
      box.appendChild(button);
    });
    return box;
  }
  var pad = side('touch-pad', [['pad-up', 'ArrowUp', '\u25b2'],
                               ['pad-left', 'ArrowLeft', '\u25c0'],
                               ['pad-right', 'ArrowRight', '\u25b6'],
                               ['pad-down', 'ArrowDown', '\u25bc']]);
  // Each named with its key, as the title screen names the keys.
  var keys = side('touch-keys', [['fire', 'Space', 'Fire'], ['', 'KeyP', 'P Play'],
                                 ['', 'Escape', 'Esc Back'], ['', 'KeyZ', 'Z Faster'],
                                 ['', 'KeyX', 'X Slower'], ['', 'KeyC', 'C Manual'],
                                 ['', 'KeyM', 'M Mute']]);
  canvas.before(pad);
  canvas.after(keys);

  // Presses go where SDL listens for keys. The layer keeps a key pressed and released between
  // two of its pumps as pressed once, so a quick tap still reaches the game.
  function send(type, code) {
    var event = new KeyboardEvent(type, {key: KEYS[code][0], code: code, bubbles: true,
                                         cancelable: true});
    ['keyCode', 'which'].forEach(function (name) {
      Object.defineProperty(event, name, {value: KEYS[code][1]});
    });
    canvas.dispatchEvent(event);
  }

  // A key stays down while any finger holds its button. Back is a tap however long the finger
  // stays: Escape still held as a game ends quits the program, which leaves a page with nothing
  // but the panel, and a finger resting on Back a moment too long must not do that.
  var holders = {};  // DOM code: how many fingers hold it
  function hold(code, by) {
    if (!code)
      return;
    holders[code] = (holders[code] || 0) + by;
    if (by > 0 && holders[code] === 1) {
      send('keydown', code);
      if (code === 'Escape')
        send('keyup', code);
    } else if (by < 0 && holders[code] === 0 && code !== 'Escape') {
      send('keyup', code);
    }
    var button = document.querySelector('[data-code="' + code + '"]');
    button.classList.toggle('held', holders[code] > 0);
  }

  // The button under a finger. A finger that began on the pad steers by where it is from the
  // pad's middle, so it slides from one direction to the next and may stray past the pad's edge.
  function codeAt(touch, onPad) {
    if (onPad) {
      var box = pad.getBoundingClientRect();
      var dx = touch.clientX - box.left - box.width / 2;
      var dy = touch.clientY - box.top - box.height / 2;
      if (Math.max(Math.abs(dx), Math.abs(dy)) < box.width / 6)
        return '';
      if (Math.abs(dx) > Math.abs(dy))
        return dx < 0 ? 'ArrowLeft' : 'ArrowRight';
      return dy < 0 ? 'ArrowUp' : 'ArrowDown';
    }
    var under = document.elementFromPoint(touch.clientX, touch.clientY);
    return under && keys.contains(under) && under.dataset.code || '';
  }

  var fingers = {};  // touch identifier: {pad: began on the pad, code: the key it holds}
  function follow(event) {
    event.preventDefault();
    [].forEach.call(event.changedTouches, function (touch) {
      var finger = fingers[touch.identifier];
      if (!finger)
        finger = fingers[touch.identifier] = {pad: pad.contains(touch.target), code: ''};
      var lifted = /end|cancel/.test(event.type);
      var code = lifted ? '' : codeAt(touch, finger.pad);
      if (code !== finger.code) {
        hold(code, 1);
        hold(finger.code, -1);
        finger.code = code;
      }
      if (lifted)
        delete fingers[touch.identifier];
    });
    // Browsers let sound start on a touch's end, not its start, where SDL asks for it.
    var audio = window.Module && Module.SDL2 && Module.SDL2.audioContext;
    if (event.type === 'touchend' && audio && audio.state === 'suspended')
      audio.resume();
  }
  [pad, keys].forEach(function (box) {
    ['touchstart', 'touchmove', 'touchend', 'touchcancel'].forEach(function (type) {
      box.addEventListener(type, follow, {passive: false});
    });
  });
  // A long press would open the browser's menu over the game.
  addEventListener('contextmenu', function (event) {
    if (root.classList.contains('touch'))
      event.preventDefault();
  });

  // Whole factors where 640 x 480 fits, as the pixels stay sharp squares; smaller screens get
  // the largest picture that fits beside or below the controls, its shape kept.
  function fit() {
    var width = innerWidth, height = innerHeight, tall = height > width;
    root.classList.toggle('tall', tall);
    if (root.classList.contains('touch')) {
      var body = getComputedStyle(document.body);
      height -= parseFloat(body.paddingTop) + parseFloat(body.paddingBottom);
      if (tall)
        height -= Math.max(pad.offsetHeight, keys.offsetHeight) + GAP;
      else
        width -= pad.offsetWidth + keys.offsetWidth + 2 * GAP;
    }
    var factor = Math.min(width / 640, height / 480);
    factor = factor >= 1 ? Math.floor(factor) : factor;
    root.classList.toggle('shrunk', factor < 1);
    canvas.style.width = Math.floor(640 * factor) + 'px';
    canvas.style.height = Math.floor(480 * factor) + 'px';
  }
  function touched() {
    root.classList.add('touch');
    fit();
  }
  if ('ontouchstart' in window || matchMedia('(pointer: coarse)').matches)
    root.classList.add('touch');
  addEventListener('touchstart', function () {
    if (!root.classList.contains('touch'))
      touched();
  });
  fit();
  addEventListener('resize', fit);
  addEventListener('orientationchange', fit);
})();
