#!/usr/bin/env bash
# Lays out the Windows game as a player unpacks it and zips it:
#   tools/windows_release.sh BUILD_DIR OUT_DIR
# BUILD_DIR is a whole-game cross build (-DKR_WINDOWS_DEPS_PREFIX=...), whose
# korvel.exe has the prefix's DLLs beside it. OUT_DIR receives korvel-win64/
# (korvel.exe, the DLLs it loads, licenses/) and korvel-win64.zip; the last
# line printed is the zip's path.
#
# The DLLs are those korvel.exe imports, and theirs in turn, that the build
# or the cross compiler provides; any other import is Windows' own. The
# content and fonts are built into the program, so nothing else goes in.
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $0 BUILD_DIR OUT_DIR" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
exe_dir="$build/src/engine"
exe="$exe_dir/korvel.exe"
if [ ! -f "$exe" ]; then
    echo "$0: no $exe (build the whole game for Windows first)" >&2
    exit 1
fi
triple=x86_64-w64-mingw32
objdump=$triple-objdump
prefix=$(sed -n 's/^KR_WINDOWS_DEPS_PREFIX:[A-Z]*=//p' "$build/CMakeCache.txt")
if [ -z "$prefix" ]; then
    echo "$0: $build is no whole-game build (KR_WINDOWS_DEPS_PREFIX is unset)" >&2
    exit 1
fi

# Where a DLL korvel.exe may load comes from: the build, then the cross
# compiler's runtime (libstdc++-6, libgcc_s_seh-1, libwinpthread-1), which a
# program linked without -static loads.
search=("$exe_dir" "$prefix/bin")
for dir in "/usr/lib/gcc/$triple/"*-posix "/usr/$triple/lib"; do
    [ -d "$dir" ] && search+=("$dir")
done
# find_dll NAME [FOLDER...]: the first of the folders (the search list when
# none is named) that holds NAME, in any letter case, as Windows finds it.
find_dll() {
    local name=$1 dir found
    shift
    [ $# -gt 0 ] || set -- "${search[@]}"
    for dir in "$@"; do
        found=$(find "$dir" -maxdepth 1 -iname "$name" -print -quit)
        if [ -n "$found" ]; then
            echo "$found"
            return
        fi
    done
}
imports() {
    "$objdump" -p "$1" | sed -n 's/^[[:space:]]*DLL Name: //p'
}

dist="$out/korvel-win64"
rm -rf "$dist" "$out/korvel-win64.zip"
mkdir -p "$dist/licenses"
# The debug information is for the developer's build; the player's copy
# keeps the symbols the crash report names.
"$triple-strip" --strip-debug -o "$dist/korvel.exe" "$exe"

declare -A seen=()
queue=("$exe")
runtime=0
while [ ${#queue[@]} -gt 0 ]; do
    file=${queue[0]}
    queue=("${queue[@]:1}")
    while IFS= read -r name; do
        key=${name,,}
        [ -n "${seen[$key]:-}" ] && continue
        seen[$key]=1
        dll=$(find_dll "$name")
        [ -z "$dll" ] && continue
        case "$dll" in
        /usr/*) runtime=1 ;;
        esac
        cp "$dll" "$dist/"
        queue+=("$dll")
    done < <(imports "$file")
done

# Every DLL the release loads is in it or is Windows' own. Where Wine is
# installed its list of the system's DLLs says which those are, so that a
# library left out stops the release here rather than at a player's first
# start, where Windows says only that the program cannot start.
wine_dlls=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
if [ -d "$wine_dlls" ]; then
    missing=()
    for file in "$dist"/*.exe "$dist"/*.dll; do
        while IFS= read -r name; do
            [ -n "$(find_dll "$name" "$dist" "$wine_dlls")" ] && continue
            missing+=("$name (loaded by ${file##*/})")
        done < <(imports "$file")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "$0: not in the release and not Windows' own: ${missing[*]}" >&2
        exit 1
    fi
fi

# The licence texts the libraries ask to travel with them; then those of
# the MinGW-w64 runtime and GCC's, of which parts are linked into every
# program the cross compiler makes.
cp -r "$prefix/share/licenses/." "$dist/licenses/"
for pkg in mingw-w64-common gcc-mingw-w64-base; do
    if [ -f "/usr/share/doc/$pkg/copyright" ]; then
        mkdir -p "$dist/licenses/$pkg"
        cp "/usr/share/doc/$pkg/copyright" "$dist/licenses/$pkg/copyright"
    fi
done
if [ "$runtime" = 1 ] && [ -f /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright ]; then
    mkdir -p "$dist/licenses/gcc-mingw-w64-runtime"
    cp /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright \
        "$dist/licenses/gcc-mingw-w64-runtime/copyright"
fi

(cd "$out" && cmake -E tar cf korvel-win64.zip --format=zip korvel-win64)
echo "$out/korvel-win64.zip"
