#!/usr/bin/env bash
# check-install.sh INSTALL_SCRIPT DIST GROUP
#
# scripts/install.sh (make install, make uninstall) on this build's plug-ins
# in DIST, every case in folders of its own (their paths hold a space):
#   layout     the plug-ins land in the folders Linux hosts scan, for a
#              prefix under a staging folder (DESTDIR) and for one user
#              (HOME): each the same bytes as in DIST, libraries executable,
#              and no other file beside the record; only one of the two
#              Trommex builds in the VST 2.4 folder
#   uninstall  uninstall (also through make uninstall) leaves the folders
#              exactly as they were before the install, plug-ins planted
#              there beforehand included; with nothing installed it removes
#              nothing; what changed since the install stays; installing
#              again, or the other Trommex build, leaves one entry each; a
#              record naming paths outside the plug-in folders removes none
#   refusals   a missing or incomplete dist, a relative prefix, an unknown
#              Trommex build and no HOME are refused with a message naming
#              the fault, and nothing is written
set -euo pipefail

script=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
dist=$(cd "$2" && pwd)
group=$3
source_root=$(cd "$(dirname "$script")/.." && pwd)
instruments=(Trommex TrommexFixed Brakkum2)

top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
work="$top/install cases"
mkdir -p "$work"
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# Every entry under a folder with its kind, and every file's sum.
state() {
  (
    cd "$1"
    find . -mindepth 1 -printf '%y %P\n' | LC_ALL=C sort
    find . -type f -printf '%P\0' | LC_ALL=C sort -z | xargs -0 -r sha256sum --
  )
}

# Where a plug-in folder (vst, vst3, clap, lv2) or the record is,
# relative to the staging folder (prefix /usr) or to HOME (one user).
place() {
  local mode=$1 what=$2
  case $mode:$what in
    prefix:record) echo usr/share/trommex-brakkum2/installed ;;
    user:record) echo .local/share/trommex-brakkum2/installed ;;
    prefix:*) echo "usr/lib/$what" ;;
    user:*) echo ".$what" ;;
  esac
}

# What install puts where: the folder, the name there, the source in DIST.
expected_items() {
  local vst2=$1 name
  echo "vst $vst2.so $vst2.so"
  echo "vst Brakkum2.so Brakkum2.so"
  for name in "${instruments[@]}"; do
    echo "vst3 $name.vst3 vst3/$name.vst3"
    echo "clap $name.clap clap/$name.clap"
    echo "lv2 $name.lv2 lv2/$name.lv2"
  done
}

# install MODE ROOT ARGS...: one user with HOME=ROOT, or prefix /usr (unless
# ARGS give another) staged in ROOT.
install_into() {
  local mode=$1 root=$2
  shift 2
  if [ "$mode" = user ]; then
    HOME=$root "$script" "$@"
  else
    "$script" "$@" --prefix /usr --destdir "$root"
  fi
}

# ---------------------------------------------------------------- layout
check_layout() {
  local name=$1 mode=$2 vst2=$3 root=$4
  local folder file source place_path expected actual
  expected=$(
    while read -r folder file source; do
      place_path=$(place "$mode" "$folder")/$file
      if [ -d "$dist/$source" ]; then
        (cd "$dist/$source" && find . -type f -printf "$place_path/%P\n")
      else
        echo "$place_path"
      fi
    done < <(expected_items "$vst2")
    place "$mode" record
  )
  actual=$(cd "$root" && find . -type f -printf '%P\n')
  if [ "$(LC_ALL=C sort <<<"$expected")" != "$(LC_ALL=C sort <<<"$actual")" ]; then
    fail "$name: the files installed differ from the expected ones:"
    diff <(LC_ALL=C sort <<<"$expected") <(LC_ALL=C sort <<<"$actual") | sed -n '/^[<>]/p' | head -20
  fi
  while read -r folder file source; do
    place_path=$root/$(place "$mode" "$folder")/$file
    if ! diff -r -q "$dist/$source" "$place_path" >/dev/null 2>&1; then
      fail "$name: $(place "$mode" "$folder")/$file is not $source of the dist"
    fi
  done < <(expected_items "$vst2")
  # Libraries and folders 0755, the rest 0644, whatever the dist's modes.
  local wrong_modes
  wrong_modes=$(while read -r folder file source; do
    find "$root/$(place "$mode" "$folder")/$file" \( \( -type f \( -name '*.so' -o -name '*.clap' \) ! -perm 0755 \) -o \
      \( -type f ! -name '*.so' ! -name '*.clap' ! -perm 0644 \) -o \( -type d ! -perm 0755 \) \) -printf '%p\n'
  done < <(expected_items "$vst2"))
  if [ -n "$wrong_modes" ]; then
    fail "$name: modes other than 0755 for libraries and folders, 0644 for the rest: $(head -3 <<<"$wrong_modes")"
  fi
}

