// The status line: the host's rate (and whether the plug-in converts it), latency and block
// size from the hello and "tarnu.hostChanged", and the plug-in's health as its last report says.
(function (root) {
  "use strict";

  var C = root.BrisquelleControls;

  function rate(hz) {
    if (!(hz > 0)) { return "?"; }
    var k = hz / 1000;
    return (Math.abs(k - Math.round(k)) < 1e-9 ? String(Math.round(k)) : String(Math.round(k * 10) / 10)) + " kHz";
  }

  function Status(node) {
    this.node = node;
    this.host = {};
    this.health = null;
    this.render();
  }

  Status.prototype.setHost = function (host) {
    if (!host || typeof host !== "object") { return; }
    for (var k in host) { this.host[k] = host[k]; }
    this.render();
  };

  // A runtime health report ("tarnu-runtime-health/v1").
  Status.prototype.setHealth = function (report) {
    this.health = report && typeof report === "object" ? report : null;
    this.render();
  };

  Status.prototype.render = function () {
    var h = this.host;
    var parts = [];
    if (h.hostName) { parts.push(h.hostName); }
    if (h.sampleRate > 0) {
      var inner = h.internalSampleRate > 0 ? h.internalSampleRate : root.BRISQUELLE_FACTS.kernelSampleRate;
      parts.push(h.sampleRate === inner ? rate(h.sampleRate)
        : rate(h.sampleRate) + ", converted to " + rate(inner));
    }
    if (typeof h.latencySamples === "number") {
      var ms = h.sampleRate > 0 ? " (" + (h.latencySamples * 1000 / h.sampleRate).toFixed(2) + " ms)" : "";
      parts.push("latency " + h.latencySamples + (h.latencySamples === 1 ? " sample" : " samples") + ms);
    }
    if (h.maxBlockFrames > 0) { parts.push("blocks up to " + h.maxBlockFrames); }
    this.node.textContent = "";
    var text = C.element("span", "host-facts", parts.length ? parts.join(" \u00b7 ") : "Host not yet set up");
    this.node.appendChild(text);
    var report = this.health;
    var health = C.element("span", "health");
    if (report) {
      var status = String(report.status || report.lifecycle || "unknown");
      var failed = status !== "ok";
      health.classList.add(failed ? "bad" : "good");
      var detail = "";
      var first = report.firstError || (Array.isArray(report.diagnostics) ? report.diagnostics[0] : null);
      if (failed && first && first.message) { detail = ": " + first.message; }
      health.textContent = (failed ? "Plug-in " + status : "Plug-in healthy") + detail;
    } else {
      health.textContent = "No health report";
      health.classList.add("quiet");
    }
    this.node.appendChild(health);
  };

  root.BrisquelleStatus = { Status: Status };
})(window);
