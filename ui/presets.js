// The factory-preset chooser: previous and next, the current preset after a host program
// change or a reopened editor (told by the hello, or found by the values), and a mark once the
// values leave it.
(function (root) {
  "use strict";

  // `params` are the parameter rows: a host that keeps values in single precision (Ardour does)
  // gives a preset's values back a hair off, so values match within a millionth of the range.
  function Presets(elements, bridge, params) {
    var self = this;
    this.tolerance = {};
    (params || []).forEach(function (p) { this.tolerance[p.path] = Math.abs(p.max - p.min) * 1e-6; }, this);
    this.select = elements.select;
    this.changed = elements.changed;
    this.bridge = bridge;
    this.list = [];
    this.current = null;  // id
    this.dirty = false;
    this.timer = 0;
    this.select.addEventListener("change", function () {
      if (self.select.value) { self.choose(self.select.value); }
    });
    elements.previous.addEventListener("click", function () { self.step(-1); });
    elements.next.addEventListener("click", function () { self.step(1); });
    this.render();
  }

  // From the hello: the presets with their plain values, and what the plug-in knows of the
  // current one ({currentId: "factory.<id>", dirty}).
  Presets.prototype.setList = function (presets, state, values) {
    this.list = (presets || []).filter(function (p) { return p && p.id && p.values; });
    this.select.textContent = "";
    var none = document.createElement("option");
    none.value = "";
    none.textContent = "No preset";
    this.select.appendChild(none);
    this.list.forEach(function (p) {
      var option = document.createElement("option");
      option.value = p.id;
      option.textContent = p.name || p.id;
      this.select.appendChild(option);
    }, this);
    this.current = null;
    this.dirty = false;
    var id = state && typeof state.currentId === "string" ? state.currentId.replace(/^factory\./, "") : "";
    if (this.find(id)) {
      this.current = id;
      this.dirty = !!state.dirty;
    }
    this.follow(values);
  };

  Presets.prototype.find = function (id) {
    for (var i = 0; i < this.list.length; i += 1) { if (this.list[i].id === id) { return this.list[i]; } }
    return null;
  };

  Presets.prototype.matches = function (preset, values) {
    for (var path in preset.values) {
      var off = Math.abs(values[path] - preset.values[path]);
      if (!(off <= (this.tolerance[path] || 0))) { return false; }
    }
    return true;
  };

  // The values now (path -> plain): a preset they equal becomes current and clean; otherwise
  // the current preset, if any, is marked changed.
  Presets.prototype.follow = function (values) {
    if (!values) { this.render(); return; }
    var found = null;
    if (this.current && this.matches(this.find(this.current), values)) {
      found = this.current;
    } else {
      for (var i = 0; i < this.list.length; i += 1) {
        if (this.matches(this.list[i], values)) { found = this.list[i].id; break; }
      }
    }
    if (found) {
      this.current = found;
      this.dirty = false;
    } else if (this.current) {
      this.dirty = true;
    }
    this.render();
  };

  // Values change one message at a time (a program change sends all 25): judged after a burst.
  Presets.prototype.followSoon = function (valuesFn) {
    var self = this;
    clearTimeout(this.timer);
    this.timer = setTimeout(function () { self.follow(valuesFn()); }, 60);
  };

  Presets.prototype.choose = function (id) {
    if (!this.find(id)) { return; }
    this.current = id;
    this.dirty = false;
    this.render();
    this.bridge.post({ type: "tarnu.loadFactoryPreset", id: id });
  };

  Presets.prototype.step = function (direction) {
    if (this.list.length === 0) { return; }
    var at = -1;
    for (var i = 0; i < this.list.length; i += 1) { if (this.list[i].id === this.current) { at = i; } }
    var next = at < 0 ? (direction > 0 ? 0 : this.list.length - 1)
      : (at + direction + this.list.length) % this.list.length;
    this.choose(this.list[next].id);
  };

  Presets.prototype.render = function () {
    this.select.value = this.current || "";
    this.select.disabled = this.list.length === 0;
    this.changed.hidden = !(this.current && this.dirty);
    var preset = this.current ? this.find(this.current) : null;
    this.select.setAttribute("aria-description", preset ? (this.dirty ? preset.name + ", changed" : preset.name) : "no preset");
  };

  root.BrisquellePresets = { Presets: Presets };
})(window);