layout() {
  local name mode prefix vst2 root args
  # name, one user or a staged prefix, the prefix given, the Trommex build asked for
  local cases=(
    "staged-usr         prefix /usr  -"
    "staged-slashes     prefix /usr/ -"
    "one-user           user   -     -"
    "one-user-fixed     user   -     TrommexFixed"
    "staged-usr-fixed   prefix /usr  TrommexFixed"
  )
  for row in "${cases[@]}"; do
    read -r name mode prefix vst2 <<<"$row"
    root=$work/$name
    mkdir -p "$root"
    args=(install --dist "$dist")
    [ "$vst2" = - ] || args+=(--vst2 "$vst2")
    if [ "$mode" = user ]; then
      HOME=$root "$script" "${args[@]}" >/dev/null
    else
      # A trailing slash on the staging folder too, where the prefix has one.
      "$script" "${args[@]}" --prefix "$prefix" --destdir "$root${prefix#/usr}" >/dev/null
    fi
    [ "$vst2" != - ] || vst2=Trommex
    check_layout "$name" "$mode" "$vst2" "$root"
  done
}

# ---------------------------------------------------------------- uninstall
# Another vendor's plug-ins in each folder, and a file of the user's beside
# the record.
plant() {
  local mode=$1 root=$2 folder
  for folder in vst vst3 clap lv2; do
    mkdir -p "$root/$(place "$mode" "$folder")"
  done
  echo other >"$root/$(place "$mode" vst)/Other.so"
  mkdir -p "$root/$(place "$mode" vst3)/Other.vst3/Contents/x86_64-linux"
  echo other >"$root/$(place "$mode" vst3)/Other.vst3/Contents/x86_64-linux/Other.so"
  echo other >"$root/$(place "$mode" clap)/Other.clap"
  mkdir -p "$root/$(place "$mode" lv2)/Other.lv2"
  echo other >"$root/$(place "$mode" lv2)/Other.lv2/manifest.ttl"
  # The folder holding the record's own folder (PREFIX/share, ~/.local/share).
  local share
  share=$root/$(dirname "$(dirname "$(place "$mode" record)")")
  mkdir -p "$share"
  echo mine >"$share/notes.txt"
}

# uninstall MODE ROOT THROUGH: the script or make uninstall.
uninstall_from() {
  local mode=$1 root=$2 through=$3
  if [ "$through" = make ]; then
    local variables=(DESTDIR="$root" PREFIX=/usr)
    [ "$mode" = prefix ] || variables=()
    HOME=$root env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS -u PREFIX -u DESTDIR \
      make -C "$source_root" --no-print-directory uninstall "${variables[@]}"
  elif [ "$mode" = user ]; then
    HOME=$root "$script" uninstall
  else
    "$script" uninstall --prefix /usr --destdir "$root"
  fi
}

