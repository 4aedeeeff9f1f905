#!/usr/bin/env python3
"""Tests one plug-in of the VST3 edition inside headless Ardour 7, the way
daw_test.py tests the VST 2.4 builds, and holds it to the VST 2.4 build:

  1. Ardour's own VST3 scanner (ardour-vst3-scanner) indexes the bundle; its
     cache shows the class ID, name, vendor, "Instrument|Drum", no audio
     inputs, two outputs and one MIDI input.
  2. "create": two MIDI tracks carry the VST3 plug-in and play the same drum
     pattern; the "Default" track's export must equal drumrender's render of
     the same notes through the VST 2.4 build, bit for bit (daw_test.py holds
     that render to the VST 2.4 build's own export in the same Ardour).
  3. "change": Ardour loads the session, chooses Brakkum2's program "Goa"
     from its program list (Ardour sets the program-change parameter, which
     it keeps out of its own parameter list), changes parameters on
     "Changed" (Brakkum2's filter switch among them), saves and exports:
     equal to the VST 2.4 build rendered with the same program and values.
     Brakkum2's four programs must be listed by name, and the saved state
     must hold the VST 2.4 build's chunk (then the kit setup's record) and
     the program. Ardour lists the main output and the voices' and the
     reverb's auxiliary outputs.
  4. "restore": a fresh Ardour process loads the saved session and exports
     "Changed" again: equal to the export from before the save; and once
     more from a copy of the project file without Ardour's own record of the
     parameter values, so that only the plug-in's saved state (the VST 2.4
     chunk) can bring the values back.
"""

import base64
import os
import shutil
import struct
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "daw"))

import daw_test  # noqa: E402
from daw_test import VENDOR, SESSION, check, compare_audio, float_samples  # noqa: E402

# Class IDs: fixed forever.
CLASS_IDS = {
    "Trommex": "679005524122B5A7EF75076F1E6FEF81",
    "TrommexFixed": "DC3C601555F436B7C614E3F3B6FEB82D",
    "Brakkum2": "66C8DF0BFB112C8FF55ED83D1096A018",
}


def names(captions, voices):
    return [f"Voice {v + 1} {c}" for v in range(voices) for c in captions]


TROMMEX_CAPTIONS = ["Pitch", "Mod Amt", "Mod Rte", "Tone Release", "Tone Vol", "Filter", "Cut", "Res",
                    "Noise Release", "Noise Vol", "Pan", "Crush", "Vol", "Note"]
BRAKKUM2_CAPTIONS = ["Pitch", "Mod Depth", "Mod Rate", "Tone Decay", "Tone Volume", "Noise Decay", "Noise Volume",
                     "Lo / Hi Pass", "Cut", "Res", "Crush", "Reverb", "Pan", "Volume"]
# The output buses: the main one, then one per voice and the reverb's.
OUTPUT_PAIRS = {
    "Trommex": ["Stereo Out"] + [f"Voice {v + 1}" for v in range(8)],
    "TrommexFixed": ["Stereo Out"] + [f"Voice {v + 1}" for v in range(8)],
    "Brakkum2": ["Stereo Out"] + [f"Voice {v + 1}" for v in range(6)] + ["Reverb"],
}
# The kit setup's record after the chunk in the component's state: 12 bytes
# and 3 a voice.
RECORD_BYTES = {"Trommex": 12 + 3 * 8, "TrommexFixed": 12 + 3 * 8, "Brakkum2": 12 + 3 * 6}

PARAM_NAMES = {
    "Trommex": names(TROMMEX_CAPTIONS, 8),
    "TrommexFixed": names(TROMMEX_CAPTIONS[:13], 8),
    "Brakkum2": names(BRAKKUM2_CAPTIONS, 6),
}


