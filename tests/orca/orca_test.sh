#!/usr/bin/env bash
# What a blind user hears: the real program under the real Orca, on a
# headless desktop of its own (Xvfb, a D-Bus session, the AT-SPI registry,
# openbox for the focus), its speech going through speech-dispatcher to a
# module that writes every utterance to a file. hear.py drives the program
# through the AT-SPI Action interface and checks what was said.
#   orca_test.sh PROGRAM ARTIFACT_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1-}" != --inside ]; then
    program=$1
    artifacts=$2
    mkdir -p "$artifacts"
    work=$(mktemp -d)
    source "$here/../support/xsession.sh"
    require_tools orca speech-dispatcher openbox gsettings espeak-ng
    # Orca will not start beside another Orca of the same user, and the
    # user's own screen reader is not this test's to end.
    if pgrep -u "$(id -u)" -x orca >/dev/null; then
        echo "SKIP: an Orca of this user is running; a second one would not start"
        exit 77
    fi
    start_x_server "$work"
    run_inside_session_bus "$program" "$artifacts" \
        || fail "what Orca said is not what a user must hear (transcript: orca-speech.txt)"
    exit 0
fi

program=$2
work=$3
artifacts=$4
keep_work=1
source "$here/../support/xsession.sh"
show_on_failure "$work/orca.out" orca
# The transcript, and Orca's own log for a failure's reader.
run_at_exit 'cp "$work/spoken.txt" "$artifacts/orca-speech.txt" 2>/dev/null'
run_at_exit 'cp "$work/orca-debug.txt" "$artifacts/orca-debug.txt" 2>/dev/null'

# Orca in German, as a German user runs it (./test makes the locale).
unset LC_ALL
export LANG=de_DE.UTF-8 XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
start_accessibility_bus
gsettings set org.gnome.desktop.a11y.applications screen-reader-enabled true
gsettings set org.gnome.desktop.interface toolkit-accessibility true
openbox --sm-disable >/dev/null 2>&1 &
end_at_exit $!

# speech-dispatcher, started by Orca, reads the user's configuration: one
# module, a synthesizer that takes as long as the words (speak.sh), and a
# sound device that takes everything and plays nothing.
mkdir -p "$XDG_CONFIG_HOME/speech-dispatcher/modules"
cat >"$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf" <<CONF
AddModule "file" "sd_generic" "file.conf"
DefaultModule file
LanguageDefaultModule "de" "file"
DefaultLanguage "de"
AudioOutputMethod "alsa"
AudioALSADevice "null"
CONF
cat >"$XDG_CONFIG_HOME/speech-dispatcher/modules/file.conf" <<CONF
GenericExecuteSynth "bash $here/speak.sh \'\$DATA\' $work/spoken.txt $work/speech.log"
GenericLanguage "de" "de" "utf-8"
AddVoice "de" "MALE1" "de"
CONF
: >"$work/spoken.txt"
: >"$work/speech.log"
run_at_exit 'cp "$work/speech.log" "$artifacts/orca-speech-times.txt" 2>/dev/null'
# Orca's debug log, line by line rather than in blocks, for a failure's reader.
mkdir -p "$work/orca"
# Orca sends a text of one character ("2" of the countdown) as a character
# message, and speech-dispatcher 0.12's generic module, which runs the test's
# synthesizer, hands such a message on as garbage bytes (a plain message "2"
# arrives whole); so the test's Orca sends it as text, which a synthesizer
# speaks alike.
cat >"$work/orca/orca-customizations.py" <<'PY'
import orca.debug
if orca.debug.debugFile:
    orca.debug.debugFile.reconfigure(line_buffering=True)

import orca.speechdispatcherfactory as factory
if hasattr(factory.SpeechServer, "_send_command"):
    _send_command = factory.SpeechServer._send_command

    def _send_characters_as_text(self, command, *args, **kwargs):
        if getattr(command, "__name__", "") == "char":
            command = self._client.speak
        return _send_command(self, command, *args, **kwargs)

    factory.SpeechServer._send_command = _send_characters_as_text
PY
orca -u "$work/orca" --debug-file "$work/orca-debug.txt" --disable braille >"$work/orca.out" 2>&1 &
# Reaped at the end, so no zombie named orca keeps the next one from starting.
end_at_exit $!
wait_until 10 test -s "$work/spoken.txt" || fail "Orca said nothing at its start (see orca-debug.txt)"

QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$program" >"$work/app.log" 2>&1 &
app_pid=$!
/usr/bin/python3 "$here/hear.py" "$work/spoken.txt" "$work/speech.log" "$work/orca-debug.txt" || fail "see above"
echo "orca: what Orca said checked (transcript: orca-speech.txt)"
