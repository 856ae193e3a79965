-- A factory preset chosen through Ardour's own preset mechanism (load_preset), a parameter set
-- afterwards, the session saved and reopened: Ardour must not hang, the processor must take the
-- preset, and the later setting must survive the reopening (Ardour re-sends the saved program
-- change to the controller before it restores the state). Exits 1 on any failure.
--   BRISQUELLE_VST3_FOLDER=<dir holding Brisquelle.vst3> LD_PRELOAD="<preloads>" \
--     TARNU_KERNEL_TRACE=<file> ardour7-lua tools/ardour/preset_session.lua [session dir]
-- The preloaded lua_wait_preload.so iterates GLib's main context in this script's waits, so the
-- plug-in's cadence clock ticks there as it would under Ardour's GUI.
local dir = arg and arg[1] or "/tmp/brisquelle-preset-session"
local SYNC_LEFT, SYNC_RIGHT, TONE_HIGH, MIX_WET = 1, 2, 7, 13  -- parameter ids
-- "Dotted Pong" as plain values; "tone.high" is the one the user changes afterwards.
local DOTTED = {[SYNC_LEFT] = 7, [SYNC_RIGHT] = 7, [TONE_HIGH] = 4500, [MIX_WET] = 0.45}
local NAMES = {[SYNC_LEFT] = "sync.left", [SYNC_RIGHT] = "sync.right", [TONE_HIGH] = "tone.high",
               [MIX_WET] = "mix.wet"}

local here = debug.getinfo(1, "S").source:match("^@(.*/)") or ""
local support = dofile(here .. "session_support.lua")
local say, check = support.say, support.check

local function now_ms() return ARDOUR.LuaAPI.monotonic_time() / 1000 end

-- The script's own wait: the preload turns it into main-loop iterations.
local function wait(ms) ARDOUR.LuaAPI.usleep(ms * 1000) end

-- A wait that runs no main loop: the audio engine goes on, the plug-in's cadence clock does not.
local function spin(ms)
  local deadline = now_ms() + ms
  while now_ms() < deadline do end
end

local function near(a, b) return math.abs(a - b) <= 1e-3 * math.max(1, math.abs(b)) end

-- Ardour's view of the parameters (its shadow values, what a GUI shows).
local function read_params(proc)
  local out = {}
  for id in pairs(NAMES) do out[id] = ARDOUR.LuaAPI.get_processor_param(proc, id, true) end
  return out
end