class Vst3DawTest(daw_test.DawTest):
    def __init__(self, args):
        super().__init__(args)
        self.bundle = os.path.abspath(args.bundle).rstrip("/")
        check(os.path.basename(self.bundle) == self.kind + ".vst3",
              f"{self.bundle} is not the VST3 bundle of {self.kind}")

    def host_value(self, index, value):
        """Ardour sets and shows a VST3 parameter in its plain units: a
        filter choice's is the choice's number in its list (Trommex's outputs
        stored at 0, 0.1, 0.2, 0.3; Brakkum2's at 0 and 1); other values are
        themselves."""
        slots = len(PARAM_NAMES[self.kind]) // (6 if self.kind == "Brakkum2" else 8)
        if self.kind == "Brakkum2":
            return float(int(value)) if index % slots == 7 else value
        return float(round(value * 10)) if index % slots == 5 else value

    def prepare(self):
        super().prepare()
        # Ardour sees the VST3 bundle only: the VST 2.4 copy goes again (it
        # stays the reference through drumrender).
        os.remove(self.vst_copy)
        folder = os.path.join(self.work, "vst3")
        self.bundle_copy = os.path.join(folder, os.path.basename(self.bundle))
        shutil.copytree(self.bundle, self.bundle_copy)
        # Ardour trusts a scan cache only when it is newer than the bundle.
        past = time.time() - 60
        for root, dirs, files in os.walk(self.bundle_copy):
            for entry in dirs + files:
                os.utime(os.path.join(root, entry), (past, past))
        os.utime(self.bundle_copy, (past, past))
        self.env["VST3_PATH"] = folder

    def scan(self):
        env = dict(self.env)
        env["LD_LIBRARY_PATH"] = os.path.dirname(self.args.scanner)
        result = subprocess.run([self.args.scanner, "-q", self.bundle_copy], env=env, capture_output=True,
                                text=True, timeout=60)
        check(result.returncode == 0, f"VST3 scanner failed ({result.returncode}):\n{result.stdout}{result.stderr}")
        cache_dir = os.path.join(self.work, "cache", "ardour7", "vst")
        caches = [f for f in os.listdir(cache_dir) if f.endswith(".v3i")] if os.path.isdir(cache_dir) else []
        check(len(caches) == 1, f"expected one VST3 scan cache file, found {caches}")
        infos = ElementTree.parse(os.path.join(cache_dir, caches[0])).getroot().findall("VST3Info")
        check(len(infos) == 1, f"the scanner found {len(infos)} classes in the bundle")
        info = infos[0].attrib
        expected = {
            "uid": CLASS_IDS[self.kind], "name": self.kind, "vendor": VENDOR, "category": "Instrument|Drum",
            "n_inputs": "0", "n_outputs": "2", "n_aux_inputs": "0",
            "n_aux_outputs": str(2 * len(OUTPUT_PAIRS[self.kind][1:])), "n_midi_inputs": "1",
            "n_midi_outputs": "0",
        }
        wrong = {k: (info.get(k), v) for k, v in expected.items() if info.get(k) != v}
        check(not wrong, f"VST3 scanner saw (found, expected): {wrong}")
        self.log(f"scanned: {info['name']} class {info['uid']} by {info['vendor']}, {info['category']}")

    def extra_spec(self):
        return {"plugin": self.kind, "plugin_type": "VST3", "strict_io": True}

    def check_identity(self, findings):
        values = {}
        for f in findings:
            values.setdefault(f[0], []).append(f[1:])
        expect = self.expect
        uid = CLASS_IDS[self.kind]
        wanted = {
            "info_name": [self.kind], "info_unique_id": [uid], "info_creator": [VENDOR],
            "info_instrument": ["1"], "info_inputs": ["0", "1"],
            "info_outputs": [str(2 * len(OUTPUT_PAIRS[self.kind])), "0"],
            "plugin_name": [self.kind], "plugin_unique_id": [uid], "plugin_maker": [VENDOR],
            "insert_instrument": ["1"], "insert_outputs": ["2"],
        }
        wrong = {k: (values.get(k, [None])[0], v) for k, v in wanted.items() if values.get(k, [None])[0] != v}
        check(not wrong, f"Ardour saw (found, expected): {wrong}")
        outputs = [name for _, name in values.get("output", [])]
        # Ardour names a bus's channels by the bus: "Voice 3 1", "Voice 3 2".
        check(outputs == [f"{pair} {c}" for pair in OUTPUT_PAIRS[self.kind] for c in (1, 2)],
              f"outputs in Ardour: {outputs}")
        self.log(f"Ardour shows {len(outputs)} outputs: {', '.join(outputs)}")
        names = [name for _, name in values.get("parameter", [])]
        check(names[:expect["params"]] == PARAM_NAMES[self.kind], f"parameter names in Ardour: {names}")
        programs = [label for _, label in values.get("program", [])]
        if "program_names" in expect:
            check(programs == expect["program_names"], f"programs in Ardour: {values.get('program', [])}")
        self.log(f"Ardour loaded {self.kind} (class {uid}), instrument, {len(names)} parameters, "
                 f"programs {programs}")
        notes = [(int(f[1]), int(f[2]), int(f[3])) for f in findings if f[0] == "note"]
        check(notes == sorted(expect["notes"]) * 2, f"notes in Ardour's regions: {notes}")

    def strip_vst3_values(self, source, target):
        """A copy of a saved session whose plug-in on "Changed" keeps only
        its saved state: Ardour's own per-parameter values are removed."""
        shutil.rmtree(os.path.join(self.work, target), ignore_errors=True)
        shutil.copytree(os.path.join(self.work, source), os.path.join(self.work, target))
        path = os.path.join(self.work, target, SESSION + ".ardour")
        tree = ElementTree.parse(path)
        removed = 0
        for route in tree.getroot().iter("Route"):
            if route.get("name") != "Changed":
                continue
            for processor in route.iter("Processor"):
                if processor.get("type") == "vst3":
                    for child in processor.findall("Controllable"):
                        processor.remove(child)
                        removed += 1
        check(removed >= self.expect["params"], f"removed {removed} parameter values from the project file")
        tree.write(path, encoding="UTF-8", xml_declaration=True)

    def check_states(self, expected):
        """The plug-in's state Ardour stored for each track: the component
        part is the VST 2.4 build's chunk, byte for byte, the controller part
        the program (Brakkum2 only)."""
        root = ElementTree.parse(os.path.join(self.session_dir, SESSION + ".ardour")).getroot()
        states = {}
        for route in root.iter("Route"):
            for processor in route.iter("Processor"):
                node = processor.find("vst3/chunk") if processor.get("type") == "vst3" else None
                if node is not None:
                    states[route.get("name")] = base64.b64decode(node.text)
        check(set(states) == set(expected), f"plug-in states found on tracks {sorted(states)}")
        for track, (chunk, program) in expected.items():
            state = states[track]
            # 'VST3', version, class ID (32 characters), offset of the list.
            check(state[:4] == b"VST3" and len(state) >= 48, f"track {track}: no VST3 state")
            at = struct.unpack_from("<q", state, 40)[0]
            check(state[at:at + 4] == b"List", f"track {track}: state without its list of parts")
            count = struct.unpack_from("<i", state, at + 4)[0]
            parts = {}
            for i in range(count):
                entry = at + 8 + 20 * i
                offset, size = struct.unpack_from("<qq", state, entry + 4)
                parts[state[entry:entry + 4]] = state[offset:offset + size]
            component = parts.get(b"Comp", b"")
            check(component[:len(chunk)] == chunk and len(component) == len(chunk) + RECORD_BYTES[self.kind]
                  and component[len(chunk):len(chunk) + 4] == b"KSET",
                  f"track {track}: the stored component state is not the VST 2.4 build's chunk and the kit "
                  f"setup ({len(component)} bytes against {len(chunk)} + {RECORD_BYTES[self.kind]})")
            if program is not None:
                check(parts.get(b"Cont") == struct.pack("<i", program),
                      f"track {track}: stored controller state {parts.get(b'Cont')}, expected program {program}")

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
                   for name in ("default", "changed", "restored", "restored-state")}

        self.create_and_check_defaults(exports, default_wav)

        findings = self.run_ardour("change", "changed", source="session-created", keep="session-saved")
        self.check_parameters(findings, "param_set")
        compare_audio("changed parameters", exports["changed"], changed_wav)
        check(float_samples(exports["changed"]) != float_samples(exports["default"]),
              "the changes made no difference to the sound")
        program = self.expect["program"]
        self.log("export after changes made through Ardour = the VST 2.4 build with the same "
                 + (f"program ({program}) and values" if program is not None else "values"))
        self.check_states({"Default": (default_chunk, 0 if program is not None else None),
                           "Changed": (changed_chunk, program)})
        self.log("project file holds the VST 2.4 build's chunks byte for byte"
                 + (f" and the program ({program})" if program is not None else ""))

        findings = self.run_ardour("restore", "restored", source="session-saved")
        self.check_parameters(findings, "param_loaded")
        compare_audio("restored session", exports["restored"], exports["changed"])
        self.log("fresh Ardour process: the restored plug-in exports as before the save")

        self.strip_vst3_values("session-saved", "session-state-only")
        findings = self.run_ardour("restore", "restored-state", source="session-state-only")
        self.check_parameters(findings, "param_loaded")
        compare_audio("restored from the plug-in's state alone", exports["restored-state"], exports["changed"])
        self.log("restored from the plug-in's state alone: the same export again")


if __name__ == "__main__":
    import argparse

    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--plugin", required=True, help="the VST 2.4 build of the same plug-in (.so), the reference")
    parser.add_argument("--bundle", required=True, help="the plug-in's VST3 bundle")
    parser.add_argument("--drumrender", required=True, help="the drumrender tool")
    parser.add_argument("--work", required=True, help="scratch folder, emptied first")
    parser.add_argument("--ardour-lua", default="ardour7-lua", help="Ardour's headless Lua session runner")
    parser.add_argument("--scanner", default="/usr/lib/ardour7/ardour-vst3-scanner", help="Ardour's VST3 scanner")
    args = parser.parse_args()
    try:
        Vst3DawTest(args).run()
    except (daw_test.TestFailure, subprocess.TimeoutExpired, OSError) as failure:
        print(f"FAILED: {failure}", flush=True)
        sys.exit(1)
    print("passed", flush=True)
