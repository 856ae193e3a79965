-- Makes the session the GUI check opens: a Dummy-backend session with a stereo track holding
-- Brisquelle, saved; prints "IDS <route id> <processor id>" for the window entry that makes
-- Ardour open the plug-in's own editor on load.
--   BRISQUELLE_VST3_FOLDER=<dir holding Brisquelle.vst3> LD_PRELOAD=<preloads> \
--     ardour7-lua tools/ardour/gui_session.lua SESSION_DIR
local dir = arg and arg[1] or "/tmp/brisquelle-gui-session"
local here = debug.getinfo(1, "S").source:match("^@(.*/)") or ""
local support = dofile(here .. "session_support.lua")

local function main()
  support.open_session(dir, "gui", "Silence", 48000)
  for _ in ARDOUR.LuaAPI.list_plugins():iter() do end
  local plug, track = support.add_plugin_track()
  print(string.format("IDS %s %s", track:to_stateful():id():to_s(), plug:to_stateful():id():to_s()))
  Session:save_state("", false, false, false, false, false)
end

support.run(main, function(line) io.stderr:write(line .. "\n") end)