uninstall() {
  local name mode through planted root before after output status
  # Back to where it was.
  local cases=(
    "user-planted    user   script yes"
    "user-empty      user   script no"
    "prefix-planted  prefix make   yes"
    "prefix-empty    prefix script no"
    "user-make       user   make   yes"
  )
  for row in "${cases[@]}"; do
    read -r name mode through planted <<<"$row"
    root=$work/$name
    mkdir -p "$root"
    [ "$planted" = no ] || plant "$mode" "$root"
    before=$(state "$root")
    install_into "$mode" "$root" install --dist "$dist" >/dev/null
    if [ "$(state "$root")" = "$before" ]; then
      fail "$name: install changed nothing"
    fi
    uninstall_from "$mode" "$root" "$through" >/dev/null
    after=$(state "$root")
    if [ "$after" != "$before" ]; then
      fail "$name: after uninstall the folders are not as before the install:"
      diff <(echo "$before") <(echo "$after") | sed -n '/^[<>]/p' | head -20
    fi
    # And once more: nothing left to do, nothing touched.
    status=0
    output=$(uninstall_from "$mode" "$root" "$through" 2>&1) || status=$?
    if [ "$status" -ne 0 ] || [[ $output != *"nothing to remove"* ]] || [ "$(state "$root")" != "$before" ]; then
      fail "$name: a second uninstall did not leave everything alone (status $status): $output"
    fi
  done

  # Changed since the install: a file added into a bundle, a library
  # overwritten. Both stay, named in a warning; the rest goes: what is left
  # is the planted folders with those two as they were changed.
  root=$work/changed
  local reference=$work/changed-reference
  mkdir -p "$root" "$reference"
  plant user "$root"
  plant user "$reference"
  install_into user "$root" install --dist "$dist" >/dev/null
  echo preset >"$root/.lv2/Brakkum2.lv2/my-preset.ttl"
  echo rebuilt >"$root/.clap/Trommex.clap"
  cp -R "$dist/lv2/Brakkum2.lv2" "$reference/.lv2/"
  echo preset >"$reference/.lv2/Brakkum2.lv2/my-preset.ttl"
  echo rebuilt >"$reference/.clap/Trommex.clap"
  # The record's folder, made by the install, goes too (the record is gone).
  output=$(install_into user "$root" uninstall 2>&1)
  for kept in .lv2/Brakkum2.lv2 .clap/Trommex.clap; do
    [[ $output == *"left $root/$kept in place"* ]] || fail "changed: no warning naming $kept: $output"
  done
  if [ "$(state "$root")" != "$(state "$reference")" ]; then
    fail "changed: more or less than the two changed entries stayed:"
    diff <(state "$reference") <(state "$root") | sed -n '/^[<>]/p' | head -20
  fi

  # Installing twice, then the other Trommex build: one entry a path, the
  # first build's VST 2.4 library gone, and uninstall still back to the start.
  root=$work/again
  mkdir -p "$root"
  plant user "$root"
  before=$(state "$root")
  install_into user "$root" install --dist "$dist" >/dev/null
  install_into user "$root" install --dist "$dist" >/dev/null
  install_into user "$root" install --dist "$dist" --vst2 TrommexFixed >/dev/null
  local record
  record=$root/$(place user record)
  if [ -n "$(cut -d' ' -f3- "$record" | LC_ALL=C sort | uniq -d)" ]; then
    fail "again: the record names a path twice: $(cut -d' ' -f3- "$record" | LC_ALL=C sort | uniq -d | head -3)"
  fi
  [ ! -e "$root/.vst/Trommex.so" ] || fail "again: Trommex.so stayed beside TrommexFixed.so"
  cmp -s "$dist/TrommexFixed.so" "$root/.vst/TrommexFixed.so" || fail "again: TrommexFixed.so not installed"
  install_into user "$root" uninstall >/dev/null
  [ "$(state "$root")" = "$before" ] || fail "again: after uninstall the folders are not as before the install"

  # A record naming what is not ours, each with the sum install would
  # record for it: a file of the user's, a copy of a bundle outside the
  # plug-in folders, a way out of them through "..", and an empty folder of
  # the user's. Only the record itself goes.
  root="$work/foreign record"
  mkdir -p "$root/Projects" "$root/Empty" "$root/.lv2"
  install_into user "$root/probe" install --dist "$dist" >/dev/null
  cp -R "$dist/lv2/Trommex.lv2" "$root/Projects/"
  echo mine >"$root/notes.so"
  local notes_sum bundle_sum
  notes_sum=$(sha256sum <"$root/notes.so" | cut -d' ' -f1)
  bundle_sum=$(grep -F " $root/probe/.lv2/Trommex.lv2" "$root/probe/$(place user record)" | cut -d' ' -f2)
  rm -rf "$root/probe"
  mkdir -p "$root/.local/share/trommex-brakkum2"
  printf '%s\n' "file $notes_sum $root/notes.so" "bundle $bundle_sum $root/Projects/Trommex.lv2" \
    "file $notes_sum $root/.lv2/../notes.so" "dir - $root/Empty" >"$root/$(place user record)"
  before=$(state "$root" | grep -v 'trommex-brakkum2/installed')
  output=$(install_into user "$root" uninstall 2>&1) || fail "foreign record: uninstall failed: $output"
  [ ! -e "$root/$(place user record)" ] || fail "foreign record: the record stayed"
  [ "$(state "$root")" = "$before" ] || fail "foreign record: uninstall touched paths outside its folders"
  [ "$(grep -c ignoring <<<"$output")" = 4 ] || fail "foreign record: not all four entries reported ignored: $output"
}

