#!/usr/bin/env bash
# A speech synthesizer for the Orca test that takes as long as the words:
# speech-dispatcher runs it for every utterance (its generic module) and
# ends it when Orca stops speech. The text is rendered with espeak-ng at
# Orca's usual rate and "played" for as long as the sound lasts, from the
# moment the text arrived, as a synthesizer that streams its sound plays it.
# Each utterance goes to SPOKEN, and to LOG with the moment its sound began
# (START) and, unless it was cut, ended (END).
#   speak.sh TEXT SPOKEN LOG
set -u
text=$1 spoken=$2 log=$3
began=$(date +%s.%N)
printf 'START %s %s\n' "$began" "$text" >>"$log"
printf '%s\n' "$text" >>"$spoken"
sound=$(mktemp --suffix=.wav)
trap 'rm -f "$sound"' EXIT
espeak-ng -v de -s 175 -w "$sound" "$text" 2>/dev/null
# 22050 samples a second of 16 bits, after a 44-byte header; the time the
# rendering took is already part of it.
left=$(awk -v bytes="$(stat -c %s "$sound")" -v began="$began" -v now="$(date +%s.%N)" \
    'BEGIN { left = (bytes - 44) / 44100 - (now - began); printf "%.3f", (left > 0 ? left : 0) }')
sleep "$left"
printf 'END %s %s\n' "$(date +%s.%N)" "$text" >>"$log"
