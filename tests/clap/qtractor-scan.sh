#!/bin/sh
# Qtractor's plug-in scanner on one CLAP file: it reads "CLAP:<path>" lines
# and answers one line per plug-in it found,
#   CLAP|<name>|<audio in>:<out>|<midi in>:<out>|<controls in>:<out>|<flags>|<path>|<index>|<id hash>
# The plug-in must be listed as an instrument: no audio in, two out, one
# MIDI input, every parameter, and a GUI (the flags hold "GUI").
# usage: qtractor-scan.sh <qtractor_plugin_scan> <file.clap> <name> <parameters>
set -eu
scanner=$1 file=$2 name=$3 parameters=$4
line=$(echo "CLAP:$file" | timeout 60 "$scanner")
echo "$line"
case "$line" in
  "CLAP|$name|0:2|1:0|$parameters:0|"*GUI*"|$file|0|"*) ;;
  *) echo "qtractor-scan: $file is not listed as $name with 0:2 audio, 1:0 MIDI, $parameters:0 controls and a GUI" >&2; exit 1 ;;
esac
[ "$(printf '%s\n' "$line" | wc -l)" -eq 1 ] || { echo "qtractor-scan: more than one line" >&2; exit 1; }
