// The entries of the audio-path watch library (watch/AudioPathInterposer.cpp)
// that the real-time tests reach through dlsym: scopes of the audio path on
// the calling thread, and the calls made inside them.
#pragma once

#define AUDIO_PATH_WATCH_KEPT 64    // offences kept with their call stacks
#define AUDIO_PATH_WATCH_FRAMES 12  // return addresses kept per offence

extern "C" {
void audio_path_watch_enter();
void audio_path_watch_leave();
// Offences since the last reset (also those past AUDIO_PATH_WATCH_KEPT).
int audio_path_watch_count();
// The call of offence `index` and its return addresses; null past the kept ones.
const char* audio_path_watch_call(int index, void* const** frames, int* frameCount);
void audio_path_watch_reset();
}
