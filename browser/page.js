// The page: the start screen, the canvas, the sound and its clock, the keys and the mouse, and
// the test hooks. The film itself runs in the WebAssembly module (browser/web_main.cpp).
'use strict';

const PICTURE_WIDTH = 640;
const PICTURE_HEIGHT = 400;
const COLUMNS = 80;
const ROWS = 50;
const STILL_WIDTH = 1024;
const STILL_HEIGHT = 768;

// The page's options after "#": manual, showFps, test=cells|bench|clock, fps=N.
function pageOptions() {
  const options = {};
  for (const part of location.hash.replace(/^#/, '').split('&')) {
    if (!part) continue;
    const [key, value] = part.split('=');
    options[decodeURIComponent(key)] = value === undefined ? true : decodeURIComponent(value);
  }
  return options;
}

const options = pageOptions();
const page = {
  canvas: null,
  context: null,
  startScreen: null,
  result: null,
  manual: options.manual === true,
  showFps: options.showFps === true,
  playing: false,
  audio: null,       // { context, buffer, source, startContextTime, startWall }
  songBuffer: null,  // the decoded soundtrack, or null while decoding or when it cannot be
  songDecoding: null,
  wallStart: 0,      // with no sound: the wall time of the song's start (ms)
  lastReportWall: 0, // wall time (us) of the output's latest timestamp
  grabPending: false,
  clock: 0,          // the clock of the frame last shown
  onFrameLogged: null,
};

const KEY_FIELDS = { s: 0, z: 1, a: 2, x: 3, '=': 8, '-': 9, c: 11 };
const INPUT_MOUSE_X = 4;
const INPUT_MOUSE_Y = 5;
const INPUT_LEFT = 6;
const INPUT_RIGHT = 7;
const INPUT_BYTES = 16;

function inputBytes() {
  return Module.HEAPU8.subarray(Module._vantrelInput(), Module._vantrelInput() + INPUT_BYTES);
}

function clearInput() {
  inputBytes().fill(0);
}

// --- the picture -------------------------------------------------------------------------------

// Whole device pixels per picture pixel, as many as fit the window (at least one).
function fitCanvas() {
  const ratio = window.devicePixelRatio || 1;
  const scale = Math.max(1, Math.floor(Math.min(window.innerWidth * ratio / PICTURE_WIDTH,
                                                window.innerHeight * ratio / PICTURE_HEIGHT)));
  page.canvas.style.width = `${PICTURE_WIDTH * scale / ratio}px`;
  page.canvas.style.height = `${PICTURE_HEIGHT * scale / ratio}px`;
}

function showPicture(pointer) {
  const pixels = new Uint8ClampedArray(Module.HEAPU8.buffer, pointer, PICTURE_WIDTH * PICTURE_HEIGHT * 4);
  page.context.putImageData(new ImageData(pixels, PICTURE_WIDTH, PICTURE_HEIGHT), 0, 0);
}

function clearPicture() {
  page.context.fillStyle = '#000';
  page.context.fillRect(0, 0, PICTURE_WIDTH, PICTURE_HEIGHT);
}

// The 1024 x 768 still of the current view, offered as a PNG download.
function offerStill(pointer) {
  const canvas = document.createElement('canvas');
  canvas.width = STILL_WIDTH;
  canvas.height = STILL_HEIGHT;
  const pixels = new Uint8ClampedArray(Module.HEAPU8.buffer, pointer, STILL_WIDTH * STILL_HEIGHT * 4);
  canvas.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(pixels), STILL_WIDTH, STILL_HEIGHT), 0, 0);
  canvas.toBlob((blob) => {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = 'dump.png';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }, 'image/png');
}

// --- the sound and the clock ---------------------------------------------------------------------

