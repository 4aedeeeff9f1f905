#!/usr/bin/env python3
"""Tests one plug-in inside a real DAW: headless Ardour 7.

Steps, for the plug-in given with --plugin:
  1. Ardour's VST scanner indexes the plug-in; its cache must show our
     identity (name, unique ID, vendor, instrument, 0 inputs, 2 outputs).
  2. "create" (daw_session.lua in ardour7-lua): a 44.1 kHz session with two
     MIDI tracks, "Default" and "Changed", that carry the plug-in and play
     the same drum pattern; Ardour's view of the plug-in is checked, the
     session saved and the "Default" track exported.
  3. "change": Ardour loads the session, changes parameters (and the
     program) of the plug-in on "Changed", saves, and exports that track.
  4. Both exports must equal drumrender's renders of the same notes through
     the same plug-in with the same settings, sample for sample (32-bit
     float WAV, so bit for bit), and the chunks in Ardour's project file must
     equal the plug-in's own, byte for byte.
  5. "restore": a fresh Ardour process loads the saved session and exports
     "Changed" again: it must equal the export from before the save.
  6. The same from a copy of the project file without Ardour's own record of
     the plug-in's parameter values (its Controllable entries), which Ardour
     would otherwise apply after the chunk: now only the chunk can bring the
     state back, so this proves the chunk went through the project file and
     into the plug-in again.

Everything Ardour writes (configuration, caches, session) stays inside the
--work folder, which is emptied first.
"""

import argparse
import base64
import os
import shutil
import struct
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
RATE = 44100
BLOCK = 1024
# Notes sit on multiples of 735 frames (1/60 s): at Ardour's default tempo
# (120 bpm) that is 64 ticks of its 1920-tick beat, so every note lands on
# an exact frame in Ardour and in the MIDI file alike.
GRID = 735
STEP = 5 * GRID
# Ardour runs whole engine periods and cuts the export to its range, so the
# range is a whole number of periods: a plug-in whose voices share one noise
# generator sounds different in a shorter last block.
FRAMES = 108 * BLOCK  # 2.5 s: the pattern and most of its decay
EXPORT_PRESET = "a3f0c2d4-7e61-4b59-8c1a-2f9e5d4b7a60"
VENDOR = "Grumvald Global Entertainment"
SESSION = "daw"
ARDOUR_ATTEMPTS = 5


def pattern(notes):
    """A one-bar pattern: (frame, note, velocity) on a 16-step grid, plus two
    hits 735 frames apart that fall into the same 1024-frame block, so the
    voice must start once, at the second."""
    kick, snare, hat, open_hat, low, mid, high, silent = notes
    hits = [
        (0, kick, 127), (2, hat, 70), (3, silent, 100), (4, snare, 110), (5, low, 90),
        (6, hat, 50), (7, open_hat, 80), (8, kick, 100), (9, mid, 96), (10, hat, 90),
        (11, high, 64), (12, snare, 1), (13, low, 120), (14, hat, 60), (15, open_hat, 127),
    ]
    events = [(step * STEP, note, velocity) for step, note, velocity in hits]
    events += [(7 * GRID, kick, 40), (8 * GRID, kick, 85)]  # frames 5145 and 5880: block 5
    return sorted(events)


TROMMEX_SLOTS = ["Pitch", "Mod Amt", "Mod Rte", "Release", "Vol", "Filter", "Cut", "Res",
                 "Release", "Vol", "Pan", "Crush", "Vol", "Note"]

