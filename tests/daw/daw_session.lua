-- Drives headless Ardour (ardour7-lua) through one plug-in's life in a
-- session, one step per process:
--   "create"  builds a session with two MIDI tracks, "Default" and "Changed",
--             each carrying the plug-in and playing the same drum pattern,
--             saves it and exports the "Default" track;
--   "change"  loads the session, changes parameters (and the program) of the
--             plug-in on "Changed" through Ardour, saves, and exports that
--             track;
--   "restore" loads the saved session and exports "Changed" again.
--
-- Only one track is active during an export, so every export starts from a
-- plug-in instance that has rendered nothing yet: its noise generator,
-- filters and reverb are fresh, as in a reference render of the same notes.
--
-- The session is saved before the export, there is one export per process,
-- and the process ends without closing the session: Ardour 7.3 corrupts its
-- heap when a second export runs in the same process, or when a session that
-- exported is saved or closed (seen with Ardour's own plug-ins and with plain
-- audio tracks as well). Nothing changes between the save and the export.
--
-- Usage: ardour7-lua daw_session.lua SPEC.lua
-- SPEC.lua returns a table written by the test driver (daw_test.py):
--   mode           "create", "change" or "restore"
--   session_dir, session_name
--   plugin         name Ardour lists the plug-in under (LV2: its URI)
--   plugin_type    "LXVST" (default), "LV2" or "VST3"
--   strict_io      true: the tracks keep two outputs whatever the plug-in has
--   rate, block    sample rate and engine period
--   frames         length of the pattern region and of every export
--   export_preset  id of the export preset, export_dir, export_name
--   notes          { {frame, note, velocity, length}, ... }
--   program        program to select on the changed track, or nil
--   preset_label   LV2: the preset to load on the changed track, or nil
--   params         { {index, value}, ... } set on the changed track
--   results        file the script writes its findings into, one per line

local spec = dofile(arg[1])
local out = assert(io.open(spec.results, "w"))

