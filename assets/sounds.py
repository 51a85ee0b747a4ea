"""The game's music and two effects, synthesised and encoded as MP3 with lame."""

import math
import os
import random
import struct
import subprocess
import wave
from array import array

RATE = 44100
# Constant bit rate, no ReplayGain analysis and no ID3 tags, so that the same
# samples always give the same file. The encoder's info frame stays: it carries the
# encoder delay and padding that gapless players use to loop the music cleanly.
LAME_ARGS = ("--quiet", "--noreplaygain", "-m", "m")
# The music: 48 kbit/s at 32 kHz, a quarter of what 128 kbit/s took. The encoder keeps
# everything up to 11 kHz, and only 0.03 % of the music's energy lies above (the top of
# the hi-hat's hiss). Decoded and compared with the source cut there, it is about as
# close as 128 kbit/s was to the whole source (signal to noise 24.4 dB against 25.5); a
# spectrogram shows every note and drum hit, the hiss thinned only where it is 70 dB or
# more below full scale, and the mixer's output runs across the loop point with no step.
# 32 kHz keeps MPEG-1: below it (MPEG-2) the decoded sound came back shifted by dozens of
# samples. At 40 kbit/s the hiss breaks up from 6 kHz.
MUSIC_ARGS = ("-b", "48", "--resample", "32")
# The effects stay at the mixer's 44.1 kHz: SDL converts a whole effect at load, and
# from another rate it drops the last 16 ms. 64 kbit/s keeps them as close to the
# source as 128 kbit/s did (24.8 and 25.8 dB against 26.0).
EFFECT_ARGS = ("-b", "64", "--resample", "44.1")
ENCODING = {"celebrity_mainsound.mp3": MUSIC_ARGS}

BPM = 120
BEAT = 60.0 / BPM
BARS = 16
MUSIC_SECONDS = BARS * 4 * BEAT      # 32 s


def midi_hz(note):
    return 440.0 * 2 ** ((note - 69) / 12)


# ---------------------------------------------------------------- instruments

def _tone(freq, seconds, partials, attack, decay, release=0.02):
    """One note: a sum of (ratio, gain, decay-rate multiplier) sine partials under an
    exponential decay, with a short attack and a release that ends at silence."""
    n = int(seconds * RATE)
    out = array("d", bytes(8 * n))
    two_pi = 2 * math.pi
    for ratio, gain, decay_mul in partials:
        step = two_pi * freq * ratio / RATE
        if freq * ratio > RATE / 2.2:
            continue
        rate = decay * decay_mul / RATE
        for i in range(n):
            out[i] += gain * math.sin(step * i) * math.exp(-rate * i)
    a = max(1, int(attack * RATE))
    r = max(1, int(release * RATE))
    for i in range(min(a, n)):
        out[i] *= i / a
    for i in range(min(r, n)):
        out[n - 1 - i] *= i / r
    return out


def _noise(seconds, decay, seed, brightness=1.0):
    rng = random.Random(seed)
    n = int(seconds * RATE)
    out = array("d", bytes(8 * n))
    last = 0.0
    for i in range(n):
        white = rng.uniform(-1, 1)
        # A one-pole filter: brightness 1 keeps the hiss, lower values darken it.
        last += brightness * (white - last)
        out[i] = last * math.exp(-decay * i / RATE)
    return out


def _kick(seconds=0.3):
    n = int(seconds * RATE)
    out = array("d", bytes(8 * n))
    phase = 0.0
    for i in range(n):
        t = i / RATE
        freq = 50 + 110 * math.exp(-t * 28)
        phase += 2 * math.pi * freq / RATE
        out[i] = math.sin(phase) * math.exp(-t * 9)
    for i in range(min(200, n)):
        out[n - 1 - i] *= i / 200
    return out


MARIMBA = ((1, 1.0, 1.0), (4.0, 0.25, 3.0), (10.0, 0.06, 6.0))
BELL = ((1, 1.0, 1.0), (2.0, 0.35, 1.6), (3.0, 0.12, 2.4), (4.2, 0.06, 3.0))
PLUCK_BASS = ((1, 1.0, 1.0), (2, 0.4, 1.8), (3, 0.15, 2.5))
SOFT_KEYS = ((1, 1.0, 1.0), (2, 0.22, 1.5), (3, 0.08, 2.0))


