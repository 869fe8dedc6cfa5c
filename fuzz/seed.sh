#!/usr/bin/env bash
# Fills a corpus folder with the starting inputs of one fuzz target: the
# files of data/ as they are (every level and environment of every package,
# every sync and configuration file), the test fixtures and the kept fault
# inputs (fuzz/regressions/TARGET).
#     bash fuzz/seed.sh TARGET FOLDER [ROOT]
# ROOT is the checkout to read (by default this one). A file named here that
# does not exist, or a level a package lists without files, is an error: a
# silently skipped seed is a level the fuzzer never sees.
set -euo pipefail
target=$1
mkdir -p "$2"
out=$(cd "$2" && pwd)
cd "${3:-$(dirname "$0")/..}"
shopt -s nullglob
n=0
fail() {
  echo "fuzz/seed.sh: $*" >&2
  exit 1
}
add() { # add FILE... : one seed per file
  local f
  for f in "$@"; do
    [ -f "$f" ] || fail "no file $f"
    cp "$f" "$out/seed-$((n += 1))"
  done
}
join() { # join FILE... : one seed of the files' contents in "====" parts; a missing file an empty part
  local f first=1
  { for f in "$@"; do
      if [ $first = 0 ]; then printf '\n====\n'; fi
      first=0
      if [ -f "$f" ]; then cat "$f"; fi
    done; } > "$out/seed-$((n += 1))"
}
need() { # need FILE... : each file exists
  local f
  for f in "$@"; do [ -f "$f" ] || fail "no file $f"; done
}
# Every level as FOLDER/NAME (its files are FOLDER/NAME.*.xml): every level
# description under data/, wherever a package keeps its levels. A level a
# package lists must have one.
levels() {
  local package name
  for package in $(find data -path '*/packages/*.package.xml' | sort); do
    for name in $(sed -n 's/.*\(^\|[[:space:]]\)levels="\([^"]*\)".*/\2/p' "$package" | tr ',' ' '); do
      [ -n "$(find data -name "$name.desc.xml" -print -quit)" ] || fail "$package lists the level $name, which has no $name.desc.xml"
    done
  done
  find data -name '*.desc.xml' | sed 's/\.desc\.xml$//' | sort
}
# Every environment as FOLDER/NAME: the names before the first dot of the
# files in the environments folders.
environments() {
  find data -path '*/environments/*.xml' | sed 's/^\(.*\/environments\/[^.\/]*\)\..*$/\1/' | sort -u
}
case "$target" in
  scene)
    need data/Tarnvale/project.templates.xml data/Tarnvale/project.objects.xml data/Tarnvale/project.config.xml \
      data/global/levels/templates.xml data/global/levels/objects.xml data/global/levels/config.xml
    join data/Tarnvale/project.templates.xml data/Tarnvale/project.objects.xml data/Tarnvale/project.config.xml
    join data/global/levels/templates.xml data/global/levels/objects.xml data/global/levels/config.xml
    all=$(levels)
    all+=$'\n'$(environments)
    for base in $all; do
      if [ -f "$base.templates.xml" ] || [ -f "$base.objects.xml" ] || [ -f "$base.config.xml" ]; then
        join "$base.templates.xml" "$base.objects.xml" "$base.config.xml"
      fi
    done
    ;;
  options)
    add $(find data \( -name config.xml -o -name '*.config.xml' \) | sort)
    ;;
  strings) add data/Tarnvale/languages/*.strings tests/resources/*.strings ;;
  font) add data/global/fonts/*.fnt data/global/fonts/*/*.fnt tests/graphics/fixtures/fonts/*.fnt ;;
  atlas) add data/global/atlases/*.xml tests/graphics/fixtures/atlases/*.xml ;;
  animation)
    for bundle in data/global/animations/*.xml; do
      printf '<root>\n\t<animation name="bird" bundle="b" />\n\t<animation name="hop" type="Sprite">\n\t\t<keyframe index="2" frame="3" />\n\t</animation>\n</root>\n====\n' \
        > "$out/seed-$((n += 1))"
      cat "$bundle" >> "$out/seed-$n"
    done
    ;;
  image) add data/global/textures/*.png data/global/textures/*/*.png tests/graphics/fixtures/*.png ;;
  scores) add data/Tarnvale/configuration/achievements.xml ;;
  packages)
    # "packages.xml", a package's "info.xml" (a shipped package file has its
    # shape), the package folder's name.
    for info in $(find data -path '*/packages/*.package.xml' | sort); do
      { printf '<root lastActivePackage="%s" />\n\n====\n' "$(basename "$info" .package.xml)"
        cat "$info"
        printf '\n====\n%s\n' "$(basename "$info" .package.xml)"; } > "$out/seed-$((n += 1))"
    done
    ;;
  uo)
    # What the levels' objects look like in a save.
    add $(find data -name '*.sync.xml' | sort)
    ;;
  sound|soundstream)
    add data/global/sounds/* data/Tarnvale/sounds/* fuzz/seeds/sound/*
    ;;
  sessionprogress) ;; # its seeds are in fuzz/seeds/sessionprogress
  zip|values) ;;
  *) echo "unknown fuzz target: $target" >&2; exit 2 ;;
esac
add fuzz/seeds/"$target"/* fuzz/regressions/"$target"/*
