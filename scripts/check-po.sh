#!/usr/bin/env bash
# Fails when a text marked for translation has no entry in a catalogue, or its entry is empty
# or fuzzy (run scripts/update-po.sh, then translate what it lists), and when a Russian text of
# the sources goes through a call the extraction does not see (mark it with N_, pass it to
# GetRes, add the call to PO_KEYWORDS, or mark a text kept Russian with RU_).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/po-sources.sh
status=0
for domain in $PO_DOMAINS; do
    pot=$(mktemp --suffix=.pot)
    po_template "$domain" "$pot"
    for po in locale/"$domain"/*.po; do
        if ! out=$(msgcmp "$po" "$pot" 2>&1); then
            echo "$out" | grep -v 'warning: this message is not used' >&2
            status=1
        fi
    done
    po_unseen "$domain" "$pot"
    unseen=$(awk 'BEGIN { RS = "" } !/Content-Type/' "$pot" | grep -E '^(#:|msgid|")' || true)
    if [ -n "$unseen" ]; then
        echo "$domain: Russian texts the extraction does not see:" >&2
        echo "$unseen" >&2
        status=1
    fi
    rm -f "$pot"
done
exit $status