function base64Bytes(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

// Decodes the soundtrack once, offline: no sound device is needed for it and no gesture.
function decodeSong() {
  if (page.songDecoding) return page.songDecoding;
  const source = document.getElementById('soundtrack');
  const Offline = window.OfflineAudioContext || window.webkitOfflineAudioContext;
  if (!source || !Offline) {
    page.songDecoding = Promise.resolve(null);
    return page.songDecoding;
  }
  page.songDecoding = new Promise((resolve) => {
    try {
      const decoder = new Offline(2, 1, 48000);
      decoder.decodeAudioData(base64Bytes(source.textContent.trim()).buffer, (buffer) => {
        page.songBuffer = buffer;
        resolve(buffer);
      }, () => resolve(null));
    } catch (error) {
      resolve(null);
    }
  });
  return page.songDecoding;
}

// Starts the song at once through Web Audio; null when the page cannot play sound.
function startSound(buffer) {
  const Context = window.AudioContext || window.webkitAudioContext;
  if (!buffer || !Context) return null;
  try {
    const context = new Context({ latencyHint: 'interactive' });
    const source = context.createBufferSource();
    source.buffer = buffer;
    source.connect(context.destination);
    // A moment ahead, so that the song's first frame is not cut by the start-up of the output.
    const lead = 0.1;
    const startContextTime = context.currentTime + lead;
    source.start(startContextTime);
    const latency = context.outputLatency || context.baseLatency || 0;
    return { context, source, startContextTime, startWall: performance.now() + (lead + latency) * 1000 };
  } catch (error) {
    return null;
  }
}

function stopSound() {
  const audio = page.audio;
  page.audio = null;
  if (!audio) return;
  try {
    audio.source.stop();
  } catch (error) { /* never started */ }
  audio.context.close().catch(() => {});
}

// The song's stream time being heard now, as the output reports it: getOutputTimestamp's context
// time is the frame the device plays at its performance time (already behind the context's
// currentTime by the output latency: in Chromium here currentTime ran 37 ms ahead of it with an
// outputLatency of 32 ms). Without that call, currentTime less outputLatency, now. null while the
// output has not reported a time yet.
function heardPosition(audio) {
  const context = audio.context;
  if (context.state !== 'running') return null;
  if (!context.getOutputTimestamp) {
    return { wall: performance.now(), stream: context.currentTime - (context.outputLatency || 0) };
  }
  const stamp = context.getOutputTimestamp();
  if (!stamp.performanceTime || !stamp.contextTime) return null;
  return { wall: stamp.performanceTime, stream: stamp.contextTime };
}

// The frame's clock in ticks: the heard song position steered as the terminal demo's clock is, or
// with no sound the wall clock since the start.
function frameClock(now, log) {
  const audio = page.audio;
  let milliseconds;
  if (audio) {
    const heard = heardPosition(audio);
    if (heard && heard.wall * 1000 !== page.lastReportWall) {
      page.lastReportWall = heard.wall * 1000;
      Module._vantrelOutputReport(page.lastReportWall, heard.stream * 1e6);
    }
    const micros = Module._vantrelSteeredClock(now * 1000, page.lastReportWall, audio.startContextTime * 1e6,
                                               audio.startWall * 1000, audio.source.buffer.duration * 1e6);
    milliseconds = Math.floor(micros / 1000);
    if (log) log(now, heard, micros);
  } else {
    milliseconds = Math.floor(now - page.wallStart);
  }
  return Module._vantrelTicks(milliseconds);
}

// --- the film ------------------------------------------------------------------------------------

function setStartScreen(shown) {
  page.startScreen.style.display = shown ? '' : 'none';
  page.canvas.style.visibility = shown ? 'hidden' : 'visible';
}

function startFilm(withSound) {
  if (page.playing) return;
  page.playing = true;
  Module._vantrelStartFilm();
  clearInput();
  clearPicture();
  setStartScreen(false);
  page.lastReportWall = 0;
  page.audio = withSound ? startSound(page.songBuffer) : null;
  page.wallStart = performance.now();
  requestAnimationFrame(playFrame);
}

function endFilm() {
  if (!page.playing) return;
  page.playing = false;
  stopSound();
  clearInput();
  setStartScreen(true);
}

function playFrame() {
  if (!page.playing) return;
  const now = performance.now();
  const clock = frameClock(now, page.onFrameLogged);
  if (clock >= Module._vantrelEndClock() || clock < 0) {
    endFilm();
    return;
  }
  const grab = page.grabPending;
  page.grabPending = false;
  page.clock = clock;
  showPicture(Module._vantrelFrame(clock, page.manual ? 1 : 0, page.showFps ? 1 : 0, grab ? 1 : 0));
  if (grab) offerStill(Module._vantrelStillPicture());
  requestAnimationFrame(playFrame);
}

// --- keys and mouse ------------------------------------------------------------------------------

function keyName(event) {
  return event.key.length === 1 ? event.key.toLowerCase() : event.key;
}

function onKeyDown(event) {
  if (event.ctrlKey || event.altKey || event.metaKey) return;
  const key = keyName(event);
  if (!page.playing) {
    if (key === 'f') page.showFps = !page.showFps;
    else if (key === 'm') page.manual = !page.manual;
    else if (!['Shift', 'Control', 'Alt', 'Meta', 'Tab', 'Escape'].includes(key)) startFromGesture();
    showOptions();
    event.preventDefault();
    return;
  }
  event.preventDefault();
  if (key === 'Escape') {
    endFilm();
  } else if (key === '0') {
    if (!event.repeat) page.grabPending = true;
  } else if (key === 'f') {
    if (!event.repeat) page.showFps = !page.showFps;
  } else if (key === 'm') {
    if (!event.repeat) page.manual = !page.manual;
  } else if (key in KEY_FIELDS) {
    inputBytes()[KEY_FIELDS[key]] = 1;
  }
}

function onKeyUp(event) {
  const key = keyName(event);
  if (page.playing && key in KEY_FIELDS) inputBytes()[KEY_FIELDS[key]] = 0;
}

// The mouse as the terminal reports it: the cell under it (column, row from 0, low 8 bits) and
// which button alone is down.
function onMouse(event) {
  if (!page.playing) return;
  const box = page.canvas.getBoundingClientRect();
  if (box.width === 0 || box.height === 0) return;
  const column = Math.floor((event.clientX - box.left) * COLUMNS / box.width);
  const row = Math.floor((event.clientY - box.top) * ROWS / box.height);
  const bytes = inputBytes();
  bytes[INPUT_MOUSE_X] = column & 0xff;
  bytes[INPUT_MOUSE_Y] = row & 0xff;
  bytes[INPUT_LEFT] = event.buttons === 1 ? 1 : 0;
  bytes[INPUT_RIGHT] = event.buttons === 2 ? 1 : 0;
}

function startFromGesture() {
  if (page.playing) return;
  // The context is made inside the gesture (browsers start sound only then), once the song is decoded.
  if (page.songBuffer || !document.getElementById('soundtrack')) {
    startFilm(true);
  } else {
    decodeSong().then(() => startFilm(true));
  }
}

function showOptions() {
  const line = document.getElementById('options');
  if (line) {
    line.textContent = `F frame-rate readout: ${page.showFps ? 'on' : 'off'}    ` +
                       `M free camera: ${page.manual ? 'on' : 'off'}`;
  }
}

// --- test hooks ----------------------------------------------------------------------------------

function writeResult(text) {
  page.result.textContent = text;
}

// The SHA-256 of the bytes vantrel-render --fps N --cells FILE [--to CLOCK] writes: per frame the int32
// clock and the 4000 cells, little endian (the module's memory is little endian, as wasm always is).
function testCells(fps, to) {
  Module._vantrelStartFilm();
  const hash = new Sha256();
  const clockBytes = new Uint8Array(4);
  const clockView = new DataView(clockBytes.buffer);
  const end = Module._vantrelEndClock();
  let frames = 0;
  for (let frame = 0; ; ++frame) {
    const clock = Module._vantrelScheduleClock(frame, fps);
    if (clock >= end) break;
    const cells = Module._vantrelCells(clock);
    if (clock >= to) continue;
    clockView.setInt32(0, clock, true);
    hash.update(clockBytes);
    hash.update(Module.HEAPU8.subarray(cells, cells + COLUMNS * ROWS * 4));
    ++frames;
  }
  writeResult(`${hash.hex()}\nframes ${frames}\ndone\n`);
}

// The stretches the benchmark reports, by clock: the scenes as the film shows them.
const BENCH_SCENES = [
  ['opening', 0], ['tubes', 128000], ['cluster and water', 258000], ['ring stack', 512000],
  ['tubes again', 640000], ['finale', 755000],
];

// Plays the film through at a low frame rate, so that the browser has compiled every scene's code
// with its optimising compiler before the film is shown (it starts with a quick baseline compiler
// and optimises a function only once it has run a while: the first tube frames would take twice
// their time). Steps of a few frames, until done or until the film starts; all at once with no done.
function warmUp(done) {
  Module._vantrelStartFilm();
  const end = Module._vantrelEndClock();
  let frame = 0;
  const step = () => {
    if (page.playing) return;
    for (let i = 0; i < 8; ++i, ++frame) {
      const clock = Module._vantrelScheduleClock(frame, 4);
      if (clock >= end) {
        page.warm = true;
        if (done) done();
        return;
      }
      Module._vantrelCells(clock);
    }
    if (done) setTimeout(step, 0);
    else step();
  };
  step();
}

// Every frame of the schedule (60 fps unless fps=N) rendered, mapped and drawn, each timed, after
// the warm-up that precedes every showing. The film is played passes=N times (3 unless told) and
// each frame keeps its shortest time, so that what other programs on the machine take from this
// one does not count as the film's. (Timed in one task: under a virtual-time budget the clock
// stands still between tasks.)
function testBench(fps, passes) {
  warmUp(null);
  const end = Module._vantrelEndClock();
  const times = [];
  const clocks = [];
  for (let pass = 0; pass < passes; ++pass) {
    Module._vantrelStartFilm();
    for (let frame = 0; ; ++frame) {
      const clock = Module._vantrelScheduleClock(frame, fps);
      if (clock >= end) break;
      const begin = performance.now();
      showPicture(Module._vantrelFrame(clock, 0, 0, 0));
      const ms = performance.now() - begin;
      times[frame] = pass === 0 ? ms : Math.min(times[frame], ms);
      clocks[frame] = clock;
    }
  }
  const scenes = BENCH_SCENES.map(([name, from]) => ({ name, from, frames: 0, total: 0, worst: 0 }));
  let worst = { ms: 0, clock: 0 };
  let total = 0;
  times.forEach((ms, frame) => {
    const clock = clocks[frame];
    let scene = scenes[0];
    for (const candidate of scenes) if (clock >= candidate.from) scene = candidate;
    scene.frames += 1;
    scene.total += ms;
    scene.worst = Math.max(scene.worst, ms);
    if (ms > worst.ms) worst = { ms, clock };
    total += ms;
  });
  const lines = scenes.map((s) => `${s.name}: ${s.frames} frames, mean ${(s.total / s.frames).toFixed(2)} ms, ` +
                                  `worst ${s.worst.toFixed(2)} ms`);
  lines.push(`all: ${times.length} frames at ${fps} fps, best of ${passes} passes, mean ${(total / times.length).toFixed(2)} ms`);
  lines.push(`worst frame: ${worst.ms.toFixed(2)} ms at clock ${worst.clock}`);
  writeResult(`${lines.join('\n')}\ndone\n`);
}

// The film with sound at once (the browser's autoplay policy off), each frame's clock logged
// beside the output's times for ten seconds, as JSON lines.
function testClock(seconds) {
  const lines = [];
  let firstWall = null;
  page.onFrameLogged = (now, heard, micros) => {
    const audio = page.audio;
    if (firstWall === null) firstWall = now;
    lines.push(JSON.stringify({
      wall: now, clockMicros: micros, start: audio.startContextTime, state: audio.context.state,
      contextTime: heard ? heard.stream : null, performanceTime: heard ? heard.wall : null,
      outputLatency: audio.context.outputLatency || 0, baseLatency: audio.context.baseLatency || 0,
      currentTime: audio.context.currentTime,
    }));
    if (now - firstWall >= seconds * 1000) {
      page.onFrameLogged = null;
      endFilm();
      writeResult(`${lines.join('\n')}\ndone\n`);
    }
  };
  decodeSong().then((buffer) => {
    if (!buffer) {
      writeResult('no sound\ndone\n');
      return;
    }
    startFilm(true);
    if (!page.audio) writeResult('no sound\ndone\n');
  });
}

// --- start ---------------------------------------------------------------------------------------

function pageReady() {
  page.canvas = document.getElementById('screen');
  page.context = page.canvas.getContext('2d', { alpha: false });
  page.startScreen = document.getElementById('start');
  page.result = document.getElementById('result');
  if (!Module._vantrelInit()) console.warn('vantrel: the overlay picture is missing from the page');
  fitCanvas();
  window.addEventListener('resize', fitCanvas);

  const fps = Math.min(1000, Math.max(1, parseInt(options.fps || '60', 10) || 60));
  if (options.test === 'cells') {
    testCells(fps, options.to === undefined ? Infinity : parseInt(options.to, 10));
    return;
  }
  if (options.test === 'bench') {
    setStartScreen(false);
    testBench(fps, Math.max(1, parseInt(options.passes || '3', 10) || 3));
    return;
  }
  window.addEventListener('keydown', onKeyDown);
  window.addEventListener('keyup', onKeyUp);
  window.addEventListener('blur', () => { if (page.playing) clearInput(); });
  window.addEventListener('mousemove', onMouse);
  window.addEventListener('mousedown', (event) => {
    if (!page.playing) startFromGesture();
    else onMouse(event);
  });
  window.addEventListener('mouseup', onMouse);
  window.addEventListener('contextmenu', (event) => event.preventDefault());
  showOptions();
  if (options.test === 'clock') {
    testClock(parseFloat(options.seconds || '10'));
    return;
  }
  setStartScreen(true);
  decodeSong();
  warmUp(() => {});
}

var Module = { onRuntimeInitialized: pageReady };
