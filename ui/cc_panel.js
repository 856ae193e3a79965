// MIDI CC assignments: the plug-in's CC map as a list, where a CC is assigned to a parameter,
// changed or removed. Every edit sends the whole map ("tarnu.setCcMap"); the list shows what
// the plug-in adopted ("tarnu.ccMapChanged"). Members the page does not edit (ranges, curves,
// modes) stay as they were.
(function (root) {
  "use strict";

  var C = root.BrisquelleControls;
  var MAX_BINDINGS = 64;

  function CcPanel(container, params, bridge) {
    this.container = container;
    this.params = params;
    this.bridge = bridge;
    this.map = { version: 1, bindings: [] };
    this.render();
  }

  CcPanel.prototype.setMap = function (map) {
    if (!map || !Array.isArray(map.bindings)) { map = { version: 1, bindings: [] }; }
    this.map = JSON.parse(JSON.stringify(map));
    this.render();
  };

  CcPanel.prototype.send = function (bindings) {
    var map = JSON.parse(JSON.stringify(this.map));
    map.version = map.version || 1;
    map.bindings = bindings;
    this.bridge.post({ type: "tarnu.setCcMap", map: map });
  };

  function ccField(value, label) {
    var input = C.element("input", "cc-number");
    input.type = "number";
    input.min = "0";
    input.max = "127";
    input.step = "1";
    input.value = value === undefined ? "" : String(value);
    input.setAttribute("aria-label", label);
    return input;
  }
  function readCc(input) {
    var n = Number(input.value);
    return input.value !== "" && Number.isInteger(n) && n >= 0 && n <= 127 ? n : null;
  }
  function channelField(value, label) {
    var select = C.element("select", "cc-channel");
    select.setAttribute("aria-label", label);
    for (var c = 0; c <= 16; c += 1) {
      var option = C.element("option", null, c === 0 ? "Any channel" : "Channel " + c);
      option.value = String(c);
      select.appendChild(option);
    }
    select.value = String(value || 0);
    return select;
  }
  CcPanel.prototype.paramField = function (path, label) {
    var select = C.element("select", "cc-param");
    select.setAttribute("aria-label", label);
    this.params.forEach(function (p) {
      var option = C.element("option", null, p.group === p.title ? p.title : p.group + " \u00b7 " + p.title);
      option.value = p.path;
      select.appendChild(option);
    });
    select.value = path || this.params[0].path;
    return select;
  };

  function withChannel(binding, channel) {
    if (channel > 0) { binding.channel = channel; } else { delete binding.channel; }
    return binding;
  }

  CcPanel.prototype.render = function () {
    var self = this;
    var list = this.container.querySelector(".cc-list");
    list.textContent = "";
    var bindings = this.map.bindings;
    if (bindings.length === 0) {
      list.appendChild(C.element("li", "cc-empty", "No CC assigned yet."));
    }
    bindings.forEach(function (binding, index) {
      var row = C.element("li", "cc-row");
      row.dataset.index = String(index);
      var param = self.paramField(binding.path, "Parameter for assignment " + (index + 1));
      var cc = ccField(binding.cc, "CC number for assignment " + (index + 1));
      var channel = channelField(binding.channel, "Channel for assignment " + (index + 1));
      var remove = C.element("button", "cc-remove", "Remove");
      remove.type = "button";
      remove.setAttribute("aria-label", "Remove CC " + binding.cc + " from " + binding.path);
      function changed() {
        var n = readCc(cc);
        if (n === null) { cc.value = String(binding.cc); return; }
        var next = bindings.map(function (b) { return JSON.parse(JSON.stringify(b)); });
        next[index].cc = n;
        next[index].path = param.value;
        withChannel(next[index], Number(channel.value));
        self.send(next);
      }
      param.addEventListener("change", changed);
      cc.addEventListener("change", changed);
      channel.addEventListener("change", changed);
      remove.addEventListener("click", function () {
        self.send(bindings.filter(function (b, i) { return i !== index; }));
      });
      if (binding.enabled === false) { row.classList.add("disabled"); }
      row.appendChild(C.element("span", "cc-prefix", "CC"));
      row.appendChild(cc);
      row.appendChild(channel);
      row.appendChild(C.element("span", "cc-arrow", "\u2192"));
      row.appendChild(param);
      row.appendChild(remove);
      list.appendChild(row);
    });

    var add = this.container.querySelector(".cc-add");
    add.textContent = "";
    var newParam = this.paramField(this.lastPath, "Parameter to assign");
    var newCc = ccField(this.suggestCc(), "CC number to assign");
    var newChannel = channelField(0, "Channel to assign");
    var button = C.element("button", "cc-add-button", "Assign");
    button.type = "button";
    button.disabled = bindings.length >= MAX_BINDINGS;
    button.addEventListener("click", function () {
      var n = readCc(newCc);
      if (n === null) { newCc.focus(); newCc.classList.add("invalid"); return; }
      self.lastPath = newParam.value;
      var next = bindings.map(function (b) { return JSON.parse(JSON.stringify(b)); });
      next.push(withChannel({ cc: n, path: newParam.value }, Number(newChannel.value)));
      self.send(next);
    });
    add.appendChild(C.element("span", "cc-prefix", "CC"));
    add.appendChild(newCc);
    add.appendChild(newChannel);
    add.appendChild(C.element("span", "cc-arrow", "\u2192"));
    add.appendChild(newParam);
    add.appendChild(button);
  };

  // The lowest CC number nobody uses yet (on any channel), for the next assignment.
  CcPanel.prototype.suggestCc = function () {
    var used = {};
    this.map.bindings.forEach(function (b) { used[b.cc] = true; });
    for (var n = 1; n < 128; n += 1) { if (!used[n]) { return n; } }
    return 0;
  };

  root.BrisquelleCcPanel = { CcPanel: CcPanel };
})(window);
