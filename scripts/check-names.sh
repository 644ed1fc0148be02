#!/usr/bin/env bash
# Every file kept as test data or sample source carries an extension from the short list below, so
# that names belonging to other products cannot creep back into the tree. Prepared reports are
# ".za3", templates ".xml"; script sources keep their languages' own extensions.
set -euo pipefail
cd "$(dirname "$0")/.."

allowed='xml za3 db sql png jpg bmp ico emf wmf ttf txt sh pas js cpp h bas csv'
bad=0
while IFS= read -r f; do
  name=${f##*/}
  [ "$name" = CMakeLists.txt ] && continue
  ext=${name##*.}
  if [ "$ext" = "$name" ] || [[ " $allowed " != *" ${ext,,} "* ]]; then
    echo "check-names: $f: extension not in the project's list ($allowed)" >&2
    bad=1
  fi
done < <(git ls-files -- tests/data samples)
exit $bad