# ---------------------------------------------------------------- refusals
refusals() {
  local name dist_kind invocation message root source status output used
  # name | the dist given | how install is run | the message
  local cases=(
    "no-dist|none|--prefix /usr|is missing: build the plug-ins first"
    "no-lv2-bundle|without lv2/TrommexFixed.lv2|--prefix /usr|lv2/TrommexFixed.lv2 is missing"
    "no-clap|without clap/Brakkum2.clap|--prefix /usr|clap/Brakkum2.clap is missing"
    "no-vst2|without Trommex.so|--prefix /usr|Trommex.so is missing"
    "empty-vst3-bundle|empty vst3/Brakkum2.vst3|--prefix /usr|vst3/Brakkum2.vst3 is missing"
    "relative-prefix|full|--prefix usr/local|PREFIX must be an absolute path"
    "unknown-build|full|--prefix /usr --vst2 Trommex3|--vst2 takes Trommex or TrommexFixed"
    "no-home|full|NO-HOME|HOME is not set"
  )
  for row in "${cases[@]}"; do
    IFS='|' read -r name dist_kind invocation message <<<"$row"
    root=$work/$name
    mkdir -p "$root/stage" "$root/home"
    used=$root/dist
    case $dist_kind in
      none) ;;
      full) used=$dist ;;
      *)
        mkdir -p "$used"
        for source in Trommex.so TrommexFixed.so Brakkum2.so vst3 clap lv2; do
          cp -R "$dist/$source" "$used/"
        done
        case $dist_kind in
          without\ *) rm -rf "${used:?}/${dist_kind#without }" ;;
          empty\ *) rm -rf "${used:?}/${dist_kind#empty }" && mkdir "$used/${dist_kind#empty }" ;;
        esac
        ;;
    esac
    status=0
    if [ "$invocation" = NO-HOME ]; then
      output=$(env -u HOME "$script" install --dist "$used" --destdir "$root/stage" 2>&1) || status=$?
    else
      read -r -a options <<<"$invocation"
      output=$(HOME=$root/home "$script" install --dist "$used" --destdir "$root/stage" "${options[@]}" 2>&1) ||
        status=$?
    fi
    if [ "$status" -eq 0 ] || [[ $output != *"$message"* ]]; then
      fail "$name: expected a refusal saying \"$message\", got status $status: $output"
    fi
    if [ -n "$(find "$root/stage" "$root/home" -mindepth 1)" ]; then
      fail "$name: the refused install wrote $(find "$root/stage" "$root/home" -mindepth 1 | head -3)"
    fi
  done
}

case $group in
  layout | uninstall | refusals) "$group" ;;
  *)
    echo "check-install.sh: unknown group '$group' (layout, uninstall, refusals)" >&2
    exit 2
    ;;
esac
if [ "$failures" -gt 0 ]; then
  echo "$failures checks failed"
  exit 1
fi
echo "install.sh, $group: all cases passed"
