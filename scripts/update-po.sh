#!/bin/sh
# Brings po/ja.po and po/en.po up to the texts of the sources: every text given to T(), Tf(),
# Say(), T932() or N_() is a message; new ones come in untranslated, gone ones are dropped.
# Translate the new ones (ja.po: those written in English; en.po: those written in Japanese),
# then build. With --pot FILE, only writes the sources' texts to FILE (what the test of the
# catalogues compares them with).
set -eu
cd "$(dirname "$0")/.."
template() {
  find src tools -name '*.cpp' -o -name '*.h' | LC_ALL=C sort |
    xgettext --from-code=UTF-8 --language=C++ --keyword= --keyword=T --keyword=Tf \
      --keyword=Say --keyword=T932 --keyword=N_ --add-comments=TRANSLATORS: --no-location \
      --sort-output --package-name=balance-check -o "$1" -f -
}
if [ "${1:-}" = --pot ]; then
  template "$2"
  exit 0
fi
pot=$(mktemp --suffix=.pot)
trap 'rm -f "$pot"' EXIT
template "$pot"
for language in ja en; do
  if [ -f "po/$language.po" ]; then
    msgmerge --quiet --no-wrap --update --backup=none --no-fuzzy-matching --sort-output \
      "po/$language.po" "$pot"
    msgattrib --no-wrap --no-obsolete -o "po/$language.po" "po/$language.po"
  else
    msginit --no-translator --locale="$language.UTF-8" -i "$pot" -o "po/$language.po"
  fi
done
