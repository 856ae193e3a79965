// The echo pattern: where the left and right repeats of one input pulse land over time, and how
// loud, from the tempo, the two divisions, feedback, bounce and seed; drawn as the values move.
(function (root) {
  "use strict";

  var F = root.BrisquelleFormat;
  var SVG = "http://www.w3.org/2000/svg";
  var FLOOR_DB = -54;

  // Taps of one pulse: {time, side: "L"|"R", gain}. Each line's output feeds back into itself
  // (straight) and into the other line (crossed); "bounce" moves the share from one to the other.
  function taps(facts, v, horizon) {
    var d = {
      L: F.delaySeconds(facts, v.bpm, v.left),
      R: F.delaySeconds(facts, v.bpm, v.right)
    };
    var g = facts.maxFeedback * F.clamp(v.feedback, 0, 1);
    var cross = F.clamp(v.bounce, 0, 1);
    var straight = g * (1 - cross);
    var crossed = g * cross;
    var least = Math.pow(10, FLOOR_DB / 20);
    var pending = {};  // "side@time" -> gain entering that line then
    function enter(side, time, gain) {
      if (gain < least || time > horizon) { return; }
      var key = side + "@" + time.toFixed(5);
      pending[key] = (pending[key] || { side: side, time: time, gain: 0 });
      pending[key].gain += gain;
    }
    var seed = Math.round(v.seed);
    if (seed !== 2) { enter("L", 0, 1); }
    if (seed !== 1) { enter("R", 0, 1); }
    var out = [];
    for (var guard = 0; guard < 4000; guard += 1) {
      var next = null;
      for (var k in pending) {
        if (!next || pending[k].time < next.time) { next = pending[k]; }
      }
      if (!next) { break; }
      delete pending[next.side + "@" + next.time.toFixed(5)];
      var at = next.time + d[next.side];
      if (at > horizon) { continue; }
      out.push({ time: at, side: next.side, gain: next.gain });
      enter(next.side, at, next.gain * straight);
      enter(next.side === "L" ? "R" : "L", at, next.gain * crossed);
    }
    return { taps: out, delays: d };
  }

  function node(tag, attributes, text) {
    var n = document.createElementNS(SVG, tag);
    for (var k in attributes) { n.setAttribute(k, attributes[k]); }
    if (text !== undefined) { n.textContent = text; }
    return n;
  }

  function Pattern(container, facts) {
    var self = this;
    this.facts = facts;
    this.values = null;
    // Described by a label, not a <title>: WebKit would show a title as a native tooltip.
    this.svg = node("svg", { class: "pattern", role: "img" });
    container.appendChild(this.svg);
    this.pendingFrame = 0;
    if (root.ResizeObserver) {
      new root.ResizeObserver(function () { self.schedule(); }).observe(container);
    }
  }
  Pattern.prototype.update = function (values) {
    this.values = values;
    this.schedule();
  };
  Pattern.prototype.schedule = function () {
    var self = this;
    if (this.pendingFrame) { return; }
    this.pendingFrame = root.requestAnimationFrame(function () {
      self.pendingFrame = 0;
      self.draw();
    });
  };
  Pattern.prototype.draw = function () {
    var v = this.values;
    var box = this.svg.getBoundingClientRect();
    var w = Math.max(120, Math.round(box.width));
    var h = Math.max(60, Math.round(box.height));
    this.svg.setAttribute("viewBox", "0 0 " + w + " " + h);
    while (this.svg.lastChild) { this.svg.removeChild(this.svg.lastChild); }
    if (!v) { return; }

    var beat = 60 / F.clamp(v.bpm, this.facts.bpmMin, this.facts.bpmMax);
    var result0 = taps(this.facts, v, 1e9);  // delays only
    var longest = Math.max(result0.delays.L, result0.delays.R);
    var horizon = Math.min(8, Math.max(8 * beat, 3.2 * longest));
    var result = taps(this.facts, v, horizon);
    var padLeft = 30, padRight = 10, mid = Math.round(h / 2), reach = h / 2 - 18;
    function x(t) { return padLeft + (w - padLeft - padRight) * t / horizon; }
    function height(gain) { return reach * Math.max(0, 1 - (20 * Math.log10(gain)) / FLOOR_DB); }

    // Beats, with bars (four beats) stronger and numbered.
    for (var b = 0; b * beat <= horizon + 1e-9; b += 1) {
      var bar = b % 4 === 0;
      this.svg.appendChild(node("line", {
        x1: x(b * beat), x2: x(b * beat), y1: 12, y2: h - 12, class: bar ? "bar" : "beat"
      }));
      if (bar) {
        this.svg.appendChild(node("text", { x: x(b * beat) + 3, y: 10, class: "axis" }, String(b / 4 + 1)));
      }
    }
    this.svg.appendChild(node("line", { x1: padLeft, x2: w - padRight, y1: mid, y2: mid, class: "axis-line" }));
    this.svg.appendChild(node("text", { x: 4, y: mid - 6, class: "side left" }, "L"));
    this.svg.appendChild(node("text", { x: 4, y: mid + 14, class: "side right" }, "R"));
    this.svg.appendChild(node("rect", { x: x(0) - 1.5, y: mid - reach, width: 3, height: 2 * reach, class: "pulse" }));

    var firsts = {};
    var barWidth = Math.max(2, Math.min(6, (w - padLeft) / 120));
    result.taps.forEach(function (tap) {
      var hh = Math.max(1, height(tap.gain));
      var up = tap.side === "L";
      this.svg.appendChild(node("rect", {
        x: (x(tap.time) - barWidth / 2).toFixed(1), width: barWidth.toFixed(1),
        y: (up ? mid - hh : mid).toFixed(1), height: hh.toFixed(1), rx: 1,
        class: "tap " + (up ? "left" : "right")
      }));
      if (!firsts[tap.side]) { firsts[tap.side] = tap; }
    }, this);
    ["L", "R"].forEach(function (side) {
      var tap = firsts[side];
      if (!tap) { return; }
      var up = side === "L";
      var label = F.milliseconds(result.delays[side]);
      var lx = Math.min(x(tap.time) + 5, w - padRight - 52);
      this.svg.appendChild(node("text", {
        x: lx.toFixed(1), y: up ? 24 : h - 16, class: "time " + (up ? "left" : "right")
      }, label));
    }, this);
    this.svg.setAttribute("aria-label", "Echo pattern: left repeats every " + F.milliseconds(result.delays.L) +
      ", right every " + F.milliseconds(result.delays.R) + ", " + result.taps.length +
      " repeats above " + FLOOR_DB + " dB in " + horizon.toFixed(1) + " s");
  };

  root.BrisquellePattern = { Pattern: Pattern, taps: taps };
})(window);
