#!/usr/bin/env bash
# Writes the release archives: one per platform from the built dist/ folders,
#   trommex-brakkum2-<version>-linux-x86_64.tar.gz   (and linux-x86, linux-aarch64)
#   trommex-brakkum2-<version>-windows-x64.zip       (and windows-x86)
# each holding one folder of that name with the plug-ins, the LV2 bundles
# (Linux), the tools that run on that platform, INSTALL.txt (the README's
# install section for that platform) and SHA256SUMS.
#
#   scripts/package.sh [DIST [OUT]]      (defaults: dist, DIST/packages)
#
# OUT is made here, or taken when it is empty or holds only archives this
# script wrote there before (listed in OUT/.package-files); a folder holding
# anything else is refused, naming the first such file. An archive appears
# whole or not at all (written as NAME.part, then renamed).
#
# The version is `git describe --always --tags`. The same commit and the same
# dist give the same bytes: every time stamp is the commit's time (or
# SOURCE_DATE_EPOCH when set), owners are 0, entries sorted, gzip and zip
# store no time of their own.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
dist=${1:-$root/dist}
out=${2:-$dist/packages}
dist=$(cd "$dist" && pwd)

version=$(git -C "$root" describe --always --tags)
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}
# Python's zipfile needs only the standard library; Debian's interpreter.
python=/usr/bin/python3

plugins_linux=(Trommex.so TrommexFixed.so Brakkum2.so)
plugins_windows=(Trommex.dll TrommexFixed.dll Brakkum2.dll)
bundles=(Trommex.lv2 TrommexFixed.lv2 Brakkum2.lv2)

# platform: its folder in dist, the archive kind, the plug-ins, the tools.
declare -A kind=([linux-x86_64]=tar [linux-x86]=tar [windows-x64]=zip [windows-x86]=zip)
declare -A tools=([linux-x86_64]="vstinfo drumrender chunk2lv2 EditorSnapshot" [linux-x86]="vstinfo"
  [windows-x64]="EditorSnapshot.exe" [windows-x86]="")
declare -A title=([linux-x86_64]="Linux, 64-bit x86 (x86-64)" [linux-x86]="Linux, 32-bit x86 (i686)"
  [windows-x64]="Windows, 64-bit (x64)" [windows-x86]="Windows, 32-bit (x86)")
platforms=(linux-x86_64 linux-x86 windows-x64 windows-x86)
# 64-bit ARM Linux: its install notes (docs/aarch64.md) follow the Linux ones.
kind[linux-aarch64]=tar tools[linux-aarch64]="vstinfo drumrender" title[linux-aarch64]="Linux, 64-bit ARM (aarch64)"
platforms+=(linux-aarch64)

fail() {
  echo "package: $*" >&2
  exit 1
}

# The README's section "Installing" for one system: its common text and
# its subsection for Linux or Windows, without the other's.
install_text() {
  local system=$1
  awk -v os="$system" '
    /^## / { inside = ($0 == "## Installing"); next }
    !inside { next }
    /^### / { subsections = 1; keep = ($0 == "### " os); next }
    !subsections || keep { print }
  ' "$root/README.md"
}

# The output folder: ours, or refused before anything is made.
record=.package-files
if [ -e "$out" ] && [ ! -d "$out" ]; then
  fail "$out exists and is no folder"
fi
if [ -d "$out" ]; then
  foreign=$(cd "$out" && find . -mindepth 1 ! -type d -printf '%P\n' | LC_ALL=C sort |
    grep -vxF -f <(echo "$record"; cat "$record" 2>/dev/null) | head -n 1 || true)
  if [ -n "$foreign" ]; then
    fail "$out: the folder holds files package.sh did not write ($foreign); give a new or empty folder"
  fi
fi

work=$(mktemp -d)
part=
trap 'rm -rf "$work"; if [ -n "$part" ]; then rm -f "$part"; fi' EXIT

