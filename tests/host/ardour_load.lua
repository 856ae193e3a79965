-- Loads a VST 3 plug-in into a headless Ardour session and prints what Ardour sees:
--   LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f <folder>/<name>.vst3
--   VST3_PATH=<folder> ardour7-lua ardour_load.lua "<plug-in name>" [session dir]
-- The scanner writes the cache Ardour reads; without a fresh cache entry nothing loads.
-- Exits 1 when Ardour cannot find or instantiate the plug-in.
local name = arg and arg[1] or "Brisquelle"
local dir = arg and arg[2] or "/tmp/tarnu-ardour-session"
AudioEngine:set_backend("None (Dummy)", "", "")
if not create_session(dir, "probe", 48000) then
  print("cannot create a session in " .. dir)
  os.exit(1)
end
local found = false
for p in ARDOUR.LuaAPI.list_plugins():iter() do
  if p.type == ARDOUR.PluginType.VST3 and p.name == name then
    print("listed: " .. p.name .. " " .. p.unique_id)
    found = true
  end
end
local plug = ARDOUR.LuaAPI.new_plugin(Session, name, ARDOUR.PluginType.VST3, "")
if not found or plug:isnil() then
  print("not loaded: " .. name)
  close_session()
  os.exit(1)
end
local track = Session:new_audio_track(2, 2, nil, 1, "probe", ARDOUR.PresentationInfo.max_order,
                                      ARDOUR.TrackMode.Normal, true)
track:front():add_processor_by_index(plug, 0, nil, true)
local insert = plug:to_insert():plugin(0)
print("parameters: " .. insert:parameter_count())
for i = 0, insert:parameter_count() - 1 do
  print(string.format("  %d %s %s", i, insert:parameter_label(i),
                      tostring(ARDOUR.LuaAPI.get_processor_param(plug, i, true))))
end
Session:save_state("", false, false, false, false, false)
print("saved: " .. dir .. "/probe.ardour")
close_session()
