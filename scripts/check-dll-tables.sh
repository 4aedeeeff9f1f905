#!/usr/bin/env bash
# Static check of every Windows plug-in DLL: it imports only system DLLs and
# exports exactly its entry points: VST 2.4 DLLs their entry point under both
# names, VST3 binaries (*.vst3) GetPluginFactory, InitDll and ExitDll, CLAP
# libraries (*.clap) clap_entry alone.
set -euo pipefail
allowed='^(KERNEL32|USER32|GDI32|msvcrt|ADVAPI32|ntdll)\.dll$'
status=0
for dll in "$@"; do
  case "$dll" in
    */windows-x86/*) objdump=i686-w64-mingw32-objdump ;;
    *) objdump=x86_64-w64-mingw32-objdump ;;
  esac
  table=$("$objdump" -p "$dll")
  imports=$(sed -n 's/^\s*DLL Name: //p' <<<"$table")
  for name in $imports; do
    if ! grep -qiE "$allowed" <<<"$name"; then
      echo "FAIL $dll imports $name" >&2
      status=1
    fi
  done
  exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$table" | sed -n 's/^\s*\[\s*[0-9]*\] //p' | sort | tr '\n' ' ')
  expected="VSTPluginMain main "
  case "$dll" in
    *.vst3) expected="ExitDll GetPluginFactory InitDll " ;;
    *.clap) expected="clap_entry " ;;
  esac
  if [ "$exports" != "$expected" ]; then
    echo "FAIL $dll exports: $exports" >&2
    status=1
  fi
  [ $status -eq 0 ] && echo "ok   $dll imports: $(tr '\n' ' ' <<<"$imports")exports: $exports"
done
exit $status
