#!/usr/bin/env python3
"""Runs lv2info for one LV2 plug-in and holds what it reads against a
committed table: name, class, features, presets, UIs (class and binary), and
every port with index, symbol, name, kind, range, default, scale points and
properties.

    lv2info_table.py --path DIR --expect FILE [--lv2info PROGRAM] [--write]

The plug-in's URI is the table's first line ("uri ..."). LV2_PATH is DIR
followed by the system's LV2 folder (for the class names). --write replaces
the table with what lv2info reads now.
"""
import argparse
import difflib
import os
import subprocess
import sys

SHORT = {
    "http://lv2plug.in/ns/lv2core#": "lv2:",
    "http://lv2plug.in/ns/ext/atom#": "atom:",
    "http://lv2plug.in/ns/ext/port-props#": "pprops:",
    "http://lv2plug.in/ns/ext/urid#": "urid:",
    "http://lv2plug.in/ns/ext/options#": "opts:",
    "http://lv2plug.in/ns/ext/buf-size#": "bufsz:",
    "http://lv2plug.in/ns/extensions/ui#": "ui:",
}


def short(uri):
    for long_form, prefix in SHORT.items():
        if uri.startswith(long_form):
            return prefix + uri[len(long_form):]
    return uri


def table_of(text, uri):
    """The table lines of lv2info's report."""
    lines = [f"uri {uri}"]
    ports = []
    port = None
    section = None
    uis = []
    for raw in text.splitlines():
        line = raw.strip()
        if section == "UIs" and port is None:
            # Each UI: its URI, then its class, binary and bundle indented
            # below it; the next top-level field ends the list.
            key, _, value = line.partition(":")
            if line.startswith("http"):
                uis.append({"uri": line})
                continue
            if uis and key in ("Class", "Binary", "Bundle"):
                uis[-1][key] = value.strip()
                continue
        if raw.startswith("\tPort "):
            port = {"index": int(line[5:-1]), "types": [], "scale": [], "props": []}
            ports.append(port)
            section = "types"
            continue
        if port is None:
            if ":" in line and not line.startswith("http"):
                key, _, value = line.partition(":")
                value = value.strip()
                section = key
                if key == "Name":
                    lines.append(f"name {value}")
                elif key == "Class":
                    lines.append(f"class {value}")
                elif key == "Required Features" and value:
                    lines.append(f"required {short(value)}")
                elif key == "Optional Features" and value:
                    lines.append(f"optional {short(value)}")
                elif key == "UIs":
                    section = "UIs"
            elif line and section == "Required Features":
                lines.append(f"required {short(line)}")
            elif line and section == "Optional Features":
                lines.append(f"optional {short(line)}")
            elif line and section == "Presets":
                lines.append(f"preset {line}")
            continue
        if not line:
            continue
        if line.startswith("Type:"):
            section = "types"
            port["types"].append(short(line[5:].strip()))
        elif line.startswith("Scale Points:"):
            section = "scale"
        elif line.startswith("Properties:"):
            section = "props"
            port["props"].append(short(line[11:].strip()))
        elif ":" in line and not line.startswith("http") and "=" not in line:
            key, _, value = line.partition(":")
            port[key] = value.strip()
            section = None
        elif section == "types":
            port["types"].append(short(line))
        elif section == "scale":
            port["scale"].append(line)
        elif section == "props":
            port["props"].append(short(line))
    # lilv lists features and presets in no particular order.
    for kind in ("required ", "optional ", "preset "):
        listed = sorted(l for l in lines if l.startswith(kind))
        lines = [l for l in lines if not l.startswith(kind)] + listed
    for ui in sorted(uis, key=lambda u: u["uri"]):
        # The binary by file name: the bundle's folder is the machine's.
        binary = os.path.basename(ui.get("Binary", "?"))
        lines.append(f"ui {ui['uri']} {short(ui.get('Class', '?'))} binary={binary}")
    for p in ports:
        fields = [f"port {p['index']}", p.get("Symbol", "?"), f"\"{p.get('Name', '?')}\"",
                  ",".join(sorted(p["types"]))]
        for key, label in (("Minimum", "min"), ("Maximum", "max"), ("Default", "default"),
                           ("Designation", "designation")):
            if key in p:
                fields.append(f"{label}={short(p[key])}")
        if p["scale"]:
            fields.append("scale=[" + "; ".join(p["scale"]) + "]")
        if p["props"]:
            fields.append("props=" + ",".join(sorted(p["props"])))
        lines.append(" ".join(fields))
    return lines


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--path", required=True)
    parser.add_argument("--expect", required=True)
    parser.add_argument("--lv2info", default="lv2info")
    parser.add_argument("--write", action="store_true")
    args = parser.parse_args()

    with open(args.expect, encoding="utf-8") as f:
        expected = f.read().splitlines()
    uri = expected[0].split(" ", 1)[1]
    env = dict(os.environ, LV2_PATH=os.path.abspath(args.path) + ":/usr/lib/lv2")
    run = subprocess.run([args.lv2info, uri], env=env, capture_output=True, text=True, check=False)
    if run.returncode != 0 or not run.stdout.strip():
        print(f"lv2info {uri} failed ({run.returncode}):\n{run.stderr}", file=sys.stderr)
        return 1
    got = table_of(run.stdout, uri)
    if args.write:
        with open(args.expect, "w", encoding="utf-8") as f:
            f.write("\n".join(got) + "\n")
        print(f"wrote {args.expect}: {len(got)} lines")
        return 0
    if got != expected:
        sys.stdout.writelines(difflib.unified_diff([l + "\n" for l in expected], [l + "\n" for l in got],
                                                   "committed table", "lv2info now"))
        return 1
    print(f"{uri}: {len(got)} lines as committed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
