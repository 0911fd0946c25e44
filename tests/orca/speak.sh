#!/usr/bin/env bash
# A speech synthesizer for the Orca test that takes as long as the words:
# speech-dispatcher runs it for every utterance (its generic module) and
# ends it when Orca stops speech. The text is rendered with espeak-ng at
# Orca's usual rate, then "played" for as long as the sound lasts. Each
# utterance goes to SPOKEN as it is handed over, and to LOG with the moment
# its sound began (START) and, unless it was cut, ended (END).
#   speak.sh TEXT SPOKEN LOG
set -u
text=$1 spoken=$2 log=$3
printf '%s\n' "$text" >>"$spoken"
sound=$(mktemp --suffix=.wav)
trap 'rm -f "$sound"' EXIT
espeak-ng -v de -s 175 -w "$sound" "$text" 2>/dev/null
# 22050 samples a second of 16 bits, after a 44-byte header.
seconds=$(awk -v bytes="$(stat -c %s "$sound")" 'BEGIN { printf "%.3f", (bytes - 44) / 44100 }')
printf 'START %s %s\n' "$(date +%s.%N)" "$text" >>"$log"
sleep "$seconds"
printf 'END %s %s\n' "$(date +%s.%N)" "$text" >>"$log"
