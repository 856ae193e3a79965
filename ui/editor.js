// The editor page: builds its controls from the parameter table, takes the values, presets, CC
// map and host facts from the hello, and follows the plug-in's changes.
(function () {
  "use strict";

  var FACTS = window.BRISQUELLE_FACTS;
  var F = window.BrisquelleFormat;
  var C = window.BrisquelleControls;
  var host = window.tarnuHost;

  var bridge = { post: function (message) { if (host) { host.postMessage(message); } } };
  var byPath = {};
  FACTS.params.forEach(function (p) { byPath[p.path] = p; });

  // The page's sections, in order; each names its parameters by path. A section with a power
  // switch dims its other controls while off.
  var LAYOUT = [
    [
      { id: "bounce", title: "Feedback", paths: ["bounce.feedback", "bounce.cross", "bounce.seed"] },
      { id: "tone", title: "Tone", paths: ["tone.low", "tone.high"] },
      { id: "motion", title: "Motion", paths: ["motion.rate", "motion.depth"] },
      { id: "space", title: "Space", paths: ["space.width", "space.bloom"] }
    ],
    [
      { id: "mix", title: "Mix and output", paths: ["mix.dry", "mix.wet", "mix.duck", "master.level"] },
      { id: "verb", title: "Reverb", power: "verb.on", paths: ["verb.amount"] },
      { id: "sat", title: "Saturation", power: "sat.on", paths: ["sat.drive"] },
      { id: "comp", title: "Compressor", power: "comp.on", paths: ["comp.threshold", "comp.ratio", "comp.makeup"] }
    ]
  ];
  var SEEDS = ["Stereo in", "Mono into left", "Mono into right"];
  var SYNC_NOTE = "Inactive: the host's tempo is not read, so Sync changes nothing; set the tempo with Tempo";

  var controls = {};
  var tooltip = new C.Tooltip(document.body);
  var pattern = null;
  var presets = null;
  var ccPanel = null;
  var status = null;

  function values() {
    var out = {};
    for (var path in controls) { out[path] = controls[path].value; }
    return out;
  }

  function divisionNames() {
    return FACTS.divisionBeats.map(function (beats) { return F.noteValue(beats); });
  }

  function refreshEcho() {
    var v = values();
    ["sync.left", "sync.right"].forEach(function (path) {
      var c = controls[path];
      if (c) { c.setDetail(F.milliseconds(F.delaySeconds(FACTS, v["sync.bpm"], c.value))); }
    });
    if (pattern) {
      pattern.update({
        bpm: v["sync.bpm"], left: v["sync.left"], right: v["sync.right"],
        feedback: v["bounce.feedback"], bounce: v["bounce.cross"], seed: v["bounce.seed"]
      });
    }
  }

  function onValue() {
    refreshEcho();
    if (presets) { presets.followSoon(values); }
  }

  function make(path) {
    var p = byPath[path];
    var options = { onChange: onValue };
    if (path === "sync.left" || path === "sync.right") {
      options.extra = "Note values of a quarter-note beat, with the delay time at the tempo";
      return new C.Choice(p, bridge, tooltip, divisionNames(), options);
    }
    if (path === "bounce.seed") { return new C.Choice(p, bridge, tooltip, SEEDS, options); }
    if (path === "sync.source") {
      options.inactive = true;
      options.extra = SYNC_NOTE;
      return new C.Switch(p, bridge, tooltip, options);
    }
    if (p.step === 1 && p.min === 0 && p.max === 1) { return new C.Switch(p, bridge, tooltip, options); }
    if (path === "sync.bpm") { options.large = true; }
    return new C.Knob(p, bridge, tooltip, options);
  }

  function section(id, title) {
    var node = C.element("section", "panel panel-" + id);
    node.setAttribute("aria-labelledby", "title-" + id);
    var head = C.element("header", "panel-head");
    var h = C.element("h2", null, title);
    h.id = "title-" + id;
    head.appendChild(h);
    node.appendChild(head);
    var body = C.element("div", "panel-body");
    node.appendChild(body);
    return { node: node, head: head, body: body };
  }

  function build() {
    var main = document.getElementById("sections");
    main.textContent = "";

    var echo = section("echo", "Echo");
    var tempo = C.element("div", "echo-controls");
    ["sync.bpm", "sync.left", "sync.right", "sync.source"].forEach(function (path) {
      controls[path] = make(path);
      tempo.appendChild(controls[path].node);
    });
    echo.body.appendChild(tempo);
    var picture = C.element("div", "pattern-box");
    echo.body.appendChild(picture);
    main.appendChild(echo.node);
    pattern = new window.BrisquellePattern.Pattern(picture, FACTS);

    LAYOUT.forEach(function (sections) {
      var row = C.element("div", "row");
      main.appendChild(row);
      sections.forEach(function (s) { buildSection(row, s); });
    });
    refreshEcho();
  }

  // Panels of a row share its width by how many controls they hold.
  function buildSection(row, s) {
    var part = section(s.id, s.title);
    // The seed's list is wider than a knob; a power switch shares the panel's title bar.
    var units = s.paths.length + (s.id === "bounce" ? 0.6 : 0) + (s.power && s.paths.length < 2 ? 0.9 : 0);
    part.node.style.setProperty("--units", String(units));
    if (s.power) {
      var power = make(s.power);
      controls[s.power] = power;
      power.node.classList.add("power");
      part.head.appendChild(power.node);
      var update = power.onChange;
      power.onChange = function (v) {
        part.node.classList.toggle("off", v < 0.5);
        update(v);
      };
      power.show(power.value);
    }
    s.paths.forEach(function (path) {
      controls[path] = make(path);
      part.body.appendChild(controls[path].node);
    });
    row.appendChild(part.node);
  }

  function onHello(message) {
    var plugin = message.plugin || {};
    if (plugin.name) {
      document.getElementById("plugin-name").textContent = plugin.name;
      document.title = plugin.name;
    }
    document.getElementById("plugin-vendor").textContent =
      [plugin.vendor, plugin.version].filter(Boolean).join(" \u00b7 ");
    (message.params || []).forEach(function (entry) {
      var c = controls[entry.path];
      if (c && typeof entry.value === "number") { c.set(entry.value); }
    });
    presets.setList(message.factoryPresets, message.presetState, values());
    ccPanel.setMap(message.ccMap);
    status.setHost(message.host);
    status.setHealth(message.runtimeHealth);
    document.body.classList.add("ready");
  }

  function onMessage(message) {
    if (!message || typeof message.type !== "string") { return; }
    switch (message.type) {
      case "tarnu.hello": onHello(message); break;
      case "tarnu.paramChanged": {
        var c = controls[message.path];
        if (c && typeof message.value === "number") { c.set(message.value); }
        break;
      }
      case "tarnu.ccMapChanged": ccPanel.setMap(message.map); break;
      case "tarnu.hostChanged": status.setHost(message.host); break;
      case "tarnu.runtimeDiagnostics": status.setHealth(message.report); break;
      default: break;
    }
  }

  build();
  presets = new window.BrisquellePresets.Presets({
    select: document.getElementById("preset"),
    changed: document.getElementById("preset-changed"),
    previous: document.getElementById("preset-prev"),
    next: document.getElementById("preset-next")
  }, bridge, FACTS.params);
  ccPanel = new window.BrisquelleCcPanel.CcPanel(document.getElementById("cc-panel"), FACTS.params, bridge);
  status = new window.BrisquelleStatus.Status(document.getElementById("status"));

  var toggle = document.getElementById("cc-toggle");
  var panel = document.getElementById("cc-panel");
  function showPanel(open) {
    panel.hidden = !open;
    toggle.setAttribute("aria-expanded", open ? "true" : "false");
    if (open) { var first = panel.querySelector("input, select, button"); if (first) { first.focus(); } }
  }
  toggle.addEventListener("click", function () { showPanel(panel.hidden); });
  panel.querySelector(".cc-close").addEventListener("click", function () { showPanel(false); toggle.focus(); });
  document.addEventListener("keydown", function (event) {
    if (event.key === "Escape" && !panel.hidden) { showPanel(false); toggle.focus(); }
  });
  // No browser menu; the page has its own controls.
  document.addEventListener("contextmenu", function (event) { event.preventDefault(); });

  // For tests that play the plug-in's side.
  window.brisquelleEditor = {
    controls: function () { return controls; },
    values: values,
    presets: function () { return presets; }
  };

  if (!host) { return; }
  host.onMessage(onMessage);
  bridge.post({ type: "tarnu.ready" });
})();
