// The page's controls: knobs, choices and switches for the plug-in's parameters. Every change
// goes to the plug-in as a plain value inside one gesture (begin .. end): one per drag, per
// typed value, per reset, per wheel burst and per run of key presses.
(function (root) {
  "use strict";

  var F = root.BrisquelleFormat;
  var SVG = "http://www.w3.org/2000/svg";
  var BURST_MS = 400;       // a pause this long ends a wheel or key burst
  var DRAG_PIXELS = 240;    // pointer travel for the whole range
  var DEAD_ZONE = 3;        // pointer travel before a press becomes a drag
  var FINE = 0.1;           // Shift
  var NOTCH = 100;          // wheel pixels in one notch; a line is a third of one

  var uid = 0;
  function nextId(prefix) { uid += 1; return prefix + "-" + uid; }

  function element(tag, className, text) {
    var node = document.createElement(tag);
    if (className) { node.className = className; }
    if (text !== undefined) { node.textContent = text; }
    return node;
  }

  // begin .. end around edits of one parameter; a burst gesture ends itself after a pause.
  function Gesture(bridge, path) {
    this.bridge = bridge;
    this.path = path;
    this.open = false;
    this.timer = 0;
  }
  Gesture.prototype.begin = function () {
    if (!this.open) {
      this.open = true;
      this.bridge.post({ type: "tarnu.beginEdit", path: this.path });
    }
  };
  Gesture.prototype.set = function (value) {
    this.begin();
    this.bridge.post({ type: "tarnu.setParam", path: this.path, value: value });
  };
  Gesture.prototype.end = function () {
    if (this.timer) { clearTimeout(this.timer); this.timer = 0; }
    if (this.open) {
      this.open = false;
      this.bridge.post({ type: "tarnu.endEdit", path: this.path });
    }
  };
  Gesture.prototype.endAfterPause = function () {
    var self = this;
    if (this.timer) { clearTimeout(this.timer); }
    this.timer = setTimeout(function () { self.timer = 0; self.end(); }, BURST_MS);
  };
  Gesture.prototype.once = function (value) {
    this.end();
    this.set(value);
    this.end();
  };

  // Wheel events to whole notches (up, away from the user, is positive). Pixels add up, so a
  // touchpad's many small events move a control as far as a wheel moves it over the same
  // distance; an event of at least half a notch is a wheel's own notch (browsers give 83 to 100
  // pixels for one) and counts in whole notches, at least one. A pause or a turn starts afresh.
  function WheelNotches() {
    this.pixels = 0;
    this.last = -Infinity;
  }
  WheelNotches.prototype.take = function (event) {
    var delta = event.deltaY !== 0 ? event.deltaY : event.deltaX;
    var px = event.deltaMode === 1 ? delta * NOTCH / 3 : event.deltaMode === 2 ? delta * NOTCH : delta;
    if (event.timeStamp - this.last > BURST_MS || px * this.pixels < 0) { this.pixels = 0; }
    this.last = event.timeStamp;
    var notches;
    if (Math.abs(px) >= NOTCH / 2) {
      this.pixels = 0;
      notches = Math.max(1, Math.round(Math.abs(px) / NOTCH)) * (px < 0 ? 1 : -1);
    } else {
      this.pixels += px;
      notches = -Math.trunc(this.pixels / NOTCH);
      this.pixels += notches * NOTCH;
    }
    return notches;
  };
  // Shift, or a sideways wheel, for fine steps.
  function wheelIsFine(event) { return event.shiftKey || (event.deltaY === 0 && event.deltaX !== 0); }

  // Knob position 0..1 for a plain value, and back; frequencies turn on a log scale.
  function isLog(p) { return p.units === "Hz" && p.min > 0; }
  function toPosition(p, v) {
    v = F.clamp(v, p.min, p.max);
    if (p.max === p.min) { return 0; }
    if (isLog(p)) { return Math.log(v / p.min) / Math.log(p.max / p.min); }
    return (v - p.min) / (p.max - p.min);
  }
  function fromPosition(p, x) {
    x = F.clamp(x, 0, 1);
    var v = isLog(p) ? p.min * Math.pow(p.max / p.min, x) : p.min + x * (p.max - p.min);
    return F.plainOf(p, F.normalize(p, v));
  }
  // `direction` wheel notches or arrow keys: a step of a stepped row each, else a hundredth of
  // the travel.
  function nudge(p, v, direction, fine) {
    if (p.step > 0) {
      var steps = (p.max - p.min) / p.step;
      var by = steps > 100 && !fine ? Math.round(steps / 100) : 1;
      return F.clamp(v + direction * by * p.step, p.min, p.max);
    }
    return fromPosition(p, toPosition(p, v) + direction * (fine ? 0.001 : 0.01));
  }

  function svg(tag, attributes) {
    var node = document.createElementNS(SVG, tag);
    for (var k in attributes) { node.setAttribute(k, attributes[k]); }
    return node;
  }
  // An arc of the knob's ring from angle a to b (degrees, 0 at the top, clockwise).
  function arcPath(a, b) {
    var r = 40;
    function point(deg) {
      var t = (deg - 90) * Math.PI / 180;
      return (50 + r * Math.cos(t)).toFixed(2) + " " + (50 + r * Math.sin(t)).toFixed(2);
    }
    var large = b - a > 180 ? 1 : 0;
    return "M " + point(a) + " A " + r + " " + r + " 0 " + large + " 1 " + point(b);
  }

  // The label, tooltip and description every control shares.
  function describe(p, host, controlNode, tooltip, extra) {
    var labelId = nextId("label");
    var label = element("span", "label", p.title);
    label.id = labelId;
    var description = p.title + " (" + p.path + "): " + F.rangeText(p) + ", default " +
      F.readout(p, p.default) + (extra ? ". " + extra : "");
    var descriptionNode = element("span", "sr-only", description);
    descriptionNode.id = nextId("desc");
    controlNode.setAttribute("aria-labelledby", labelId);
    controlNode.setAttribute("aria-describedby", descriptionNode.id);
    host.appendChild(descriptionNode);
    tooltip.attach(host, description);
    return label;
  }

  // A knob: drag up or down (Shift for fine steps), the wheel, arrow keys; double-click resets;
  // double-click the readout to type a value.
  function Knob(p, bridge, tooltip, options) {
    var self = this;
    options = options || {};
    this.p = p;
    this.value = p.default;
    this.gesture = new Gesture(bridge, p.path);
    this.onChange = options.onChange || function () {};

    var box = element("div", "control knob" + (options.large ? " large" : ""));
    box.dataset.path = p.path;
    var dial = element("div", "dial");
    dial.tabIndex = 0;
    dial.setAttribute("role", "slider");
    dial.setAttribute("aria-valuemin", String(p.min));
    dial.setAttribute("aria-valuemax", String(p.max));
    var face = svg("svg", { viewBox: "0 0 100 100", "aria-hidden": "true" });
    face.appendChild(svg("path", { d: arcPath(-135, 135), class: "track" }));
    this.fill = svg("path", { d: "", class: "fill" });
    face.appendChild(this.fill);
    face.appendChild(svg("circle", { cx: 50, cy: 50, r: 29, class: "cap" }));
    this.pointer = svg("line", { x1: 50, y1: 50, x2: 50, y2: 27, class: "pointer" });
    face.appendChild(this.pointer);
    dial.appendChild(face);
    var label = describe(p, box, dial, tooltip);
    this.readout = element("button", "readout");
    this.readout.type = "button";
    this.readout.tabIndex = -1;
    this.readout.setAttribute("aria-hidden", "true");
    // The typing field lies over the readout, which keeps its place: nothing around it moves.
    this.valueBox = element("div", "value");
    this.valueBox.appendChild(this.readout);
    box.appendChild(label);
    box.appendChild(dial);
    box.appendChild(this.valueBox);
    this.node = box;
    this.dial = dial;

    // Drag: relative to where it started, so a click never jumps. It begins once the pointer
    // has left a small dead zone (a click or double-click with a hand's jitter is no edit) and
    // the gesture opens with the first change, so a double-click is one reset and nothing else.
    var drag = null;
    dial.addEventListener("pointerdown", function (event) {
      if (event.button !== 0) { return; }
      dial.focus();
      dial.setPointerCapture(event.pointerId);
      drag = { y: event.clientY, x: event.clientX, position: toPosition(p, self.value), moving: false };
      event.preventDefault();
    });
    dial.addEventListener("pointermove", function (event) {
      if (!drag) { return; }
      if (!drag.moving) {
        if (Math.hypot(event.clientX - drag.x, event.clientY - drag.y) < DEAD_ZONE) { return; }
        drag.moving = true;  // the travel counts from the press
      }
      var fine = event.shiftKey ? FINE : 1;
      var travel = (drag.y - event.clientY) + (event.clientX - drag.x) * 0.25;
      drag.position += travel * fine / DRAG_PIXELS;
      drag.position = F.clamp(drag.position, 0, 1);
      drag.y = event.clientY;
      drag.x = event.clientX;
      var v = fromPosition(p, drag.position);
      if (v !== self.value) { self.edit(v); }
    });
    function endDrag(event) {
      if (!drag) { return; }
      drag = null;
      if (dial.hasPointerCapture(event.pointerId)) { dial.releasePointerCapture(event.pointerId); }
      self.gesture.end();
    }
    dial.addEventListener("pointerup", endDrag);
    dial.addEventListener("pointercancel", endDrag);
    dial.addEventListener("dblclick", function (event) {
      event.preventDefault();
      self.reset();
    });

    // The wheel turns the knob instead of scrolling the page; Shift (or a sideways wheel) for
    // fine steps.
    var wheel = new WheelNotches();
    box.addEventListener("wheel", function (event) {
      event.preventDefault();
      var notches = wheel.take(event);
      if (notches !== 0) { self.step(nudge(p, self.value, notches, wheelIsFine(event))); }
    }, { passive: false });

    dial.addEventListener("keydown", function (event) {
      var v = null;
      var fine = event.shiftKey;
      switch (event.key) {
        case "ArrowUp": case "ArrowRight": v = nudge(p, self.value, 1, fine); break;
        case "ArrowDown": case "ArrowLeft": v = nudge(p, self.value, -1, fine); break;
        case "PageUp": v = fromPosition(p, toPosition(p, self.value) + 0.1); break;
        case "PageDown": v = fromPosition(p, toPosition(p, self.value) - 0.1); break;
        case "Home": v = p.min; break;
        case "End": v = p.max; break;
        case "Enter": self.startTyping(); event.preventDefault(); return;
        default: return;
      }
      event.preventDefault();
      self.step(v);
    });
    dial.addEventListener("keyup", function () { if (self.gesture.open) { self.gesture.endAfterPause(); } });
    dial.addEventListener("blur", function () { if (!drag) { self.gesture.end(); } });

    this.readout.addEventListener("dblclick", function (event) {
      event.preventDefault();
      event.stopPropagation();
      self.startTyping();
    });
    this.show(p.default);
  }
  // One wheel notch or key of a burst: an edit, unless it changes nothing (at the end of the
  // range), and the burst's gesture ends after a pause.
  Knob.prototype.step = function (v) {
    if (v !== this.value) { this.edit(v); }
    if (this.gesture.open) { this.gesture.endAfterPause(); }
  };
  Knob.prototype.show = function (v) {
    this.value = v;
    var position = toPosition(this.p, v);
    var angle = -135 + 270 * position;
    this.fill.setAttribute("d", position > 0.002 ? arcPath(-135, angle) : "");
    this.pointer.setAttribute("transform", "rotate(" + angle.toFixed(2) + " 50 50)");
    var text = F.readout(this.p, v);
    // A level that is also a gain in dB shows it on a second, quieter line.
    var parts = text.split(" \u00b7 ");
    this.readout.textContent = parts[0];
    if (parts[1]) { this.readout.appendChild(element("span", "sub", parts[1])); }
    this.dial.setAttribute("aria-valuenow", String(v));
    this.dial.setAttribute("aria-valuetext", text);
    this.onChange(v);
  };
  // From the plug-in: shown, unless the user is in the middle of a gesture here.
  Knob.prototype.set = function (v) {
    if (!this.gesture.open && !this.typing) { this.show(v); }
  };
  Knob.prototype.edit = function (v) {
    this.show(v);
    this.gesture.set(v);
  };
  Knob.prototype.reset = function () {
    this.gesture.end();
    this.show(this.p.default);
    this.gesture.once(this.p.default);
  };
  Knob.prototype.startTyping = function () {
    var self = this;
    if (this.typing) { return; }
    this.gesture.end();
    var input = element("input", "typing");
    input.type = "text";
    input.value = F.editText(this.p, this.value);
    input.setAttribute("aria-label", this.p.title + " value");
    input.spellcheck = false;
    this.typing = input;
    this.readout.classList.add("covered");
    this.valueBox.appendChild(input);
    input.focus();
    input.select();
    var done = false;
    function finish(commit) {
      if (done) { return; }
      done = true;
      var v = commit ? F.readTyped(self.p, input.value) : null;
      self.typing = null;
      input.remove();
      self.readout.classList.remove("covered");
      if (v !== null) {
        self.show(v);
        self.gesture.once(v);
      } else {
        self.show(self.value);  // unreadable text: the value stays
      }
      self.dial.focus();
    }
    input.addEventListener("keydown", function (event) {
      if (event.key === "Enter") { event.preventDefault(); finish(true); }
      if (event.key === "Escape") { event.preventDefault(); finish(false); }
      event.stopPropagation();
    });
    input.addEventListener("blur", function () { finish(true); });
  };

  // A list of named choices for a stepped row (divisions, seed).
  function Choice(p, bridge, tooltip, names, options) {
    var self = this;
    options = options || {};
    this.p = p;
    this.names = names;
    this.value = p.default;
    this.gesture = new Gesture(bridge, p.path);
    this.onChange = options.onChange || function () {};
    var box = element("div", "control choice");
    box.dataset.path = p.path;
    var select = element("select");
    select.id = nextId("choice");
    names.forEach(function (name, i) {
      var option = element("option", null, name);
      option.value = String(p.min + i);
      select.appendChild(option);
    });
    var label = describe(p, box, select, tooltip, options.extra);
    box.appendChild(label);
    box.appendChild(select);
    this.detail = element("span", "detail");
    box.appendChild(this.detail);
    this.select = select;
    this.node = box;
    select.addEventListener("change", function () {
      var v = Number(select.value);
      self.show(v);
      self.gesture.once(v);
    });
    // The wheel as on a knob: up is the next, higher entry.
    var wheel = new WheelNotches();
    box.addEventListener("wheel", function (event) {
      event.preventDefault();
      var notches = wheel.take(event);
      if (notches === 0) { return; }
      var v = F.clamp(self.value + notches, p.min, p.max);
      if (v !== self.value) { self.show(v); self.gesture.set(v); }
      if (self.gesture.open) { self.gesture.endAfterPause(); }
    }, { passive: false });
    // Double-click (the label or the detail; the list itself opens on a press) resets.
    box.addEventListener("dblclick", function (event) {
      event.preventDefault();
      self.gesture.end();
      self.show(p.default);
      self.gesture.once(p.default);
    });
    this.show(p.default);
  }
  Choice.prototype.show = function (v) {
    this.value = Math.round(F.clamp(v, this.p.min, this.p.max));
    this.select.value = String(this.value);
    this.onChange(this.value);
  };
  Choice.prototype.set = function (v) { if (!this.gesture.open) { this.show(v); } };
  Choice.prototype.setDetail = function (text) { this.detail.textContent = text; };

  // An on/off switch; an inactive one shows its value, says why and takes no input.
  function Switch(p, bridge, tooltip, options) {
    var self = this;
    options = options || {};
    this.p = p;
    this.value = p.default;
    this.gesture = new Gesture(bridge, p.path);
    this.inactive = !!options.inactive;
    this.onChange = options.onChange || function () {};
    var box = element("div", "control switch" + (this.inactive ? " inactive" : ""));
    box.dataset.path = p.path;
    var button = element("button", "toggle");
    button.type = "button";
    button.setAttribute("role", "switch");
    if (this.inactive) { button.setAttribute("aria-disabled", "true"); }
    var label = describe(p, box, button, tooltip, options.extra);
    button.appendChild(element("span", "knob-dot"));
    this.state = element("span", "state");
    button.appendChild(this.state);
    box.appendChild(label);
    box.appendChild(button);
    this.button = button;
    this.node = box;
    button.addEventListener("click", function () {
      if (self.inactive) { return; }
      var v = self.value >= 0.5 ? 0 : 1;
      self.show(v);
      self.gesture.once(v);
    });
    // The wheel never scrolls the page from here: up turns it on, down off, as up raises a
    // knob; an inactive switch takes none.
    var wheel = new WheelNotches();
    box.addEventListener("wheel", function (event) {
      event.preventDefault();
      var notches = wheel.take(event);
      if (self.inactive || notches === 0) { return; }
      var v = notches > 0 ? 1 : 0;
      if (v !== self.value) { self.show(v); self.gesture.once(v); }
    }, { passive: false });
    this.show(p.default);
  }
  Switch.prototype.show = function (v) {
    this.value = v >= 0.5 ? 1 : 0;
    this.button.setAttribute("aria-checked", this.value ? "true" : "false");
    this.state.textContent = this.value ? "On" : "Off";
    this.node.classList.toggle("on", !!this.value);
    this.onChange(this.value);
  };
  Switch.prototype.set = function (v) { this.show(v); };

  // Whether the user is on the keyboard: focus reached by a click shows no tooltip.
  var keyboardUser = false;
  document.addEventListener("keydown", function () { keyboardUser = true; }, true);
  document.addEventListener("pointerdown", function () { keyboardUser = false; }, true);

  // One tooltip for the page, shown after a short hover or on keyboard focus.
  function Tooltip(container) {
    this.node = element("div", "tooltip");
    this.node.setAttribute("role", "presentation");
    container.appendChild(this.node);
    this.timer = 0;
  }
  Tooltip.prototype.attach = function (target, text) {
    var self = this;
    target.addEventListener("pointerenter", function () {
      clearTimeout(self.timer);
      self.timer = setTimeout(function () { self.show(target, text); }, 550);
    });
    target.addEventListener("pointerleave", function () { self.hide(); });
    target.addEventListener("pointerdown", function () { self.hide(); });
    target.addEventListener("focusin", function () { if (keyboardUser) { self.show(target, text); } });
    target.addEventListener("focusout", function () { self.hide(); });
  };
  Tooltip.prototype.show = function (target, text) {
    this.node.textContent = text;
    this.node.classList.add("shown");
    var box = target.getBoundingClientRect();
    var tip = this.node.getBoundingClientRect();
    var left = F.clamp(box.left + box.width / 2 - tip.width / 2, 6, window.innerWidth - tip.width - 6);
    var top = box.bottom + 6;
    if (top + tip.height > window.innerHeight - 6) { top = box.top - tip.height - 6; }
    this.node.style.left = left + "px";
    this.node.style.top = Math.max(6, top) + "px";
  };
  Tooltip.prototype.hide = function () {
    clearTimeout(this.timer);
    this.node.classList.remove("shown");
  };

  root.BrisquelleControls = {
    Knob: Knob, Choice: Choice, Switch: Switch, Tooltip: Tooltip, Gesture: Gesture,
    WheelNotches: WheelNotches, element: element, toPosition: toPosition, fromPosition: fromPosition,
    nudge: nudge
  };
})(window);
