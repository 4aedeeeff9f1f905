#!/usr/bin/env python3
"""Tests one plug-in of the LV2 edition inside headless Ardour 7, the way
daw_test.py tests the VST 2.4 builds:

  1. Ardour finds the plug-in by its URI (LV2_PATH holds a copy of its
     bundle and the system's LV2 folder, for the specifications) and sees
     its name, maker, instrument class, ports and control names, and
     (Brakkum2) its four factory presets.
  2. "create": two MIDI tracks carry the plug-in and play the same drum
     pattern; the "Default" track's export must equal drumrender's render
     of the same notes through the same LV2 bundle, bit for bit.
  3. "change": Ardour loads the session, loads a preset (Brakkum2) and
     changes controls on "Changed", saves and exports: equal to drumrender
     with --preset and --set; the project file holds every changed value
     under its port symbol, as the same 32-bit float.
  4. "restore": a fresh Ardour process loads the saved session and exports
     "Changed" again: equal to the export from before the save.

With --multi the same runs with the bundle's Multi plug-in: Ardour lists its
outputs by name, its main pair exports what drumrender renders through the
stereo plug-in, and a change to its kit setup (a voice's note) made through
Ardour plays as drumrender's --note and survives the save.
"""

import os
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

import daw_test
from daw_test import RATE, BLOCK, SESSION, VENDOR, check, compare_audio, float32

BASE = "https://grumvald.example/plugins/"


def symbols(slots, voices):
    return [f"v{v + 1}_{s}" for v in range(voices) for s in slots]


TROMMEX_SLOTS = ["pitch", "mod_amt", "mod_rate", "tone_release", "tone_vol", "filter", "cut", "res",
                 "noise_release", "noise_vol", "pan", "crush", "vol", "note"]
TROMMEX_CAPTIONS = ["Pitch", "Mod Amt", "Mod Rte", "Tone Release", "Tone Vol", "Filter", "Cut", "Res",
                    "Noise Release", "Noise Vol", "Pan", "Crush", "Vol", "Note"]
BRAKKUM2_SLOTS = ["pitch", "mod_depth", "mod_rate", "tone_decay", "tone_volume", "noise_decay", "noise_volume",
                  "filter", "cut", "res", "crush", "reverb", "pan", "volume"]
BRAKKUM2_CAPTIONS = ["Pitch", "Mod Depth", "Mod Rate", "Tone Decay", "Tone Volume", "Noise Decay", "Noise Volume",
                     "Lo / Hi Pass", "Cut", "Res", "Crush", "Reverb", "Pan", "Volume"]


def names(captions, voices):
    return [f"Voice {v + 1} {c}" for v in range(voices) for c in captions]


def setup_ports(voices, fixed_notes, reverb, multi):
    """The kit setup's control ports after the parameters', as (symbol,
    name): the channel, each voice's choke group and (fixed notes) note, and
    in the Multi plug-in each voice's output and the reverb's."""
    ports = [("midi_channel", "MIDI Channel")]
    ports += [(f"v{v + 1}_choke", f"Voice {v + 1} Choke") for v in range(voices)]
    if fixed_notes:
        ports += [(f"v{v + 1}_midi_note", f"Voice {v + 1} MIDI Note") for v in range(voices)]
    if multi:
        ports += [(f"v{v + 1}_output", f"Voice {v + 1} Output") for v in range(voices)]
        if reverb:
            ports.append(("return_output", "Reverb Output"))
    return ports


def output_names(voices, reverb, multi):
    """The audio outputs: the main pair, then (Multi) each voice's and the
    reverb's."""
    pairs = [f"Voice {v + 1}" for v in range(voices)] + (["Reverb"] if reverb else []) if multi else []
    return ["Left", "Right"] + [f"{pair} {side}" for pair in pairs for side in ("Left", "Right")]