# ---------------------------------------------------------------- the music

# One chord a bar (root as MIDI note): C G Am F, then C G F C, twice.
PROGRESSION = (48, 55, 57, 53, 48, 55, 53, 48) * 2
CHORD_SHAPES = {48: (60, 64, 67), 55: (59, 62, 67), 57: (60, 64, 69), 53: (60, 65, 69)}

# Melody: (bar, beat, MIDI note, beats long), a four-bar phrase and its answer.
PHRASE_A = ((0, 0, 72, 1), (0, 1, 76, 0.5), (0, 1.5, 79, 0.5), (0, 2, 76, 1), (0, 3, 72, 1),
            (1, 0, 74, 1), (1, 1, 79, 1), (1, 2, 77, 0.5), (1, 2.5, 76, 0.5), (1, 3, 74, 1),
            (2, 0, 76, 1), (2, 1, 72, 0.5), (2, 1.5, 76, 0.5), (2, 2, 81, 1.5), (2, 3.5, 79, 0.5),
            (3, 0, 77, 1), (3, 1, 76, 0.5), (3, 1.5, 74, 0.5), (3, 2, 72, 2))
PHRASE_B = ((0, 0, 79, 0.5), (0, 0.5, 81, 0.5), (0, 1, 79, 1), (0, 2, 76, 1), (0, 3, 72, 1),
            (1, 0, 74, 0.5), (1, 0.5, 76, 0.5), (1, 1, 79, 1), (1, 2, 74, 2),
            (2, 0, 77, 1), (2, 1, 81, 1), (2, 2, 79, 0.5), (2, 2.5, 77, 0.5), (2, 3, 76, 1),
            (3, 0, 74, 1), (3, 1, 76, 0.5), (3, 1.5, 74, 0.5), (3, 2, 72, 1), (3, 3, 67, 1))


def _mix_in(buf, note, start, gain):
    """Add `note` into the looped buffer from sample `start`, wrapping at the end so
    tails that run past the loop point sound at its beginning instead."""
    n = len(buf)
    start %= n
    first = min(len(note), n - start)
    seg = buf[start:start + first]
    for i in range(first):
        seg[i] += gain * note[i]
    buf[start:start + first] = seg
    rest = len(note) - first
    while rest > 0:
        take = min(rest, n)
        seg = buf[0:take]
        offset = len(note) - rest
        for i in range(take):
            seg[i] += gain * note[offset + i]
        buf[0:take] = seg
        rest -= take


def music():
    """32 s of cheerful marimba-and-bell music whose end runs straight into its start."""
    n = int(MUSIC_SECONDS * RATE)
    buf = array("d", bytes(8 * n))
    cache = {}

    def note(kind, midi, beats):
        key = (kind, midi, beats)
        if key not in cache:
            f = midi_hz(midi)
            if kind == "lead":
                cache[key] = _tone(f, beats * BEAT + 0.35, MARIMBA, 0.004, 5.0)
            elif kind == "bell":
                cache[key] = _tone(f, beats * BEAT + 0.6, BELL, 0.003, 3.0)
            elif kind == "bass":
                cache[key] = _tone(f, beats * BEAT, PLUCK_BASS, 0.006, 4.0, 0.03)
            else:
                cache[key] = _tone(f, beats * BEAT, SOFT_KEYS, 0.01, 6.0, 0.03)
        return cache[key]

    def at(bar, beat):
        return int((bar * 4 + beat) * BEAT * RATE)

    for bar, root in enumerate(PROGRESSION):
        # Bass: root on the beat, its octave on the off-beat.
        for beat in range(4):
            low = root - 12 if beat % 2 == 0 else root
            _mix_in(buf, note("bass", low, 0.5), at(bar, beat), 0.5)
            _mix_in(buf, note("bass", root, 0.5), at(bar, beat + 0.5), 0.28)
        # Chords on the off-beats.
        for beat in (0.5, 1.5, 2.5, 3.5):
            for pitch in CHORD_SHAPES[root]:
                _mix_in(buf, note("keys", pitch, 0.4), at(bar, beat), 0.11)
    for section, phrase in enumerate((PHRASE_A, PHRASE_B, PHRASE_A, PHRASE_B)):
        for bar, beat, pitch, beats in phrase:
            kind = "bell" if section >= 2 else "lead"
            _mix_in(buf, note(kind, pitch, beats), at(section * 4 + bar, beat), 0.32)
            if section >= 2:
                _mix_in(buf, note("lead", pitch - 12, beats), at(section * 4 + bar, beat), 0.14)
    kick = _kick()
    clap = _noise(0.18, 30, 5, 0.6)
    hat = _noise(0.05, 90, 9, 1.0)
    for bar in range(BARS):
        for beat in range(4):
            if beat in (0, 2):
                _mix_in(buf, kick, at(bar, beat), 0.55)
            else:
                _mix_in(buf, clap, at(bar, beat), 0.22)
            _mix_in(buf, hat, at(bar, beat + 0.5), 0.09)
            _mix_in(buf, hat, at(bar, beat + 0.75), 0.04)
    # A few milliseconds of fade at both ends: a player that pads the loop point with
    # silence then dips instead of clicking.
    fade = int(0.008 * RATE)
    for i in range(fade):
        g = 0.5 - 0.5 * math.cos(math.pi * i / fade)
        buf[i] *= g
        buf[n - 1 - i] *= g
    return buf


