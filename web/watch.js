// watch.js -- plays a recorded game in the page, as --play does: ?play=NAME.rec, or a file
// dropped on the page or picked with the panel's button
'use strict';
(function () {
  var query = new URLSearchParams(location.search);
  var kept = sessionStorage.getItem('kestrowWatch');  // a dropped or picked file, as JSON
  sessionStorage.removeItem('kestrowWatch');
  var name = query.get('play');
  var fast = query.has('fast');
  var said = [];  // what the program wrote on standard error: a playback tells its faults there
  var first = '';  // its first line on standard output: the reason it could not start
  var watching = kept !== null || name !== null;

  var pick = document.createElement('button');
  var picker = document.createElement('input');
  pick.id = 'watch';
  pick.textContent = 'Watch a recording\u2026';
  pick.hidden = watching;
  picker.id = 'watch-file';
  picker.type = 'file';
  picker.hidden = true;
  document.getElementById('again').after(' ', pick, picker);
  pick.addEventListener('click', function () { picker.click(); });
  picker.addEventListener('change', function () { keep(picker.files[0]); });
  addEventListener('dragover', function (event) { event.preventDefault(); });
  addEventListener('drop', function (event) {
    event.preventDefault();
    keep(event.dataTransfer.files[0]);
  });

  // The program runs once a page: a new recording is kept for the page loaded afresh.
  function keep(file) {
    if (!file)
      return;
    var reader = new FileReader();
    reader.onload = function () {
      var bytes = new Uint8Array(reader.result), text = '';
      for (var i = 0; i < bytes.length; i += 0x8000)
        text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      try {
        sessionStorage.setItem('kestrowWatch', JSON.stringify({name: file.name, text: text,
                                                               fast: fast}));
      } catch (error) {
        tell('Kestrow cannot keep the recording "' + file.name + '" to watch it: ' +
             error.message);
        return;
      }
      location.href = location.pathname;
    };
    reader.readAsArrayBuffer(file);
  }

  // A line of the page's own, in place of the program's: the game does not start, and Play
  // opens the page without the recording.
  function tell(line) {
    var play = document.getElementById('again');
    letGo();
    document.getElementById('status').textContent = line;
    document.getElementById('panel').hidden = false;
    document.title = line;
    pick.hidden = false;
    play.textContent = 'Play';
    play.hidden = false;
    play.onclick = function () { location.href = location.pathname; };
  }

  // Nobody touches the screen while watching, and a phone's screen would go dark mid-game: the
  // screen stays on until the playback ends. A hidden page loses the lock; it is taken again
  // when the page shows.
  var awake = null, ended = false;
  function stayAwake() {
    if (!navigator.wakeLock || ended || document.visibilityState !== 'visible')
      return;
    navigator.wakeLock.request('screen').then(function (lock) {
      if (ended)
        lock.release();
      else
        awake = lock;
    }, function () {});
  }
  function letGo() {
    ended = true;
    if (awake)
      awake.release();
    awake = null;
  }

  if (!watching)
    return;
  stayAwake();
  document.addEventListener('visibilitychange', stayAwake);

  var bytes;
  if (kept !== null) {
    kept = JSON.parse(kept);
    name = kept.name;
    bytes = Promise.resolve(Uint8Array.from(kept.text, function (c) { return c.charCodeAt(0); }));
    fast = kept.fast;
  } else if (/^(?:[\w-][\w.-]*\/)*[\w-][\w.-]*$/.test(name)) {
    bytes = fetch(name).then(function (response) {
      if (!response.ok)
        throw new Error(response.status + ' ' + response.statusText);
      return response.arrayBuffer();
    }).then(function (buffer) { return new Uint8Array(buffer); });
  } else {
    // Only a file of this folder or one below it, named plainly: no other site, no way up.
    bytes = Promise.reject(new Error('a recording is named by its path from this page, as ' +
                                     'games/mine.rec'));
  }

  // A name that starts with a dash is a file, as a shell's user would name it, not an option.
  Module.arguments = ['--play', name.replace(/^-/, './-')].concat(fast ? ['--fast'] : []);
  var print = Module.print, printErr = Module.printErr, onExit = Module.onExit;
  var onAbort = Module.onAbort;
  Module.print = function (line) {
    first = first || line;
    print(line);
  };
  Module.printErr = function (line) {
    said.push(line);
    printErr(line);
  };
  // The recording is in the program's file system before main runs, in its folder; without it
  // the game does not start.
  function refuse(error) {
    tell('Kestrow cannot watch the recording "' + name + '": ' + error.message);
  }
  var arrived = bytes.catch(refuse);
  Module.preRun.push(function () {
    Module.addRunDependency('watch');
    arrived.then(function (data) {
      if (!data)
        return;
      try {
        var slash = name.lastIndexOf('/');
        if (slash > 0)
          FS.createPath('/', name.slice(0, slash), true, true);
        FS.writeFile(name, data);
      } catch (error) {
        refuse(error);
        return;
      }
      Module.removeRunDependency('watch');
    });
  });
  Module.onAbort = function (what) {
    letGo();
    onAbort(what);
  };
  // A playback that parted from its recording, or a bad recording, is told in the page's console
  // and its title, with the program's own line.
  Module.onExit = function (status) {
    letGo();
    onExit(status);
    pick.hidden = false;
    var line = said[0] || (status !== 0 ? first : '');
    if (!line)
      return;
    var shown = document.getElementById('console');
    if (said.length)
      shown.textContent = (shown.hidden ? '' : shown.textContent + '\n') + said.join('\n');
    shown.hidden = false;
    document.title = line;
  };
})();