# The LV2 plug-ins, their notes (as in the VST 2.4 test) and the changes made
# through Ardour; a control index is the VST 2.4 parameter index.
PLUGINS = {
    "Trommex": {
        "name": "Trommex", "uri": BASE + "trommex", "params": 112,
        "symbols": symbols(TROMMEX_SLOTS, 8), "param_names": names(TROMMEX_CAPTIONS, 8),
        "notes": daw_test.PLUGINS["Trommex"]["notes"], "preset": None,
        "changes": [(0, 0.123456789), (19, 0.2), (24, 0.9), (111, 0.5)],
    },
    "TrommexFixed": {
        "name": "TrommexFixed", "uri": BASE + "trommex-fixed", "params": 104,
        "symbols": symbols(TROMMEX_SLOTS[:13], 8), "param_names": names(TROMMEX_CAPTIONS[:13], 8),
        "notes": daw_test.PLUGINS["TrommexFixed"]["notes"], "preset": None,
        "changes": [(0, 0.123456789), (18, 0.3), (63, 0.7), (103, 0.25)],
    },
    "Brakkum2": {
        "name": "Brakkum2", "uri": BASE + "brakkum2", "params": 84,
        "symbols": symbols(BRAKKUM2_SLOTS, 6), "param_names": names(BRAKKUM2_CAPTIONS, 6),
        "notes": daw_test.PLUGINS["Brakkum2"]["notes"], "preset": ("Goa", BASE + "brakkum2/presets/goa"),
        "presets": ["DEFAULT", "Deep", "Goa", "Soft"],
        "changes": [(0, 0.123456789), (7, 1.0), (25, 0.8), (68, 0.1)],
    },
}
SETUP = {"Trommex": (8, False, False), "TrommexFixed": (8, True, False), "Brakkum2": (6, True, True)}
# The Multi plug-in's change to the kit setup made through Ardour: voice 1
# answers note 35 instead of 36, so the pattern's kicks no longer sound.
MULTI_SETUP_CHANGE = ("v1_midi_note", 35.0, ["--note", "1=35"])


