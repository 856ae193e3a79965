// The editor page: builds one control per parameter from the hello, sends edits as plain values
// bracketed by begin and end, and follows the plug-in's parameter changes.
(function () {
  "use strict";

  var PARAMS = window.BRISQUELLE_PARAMS || [];

  // Delay lengths of the two lines, in beats, by division index.
  var DIVISIONS = ["1/8", "1/6", "1/4", "1/3", "3/8", "1/2", "2/3", "3/4", "1", "4/3", "3/2",
                   "2", "3", "4"].map(function (beats, i) {
    return beats + (i <= 8 ? " beat" : " beats");  // up to index 8 (one beat) it is singular
  });
  var CHOICES = {
    "sync.left": DIVISIONS,
    "sync.right": DIVISIONS,
    "bounce.seed": ["Stereo in", "Mono into left", "Mono into right"]
  };

  var host = window.tarnuHost;
  var controls = {};  // path -> { set(plain) }

  function post(message) {
    if (host) { host.postMessage(message); }
  }

  function isSwitch(p) { return p.step === 1 && p.min === 0 && p.max === 1; }
  function isLogScale(p) { return p.units === "Hz" && p.min > 0; }

  function clamp(v, lo, hi) { return Math.min(hi, Math.max(lo, v)); }

  // Plain value to slider position 0..1 and back; frequencies move on a log scale.
  function toPosition(p, v) {
    v = clamp(v, p.min, p.max);
    if (isLogScale(p)) { return Math.log(v / p.min) / Math.log(p.max / p.min); }
    return (v - p.min) / (p.max - p.min);
  }
  function fromPosition(p, x) {
    var v = isLogScale(p) ? p.min * Math.pow(p.max / p.min, x) : p.min + x * (p.max - p.min);
    if (p.step > 0) { v = p.step * Math.floor(v / p.step + 0.5); }
    return clamp(v, p.min, p.max);
  }

  function formatValue(p, v) {
    if (p.units === "" && p.min === 0 && p.max === 1) { return Math.round(v * 100) + " %"; }
    var span = Math.abs(p.max - p.min);
    var digits = p.step >= 1 || Math.abs(v) >= 1000 ? 0 : span >= 100 ? 0 : span >= 10 ? 1 : 2;
    if (p.units === "Hz" && v >= 1000) { return (v / 1000).toFixed(2) + " kHz"; }
    return v.toFixed(digits) + (p.units ? " " + p.units : "");
  }

  function element(tag, className, text) {
    var node = document.createElement(tag);
    if (className) { node.className = className; }
    if (text !== undefined) { node.textContent = text; }
    return node;
  }

  function sendOnce(path, value) {
    post({ type: "tarnu.beginEdit", path: path });
    post({ type: "tarnu.setParam", path: path, value: value });
    post({ type: "tarnu.endEdit", path: path });
  }

  function sliderControl(p, row, valueText) {
    var slider = element("input");
    slider.type = "range";
    slider.min = "0";
    slider.max = "1";
    slider.step = p.step > 0 ? String(p.step / (p.max - p.min)) : "any";
    var editing = false;
    function show(v) { valueText.textContent = formatValue(p, v); }
    function begin() {
      if (!editing) { editing = true; post({ type: "tarnu.beginEdit", path: p.path }); }
    }
    function end() {
      if (editing) { editing = false; post({ type: "tarnu.endEdit", path: p.path }); }
    }
    slider.addEventListener("pointerdown", begin);
    slider.addEventListener("input", function () {
      begin();  // keyboard edits have no pointer
      var v = fromPosition(p, Number(slider.value));
      show(v);
      post({ type: "tarnu.setParam", path: p.path, value: v });
    });
    slider.addEventListener("change", end);
    slider.addEventListener("pointerup", end);
    slider.addEventListener("pointercancel", end);
    slider.addEventListener("dblclick", function () {
      slider.value = String(toPosition(p, p.default));
      show(p.default);
      sendOnce(p.path, p.default);
    });
    row.appendChild(slider);
    return {
      set: function (v) {
        if (!editing) { slider.value = String(toPosition(p, v)); }
        show(v);
      }
    };
  }

  function choiceControl(p, row, names) {
    var select = element("select");
    names.forEach(function (name, i) {
      var option = element("option", null, name);
      option.value = String(p.min + i);
      select.appendChild(option);
    });
    select.addEventListener("change", function () { sendOnce(p.path, Number(select.value)); });
    row.appendChild(select);
    return { set: function (v) { select.value = String(Math.round(clamp(v, p.min, p.max))); } };
  }

  function switchControl(p, row) {
    var button = element("button", "toggle");
    button.type = "button";
    var on = false;
    function show(v) {
      on = v >= 0.5;
      button.setAttribute("aria-pressed", on ? "true" : "false");
      button.textContent = on ? "On" : "Off";
    }
    button.addEventListener("click", function () {
      show(on ? 0 : 1);
      sendOnce(p.path, on ? 1 : 0);
    });
    row.appendChild(button);
    return { set: show };
  }

  function buildControls(params) {
    var values = {};
    (params || []).forEach(function (entry) { values[entry.path] = entry.value; });
    var main = document.getElementById("groups");
    main.textContent = "";
    controls = {};
    var sections = {};
    PARAMS.forEach(function (p) {
      var section = sections[p.group];
      if (!section) {
        section = sections[p.group] = element("section");
        section.appendChild(element("h2", null, p.group));
        main.appendChild(section);
      }
      var row = element("div", "param");
      row.dataset.path = p.path;
      row.appendChild(element("span", "title", p.title));
      var valueText = element("span", "value");  // sliders only
      var control;
      if (CHOICES[p.path]) {
        control = choiceControl(p, row, CHOICES[p.path]);
      } else if (isSwitch(p)) {
        control = switchControl(p, row);
      } else {
        control = sliderControl(p, row, valueText);
        row.appendChild(valueText);
      }
      section.appendChild(row);
      controls[p.path] = control;
      control.set(typeof values[p.path] === "number" ? values[p.path] : p.default);
    });
  }

  function buildPresets(presets) {
    var select = document.getElementById("preset");
    select.textContent = "";
    var none = element("option", null, "—");
    none.value = "";
    select.appendChild(none);
    (presets || []).forEach(function (preset) {
      var option = element("option", null, preset.name);
      option.value = preset.id;
      select.appendChild(option);
    });
    select.disabled = !presets || presets.length === 0;
    select.onchange = function () {
      if (select.value) { post({ type: "tarnu.loadFactoryPreset", id: select.value }); }
    };
  }

  function onHello(message) {
    var plugin = message.plugin || {};
    if (plugin.name) { document.getElementById("plugin-name").textContent = plugin.name; }
    document.getElementById("plugin-vendor").textContent =
      [plugin.vendor, plugin.version].filter(Boolean).join(" · ");
    buildControls(message.params);
    buildPresets(message.factoryPresets);
  }

  function onMessage(message) {
    if (!message || typeof message.type !== "string") { return; }
    if (message.type === "tarnu.hello") {
      onHello(message);
    } else if (message.type === "tarnu.paramChanged") {
      var control = controls[message.path];
      if (control && typeof message.value === "number") { control.set(message.value); }
    }
  }

  // Exposed for tests that play the plug-in's side.
  window.brisquelleEditor = { controls: function () { return controls; } };

  if (!host) { return; }
  host.onMessage(onMessage);
  post({ type: "tarnu.ready" });
})();