def tap():
    """A short soft pop: a sine that drops in pitch, like a bubble bursting."""
    n = int(0.14 * RATE)
    out = array("d", bytes(8 * n))
    phase = 0.0
    for i in range(n):
        t = i / RATE
        freq = 330 + 700 * math.exp(-t * 45)
        phase += 2 * math.pi * freq / RATE
        env = min(1.0, t / 0.002) * math.exp(-t * 38)
        out[i] = 0.8 * math.sin(phase) * env
    for i in range(200):
        out[n - 1 - i] *= i / 200
    return out


def chime():
    """A rising sparkle of bell notes with a shimmer on top."""
    n = int(1.5 * RATE)
    buf = array("d", bytes(8 * n))
    for i, midi in enumerate((84, 88, 91, 96, 100)):
        bell = _tone(midi_hz(midi), 1.5 - i * 0.07, BELL, 0.002, 4.0, 0.05)
        start = int(i * 0.07 * RATE)
        seg = buf[start:start + len(bell)]
        for j in range(min(len(seg), len(bell))):
            seg[j] += 0.3 * bell[j]
        buf[start:start + len(seg)] = seg
    rng = random.Random(17)
    for _ in range(24):
        start = int(rng.uniform(0.05, 1.0) * RATE)
        blip = _tone(rng.uniform(3000, 6500), 0.12, ((1, 1.0, 1.0),), 0.001, 35.0, 0.01)
        for j in range(min(len(blip), n - start)):
            buf[start + j] += 0.06 * blip[j]
    return buf


# ---------------------------------------------------------------- files

def write_wav(path, samples, peak=0.89):
    top = max(1e-9, max(abs(v) for v in samples))
    scale = peak / top * 32767
    frames = array("h", (int(round(v * scale)) for v in samples))
    if frames.itemsize != 2:
        raise RuntimeError("16-bit samples need a 2-byte array type")
    if struct.pack("=h", 1) != struct.pack("<h", 1):
        frames.byteswap()
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames.tobytes())


def encode(samples, out_path, scratch_dir, lame="lame"):
    wav = os.path.join(scratch_dir, os.path.basename(out_path) + ".wav")
    write_wav(wav, samples)
    args = LAME_ARGS + ENCODING.get(os.path.basename(out_path), EFFECT_ARGS)
    result = subprocess.run([lame, *args, wav, out_path], stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    os.remove(wav)
    if result.returncode != 0:
        raise RuntimeError(f"lame failed on {os.path.basename(out_path)} "
                           f"(exit status {result.returncode}): "
                           f"{result.stderr.decode('utf-8', 'replace').strip()}")


SOUNDS = (
    ("celebrity_mainsound.mp3", music, "background music: a cheerful marimba and bell tune "
                                       "with bass and drums, loops seamlessly"),
    ("Tap.mp3", tap, "button tap: a short soft pop"),
    ("Particle_sound.mp3", chime, "sparkle: a rising chime of bells"),
)
