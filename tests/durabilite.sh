#!/usr/bin/env bash
# Real faults around a conversion's files: signals injected at each system call of the
# commit, SIGKILL at random moments, parallel runs in one folder, a power cut on a loop
# ext4, a FUSE mount and a FAT disk without exchange, a full disk at each file, a link
# planted in a sticky folder. In every case each file must be whole, the set (BIN, WAV,
# HEX) all old or all new, and no temporary left once the next run is over.
#
#   durabilite.sh SECTION CLI DEMO     exit 77: needs root (the section is skipped)
set -uo pipefail
section=$1
cli=$2
demo=$3
base=$(mktemp -d)
montages=()
programmes=$(mktemp -d)
nettoyer() {
  for m in "${montages[@]}"; do umount -l "$m" 2>/dev/null; done
  rm -rf "$base" "$programmes"
}
trap nettoyer EXIT
# The programs copied where every user reaches them, the helper where the command line
# looks for it: other users run them, whatever the checkout's folders let them reach.
mkdir -p "$programmes/bin" "$programmes/lib/wav2eprom"
cp "$cli" "$programmes/bin/"
cp "$(dirname "$cli")/../lib/wav2eprom/wav2eprom-preparer" "$programmes/lib/wav2eprom/"
chmod -R a+rX "$programmes"
cli=$programmes/bin/$(basename "$cli")

echec() {
  echo "ÉCHEC ($section) : $*" >&2
  exit 1
}
racine() { [ "$(id -u)" = 0 ] || { echo "skip: $section needs root"; exit 77; }; }

# Two images, A (the demo) and B (the demo at 8000 Hz), each as BIN, WAV, HEX and the
# summary block the CLI prints.
ref=$base/ref
mkdir -p "$ref/A" "$ref/B"
cp "$demo" "$base/A.wav"
"$cli" preparer "$demo" "$base/B.wav" --frequence 8000 >/dev/null || echec "preparer"
for s in A B; do
  (cd "$ref/$s" && "$cli" --hex --apercu "../$s.png" "$base/$s.wav" >sortie.txt) ||
    echec "reference $s"
  sed -n '/^== Image EPROM ==$/,$p' "$ref/$s/sortie.txt" >"$ref/$s/resume.txt"
done

empreinte() { [ -e "$1" ] && sha256sum <"$1" | cut -c1-16 || echo absent; }
# Which image a file is: A, B, or what it is otherwise (partial, empty, absent).
version() {
  local e
  e=$(empreinte "$1/$2")
  [ "$e" = "$(empreinte "$ref/A/$2")" ] && { echo A; return; }
  [ "$e" = "$(empreinte "$ref/B/$2")" ] && { echo B; return; }
  echo "autre:$(stat -c %s "$1/$2" 2>/dev/null || echo absent)"
}
ensemble() {
  local b w h
  b=$(version "$1" EPROM.BIN)
  w=$(version "$1" EPROM.WAV)
  h=$(version "$1" EPROM.HEX)
  if [ "$b" = "$w" ] && [ "$w" = "$h" ]; then echo "$b"; else echo "mixte:$b/$w/$h"; fi
}
restes() { find "$1" -maxdepth 1 -name '.wav2eprom~*' | wc -l; }
# How many calls to $1 a --hex run from set A to set B makes in the folder $2.
appels() {
  poser "$2" A
  (cd "$2" && strace -f -qq -e trace="$1" "$cli" --hex "$base/B.wav" 2>&1 >/dev/null |
    grep -c "^$1(\|^\[pid .*\] $1(")
}
poser() {  # folder, image: the folder holds exactly that set
  rm -f "$1"/EPROM.* "$1"/.wav2eprom~*
  cp "$ref/$2"/EPROM.* "$1"/
}

