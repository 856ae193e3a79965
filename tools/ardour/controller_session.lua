-- What a headless Ardour 7 session sees of the Brisquelle controller: its parameters with titles,
-- ranges and defaults, its factory programs as presets, a parameter set by the host, and the
-- values coming back after the session is saved and reloaded. Exits 1 on any failure.
--   BRISQUELLE_VST3_FOLDER=<dir holding Brisquelle.vst3> LD_PRELOAD=<vst3_refresh_preload.so> \
--     ardour7-lua tools/ardour/controller_session.lua [session dir]
local dir = arg and arg[1] or "/tmp/brisquelle-controller-session"
local PRESETS = {"Vocal Bounce", "Dotted Pong", "Three Over Four", "Near And Far", "Swirl Wash",
                 "Ducked Slap", "Full Chain"}
local TONE_HIGH = 7  -- parameter id

local here = debug.getinfo(1, "S").source:match("^@(.*/)") or ""
local support = dofile(here .. "session_support.lua")
local say, check = support.say, support.check

local function main()
  support.open_session(dir, "controller", "Silence", 48000)
  for _ in ARDOUR.LuaAPI.list_plugins():iter() do end

  local plug, _, plugin = support.add_plugin_track()

  -- The program-change parameter is the host's, not automation: 25 are listed.
  local count = plugin:parameter_count()
  say("parameters: %d", count)
  check(count == 25, "expected 25 host parameters")
  for i = 0, count - 1 do
    local pid = plugin:nth_parameter(i, true)
    local _, t = plugin:get_parameter_descriptor(pid, ARDOUR.ParameterDescriptor())
    local d = t[2]
    say("  %2d %-10s %g .. %g, default %g", pid, plugin:parameter_label(pid), d.lower, d.upper, d.normal)
  end

  for _, name in ipairs(PRESETS) do
    local preset = plugin:preset_by_label(name)
    check(preset, "no preset named " .. name)
    say("preset: %-16s %s", preset.label, preset.uri)
  end

  ARDOUR.LuaAPI.set_processor_param(plug, TONE_HIGH, 8000)
  local set = ARDOUR.LuaAPI.get_processor_param(plug, TONE_HIGH, true)
  say("tone.high set to %g", set)
  check(math.abs(set - 8000) < 0.5, "the host's parameter set did not take")

  -- The processor takes the value with its next blocks; its state is what the session keeps.
  ARDOUR.LuaAPI.usleep(500000)
  Session:save_state("", false, false, false, false, false)
  close_session()
  check(load_session(dir, "controller"), "cannot reload " .. dir)
  local reloaded = Session:route_by_name("echo"):nth_plugin(0)
  check(not reloaded:isnil(), "the reloaded track holds no plug-in")
  local value = ARDOUR.LuaAPI.get_processor_param(reloaded, TONE_HIGH, true)
  say("reloaded: tone.high %g", value)
  check(math.abs(value - 8000) < 0.5, "the reloaded session lost tone.high")
end

support.run(main, function(line) say("%s", line) end)
