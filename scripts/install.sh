#!/usr/bin/env bash
# Puts the native Linux plug-ins where Linux hosts look for them, or takes
# back what an earlier run put there (make install, make uninstall).
#
#   scripts/install.sh install [--dist DIR] [--prefix DIR] [--destdir DIR] [--vst2 Trommex|TrommexFixed]
#   scripts/install.sh uninstall [--prefix DIR] [--destdir DIR]
#
# DIR of --dist defaults to dist/linux-x86_64. Without a prefix the plug-ins
# go to one user's folders, ~/.vst (VST 2.4), ~/.vst3, ~/.clap and ~/.lv2;
# with one, to PREFIX/lib/vst, PREFIX/lib/vst3, PREFIX/lib/clap and
# PREFIX/lib/lv2. A destdir goes in front of every path written (a
# packager's staging folder); the paths recorded are those without it.
#
# VST 2.4: Trommex and TrommexFixed report the same unique ID, so the VST
# folder gets only one of them (Trommex unless --vst2 TrommexFixed), with
# Brakkum2. The LV2, VST3 and CLAP editions have IDs of their own: all three
# of each go in.
#
# What a run installed is recorded in PREFIX/share/trommex-brakkum2/installed
# (~/.local/share/... for one user): each plug-in file and bundle folder with
# the SHA-256 sum of its contents, and each folder the run had to make.
# Uninstall removes only what that record names: a file or bundle that has
# changed since (a file added into a bundle, say) is left where it is, with a
# warning; a folder only when it is empty. Installing again replaces the
# plug-ins and takes back what the earlier run installed and this one does
# not (the other Trommex build).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
instruments=(Trommex TrommexFixed Brakkum2)
record_name=trommex-brakkum2/installed

fail() {
  echo "install.sh: $*" >&2
  exit 1
}
usage() {
  sed -n '5,6p' "$0" | sed 's/^# */usage: /' >&2
  exit 2
}

[ $# -ge 1 ] || usage
command=$1
shift
case $command in
  install | uninstall) ;;
  *) usage ;;
esac
dist=$root/dist/linux-x86_64
prefix=
destdir=
vst2=Trommex
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || usage
  case $1 in
    --dist) dist=$2 ;;
    --prefix) prefix=$2 ;;
    --destdir) destdir=$2 ;;
    --vst2) vst2=$2 ;;
    *) usage ;;
  esac
  shift 2
done

case $vst2 in
  Trommex | TrommexFixed) ;;
  *) fail "--vst2 takes Trommex or TrommexFixed, not '$vst2'" ;;
