#!/usr/bin/env bash
# Extracts the marked texts of every catalogue and merges them into its .po files: new texts
# arrive with an empty translation, texts no longer in the code are dropped.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/po-sources.sh
for domain in $PO_DOMAINS; do
    pot=$(mktemp --suffix=.pot)
    po_template "$domain" "$pot"
    for po in locale/"$domain"/*.po; do
        msgmerge --quiet --update --backup=none --no-fuzzy-matching --no-wrap --sort-by-file "$po" "$pot" 2> >(grep -v "should not contain" >&2)
        msgattrib --no-obsolete --no-wrap "$po" -o "$po" 2> >(grep -v "should not contain" >&2)
        echo "$po: $(msgattrib --untranslated --no-obsolete "$po" 2>/dev/null | grep -c '^msgid' || true) untranslated"
    done
    rm -f "$pot"
done
