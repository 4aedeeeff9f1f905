#!/usr/bin/env python3
"""Prints the time of every note-on of a Standard MIDI File as read by mido,
one line each: exact seconds as a reduced fraction, the frame at RATE
(nearest, halves up), channel, note and velocity. Note-ons at the same time
come in track order, then in file order.

mido parses the tracks; the times are worked out here from its message
ticks and set_tempo values in exact fractions (not with mido's own playback
helpers): every track's tempo changes form one map in formats 0 and 1, each
track has its own and starts where the one before ended in format 2. mido
reads only MThd and MTrk chunks, so the chunks of other kinds and whatever
follows the declared tracks are dropped before it parses the file.

Usage: mido_note_times.py FILE RATE
"""
import bisect
import io
import math
import struct
import sys
from fractions import Fraction

import mido

DEFAULT_TEMPO = 500000


def midi_chunks_only(data):
    length = struct.unpack(">I", data[4:8])[0]
    declared = struct.unpack(">H", data[10:12])[0]
    kept = bytearray(data[:8 + length])
    at = 8 + length
    found = 0
    while found < declared:
        name = data[at:at + 4]
        size = struct.unpack(">I", data[at + 4:at + 8])[0]
        if name == b"MTrk":
            kept += data[at:at + 8 + size]
            found += 1
        at += 8 + size
    return bytes(kept)


class Clock:
    """Seconds of a tick under a list of (tick, tempo) changes."""

    def __init__(self, division, changes):
        raw = division & 0xFFFF
        self.smpte = bool(raw & 0x8000)
        if self.smpte:
            fps = 256 - (raw >> 8)
            rate = Fraction(30000, 1001) if fps == 29 else Fraction(fps)
            self.tick_seconds = 1 / (rate * (raw & 0xFF))
            return
        self.ppq = raw
        ordered = sorted(changes, key=lambda c: c[0])  # stable: later ones win
        self.starts = [0]
        self.tempos = [DEFAULT_TEMPO]
        self.seconds = [Fraction(0)]
        for tick, tempo in ordered:
            if tick == self.starts[-1]:
                self.tempos[-1] = tempo
                continue
            self.seconds.append(self.at(tick))
            self.starts.append(tick)
            self.tempos.append(tempo)

    def at(self, tick):
        if self.smpte:
            return tick * self.tick_seconds
        i = bisect.bisect_right(self.starts, tick) - 1
        return self.seconds[i] + Fraction((tick - self.starts[i]) * self.tempos[i], self.ppq * 1000000)


def absolute(track):
    """(tick, message) for each message of a track."""
    tick = 0
    for message in track:
        tick += message.time
        yield tick, message


def main():
    path, rate = sys.argv[1], int(sys.argv[2])
    with open(path, "rb") as f:
        data = f.read()
    midi = mido.MidiFile(file=io.BytesIO(midi_chunks_only(data)))
    division = midi.ticks_per_beat
    notes = []  # (seconds, track, index, message)
    if midi.type == 2:
        offset = Fraction(0)
        for t, track in enumerate(midi.tracks):
            timed = list(absolute(track))
            clock = Clock(division, [(tick, m.tempo) for tick, m in timed if m.type == "set_tempo"])
            for i, (tick, m) in enumerate(timed):
                if m.type == "note_on":
                    notes.append((offset + clock.at(tick), t, i, m))
            offset += clock.at(timed[-1][0])
    else:
        timed = [list(absolute(track)) for track in midi.tracks]
        changes = [(tick, m.tempo) for track in timed for tick, m in track if m.type == "set_tempo"]
        clock = Clock(division, changes)
        for t, track in enumerate(timed):
            for i, (tick, m) in enumerate(track):
                if m.type == "note_on":
                    notes.append((clock.at(tick), t, i, m))
    notes.sort(key=lambda n: (n[0], n[1], n[2]))
    for seconds, _, _, m in notes:
        frame = math.floor(seconds * rate + Fraction(1, 2))
        print(f"{seconds.numerator}/{seconds.denominator} {frame} {m.channel} {m.note} {m.velocity}")


if __name__ == "__main__":
    main()
