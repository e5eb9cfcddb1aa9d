#!/usr/bin/env bash
# Unpacks Debian's source package PAQUET into DOSSIER, for the page's build: the version
# of the -dev package installed (PAQUET_DEV) when there is one, so that the page and the
# command line run the same library. Debian's own archive only, through a private apt
# state in DOSSIER's parent; the system's apt is left as it is.
set -euo pipefail
[ $# -eq 3 ] || { echo "usage : $0 PAQUET PAQUET_DEV DOSSIER" >&2; exit 2; }
paquet=$1 dev=$2 dossier=$3
etat=$(dirname "$dossier")/apt-sources
mkdir -p "$etat/lists/partial" "$etat/cache/archives/partial" "$etat/travail"
cle=/usr/share/keyrings/debian-archive-keyring.gpg
cat >"$etat/sources.list" <<LISTE
deb-src [signed-by=$cle] http://deb.debian.org/debian bookworm main
deb-src [signed-by=$cle] http://deb.debian.org/debian bookworm-updates main
deb-src [signed-by=$cle] http://deb.debian.org/debian-security bookworm-security main
LISTE
apt=(apt-get -q -o Dir::Etc::SourceList="$etat/sources.list" -o Dir::Etc::SourceParts=/nonexistent
  -o Dir::State::Lists="$etat/lists" -o Dir::Cache="$etat/cache" -o Debug::NoLocking=1
  -o APT::Sandbox::User="$(id -un)")
"${apt[@]}" update >/dev/null
version=$(dpkg-query -W -f='${source:Version}' "$dev" 2>/dev/null || true)
rm -rf "$etat/travail" && mkdir -p "$etat/travail"
(cd "$etat/travail" && "${apt[@]}" source "$paquet${version:+=$version}" >/dev/null)
rm -rf "$dossier"
mv "$(find "$etat/travail" -mindepth 1 -maxdepth 1 -type d | head -n 1)" "$dossier"
