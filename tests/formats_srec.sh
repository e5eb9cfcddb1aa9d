#!/usr/bin/env bash
# The chip's files as srec_cat, the programmers' own tool, writes them: every Intel HEX and
# Motorola flavour read back to the same bytes; the noise srec_cat passes over passed over;
# the damage it refuses refused at the same line, with exit code 2.
set -euo pipefail
cli=$1
demo=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"

echec() {
  echo "ÉCHEC : $*" >&2
  exit 1
}

# The demo at three chip sizes, and bytes of every value over more than 64 KiB.
for m in 27c64 27c512 27c080; do
  mkdir "$m"
  (cd "$m" && "$cli" --memoire "$m" "$demo" >/dev/null)
done
python3 -c "
import random
random.seed(7)
open('hasard.bin', 'wb').write(bytes(random.randrange(256) for _ in range(140000)))"

# $1 read back as format $2 gives exactly image $3.
identique() {
  "$cli" verifier "$1" "$3" >sortie.txt 2>&1 || { cat sortie.txt; echec "$1 ($4) n'est pas lu comme $3"; }
  grep -q "^Puce : $1 ($2), " sortie.txt || { cat sortie.txt; echec "$1 ($4) : format $2 attendu"; }
}

minuscules() {
  # Hex digits in lower case; srec_cat wants the S itself in upper case.
  sed 's/^\(S.\)\?\(.*\)$/\1\L\2/'
}

n=0
for image in 27c64/EPROM.BIN 27c512/EPROM.BIN 27c080/EPROM.BIN hasard.bin; do
  taille=$(stat -c %s "$image")
  saveurs=(
    "-Intel" "-Intel -obs=255" "-Intel -Execution_Start_Address=0x1234"
    "-Intel -Line_Termination=nl" "-Intel -CRLF" "-Intel -Line_Termination=cr"
    "-Motorola" "-Motorola -address-length=3" "-Motorola -address-length=4"
    "-Motorola -obs=250" "-Motorola -Execution_Start_Address=0" "-Motorola -Data_Only"
    "-Motorola -CRLF" "-Motorola -Line_Termination=cr"
  )
  if [ "$taille" -le 65536 ]; then saveurs+=("-Intel -address-length=2" "-Motorola -address-length=2"); fi
  if [ "$taille" -le 8192 ]; then saveurs+=("-Intel -obs=1" "-Motorola -obs=1"); fi
  for saveur in "${saveurs[@]}"; do
    # shellcheck disable=SC2086
    srec_cat "$image" -binary -o lu.txt $saveur
    case $saveur in -Intel*) format="Intel HEX" ;; *) format="Motorola S-record" ;; esac
    identique lu.txt "$format" "$image" "$saveur"
    n=$((n + 1))
    # srec_cat does not read its own CR-only lines back.
    case $saveur in *=cr) continue ;; esac
    minuscules <lu.txt >bas.txt
    srec_cat bas.txt "${saveur%% *}" -o relu.bin -binary 2>/dev/null
    cmp -s relu.bin "$image" || echec "srec_cat ne relit pas les minuscules de $saveur"
    identique bas.txt "$format" "$image" "$saveur, minuscules"
    n=$((n + 1))
  done
done
echo "ok : $n fichiers de srec_cat relus à l'identique"

# Extended segment addresses (type 02), which srec_cat reads but does not write.
python3 - <<'PY'
data = open("hasard.bin", "rb").read()
def rec(adresse, type_, donnees):
    b = [len(donnees), adresse >> 8, adresse & 255, type_] + list(donnees)
    return ":" + "".join("%02X" % x for x in b) + "%02X" % (-sum(b) & 255) + "\r\n"
lignes = []
for debut in range(0, len(data), 16):
    if debut % 0x10000 == 0:
        lignes.append(rec(0, 2, [debut >> 12 & 255, 0]))
    lignes.append(rec(debut & 0xFFFF, 0, data[debut:debut + 16]))
lignes.append(rec(0, 1, []))
open("segments.hex", "w", newline="").write("".join(lignes))
PY
srec_cat segments.hex -Intel -o relu.bin -binary
cmp relu.bin hasard.bin
identique segments.hex "Intel HEX" hasard.bin "segments"

