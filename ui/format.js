// What the page says about values: readouts with units, typed text read as the plug-in reads it
// (or in the units its readout shows), note values of the delay divisions and their times at a tempo. Pure functions, no page.
(function (root) {
  "use strict";

  var MINUS = "\u2212";

  function clamp(v, lo, hi) { return v < lo ? lo : v > hi ? hi : v; }

  // The plug-in's rules for a row: plain = min + n·(max − min), snapped to the step.
  function normalize(p, plain) {
    if (p.max === p.min) { return 0; }
    var n = (plain - p.min) / (p.max - p.min);
    return n > 0 ? (n < 1 ? n : 1) : 0;  // NaN goes to 0, as in the plug-in
  }
  function plainOf(p, n) {
    var v = p.min + clamp(n, 0, 1) * (p.max - p.min);
    if (p.step !== 0) { v = p.step * Math.floor(v / p.step + 0.5); }
    return v;
  }

  // A number at the start of the text as C's strtod reads it (leading white space skipped;
  // decimal, hexadecimal and infinity forms): {value, rest}, or null when there is none or it is
  // NaN.
  var DECIMAL = /^[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?/;
  var HEX = /^([+-]?)0[xX]([0-9a-fA-F]*)(?:\.([0-9a-fA-F]*))?(?:[pP]([+-]?\d+))?/;
  var INFINITY = /^([+-]?)inf(?:inity)?/i;
  function readNumber(text) {
    var s = String(text).replace(/^[ \t\n\v\f\r]+/, "");
    var m = HEX.exec(s);
    if (m && (m[2].length > 0 || (m[3] || "").length > 0)) {
      var digits = m[2] + (m[3] || "");
      var value = 0;
      for (var i = 0; i < digits.length; i += 1) { value = value * 16 + parseInt(digits[i], 16); }
      value *= Math.pow(2, (m[4] ? parseInt(m[4], 10) : 0) - 4 * (m[3] || "").length);
      return { value: m[1] === "-" ? -value : value, rest: s.slice(m[0].length) };
    }
    m = INFINITY.exec(s);
    if (m) { return { value: m[1] === "-" ? -Infinity : Infinity, rest: s.slice(m[0].length) }; }
    m = DECIMAL.exec(s);
    if (m) { return { value: Number(m[0]), rest: s.slice(m[0].length) }; }
    return null;  // "nan" lands here too: the plug-in takes it for no number
  }
  function leadingNumber(text) {
    var n = readNumber(text);
    return n ? n.value : null;
  }

  // Gains whose readout also gives the level in dB.
  var GAINS = { "mix.dry": true, "mix.wet": true, "master.level": true };
  function showsPercent(p) { return GAINS[p.path] || (p.units === "" && p.min === 0 && p.max === 1); }

  // The units a control's readout shows, lower-cased, each with the plain value of a number in
  // it; a bare number is the plain value itself.
  function typedUnits(p) {
    var units = { "": function (v) { return v; } };
    if (p.units) { units[p.units.toLowerCase()] = units[""]; }
    if (p.units === "Hz") { units.khz = function (v) { return v * 1000; }; }
    if (showsPercent(p)) { units["%"] = function (v) { return v / 100; }; }
    if (GAINS[p.path]) { units.db = function (v) { return Math.pow(10, v / 20); }; }  // -inf dB: 0
    return units;
  }

  // The plain value typed text stands for, or null when it holds no number (the value then
  // stays): a bare number as the plug-in reads text, or a number in a unit the readout shows
  // ("50 %", "-6 dB", "6 kHz", "4:1"). The readout's own minus and infinity signs and a decimal
  // comma are understood.
  function readTyped(p, text) {
    var s = String(text).replace(/\u2212/g, "-").replace(/\u221e/g, "inf");
    if (s.indexOf(".") < 0) { s = s.replace(",", "."); }
    var n = readNumber(s);
    if (n === null) { return null; }
    var rest = n.rest.trim().toLowerCase();
    var v;
    if (p.path === "comp.ratio" && rest.charAt(0) === ":") {
      var of = readNumber(rest.slice(1));
      if (of === null || of.rest.trim() !== "" || !(of.value > 0)) { return null; }
      v = n.value / of.value;
    } else {
      var unit = typedUnits(p)[rest];
      if (!unit) { return null; }
      v = unit(n.value);
    }
    return plainOf(p, normalize(p, v));
  }

  function trimmed(v, digits) {
    var text = v.toFixed(digits);
    if (digits > 0) { text = text.replace(/\.?0+$/, ""); }
    return text;
  }
  function signed(text) { return text.charAt(0) === "-" ? MINUS + text.slice(1) : text; }

  function decibels(gain) {
    if (!(gain > 0)) { return MINUS + "\u221e dB"; }
    var db = 20 * Math.log10(gain);
    return signed((Math.abs(db) < 0.05 ? 0 : db).toFixed(1)) + " dB";
  }

  function hertz(v) {
    if (v >= 1000) { return (v / 1000).toFixed(v >= 10000 ? 1 : 2) + " kHz"; }
    return (v < 10 ? v.toFixed(2) : v < 100 ? v.toFixed(1) : v.toFixed(0)) + " Hz";
  }

  function percent(v) { return trimmed(v * 100, Math.abs(v * 100 - Math.round(v * 100)) < 0.05 ? 0 : 1) + " %"; }

  // The readout of a plain value.
  function readout(p, v) {
    if (p.path === "comp.ratio") { return trimmed(v, 1) + ":1"; }
    if (GAINS[p.path]) { return percent(v) + " \u00b7 " + decibels(v); }
    if (p.units === "Hz") { return hertz(v); }
    if (p.units === "dB") { return signed(v.toFixed(1)) + " dB"; }
    if (p.units === "BPM") { return trimmed(v, p.step >= 1 ? 0 : 1) + " BPM"; }
    if (showsPercent(p)) { return percent(v); }
    return trimmed(v, 2) + (p.units ? " " + p.units : "");
  }

  // The text to offer for editing: the bare number in the row's units.
  function editText(p, v) {
    if (p.units === "" && p.min === 0 && p.max === 1 && p.step === 0) { return trimmed(v, 4); }
    return trimmed(v, p.step >= 1 ? 0 : 3);
  }

  // Note value of a delay length in beats, the beat being a quarter note: 1/2 beat is an eighth,
  // 3/4 a dotted eighth, 2/3 a quarter triplet.
  function noteValue(beats) {
    var straight = [4, 2, 1, 0.5, 0.25, 0.125, 0.0625];
    var forms = [[1, ""], [1.5, " dotted"], [2 / 3, " triplet"]];
    for (var f = 0; f < forms.length; f += 1) {
      for (var s = 0; s < straight.length; s += 1) {
        if (Math.abs(beats - straight[s] * forms[f][0]) < 1e-5) {
          var note = straight[s] >= 4 ? "1/1" : "1/" + Math.round(4 / straight[s]);
          return note + forms[f][1];
        }
      }
    }
    return trimmed(beats, 3) + " beats";
  }

  // The delay time of a division at a tempo, as the echo computes it: longer than the line
  // holds, it is halved (a few times at most); shorter than the least, it is the least.
  function delaySeconds(facts, bpm, division) {
    var b = clamp(bpm, facts.bpmMin, facts.bpmMax);
    var i = clamp(Math.round(division), 0, facts.divisionBeats.length - 1);
    var t = (60 / b) * facts.divisionBeats[i];
    for (var folds = 0; folds < facts.maxFolds && t > facts.maxDelaySeconds; folds += 1) { t *= 0.5; }
    return t < facts.minDelaySeconds ? facts.minDelaySeconds : t;
  }

  function milliseconds(seconds) {
    var ms = seconds * 1000;
    return (ms < 100 ? trimmed(ms, 1) : ms.toFixed(0)) + " ms";
  }

  // Range text for tooltips: "40 – 240 BPM".
  function rangeText(p) {
    if (p.path === "comp.ratio") { return p.min + ":1 \u2013 " + p.max + ":1"; }
    if (showsPercent(p)) { return "0 \u2013 100 %"; }
    var unit = p.units ? " " + p.units : "";
    return signed(String(p.min)) + " \u2013 " + signed(String(p.max)) + unit;
  }

  root.BrisquelleFormat = {
    clamp: clamp, normalize: normalize, plainOf: plainOf, leadingNumber: leadingNumber,
    readTyped: readTyped, readout: readout, editText: editText, decibels: decibels,
    noteValue: noteValue, delaySeconds: delaySeconds, milliseconds: milliseconds,
    rangeText: rangeText
  };
})(typeof window !== "undefined" ? window : globalThis);
