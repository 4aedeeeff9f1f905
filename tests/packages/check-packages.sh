#!/usr/bin/env bash
# check-packages.sh PACKAGE_SCRIPT DIST_ROOT
#
# Makes the release archives twice into empty folders and checks: the same
# bytes both times; the five archives named with the version; each unpacked
# into an empty folder is one folder of its name holding exactly the files its
# SHA256SUMS names, with those sums; owners 0 and the commit's time on every
# entry; the platform's plug-ins, tools and (Linux) LV2 bundles, and the
# platform's install text; and drumrender from the unpacked Linux archive,
# playing the unpacked plug-ins (VST 2.4 and LV2), renders what the ones in
# dist render; the unpacked aarch64 ones, under qemu-aarch64, render what the
# x86-64 ones in dist render. Exit status 77 (skipped) while dist lacks a
# target.
set -euo pipefail

script=$1
dist=$(cd "$2" && pwd)
root=$(cd "$(dirname "$script")/.." && pwd)
python=/usr/bin/python3
platforms=(linux-x86_64 linux-x86 windows-x64 windows-x86 linux-aarch64)

for platform in "${platforms[@]}"; do
  if ! compgen -G "$dist/$platform/*.so" >/dev/null && ! compgen -G "$dist/$platform/*.dll" >/dev/null; then
    echo "skipped: $dist/$platform holds no plug-ins (make dist builds all five targets)"
    exit 77
  fi
done

failures=0
check() {
  if ! eval "$2"; then
    echo "FAILED: $1"
    failures=$((failures + 1))
  fi
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$script" "$dist" "$work/a" >/dev/null
"$script" "$dist" "$work/b" >/dev/null

version=$(git -C "$root" describe --always --tags)
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct)}
declare -A archives=(
  [linux-x86_64]=trommex-brakkum2-$version-linux-x86_64.tar.gz
  [linux-x86]=trommex-brakkum2-$version-linux-x86.tar.gz
  [windows-x64]=trommex-brakkum2-$version-windows-x64.zip
  [windows-x86]=trommex-brakkum2-$version-windows-x86.zip
  [linux-aarch64]=trommex-brakkum2-$version-linux-aarch64.tar.gz
)
check "five archives, named with the version $version" \
  '[ "$(ls "$work/a" | sort)" = "$(printf "%s\n" "${archives[@]}" | sort)" ]'

for platform in "${platforms[@]}"; do
  archive=${archives[$platform]}
  name=${archive%.tar.gz}
  name=${name%.zip}
  check "$archive: the same bytes from two runs" 'cmp -s "$work/a/$archive" "$work/b/$archive"'

  unpacked=$work/unpacked/$platform
  mkdir -p "$unpacked"
  if [[ $archive == *.tar.gz ]]; then
    tar -xzf "$work/a/$archive" -C "$unpacked"
    # Owners and times of every entry.
    check "$archive: owners 0/0 and time $epoch on every entry" \
      '"$python" -c "
import sys, tarfile
bad = [m.name for m in tarfile.open(sys.argv[1]) if (m.uid, m.gid, m.mtime) != (0, 0, int(sys.argv[2]))]
sys.exit(1 if bad else 0)" "$work/a/$archive" "$epoch"'
  else
    "$python" -m zipfile -e "$work/a/$archive" "$unpacked"
    check "$archive: one time on every entry" \
      '"$python" -c "
