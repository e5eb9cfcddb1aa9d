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
nettoyer() {
  for m in "${montages[@]}"; do umount -l "$m" 2>/dev/null; done
  rm -rf "$base"
}
trap nettoyer EXIT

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
  (cd "$ref/$s" && "$cli" --hex "$base/$s.wav" >sortie.txt) || echec "reference $s"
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
poser() {  # folder, image: the folder holds exactly that set
  rm -f "$1"/EPROM.* "$1"/.wav2eprom~*
  cp "$ref/$2"/EPROM.* "$1"/
}

signaux() {
  command -v strace >/dev/null || echec "strace missing"
  local d=$base/s n total=0
  mkdir -p "$d"
  declare -A numero=([INT]=2 [HUP]=1 [TERM]=15 [PIPE]=13)
  for sc in openat write fsync flock renameat2 unlinkat; do
    poser "$d" A
    n=$(cd "$d" && strace -f -qq -e trace="$sc" "$cli" --hex "$base/B.wav" 2>&1 >/dev/null |
      grep -c "^$sc(\|^\[pid .*\] $sc(")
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
    [ "$(restes "$d")" = 0 ] || echec "round $i: strays left after the next run"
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
      grep -q "impossible d'écrire .* : " <<<"$out" || echec "$k blocks free: no reason: $out"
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

case $section in
  signaux | sigkill | parallele | coupure | sans_echange | plein | collant) "$section" ;;
  *) echec "unknown section" ;;
esac
