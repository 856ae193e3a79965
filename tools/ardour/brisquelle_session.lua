-- Runs the Brisquelle bundle inside a headless Ardour 7 session (Dummy backend) and prints what
-- Ardour sees and hears; tools/ardour/check.sh prepares the scan and runs it:
--   BRISQUELLE_VST3_FOLDER=<dir holding Brisquelle.vst3> LD_PRELOAD=<vst3_refresh_preload.so> \
--     ardour7-lua tools/ardour/brisquelle_session.lua [rate] [session dir]
-- The Dummy backend's "Impulses" device feeds a stereo track through the plug-in, the track's
-- meter is read, the session is saved, reloaded and the plug-in's values read back.
-- Exits 1 on any failure.
local rate = tonumber(arg and arg[1]) or 48000
local dir = arg and arg[2] or ("/tmp/brisquelle-ardour-" .. rate)
local MIX_DRY, MIX_WET = 12, 13  -- parameter ids
local here = debug.getinfo(1, "S").source:match("^@(.*/)") or ""
local support = dofile(here .. "session_support.lua")
local check = support.check

local function find_plugin_on(track)
  local proc = track:nth_plugin(0)
  check(not proc:isnil(), "the track holds no plug-in")
  return proc
end

local function peak(track, seconds)
  local meter = track:peak_meter()
  local best = -200
  for _ = 1, seconds * 10 do
    ARDOUR.LuaAPI.usleep(100000)
    for c = 0, 1 do
      local level = meter:meter_level(c, ARDOUR.MeterType.MeterPeak)
      if level > best then best = level end
    end
  end
  return best
end

local function main()
  support.open_session(dir, "brisquelle", "Impulses", rate)
  print(string.format("session: %s at %d Hz, backend %s", dir, Session:nominal_sample_rate(),
                      AudioEngine:current_backend_name()))

  -- Listing first makes the preloaded refresh run before the lookup.
  local listed = false
  for p in ARDOUR.LuaAPI.list_plugins():iter() do
    if p.type == ARDOUR.PluginType.VST3 and p.name == "Brisquelle" then
      print("listed: " .. p.name .. " by " .. p.creator .. " (" .. p.category .. ") " .. p.unique_id)
      listed = true
    end
  end
  check(listed, "Ardour lists no VST3 plug-in named Brisquelle")
  local plug, track, plugin = support.add_plugin_track()
  print(string.format("plug-in: %s by %s, %d parameters, latency %d samples",
                      plugin:name(), plugin:maker(), plugin:parameter_count(), plug:signal_latency()))

  -- Listen to the input live, through the plug-in.
  track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
  track:input():disconnect_all(nil)
  track:input():audio(0):connect("system:capture_1")
  track:input():audio(1):connect("system:capture_2")

  ARDOUR.LuaAPI.set_processor_param(plug, MIX_WET, 0.8)
  local heard = peak(track, 3)
  print(string.format("output peak over 3 s of impulses: %.1f dBFS", heard))
  check(heard > -60, "the track is silent with the plug-in in it")

  -- Dry off: what still comes out is the echo alone.
  ARDOUR.LuaAPI.set_processor_param(plug, MIX_DRY, 0)
  peak(track, 1)
  local wet = peak(track, 3)
  print(string.format("output peak with mix.dry 0 (echoes only): %.1f dBFS", wet))
  check(wet > -60, "no echoes come out with the dry signal off")

  -- The plug-in's state goes into the session file and comes back with it.
  Session:save_state("", false, false, false, false, false)
  print("saved: " .. dir .. "/brisquelle.ardour")
  close_session()
  check(load_session(dir, "brisquelle"), "cannot reload " .. dir)
  local reloaded = find_plugin_on(Session:route_by_name("echo"))
  local dry = ARDOUR.LuaAPI.get_processor_param(reloaded, MIX_DRY, true)
  local wet_value = ARDOUR.LuaAPI.get_processor_param(reloaded, MIX_WET, true)
  print(string.format("reloaded: mix.dry %.3f, mix.wet %.3f", dry, wet_value))
  check(math.abs(dry) < 1e-6 and math.abs(wet_value - 0.8) < 1e-6, "the reloaded session lost the plug-in's values")
end

support.run(main, print)