class Lv2DawTest(daw_test.DawTest):
    def __init__(self, args):
        self.args = args
        self.bundle = os.path.abspath(args.bundle).rstrip("/")
        self.kind = os.path.splitext(os.path.basename(self.bundle))[0]
        check(self.kind in PLUGINS, f"no LV2 DAW test data for {self.kind}")
        # The base class copies this file into its VST folder; it is taken
        # out again, so Ardour sees no VST 2.4 plug-in at all.
        self.plugin_path = os.path.join(self.bundle, self.kind + ".so")
        self.expect = dict(PLUGINS[self.kind])
        self.expect["program"] = None
        # The Multi plug-in: its own URI and name, an output per voice, the
        # same parameters, and a change to the kit setup among the changes.
        self.multi = args.multi
        voices, fixed_notes, reverb = SETUP[self.kind]
        setup = setup_ports(voices, fixed_notes, reverb, self.multi)
        self.expect["symbols"] = self.expect["symbols"] + [symbol for symbol, _ in setup]
        self.expect["control_names"] = self.expect["param_names"] + [name for _, name in setup]
        self.expect["outputs"] = output_names(voices, reverb, self.multi)
        if self.multi:
            self.expect["name"] += " Multi"
            self.expect["uri"] += "/multi"
            symbol, value, _ = MULTI_SETUP_CHANGE
            self.expect["changes"] = self.expect["changes"] + [(self.expect["symbols"].index(symbol), value)]
        self.work = os.path.abspath(args.work)
        self.session_dir = os.path.join(self.work, "session")
        self.export_dir = os.path.join(self.work, "export")
        self.reference_dir = os.path.join(self.work, "reference")

    def prepare(self):
        super().prepare()
        # Ardour sees this bundle only among ours (both Trommex builds would
        # do no harm here, but one plug-in per run keeps the test plain).
        lv2 = os.path.join(self.work, "lv2")
        self.bundle_copy = os.path.join(lv2, os.path.basename(self.bundle))
        shutil.copytree(self.bundle, self.bundle_copy)
        self.env["LV2_PATH"] = lv2 + ":/usr/lib/lv2"
        self.env["LXVST_PATH"] = os.path.join(self.work, "vst")
        os.remove(self.vst_copy)

    def extra_spec(self):
        preset = self.expect["preset"]
        return {"plugin": self.expect["uri"], "plugin_type": "LV2", "preset_label": preset[0] if preset else None,
                "strict_io": True}

    def check_identity(self, findings):
        values = {}
        for f in findings:
            values.setdefault(f[0], []).append(f[1:])
        expect = self.expect
        wanted = {
            "info_name": [expect["name"]], "info_unique_id": [expect["uri"]], "info_creator": [VENDOR],
            "info_category": ["Instrument Plugin"], "info_instrument": ["1"], "info_inputs": ["0", "1"],
            "info_outputs": [str(len(expect["outputs"])), "0"], "plugin_name": [expect["name"]],
            "plugin_unique_id": [expect["uri"]],
            "plugin_maker": [VENDOR], "insert_instrument": ["1"], "insert_outputs": ["2"],
        }
        wrong = {k: (values.get(k, [None])[0], v) for k, v in wanted.items() if values.get(k, [None])[0] != v}
        check(not wrong, f"Ardour saw (found, expected): {wrong}")
        names = [name for _, name in values.get("parameter", [])]
        check(names == expect["control_names"], f"control names in Ardour: {names}")
        outputs = [name for _, name in values.get("output", [])]
        check(outputs == expect["outputs"], f"outputs in Ardour: {outputs}")
        presets = sorted(label for _, label in values.get("program", []))
        check(presets == expect.get("presets", []), f"presets in Ardour: {presets}")
        self.log(f"Ardour loaded {expect['uri']}: {expect['name']}, instrument, {len(names)} controls, "
                 f"{len(outputs)} outputs, {len(presets)} preset(s)")
        notes = [(int(f[1]), int(f[2]), int(f[3])) for f in findings if f[0] == "note"]
        check(notes == sorted(expect["notes"]) * 2, f"notes in Ardour's regions: {notes}")

    def render_reference(self, name, settings):
        midi = os.path.join(self.reference_dir, "pattern.mid")
        if not os.path.exists(midi):
            daw_test.write_midi_file(midi, self.expect["notes"])
        out = os.path.join(self.reference_dir, f"{name}.wav")
        command = [self.args.drumrender, "--plugin", self.bundle_copy, "--midi", midi, "--out", out,
                   "--rate", str(RATE), "--block", str(BLOCK), "--tail", "0", "--bits", "32f"] + settings
        env = dict(self.env)
        result = subprocess.run(command, capture_output=True, text=True, timeout=120, env=env)
        check(result.returncode == 0, f"drumrender failed: {result.stderr}")
        return out

    def check_port_values(self):
        """The project file holds each changed control under its symbol."""
        root = ElementTree.parse(os.path.join(self.session_dir, SESSION + ".ardour")).getroot()
        stored = None
        for route in root.iter("Route"):
            if route.get("name") != "Changed":
                continue
            for processor in route.iter("Processor"):
                if processor.get("type") == "lv2":
                    stored = {port.get("symbol"): port.get("value") for port in processor.iter("Port")}
        check(stored is not None, "no LV2 plug-in stored on track Changed")
        for index, value in self.expect["changes"]:
            symbol = self.expect["symbols"][index]
            check(symbol in stored, f"the project file holds no value for {symbol}")
            check(float32(float(stored[symbol])) == float32(value),
                  f"{symbol}: the project file holds {stored[symbol]}, not {float32(value)!r}")
        self.log(f"project file holds the changed values by symbol ({len(stored)} ports)")

    def run(self):
        self.prepare()
        settings = []
        if self.expect["preset"]:
            settings += ["--preset", self.expect["preset"][1]]
        for index, value in self.expect["changes"]:
            if self.expect["symbols"][index] == MULTI_SETUP_CHANGE[0]:
                settings += MULTI_SETUP_CHANGE[2]
            else:
                settings += ["--set", f"{self.expect['symbols'][index]}={value!r}"]
        # The references are drumrender's renders of the stereo plug-in: the
        # Multi plug-in's main pair must be the same.
        default_wav = self.render_reference("default", [])
        changed_wav = self.render_reference("changed", settings)
        exports = {name: os.path.join(self.export_dir, name + ".wav") for name in ("default", "changed", "restored")}

        self.create_and_check_defaults(exports, default_wav)

        findings = self.run_ardour("change", "changed", source="session-created", keep="session-saved")
        self.check_parameters(findings, "param_set")
        compare_audio("changed controls", exports["changed"], changed_wav)
        check(daw_test.float_samples(exports["changed"]) != daw_test.float_samples(exports["default"]),
              "the changes made no difference to the sound")
        self.log("export after the changes made through Ardour = drumrender with the same preset and values")
        self.check_port_values()

        findings = self.run_ardour("restore", "restored", source="session-saved")
        self.check_parameters(findings, "param_loaded")
        compare_audio("restored session", exports["restored"], exports["changed"])
        self.log("fresh Ardour process: the restored plug-in exports as before the save")


if __name__ == "__main__":
    sys.exit(daw_test.main(Lv2DawTest, ("--bundle", "the plug-in's LV2 bundle folder"), "unused (VST 2.4 only)", __doc__,
                           ("--multi", "the bundle's Multi plug-in (an output per voice)")))
