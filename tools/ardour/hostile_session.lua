-- A headless Ardour 7 session with Brisquelle, in two steps around an edit of the session file:
--   make:   a track with the plug-in, saved and closed
--   reload: the session loaded again (its processor state now names a hostile sound pack), timed;
--           the plug-in must still answer, with mix.wet as that state set it.
-- Exits 1 on any failure.
--   BRISQUELLE_VST3_FOLDER=<dir> LD_PRELOAD=<preloads> ardour7-lua hostile_session.lua make|reload DIR
local step = arg and arg[1] or "make"
local dir = arg and arg[2] or "/tmp/brisquelle-hostile-session"
local MIX_WET = 13  -- parameter id

local here = debug.getinfo(1, "S").source:match("^@(.*/)") or ""
local support = dofile(here .. "session_support.lua")
local say, check = support.say, support.check

local function main()
  if step == "make" then
    support.open_session(dir, "hostile", "Silence", 48000)
    for _ in ARDOUR.LuaAPI.list_plugins():iter() do end
    local plug = support.add_plugin_track()
    ARDOUR.LuaAPI.set_processor_param(plug, MIX_WET, 0.5)
    ARDOUR.LuaAPI.usleep(300000)
    Session:save_state("", false, false, false, false, false)
    say("made %s", dir)
    return
  end
  local vst3_folder = os.getenv("BRISQUELLE_VST3_FOLDER")
  if vst3_folder then ARDOUR.config():set_plugin_path_vst3(vst3_folder) end
  local backend = AudioEngine:set_backend("None (Dummy)", "", "")
  check(backend, "no Dummy backend")
  local started = os.time()
  local clock = os.clock()
  check(load_session(dir, "hostile"), "cannot load " .. dir)
  say("loaded in %d s (%.2f s of CPU)", os.time() - started, os.clock() - clock)
  local plug = Session:route_by_name("echo"):nth_plugin(0)
  check(not plug:isnil(), "the loaded track holds no plug-in")
  local value = ARDOUR.LuaAPI.get_processor_param(plug, MIX_WET, true)
  say("mix.wet after load: %g", value)
  check(math.abs(value - 0.25) < 1e-6, "the restored state did not reach the plug-in")
  -- Still alive and answering: a set and a read.
  ARDOUR.LuaAPI.set_processor_param(plug, MIX_WET, 0.75)
  check(math.abs(ARDOUR.LuaAPI.get_processor_param(plug, MIX_WET, true) - 0.75) < 1e-6, "the plug-in stopped answering")
  say("mix.wet set again: 0.75")
end

support.run(main, function(line) say("%s", line) end)
