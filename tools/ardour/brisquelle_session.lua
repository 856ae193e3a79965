-- Runs the Brisquelle bundle inside a headless Ardour 7 session (Dummy backend) and prints
-- what Ardour sees and hears. Scan first so Ardour's cache knows the bundle:
--   LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f <dir>/Brisquelle.vst3
--   VST3_PATH=<dir> ardour7-lua tools/ardour/brisquelle_session.lua [rate] [session dir]
-- The Dummy backend's "Impulses" device feeds the track; the input is monitored through the
-- plug-in for a few seconds while the output meter is read. Exits 1 on any failure.
local rate = tonumber(arg and arg[1]) or 48000
local dir = arg and arg[2] or ("/tmp/brisquelle-ardour-" .. rate)
local vst3_folder = os.getenv("BRISQUELLE_VST3_FOLDER")

-- Ardour saves its settings on exit: put the plug-in path back the way it was.
local saved_path = ARDOUR.config():get_plugin_path_vst3()
local function finish(code)
  ARDOUR.config():set_plugin_path_vst3(saved_path)
  if Session then close_session() end
  os.exit(code)
end

local function fail(message)
  print("FAIL: " .. message)
  finish(1)
end

local backend = AudioEngine:set_backend("None (Dummy)", "", "")
if not backend then fail("no Dummy backend") end
backend:set_device_name("Impulses")
backend:set_sample_rate(rate)
if not create_session(dir, "brisquelle", rate) then fail("cannot create a session in " .. dir) end
print(string.format("session: %s at %d Hz, backend %s", dir, Session:nominal_sample_rate(),
                    AudioEngine:current_backend_name()))

if vst3_folder then ARDOUR.config():set_plugin_path_vst3(vst3_folder) end
-- Listing first makes the preloaded refresh run before the lookup.
local listed = false
for p in ARDOUR.LuaAPI.list_plugins():iter() do
  if p.type == ARDOUR.PluginType.VST3 and p.name == "Brisquelle" then
    print("listed: " .. p.name .. " by " .. p.creator .. " (" .. p.category .. ") " .. p.unique_id)
    listed = true
  end
end
if not listed then fail("Ardour lists no VST3 plug-in named Brisquelle") end
local plug = ARDOUR.LuaAPI.new_plugin(Session, "Brisquelle", ARDOUR.PluginType.VST3, "")
if plug:isnil() then fail("Ardour cannot instantiate the VST3 plug-in Brisquelle") end
local tracks = Session:new_audio_track(2, 2, nil, 1, "echo", ARDOUR.PresentationInfo.max_order,
                                       ARDOUR.TrackMode.Normal, true)
local track = tracks:front()
if track:add_processor_by_index(plug, 0, nil, true) ~= 0 then fail("the track refused the plug-in") end
local insert = plug:to_insert()
local plugin = insert:plugin(0)
print(string.format("plug-in: %s by %s, %d parameters, latency %d samples",
                    plugin:name(), plugin:maker(), plugin:parameter_count(), insert:effective_latency()))

-- Listen to the input live, through the plug-in.
track:monitoring_control():set_value(ARDOUR.MonitorChoice.MonitorInput, PBD.GroupControlDisposition.NoGroup)
track:input():disconnect_all(nil)
track:input():audio(0):connect("system:capture_1")
track:input():audio(1):connect("system:capture_2")

-- Parameter 13 is mix.wet; Ardour talks to the plug-in in plain values here.
ARDOUR.LuaAPI.set_processor_param(plug, 13, 0.8)

local meter = track:peak_meter()
local function peak(seconds)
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

local heard = peak(3)
print(string.format("output peak over 3 s of impulses: %.1f dBFS", heard))
print(string.format("mix.wet read back: %s", tostring(ARDOUR.LuaAPI.get_processor_param(plug, 13, true))))
if heard < -60 then fail("the track is silent with the plug-in in it") end

Session:save_state("", false, false, false, false, false)
print("saved: " .. dir .. "/brisquelle.ardour")
print("OK")
finish(0)
