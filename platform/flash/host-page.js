// The page of one Flash control: the Ruffle player and qvHost, which the control drives. The program's
// settings script sets window.qvFonts ({sources, families}: the CJK font) and window.qvLimits before this runs.
"use strict";
(() => {
  // The engine keeps part of every movie loaded into a shell until the player goes: a shell gives way to a new
  // player after so many movies, or once the movies it has loaded come to so many bytes (each the larger of its
  // file and its unpacked length). It gives way too once a movie has loaded anything itself: what went into
  // another level stays when the shell unloads its movie from level 1, and a load still under way lands after.
  const childLoadsPerShell = window.qvLimits.moviesPerPlayer;
  const bytesPerPlayer = window.qvLimits.bytesPerPlayer;
  const shellNames = new Set(["qvLoad", "qvUnload", "qvGet", "qvPlay", "qvStop", "qvStage"]);
  const st = {
    presentation: {scale: "showAll", align: "", quality: "high", wmode: "window"},
    mode: "none", shellUrl: null, shellReady: false,
    movie: null, state: "empty", serial: 0, childLoads: 0, loadedBytes: 0, ownLoads: false, readyAt: 0, readyFrames: 0,
    input: true, stopped: false,
  };
  let bridge = null;
  const outbox = [];
  let changePending = false;
  new QWebChannel(qt.webChannelTransport, channel => {
    bridge = channel.objects.host;
    for (const send of outbox.splice(0))
      send(bridge);
    if (changePending)
      bridge.changed();
  });
  const tell = send => bridge ? send(bridge) : outbox.push(send);
  const toQt = (command, args) => tell(b => b.fsCommand(command, args));
  // Wakes a request of the program that waits for the movie.
  const changed = () => bridge ? bridge.changed() : (changePending = true);
  function settle(token, state) {
    if (state === "failed") {
      fail(token);
    } else if (st.movie && st.movie.token === token && st.state === "loading") {
      st.state = state;
      st.readyAt = performance.now();
      st.readyFrames = gate.frames();
      changed();
    }
  }
  // The engine cannot play the movie, whether it said so while loading it or later: the program hears it once.
  function fail(token) {
    const movie = st.movie;
    if (!movie || movie.token !== token || movie.failed)
      return;
    movie.failed = true;
    st.state = "failed";
    tell(b => b.failed(movie.load));
    changed();
  }

  const ruffle = window.RufflePlayer.newest();
  let player = null;

  // The engine draws the whole stage on every frame, even when nothing on it moves. The gate passes the
  // engine's animation frames through while the picture changes; once it has stood still for a while it
  // holds them back and lets one frame through now and then to see whether anything moved. Input, requests
  // of the program and commands of the movie open it at once. Input and calls never wait for a frame.
  const gate = (() => {
    const nativeRequest = window.requestAnimationFrame.bind(window);
    const nativeCancel = window.cancelAnimationFrame.bind(window);
    // A look costs a whole frame of the stage: the longer the movie has rested, the less often it looks.
    const sampleEveryMs = 100, stillSamples = 8, awakeAtLeastMs = 1000, firstLookMs = 1000, lastLookMs = 4000;
    const quietForMs = 1000;
    const live = new Map();
    let nextId = 1, held = null, open = true, shown = true, openedAt = performance.now();
    let lastTime = 0, lastSampleAt = 0, still = 0, previous = null, frames = 0, lookTimer = 0;
    let lookEveryMs = firstLookMs, drawnSinceSample = true;
    let heardAt = -1e9, wantPlaying = true;
    const audioContexts = new Set();
    // The engine mixes all its sound into short buffers that it queues one after another, silent or not.
    // A buffer with any sample in it means the movie is playing sound, so the gate keeps it running.
    const nativeStart = AudioBufferSourceNode.prototype.start;
    AudioBufferSourceNode.prototype.start = function (...args) {
      audioContexts.add(this.context);
      // The engine resumes its sound output on its own (a page becoming visible, a player starting).
      if (!wantPlaying && this.context.state === "running")
        this.context.suspend().catch(() => {});
      const buffer = this.buffer;
      if (buffer) {
        for (let c = 0; c < buffer.numberOfChannels && heardAt < performance.now() - 100; ++c) {
          const samples = buffer.getChannelData(c);
          for (let i = 0; i < samples.length; i += 4) {
            if (samples[i] !== 0) {
              heardAt = performance.now();
              break;
            }
          }
        }
      }
      return nativeStart.apply(this, args);
    };
    // A look runs one frame with the sound output left off: starting the output device costs more than the frame.
    let looking = false;
    const nativeResume = AudioContext.prototype.resume;
    AudioContext.prototype.resume = function (...args) {
      return looking ? Promise.resolve() : nativeResume.apply(this, args);
    };
    const soundHeard = () => performance.now() - heardAt < quietForMs;
    const scratch = document.createElement("canvas");
    const scratchContext = scratch.getContext("2d", {willReadFrequently: true});

    // The engine draws its stage with the 2D canvas when the page has no GPU, and draws all of it again on
    // every frame. The drawing calls of each frame are kept; during a look they are held back and compared
    // with the last frame's, so that a look at a movie that did not change draws nothing at all. Drawing
    // into any other canvas meanwhile (a bitmap changing) counts as a change.
    const drawing = (() => {
      let stage = null, stageCanvas = null, current = null, last = null, holding = false, elsewhere = false;
      const passThrough = /^(get|is|create|measure)/;
      // Each call is kept with a 64-bit hash of its name and arguments. The engine builds new paths for
      // masks and lines on every frame, so a path is hashed by the way it was built; other objects count
      // by identity.
      const objectIds = new WeakMap(), pathKeys = new WeakMap();
      let nextObjectId = 1;
      const bits = new Float64Array(1), words = new Uint32Array(bits.buffer);
      const key = [0, 0];
      function mix(x) {
        key[0] = Math.imul(key[0] ^ x, 16777619) >>> 0;
        key[1] = Math.imul((key[1] + x) ^ (key[1] >>> 15), 2246822519) >>> 0;
      }
      function mixValue(v) {
        if (typeof v === "number") {
          bits[0] = v;
          mix(words[0]);
          mix(words[1]);
        } else if (typeof v === "string") {
          mix(v.length);
          for (let i = 0; i < v.length; ++i)
            mix(v.charCodeAt(i));
        } else if (v === undefined || v === null || typeof v === "boolean") {
          mix(v === true ? 1 : v === false ? 2 : v === null ? 3 : 4);
        } else if (v instanceof DOMMatrixReadOnly) {
          for (const n of [v.a, v.b, v.c, v.d, v.e, v.f])
            mixValue(n);
        } else if (pathKeys.has(v)) {
          const [a, b] = pathKeys.get(v);
          mix(a);
          mix(b);
        } else {
          if (!objectIds.has(v))
            objectIds.set(v, nextObjectId++);
          mix(5);
          mix(objectIds.get(v));
        }
      }
      function hash(seed, name, args) {
        key[0] = seed[0];
        key[1] = seed[1];
        mixValue(name);
        for (const a of args)
          mixValue(a);
        return [key[0], key[1]];
      }
      const NativePath = window.Path2D;
      window.Path2D = class Path2D extends NativePath {
        constructor(...args) {
          super(...args);
          pathKeys.set(this, hash([2166136261, 1], "new", args));
        }
      };
      for (const name of Object.getOwnPropertyNames(NativePath.prototype)) {
        const d = Object.getOwnPropertyDescriptor(NativePath.prototype, name);
        if (name === "constructor" || typeof d.value !== "function" || !d.configurable)
          continue;
        const native = d.value;
        NativePath.prototype[name] = function (...args) {
          const seed = pathKeys.get(this);
          if (seed)
            pathKeys.set(this, hash(seed, name, args));
          return native.apply(this, args);
        };
      }
      function wrap(target, name, native) {
        return function (...args) {
          if (target(this)) {
            if (current) {
              current.push([hash([2166136261, 7], name, args), native, this, args]);
              if (holding)
                return undefined;
            } else {
              last = null;
            }
          } else if (current) {
            elsewhere = true;
          } else if (this !== scratchContext) {
            // A bitmap changed outside the engine's frames shows only once the stage is drawn again.
            last = null;
          }
          return native.apply(this, args);
        };
      }
      const isStage = object => object === stage;
      const proto = CanvasRenderingContext2D.prototype;
      for (const name of Object.getOwnPropertyNames(proto)) {
        const d = Object.getOwnPropertyDescriptor(proto, name);
        if (name === "constructor" || !d.configurable)
          continue;
        if (typeof d.value === "function") {
          if (passThrough.test(name)) {
            const native = d.value;
            // A value read back from the stage needs what was drawn so far.
            proto[name] = function (...args) {
              if (isStage(this) && holding)
                flush();
              return native.apply(this, args);
            };
          } else {
            proto[name] = wrap(isStage, name, d.value);
          }
        } else if (d.set) {
          const native = d.set;
          const set = wrap(isStage, "=" + name, function (value) {
            native.call(this, value);
          });
          Object.defineProperty(proto, name, {get: d.get, set, enumerable: d.enumerable, configurable: true});
        }
      }
      // Colour effects are drawn through an SVG filter whose matrix the engine sets between its calls.
      let matrix = null;
      const nativeSetAttribute = Element.prototype.setAttribute;
      const matrixSetAttribute = wrap(object => object === matrix, "@", nativeSetAttribute);
      function flush() {
        const calls = current;
        holding = false;
        elsewhere = true;
        if (calls) {
          for (const [, native, target, args] of calls)
            native.apply(target, args);
        }
      }
      const sameCall = (a, b) => a[0][0] === b[0][0] && a[0][1] === b[0][1] && a[2] === b[2];
      return {
        // The stage's context, once the engine has made it: asking for a context never makes one then.
        attach(canvas) {
          if (canvas === stageCanvas)
            return stage;
          stageCanvas = canvas;
          stage = canvas ? canvas.getContext("2d") : null;
          last = null;
          matrix = stage ? canvas.querySelector("feColorMatrix") : null;
          if (matrix)
            matrix.setAttribute = matrixSetAttribute;
          return stage;
        },
        canHold: () => stage !== null,
        begin(hold) {
          current = stage ? [] : null;
          holding = hold && current !== null;
          elsewhere = false;
          if (current)
            current.size = [stageCanvas.width, stageCanvas.height];
        },
        // After the frame: "none" when nothing was drawn, "same" when the frame draws the stage as it stood
        // (a held one is then left undrawn), else "drawn".
        end() {
          const calls = current, wasHolding = holding;
          current = null;
          holding = false;
          if (!calls)
            return "drawn";
          const resized = calls.size[0] !== stageCanvas.width || calls.size[1] !== stageCanvas.height;
          if (!calls.length && !resized && !elsewhere)
            return "none";
          let same = !resized && !elsewhere && last !== null && last.length === calls.length;
          for (let i = 0; same && i < calls.length; ++i)
            same = sameCall(calls[i], last[i]);
          if (wasHolding && !same) {
            for (const [, native, target, args] of calls)
              native.apply(target, args);
          }
          if (calls.length)
            last = calls;
          return same ? "same" : "drawn";
        },
      };
    })();

    // What the stage shows and where the movie's timeline stands, or null when it cannot be read.
    function sample() {
      const canvas = player && player.shadowRoot && player.shadowRoot.querySelector("canvas");
      if (!canvas || !canvas.width || !canvas.height)
        return null;
      try {
        const drawnContext = st.state === "ready" ? drawing.attach(canvas) : null;
        let pixels;
        if (drawnContext) {
          // The engine draws in software: its picture is read as it stands, which costs less than scaling it.
          pixels = new Uint32Array(drawnContext.getImageData(0, 0, canvas.width, canvas.height).data.buffer);
        } else {
          // A quarter of each side: reading a GPU stage back whole costs more than drawing it.
          const width = Math.max(1, canvas.width >> 2), height = Math.max(1, canvas.height >> 2);
          if (scratch.width !== width || scratch.height !== height) {
            scratch.width = width;
            scratch.height = height;
          }
          scratchContext.clearRect(0, 0, width, height);
          scratchContext.drawImage(canvas, 0, 0, width, height);
          pixels = new Uint32Array(scratchContext.getImageData(0, 0, width, height).data.buffer);
        }
        return {pixels, frame: timelineFrame()};
      } catch (e) {
        return null;
      }
    }
    function timelineFrame() {
      try {
        return st.mode === "shell" && st.shellReady && st.state === "ready" ? String(player.qvGet("_currentframe")) : "";
      } catch (e) {
        return null;
      }
    }
    // Where the timeline stood when the stage was last read, it stands now.
    function unmoved() {
      return previous !== null && previous.frame !== null && previous.frame === timelineFrame();
    }
    function same(a, b) {
      if (!a || !b || a.frame !== b.frame || a.pixels.length !== b.pixels.length)
        return false;
      const x = a.pixels, y = b.pixels;
      for (let i = 0; i < x.length; ++i) {
        if (x[i] !== y[i])
          return false;
      }
      return true;
    }
    // A paused player stops its sound output too, which costs more than drawing; its play button stays hidden.
    // The engine may be the caller (a frame request, a command), and must not be re-entered: the change waits
    // until it has returned, unless the caller says it is outside.
    function applyPlaying() {
      if (!player || !player.shadowRoot)
        return;
      try {
        const api = player.ruffle();
        if (!wantPlaying && !player.shadowRoot.getElementById("qv-no-play-button")) {
          const style = document.createElement("style");
          style.id = "qv-no-play-button";
          style.textContent = "#play-button{display:none!important}";
          player.shadowRoot.appendChild(style);
        }
        if (wantPlaying && !api.isPlaying)
          api.resume();
        else if (!wantPlaying && api.isPlaying)
          api.suspend();
      } catch (e) {
      }
      for (const context of audioContexts) {
        if (context.state === "closed")
          audioContexts.delete(context);
        else if (!wantPlaying && context.state === "running")
          context.suspend().catch(() => {});
      }
    }
    function setPlaying(playing, outsideEngine) {
      wantPlaying = playing;
      if (outsideEngine)
        applyPlaying();
      else
        queueMicrotask(applyPlaying);
    }
    function busy() {
      return st.state === "loading" || (st.mode === "shell" && !st.shellReady && st.shellUrl !== null);
    }
    function run(callback, time) {
      // Frames let through after a pause carry the present time; the engine's clock never goes back.
      lastTime = Math.max(lastTime, time);
      ++frames;
      callback(lastTime);
    }
    function schedule(id, callback) {
      live.set(id, nativeRequest(time => {
        live.delete(id);
        drawing.begin(false);
        try {
          run(callback, time);
        } finally {
          if (drawing.end() === "drawn")
            drawnSinceSample = true;
        }
        afterFrame();
      }));
    }
    function afterFrame() {
      const now = performance.now();
      if (!open || now - lastSampleAt < sampleEveryMs)
        return;
      lastSampleAt = now;
      // Frames that drew the stage as it stood need no reading back.
      const current = !drawnSinceSample && unmoved() ? previous : sample();
      drawnSinceSample = false;
      still = same(current, previous) ? still + 1 : 0;
      previous = current;
      if (still >= stillSamples && now - openedAt >= awakeAtLeastMs && !busy() && !soundHeard()) {
        open = false;
        setPlaying(false);
        lookLater();
      }
    }
    function lookLater() {
      if (!lookTimer && shown)
        lookTimer = setTimeout(look, lookEveryMs);
    }
    function look() {
      lookTimer = -1;
      if (!open && shown && held) {
        const {callback} = held;
        held = null;
        looking = true;
        setPlaying(true, true);
        let drawn = "drawn";
        drawing.begin(true);
        try {
          run(callback, performance.now());
        } finally {
          drawn = drawing.end();
        }
        looking = false;
        if (open) {
          lookTimer = 0;
          return;
        }
        // A frame that drew the stage as it stands, on the same frame of the timeline, changed nothing.
        const current = drawn !== "drawn" && unmoved() ? previous : sample();
        drawnSinceSample = false;
        if (!same(current, previous) || busy()) {
          previous = current;
          lookTimer = 0;
          wake();
          return;
        }
        setPlaying(false, true);
        lookEveryMs = Math.min(lastLookMs, lookEveryMs * 1.5);
      }
      lookTimer = 0;
      if (!open)
        lookLater();
    }
    function wake() {
      openedAt = performance.now();
      lookEveryMs = firstLookMs;
      still = 0;
      if (!shown)
        return;
      if (!open)
        setPlaying(true);
      open = true;
      if (lookTimer > 0) {
        clearTimeout(lookTimer);
        lookTimer = 0;
      }
      if (held) {
        const {id, callback} = held;
        held = null;
        schedule(id, callback);
      }
    }
    // The engine asks for gamepads on every frame, which keeps a polling thread running; movies take no
    // gamepad input here.
    Object.defineProperty(Navigator.prototype, "getGamepads", {value: () => [], configurable: true});
    window.requestAnimationFrame = callback => {
      const id = nextId++;
      if (open && shown) {
        schedule(id, callback);
      } else {
        held = {id, callback};
        if (!shown)
          setPlaying(false);
      }
      return id;
    };
    window.cancelAnimationFrame = id => {
      if (live.has(id)) {
        nativeCancel(live.get(id));
        live.delete(id);
      }
      if (held && held.id === id)
        held = null;
    };
    for (const type of ["pointerdown", "pointerup", "pointermove", "pointerover", "pointerout", "wheel",
                        "keydown", "keyup", "focusin", "focusout", "touchstart", "resize"])
      window.addEventListener(type, wake, {capture: true, passive: true});
    document.addEventListener("visibilitychange", () => {
      wake();
      // After the engine's own handler, which plays or pauses its player as it was and resumes its sound.
      setTimeout(() => setPlaying(wantPlaying, true), 0);
    });
    return {
      wake,
      // The engine plays a movie on its own once loaded; a resting or hidden page's player must not.
      loaded: () => setTimeout(() => setPlaying(wantPlaying, true), 0),
      // A hidden control's player draws nothing; it plays again when shown.
      setShown(value) {
        shown = value;
        if (!shown) {
          open = false;
          setPlaying(false);
          if (lookTimer > 0)
            clearTimeout(lookTimer);
          lookTimer = 0;
        } else {
          wake();
        }
      },
      frames: () => frames,
      state: () => ({open, shown, held: held !== null, frames, sound: soundHeard(),
                     audio: [...audioContexts].map(c => c.state).join(), canHold: drawing.canHold()}),
    };
  })();

  // A player that has given way may still be starting and run its shell's first frame: what it says is not
  // about the present player or its movie.
  function onCommand(from, command, args) {
    if (from !== player)
      return true;
    gate.wake();
    command = String(command);
    args = args === undefined || args === null ? "" : String(args);
    if (command === "quorvane:shell") {
      st.shellReady = true;
      // The engine holds its lock while it delivers a command: call back into it later.
      setTimeout(() => afterShell(from), 0);
      return true;
    }
    if (command === "quorvane:ready" || command === "quorvane:failed") {
      settle(args, command === "quorvane:ready" ? "ready" : "failed");
      if (st.stopped && st.state === "ready")
        setTimeout(() => host.stop(), 0);
      return true;
    }
    toQt(command, args);
    return true;
  }

  function newPlayer() {
    if (player)
      player.remove();
    const created = ruffle.createPlayer();
    player = created;
    st.childLoads = 0;
    st.loadedBytes = 0;
    st.ownLoads = false;
    player.id = "player";
    player.onFSCommand = (command, args) => onCommand(created, command, args);
    player.style.pointerEvents = st.input ? "" : "none";
    watchForPanic(player);
    document.body.appendChild(player);
  }

  // A player that cannot go on (a movie it cannot read, a fault of its own) shows the engine's error screen and
  // stops. Its movie has failed; an empty player takes its place, and the next movie gets a new one.
  function watchForPanic(watched) {
    if (!watched.shadowRoot)
      return;
    const observer = new MutationObserver(() => {
      if (watched !== player) {
        observer.disconnect();
      } else if (watched.shadowRoot.getElementById("panic")) {
        observer.disconnect();
        const movie = st.movie;
        emptyPlayer();
        if (movie)
          fail(movie.token);
      }
    });
    observer.observe(watched.shadowRoot, {childList: true, subtree: true});
  }

  function config(url) {
    const p = st.presentation;
    const fonts = [...window.qvFonts.sources];
    const families = [...window.qvFonts.families];
    return {
      url, allowScriptAccess: true, autoplay: "on", unmuteOverlay: "hidden", splashScreen: false,
      contextMenu: "off", letterbox: "off", openUrlMode: "deny",
      // Ruffle offers ExternalInterface and fscommands only with networking "all"; the profile's interceptor
      // and the scheme handler keep movies to the program folder.
      allowNetworking: "all",
      upgradeToHttps: false, warnOnUnsupportedContent: false,
      // Left to itself, the engine goes on ticking a hidden page's player from a worker.
      backgroundExecutionMode: "none", showSwfDownload: false, logLevel: "error",
      fontSources: fonts,
      defaultFonts: {sans: families, serif: families, typewriter: families, japaneseGothic: families,
                     japaneseGothicMono: families, japaneseMincho: families},
      scale: p.scale.toLowerCase(), salign: p.align, quality: p.quality.toLowerCase(),
      wmode: p.wmode.toLowerCase(), forceScale: false, forceAlign: false,
    };
  }

  function clearCallbacks() {
    if (!player)
      return;
    for (const name of Object.getOwnPropertyNames(player)) {
      if (shellNames.has(name))
        continue;
      const d = Object.getOwnPropertyDescriptor(player, name);
      if (d && d.configurable && typeof d.value === "function")
        delete player[name];
    }
  }

  // Every program file the engine fetches counts against what its player holds: a movie together with the
  // files it loads itself may come to bytesPerPlayer (a movie file counts as the larger of its file and its
  // declared length), and the player counts them all when it decides whether to give way. A file the scheme
  // will not serve, or one past what its movie may still take, is refused, and so is the movie: it is
  // reported and its player goes.
  function declaredLength(buffer) {
    if (buffer.byteLength < 8)
      return 0;
    const head = new Uint8Array(buffer, 0, 4);
    const signature = String.fromCharCode(head[0], head[1], head[2]);
    return ["FWS", "CWS", "ZWS"].includes(signature) ? new DataView(buffer).getUint32(4, true) : 0;
  }
  // A load from an address the movie makes itself (data:) is not counted, but it too stays in the player.
  window.qvOtherLoad = () => {
    st.ownLoads = true;
  };
  window.qvFileMeter = href => {
    const movie = st.movie, owner = player;
    // The movie's own file: its setMovie counted it already, by the file it was then.
    const own = movie !== null && !movie.fetched && href === new URL(movie.url, document.baseURI).href;
    if (own)
      movie.fetched = true;
    else
      st.ownLoads = true;
    const held = () => movie ? (movie.held ?? movie.length) : st.loadedBytes;
    return {
      room: () => own ? bytesPerPlayer : bytesPerPlayer - held(),
      take(buffer) {
        const bytes = Math.max(buffer.byteLength, declaredLength(buffer));
        const before = held();
        const after = own ? Math.max(before, bytes) : before + bytes;
        if (after > bytesPerPlayer)
          return false;
        if (movie)
          movie.held = after;
        if (owner === player)
          st.loadedBytes += after - before;
        return true;
      },
      refused() {
        if (!movie || movie !== st.movie || owner !== player || movie.failed)
          return;
        tell(b => b.overBound(movie.load));
        emptyPlayer();
        fail(movie.token);
      },
    };
  };

  function applyStage() {
    const p = st.presentation;
    if (st.mode === "shell" && st.shellReady)
      player.qvStage(p.scale, p.align, p.quality.toUpperCase());
  }

  function startChild() {
    ++st.childLoads;
    st.loadedBytes += st.movie.length;
    try {
      player.qvLoad(st.movie.url, st.movie.token);
    } catch (e) {
      settle(st.movie.token, "failed");
    }
  }

  function afterShell(shell) {
    if (shell !== player || st.mode !== "shell" || !st.shellReady)
      return;
    applyStage();
    if (st.mode === "shell" && st.movie && st.state === "loading")
      startChild();
    changed();
  }

  // A new player that holds nothing: the next movie starts its own shell or plain load.
  function emptyPlayer() {
    newPlayer();
    st.mode = "none";
    st.shellUrl = null;
    st.shellReady = false;
  }

  // Loads the shell into a new player; when the engine cannot start it, whichever movie waits for it fails.
  function startShell(shell) {
    newPlayer();
    st.mode = "shell";
    st.shellUrl = shell;
    st.shellReady = false;
    const starting = player;
    player.ruffle().load(config(shell)).then(gate.loaded, () => {
      if (starting === player && st.movie && st.state === "loading")
        fail(st.movie.token);
    });
  }

  const host = {
    // Starts the shell of a stage before any movie is asked for, so the engine is warm when one is.
    prepare(desc) {
      gate.wake();
      if (st.movie || (st.mode === "shell" && st.shellUrl === desc.shell))
        return;
      startShell(desc.shell);
    },

    setMovie(desc) {
      gate.wake();
      clearCallbacks();
      st.stopped = false;
      if (!desc) {
        st.movie = null;
        st.state = "empty";
        // A shell still starting is kept for the next movie; it has loaded nothing yet.
        if (st.mode === "shell" && st.shellReady && !st.ownLoads)
          player.qvUnload();
        else if (st.mode === "shell" && st.shellReady)
          startShell(st.shellUrl);
        else if (st.mode !== "none" && st.mode !== "shell")
          emptyPlayer();
        return;
      }
      const token = String(++st.serial) + "-" + String(Math.random()).slice(2);
      st.movie = {url: desc.url, token, load: desc.load, length: desc.length || 0, failed: false};
      st.state = "loading";
      if (desc.shell) {
        const room = st.loadedBytes === 0 || st.loadedBytes + st.movie.length <= bytesPerPlayer;
        if (st.mode === "shell" && st.shellUrl === desc.shell && st.childLoads < childLoadsPerShell && room &&
            !st.ownLoads) {
          if (st.shellReady)
            startChild();
          return;
        }
        startShell(desc.shell);
      } else {
        newPlayer();
        st.mode = "plain";
        st.shellUrl = null;
        st.shellReady = false;
        player.ruffle().load(config(desc.url)).then(() => {
          gate.loaded();
          settle(token, "ready");
        }, () => settle(token, "failed"));
      }
    },

    call(name, arg) {
      gate.wake();
      if (st.movie && st.state === "failed")
        return {s: "failed", load: st.movie.load};
      if (!st.movie)
        return {s: "nomovie"};
      if (st.state === "loading")
        return {s: "wait"};
      const own = st.mode === "shell" && shellNames.has(name) ? null : Object.getOwnPropertyDescriptor(player, name);
      if (!own || typeof own.value !== "function") {
        // A movie played on its own registers its functions some time after load() resolved.
        // Counted in frames as well, since a loaded machine runs fewer of them.
        const age = performance.now() - st.readyAt;
        if (st.mode === "plain" && age < 20000 && (age < 2000 || gate.frames() - st.readyFrames < 30))
          return {s: "wait", retry: true};
        return {s: "nofunc"};
      }
      try {
        const v = own.value.call(player, String(arg));
        return {s: "ok", t: v === null ? "null" : typeof v, v: v === undefined || v === null ? "" : v};
      } catch (e) {
        return {s: "error", m: String(e)};
      }
    },

    get(name) {
      gate.wake();
      if (st.movie && st.state === "failed")
        return {s: "failed", load: st.movie.load};
      if (!st.movie)
        return {s: "nomovie"};
      if (st.state === "loading")
        return {s: "wait"};
      if (st.mode !== "shell")
        return {s: "novar"};
      const v = player.qvGet(String(name));
      return v === null || v === undefined ? {s: "novar"} : {s: "ok", v: String(v)};
    },

    play() {
      gate.wake();
      st.stopped = false;
      if (st.mode === "shell" && st.state === "ready")
        player.qvPlay();
    },

    stop() {
      gate.wake();
      st.stopped = true;
      if (st.mode === "shell" && st.state === "ready")
        player.qvStop();
    },

    presentation(p) {
      gate.wake();
      st.presentation = p;
      applyStage();
    },

    setInput(enabled) {
      gate.wake();
      st.input = enabled;
      if (player) {
        player.style.pointerEvents = enabled ? "" : "none";
        if (!enabled)
          player.blur();
      }
    },

    setShown(shown) {
      gate.setShown(shown);
    },

    state() {
      return {state: st.state, mode: st.mode, shellReady: st.shellReady, loaded: st.loadedBytes, loads: st.childLoads,
              gate: gate.state()};
    },
  };
  window.qvHost = host;
  newPlayer();
})();