signaux() {
  command -v strace >/dev/null || echec "strace missing"
  local d=$base/s n total=0
  mkdir -p "$d"
  declare -A numero=([INT]=2 [HUP]=1 [TERM]=15 [PIPE]=13)
  for sc in openat write sync_file_range fsync flock renameat2 unlinkat; do
    n=$(appels "$sc" "$d")
    for ((k = 1; k <= n; k++)); do
      for sig in INT TERM HUP PIPE; do
        poser "$d" A
        (cd "$d" && strace -f -qq -o /dev/null -e inject="$sc:signal=$sig:when=$k" \
          "$cli" --hex "$base/B.wav" >/dev/null 2>&1) 2>/dev/null
        code=$?
        [ "$code" = $((128 + numero[$sig])) ] || echec "$sc #$k SIG$sig: exit $code"
        e=$(ensemble "$d")
        case $e in A | B) ;; *) echec "$sc #$k SIG$sig: $e" ;; esac
        [ "$(restes "$d")" = 0 ] || echec "$sc #$k SIG$sig: temporaries left"
        total=$((total + 1))
      done
    done
  done
  # preparer, interrupted while it writes: no output, nothing left.
  rm -f "$d"/*
  (cd "$d" && strace -f -qq -o /dev/null -e inject=write:signal=INT:when=2 \
    "$cli" preparer "$demo" sortie.wav >/dev/null 2>&1)
  [ $? = 130 ] || echec "preparer SIGINT: exit"
  [ -z "$(ls -A "$d")" ] || echec "preparer SIGINT left $(ls -A "$d")"
  echo "ok: $total injected signals, every set whole"
}

sigkill() {
  local d=$base/k splits=0 e
  mkdir -p "$d"
  for ((i = 0; i < 80; i++)); do
    poser "$d" A
    (cd "$d" && exec "$cli" --hex "$base/B.wav" >/dev/null 2>&1) &
    sleep "0.00$((RANDOM % 10))$((RANDOM % 10))"
    kill -9 $! 2>/dev/null
    wait $! 2>/dev/null
    for f in EPROM.BIN EPROM.WAV EPROM.HEX; do
      case $(version "$d" $f) in A | B) ;; *) echec "round $i: $f is $(version "$d" $f)" ;; esac
    done
    e=$(ensemble "$d")
    case $e in A | B) ;; *) splits=$((splits + 1)) ;; esac
    (cd "$d" && "$cli" --hex "$base/A.wav" >/dev/null 2>&1) || echec "round $i: next run"
    [ "$(ensemble "$d")" = A ] || echec "round $i: next run gave $(ensemble "$d")"
    [ "$(restes "$d")" = 0 ] || echec "round $i: strays left after the next run: $(ls -A "$d")"
  done
  echo "ok: 80 kills, every file whole, $splits split between two placements"
}

parallele() {
  local d=$base/p
  mkdir -p "$d"
  for n in 2 10; do
    for ((r = 0; r < 6; r++)); do
      poser "$d" A
      pids=()
      for ((i = 0; i < n; i++)); do
        s=$([ $((i % 2)) = 0 ] && echo B || echo A)
        (cd "$d" && exec "$cli" --hex "$base/$s.wav" >"$base/out.$i" 2>&1) &
        pids+=($!)
      done
      for ((i = 0; i < n; i++)); do
        wait "${pids[$i]}" || echec "$n runs, round $r: run $i failed: $(cat "$base/out.$i")"
        s=$([ $((i % 2)) = 0 ] && echo B || echo A)
        sed -n '/^== Image EPROM ==$/,$p' "$base/out.$i" | cmp -s - "$ref/$s/resume.txt" ||
          echec "$n runs, round $r: run $i printed the checksums of another image"
      done
      e=$(ensemble "$d")
      case $e in A | B) ;; *) echec "$n runs, round $r: $e" ;; esac
      [ "$(restes "$d")" = 0 ] || echec "$n runs, round $r: strays"
    done
  done
  echo "ok: 2 and 10 parallel runs, consistent sets and summaries"
}

# The power cut: the loop device's backing file copied as it is, without unmounting,
# then repaired and read as a machine coming back up would.
coupure() {
  racine
  local img=$base/disque.img m=$base/m
  truncate -s 32M "$img"
  mkfs.ext4 -q -F "$img" || echec mkfs
  mkdir -p "$m"
  mount -o loop "$img" "$m" || { echo "skip: no loop device"; exit 77; }
  montages+=("$m")
  (cd "$m" && "$cli" --hex "$base/A.wav" >/dev/null) || echec "run A"
  sync
  for attente in 0 6; do
    (cd "$m" && "$cli" --hex "$base/B.wav" >/dev/null) || echec "run B"
    sleep "$attente"
    cp --sparse=always "$img" "$base/copie.img"
    e2fsck -fy "$base/copie.img" >/dev/null 2>&1
    [ $? -le 1 ] || echec "e2fsck after ${attente}s"
    mkdir -p "$base/relu"
    for f in EPROM.BIN EPROM.WAV EPROM.HEX; do
      rm -f "$base/relu/$f"
      debugfs -R "dump /$f $base/relu/$f" "$base/copie.img" >/dev/null 2>&1
    done
    [ "$(ensemble "$base/relu")" = B ] ||
      echec "power cut ${attente}s after the run: $(ensemble "$base/relu")"
    (cd "$m" && "$cli" --hex "$base/A.wav" >/dev/null) || echec "run A"
  done
  echo "ok: power cut 0 s and 6 s after a run: the new set, whole"
}

# FUSE (bindfs) and FAT cannot exchange two names: the image must still go back when the
# second placement is refused.
sans_echange() {
  racine
  command -v bindfs >/dev/null || echec "bindfs missing"
  local sous=$base/sous m=$base/fuse
  mkdir -p "$sous" "$m"
  bindfs -o allow_other "$sous" "$m" || { echo "skip: no FUSE"; exit 77; }
  montages+=("$m")
  python3 - "$m" <<'PY' || echec "bindfs can exchange: the test would not test the fallback"
import ctypes, os, sys
d = sys.argv[1]
for n in ("x", "y"):
    open(os.path.join(d, n), "w").close()
libc = ctypes.CDLL(None, use_errno=True)
r = libc.renameat2(-100, os.path.join(d, "x").encode(), -100, os.path.join(d, "y").encode(), 2)
for n in ("x", "y"):
    os.unlink(os.path.join(d, n))
sys.exit(0 if r != 0 and ctypes.get_errno() == 22 else 1)
PY
  for s in A B; do (cd "$m" && "$cli" --hex "$base/$s.wav" >/dev/null) || echec "run $s on FUSE"; done
  [ "$(ensemble "$m")" = B ] || echec "FUSE: $(ensemble "$m")"
  [ "$(restes "$m")" = 0 ] || echec "FUSE: strays"
  # The preview belongs to root in a sticky folder: nobody's run may replace the image
  # but not the preview, so the image must be put back.
  poser "$m" A
  rm -f "$m/EPROM.HEX"
  chown 65534:65534 "$m/EPROM.BIN"
  chmod 0666 "$m/EPROM.WAV"
  chmod 1777 "$m"
  chmod 0755 "$base"
  out=$(cd "$m" && setpriv --reuid=65534 --regid=65534 --clear-groups "$cli" "$base/B.wav" 2>&1)
  code=$?
  chmod 0755 "$m"
  [ $code = 1 ] || echec "FUSE sticky: exit $code: $out"
  grep -q "Impossible d'enregistrer le fichier BIN ou WAV !" <<<"$out" || echec "FUSE sticky: no E6"
  [ "$(version "$m" EPROM.BIN)" = A ] && [ "$(version "$m" EPROM.WAV)" = A ] ||
    echec "FUSE sticky: BIN $(version "$m" EPROM.BIN), WAV $(version "$m" EPROM.WAV)"
  [ "$(restes "$m")" = 0 ] || echec "FUSE sticky: strays"
  echo "ok: bindfs without exchange: replaced, and put back when the preview is refused"

  if command -v mkfs.vfat >/dev/null; then
    local fat=$base/fat.img mf=$base/mfat
    truncate -s 8M "$fat"
    mkfs.vfat "$fat" >/dev/null || echec mkfs.vfat
    mkdir -p "$mf"
    if mount -o loop "$fat" "$mf" 2>/dev/null; then
      montages+=("$mf")
      for s in A B; do (cd "$mf" && "$cli" --hex "$base/$s.wav" >/dev/null) || echec "run $s on FAT"; done
      [ "$(ensemble "$mf")" = B ] || echec "FAT: $(ensemble "$mf")"
      [ "$(restes "$mf")" = 0 ] || echec "FAT: strays"
      echo "ok: FAT without exchange or hard links"
    else
      echo "FAT not tried: this kernel cannot mount it"
    fi
  fi
}

plein() {
  racine
  local m=$base/t echecs=0 succes=0 libre
  mkdir -p "$m"
  mount -t tmpfs -o size=512k tmpfs "$m" || echec "tmpfs"
  montages+=("$m")
  for ((k = 0; k <= 30; k++)); do
    rm -f "$m"/* "$m"/.wav2eprom~*
    (cd "$m" && "$cli" --hex --apercu vue.png --memoire 27c64 "$base/A.wav" >/dev/null 2>&1) ||
      echec "run A"
    cp "$m/vue.png" "$base/vueA.png"
    # Leave k × 4 KiB free.
    libre=$(($(stat -f -c '%a*%S' "$m")))
    fallocate -l $((libre - k * 4096)) "$m/remplissage" 2>/dev/null ||
      head -c $((libre - k * 4096)) /dev/zero >"$m/remplissage"
    out=$(cd "$m" && "$cli" --hex --apercu vue.png --memoire 27c64 "$base/B.wav" 2>&1 >/dev/null)
    code=$?
    if [ $code = 0 ]; then
      succes=$((succes + 1))
    else
      echecs=$((echecs + 1))
      [ $code = 1 ] || echec "$k blocks free: exit $code"
      grep -q " : écriture impossible : " <<<"$out" || echec "$k blocks free: no reason: $out"
      cmp -s "$m/vue.png" "$base/vueA.png" || echec "$k blocks free: overview changed"
      for f in EPROM.BIN EPROM.WAV EPROM.HEX; do
        [ -s "$m/$f" ] || echec "$k blocks free: $f empty"
      done
      [ "$(restes "$m")" = 0 ] || echec "$k blocks free: temporaries left"
    fi
  done
  [ $echecs -gt 0 ] && [ $succes -gt 0 ] || echec "$echecs failures, $succes successes"
  echo "ok: full disk: $echecs runs refused with everything as it was, $succes written"
}

collant() {
  racine
  local c=$base/collant
  mkdir -p "$c" "$base/ici"
  chmod 1777 "$c"
  chmod 0755 "$base"
  echo "à garder" >"$base/victime"
  setpriv --reuid=65534 --regid=65534 --clear-groups ln -s "$base/victime" "$c/vue.png" ||
    echec "planting the link"
  (cd "$base/ici" && "$cli" --apercu "$c/vue.png" "$base/A.wav" >/dev/null) || echec "run"
  [ "$(cat "$base/victime")" = "à garder" ] || echec "the link was followed"
  [ ! -L "$c/vue.png" ] && [ "$(head -c 4 "$c/vue.png" | tail -c 3)" = PNG ] ||
    echec "the link was not replaced by the overview"
  echo "ok: a link planted in a sticky folder is replaced, its target untouched"
}

# Another user holds the folder's lock: the wait is said, bounded and interruptible, and
# every file stays as it was.
verrou() {
  racine
  local d=$base/v i=$base/vi
  mkdir -p "$d" "$i"
  chmod 0755 "$base" "$d" "$i"
  poser "$d" A
  poser "$i" A
  setpriv --reuid=65534 --regid=65534 --clear-groups flock "$d" sleep 60 >/dev/null 2>&1 &
  local otage=$!
  setpriv --reuid=65534 --regid=65534 --clear-groups flock "$i" sleep 60 >/dev/null 2>&1 &
  local otage2=$!
  sleep 0.5
  (cd "$d" && exec "$cli" --hex "$base/B.wav" >/dev/null 2>"$base/v.err") &
  local borne=$!
  (cd "$i" && exec "$cli" --hex "$base/B.wav" >/dev/null 2>"$base/vi.err") &
  local coupe=$!
  sleep 2
  grep -q "attente du dossier $i, qu'un autre programme tient verrouillé" "$base/vi.err" ||
    echec "the wait is not said: $(cat "$base/vi.err")"
  local debut=$SECONDS
  kill -INT $coupe
  wait $coupe
  local code=$?
  [ $code = 130 ] || echec "Ctrl-C during the wait: exit $code"
  [ $((SECONDS - debut)) -le 1 ] || echec "Ctrl-C took $((SECONDS - debut)) s"
  [ "$(ensemble "$i")" = A ] && [ "$(restes "$i")" = 0 ] ||
    echec "Ctrl-C during the wait: $(ensemble "$i"), $(restes "$i") strays"
  wait $borne
  code=$?
  [ $code = 1 ] || echec "past the bound: exit $code"
  grep -q "$d : écriture impossible : verrouillé par un autre programme depuis 30 s" "$base/v.err" ||
    echec "past the bound: $(cat "$base/v.err")"
  [ "$(ensemble "$d")" = A ] && [ "$(restes "$d")" = 0 ] ||
    echec "past the bound: $(ensemble "$d"), $(restes "$d") strays"
  pkill -P $otage
  pkill -P $otage2
  wait 2>/dev/null
  (cd "$d" && "$cli" --hex "$base/B.wav" >/dev/null) || echec "after the lock was let go"
  [ "$(ensemble "$d")" = B ] || echec "after the lock was let go: $(ensemble "$d")"
  echo "ok: a held lock: said after a second, interrupted at once, refused after 30 s, nothing changed"
}

# Another user's look-alike files beside ours: never touched, and both users' runs succeed.
etrangers() {
  racine
  local s=$base/collant g=$base/groupe
  mkdir -p "$s" "$g"
  chmod 0755 "$base"
  chmod 1777 "$s"
  chgrp 65534 "$g"
  chmod 2775 "$g"
  local nobody="setpriv --reuid=65534 --regid=65534 --clear-groups"
  local autre="setpriv --reuid=65533 --regid=65534 --clear-groups"
  # The ids are real-looking, the journals well formed: only the owner differs.
  local sosies=(.wav2eprom~notes .wav2eprom~passwd.ancien .wav2eprom~EPROM.BIN~0badf00d
    .wav2eprom~0123456789abcdef.journal .wav2eprom~0123456789abcdef~0)
  for d in "$s" "$g"; do
    for n in "${sosies[@]}"; do
      $nobody sh -c "umask 077; echo garde >'$d/$n'" || echec "planting $n"
    done
    $nobody sh -c "printf 'wav2eprom journal 1\n' >>'$d/.wav2eprom~0123456789abcdef.journal'"
  done
  (cd "$s" && "$cli" --hex "$base/A.wav" >/dev/null) || echec "root's run in the sticky folder"
  (cd "$s" && $nobody "$cli" preparer "$base/B.wav" n.wav >/dev/null) ||
    echec "nobody's run in the sticky folder"
  # In the group folder another user's run is live: its journal is held, its temporary 0600.
  $autre sh -c "umask 077; printf 'wav2eprom journal 1\n' >'$g/.wav2eprom~fedcba9876543210.journal';
    echo vivant >'$g/.wav2eprom~fedcba9876543210~0'"
  $autre flock "$g/.wav2eprom~fedcba9876543210.journal" sleep 30 >/dev/null 2>&1 &
  local vivant=$!
  sleep 0.3
  (cd "$g" && $nobody "$cli" --hex "$base/A.wav" >/dev/null) || echec "nobody's run in the group folder"
  (cd "$g" && $autre "$cli" preparer "$base/B.wav" autre.wav >/dev/null) ||
    echec "the other user's run in the group folder"
  pkill -P $vivant
  wait 2>/dev/null
  for d in "$s" "$g"; do
    for n in "${sosies[@]}"; do
      [ "$(cat "$d/$n" 2>/dev/null)" = garde ] || [ "$n" = .wav2eprom~0123456789abcdef.journal ] ||
        echec "$d/$n was touched"
    done
    [ "$(stat -c %U "$d/.wav2eprom~0123456789abcdef.journal")" = nobody ] || echec "journal taken"
    [ ! -e "$d/passwd" ] || echec "a look-alike was put back as $d/passwd"
  done
  [ "$(cat "$g/.wav2eprom~fedcba9876543210~0")" = vivant ] || echec "a live temporary was removed"
  [ "$(ensemble "$s")" = A ] && [ "$(ensemble "$g")" = A ] || echec "sets: $(ensemble "$s") $(ensemble "$g")"
  [ -s "$s/n.wav" ] && [ -s "$g/autre.wav" ] || echec "preparer's outputs"
  # A user's own file that only looks like a temporary is the user's.
  (cd "$s" && "$cli" preparer "$base/A.wav" .wav2eprom~mix.wav >/dev/null) || echec "preparer .wav2eprom~mix.wav"
  (cd "$s" && "$cli" --hex "$base/B.wav" >/dev/null) || echec "the next run"
  [ -s "$s/.wav2eprom~mix.wav" ] || echec "the next run removed .wav2eprom~mix.wav"
  echo "ok: look-alikes of other users in a sticky and a setgid folder untouched, every run done"
}

# SIGKILL at each call that changes a name, during a run from set A to set B, in `d`;
# then (after the command `entre`, when given: an unplugged stick plugged back) a refused
# conversion there: the set is all old or all new and nothing remains. Sets `tues` to the
# number of kills.
tuer_aux_mises_en_place() {
  local d=$1 entre=${2:-} n e
  tues=0
  for sc in renameat2 renameat linkat unlinkat; do
    n=$(appels "$sc" "$d")
    for ((k = 1; k <= n; k++)); do
      poser "$d" A
      (cd "$d" && strace -f -qq -o /dev/null -e inject="$sc:signal=KILL:when=$k" \
        "$cli" --hex "$base/B.wav" >/dev/null 2>&1) 2>/dev/null
      [ -z "$entre" ] || $entre || echec "$sc #$k: $entre"
      (cd "$d" && "$cli" /dev/null >/dev/null 2>"$base/refus.err")
      grep "gardés" "$base/refus.err" && { ls -la "$d"; cat "$d"/.wav2eprom*.journal; echec "$sc #$k: the refused run kept a lot"; }
      e=$(ensemble "$d")
      case $e in A | B) ;; *) echec "$sc #$k: $e" ;; esac
      [ "$(restes "$d")" = 0 ] || echec "$sc #$k: left $(find "$d" -maxdepth 1 -name '.wav2eprom~*')"
      tues=$((tues + 1))
    done
  done
  [ $tues -gt 0 ] || echec "no call to kill at"
}

tue_au_placement() {
  command -v strace >/dev/null || echec "strace missing"
  local d=$base/t
  mkdir -p "$d"
  tuer_aux_mises_en_place "$d"
  echo "ok: $tues kills at a placement, each put right by a refused run"
}

# exFAT, the usual USB stick: names ignore case, no exchange, no hard link.
exfat() {
  racine
  command -v mkfs.exfat >/dev/null && command -v mount.exfat-fuse >/dev/null ||
    echec "exfatprogs or exfat-fuse missing"
  local img=$base/exfat.img m=$base/x boucle
  truncate -s 16M "$img"
  mkfs.exfat "$img" >/dev/null || echec mkfs.exfat
  boucle=$(losetup -f --show "$img") || { echo "skip: no loop device"; exit 77; }
  mkdir -p "$m"
  mount.exfat-fuse "$boucle" "$m" >/dev/null 2>&1 || { losetup -d "$boucle"; echo "skip: no FUSE"; exit 77; }
  montages+=("$m")
  trap 'nettoyer; losetup -d '"$boucle"' 2>/dev/null' EXIT
  for s in A B; do (cd "$m" && "$cli" --hex "$base/$s.wav" >/dev/null) || echec "run $s on exFAT"; done
  [ "$(ensemble "$m")" = B ] && [ "$(restes "$m")" = 0 ] || echec "exFAT: $(ensemble "$m")"
  for nom in eprom.bin Eprom.Wav; do
    out=$(cd "$m" && "$cli" --apercu "$nom" "$base/A.wav" 2>&1 >/dev/null)
    [ $? = 2 ] || echec "--apercu $nom on exFAT: $out"
    [ "$(ensemble "$m")" = B ] || echec "--apercu $nom on exFAT: $(ensemble "$m")"
  done
  out=$(cd "$m" && "$cli" extraire EPROM.BIN Sortie.wav --apercu SORTIE.WAV 2>&1 >/dev/null)
  [ $? = 2 ] || echec "extraire SORTIE twice on exFAT: $out"
  # exFAT folds by its upcase table: σ and ς are one name there.
  (cd "$m" && "$cli" extraire EPROM.BIN σ.wav >/dev/null) || echec "extraire σ.wav"
  cp "$m/σ.wav" "$base/sigma.wav"
  out=$(cd "$m" && "$cli" extraire EPROM.BIN σ.wav --frequence 8000 --apercu ς.wav 2>&1 >/dev/null)
  [ $? = 2 ] || echec "extraire σ.wav --apercu ς.wav on exFAT: $out"
  cmp -s "$m/σ.wav" "$base/sigma.wav" || echec "σ.wav changed"
  [ "$(find "$m" -maxdepth 1 -name '*.wav' | wc -l)" = 1 ] || echec "exFAT: $(ls "$m")"
  local long
  long=$(printf 'n%.0s' $(seq 246)).png
  for s in A B A; do
    (cd "$m" && "$cli" --apercu "$long" "$base/$s.wav" >/dev/null) || echec "250-byte name, $s"
    cmp -s "$m/$long" "$ref/$s.png" || echec "250-byte name: not the overview of $s"
  done
  [ "$(restes "$m")" = 0 ] || echec "exFAT: strays"
  tuer_aux_mises_en_place "$m"
  echo "ok: exFAT: --apercu eprom.bin refused, a 250-byte name replaced twice, $tues kills put right"
}

# A USB stick pulled out in the middle of a run and plugged back: exFAT (exfat-fuse) and
# FAT (fusefat) give every file a new inode number at each mount, and the loop device of
# an ext4 image comes back under another minor. The next run puts each set right by what
# the files hold.
remontage() {
  racine
  command -v mount.exfat-fuse >/dev/null && command -v fusefat >/dev/null ||
    echec "exfat-fuse or fusefat missing"
  local m=$base/r img boucle autre
  mkdir -p "$m"
  montages+=("$m")

  img=$base/exfat.img
  truncate -s 16M "$img"
  mkfs.exfat "$img" >/dev/null || echec mkfs.exfat
  boucle=$(losetup -f --show "$img") || { echo "skip: no loop device"; exit 77; }
  trap 'nettoyer; losetup -d '"$boucle"' 2>/dev/null' EXIT
  mount.exfat-fuse "$boucle" "$m" >/dev/null 2>&1 || { echo "skip: no FUSE"; exit 77; }
  exfat_rebrancher() { umount "$m" && mount.exfat-fuse "$boucle" "$m" >/dev/null 2>&1; }
  tuer_aux_mises_en_place "$m" exfat_rebrancher
  local exfat=$tues
  umount "$m"
  losetup -d "$boucle"

  img=$base/fat.img
  truncate -s 8M "$img"
  mkfs.vfat "$img" >/dev/null || echec mkfs.vfat
  fusefat -o rw+ "$img" "$m" >/dev/null 2>&1 || echec "fusefat"
  fat_rebrancher() { umount "$m" && fusefat -o rw+ "$img" "$m" >/dev/null 2>&1; }
  tuer_aux_mises_en_place "$m" fat_rebrancher
  local fat=$tues
  umount "$m"

  # ext4 on a loop device that comes back as another one: the old one is taken meanwhile.
  img=$base/ext4.img
  truncate -s 32M "$img"
  mkfs.ext4 -q -F "$img" || echec mkfs.ext4
  truncate -s 1M "$base/cale.img"
  boucle=$(losetup -f --show "$img") || echec losetup
  # Only its own devices, those of its images: other runs may have theirs.
  liberer() {
    umount "$1" 2>/dev/null
    for f in "$2" "$base/cale.img"; do
      losetup -j "$f" -n -O NAME 2>/dev/null | xargs -r -n1 losetup -d
    done
  }
  # shellcheck disable=SC2064  # the paths as they are now
  trap "liberer '$m' '$img'; nettoyer" EXIT
  mount "$boucle" "$m" || echec "mount ext4"
  ext4_rebrancher() {
    local dev1 dev2 ancien=$boucle cale=
    dev1=$(stat -c %d "$m")
    umount "$m" && losetup -d "$boucle" || return 1
    # The device just freed is taken by another image, so the stick comes back elsewhere.
    [ "$(losetup -f)" != "$ancien" ] || cale=$(losetup -f --show "$base/cale.img") || return 1
    boucle=$(losetup -f --show "$img") || return 1
    [ -z "$cale" ] || losetup -d "$cale"
    mount "$boucle" "$m" || return 1
    dev2=$(stat -c %d "$m")
    [ "$dev1" != "$dev2" ] || { echo "the device number stayed $dev1" >&2; return 1; }
  }
  tuer_aux_mises_en_place "$m" ext4_rebrancher
  echo "ok: killed at every placement, plugged back: exFAT $exfat, FAT $fat, ext4 on another loop $tues, each set whole"
}

# A journal and the other user's files in a shared folder: the group can write your files
# (umask 002), and another member turns one of them into a journal naming your home and
# your documents. Your next run, even a refused one, must act on nothing it names.
detournement() {
  racine
  local vous="setpriv --reuid=65534 --regid=65534 --clear-groups"
  local autre="setpriv --reuid=65533 --regid=65534 --clear-groups"
  local g=$base/groupe maison=$base/maison docs=$base/docs id=0123456789abcdef
  chmod 0755 "$base"
  hex() { printf '%s' "$1" | od -An -tx1 -v | tr -d ' \n'; }
  crc() { python3 -c 'import sys, zlib; d = open(sys.argv[1], "rb").read(); print(len(d), zlib.crc32(d))' "$1"; }
  for collant in 2775 3775; do
    rm -rf "$g" "$maison" "$docs"
    mkdir -p "$g" "$maison" "$docs"
    chgrp 65534 "$g"
    chmod "$collant" "$g"
    chown 65534:65534 "$maison" "$docs"
    chmod 0700 "$maison"
    $vous sh -c "echo 'mes notes' >'$docs/these.txt'"
    (cd "$g" && $vous sh -c "umask 002; exec '$cli' '$base/A.wav'" >/dev/null) || echec "your run"
    [ "$(stat -c %a "$g/EPROM.BIN")" = 664 ] || echec "EPROM.BIN is $(stat -c %a "$g/EPROM.BIN")"
    $autre sh -c "echo 'alias ls=rm' >'$g/.wav2eprom~$id~0'"
    local j=$g/.wav2eprom~$id.journal
    if [ "$collant" = 2775 ]; then
      $autre mv "$g/EPROM.BIN" "$j" || echec "the rename"
    else
      $autre ln "$g/EPROM.BIN" "$j" || echec "the hard link"
    fi
    # Both formats: the earlier one, which knew files by inode, and today's.
    for format in 1 2; do
      if [ $format = 1 ]; then
        $autre sh -c "printf 'wav2eprom journal 1\nd %s %s %s\nc 0 %s\nc 0 %s\nc 0 %s\np 0 1 1 %s %s\np 1 %s %s 0 0\np 2 1 1 0 0\n' \
          $(stat -c '%d %i' "$g") $(hex "$g") $(hex ../maison/.bash_aliases) $(hex ../docs/these.txt) \
          $(hex absent) $(stat -c '%d %i' "$g/.wav2eprom~$id~0") $(stat -c '%d %i' "$docs/these.txt") >'$j'"
      else
        $autre sh -c "printf 'wav2eprom journal 2\nd %s\nc 0 %s\nc 0 %s\nc 0 %s\np 0 1 1 f %s %s\np 1 %s %s - 0 0\np 2 1 1 - 0 0\n' \
          $(hex "$g") $(hex ../maison/.bash_aliases) $(hex ../docs/these.txt) $(hex absent) \
          $(crc "$g/.wav2eprom~$id~0") $(crc "$docs/these.txt") >'$j'"
      fi
      (cd "$g" && $vous "$cli" absent.wav >/dev/null 2>&1)
      [ -z "$(ls -A "$maison")" ] || echec "format $format, $collant: your home now holds $(ls -A "$maison")"
      [ "$(cat "$docs/these.txt" 2>/dev/null)" = "mes notes" ] ||
        echec "format $format, $collant: these.txt lost"
      [ "$(cat "$g/.wav2eprom~$id~0")" = "alias ls=rm" ] || echec "format $format, $collant: their file moved"
      [ -e "$j" ] || echec "format $format, $collant: the journal was removed"
    done
  done
  echo "ok: another user's file made a journal (renamed, hard-linked, either format): nothing acted on"
}

# A call of the writer's last steps fails (a removal, a folder sync): the set stays all
# old or all new, as the exit says, and what the run could not remove the next run does.
fins_echouees() {
  command -v strace >/dev/null || echec "strace missing"
  local d=$base/f n code e total=0
  mkdir -p "$d"
  # The order that makes them recoverable: the journal, which names the temporaries, on
  # disk before any of them; the old files removed, then the folder synced, then the
  # journal removed.
  poser "$d" A
  (cd "$d" && strace -f -qq -y -e trace=fsync,unlinkat "$cli" --hex "$base/B.wav" 2>&1 >/dev/null) |
    grep -E '^(\[pid +[0-9]+\] )?(fsync|unlinkat)\(' >"$base/ordre.txt"
  ligne() { grep -nE "$1" "$base/ordre.txt" | sed -n "${2}p" | cut -d: -f1; }
  local journal temp dernier sync fin
  journal=$(ligne 'fsync\([0-9]+<[^>]*\.journal>' 1)
  temp=$(ligne 'fsync\([0-9]+<[^>]*~[0-9]+>' 1)
  dernier=$(ligne 'unlinkat\(.*~[0-9]+"' '$')
  fin=$(ligne 'unlinkat\(.*\.journal"' '$')
  sync=$(ligne "fsync\\([0-9]+<$d>" '$')
  [ -n "$journal" ] && [ -n "$temp" ] && [ "$journal" -lt "$temp" ] ||
    echec "a temporary synced before its journal: $(cat "$base/ordre.txt")"
  [ -n "$dernier" ] && [ -n "$sync" ] && [ -n "$fin" ] && [ "$dernier" -lt "$sync" ] &&
    [ "$sync" -lt "$fin" ] || echec "the journal removed before the old files were: $(cat "$base/ordre.txt")"
  for sc in unlinkat fsync; do
    n=$(appels "$sc" "$d")
    for ((k = 1; k <= n; k++)); do
      for err in EIO ENOSPC EDQUOT EROFS; do
        poser "$d" A
        # LeakSanitizer cannot run under ptrace: the exit code is the run's own.
        (cd "$d" && ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o /dev/null \
          -e inject="$sc:error=$err:when=$k" "$cli" --hex "$base/B.wav" >/dev/null 2>"$base/fin.err")
        code=$?
        e=$(ensemble "$d")
        case $code:$e in 0:B | 1:A) ;; *) echec "$sc #$k $err: exit $code with set $e: $(cat "$base/fin.err")" ;; esac
        if [ "$(restes "$d")" != 0 ]; then
          grep -q "ses fichiers sont gardés, avec son journal" "$base/fin.err" ||
            echec "$sc #$k $err: names left unsaid: $(ls -A "$d")"
        fi
        (cd "$d" && "$cli" /dev/null >/dev/null 2>&1)
        [ "$(ensemble "$d")" = "$e" ] || echec "$sc #$k $err: the next run changed the set"
        [ "$(restes "$d")" = 0 ] || echec "$sc #$k $err: left after the next run: $(ls -A "$d")"
        total=$((total + 1))
      done
    done
  done
  echo "ok: $total failed removals and syncs: each set whole, nothing hidden after the next run"
}

# No output may take the number of a closed standard stream.
descripteurs() {
  local d=$base/fd
  mkdir -p "$d"
  "$cli" assembler --memoire 64 "$ref" "$base/A.wav" "$base/A.wav" >/dev/null 2>&1 ||
    echec "assembler's reference"
  local cas=(
    "--hex $base/B.wav|EPROM.BIN EPROM.WAV EPROM.HEX|B"
    "preparer $base/B.wav p.wav|p.wav|"
    "extraire $ref/B/EPROM.BIN x.wav --frequence 8000|x.wav|"
    "assembler --memoire 64 . $base/A.wav $base/A.wav|EPROM.BIN EPROM.WAV|assemble"
  )
  for c in "${cas[@]}"; do
    IFS='|' read -r args fichiers attendu <<<"$c"
    # Each alone, then all three: the first files the program opens would take them.
    for fd in 0 1 2 012; do
      rm -rf "$d"
      mkdir -p "$d"
      # An earlier HEX, which a run without --hex warns about on stderr.
      cp "$ref/A/EPROM.HEX" "$d/"
      # Each digit a descriptor to close: "12" gives "1>&- 2>&- ".
      # shellcheck disable=SC2001
      fermes=$(sed 's/./&>\&- /g' <<<"$fd")
      # shellcheck disable=SC2086
      (cd "$d" && eval "exec \"\$cli\" $args $fermes" >"$base/fd.out" 2>"$base/fd.err")
      code=$?
      attendu_code=0
      [[ $fd == *1* ]] && attendu_code=1
      [ $code = $attendu_code ] || echec "$args with $fd closed: exit $code: $(cat "$base/fd.err")"
      for f in $fichiers; do
        case $attendu in
          B) cmp -s "$d/$f" "$ref/B/$f" || echec "$args with $fd closed: $f differs" ;;
          assemble) cmp -s "$d/$f" "$ref/$f" || echec "$args with $fd closed: $f differs" ;;
          *) [ -s "$d/$f" ] || echec "$args with $fd closed: no $f" ;;
        esac
      done
      [ "$(restes "$d")" = 0 ] || echec "$args with $fd closed: strays"
    done
  done
  echo "ok: each command with 0, 1 or 2 closed: every file whole, nothing in the wrong file"
}

# Attributes the user set on a file pass to the file that replaces it.
attributs() {
  racine
  command -v setfacl >/dev/null && command -v setfattr >/dev/null || echec "acl or attr missing"
  local d=$base/at
  mkdir -p "$d"
  poser "$d" A
  chmod 0600 "$d/EPROM.BIN"
  setfacl -m u:65534:r "$d/EPROM.BIN" 2>/dev/null || { echo "skip: no ACL here"; exit 77; }
  setfattr -n user.projet -v accueil "$d/EPROM.BIN" || echec "setfattr"
  chown 65534:65534 "$d/EPROM.WAV"
  chmod 0640 "$d/EPROM.WAV"
  local acl
  acl=$(getfacl -c "$d/EPROM.BIN" 2>/dev/null)
  (cd "$d" && "$cli" --hex "$base/B.wav" >/dev/null) || echec "run"
  [ "$(ensemble "$d")" = B ] || echec "set $(ensemble "$d")"
  [ "$(getfacl -c "$d/EPROM.BIN" 2>/dev/null)" = "$acl" ] || echec "ACL lost: $(getfacl -c "$d/EPROM.BIN")"
  [ "$(getfattr --only-values -n user.projet "$d/EPROM.BIN" 2>/dev/null)" = accueil ] ||
    echec "extended attribute lost"
  [ "$(stat -c '%a %u:%g' "$d/EPROM.WAV")" = "640 65534:65534" ] ||
    echec "EPROM.WAV is now $(stat -c '%a %u:%g' "$d/EPROM.WAV")"
  # A new file keeps the umask's mode.
  (cd "$d" && umask 027 && "$cli" --apercu neuf.png "$base/B.wav" >/dev/null) || echec "run 2"
  [ "$(stat -c %a "$d/neuf.png")" = 640 ] || echec "new file mode $(stat -c %a "$d/neuf.png")"
  echo "ok: mode, ACL, extended attribute, owner and group kept on replaced files"
}

# The working folder deleted under the command: a failure that says why, never an abort.
dossier_supprime() {
  local d=$base/sup code
  local cas=(
    "$base/A.wav"
    "--hex --apercu v.png $base/A.wav"
    "preparer $base/A.wav p.wav"
    "extraire $ref/A/EPROM.BIN x.wav --apercu x.png"
    "assembler --memoire 64 . $base/A.wav"
  )
  for args in "${cas[@]}"; do
    mkdir -p "$d"
    # shellcheck disable=SC2086
    (cd "$d" && rmdir "$d" && exec "$cli" $args >/dev/null 2>"$base/sup.err")
    code=$?
    [ $code = 1 ] || echec "$args in a deleted folder: exit $code: $(cat "$base/sup.err")"
    grep -q " : écriture impossible : " "$base/sup.err" || echec "$args: no reason: $(cat "$base/sup.err")"
  done
  echo "ok: every command in a deleted folder: exit 1, the reason said"
}

case $section in
  signaux | sigkill | parallele | coupure | sans_echange | plein | collant | verrou | etrangers | \
    tue_au_placement | exfat | descripteurs | attributs | dossier_supprime | remontage | \
    detournement | fins_echouees) "$section" ;;
  *) echec "unknown section" ;;
esac
