// The page's runs of the game, one after another on its screen (screen.js):
// the keys of the document, taps, the interrupt key and its on-screen
// control, the bell. window.exitStatus is how the last run ended (null while
// one runs).
(() => {
  'use strict';
  const screen = window.pcScreen;
  const statusLine = document.getElementById('status');
  let run = null;  // the host of the run going on
  window.exitStatus = null;

  // Ctrl-\ stands in for Ctrl-Break, as on a terminal; Ctrl+Pause is Ctrl+Break.
  const isInterrupt = (event) => event.ctrlKey &&
    (event.code === 'Backslash' || event.key === '\\' || event.code === 'Pause' || event.key === 'Pause' ||
     event.key === 'Cancel');

  // What one run of the game sees of the page: its key events, its interrupt
  // key, its screen and its end (see console/web/platform.cpp).
  function makeHost() {
    const keys = [];
    let interrupted = false, wake = null;
    const wakeUp = () => { if (wake) { const w = wake; wake = null; w(); } };
    return {
      over: false,
      key(event) {
        if (this.over) return;
        keys.push(event);
        wakeUp();
      },
      interrupt() { if (this.over) return; interrupted = true; wakeUp(); },
      characters: (table) => screen.characters(table),
      present(cells, from, column, row, bells) {
        screen.present(cells, from, column, row);
        for (let i = 0; i < bells; i++) beep();
      },
      keyCount: () => keys.length,
      peekKey: () => keys[0],
      dropKey: () => { keys.shift(); },
      discardKeys: () => { keys.length = 0; },
      interrupted: () => interrupted,
      waitForKey(ms) {
        if (interrupted || keys.length) return Promise.resolve();
        return new Promise((resolve) => {
          const timer = ms >= 0 ? setTimeout(wakeUp, ms) : null;
          wake = () => { clearTimeout(timer); resolve(); };
        });
      },
      exit(status) {
        this.over = true;
        document.body.classList.remove('taking');
        document.getElementById('how').textContent =
          status === 0 ? 'The game is over (exit status 0).'
          : status === 255 ? 'The game was interrupted (exit status 255).'
          : `The game ended with exit status ${status}.`;
        statusLine.hidden = false;
        window.exitStatus = status;
        document.getElementById('again').focus({ preventScroll: true });
      },
    };
  }

  // Code 7 rings the bell: a beep, each after the last one ends, so three
  // bells are heard as three.
  const kBeepHz = 800, kBeepSeconds = 0.1, kBeepGapSeconds = 0.05, kBeepLevel = 0.1;
  let audio = null;  // made at the first bell, not before: a page may sound only after a key
  let nextBeepAt = 0;  // on audio's clock
  function beep() {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    audio ??= new Context();
    // Not yet allowed to sound (no key pressed yet): this bell goes unheard,
    // rather than heard late with the ones after it.
    if (audio.state !== 'running') { audio.resume().catch(() => {}); return; }
    const at = Math.max(audio.currentTime, nextBeepAt);
    const tone = audio.createOscillator(), level = audio.createGain();
    tone.type = 'square';  // as a PC's speaker
    tone.frequency.value = kBeepHz;
    level.gain.value = kBeepLevel;
    tone.connect(level).connect(audio.destination);
    tone.start(at);
    tone.stop(at + kBeepSeconds);
    nextBeepAt = at + kBeepSeconds + kBeepGapSeconds;
  }
  // A key or a tap lets a held audio sound from now on.
  const letSound = () => { if (audio && audio.state === 'suspended') audio.resume().catch(() => {}); };

  // Keys from the document: nothing on the page takes text, so no on-screen
  // keyboard comes up. Once a run is over they are the page's again (Enter
  // on "Play again").
  window.addEventListener('keydown', (event) => {
    if (!run || run.over || event.metaKey || event.isComposing) return;
    letSound();
    event.preventDefault();
    if (isInterrupt(event)) run.interrupt();
    else run.key({ code: event.code, key: event.key, shift: event.shiftKey, ctrl: event.ctrlKey, alt: event.altKey });
  }, true);

  // A tap (or a click) anywhere is a key: it starts the run at the title,
  // stops it after the current block, and at the end plays again.
  window.addEventListener('pointerdown', (event) => {
    if (!event.isPrimary || event.button !== 0 || event.target.closest('button')) return;
    event.preventDefault();
    letSound();
    if (run && !run.over) run.key({ code: 'Space', key: ' ', shift: false, ctrl: false, alt: false });
    else if (run) play();
  });
  document.getElementById('interrupt').addEventListener('click', (event) => {
    event.currentTarget.blur();
    if (run) run.interrupt();
  });

  function play() {
    statusLine.hidden = true;
    document.body.classList.add('taking');  // the on-screen interrupt key, where there is one
    document.activeElement?.blur();
    window.exitStatus = null;
    screen.reset();  // a fresh screen, as the game takes it at its start
    run = makeHost();
    createQuorvantelis({ host: run, print: () => {}, printErr: (text) => console.error(text) });
  }

  document.getElementById('again').addEventListener('click', play);
  play();
})();
