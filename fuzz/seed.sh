#!/usr/bin/env bash
# Fills a corpus folder with the starting inputs of one fuzz target: files of
# data/, the test fixtures and the kept fault inputs (fuzz/regressions/TARGET).
#     bash fuzz/seed.sh TARGET FOLDER
set -euo pipefail
cd "$(dirname "$0")/.."
target=$1
out=$2
mkdir -p "$out"
n=0
add() { # add FILE... : one seed per file
  local f
  for f in "$@"; do
    if [ -f "$f" ]; then cp "$f" "$out/seed-$((n += 1))"; fi
  done
}
join() { # join FILE... : one seed of the files' contents in "====" parts
  local f first=1
  { for f in "$@"; do
      if [ $first = 0 ]; then printf '\n====\n'; fi
      first=0
      if [ -f "$f" ]; then cat "$f"; fi
    done; } > "$out/seed-$((n += 1))"
}
case "$target" in
  scene)
    join data/Tarnvale/levels/demo.templates.xml data/Tarnvale/levels/demo.objects.xml data/Tarnvale/levels/demo.config.xml
    join data/Tarnvale/project.templates.xml data/Tarnvale/project.objects.xml data/Tarnvale/project.config.xml
    join data/global/levels/templates.xml data/global/levels/objects.xml data/global/levels/config.xml
    join data/Tarnvale/project.templates.xml data/Tarnvale/levels/demo.objects.xml data/Tarnvale/environments/meadow.config.xml
    ;;
  options)
    add data/Tarnvale/project.config.xml data/Tarnvale/levels/demo.config.xml data/global/levels/config.xml \
      data/Tarnvale/environments/meadow.config.xml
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
    for info in data/Tarnvale/packages/*.package.xml; do
      { printf '<root lastActivePackage="%s" />\n\n====\n' "$(basename "$info" .package.xml)"
        cat "$info"
        printf '\n====\n%s\n' "$(basename "$info" .package.xml)"; } > "$out/seed-$((n += 1))"
    done
    ;;
  uo)
    # What the demo's objects look like in a save, next to the level's own files.
    add data/Tarnvale/levels/demo.sync.xml
    ;;
  sound|soundstream)
    add data/global/sounds/* data/Tarnvale/sounds/* fuzz/seeds/sound/*
    ;;
  sessionprogress) ;; # its seeds are in fuzz/seeds/sessionprogress
  zip|values) ;;
  *) echo "unknown fuzz target: $target" >&2; exit 2 ;;
esac
add fuzz/seeds/"$target"/* fuzz/regressions/"$target"/*