local function describe(values)
  local parts = {}
  for _, id in ipairs({SYNC_LEFT, SYNC_RIGHT, TONE_HIGH, MIX_WET}) do
    parts[#parts + 1] = string.format("%s %.9g", NAMES[id], values[id] or 0 / 0)
  end
  return table.concat(parts, ", ")
end

local function expect(values, wanted, what)
  for id, v in pairs(wanted) do
    check(values[id] and near(values[id], v), string.format("%s: %s is %s, not %g", what, NAMES[id], tostring(values[id]), v))
  end
end

local function read_file(path)
  local f = io.open(path, "rb")
  if not f then return nil end
  local text = f:read("a")
  f:close()
  return text
end

local B64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
local function base64_decode(text)
  text = text:gsub("[^%w%+/=]", "")
  local out, bits, count = {}, 0, 0
  for c in text:gmatch(".") do
    if c == "=" then break end
    bits = (bits << 6) | (B64:find(c, 1, true) - 1)
    count = count + 6
    if count >= 8 then
      count = count - 8
      out[#out + 1] = string.char((bits >> count) & 0xFF)
    end
  end
  return table.concat(out)
end

-- The processor's own values, from its state inside the saved session file: Ardour keeps the
-- component state and the controller state base64-encoded in the plug-in's <chunk>.
local function saved_processor_params(name)
  local text = read_file(dir .. "/" .. name .. ".ardour")
  check(text, "no session file to read")
  local chunk = text:match("<chunk>%s*([%w%+/=%s]-)%s*</chunk>")
  check(chunk, "the session file holds no plug-in state")
  local state = base64_decode(chunk)
  local params = state:match('{"params":(%b{})')
  check(params, "the saved plug-in state holds no parameters")
  local out = {}
  for id, path in pairs(NAMES) do
    out[id] = tonumber(params:match('"' .. path:gsub("%.", "%%.") .. '":([^,}]+)'))
  end
  local preset = text:match('last%-preset%-label="([^"]*)"') or "?"
  return out, preset
end

-- Parameter values the processor handed the kernel since `from` (the trace file's length then).
local function kernel_values(from)
  local path = os.getenv("TARNU_KERNEL_TRACE")
  local text = path and read_file(path)
  if not text then return nil, 0 end
  local last = {}
  for a, v in text:sub(from + 1):gmatch("kind=1 a=(%d+) value=(%S+)") do last[tonumber(a)] = tonumber(v) end
  return last, #text
end

local function save(name)
  Session:save_state("", false, false, false, false, false)
  local params, preset = saved_processor_params(name)
  say("saved: processor holds %s (last preset \"%s\")", describe(params), preset)
  return params
end

local function main()
  support.open_session(dir, "preset", "Silence", 48000)
  for _ in ARDOUR.LuaAPI.list_plugins():iter() do end
  local plug, _, plugin = support.add_plugin_track()
  wait(300)
  local _, mark = kernel_values(0)

  -- Ardour 7.3 holds the plug-in's process lock around the program change.
  local preset = plugin:preset_by_label("Dotted Pong")
  check(preset, "no preset named Dotted Pong")
  local t0 = now_ms()
  check(plugin:load_preset(preset), "Ardour refused the preset")
  say("load_preset(\"Dotted Pong\") returned after %.1f ms", now_ms() - t0)
  say("  right after: %s", describe(read_params(plug)))
  -- Before any tick: the processor takes the preset from the program change Ardour hands it.
  spin(200)
  local early = kernel_values(mark)
  if early then
    say("  200 ms later, no main loop run: the kernel received %s", describe(early))
    expect(early, DOTTED, "the kernel's values before any tick")
  end
  wait(300)
  local after = read_params(plug)
  say("  after 300 ms of main loop: %s", describe(after))
  expect(after, DOTTED, "Ardour's values after the preset")
  local sent, marked = kernel_values(mark)
  if sent then
    say("  the kernel received: %s", describe(sent))
    expect(sent, DOTTED, "the kernel's values after the preset")
    mark = marked
  end
  expect(save("preset"), DOTTED, "the processor's saved values after the preset")

  ARDOUR.LuaAPI.set_processor_param(plug, TONE_HIGH, 8000)
  say("tone.high set to %g", ARDOUR.LuaAPI.get_processor_param(plug, TONE_HIGH, true))
  wait(500)
  local set = read_params(plug)
  say("  after 500 ms: %s", describe(set))
  check(near(set[TONE_HIGH], 8000), "the host's parameter set did not take")
  local saved = save("preset")
  check(near(saved[TONE_HIGH], 8000), "the processor did not take tone.high 8000")

  close_session()
  t0 = now_ms()
  check(load_session(dir, "preset"), "cannot reopen " .. dir)
  say("reopened after %.1f ms", now_ms() - t0)
  local reopened = Session:route_by_name("echo"):nth_plugin(0)
  check(not reopened:isnil(), "the reopened track holds no plug-in")
  local first = read_params(reopened)
  say("  right after: %s", describe(first))
  wait(1000)
  local later = read_params(reopened)
  say("  after 1 s of main loop: %s", describe(later))
  local wanted = {[SYNC_LEFT] = 7, [SYNC_RIGHT] = 7, [TONE_HIGH] = 8000, [MIX_WET] = 0.45}
  expect(first, wanted, "right after reopening")
  expect(later, wanted, "a second after reopening")
  sent = kernel_values(mark)
  if sent and sent[TONE_HIGH] then
    say("  the kernel's last tone.high: %.9g", sent[TONE_HIGH])
    check(near(sent[TONE_HIGH], 8000), "the reopened processor's kernel lost tone.high 8000")
  end
  expect(save("preset"), wanted, "the reopened processor's saved values")
end

support.run(main, function(line) say("%s", line) end)
