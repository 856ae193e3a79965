-- Shared by the Ardour session scripts: a Dummy-backend session that finds the bundle, a stereo
-- track holding Brisquelle, unbuffered messages, checks, and the run that reports OK or FAIL and restores Ardour's
-- plug-in path on the way out. Loaded with dofile from next to the script.
local M = {}

-- Ardour saves its settings on exit: put the plug-in path back the way it was.
local saved_path = ARDOUR.config():get_plugin_path_vst3()
function M.finish(code)
  ARDOUR.config():set_plugin_path_vst3(saved_path)
  if Session then close_session() end
  os.exit(code)
end

-- Unbuffered, so a stuck host call still shows how far the run got.
function M.say(fmt, ...)
  io.stderr:write(string.format(fmt, ...) .. "\n")
  io.stderr:flush()
end

function M.check(condition, message)
  if not condition then error(message, 0) end
end

-- A new session in `dir` on the Dummy backend's `device`, with Ardour looking for VST3 plug-ins
-- in BRISQUELLE_VST3_FOLDER when it is set.
function M.open_session(dir, name, device, rate)
  local backend = AudioEngine:set_backend("None (Dummy)", "", "")
  M.check(backend, "no Dummy backend")
  backend:set_device_name(device)
  backend:set_sample_rate(rate)
  M.check(create_session(dir, name, rate), "cannot create a session in " .. dir)
  local vst3_folder = os.getenv("BRISQUELLE_VST3_FOLDER")
  if vst3_folder then ARDOUR.config():set_plugin_path_vst3(vst3_folder) end
end

-- A stereo track "echo" with a new Brisquelle as its first processor: the processor, the track
-- and the plug-in.
function M.add_plugin_track()
  local plug = ARDOUR.LuaAPI.new_plugin(Session, "Brisquelle", ARDOUR.PluginType.VST3, "")
  M.check(not plug:isnil(), "Ardour cannot instantiate the VST3 plug-in Brisquelle")
  local track = Session:new_audio_track(2, 2, nil, 1, "echo", ARDOUR.PresentationInfo.max_order,
                                        ARDOUR.TrackMode.Normal, true):front()
  M.check(track:add_processor_by_index(plug, 0, nil, true) == 0, "the track refused the plug-in")
  return plug, track, plug:to_insert():plugin(0)
end

-- Runs `main`, hands "OK" or "FAIL: <why>" to `report`, and exits 0 or 1.
function M.run(main, report)
  local ok, message = pcall(main)
  if not ok then
    report("FAIL: " .. tostring(message))
    M.finish(1)
  end
  report("OK")
  M.finish(0)
end

return M