for platform in "${platforms[@]}"; do
  source_dir=$dist/$platform
  [ -d "$source_dir" ] || fail "$source_dir is missing: run make dist first"
  name=trommex-brakkum2-$version-$platform
  stage=$work/$name
  mkdir -p "$stage"

  if [ "${kind[$platform]}" = tar ]; then
    system=Linux
    plugins=("${plugins_linux[@]}")
  else
    system=Windows
    plugins=("${plugins_windows[@]}")
  fi
  for file in "${plugins[@]}" ${tools[$platform]}; do
    [ -f "$source_dir/$file" ] || fail "$source_dir/$file is missing: run make dist first"
    cp "$source_dir/$file" "$stage/"
  done
  if [ "$system" = Linux ]; then
    mkdir -p "$stage/lv2"
    for bundle in "${bundles[@]}"; do
      [ -f "$source_dir/lv2/$bundle/manifest.ttl" ] || fail "$source_dir/lv2/$bundle is missing: run make dist first"
      cp -r "$source_dir/lv2/$bundle" "$stage/lv2/"
    done
  fi

  # The VST3 bundles and CLAP files of the platforms that build them.
  editions=()
  for edition in vst3 clap; do
    if [ -d "$source_dir/$edition" ]; then
      cp -r "$source_dir/$edition" "$stage/"
      editions+=("$edition")
    fi
  done

  contents="the VST 2.4 plug-ins ${plugins[*]}"
  if [ "$system" = Linux ]; then
    contents+=", their LV2 edition (the bundles in lv2/)"
  fi
  for edition in "${editions[@]}"; do
    case $edition in
      vst3) contents+=", the VST3 edition (the bundles in vst3/)" ;;
      clap) contents+=", the CLAP edition (clap/)" ;;
    esac
  done
  if [ -n "${tools[$platform]}" ]; then
    contents+=" and the tools ${tools[$platform]}"
  fi
  {
    echo "Trommex and Brakkum2 $version for ${title[$platform]}"
    echo
    echo "This archive holds $contents; SHA256SUMS holds the SHA-256 sum of every file." | fold -s -w 78 | sed 's/ *$//'
    echo
    install_text "$system"
    if [ "$platform" = linux-aarch64 ]; then echo; sed '1,/^## Installing/d;/^## /,$d' "$root/docs/aarch64.md"; fi
  } | cat -s >"$stage/INSTALL.txt"
  if [ "$system" = Windows ]; then
    sed -i 's/$/\r/' "$stage/INSTALL.txt"
  fi

  # Permissions: tools and libraries executable, the rest readable.
  find "$stage" -type d -exec chmod 0755 {} +
  find "$stage" -type f -exec chmod 0644 {} +
  for file in "${plugins[@]}" ${tools[$platform]}; do chmod 0755 "$stage/$file"; done
  if [ "$system" = Linux ]; then
    find "$stage/lv2" -name '*.so' -exec chmod 0755 {} +
  fi
  find "$stage" \( -path "$stage/vst3/*" -o -path "$stage/clap/*" \) -type f \( -name '*.so' -o -name '*.vst3' \
    -o -name '*.clap' \) -exec chmod 0755 {} +

  (cd "$stage" && find . -type f ! -name SHA256SUMS -printf '%P\n' | LC_ALL=C sort | xargs -d '\n' sha256sum) \
    >"$work/SHA256SUMS"
  mv "$work/SHA256SUMS" "$stage/SHA256SUMS"
  find "$stage" -exec touch -h -d "@$epoch" {} +

  if [ "${kind[$platform]}" = tar ]; then
    archive=$out/$name.tar.gz
  else
    archive=$out/$name.zip
  fi
  # Listed as ours before it appears, so that a run cut short leaves a
  # record of everything it put there.
  mkdir -p "$out"
  if ! grep -qxF "$(basename "$archive")" "$out/$record" 2>/dev/null; then
    basename "$archive" >>"$out/$record"
  fi
  part=$archive.part
  if [ "${kind[$platform]}" = tar ]; then
    (cd "$work" && tar --sort=name --mtime="@$epoch" --owner=0 --group=0 --numeric-owner --format=gnu \
      -cf - "$name") | gzip -9 -n >"$archive.part"
  else
    "$python" - "$work" "$name" "$epoch" "$archive.part" <<'EOF'
import os, sys, time, zipfile
work, name, epoch, target = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
# A zip time has no zone and no seconds' last bit: the commit's time in UTC.
stamp = time.gmtime(epoch)
date_time = (max(stamp.tm_year, 1980), stamp.tm_mon, stamp.tm_mday, stamp.tm_hour, stamp.tm_min, stamp.tm_sec)
paths = []
for folder, dirs, files in os.walk(os.path.join(work, name)):
    for entry in dirs:
        paths.append(os.path.join(folder, entry) + "/")
    for entry in files:
        paths.append(os.path.join(folder, entry))
paths.append(os.path.join(work, name) + "/")
with zipfile.ZipFile(target, "w") as archive:
    for path in sorted(paths, key=lambda p: os.path.relpath(p, work).replace(os.sep, "/")):
        inside = os.path.relpath(path, work).replace(os.sep, "/") + ("/" if path.endswith("/") else "")
        info = zipfile.ZipInfo(inside, date_time)
        info.create_system = 3  # Unix, so that the permissions below count
        if path.endswith("/"):
            info.external_attr = (0o40755 << 16) | 0x10
            archive.writestr(info, b"")
        else:
            info.external_attr = (os.stat(path).st_mode & 0o777 | 0o100000) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as data:
                archive.writestr(info, data.read(), compresslevel=9)
EOF
  fi
  mv "$archive.part" "$archive"
  part=
  echo "$archive"
done