# What each plug-in must look like to Ardour, the notes it plays and the
# changes made through Ardour. Parameter 0 gets a value with nine digits, so
# a value passing through text on its way into the project file would show.
PLUGINS = {
    "Trommex": {
        "name": "BRAKKUM", "unique_id": 0x0053696E, "params": 112, "programs": 1,
        "param_names": [TROMMEX_SLOTS[i % 14] for i in range(112)],
        # Note 50 answers no voice until voice 8's Note is set to 0.5.
        "notes": pattern([36, 39, 42, 46, 40, 45, 44, 50]),
        "program": None,
        "changes": [(0, 0.123456789), (19, 0.2), (24, 0.9), (111, 0.5)],
    },
    "TrommexFixed": {
        "name": "BRAKKUM", "unique_id": 0x0053696E, "params": 104, "programs": 1,
        "param_names": [TROMMEX_SLOTS[i % 13] for i in range(104)],
        "notes": pattern([36, 38, 40, 41, 43, 45, 48, 37]),
        "program": None,
        "changes": [(0, 0.123456789), (18, 0.3), (63, 0.7), (103, 0.25)],
    },
    "Brakkum2": {
        "name": "Brakkum2", "unique_id": 0x4756424B, "params": 84, "programs": 4,
        "param_names": ["LVL1"] * 84,
        "program_names": ["Soft", "Deep", "Goa", "DEFAULT"],
        "notes": pattern([36, 38, 40, 41, 43, 45, 45, 42]),
        "program": 2,
        "changes": [(0, 0.123456789), (7, 1.0), (25, 0.8), (68, 0.1)],
    },
}


class TestFailure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise TestFailure(message)


def float32(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


# --- Files -------------------------------------------------------------------

def write_midi_file(path, notes):
    """Type-0 Standard MIDI File with 22050 ticks per quarter note at 120 bpm:
    one tick is one frame at 44.1 kHz. Notes last two grid steps; the end of
    the track is the export's last frame, so drumrender renders exactly the
    exported length with --tail 0."""
    events = []
    for frame, note, velocity in notes:
        events.append((frame, 1, bytes([0x90, note, velocity])))
        events.append((frame + 2 * GRID, 0, bytes([0x80, note, 0])))
    events.sort(key=lambda e: (e[0], e[1]))

    def varlen(value):
        out = [value & 0x7F]
        value >>= 7
        while value:
            out.append(0x80 | (value & 0x7F))
            value >>= 7
        return bytes(reversed(out))

    track = bytearray(varlen(0) + b"\xff\x51\x03" + (500000).to_bytes(3, "big"))
    now = 0
    for frame, _, message in events:
        track += varlen(frame - now) + message
        now = frame
    track += varlen(FRAMES - now) + b"\xff\x2f\x00"
    header = b"MThd" + struct.pack(">IHHH", 6, 0, 1, 22050)
    with open(path, "wb") as f:
        f.write(header + b"MTrk" + struct.pack(">I", len(track)) + track)


def read_wav(path):
    """(format tag, channels, rate, bits, data bytes) of a WAV file."""
    with open(path, "rb") as f:
        data = f.read()
    check(data[:4] == b"RIFF" and data[8:12] == b"WAVE", f"{path}: not a WAV file")
    fmt = None
    samples = None
    pos = 12
    while pos + 8 <= len(data):
        chunk_id = data[pos:pos + 4]
        size = struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if chunk_id == b"fmt ":
            tag, channels, rate, _, _, bits = struct.unpack("<HHIIHH", body[:16])
            if tag == 0xFFFE:
                tag = struct.unpack("<H", body[24:26])[0]
            fmt = (tag, channels, rate, bits)
        elif chunk_id == b"data":
            samples = body
        pos += 8 + size + (size & 1)
    check(fmt is not None and samples is not None, f"{path}: no fmt or data chunk")
    return fmt + (samples,)


def float_samples(path):
    """The samples of a 32-bit float stereo WAV at 44.1 kHz, as raw bytes."""
    tag, channels, rate, bits, samples = read_wav(path)
    check((tag, channels, rate, bits) == (3, 2, RATE, 32),
          f"{path}: expected 32-bit float stereo at {RATE} Hz, got format {tag}, "
          f"{channels} channels, {rate} Hz, {bits} bits")
    return samples


def compare_audio(label, actual_path, expected_path):
    """Fails unless both files hold the same samples bit for bit."""
    actual = float_samples(actual_path)
    expected = float_samples(expected_path)
    if actual == expected:
        return
    a = struct.unpack(f"<{len(actual) // 4}f", actual)
    e = struct.unpack(f"<{len(expected) // 4}f", expected)
    message = [f"{label}: {os.path.basename(actual_path)} differs from {os.path.basename(expected_path)}"]
    if len(a) != len(e):
        message.append(f"  lengths: {len(a) // 2} and {len(e) // 2} frames")
    differing = [i for i in range(min(len(a), len(e))) if struct.pack("<f", a[i]) != struct.pack("<f", e[i])]
    if differing:
        first = differing[0]
        worst = max(abs(a[i] - e[i]) for i in differing)
        message.append(f"  {len(differing)} samples differ; first at frame {first // 2} channel {first % 2}: "
                       f"{a[first]!r} against {e[first]!r}; largest difference {worst:.3g}")
    raise TestFailure("\n".join(message))


def peak(path):
    samples = float_samples(path)
    values = struct.unpack(f"<{len(samples) // 4}f", samples)
    return max(abs(v) for v in values)


def lua_value(value):
    if value is None:
        return "nil"
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, (int, float)):
        return repr(value)
    if isinstance(value, str):
        return '"' + value.replace("\\", "\\\\").replace('"', '\\"') + '"'
    if isinstance(value, (list, tuple)):
        return "{ " + ", ".join(lua_value(v) for v in value) + " }"
    raise TypeError(value)