local function report(key, ...)
  local parts = { key }
  for _, v in ipairs({ ... }) do
    parts[#parts + 1] = tostring(v)
  end
  out:write(table.concat(parts, "\t"), "\n")
  out:flush()
end

local function fail(message)
  report("error", message)
  out:close()
  error(message)
end

local function check(condition, message)
  if not condition then
    fail(message)
  end
end

-- Dummy backend: no sound card, no display, periods of spec.block frames.
local function start_engine()
  check(not AudioEngine:set_backend("None (Dummy)", "", ""):isnil(), "no dummy audio backend")
  AudioEngine:set_device_name("Silence")
  AudioEngine:set_sample_rate(spec.rate)
  AudioEngine:set_buffer_size(spec.block)
  check(AudioEngine:start(false) == 0, "audio engine did not start")
end

local function find_track(name)
  local route = Session:route_by_name(name)
  check(not route:isnil(), "no track " .. name)
  return route:to_track():to_midi_track()
end

local function instrument_of(track)
  local insert = track:the_instrument():to_plugininsert()
  check(not insert:isnil(), "track " .. track:name() .. " has no instrument")
  return insert
end

-- Makes `track` the only one that plays: the other track is switched off,
-- so its plug-in is neither processed nor disturbed by the export.
local function solo_track(track, other)
  other:set_active(false, nil)
  track:set_active(true, nil)
  check(track:active() and not other:active(), "track activation failed")
end

-- The export job stays referenced until the process ends, so that Lua's
-- garbage collector never destroys it (see above).
local export_job = nil

local function export(name)
  check(export_job == nil, "one export per process")
  export_job = Session:simple_export()
  local job = export_job
  job:set_name(name)
  job:set_folder(spec.export_dir)
  job:set_range(0, spec.frames)
  check(job:set_preset(spec.export_preset), "export preset not found")
  check(job:check_outputs(), "nothing to export")
  check(job:run_export(), "export " .. name .. " failed")
  report("export", name)
end

-- What Ardour learnt about the plug-in when it scanned it and when it put
-- it on a track.
-- The presets Ardour lists for the plug-in, as a list. A VST3 plug-in's
-- programs are known to the loaded plug-in only, not to its scan record:
-- they are looked up by the URIs Ardour gives them, VST3-P:<class>:<0000>.
local function presets_of(plugin, info)
  local list = {}
  if spec.plugin_type == "VST3" then
    for i = 0, 127 do
      local uri = string.format("VST3-P:%s:%04d", plugin:unique_id(), i)
      local preset = plugin:preset_by_uri(uri)
      if preset == nil or preset.uri ~= uri then
        break
      end
      list[#list + 1] = preset
    end
  else
    for preset in (info or plugin:get_info()):get_presets(false):iter() do
      list[#list + 1] = preset
    end
  end
  return list
end

local function report_identity(info, insert)
  local plugin = insert:plugin(0)
  report("info_name", info.name)
  report("info_unique_id", info.unique_id)
  report("info_creator", info.creator)
  report("info_category", info.category)
  report("info_instrument", info:is_instrument() and 1 or 0)
  report("info_inputs", info.n_inputs:n_audio(), info.n_inputs:n_midi())
  report("info_outputs", info.n_outputs:n_audio(), info.n_outputs:n_midi())
  report("plugin_name", plugin:name())
  report("plugin_unique_id", plugin:unique_id())
  report("plugin_maker", plugin:maker())
  report("plugin_parameters", plugin:parameter_count())
  report("insert_instrument", insert:is_instrument() and 1 or 0)
  report("insert_outputs", insert:output_streams():n_audio())
  -- Every audio output the plug-in offers, by the name Ardour shows.
  local audio = ARDOUR.DataType("audio")
  for i = 0, insert:natural_output_streams():n_audio() - 1 do
    report("output", i, plugin:describe_io_port(audio, false, i).name)
  end
  if spec.plugin_type == "LV2" then
    -- An LV2 plug-in's parameters are its ports: the control inputs count,
    -- numbered as Ardour numbers them for set_processor_param.
    local n = 0
    for i = 0, plugin:parameter_count() - 1 do
      if plugin:parameter_is_control(i) and plugin:parameter_is_input(i) then
        report("parameter", n, plugin:parameter_label(i))
        n = n + 1
      end
    end
  else
    for i = 0, plugin:parameter_count() - 1 do
      local _, desc = plugin:get_parameter_descriptor(i, ARDOUR.ParameterDescriptor())
      report("parameter", i, desc[2].label)
    end
  end
  for _, preset in ipairs(presets_of(plugin, info)) do
    report("program", preset.uri, preset.label)
  end
end

-- The empty track is bounced to get a file-backed MIDI region (a script
-- cannot create one from nothing), which then receives the pattern.
local function write_pattern(track)
  local region = track:bounce_range(0, spec.frames, ARDOUR.InterThreadInfo(), ARDOUR.LuaAPI.nil_proc(), false, "")
  check(not region:isnil(), "bounce of " .. track:name() .. " gave no region")
  track:playlist():add_region(region, Temporal.timepos_t(0), 1, false, 0, 0, false)
  local model = region:to_midiregion():model()
  local command = model:new_note_diff_command("pattern")
  for _, n in ipairs(spec.notes) do
    local start = Temporal.timepos_t(n[1]):beats()
    local length = Temporal.timepos_t(n[1] + n[4]):beats() - start
    command:add(ARDOUR.LuaAPI.new_noteptr(1, start, length, n[2], n[3]))
  end
  model:apply_command(Session, command)
  -- Read the notes back: each must sit on the frame the reference uses.
  local tempo_map = Temporal.TempoMap.read()
  local count = 0
  for note in ARDOUR.LuaAPI.note_list(model):iter() do
    count = count + 1
    report("note", tempo_map:sample_at_beats(note:time(), spec.rate), note:note(), note:velocity())
  end
  check(count == #spec.notes, "region holds " .. count .. " notes, expected " .. #spec.notes)
end

local function select_program(insert, program)
  local plugin = insert:plugin(0)
  local chosen = nil
  for _, preset in ipairs(presets_of(plugin)) do
    if tonumber(preset.uri:match(":(%d+)$")) == program then
      chosen = preset
    end
  end
  check(chosen ~= nil, "plug-in lists no program " .. program)
  check(plugin:load_preset(chosen), "program " .. program .. " not loaded")
  report("program_selected", chosen.uri, chosen.label)
end

local function select_preset(insert, label)
  local plugin = insert:plugin(0)
  local chosen = nil
  for preset in plugin:get_info():get_presets(false):iter() do
    if preset.label == label then
      chosen = preset
    end
  end
  check(chosen ~= nil, "plug-in lists no preset " .. label)
  check(plugin:load_preset(chosen), "preset " .. label .. " not loaded")
  report("preset_selected", chosen.uri, chosen.label)
end

local function report_parameters(insert, key)
  for _, p in ipairs(spec.params) do
    local value = ARDOUR.LuaAPI.get_processor_param(insert, p[1])
    report(key, p[1], string.format("%.9g", value))
  end
end

local function save()
  check(Session:save_state("", false, false, false, false, false) == 0, "session not saved")
  report("saved", spec.session_dir)
end

local function create()
  local session = create_session(spec.session_dir, spec.session_name, spec.rate)
  check(session ~= nil, "session not created")
  check(Session:nominal_sample_rate() == spec.rate, "session rate " .. Session:nominal_sample_rate())

  local info = ARDOUR.LuaAPI.new_plugin_info(spec.plugin, ARDOUR.PluginType[spec.plugin_type or "LXVST"])
  check(not info:isnil(), "Ardour does not know plug-in " .. spec.plugin)

  local midi = ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1)
  local stereo = ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2)
  local tracks = {}
  for _, name in ipairs({ "Default", "Changed" }) do
    -- Strict I/O: a plug-in with more outputs than the main pair (the
    -- kit's separate outputs) plays its main pair into the track's two, as
    -- when a user adds it; the others wait for the user's routing.
    local list = Session:new_midi_track(midi, stereo, spec.strict_io or false, info, nil, nil, 1, name,
      ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, false, false)
    check(list:size() == 1, "track " .. name .. " not created")
    tracks[name] = list:front()
  end
  solo_track(tracks.Default, tracks.Changed)
  report_identity(info, instrument_of(tracks.Default))
  write_pattern(tracks.Default)
  write_pattern(tracks.Changed)
  save()
  export(spec.export_name)
end

local function load()
  local session = load_session(spec.session_dir, spec.session_name)
  check(session ~= nil, "session not loaded")
  return find_track("Default"), find_track("Changed")
end

local function change()
  local default, changed = load()
  check(default:active() and not changed:active(), "track activation not restored")
  solo_track(changed, default)
  local insert = instrument_of(changed)
  if spec.program then
    if spec.plugin_type == "VST3" then
      -- Ardour hands a VST3 plug-in the values it restored with the session
      -- in the track's next processed block; the program comes after them.
      ARDOUR.LuaAPI.usleep(200000)
    end
    select_program(insert, spec.program)
    if spec.plugin_type == "VST3" then
      -- Ardour queues the program change for the next processed block, where
      -- it would also meet the edits below: they follow it in time.
      ARDOUR.LuaAPI.usleep(200000)
    end
  end
  if spec.preset_label then
    select_preset(insert, spec.preset_label)
  end
  for _, p in ipairs(spec.params) do
    check(ARDOUR.LuaAPI.set_processor_param(insert, p[1], p[2]), "parameter " .. p[1] .. " not set")
  end
  report_parameters(insert, "param_set")
  if spec.plugin_type == "VST3" then
    -- A VST3 plug-in receives the values Ardour sets with its next
    -- processed block, and Ardour saves the plug-in's own state: the engine
    -- runs some periods first, as it does between a user's edit and save.
    ARDOUR.LuaAPI.usleep(500000)
  end
  save()
  export(spec.export_name)
end

local function restore()
  local default, changed = load()
  check(changed:active() and not default:active(), "track activation not restored")
  report_parameters(instrument_of(changed), "param_loaded")
  export(spec.export_name)
end

start_engine()
local modes = { create = create, change = change, restore = restore }
check(modes[spec.mode] ~= nil, "unknown mode " .. tostring(spec.mode))
modes[spec.mode]()
report("done")
out:close()
-- End here, with the session still open (see above).
os.exit(0, false)
