#!/usr/bin/env bash
# preparer on a terminal (under script): the progress line ends at 100 % before the
# summary, and is erased before "interrompu" when Ctrl-C stops it (exit 130).
set -uo pipefail
cli=$1
base=$(mktemp -d)
trap 'rm -rf "$base"' EXIT
echec() { echo "FAIL: $*"; exit 1; }
cd "$base" || exit 1
sox -n -r 44100 -b 16 -c 2 m.wav synth 20 sine 440 2>/dev/null || echec "sox"

# A recording that arrives slowly through a pipe: the work lasts about three seconds.
lent() {
  rm -f tube && mkfifo tube
  python3 - <<'PY' &
import time
d = open('m.wav', 'rb').read()
o = open('tube', 'wb')
pas = len(d) // 30
for i in range(0, len(d), pas):
    try:
        o.write(d[i:i + pas]); o.flush()
    except BrokenPipeError:
        break
    time.sleep(0.1)
PY
}

lent
script -qec "'$cli' preparer tube o.wav --frequence 8000" /dev/null >tty.txt
code=$?
[ $code = 0 ] || echec "exit $code: $(cat tty.txt)"
wait
python3 - <<'PY' || exit 1
t = open('tty.txt', encoding='utf-8', newline='').read()
assert 'préparation : ' in t, 'no progress line: %r' % t
avant, _, apres = t.partition('\rpréparation : 100 %\r\n')
assert apres.startswith('Fréquence : 8000 Hz'), 'summary not on its own line: %r' % t[-200:]
assert '100 %' not in avant, t
PY
[ -s o.wav ] || echec "no output"

# Ctrl-C once the line shows: erased, then « interrompu », nothing written.
rm -f o.wav
lent
script -qec "'$cli' preparer tube o.wav --frequence 8000 & p=\$!; sleep 1.8; kill -INT \$p; wait \$p" \
  /dev/null >tty.txt
code=$?
wait
[ $code = 130 ] || echec "Ctrl-C: exit $code: $(cat tty.txt)"
[ ! -e o.wav ] || echec "Ctrl-C left o.wav"
python3 - <<'PY' || exit 1
t = open('tty.txt', encoding='utf-8', newline='').read()
assert '100 %' not in t, t
ligne = 'wav2eprom-cli preparer : o.wav : interrompu ; rien n\'a été écrit\r\n'
assert t.endswith(ligne), repr(t[-160:])
debut = t[:-len(ligne)]
assert debut.endswith('\r'), 'the progress line is not erased: %r' % debut[-80:]
assert debut.rsplit('\r', 2)[-2].strip() == '', repr(debut[-80:])
PY
echo "ok: the progress line ends cleanly, Ctrl-C gives « interrompu » and 130"
