#!/usr/bin/env bash
# Runs every "$ command" of the README, in order, in one shell, from a home folder that
# holds the demo in ~/eprom as the README has it copied; what each prints (both streams)
# must be the lines that follow it, "…" standing for any number of lines.
set -euo pipefail
bin=$1 demo=$2 readme=$3
base=$(mktemp -d)
trap 'rm -rf "$base"' EXIT
mkdir -p "$base/home/eprom"
cp "$demo" "$base/home/eprom/accueil.wav"
export HOME=$base/home PATH=$bin:$PATH LC_ALL=C.UTF-8
cd "$HOME"
python3 - "$readme" "$base" <<'PY'
import re, subprocess, sys
readme, base = sys.argv[1], sys.argv[2]
exemples = []  # (command, expected lines)
bloc = None
for ligne in open(readme, encoding='utf-8').read().split('\n'):
    if ligne.startswith('    $ '):
        bloc = (ligne[6:], [])
        exemples.append(bloc)
    elif bloc is not None and ligne.startswith('    '):
        bloc[1].append(ligne[4:])
    else:
        bloc = None
assert len(exemples) >= 10, exemples
# One shell for them all: "cd" carries over.
script = ''
for k, (commande, _) in enumerate(exemples):
    script += '{ %s ; } >"%s/sortie.%d" 2>&1 || true\n' % (commande, base, k)
subprocess.run(['bash', '-c', script], check=True)

def accorde(attendu, vu):
    if not attendu:
        return not vu
    if attendu[0] == '…':
        return any(accorde(attendu[1:], vu[i:]) for i in range(len(vu) + 1))
    return bool(vu) and vu[0] == attendu[0] and accorde(attendu[1:], vu[1:])

echecs = 0
for k, (commande, attendu) in enumerate(exemples):
    vu = open('%s/sortie.%d' % (base, k), encoding='utf-8').read().split('\n')
    if vu and vu[-1] == '':
        vu.pop()
    if not accorde(attendu, vu):
        echecs += 1
        print('FAIL: $ %s\n  expected:\n    %s\n  printed:\n    %s' %
              (commande, '\n    '.join(attendu), '\n    '.join(vu[-20:])))
if echecs:
    sys.exit(1)
print('ok: the %d README commands print what the README shows' % len(exemples))
PY