import sys, zipfile
sys.exit(0 if len({i.date_time for i in zipfile.ZipFile(sys.argv[1]).infolist()}) == 1 else 1)" "$work/a/$archive"'
  fi
  check "$archive: one folder, $name" '[ "$(ls -A "$unpacked")" = "$name" ]'
  folder=$unpacked/$name
  [ -d "$folder" ] || continue

  # Every file listed with its sum, and nothing unlisted.
  check "$archive: every sum in SHA256SUMS matches" '(cd "$folder" && sha256sum --quiet --strict -c SHA256SUMS)'
  check "$archive: SHA256SUMS names every file" \
    '[ "$(cd "$folder" && find . -type f ! -name SHA256SUMS -printf "%P\n" | LC_ALL=C sort)" = \
       "$(sed "s/^[0-9a-f]*  //" "$folder/SHA256SUMS")" ]'

  case $platform in
    linux-x86_64) expected="Trommex.so TrommexFixed.so Brakkum2.so vstinfo drumrender chunk2lv2 EditorSnapshot" ;;
    linux-x86) expected="Trommex.so TrommexFixed.so Brakkum2.so vstinfo" ;;
    linux-aarch64) expected="Trommex.so TrommexFixed.so Brakkum2.so vstinfo drumrender" ;;
    windows-x64) expected="Trommex.dll TrommexFixed.dll Brakkum2.dll EditorSnapshot.exe" ;;
    windows-x86) expected="Trommex.dll TrommexFixed.dll Brakkum2.dll" ;;
  esac
  for file in $expected; do
    check "$archive: $file as in dist" 'cmp -s "$folder/$file" "$dist/$platform/$file"'
    if [[ $archive == *.tar.gz ]]; then
      check "$archive: $file executable" '[ -x "$folder/$file" ]'
    fi
  done
  # The VST3 bundles and CLAP files, where the platform builds them.
  for edition in vst3 clap; do
    if [ -d "$dist/$platform/$edition" ]; then
      check "$archive: $edition/ as in dist" 'diff -r -q "$folder/$edition" "$dist/$platform/$edition"'
    fi
  done
  if [[ $platform == linux-* ]]; then
    for bundle in Trommex TrommexFixed Brakkum2; do
      check "$archive: lv2/$bundle.lv2 as in dist" 'diff -r -q "$folder/lv2/$bundle.lv2" "$dist/$platform/lv2/$bundle.lv2"'
    done
    check "$archive: INSTALL.txt for Linux" \
      'grep -q "~/.vst" "$folder/INSTALL.txt" && ! grep -q "VstPlugins" "$folder/INSTALL.txt"'
  else
    lines=$(wc -l <"$folder/INSTALL.txt")
    crlf=$(grep -c $'\r$' "$folder/INSTALL.txt" || true)
    check "$archive: INSTALL.txt for Windows, CRLF lines" \
      'grep -q "VstPlugins" "$folder/INSTALL.txt" && ! grep -q "~/.vst" "$folder/INSTALL.txt" && [ "$crlf" = "$lines" ]'
  fi
done

# The unpacked Linux tools and plug-ins play as the ones in dist.
packed=$work/unpacked/linux-x86_64/${archives[linux-x86_64]%.tar.gz}
built=$dist/linux-x86_64
for plugin in Brakkum2.so Trommex.so lv2/Brakkum2.lv2 lv2/TrommexFixed.lv2; do
  "$packed/drumrender" --plugin "$packed/$plugin" --bits 32f --set 3=0.4 --out "$work/packed.wav" >/dev/null
  "$built/drumrender" --plugin "$built/$plugin" --bits 32f --set 3=0.4 --out "$work/built.wav" >/dev/null
  check "$plugin from the archive renders as the one in dist" 'cmp -s "$work/packed.wav" "$work/built.wav"'
done

# The unpacked aarch64 archive, under qemu-aarch64, plays as x86-64.
arm=$work/unpacked/linux-aarch64/${archives[linux-aarch64]%.tar.gz}
for plugin in Brakkum2.so TrommexFixed.so lv2/Brakkum2.lv2 lv2/Trommex.lv2; do
  (cd "$arm" && "$root/scripts/qemu-aarch64-run.sh" ./drumrender --plugin "$plugin" --bits 32f --set 3=0.4 \
    --out "$work/arm.wav" >/dev/null)
  (cd "$built" && ./drumrender --plugin "$plugin" --bits 32f --set 3=0.4 --out "$work/built.wav" >/dev/null)
  check "$plugin from the aarch64 archive renders as the x86-64 one" 'cmp -s "$work/arm.wav" "$work/built.wav"'
done
check "INSTALL.txt of the aarch64 archive has the Raspberry Pi notes" \
  'grep -q "Raspberry Pi OS" "$arm/INSTALL.txt"'

if [ "$failures" -ne 0 ]; then
  echo "$failures checks failed"
  exit 1
fi
echo "packages: ${archives[*]}: reproducible and complete"