esac
# The folders, as the hosts will see them (without the destdir).
if [ -n "$prefix" ]; then
  [[ $prefix == /* ]] || fail "PREFIX must be an absolute path, not '$prefix'"
  base=${prefix%/}
  vst=$base/lib/vst vst3=$base/lib/vst3 clap=$base/lib/clap lv2=$base/lib/lv2
  share=$base/share
else
  [[ ${HOME:-} == /?* ]] || fail "HOME is not set to an absolute path; give a PREFIX"
  base=${HOME%/}
  vst=$base/.vst vst3=$base/.vst3 clap=$base/.clap lv2=$base/.lv2
  share=$base/.local/share
fi
destdir=${destdir%/}
record=$share/$record_name

# The SHA-256 sum of a file's bytes, or of a folder's listing and every file
# in it; "none" for what is neither (a link, say, or nothing).
content_sum() {
  local path=$1
  if [ -L "$path" ]; then
    echo none
  elif [ -f "$path" ]; then
    sha256sum <"$path" | cut -d' ' -f1
  elif [ -d "$path" ]; then
    (
      cd "$path"
      find . -mindepth 1 -printf '%y %P\n' | LC_ALL=C sort
      find . -type f -printf '%P\0' | LC_ALL=C sort -z | xargs -0 -r sha256sum --
    ) | sha256sum | cut -d' ' -f1
  else
    echo none
  fi
}

# Whether a recorded path is one this script installs or makes: a plug-in
# straight inside one of the four folders, or a folder on the way to them or
# to the record. Anything else in a record is never touched.
ours() {
  local kind=$1 path=$2 folder name
  case $kind in
    file | bundle)
      folder=${path%/*} name=${path##*/}
      case $folder:$name in
        "$vst":*.so | "$vst3":*.vst3 | "$clap":*.clap | "$lv2":*.lv2) return 0 ;;
      esac
      ;;
    dir)
      for folder in "$vst" "$vst3" "$clap" "$lv2" "${record%/*}"; do
        if [ "$path" = "$folder" ] || [[ $folder == "$path"/* ]]; then
          return 0
        fi
      done
      ;;
  esac
  return 1
}

# The record: kind, sum (- for a folder made) and path, one entry a line.
declare -A kind_of=() sum_of=()
order=()
read_record() {
  local kind sum path
  [ -f "$destdir$record" ] || return 0
  while IFS=' ' read -r kind sum path; do
    if [ -z "$path" ] || ! ours "$kind" "$path"; then
      echo "install.sh: $destdir$record: ignoring the entry '$kind $sum $path'" >&2
      continue
    fi
    [ -n "${kind_of[$path]:-}" ] || order+=("$path")
    kind_of[$path]=$kind sum_of[$path]=$sum
  done <"$destdir$record"
}
# note KIND SUM PATH
note() {
  [ -n "${kind_of[$3]:-}" ] || order+=("$3")
  kind_of[$3]=$1 sum_of[$3]=$2
}
forget() {
  unset "kind_of[$1]" "sum_of[$1]"
}
# Written whole (a new file renamed over the old), after every step, so that
# a run cut short leaves a record of everything it put there.
write_record() {
  local path
  for path in "${order[@]}"; do
    if [ -n "${kind_of[$path]:-}" ]; then
      printf '%s %s %s\n' "${kind_of[$path]}" "${sum_of[$path]}" "$path"
    fi
  done >"$destdir$record.new"
  mv -f "$destdir$record.new" "$destdir$record"
}

# Removes a recorded file or bundle if it is as installed; says what it did.
take_back() {
  local path=$1 target=$destdir$1
  if [ ! -e "$target" ] && [ ! -L "$target" ]; then
    echo "gone already: $target"
  elif [ "$(content_sum "$target")" = "${sum_of[$path]}" ]; then
    rm -rf -- "$target"
    echo "removed $target"
  else
    echo "install.sh: left $target in place: it has changed since it was installed" >&2
  fi
  forget "$path"
}

# Makes a folder and those above it, noting each one made.
make_folder() {
  local path=$1 above
  if [ "$path" = / ]; then
    mkdir -p -- "${destdir:-/}"
    return 0
  fi
  [ -d "$destdir$path" ] && return 0
  above=${path%/*}
  make_folder "${above:-/}"
  mkdir -- "$destdir$path"
  note dir - "$path"
}

if [ "$command" = uninstall ]; then
  if [ ! -f "$destdir$record" ]; then
    echo "nothing to remove: no record of an install at $destdir$record"
    exit 0
  fi
  read_record
  for path in "${order[@]}"; do
    case ${kind_of[$path]:-} in
      file | bundle) take_back "$path" ;;
    esac
  done
  rm -f -- "$destdir$record"
  # Deepest first; a folder still holding something stays.
  while IFS= read -r path; do
    if [ -d "$destdir$path" ] && [ -z "$(ls -A -- "$destdir$path")" ]; then
      rmdir -- "$destdir$path"
    fi
  done < <(for path in "${order[@]}"; do
    if [ "${kind_of[$path]:-}" = dir ]; then echo "$path"; fi
  done | LC_ALL=C sort -r)
  exit 0
fi

# install: every source present before anything is written.
[ -d "$dist" ] || fail "$dist is missing: build the plug-ins first (make linux-x86_64)"
dist=$(cd "$dist" && pwd)
# source in dist, kind, folder it goes into
items=("$vst2.so file $vst" "Brakkum2.so file $vst")
for name in "${instruments[@]}"; do
  items+=("vst3/$name.vst3 bundle $vst3" "clap/$name.clap file $clap" "lv2/$name.lv2 bundle $lv2")
done
for item in "${items[@]}"; do
  read -r source kind folder <<<"$item"
  case $kind in
    file) [ -f "$dist/$source" ] && [ ! -L "$dist/$source" ] ;;
    bundle) [ -d "$dist/$source" ] && [ -n "$(ls -A "$dist/$source")" ] ;;
  esac || fail "$dist/$source is missing: build the plug-ins first (make linux-x86_64)"
done

read_record
make_folder "${record%/*}"
write_record
installed=()
staged=
trap 'if [ -n "$staged" ]; then rm -rf -- "$staged"; fi' EXIT
for item in "${items[@]}"; do
  read -r source kind folder <<<"$item"
  make_folder "$folder"
  path=$folder/${source##*/}
  target=$destdir$path
  if [ -e "$target" ] || [ -L "$target" ]; then
    if [ -z "${kind_of[$path]:-}" ]; then
      echo "replacing $target (not installed by this script)"
    elif [ "$(content_sum "$target")" != "${sum_of[$path]}" ]; then
      echo "replacing $target (changed since it was installed)"
    fi
  fi
  # Copied beside the target, then put in its place.
  staged=$destdir$folder/.${source##*/}.installing
  rm -rf -- "$staged"
  cp -R -- "$dist/$source" "$staged"
  # Libraries and folders 0755, the rest 0644 (the plug-in files are all
  # libraries).
  if [ "$kind" = file ]; then
    chmod 0755 "$staged"
  else
    find "$staged" -type d -exec chmod 0755 {} +
    find "$staged" -type f -exec chmod 0644 {} +
    find "$staged" -type f \( -name '*.so' -o -name '*.clap' \) -exec chmod 0755 {} +
  fi
  rm -rf -- "$target"
  mv -- "$staged" "$target"
  staged=
  note "$kind" "$(content_sum "$target")" "$path"
  write_record
  installed+=("$path")
  echo "installed $target"
done

# What the earlier run installed and this one did not.
for path in "${order[@]}"; do
  case ${kind_of[$path]:-} in
    file | bundle) ;;
    *) continue ;;
  esac
  for done_path in "${installed[@]}"; do
    [ "$path" = "$done_path" ] && continue 2
  done
  take_back "$path"
  write_record
done

other=TrommexFixed
[ "$vst2" = Trommex ] || other=Trommex
if [ -e "$destdir$vst/$other.so" ]; then
  echo "install.sh: $destdir$vst/$other.so is there too; it reports the same unique ID as $vst2.so," \
    "so a host sees only one of the two" >&2
fi