# --- The test ------------------------------------------------------------------

class DawTest:
    def __init__(self, args):
        self.args = args
        self.plugin_path = os.path.abspath(args.plugin)
        self.kind = os.path.splitext(os.path.basename(self.plugin_path))[0]
        check(self.kind in PLUGINS, f"no DAW test data for {self.kind}")
        self.expect = PLUGINS[self.kind]
        self.work = os.path.abspath(args.work)
        self.session_dir = os.path.join(self.work, "session")
        self.export_dir = os.path.join(self.work, "export")
        self.reference_dir = os.path.join(self.work, "reference")

    def log(self, text):
        print(f"[{self.kind}] {text}", flush=True)

    # Ardour sees one plug-in only, copied into a folder of its own: both
    # Trommex builds share name and unique ID, so a host cannot tell them
    # apart when both are on its path.
    def prepare(self):
        shutil.rmtree(self.work, ignore_errors=True)
        home = os.path.join(self.work, "home")
        for folder in ("home", "cache", "config", "data", "tmp", "vst", "export", "reference"):
            os.makedirs(os.path.join(self.work, folder))
        self.vst_copy = os.path.join(self.work, "vst", os.path.basename(self.plugin_path))
        shutil.copyfile(self.plugin_path, self.vst_copy)
        # Ardour trusts a scan cache only when it is newer than the library,
        # to the second: date the copy back so the scan that follows counts.
        past = time.time() - 60
        os.utime(self.vst_copy, (past, past))
        presets = os.path.join(self.work, "config", "ardour7", "export")
        os.makedirs(presets)
        for name in ("float.format", "float.preset"):
            shutil.copyfile(os.path.join(HERE, "export", name), os.path.join(presets, name))
        self.env = dict(os.environ)
        for name in list(self.env):
            if name.startswith(("XDG_", "LXVST_", "VST_", "LADSPA_", "LV2_", "ARDOUR_")):
                del self.env[name]
        self.env.update({
            "HOME": home,
            "XDG_CACHE_HOME": os.path.join(self.work, "cache"),
            "XDG_CONFIG_HOME": os.path.join(self.work, "config"),
            "XDG_DATA_HOME": os.path.join(self.work, "data"),
            "TMPDIR": os.path.join(self.work, "tmp"),
            "LXVST_PATH": os.path.join(self.work, "vst"),
        })

    def scan(self):
        env = dict(self.env)
        env["LD_LIBRARY_PATH"] = os.path.dirname(self.args.scanner)
        result = subprocess.run([self.args.scanner, "-q", self.vst_copy], env=env, capture_output=True,
                                text=True, timeout=60)
        check(result.returncode == 0, f"VST scanner failed ({result.returncode}):\n{result.stdout}{result.stderr}")
        cache_dir = os.path.join(self.work, "cache", "ardour7", "vst")
        caches = [f for f in os.listdir(cache_dir) if f.endswith(".v2i")] if os.path.isdir(cache_dir) else []
        check(len(caches) == 1, f"expected one scan cache file, found {caches}")
        infos = ElementTree.parse(os.path.join(cache_dir, caches[0])).getroot().findall("VST2Info")
        check(len(infos) == 1, f"the scanner found {len(infos)} plug-ins in the library")
        info = infos[0].attrib
        expected = {
            "id": str(self.expect["unique_id"]), "name": self.expect["name"], "creator": VENDOR,
            "category": "Instrument", "n_inputs": "0", "n_outputs": "2", "n_midi_inputs": "1",
            "n_midi_outputs": "0", "is_instrument": "1", "can_process_replace": "1",
        }
        wrong = {k: (info.get(k), v) for k, v in expected.items() if info.get(k) != v}
        check(not wrong, f"scanner saw (found, expected): {wrong}")
        self.log(f"scanned: {info['name']} id {info['id']} by {info['creator']}, instrument")

    def run_ardour(self, mode, export_name, source=None, keep=None):
        """Runs daw_session.lua on a copy of the session saved as `source`
        (or a new one), keeps the result as `keep`; returns the script's
        findings as lists of fields."""
        spec_path = os.path.join(self.work, f"{export_name}.lua")
        results_path = os.path.join(self.work, f"{export_name}.txt")
        spec = {
            "mode": mode, "session_dir": self.session_dir, "session_name": SESSION,
            "plugin": self.expect["name"], "rate": RATE, "block": BLOCK, "frames": FRAMES,
            "export_preset": EXPORT_PRESET, "export_dir": self.export_dir, "export_name": export_name,
            "notes": [[frame, note, velocity, 2 * GRID] for frame, note, velocity in self.expect["notes"]],
            "program": self.expect["program"],
            "params": [[index, self.host_value(index, value)] for index, value in self.expect["changes"]],
            "results": results_path,
        }
        spec.update(self.extra_spec())
        with open(spec_path, "w") as f:
            f.write("return {\n" + "".join(f"  {k} = {lua_value(v)},\n" for k, v in spec.items()) + "}\n")
        # Ardour 7.3 now and then corrupts its own heap around an export
        # (seen with its own synth and with plain audio tracks too); the
        # script keeps to one export per process, which avoids it, and a run
        # that still dies from a signal without reporting a failure of its
        # own is repeated from the same starting point.
        for attempt in range(1, ARDOUR_ATTEMPTS + 1):
            shutil.rmtree(self.session_dir, ignore_errors=True)
            if source:
                shutil.copytree(os.path.join(self.work, source), self.session_dir)
            if os.path.exists(results_path):
                os.remove(results_path)
            result = subprocess.run([self.args.ardour_lua, os.path.join(HERE, "daw_session.lua"), spec_path],
                                    env=self.env, capture_output=True, text=True, timeout=120)
            with open(os.path.join(self.work, f"{export_name}-{attempt}.log"), "w") as f:
                f.write(result.stdout + result.stderr)
            findings = []
            if os.path.exists(results_path):
                with open(results_path) as f:
                    findings = [line.rstrip("\n").split("\t") for line in f]
            errors = [f[1] for f in findings if f[0] == "error"]
            check(not errors, f"Ardour {mode} run: {errors[0] if errors else ''}\n{result.stderr[-2000:]}")
            if result.returncode == 0 and findings and findings[-1] == ["done"]:
                if keep:
                    shutil.rmtree(os.path.join(self.work, keep), ignore_errors=True)
                    shutil.copytree(self.session_dir, os.path.join(self.work, keep))
                return findings
            self.log(f"Ardour {mode} run {attempt} ended with status {result.returncode} "
                     f"after: {findings[-1] if findings else 'nothing'}")
            check(result.returncode < 0 or result.returncode > 128,
                  f"Ardour {mode} run failed:\n{result.stdout[-2000:]}{result.stderr[-2000:]}")
        raise TestFailure(f"Ardour {mode} run crashed {ARDOUR_ATTEMPTS} times")

    def extra_spec(self):
        """More for the session script (the LV2 test's plug-in type and preset)."""
        return {}

    def check_identity(self, findings):
        values = {}
        for f in findings:
            values.setdefault(f[0], []).append(f[1:])
        expect = self.expect
        wanted = {
            "info_name": [expect["name"]], "info_unique_id": [str(expect["unique_id"])],
            "info_creator": [VENDOR], "info_category": ["Instrument"], "info_instrument": ["1"],
            "info_inputs": ["0", "1"], "info_outputs": ["2", "0"], "plugin_name": [expect["name"]],
            "plugin_unique_id": [str(expect["unique_id"])], "plugin_maker": [VENDOR],
            "plugin_parameters": [str(expect["params"])], "insert_instrument": ["1"], "insert_outputs": ["2"],
        }
        wrong = {k: (values.get(k, [None])[0], v) for k, v in wanted.items() if values.get(k, [None])[0] != v}
        check(not wrong, f"Ardour saw (found, expected): {wrong}")
        names = [name for _, name in values.get("parameter", [])]
        check(names == expect["param_names"], f"parameter names in Ardour: {names}")
        programs = values.get("program", [])
        check(len(programs) == expect["programs"], f"Ardour lists programs {programs}")
        if "program_names" in expect:
            # Ardour numbers the names the plug-in gives for each program.
            labels = [f"{i} - {name}" for i, name in enumerate(expect["program_names"])]
            check([label for _, label in programs] == labels, f"program names in Ardour: {programs}")
        self.log(f"Ardour loaded {expect['name']} (id {expect['unique_id']}), instrument, "
                 f"{expect['params']} parameters, {len(programs)} program(s)")

        # Ardour's copy of the pattern, read back from the region: the notes
        # sit on the frames the MIDI file uses, on both tracks.
        notes = [(int(f[1]), int(f[2]), int(f[3])) for f in findings if f[0] == "note"]
        check(notes == sorted(expect["notes"]) * 2, f"notes in Ardour's regions: {notes}")

    def host_value(self, index, value):
        """The value Ardour sets and reports for a change given as the VST
        2.4 build's value (the same in VST 2.4 and LV2)."""
        return value

    def check_parameters(self, findings, key):
        """The values Ardour reports for the changed parameters."""
        got = [(int(f[1]), float(f[2])) for f in findings if f[0] == key]
        want = [(index, float32(self.host_value(index, value))) for index, value in self.expect["changes"]]
        check([g[0] for g in got] == [w[0] for w in want]
              and all(abs(g[1] - w[1]) < 1e-8 for g, w in zip(got, want)),
              f"Ardour's parameter values ({key}): {got}, expected {want}")

    def render_reference(self, name, settings):
        """drumrender of the same notes, 32-bit float, Ardour's block size.
        Also saves the chunk the plug-in gives after the settings."""
        midi = os.path.join(self.reference_dir, "pattern.mid")
        if not os.path.exists(midi):
            write_midi_file(midi, self.expect["notes"])
        out = os.path.join(self.reference_dir, f"{name}.wav")
        chunk = os.path.join(self.reference_dir, f"{name}.chunk")
        command = [self.args.drumrender, "--plugin", self.plugin_path, "--midi", midi, "--out", out,
                   "--rate", str(RATE), "--block", str(BLOCK), "--tail", "0", "--bits", "32f",
                   "--save-chunk", chunk]
        command += settings
        result = subprocess.run(command, capture_output=True, text=True, timeout=120)
        check(result.returncode == 0, f"drumrender failed: {result.stderr}")
        with open(chunk, "rb") as f:
            return out, f.read()

    def check_chunks(self, expected):
        """The chunk and program Ardour stored in the project file for each
        track's plug-in must be the plug-in's own."""
        root = ElementTree.parse(os.path.join(self.session_dir, SESSION + ".ardour")).getroot()
        chunks = {}
        for route in root.iter("Route"):
            for processor in route.iter("Processor"):
                if processor.get("type") != "lxvst":
                    continue
                node = processor.find("lxvst/chunk")
                check(node is not None, f"no chunk stored for the plug-in on track {route.get('name')}")
                chunks[route.get("name")] = (base64.b64decode(node.text), node.get("program"))
        check(set(chunks) == set(expected), f"plug-ins found on tracks {sorted(chunks)}")
        for track, (chunk, program) in expected.items():
            stored, stored_program = chunks[track]
            check(stored == chunk, f"track {track}: Ardour stored a {len(stored)}-byte chunk that is not the "
                                   f"plug-in's own {len(chunk)} bytes")
            check(stored_program == str(program), f"track {track}: Ardour stored program {stored_program}, "
                                                  f"expected {program}")

    def create_and_check_defaults(self, exports, default_wav):
        """A new session with the plug-in as Ardour sees it; its export at
        the defaults must be audible and equal drumrender's render."""
        findings = self.run_ardour("create", "default", keep="session-created")
        self.check_identity(findings)
        check(peak(exports["default"]) > 0.05, "the default export is (nearly) silent")
        compare_audio("defaults", exports["default"], default_wav)
        self.log(f"default export = drumrender render, bit for bit ({FRAMES} frames, peak {peak(default_wav):.3f})")

    def run(self):
        self.prepare()
        self.scan()

        settings = []
        if self.expect["program"] is not None:
            settings += ["--program", str(self.expect["program"])]
        for index, value in self.expect["changes"]:
            settings += ["--set", f"{index}={value!r}"]
        default_wav, default_chunk = self.render_reference("default", [])
        changed_wav, changed_chunk = self.render_reference("changed", settings)
        exports = {name: os.path.join(self.export_dir, name + ".wav")
                   for name in ("default", "changed", "restored", "restored-chunk")}

        self.create_and_check_defaults(exports, default_wav)
        self.check_chunks({"Default": (default_chunk, 0), "Changed": (default_chunk, 0)})

        program = self.expect["program"] or 0
        findings = self.run_ardour("change", "changed", source="session-created", keep="session-saved")
        self.check_parameters(findings, "param_set")
        compare_audio("changed parameters", exports["changed"], changed_wav)
        check(float_samples(exports["changed"]) != float_samples(exports["default"]),
              "the changes made no difference to the sound")
        self.log("export after changes made through Ardour = drumrender render with the same changes")
        self.check_chunks({"Default": (default_chunk, 0), "Changed": (changed_chunk, program)})
        self.log(f"project file holds both chunks byte for byte ({len(changed_chunk)} bytes), program {program}")

        findings = self.run_ardour("restore", "restored", source="session-saved")
        self.check_parameters(findings, "param_loaded")
        compare_audio("restored session", exports["restored"], exports["changed"])
        self.log("fresh Ardour process: the restored plug-in exports as before the save")

        self.strip_parameter_values("session-saved", "session-chunk-only")
        findings = self.run_ardour("restore", "restored-chunk", source="session-chunk-only")
        self.check_parameters(findings, "param_loaded")
        compare_audio("restored from the chunk alone", exports["restored-chunk"], exports["changed"])
        self.log("restored from the chunk alone: the same export again")

    def strip_parameter_values(self, source, target):
        """A copy of a saved session whose plug-in on "Changed" has only its
        chunk: Ardour's own per-parameter values are removed."""
        shutil.rmtree(os.path.join(self.work, target), ignore_errors=True)
        shutil.copytree(os.path.join(self.work, source), os.path.join(self.work, target))
        path = os.path.join(self.work, target, SESSION + ".ardour")
        tree = ElementTree.parse(path)
        removed = 0
        for route in tree.getroot().iter("Route"):
            if route.get("name") != "Changed":
                continue
            for processor in route.iter("Processor"):
                if processor.get("type") == "lxvst":
                    for child in processor.findall("Controllable"):
                        processor.remove(child)
                        removed += 1
        check(removed == self.expect["params"], f"removed {removed} parameter values from the project file")
        tree.write(path, encoding="UTF-8", xml_declaration=True)


def main(test_class=None, plugin_option=("--plugin", "the plug-in library (.so)"),
         scanner_help="Ardour's VST scanner", description=__doc__, flag=None):
    """Runs one DAW test from the command line; the LV2 test passes its own
    class and names its plug-in by bundle."""
    parser = argparse.ArgumentParser(description=description, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument(plugin_option[0], required=True, help=plugin_option[1])
    parser.add_argument("--drumrender", required=True, help="the drumrender tool")
    parser.add_argument("--work", required=True, help="scratch folder, emptied first")
    parser.add_argument("--ardour-lua", default="ardour7-lua", help="Ardour's headless Lua session runner")
    parser.add_argument("--scanner", default="/usr/lib/ardour7/ardour-vst-scanner", help=scanner_help)
    if flag:
        parser.add_argument(flag[0], action="store_true", help=flag[1])
    args = parser.parse_args()
    try:
        (test_class or DawTest)(args).run()
    except (TestFailure, subprocess.TimeoutExpired, OSError) as failure:
        print(f"FAILED: {failure}", flush=True)
        return 1
    print("passed", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