# Data that do not start at 0: the range is named, and extraire takes them from there.
srec_cat 27c64/EPROM.BIN -binary -offset 0x10000 -o haut.hex -Intel
"$cli" extraire haut.hex haut.wav >sortie.txt
grep -q "^Contenu : haut.hex (Intel HEX, données de 0x10000 à 0x11FFF), 73728 octets$" sortie.txt ||
  { cat sortie.txt; echec "l'étendue des données n'est pas nommée"; }
grep -q "^Aucune donnée de 0x00000 à 0x0FFFF (0xFF) : --debut 0x10000 n'extrait que les données$" sortie.txt ||
  { cat sortie.txt; echec "--debut n'est pas proposé"; }
"$cli" extraire haut.hex haut.wav --debut 0x10000 >sortie.txt
! grep -q "^Aucune donnée" sortie.txt || echec "--debut est proposé à qui l'a donné"
cmp <(tail -c +57 haut.wav) 27c64/EPROM.BIN

# Harmless noise: srec_cat and we both read the same bytes.
srec_cat 27c512/EPROM.BIN -binary -o propre.hex -Intel -CRLF
{ cat propre.hex; printf '\032'; } >ctrlz.hex
{ printf '\357\273\277'; cat propre.hex; } >bom.hex
{ printf '; lu le 24/12\r\n\r\n'; cat propre.hex; } >commentaire.hex
{ cat propre.hex; printf 'Somme : 0BDA\r\n\000\000'; } >apres.hex
for f in ctrlz.hex bom.hex commentaire.hex apres.hex; do
  srec_cat "$f" -Intel -o relu.bin -binary 2>/dev/null
  cmp -s relu.bin 27c512/EPROM.BIN || echec "srec_cat lit $f autrement"
  identique "$f" "Intel HEX" 27c512/EPROM.BIN "bruit"
done
echo "ok : bruit passé comme srec_cat le passe"

# Damage: refused by both, at the same line, and never taken for raw bytes.
python3 - <<'PY'
lignes = open("propre.hex", newline="").read().split("\r\n")
def ecrire(nom, l):
    open(nom, "w", newline="").write("\r\n".join(l))
nul = list(lignes); nul[2] = nul[2][:9] + "\0" + nul[2][10:]; ecrire("nul.hex", nul)
somme = list(lignes); somme[4] = somme[4][:-1] + ("0" if somme[4][-1] != "0" else "1"); ecrire("somme.hex", somme)
car = list(lignes); car[6] = car[6][:12] + "G" + car[6][13:]; ecrire("caractere.hex", car)
# Line 8 gives again line 3's first byte, another value.
a = lignes[2]
b = [1, int(a[3:5], 16), int(a[5:7], 16), 0, int(a[9:11], 16) ^ 0x55]
conflit = list(lignes); conflit.insert(7, ":" + "".join("%02X" % x for x in b) + "%02X" % (-sum(b) & 255))
ecrire("conflit.hex", conflit)
PY
srec_cat 27c512/EPROM.BIN -binary -o propre.s19 -Motorola
sed '5s/.$/x/' propre.s19 >caractere.s19
awk 'NR == 6 { c = substr($0, length($0), 1); $0 = substr($0, 1, length($0) - 1) (c == "0" ? "1" : "0") } 1' propre.s19 >somme.s19
for f in nul.hex somme.hex caractere.hex conflit.hex caractere.s19 somme.s19; do
  case $f in *.hex) entree=-Intel ;; *) entree=-Motorola ;; esac
  if srec_cat "$f" "$entree" -o /dev/null -binary 2>srec.txt; then echec "srec_cat accepte $f"; fi
  ligne=$(sed -n 's/^srec_cat: [^:]*: \([0-9]*\): .*/\1/p' srec.txt | tail -n 1)
  code=0
  "$cli" verifier "$f" 27c512/EPROM.BIN >/dev/null 2>erreurs.txt || code=$?
  [ "$code" -eq 2 ] || echec "$f : code $code au lieu de 2"
  grep -q ": $f : pas un fichier .* valable, ligne $ligne : " erreurs.txt ||
    { cat srec.txt erreurs.txt; echec "$f : la ligne $ligne de srec_cat n'est pas nommée"; }
  code=0
  "$cli" extraire "$f" x.wav >/dev/null 2>&1 || code=$?
  [ "$code" -eq 2 ] && [ ! -e x.wav ] || echec "extraire $f : code $code"
done
echo "ok : dommages refusés à la ligne que srec_cat donne"
