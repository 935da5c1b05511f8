#!/bin/sh
# Brings po/ja.po and po/en.po up to the texts of the sources: every text given to T() or Tf()
# is a message; new ones come in untranslated, gone ones are dropped. Translate the new ones
# (ja.po: those written in English; en.po: those written in Japanese), then build.
set -eu
cd "$(dirname "$0")/.."
pot=$(mktemp --suffix=.pot)
trap 'rm -f "$pot"' EXIT
find src tools -name '*.cpp' -o -name '*.h' | LC_ALL=C sort |
  xgettext --from-code=UTF-8 --language=C++ --keyword= --keyword=T --keyword=Tf \
    --keyword=Say --keyword=T932 --keyword=N_ --add-comments=TRANSLATORS: --no-location --sort-output \
    --package-name=balance-check -o "$pot" -f -
for language in ja en; do
  if [ -f "po/$language.po" ]; then
    msgmerge --quiet --update --backup=none --no-fuzzy-matching --sort-output \
      "po/$language.po" "$pot"
    msgattrib --no-obsolete -o "po/$language.po" "po/$language.po"
  else
    msginit --no-translator --locale="$language.UTF-8" -i "$pot" -o "po/$language.po"
  fi
done
